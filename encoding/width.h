// How many columns of a terminal a character takes.
#pragma once

// Code points first through last, inclusive.
struct WidthRange {
    char32_t first;
    char32_t last;
};

// The table, written by tools/make-width-table (encoding/width_table.cpp):
// ranges of the code points from U+00A0 on that take two columns and none.
extern const WidthRange WIDE_RANGES[];
extern const int WIDE_RANGE_COUNT;
extern const WidthRange ZERO_RANGES[];
extern const int ZERO_RANGE_COUNT;

// C0 controls and DEL: ESC, CR, LF and tab among them.
inline bool is_control(char32_t c)
{
    return c < 0x20 || c == 0x7F;
}

// C1 controls: a UTF-8 terminal may obey them as it obeys ESC.
inline bool is_c1_control(char32_t c)
{
    return c >= 0x80 && c <= 0x9F;
}

// The columns c takes: 2 for wide and full-width characters, 0 for
// combining marks and others of no width, 1 for the rest, the characters of
// ambiguous width among them. Below U+00A0 always 1: the controls are each
// caller's to count.
int character_width(char32_t c);
