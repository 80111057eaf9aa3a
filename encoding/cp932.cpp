#include "encoding/cp932.h"

#include <algorithm>
#include <iterator>

namespace {

// The number of a trail byte among the 188 that CP932 has, or -1.
int trail_index(unsigned char trail)
{
    if (trail >= 0x40 && trail <= 0x7E)
        return trail - 0x40;
    if (trail >= 0x80 && trail <= 0xFC)
        return trail - 0x80 + 63;
    return -1;
}

// The trail byte numbered index (0-187), the inverse of trail_index.
unsigned trail_byte(int index)
{
    return static_cast<unsigned>(index < 63 ? 0x40 + index : 0x80 + (index - 63));
}

// The character of a lead byte's entry at trail index index, which lies
// from its first to its last, or REPLACEMENT_CHARACTER.
char16_t character_of(const Cp932Lead& entry, int index)
{
    int at = index - entry.first;
    return entry.text == nullptr ? static_cast<char16_t>(entry.code + at) : entry.text[at];
}

// The pair lead, trail as a character, or REPLACEMENT_CHARACTER.
char32_t decode_pair(unsigned char lead, unsigned char trail)
{
    int index = trail_index(trail);
    for (int i = 0; i < CP932_LEAD_COUNT; ++i) {
        const Cp932Lead& entry = CP932_LEADS[i];
        if (entry.lead != lead)
            continue;
        if (index < entry.first || index > entry.last)
            return REPLACEMENT_CHARACTER;
        return character_of(entry, index);
    }
    return REPLACEMENT_CHARACTER;
}

// A character and its CP932 code: a single byte, or lead * 256 + trail.
struct Cp932Code {
    char16_t character;
    unsigned short code;
};

// Characters that no code decodes to but that iconv writes all the same, as
// the code of the character they look like.
const Cp932Code ONE_WAY_CODES[] = {
    {0x00A2, 0x8191},  // ¢ as ￠
    {0x00A3, 0x8192},  // £ as ￡
    {0x00A5, 0x005C},  // ¥ as the backslash byte, which is a yen sign on screen
    {0x00AC, 0x81CA},  // ¬ as ￢
    {0x2014, 0x815C},  // em dash as ―
    {0x2016, 0x8161},  // ‖ as ∥
    {0x203E, 0x007E},  // ‾ as the tilde byte, an overline on screen
    {0x2212, 0x817C},  // minus sign as －
    {0x301C, 0x8160},  // 〜 as ～
};

// No code is 0xFFFF, since 0xFF is no trail byte.
constexpr unsigned short NO_CODE = 0xFFFF;

// The code that iconv writes for each character below U+10000 (every one
// that CP932 has is), or NO_CODE, a page of 256 characters at a time: only
// the pages of the blocks that hold a character of CP932 (107 of the 256)
// are kept, so that the table takes less memory to fill and to look in.
// Filled once by build_encode_table; looked up directly, as the draft of a
// whole dictionary passes through it.
constexpr int ENCODE_PAGES_MAX = 128;
unsigned short encode_pages[ENCODE_PAGES_MAX][256];
int encode_pages_used = 0;
// For each block of 256 characters, 1 + the number of its page, or 0.
unsigned char page_of_block[256];

// Fills the pages from the decode table and ONE_WAY_CODES.
bool build_encode_table()
{
    // The codes come in byte order, and the first for a character stays: of
    // two codes for one character, iconv writes the lower.
    auto add = [](char16_t c, unsigned code) {
        unsigned char& page = page_of_block[c >> 8];
        if (page == 0) {
            // (There are 107 blocks to page: an overflow would be a table
            // that does not decode to CP932's characters.)
            if (encode_pages_used == ENCODE_PAGES_MAX)
                return;
            std::fill(std::begin(encode_pages[encode_pages_used]), std::end(encode_pages[encode_pages_used]),
                      NO_CODE);
            page = static_cast<unsigned char>(++encode_pages_used);
        }
        unsigned short& entry = encode_pages[page - 1][c & 0xFF];
        if (entry == NO_CODE)
            entry = static_cast<unsigned short>(code);
    };
    for (int i = 0; i < CP932_SINGLE_RUN_COUNT; ++i) {
        const Cp932Run& run = CP932_SINGLE_RUNS[i];
        for (unsigned b = run.first; b <= run.last; ++b)
            add(static_cast<char16_t>(run.code + (b - run.first)), b);
    }
    for (int i = 0; i < CP932_LEAD_COUNT; ++i) {
        const Cp932Lead& entry = CP932_LEADS[i];
        // The NEC-selected IBM extensions: each of their characters has
        // another code too (its IBM extension one, 0xFA-0xFC, or a lower
        // one), which iconv writes instead.
        if (entry.lead == 0xED || entry.lead == 0xEE)
            continue;
        for (int index = entry.first; index <= entry.last; ++index) {
            char16_t c = character_of(entry, index);
            if (c != REPLACEMENT_CHARACTER)
                add(c, entry.lead * 256u + trail_byte(index));
        }
    }
    for (const Cp932Code& one_way : ONE_WAY_CODES)
        add(one_way.character, one_way.code);
    return true;
}

}  // namespace

int encode_cp932(char32_t c, unsigned char* out)
{
    // Built at the first call, once even if two threads make it together.
    [[maybe_unused]] static const bool built = build_encode_table();
    if (c > 0xFFFF || page_of_block[c >> 8] == 0)
        return 0;
    unsigned code = encode_pages[page_of_block[c >> 8] - 1][c & 0xFF];
    if (code == NO_CODE)
        return 0;
    if (code < 0x100) {
        out[0] = static_cast<unsigned char>(code);
        return 1;
    }
    out[0] = static_cast<unsigned char>(code >> 8);
    out[1] = static_cast<unsigned char>(code & 0xFF);
    return 2;
}

char32_t decode_cp932(const unsigned char* bytes, std::size_t count, int* length)
{
    *length = 1;
    unsigned char first = bytes[0];
    for (int i = 0; i < CP932_SINGLE_RUN_COUNT; ++i) {
        const Cp932Run& run = CP932_SINGLE_RUNS[i];
        if (first >= run.first && first <= run.last)
            return static_cast<char32_t>(run.code + (first - run.first));
    }
    if (count < 2)
        return REPLACEMENT_CHARACTER;
    char32_t pair = decode_pair(first, bytes[1]);
    if (pair != REPLACEMENT_CHARACTER)
        *length = 2;
    return pair;
}
