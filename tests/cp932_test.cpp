// The CP932 table that a terminal's text is decoded with: every single byte
// and every pair of bytes decodes as the C library's iconv decodes it.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>

#include "encoding/cp932.h"

namespace {

// What iconv makes of the whole of bytes: the code point, when it makes one
// character of all of them, or -1.
long iconv_character(iconv_t cd, const unsigned char* bytes, std::size_t count)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in[2];
    std::memcpy(in, bytes, count);
    char out[16];
    char* in_ptr = in;
    std::size_t in_left = count;
    char* out_ptr = out;
    std::size_t out_left = sizeof out;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || in_left != 0 ||
        sizeof out - out_left != 4)
        return -1;
    unsigned char* c = reinterpret_cast<unsigned char*>(out);
    return static_cast<long>(c[0] | c[1] << 8 | c[2] << 16 | static_cast<unsigned long>(c[3]) << 24);
}

// The character that bytes begin with, and its length, as iconv decodes them:
// both bytes if they make one character, else the first if it is one, else
// U+FFFD for the first.
void expected_start(iconv_t cd, const unsigned char* bytes, std::size_t count, long* code, int* length)
{
    if (count == 2) {
        *code = iconv_character(cd, bytes, 2);
        *length = 2;
        if (*code >= 0)
            return;
    }
    *code = iconv_character(cd, bytes, 1);
    *length = 1;
    if (*code < 0)
        *code = REPLACEMENT_CHARACTER;
}

}  // namespace

TEST(Cp932, EveryByteAndPairDecodesAsIconvDecodesIt)
{
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library's iconv has no CP932";
    int mismatches = 0;
    for (int first = 0; first < 256; ++first) {
        for (int second = -1; second < 256; ++second) {
            // second -1: the first byte alone, as at the end of a text, with
            // a trail byte after it that must not be read.
            unsigned char bytes[2] = {static_cast<unsigned char>(first),
                                      static_cast<unsigned char>(second < 0 ? 0x9F : second)};
            std::size_t count = second < 0 ? 1 : 2;
            long want = 0;
            int want_length = 0;
            expected_start(cd, bytes, count, &want, &want_length);
            int length = 0;
            char32_t got = decode_cp932(bytes, count, &length);
            if (static_cast<long>(got) != want || length != want_length) {
                if (++mismatches <= 20) {
                    char what[160];
                    std::snprintf(what, sizeof what, "%02X %02X (of %zu bytes): U+%04lX of %d bytes, iconv: U+%04lX of %d",
                                  first, bytes[1], count, static_cast<long>(got), length, want, want_length);
                    ADD_FAILURE() << what;
                }
            }
        }
    }
    iconv_close(cd);
    EXPECT_EQ(mismatches, 0);
}
