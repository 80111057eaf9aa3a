// Columns of a draft line, counted as the draft's editor counts them, and
// its characters one by one.
#pragma once

#include <cstddef>
#include <cstdint>

enum ColumnUnit {
    // Columns of the screen: a tab to the next multiple of 8, a wide
    // character 2, a control character 2 (^X), a C1 control and each byte
    // that is not UTF-8 4 (<80>, \200). Emacs counts so, and Vim's "%v".
    COLUMN_DISPLAY,
    // Bytes of UTF-8. Vim's "%c".
    COLUMN_BYTE,
    // UTF-16 units: a character beyond U+FFFF 2, each part that is not
    // UTF-8 1 (one U+FFFD). Visual Studio Code counts so.
    COLUMN_UTF16,
    // Characters (code points), a tab 1, whatever their width: each part
    // that is not UTF-8 1 (one U+FFFD). Emacs counts so with
    // compilation-error-screen-columns nil, in any language environment.
    COLUMN_CHAR,
};

// The tab stops of a screen.
constexpr std::int64_t TAB_STOP = 8;

// The 1-based column, in unit, of the byte at offset of text (a line
// without its line end; offset may be its length, the place after it).
std::int64_t column_of(const unsigned char* text, std::size_t offset, ColumnUnit unit);

// The start of the character whose bytes include the byte at offset: back
// over UTF-8 continuation bytes, to the start of the text at most.
std::size_t character_start(const unsigned char* text, std::size_t offset);

