// The CP932 table that a terminal's text is decoded with, and a draft's
// encoded with: every single byte and every pair of bytes decodes, and every
// code point encodes, as the C library's iconv converts it.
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

// The encoder writes for every code point what iconv writes for it: the same
// bytes, or none where iconv refuses it. (iconv drops the tag characters
// U+E0000-U+E007F, writing nothing; the encoder has no code for them.)
TEST(Cp932, EveryCodePointEncodesAsIconvEncodesIt)
{
    iconv_t cd = iconv_open("CP932", "UTF-32LE");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "the C library's iconv has no CP932";
    // What the encoder's buffer holds before each call: it must still hold
    // it past the bytes the encoder says it wrote.
    const unsigned char UNWRITTEN = 0xAA;
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8 & 0xFF), static_cast<char>(c >> 16), 0};
        char want[16];
        char* in_ptr = in;
        std::size_t in_left = sizeof in;
        char* out_ptr = want;
        std::size_t out_left = sizeof want;
        std::size_t want_length = 0;
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) && in_left == 0)
            want_length = sizeof want - out_left;
        unsigned char got[CP932_LONGEST + 1] = {UNWRITTEN, UNWRITTEN, UNWRITTEN};
        int length = encode_cp932(c, got);
        bool same = static_cast<std::size_t>(length) == want_length && std::memcmp(got, want, want_length) == 0;
        for (int i = length; same && i < CP932_LONGEST + 1; ++i)
            same = got[i] == UNWRITTEN;
        if (!same && ++mismatches <= 20) {
            char what[120];
            std::snprintf(what, sizeof what, "U+%04lX: %d bytes, buffer %02X %02X %02X; iconv: %zu bytes %02X %02X",
                          static_cast<unsigned long>(c), length, got[0], got[1], got[2], want_length,
                          want_length > 0 ? static_cast<unsigned char>(want[0]) : 0,
                          want_length > 1 ? static_cast<unsigned char>(want[1]) : 0);
            ADD_FAILURE() << what;
        }
    }
    iconv_close(cd);
    EXPECT_EQ(mismatches, 0);
}
