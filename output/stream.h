// What output.cpp and show.cpp share: how a kind of output writes text, the
// state of each of the two streams, and the routines that put text on one.
#pragma once

#include <cstddef>
#include <cstdio>

#include "output/output.h"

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

inline std::FILE* file_of(const Stream& out)
{
    return out.which == STANDARD_ERROR ? stderr : stdout;
}

// Writes the console's pending units.
void write_console_units(Stream& out);

// The tool's own Shift-JIS text: its tabs and newlines are meant.
void put_tool_text(Stream& out, const char* text, std::size_t count);

// venoskal-make's own UTF-8 text: its newlines are meant.
void put_tool_utf8_text(Stream& out, const char* text, std::size_t count);

// Text from source, count bytes of it, as the stream's mode shows it.
void put_text(Stream& out, TextSource source, const char* text, std::size_t count);
