// A draft held whole in memory, and its lines: each ends with LF or CR LF,
// the last may end with the text; a byte-order mark at its start is passed
// over, as editors pass over it.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest draft that is read: a sound draft is at most a few megabytes
// (kolvane.dic holds 630,714 bytes at most, and no character takes more
// than three times its CP932 bytes in UTF-8); a larger one is only said to
// be too large, so that no input makes the run or its report grow without
// bound.
constexpr std::size_t DRAFT_SIZE_LIMIT = std::size_t{64} << 20;

// The bytes of a line that are looked at: a longer line is reported as too
// long, and the rest of it is not looked at. (Converted to CP932 it is
// already 64 times as long as a line of the dictionary may be.)
constexpr std::size_t DRAFT_LINE_HELD = 65536;

// A line of the draft, without its line end.
struct DraftLine {
    const unsigned char* text;
    // The bytes looked at, DRAFT_LINE_HELD at most.
    std::size_t length;
    // More bytes followed, up to the line end, that are not looked at.
    bool cut;
    // 1 for the first line of the draft.
    std::int64_t number;
    // Where the line starts in the draft's text.
    std::size_t start;
};

// The place of the next line in a text.
struct DraftLines {
    const unsigned char* text;
    std::size_t size;
    std::size_t next;
    std::int64_t number;
};

// The lines of text, from its first byte after a UTF-8 byte-order mark.
DraftLines lines_of(const unsigned char* text, std::size_t size);

// The next line of lines into line; false after the last. A CR before the
// LF belongs to the line end; at the end of the text it is a byte of the
// line.
bool next_draft_line(DraftLines* lines, DraftLine* line);

// The line numbered number (1 for the first) of text, as next_draft_line
// gives it, from the start of each line (count of them: the first after a
// byte-order mark, then one after each LF), without a search; false past
// the last.
bool draft_line_from_starts(const unsigned char* text, std::size_t size, const std::size_t* starts,
                            std::size_t count, std::int64_t number, DraftLine* line);
