// How each kind of text is put on a stream: decoded or as it is, its control
// characters shown as the stream's mode shows them.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "encoding/cp932.h"
#include "encoding/utf8.h"
#include "encoding/width.h"
#include "output/console.h"
#include "output/stream.h"

namespace {

// The pictures of the control bytes 0x00-0x1F start here; DEL has its own.
constexpr char32_t CONTROL_PICTURES = 0x2400;
constexpr char32_t DELETE_PICTURE = 0x2421;

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
constexpr unsigned char DEL = 0x7F;

// One byte as it is, for an output that does not decode.
void put_byte(Stream& out, unsigned char byte)
{
    // A failed write leaves its mark in the stream's error flag.
    std::putc(byte, file_of(out));
}

// One character: UTF-16 units for the console, otherwise its UTF-8. An
// ASCII character is its own byte in every mode.
void put_char(Stream& out, char32_t c)
{
    if (out.mode->console) {
        // A character beyond U+FFFF, of UTF-8 text, is two units.
        if (out.console_pending + 2 > CONSOLE_BUFFER_SIZE)
            write_console_units(out);
        if (c > 0xFFFF) {
            out.console_units[out.console_pending++] = static_cast<char16_t>(0xD7C0 + (c >> 10));
            c = 0xDC00 | (c & 0x3FF);
        }
        out.console_units[out.console_pending++] = static_cast<char16_t>(c);
        return;
    }
    unsigned char bytes[UTF8_LONGEST];
    std::fwrite(bytes, 1, static_cast<std::size_t>(encode_utf8(c, bytes)), file_of(out));
}

// A control character of dictionary text or an argument, made visible.
void put_visible_control(Stream& out, char32_t c)
{
    if (out.mode->controls == CONTROLS_CARET) {
        put_char(out, '^');
        put_char(out, c ^ 0x40);
    } else {
        put_char(out, c == DEL ? DELETE_PICTURE : CONTROL_PICTURES + c);
    }
}

// A character of an argument: controls made visible, and C1 controls, which
// have no picture, shown as U+FFFD.
void put_argument_character(Stream& out, char32_t c)
{
    if (is_control(c))
        put_visible_control(out, c);
    else if (is_c1_control(c))
        put_char(out, REPLACEMENT_CHARACTER);
    else
        put_char(out, c);
}

// Bytes of the dictionary, decoded on their own: a lead byte at their end
// (a character cut by the overflow report) does not take a byte of the
// text that follows.
void put_dictionary_text(Stream& out, const char* text, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The CR LF that closes a line ends it as on every other line.
    bool closed = count >= 2 && bytes[count - 2] == CR && bytes[count - 1] == LF;
    std::size_t shown = closed ? count - 2 : count;
    for (std::size_t i = 0; i < shown;) {
        int length = 1;
        if (is_control(bytes[i]) && out.mode->controls != CONTROLS_RAW)
            put_visible_control(out, bytes[i]);
        else if (!out.mode->decode)
            put_byte(out, bytes[i]);
        else
            put_char(out, decode_cp932(bytes + i, shown - i, &length));
        i += static_cast<std::size_t>(length);
    }
    if (closed) {
        put_char(out, CR);
        put_char(out, LF);
    }
}

// Bytes as they are, each control byte as the mode shows it: text that an
// output which does not decode passes on.
void put_undecoded(Stream& out, const unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (is_control(bytes[i]) && out.mode->controls != CONTROLS_RAW)
            put_visible_control(out, bytes[i]);
        else
            put_byte(out, bytes[i]);
    }
}

// UTF-8 bytes as characters, their controls made visible. What is not
// UTF-8 is shown as U+FFFD, one for each byte, as a terminal shows what was
// typed on it.
void put_utf8_characters(Stream& out, const unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count;) {
        char32_t c = 0;
        std::size_t length = 0;
        if (next_character(bytes + i, count - i, &c, &length)) {
            put_argument_character(out, c);
        } else {
            put_char(out, REPLACEMENT_CHARACTER);
            length = 1;
        }
        i += length;
    }
}

// An argument, in the terminal's own encoding: UTF-8 on a UTF-8 terminal,
// the system's on the console; bytes that are no character are shown as
// U+FFFD.
void put_argument(Stream& out, const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!out.mode->decode) {
        put_undecoded(out, bytes, std::strlen(text));
        return;
    }
    if (out.mode->console) {
        std::size_t count = 0;
        const char16_t* units = argument_in_utf16(text, &count);
        if (units == nullptr) {
            put_dictionary_text(out, text, std::strlen(text));
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            put_argument_character(out, units[i]);
        return;
    }
    put_utf8_characters(out, bytes, std::strlen(text));
}

}  // namespace

// Writes the console's pending units.
void write_console_units(Stream& out)
{
    if (out.console_pending > 0 && !write_console(out.which, out.console_units, out.console_pending))
        out.console_failed = true;
    out.console_pending = 0;
}

// The tool's own Shift-JIS text: its tabs and newlines are meant.
void put_tool_text(Stream& out, const char* text, std::size_t count)
{
    if (!out.mode->decode) {
        std::fwrite(text, 1, count, file_of(out));
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < count;) {
        int length = 1;
        char32_t c = decode_cp932(bytes + i, count - i, &length);
        if (c == LF && out.mode->console)
            put_char(out, CR);
        put_char(out, c);
        i += static_cast<std::size_t>(length);
    }
}

// venoskal-make's own UTF-8 text: its newlines are meant.
void put_tool_utf8_text(Stream& out, const char* text, std::size_t count)
{
    if (!out.mode->console) {
        std::fwrite(text, 1, count, file_of(out));
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < count;) {
        char32_t c = 0;
        std::size_t length = 0;
        next_character(bytes + i, count - i, &c, &length);
        if (c == LF)
            put_char(out, CR);
        put_char(out, c);
        i += length;
    }
}

// Text from source, count bytes of it.
void put_text(Stream& out, TextSource source, const char* text, std::size_t count)
{
    switch (source) {
    case DICTIONARY_TEXT:
        put_dictionary_text(out, text, count);
        break;
    case ARGUMENT_TEXT:
        put_argument(out, text);
        break;
    }
}
