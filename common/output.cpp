#include "common/output.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/cp932.h"
#include "common/platform.h"

namespace {

enum OutputMode {
    // A file, a pipe, or a run that has not decided: the exact bytes.
    EXACT_BYTES,
    // A terminal whose locale is not UTF-8 (C, POSIX, Shift-JIS, ...): the
    // exact bytes, but for the control bytes of dictionary text and
    // arguments, which are shown in caret notation: ESC as ^[, DEL as ^?.
    CARET_CONTROLS,
    // A terminal whose locale is UTF-8: the text decoded as CP932 and
    // written in UTF-8; those control bytes as their control pictures (ESC
    // as U+241B).
    UTF8_TERMINAL,
    // A Windows console: as on a UTF-8 terminal, written in UTF-16 with
    // WriteConsoleW, whatever the console's code page; each newline of the
    // tool's text as CR LF, as the text stream of a file would write it.
    WINDOWS_CONSOLE,
};

OutputMode output_mode = EXACT_BYTES;
// A write to the console failed (a stream keeps its own error flag).
bool console_failed = false;

// Room for the longest formatted message, about 100 bytes: every format is
// the tool's own, its arguments a row key and numbers of 20 digits at most.
constexpr std::size_t MESSAGE_SIZE = 256;

// Converted output waiting to be written: bytes for a stream, UTF-16 units
// for the console. Written out at the end of every print, and before it
// would overflow.
constexpr std::size_t PENDING_SIZE = 4096;
// The most that one character adds: 4 bytes of UTF-8, 2 UTF-16 units.
constexpr std::size_t LONGEST_CHARACTER = 4;
unsigned char pending_bytes[PENDING_SIZE];
char16_t pending_units[PENDING_SIZE];
std::size_t pending = 0;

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

// Writes the converted output held so far.
void write_pending()
{
    if (pending == 0)
        return;
    if (output_mode == WINDOWS_CONSOLE) {
        if (!write_console(pending_units, pending))
            console_failed = true;
    } else {
        // A short write leaves its mark in the stream's error flag.
        std::fwrite(pending_bytes, 1, pending, stdout);
    }
    pending = 0;
}

// Makes room for one more character in the held output.
void make_room()
{
    if (pending + LONGEST_CHARACTER > PENDING_SIZE)
        write_pending();
}

// One byte as it is, for a stream.
void put_byte(unsigned char byte)
{
    make_room();
    pending_bytes[pending++] = byte;
}

// One UTF-16 unit as it is, for the console.
void put_unit(char16_t unit)
{
    make_room();
    pending_units[pending++] = unit;
}

// One character in the encoding of the output: UTF-16 for the console,
// otherwise UTF-8.
void put_char(char32_t c)
{
    make_room();
    if (output_mode == WINDOWS_CONSOLE) {
        if (c >= 0x10000) {
            c -= 0x10000;
            pending_units[pending++] = static_cast<char16_t>(0xD800 + (c >> 10));
            pending_units[pending++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            pending_units[pending++] = static_cast<char16_t>(c);
        }
        return;
    }
    auto put = [](char32_t bits) { pending_bytes[pending++] = static_cast<unsigned char>(bits); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | c >> 6);
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | c >> 12);
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | c >> 18);
        put(0x80 | (c >> 12 & 0x3F));
        put(0x80 | (c >> 6 & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// A control character of dictionary text or an argument, made visible.
void put_visible_control(char32_t c)
{
    if (output_mode == CARET_CONTROLS) {
        put_byte('^');
        put_byte(static_cast<unsigned char>(c ^ 0x40));
    } else {
        put_char(c == DEL ? DELETE_PICTURE : CONTROL_PICTURES + c);
    }
}

// The tool's own Shift-JIS text: its tabs and newlines are meant.
void put_tool_text(const char* text, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (output_mode == EXACT_BYTES || output_mode == CARET_CONTROLS) {
        for (std::size_t i = 0; i < count; ++i)
            put_byte(bytes[i]);
        return;
    }
    for (std::size_t i = 0; i < count;) {
        int length = 1;
        char32_t c = decode_cp932(bytes + i, count - i, &length);
        if (c == LF && output_mode == WINDOWS_CONSOLE)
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
        if (output_mode == EXACT_BYTES) {
            put_byte(bytes[i]);
        } else if (is_control(bytes[i])) {
            put_visible_control(bytes[i]);
        } else if (output_mode == CARET_CONTROLS) {
            put_byte(bytes[i]);
        } else {
            put_char(decode_cp932(bytes + i, shown - i, &length));
        }
        i += static_cast<std::size_t>(length);
    }
    if (closed) {
        put_char(CR);
        put_char(LF);
    }
}

// The length of the UTF-8 sequence at bytes, which ends at a zero byte, with
// its character in code; 0 when it is not one (a stray or missing
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF).
int utf8_sequence(const unsigned char* bytes, char32_t* code)
{
    unsigned char first = bytes[0];
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (first < 0x80) {
        *code = first;
        return 1;
    }
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        c = first & 0x1Fu;
        least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        c = first & 0x0Fu;
        least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        c = first & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (bytes[i] & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *code = c;
    return length;
}

// An argument, in the terminal's own encoding: UTF-8 on a UTF-8 terminal,
// the system's on the console; bytes that are no character are shown as
// U+FFFD.
void put_argument(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (output_mode == EXACT_BYTES || output_mode == CARET_CONTROLS) {
        for (; *bytes != '\0'; ++bytes) {
            if (output_mode == CARET_CONTROLS && is_control(*bytes))
                put_visible_control(*bytes);
            else
                put_byte(*bytes);
        }
        return;
    }
    if (output_mode == WINDOWS_CONSOLE) {
        std::size_t count = 0;
        const char16_t* units = argument_in_utf16(text, &count);
        if (units == nullptr) {
            put_dictionary_text(text, std::strlen(text));
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (is_control(units[i]))
                put_visible_control(units[i]);
            else if (is_c1_control(units[i]))
                put_char(REPLACEMENT_CHARACTER);
            else
                put_unit(units[i]);
        }
        return;
    }
    while (*bytes != '\0') {
        char32_t c = 0;
        int length = utf8_sequence(bytes, &c);
        if (length == 0) {
            put_char(REPLACEMENT_CHARACTER);
            length = 1;
        } else if (is_control(c)) {
            put_visible_control(c);
        } else if (is_c1_control(c)) {
            put_char(REPLACEMENT_CHARACTER);
        } else {
            put_char(c);
        }
        bytes += length;
    }
}

// Ends a print: its converted text goes out, and its count is returned.
int end_print(int count)
{
    write_pending();
    return count;
}

}  // namespace

void start_output()
{
    pending = 0;
    console_failed = false;
    switch (standard_output_device()) {
    case OUTPUT_CONSOLE:
        output_mode = WINDOWS_CONSOLE;
        break;
    case OUTPUT_TERMINAL:
        output_mode = locale_is_utf8() ? UTF8_TERMINAL : CARET_CONTROLS;
        break;
    case OUTPUT_FILE:
        output_mode = EXACT_BYTES;
        break;
    }
}

int vprint_message(const char* format, std::va_list args)
{
    // A file or a pipe gets what the C library formats, whatever its length.
    if (output_mode == EXACT_BYTES)
        return std::vprintf(format, args);
    char text[MESSAGE_SIZE];
    int count = std::vsnprintf(text, sizeof text, format, args);
    if (count < 0)
        return -1;
    put_tool_text(text, static_cast<std::size_t>(count) < sizeof text ? static_cast<std::size_t>(count)
                                                                        : sizeof text - 1);
    return end_print(count);
}

int print_message(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    int count = vprint_message(format, args);
    va_end(args);
    return count;
}

int print_with_text(const char* format, TextSource source, const char* text, ...)
{
    // No byte of a Shift-JIS character is '%', so "%s" is the conversion.
    const char* mark = std::strstr(format, "%s");
    std::size_t head_length = mark != nullptr ? static_cast<std::size_t>(mark - format) : std::strlen(format);
    char head[MESSAGE_SIZE];
    if (head_length >= sizeof head)
        return -1;
    std::memcpy(head, format, head_length);
    head[head_length] = '\0';
    std::va_list args;
    va_start(args, text);
    int count = vprint_message(head, args);
    va_end(args);
    if (mark == nullptr)
        return count;

    std::size_t text_length = std::strlen(text);
    if (source == DICTIONARY_TEXT)
        put_dictionary_text(text, text_length);
    else
        put_argument(text);
    const char* tail = mark + 2;
    std::size_t tail_length = std::strlen(tail);
    put_tool_text(tail, tail_length);
    return end_print(count < 0 ? -1 : count + static_cast<int>(text_length + tail_length));
}

bool output_complete()
{
    write_pending();
    if (output_mode == WINDOWS_CONSOLE)
        return !console_failed;
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}
