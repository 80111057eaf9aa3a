// Splits a UTF-8 draft into lines: each ends with LF or CR LF, the last may
// end with the file; a byte-order mark at the start of the file is passed
// over, as editors pass over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The bytes of a line that are held: a line longer than this is reported as
// too long, and the rest of it is not looked at. (Converted to CP932 it is
// already 64 times as long as a line of the dictionary may be.)
constexpr std::size_t DRAFT_LINE_HELD = 65536;

// A line of the draft, without its line end.
struct DraftLine {
    const unsigned char* text;
    // The bytes held at text, DRAFT_LINE_HELD at most.
    std::size_t length;
    // More bytes followed, up to the line end, that are not held.
    bool cut;
    // 1 for the first line of the draft.
    std::int64_t number;
};

// Starts reading the open draft from its first byte.
void start_draft(std::FILE* draft);

// Reads the next line. Returns false at the end of the draft. A read that
// fails ends the run with status 2, the draft named by path.
bool read_draft_line(DraftLine* line, const char* path);
