// Everything the tools print goes through here. venoskal writes to standard
// output: a file or a pipe gets the exact Shift-JIS bytes, for the programs
// that read them; a terminal whose locale is UTF-8 and a Windows console get
// the same text converted, so that a person can read it where the tool was
// typed; on every terminal the control bytes of a dictionary line are shown,
// not obeyed. venoskal-make writes UTF-8 to both streams, wherever they go
// (a Windows console in UTF-16), every control character of a draft shown.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "output/console.h"

// Where a piece of text comes from, which decides how a terminal shows it.
enum TextSource {
    // Bytes of the dictionary, echoed by a report: Shift-JIS if anything.
    // On a terminal, each control byte among them but the CR LF that closes
    // a line is shown visibly.
    DICTIONARY_TEXT,
    // A command-line argument, already in the encoding of the terminal it
    // was typed on. On a terminal, its control characters are shown visibly.
    ARGUMENT_TEXT,
};

// Decides how standard output is written for the rest of venoskal's run:
// once, at the start, before any file is opened. Until then the bytes go out
// exact.
void start_output();

// Decides, for venoskal-make's run, that both streams take UTF-8 (a Windows
// console: UTF-16), control characters shown, wherever they go; standard
// error is written in large blocks, when flush_stream asks or its buffer
// is full.
void start_utf8_output();

// Whether the stream goes to a terminal or a console, as the start of the
// run found it.
bool is_terminal(OutputStream stream);

// Prints venoskal's own text: format filled with the arguments. Returns the
// bytes formatted, counted in Shift-JIS before any conversion or newline
// translation, or -1 when they could not be formatted; whether they have
// reached standard output, output_complete tells.
int print_message(const char* format, ...);
int vprint_message(const char* format, std::va_list args);

// Prints format, whose one "%s" stands for text from source; the arguments
// fill in the part before it, and the part after it takes none. A format
// without "%s" is printed as print_message prints it, and text may then be
// null.
void print_with_text(const char* format, TextSource source, const char* text, ...);

// Prints venoskal-make's own UTF-8 text, count bytes, on either stream, its
// newlines meant: a report that it has made safe to show whole, the draft's
// text in it already shown as it should be.
void print_utf8(OutputStream stream, const char* text, std::size_t count);

// Writes out what the stream holds: a terminal then shows what has been
// printed so far, while a pipe gets large blocks.
void flush_stream(OutputStream stream);

// Whether everything printed so far has reached the stream (standard output,
// for output_complete): writes out what is still held and tells whether any
// write failed.
bool stream_complete(OutputStream stream);
bool output_complete();
