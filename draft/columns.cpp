/*
 * Turns a byte offset into an editor's column. column_of walks the UTF-8 before offset, adding
 * each character's count in the chosen unit, and character_start backs up to a character's first
 * byte.
 */
#include "draft/columns.h"

#include "encoding/utf8.h"
#include "encoding/width.h"

namespace {

// The screen columns that c takes, for an editor: controls as ^X or <80>.
std::int64_t display_width(char32_t c)
{
    if (is_control(c))
        return 2;
    if (is_c1_control(c))
        return 4;
    return character_width(c);
}

}  // namespace

std::size_t character_start(const unsigned char* text, std::size_t offset)
{
    while (offset > 0 && (text[offset] & 0xC0) == 0x80)
        --offset;
    return offset;
}

std::int64_t column_of(const unsigned char* text, std::size_t offset, ColumnUnit unit)
{
    if (unit == COLUMN_BYTE)
        return static_cast<std::int64_t>(offset) + 1;
    std::int64_t column = 0;
    for (std::size_t i = 0; i < offset;) {
        char32_t c = 0;
        std::size_t bytes = 0;
        bool character = next_character(text + i, offset - i, &c, &bytes);
        i += bytes;
        // A part that is not UTF-8 advances i by its bytes: display counts 4 per byte, the other
        // units 1.
        if (!character)
            column += unit == COLUMN_DISPLAY ? 4 * static_cast<std::int64_t>(bytes) : 1;
        else if (unit == COLUMN_CHAR)
            column += 1;
        else if (unit == COLUMN_UTF16)
            column += c > 0xFFFF ? 2 : 1;
        else if (c == '\t')
            column = (column / TAB_STOP + 1) * TAB_STOP;
        else
            column += display_width(c);
    }
    // column counts what lies before offset, so +1 makes it 1-based.
    return column + 1;
}
