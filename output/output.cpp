#include "output/output.h"

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "output/console.h"
#include "output/stream.h"

namespace {

// A file, a pipe, or a run that has not decided.
constexpr OutputMode EXACT_BYTES = {false, CONTROLS_RAW, false};
// A terminal whose locale is not UTF-8 (C, POSIX, Shift-JIS, ...).
constexpr OutputMode CARET_TERMINAL = {false, CONTROLS_CARET, false};
// A terminal whose locale is UTF-8.
constexpr OutputMode UTF8_TERMINAL = {true, CONTROLS_PICTURE, false};
// A Windows console, whatever its code page.
constexpr OutputMode WINDOWS_CONSOLE = {true, CONTROLS_PICTURE, true};

// The block in which venoskal-make's standard error is written.
constexpr std::size_t ERROR_BUFFER_SIZE = 64 * 1024;

// Room for the longest formatted message, about 100 bytes: every format is
// the tool's own, its arguments a row key and numbers of 20 digits at most.
constexpr std::size_t MESSAGE_SIZE = 256;

Stream streams[OUTPUT_STREAM_COUNT] = {
    {STANDARD_OUTPUT, &EXACT_BYTES, false, {}, 0, false},
    {STANDARD_ERROR, &EXACT_BYTES, false, {}, 0, false},
};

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
    // Standard error is written in blocks, not a character at a time, as
    // the C library would write it otherwise; once per process.
    static char error_buffer[ERROR_BUFFER_SIZE];
    static bool buffered = false;
    if (!buffered)
        std::setvbuf(stderr, error_buffer, _IOFBF, sizeof error_buffer);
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

void print_with_text(const char* format, TextSource source, const char* text, ...)
{
    std::va_list args;
    va_start(args, text);
    vprint_with_text(streams[STANDARD_OUTPUT], format, source, text, args);
    va_end(args);
}

void print_utf8(OutputStream stream, const char* text, std::size_t count)
{
    Stream& out = streams[stream];
    put_tool_utf8_text(out, text, count);
    write_console_units(out);
}

void flush_stream(OutputStream stream)
{
    Stream& out = streams[stream];
    write_console_units(out);
    if (!out.mode->console)
        std::fflush(file_of(out));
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
