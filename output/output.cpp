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

const OutputMode* mode = &EXACT_BYTES;

// Room for the longest formatted message, about 100 bytes: every format is
// the tool's own, its arguments a row key and numbers of 20 digits at most.
constexpr std::size_t MESSAGE_SIZE = 256;

// UTF-16 units for the console, written out at the end of every print, and
// before the buffer would overflow.
constexpr std::size_t CONSOLE_BUFFER_SIZE = 4096;
char16_t console_units[CONSOLE_BUFFER_SIZE];
std::size_t console_pending = 0;
// A write to the console failed (a stream keeps its own error flag).
bool console_failed = false;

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
void write_console_units()
{
    if (console_pending > 0 && !write_console(console_units, console_pending))
        console_failed = true;
    console_pending = 0;
}

// One byte as it is, for an output that does not decode.
void put_byte(unsigned char byte)
{
    // A failed write leaves its mark in the stream's error flag.
    std::putc(byte, stdout);
}

// One character: a UTF-16 unit for the console (every character shown there
// is one: CP932 and the pictures lie below U+10000, and an argument comes as
// units already), otherwise its UTF-8. An ASCII character is its own byte
// in every mode.
void put_char(char32_t c)
{
    if (mode->console) {
        if (console_pending == CONSOLE_BUFFER_SIZE)
            write_console_units();
        console_units[console_pending++] = static_cast<char16_t>(c);
        return;
    }
    unsigned char bytes[UTF8_LONGEST];
    std::fwrite(bytes, 1, static_cast<std::size_t>(encode_utf8(c, bytes)), stdout);
}

// A control character of dictionary text or an argument, made visible.
void put_visible_control(char32_t c)
{
    if (mode->controls == CONTROLS_CARET) {
        put_char('^');
        put_char(c ^ 0x40);
    } else {
        put_char(c == DEL ? DELETE_PICTURE : CONTROL_PICTURES + c);
    }
}

// A character of an argument: controls made visible, and C1 controls, which
// have no picture, shown as U+FFFD.
void put_argument_character(char32_t c)
{
    if (is_control(c))
        put_visible_control(c);
    else if (is_c1_control(c))
        put_char(REPLACEMENT_CHARACTER);
    else
        put_char(c);
}

// The tool's own Shift-JIS text: its tabs and newlines are meant.
void put_tool_text(const char* text, std::size_t count)
{
    if (!mode->decode) {
        std::fwrite(text, 1, count, stdout);
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < count;) {
        int length = 1;
        char32_t c = decode_cp932(bytes + i, count - i, &length);
        if (c == LF && mode->console)
            put_char(CR);
        put_char(c);
        i += static_cast<std::size_t>(length);
    }
}

// Bytes of the dictionary, decoded on their own: a lead byte at their end
// (a character cut by the overflow report) does not take a byte of the
// text that follows.
void put_dictionary_text(const char* text, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The CR LF that closes a line ends it as on every other line.
    bool closed = count >= 2 && bytes[count - 2] == CR && bytes[count - 1] == LF;
    std::size_t shown = closed ? count - 2 : count;
    for (std::size_t i = 0; i < shown;) {
        int length = 1;
        if (is_control(bytes[i]) && mode->controls != CONTROLS_RAW)
            put_visible_control(bytes[i]);
        else if (!mode->decode)
            put_byte(bytes[i]);
        else
            put_char(decode_cp932(bytes + i, shown - i, &length));
        i += static_cast<std::size_t>(length);
    }
    if (closed) {
        put_char(CR);
        put_char(LF);
    }
}

// An argument, in the terminal's own encoding: UTF-8 on a UTF-8 terminal,
// the system's on the console; bytes that are no character are shown as
// U+FFFD.
void put_argument(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (!mode->decode) {
        for (; *bytes != '\0'; ++bytes) {
            if (is_control(*bytes) && mode->controls != CONTROLS_RAW)
                put_visible_control(*bytes);
            else
                put_byte(*bytes);
        }
        return;
    }
    if (mode->console) {
        std::size_t count = 0;
        const char16_t* units = argument_in_utf16(text, &count);
        if (units == nullptr) {
            put_dictionary_text(text, std::strlen(text));
            return;
        }
        for (std::size_t i = 0; i < count; ++i)
            put_argument_character(units[i]);
        return;
    }
    while (*bytes != '\0') {
        char32_t c = 0;
        int length = utf8_sequence(bytes, &c);
        if (length == 0) {
            put_char(REPLACEMENT_CHARACTER);
            length = 1;
        } else {
            put_argument_character(c);
        }
        bytes += length;
    }
}

}  // namespace

void start_output()
{
    console_pending = 0;
    console_failed = false;
    switch (standard_output_device()) {
    case OUTPUT_CONSOLE:
        mode = &WINDOWS_CONSOLE;
        break;
    case OUTPUT_TERMINAL:
        mode = locale_is_utf8() ? &UTF8_TERMINAL : &CARET_TERMINAL;
        break;
    case OUTPUT_FILE:
        mode = &EXACT_BYTES;
        break;
    }
}

int vprint_message(const char* format, std::va_list args)
{
    char text[MESSAGE_SIZE];
    int count = std::vsnprintf(text, sizeof text, format, args);
    if (count < 0)
        return -1;
    put_tool_text(text, static_cast<std::size_t>(count) < sizeof text ? static_cast<std::size_t>(count)
                                                                        : sizeof text - 1);
    write_console_units();
    return count;
}

int print_message(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    int count = vprint_message(format, args);
    va_end(args);
    return count;
}

void print_with_text(const char* format, TextSource source, const char* text, ...)
{
    // No byte of a Shift-JIS character is '%', so "%s" is the conversion.
    const char* mark = std::strstr(format, "%s");
    std::size_t head_length = mark != nullptr ? static_cast<std::size_t>(mark - format) : std::strlen(format);
    char head[MESSAGE_SIZE];
    if (head_length >= sizeof head)
        return;
    std::memcpy(head, format, head_length);
    head[head_length] = '\0';
    std::va_list args;
    va_start(args, text);
    vprint_message(head, args);
    va_end(args);
    if (mark == nullptr)
        return;

    if (source == DICTIONARY_TEXT)
        put_dictionary_text(text, std::strlen(text));
    else
        put_argument(text);
    const char* tail = mark + 2;
    put_tool_text(tail, std::strlen(tail));
    write_console_units();
}

bool output_complete()
{
    write_console_units();
    if (mode->console)
        return !console_failed;
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}
