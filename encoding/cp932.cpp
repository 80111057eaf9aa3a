#include "encoding/cp932.h"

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
        if (entry.text == nullptr)
            return static_cast<char32_t>(entry.code + (index - entry.first));
        return entry.text[index - entry.first];
    }
    return REPLACEMENT_CHARACTER;
}

}  // namespace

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
