#include "draft/shown_text.h"

#include <cstdio>

#include "encoding/cp932.h"
#include "encoding/utf8.h"
#include "encoding/width.h"

namespace {

// The pictures of the control bytes 0x00-0x1F start here; DEL has its own.
constexpr char32_t CONTROL_PICTURES = 0x2400;
constexpr char32_t DELETE_PICTURE = 0x2421;

// "<U+XXXX>": the width of a character that moves text, shown.
constexpr std::int64_t NAMED_WIDTH = 8;

void append_character(std::string& out, char32_t c)
{
    unsigned char bytes[UTF8_LONGEST];
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(encode_utf8(c, bytes)));
}

}  // namespace

bool moves_text(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void append_shown(std::string& out, const unsigned char* text, std::size_t count)
{
    for (std::size_t i = 0; i < count;) {
        std::size_t bytes = 0;
        char32_t c = 0;
        next_character(text + i, count - i, &c, &bytes);
        i += bytes;
        if (is_control(c)) {
            append_character(out, c == 0x7F ? DELETE_PICTURE : CONTROL_PICTURES + c);
        } else if (is_c1_control(c)) {
            append_character(out, REPLACEMENT_CHARACTER);
        } else if (moves_text(c)) {
            char named[16];
            std::snprintf(named, sizeof named, "<U+%04X>", static_cast<unsigned>(c));
            out += named;
        } else {
            append_character(out, c);
        }
    }
}

std::int64_t shown_width(const unsigned char* text, std::size_t from, std::size_t to)
{
    std::int64_t width = 0;
    for (std::size_t i = from; i < to;) {
        std::size_t bytes = 0;
        char32_t c = 0;
        next_character(text + i, to - i, &c, &bytes);
        // Controls are shown as one picture each; C1 controls as U+FFFD.
        width += moves_text(c) ? NAMED_WIDTH : c < 0xA0 ? 1 : character_width(c);
        i += bytes;
    }
    return width;
}
