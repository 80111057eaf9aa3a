// Everything the tool prints goes through here to standard output. A file or
// a pipe gets the exact Shift-JIS bytes, for the programs that read them. A
// terminal whose locale is UTF-8 and a Windows console get the same text
// converted, so that a person can read it where the tool was typed; on every
// terminal the control bytes of a dictionary line are shown, not obeyed.
#pragma once

#include <cstdarg>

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

// Decides how standard output is written for the rest of the run: once, at
// the start, before any file is opened. Until then the bytes go out exact.
void start_output();

// Prints the tool's own text: format filled with the arguments. Returns the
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

// Whether everything printed so far has reached standard output: writes out
// what is still held and tells whether any write failed.
bool output_complete();
