/*
 * Writes a code point as UTF-8 and reads the next character back under strict rules: no overlong
 * forms, surrogates or code points beyond U+10FFFF. next_character wraps next_utf8 and turns its
 * negative result into U+FFFD, covering the maximal part that was read.
 */
#include "encoding/utf8.h"

int encode_utf8(char32_t c, unsigned char* out)
{
    auto byte = [](char32_t bits) { return static_cast<unsigned char>(bits); };
    if (c < 0x80) {
        out[0] = byte(c);
        return 1;
    }
    // For U+00E9 the top five bits give 0xC3 and the low six give 0xA9.
    if (c < 0x800) {
        out[0] = byte(0xC0 | c >> 6);
        out[1] = byte(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = byte(0xE0 | c >> 12);
        out[1] = byte(0x80 | (c >> 6 & 0x3F));
        out[2] = byte(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | c >> 18);
    out[1] = byte(0x80 | (c >> 12 & 0x3F));
    out[2] = byte(0x80 | (c >> 6 & 0x3F));
    out[3] = byte(0x80 | (c & 0x3F));
    return 4;
}

int next_utf8(const unsigned char* bytes, std::size_t count, char32_t* code)
{
    unsigned char first = bytes[0];
    if (first < 0x80) {
        *code = first;
        return 1;
    }
    // The bytes that may follow the first: the second has a range of its
    // own for E0, ED, F0 and F4 (no overlong forms, surrogates, or code
    // points beyond U+10FFFF); every later one is 80-BF.
    int length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    char32_t c = 0;
    // C0 and C1 could only begin overlong two-byte forms, so this range starts at C2. Stray trail
    // bytes 80-BF and the bytes F5-FF fall to the last branch and give -1.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        c = first & 0x1Fu;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        c = first & 0x0Fu;
        if (first == 0xE0)
            second_low = 0xA0;
        else if (first == 0xED)
            second_high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        c = first & 0x07u;
        if (first == 0xF0)
            second_low = 0x90;
        else if (first == 0xF4)
            second_high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        unsigned char low = i == 1 ? second_low : 0x80;
        unsigned char high = i == 1 ? second_high : 0xBF;
        // A missing or out-of-range byte at i ends the maximal part just before it: E2 41 gives
        // -1, and E2 82 41 gives -2.
        if (static_cast<std::size_t>(i) >= count || bytes[i] < low || bytes[i] > high)
            return -i;
        c = c << 6 | (bytes[i] & 0x3Fu);
    }
    *code = c;
    return length;
}

bool next_character(const unsigned char* bytes, std::size_t count, char32_t* code, std::size_t* length)
{
    int sequence = next_utf8(bytes, count, code);
    if (sequence < 0) {
        *code = 0xFFFD;
        *length = static_cast<std::size_t>(-sequence);
        return false;
    }
    *length = static_cast<std::size_t>(sequence);
    return true;
}
