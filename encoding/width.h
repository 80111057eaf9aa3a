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

// The columns c takes: 2 for wide and full-width characters, 0 for
// combining marks and others of no width, 1 for the rest, the characters of
// ambiguous width among them. Below U+00A0 always 1: the controls are each
// caller's to count.
int character_width(char32_t c);
