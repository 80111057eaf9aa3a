// CP932, the Shift-JIS of this tool's dictionary and messages (JIS X 0208,
// the NEC and IBM extensions, half-width katakana), decoded into Unicode for
// a terminal that takes UTF-8 or a Windows console, and encoded from Unicode
// for a dictionary written from UTF-8 text.
#pragma once

#include <cstddef>

// What a byte that begins no character, or a lead byte whose trail byte is
// missing or makes no character with it, is shown as.
constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The character that the count bytes at bytes (at least one) begin with; its
// length, 1 or 2 bytes, goes to length. A byte that is no character is
// REPLACEMENT_CHARACTER of length 1, so that the next byte is decoded afresh.
char32_t decode_cp932(const unsigned char* bytes, std::size_t count, int* length);

// The longest CP932 code: a lead byte and a trail byte.
constexpr int CP932_LONGEST = 2;

// Writes the CP932 code of c to out (room for CP932_LONGEST bytes) and
// returns its length, 1 or 2; returns 0 and writes nothing when CP932 has no
// code for c.
// The code is the one iconv writes: of two codes for one character the
// lower, never a NEC-selected IBM extension (lead bytes 0xED, 0xEE); a few
// characters that no code decodes to are written as their look-alikes (U+00A5
// as 0x5C, U+301C as 0x8160). The tag characters U+E0000-U+E007F, which
// iconv drops, have no code here.
int encode_cp932(char32_t c, unsigned char* out);

// The table, written by tools/make-cp932-table (encoding/cp932_table.cpp).
// Single bytes first through last are the characters code onwards.
struct Cp932Run {
    unsigned char first;
    unsigned char last;
    char16_t code;
};
// The pairs of one lead byte: trail indexes (0-62: trail bytes 0x40-0x7E;
// 63-187: 0x80-0xFC) first through last are the characters of text in turn,
// REPLACEMENT_CHARACTER where a pair is none; without text, code onwards.
struct Cp932Lead {
    unsigned char lead;
    unsigned char first;
    unsigned char last;
    const char16_t* text;
    char16_t code;
};
extern const Cp932Run CP932_SINGLE_RUNS[];
extern const int CP932_SINGLE_RUN_COUNT;
extern const Cp932Lead CP932_LEADS[];
extern const int CP932_LEAD_COUNT;
