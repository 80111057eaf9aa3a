#include "output/output.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "encoding/cp932.h"
#include "encoding/utf8.h"
#include "output/console.h"

namespace {

// How the control characters of dictionary text and arguments are written.
enum ControlStyle {
    // As they are: a program reading a file or a pipe gets the exact bytes.
    CONTROLS_RAW,
    // In caret notation, ESC as ^[, DEL as ^?: readable in any encoding.
    CONTROLS_CARET,
    // As their control pictures, ESC as U+241B.
    CONTROLS_PICTURE,
};

// What a kind of output does with the tool's text.
struct OutputMode {
    // The text is decoded (CP932; arguments from the terminal's encoding)
    // and written as characters; otherwise as its exact bytes.
    bool decode;
    ControlStyle controls;
    // The characters go to the Windows console in UTF-16, each newline of
    // the tool's text as CR LF, as a text stream would write it; otherwise
    // to standard output in UTF-8.
    bool console;
};

// A file, a pipe, or a run that has not decided.
constexpr OutputMode EXACT_BYTES = {false, CONTROLS_RAW, false};
// A terminal whose locale is not UTF-8 (C, POSIX, Shift-JIS, ...).
constexpr OutputMode CARET_TERMINAL = {false, CONTROLS_CARET, false};
// A terminal whose locale is UTF-8.
constexpr OutputMode UTF8_TERMINAL = {true, CONTROLS_PICTURE, false};
// A Windows console, whatever its code page.
constexpr OutputMode WINDOWS_CONSOLE = {true, CONTROLS_PICTURE, true};

// Room for the longest formatted message, about 100 bytes: every format is
// the tool's own, its arguments a row key and numbers of 20 digits at most.
constexpr std::size_t MESSAGE_SIZE = 256;

// UTF-16 units for the console, written out at the end of every print, and
// before the buffer would overflow.
constexpr std::size_t CONSOLE_BUFFER_SIZE = 4096;

// What one of the two streams does with text, and what it holds back.
struct Stream {
    OutputStream which;
    const OutputMode* mode;
    // It goes to a terminal or a console, where a person reads it.
    bool terminal;
    char16_t console_units[CONSOLE_BUFFER_SIZE];
    std::size_t console_pending;
    // A write to the console failed (a stream keeps its own error flag).
    bool console_failed;
};

Stream streams[OUTPUT_STREAM_COUNT] = {
    {STANDARD_OUTPUT, &EXACT_BYTES, false, {}, 0, false},
    {STANDARD_ERROR, &EXACT_BYTES, false, {}, 0, false},
};

std::FILE* file_of(const Stream& out)
{
    return out.which == STANDARD_ERROR ? stderr : stdout;
}

// The pictures of the control bytes 0x00-0x1F start here; DEL has its own.
constexpr char32_t CONTROL_PICTURES = 0x2400;
constexpr char32_t DELETE_PICTURE = 0x2421;

constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';
constexpr unsigned char DEL = 0x7F;

// C0 controls and DEL: ESC, CR, LF and tab among them.
bool is_control(char32_t c)
{
    return c < 0x20 || c == DEL;
}

// C1 controls: a UTF-8 terminal may obey them as it obeys ESC.
bool is_c1_control(char32_t c)
{
    return c >= 0x80 && c <= 0x9F;
}

// Whether the locale's character set, as the first of LC_ALL, LC_CTYPE and
// LANG that is set and not empty names it, is UTF-8. Taken from the name
// alone, so that a locale that is not installed counts, and a static binary
// needs no locale files.
bool locale_is_utf8()
{
    static const char* const VARIABLES[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char* name = nullptr;
    for (const char* variable : VARIABLES) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            name = value;
            break;
        }
    }
    if (name == nullptr)
        return false;
    // language_TERRITORY.codeset@modifier; a name that is a code set alone
    // (LC_CTYPE=UTF-8, as some systems pass it on) counts as one. Code sets
    // are compared as the C library compares them: letters and digits only,
    // in any case.
    const char* dot = std::strchr(name, '.');
    const char* codeset = dot != nullptr ? dot + 1 : name;
    const char* want = "utf8";
    for (const char* p = codeset; *p != '\0' && *p != '@'; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c))
            continue;
        if (*want == '\0' || std::tolower(c) != *want)
            return false;
        ++want;
    }
    return *want == '\0';
}

// Writes the console's pending units.
void write_console_units(Stream& out)
{
    if (out.console_pending > 0 && !write_console(out.which, out.console_units, out.console_pending))
        out.console_failed = true;
    out.console_pending = 0;
}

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

// UTF-8 text, of a draft or a path: its characters with their controls made
// visible; each part that is not UTF-8 as one U+FFFD, as an editor shows it.
void put_utf8_text(Stream& out, const char* text, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!out.mode->decode) {
        put_undecoded(out, bytes, count);
        return;
    }
    for (std::size_t i = 0; i < count;) {
        char32_t c = 0;
        int length = next_utf8(bytes + i, count - i, &c);
        if (length < 0) {
            put_char(out, REPLACEMENT_CHARACTER);
            length = -length;
        } else {
            put_argument_character(out, c);
        }
        i += static_cast<std::size_t>(length);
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
    while (*bytes != '\0') {
        char32_t c = 0;
        int length = utf8_sequence(bytes, &c);
        if (length == 0) {
            put_char(out, REPLACEMENT_CHARACTER);
            length = 1;
        } else {
            put_argument_character(out, c);
        }
        bytes += length;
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
    case UTF8_TEXT:
        put_utf8_text(out, text, count);
        break;
    case TOOL_TEXT:
        put_tool_text(out, text, count);
        break;
    }
}

int vprint_to(Stream& out, const char* format, std::va_list args)
{
    char text[MESSAGE_SIZE];
    int count = std::vsnprintf(text, sizeof text, format, args);
    if (count < 0)
        return -1;
    put_tool_text(out, text,
                  static_cast<std::size_t>(count) < sizeof text ? static_cast<std::size_t>(count) : sizeof text - 1);
    write_console_units(out);
    return count;
}

void vprint_with_text(Stream& out, const char* format, TextSource source, const char* text, std::va_list args)
{
    // No byte of a Shift-JIS character is '%', so "%s" is the conversion.
    const char* mark = std::strstr(format, "%s");
    std::size_t head_length = mark != nullptr ? static_cast<std::size_t>(mark - format) : std::strlen(format);
    char head[MESSAGE_SIZE];
    if (head_length >= sizeof head)
        return;
    std::memcpy(head, format, head_length);
    head[head_length] = '\0';
    vprint_to(out, head, args);
    if (mark == nullptr)
        return;

    put_text(out, source, text, std::strlen(text));
    const char* tail = mark + 2;
    put_tool_text(out, tail, std::strlen(tail));
    write_console_units(out);
}

}  // namespace

void start_output()
{
    for (Stream& out : streams) {
        out.console_pending = 0;
        out.console_failed = false;
    }
    Stream& out = streams[STANDARD_OUTPUT];
    OutputDevice device = device_of(STANDARD_OUTPUT);
    out.terminal = device != OUTPUT_FILE;
    switch (device) {
    case OUTPUT_CONSOLE:
        out.mode = &WINDOWS_CONSOLE;
        break;
    case OUTPUT_TERMINAL:
        out.mode = locale_is_utf8() ? &UTF8_TERMINAL : &CARET_TERMINAL;
        break;
    case OUTPUT_FILE:
        out.mode = &EXACT_BYTES;
        break;
    }
}

void start_utf8_output()
{
    // Standard error is written a line at a time, not a character at a
    // time, as the C library would write it otherwise; once per process.
    static bool buffered = false;
    if (!buffered)
        std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
    buffered = true;
    for (Stream& out : streams) {
        out.console_pending = 0;
        out.console_failed = false;
        OutputDevice device = device_of(out.which);
        out.terminal = device != OUTPUT_FILE;
        out.mode = device == OUTPUT_CONSOLE ? &WINDOWS_CONSOLE : &UTF8_TERMINAL;
    }
}

bool is_terminal(OutputStream stream)
{
    return streams[stream].terminal;
}

int vprint_message(const char* format, std::va_list args)
{
    return vprint_to(streams[STANDARD_OUTPUT], format, args);
}

int print_message(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    int count = vprint_message(format, args);
    va_end(args);
    return count;
}

int print_to(OutputStream stream, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    int count = vprint_to(streams[stream], format, args);
    va_end(args);
    return count;
}

void print_with_text(const char* format, TextSource source, const char* text, ...)
{
    std::va_list args;
    va_start(args, text);
    vprint_with_text(streams[STANDARD_OUTPUT], format, source, text, args);
    va_end(args);
}

void print_with_text_to(OutputStream stream, const char* format, TextSource source, const char* text, ...)
{
    std::va_list args;
    va_start(args, text);
    vprint_with_text(streams[stream], format, source, text, args);
    va_end(args);
}

void print_text(OutputStream stream, TextSource source, const char* text, std::size_t count)
{
    Stream& out = streams[stream];
    put_text(out, source, text, count);
    write_console_units(out);
}

bool stream_complete(OutputStream stream)
{
    Stream& out = streams[stream];
    write_console_units(out);
    if (out.mode->console)
        return !out.console_failed;
    std::FILE* file = file_of(out);
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}

bool output_complete()
{
    return stream_complete(STANDARD_OUTPUT);
}
