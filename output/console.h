// Where standard output and standard error go, and the Windows console's own
// calls. One file per platform implements this header: console_posix.cpp and
// console_windows.cpp.
#pragma once

#include <cstddef>

// The two streams a tool prints to.
enum OutputStream { STANDARD_OUTPUT, STANDARD_ERROR, OUTPUT_STREAM_COUNT };

enum OutputDevice { OUTPUT_FILE, OUTPUT_TERMINAL, OUTPUT_CONSOLE };

// Where a stream goes: a terminal (POSIX: isatty), a console (Windows:
// GetConsoleMode succeeds on its handle), or anything else, a file, a pipe,
// the null device or no handle at all.
OutputDevice device_of(OutputStream stream);

// Writes count UTF-16 units to the console that is the stream. Returns false
// when the write fails. Only for OUTPUT_CONSOLE, which POSIX never is.
bool write_console(OutputStream stream, const char16_t* text, std::size_t count);

// A command-line argument in UTF-16, converted from the encoding that the
// system gave it in (Windows: the ANSI code page); count receives its length.
// Null where it cannot be converted, and on POSIX, which has no console.
const char16_t* argument_in_utf16(const char* text, std::size_t* count);
