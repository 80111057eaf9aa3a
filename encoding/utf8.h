// UTF-8: the encoding of a UTF-8 terminal, and of the arguments typed there.
#pragma once

#include <cstddef>

// The longest UTF-8 sequence: four bytes, for U+10000 to U+10FFFF.
constexpr int UTF8_LONGEST = 4;

// Writes the UTF-8 of c (at most U+10FFFF, not a surrogate) to out and
// returns its length, 1 to UTF8_LONGEST.
int encode_utf8(char32_t c, unsigned char* out);

// The UTF-8 character at bytes, of which count (at least one) may be read:
// its length, with the character in code; or, when the bytes there are not
// UTF-8, the negative length of the maximal part that could begin a
// character (1 to 3 bytes), which a decoder shows as one U+FFFD. A zero byte
// is U+0000.
int next_utf8(const unsigned char* bytes, std::size_t count, char32_t* code);

// The character at bytes, of which count (at least one) may be read, as a
// decoder shows it: true, with the character in code and its length in
// length; false where the bytes are not UTF-8, with U+FFFD in code and the
// length of the maximal part that could begin a character, which stands
// for one U+FFFD.
bool next_character(const unsigned char* bytes, std::size_t count, char32_t* code, std::size_t* length);
