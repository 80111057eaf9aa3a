#include "draft/draft_form.h"

#include <cstring>

#include "draft/draft_text.h"
#include "encoding/cp932.h"
#include "encoding/utf8.h"

namespace {

struct Mark {
    unsigned char bytes[4];
    std::size_t size;
    DraftForm form;
};

// The UTF-32 marks first: FF FE 00 00 begins with the UTF-16 LE mark.
const Mark MARKS[] = {
    {{0xFF, 0xFE, 0x00, 0x00}, 4, DRAFT_UTF32LE_MARKED},
    {{0x00, 0x00, 0xFE, 0xFF}, 4, DRAFT_UTF32BE_MARKED},
    {{0xFF, 0xFE}, 2, DRAFT_UTF16LE_MARKED},
    {{0xFE, 0xFF}, 2, DRAFT_UTF16BE_MARKED},
};

// A control byte that a draft's text hardly ever holds: the C0 controls
// but tab, LF, form feed and CR, and DEL. Most of them may stand in an item
// of a sound line (only a zero byte and U+001A are faults of their own), so
// many of them at the start make a file that is not text only together
// with a byte that no sound draft holds (see holds_a_fault_of_its_own).
bool is_binary_byte(unsigned char byte)
{
    return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r') || byte == 0x7F;
}

// The UTF-16 form that the zero bytes of the start show, or DRAFT_UTF8: at
// least one pair in four (and four pairs) has a zero byte on one side, as
// the ASCII characters of every entry line give, and hardly any on the
// other (a character such as U+3000 has one there).
DraftForm utf16_by_zero_bytes(const unsigned char* text, std::size_t size)
{
    std::size_t pairs = size / 2;
    std::size_t even = 0;
    std::size_t odd = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        even += text[i] == 0;
        odd += text[i + 1] == 0;
    }
    constexpr std::size_t FEWEST = 4;
    if (odd >= FEWEST && odd * 4 >= pairs && even * 16 <= odd)
        return DRAFT_UTF16LE;
    if (even >= FEWEST && even * 4 >= pairs && odd * 16 <= even)
        return DRAFT_UTF16BE;
    return DRAFT_UTF8;
}

// Whether the first size bytes of a draft hold a zero byte, U+001A or bytes
// that are not UTF-8, each a fault wherever it stands; cut tells that the
// draft goes on past them, so that a character cut at the end is not one.
bool holds_a_fault_of_its_own(const unsigned char* text, std::size_t size, bool cut)
{
    for (std::size_t i = 0; i < size;) {
        char32_t c = 0;
        int length = next_utf8(text + i, size - i, &c);
        if (length < 0)
            return !(cut && size - i < static_cast<std::size_t>(UTF8_LONGEST));
        if (c == 0 || c == 0x1A)
            return true;
        i += static_cast<std::size_t>(length);
    }
    return false;
}

}  // namespace

DraftForm form_of_draft_start(const unsigned char* text, std::size_t size)
{
    for (const Mark& mark : MARKS)
        if (size >= mark.size && std::memcmp(text, mark.bytes, mark.size) == 0)
            return mark.form;
    std::size_t start = size < DRAFT_SNIFF_SIZE ? size : DRAFT_SNIFF_SIZE;
    DraftForm utf16 = utf16_by_zero_bytes(text, start);
    if (utf16 != DRAFT_UTF8)
        return utf16;
    // One byte in sixteen a control that text hardly holds, and at least
    // eight: a line with a stray zero byte is still text. And a byte that
    // is a fault anyway, so that a draft venoskal would take as it is is
    // never told as no text.
    std::size_t binary = 0;
    for (std::size_t i = 0; i < start; ++i)
        binary += is_binary_byte(text[i]);
    if (binary >= 8 && binary * 16 > start && holds_a_fault_of_its_own(text, start, start < size))
        return DRAFT_NOT_TEXT;
    if (size > DRAFT_SIZE_LIMIT)
        return DRAFT_TOO_LARGE;
    return DRAFT_UTF8;
}

bool is_cp932_text(const unsigned char* text, std::size_t size, std::int64_t good_lines, std::int64_t bad_lines)
{
    if (bad_lines == 0 || good_lines >= bad_lines)
        return false;
    for (std::size_t i = 0; i < size;) {
        if (text[i] < 0x80) {
            ++i;
            continue;
        }
        int length = 1;
        if (decode_cp932(text + i, size - i, &length) == REPLACEMENT_CHARACTER)
            return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}
