// The rows of a draft: the size of each row counted line by line, the sound
// lines held for kolvane.dic and searched for duplicates, the row sizes
// checked in the order of the rows, and the dictionary in that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/scan_state.h"

// The most a dictionary that venoskal accepts can hold: 69 rows of
// ROW_SIZE_LIMIT bytes and a last one of RECORD_SIZE_MAX. A draft whose
// sound lines take more has a row too large.
constexpr std::int64_t LARGEST_DICTIONARY = (ROW_COUNT - 1) * ROW_SIZE_LIMIT + RECORD_SIZE_MAX;

// The shortest sound line: ":", a row key, ";/" and CR LF.
constexpr std::int64_t SHORTEST_ENTRY_LINE = 7;

// The most sound lines that are held, and so the most duplicates found.
constexpr std::size_t HELD_LINES_MOST = static_cast<std::size_t>(LARGEST_DICTIONARY / SHORTEST_ENTRY_LINE) + 1;

// A row found too large: its size and limit, the draft line that takes it
// past its limit, and what lies beyond: the lines from that one to the
// row's last, their bytes, and the number of the last.
struct RowFault {
    std::int64_t size;
    std::int64_t limit;
    std::int64_t line;
    std::int64_t lines_beyond;
    std::int64_t bytes_beyond;
    std::int64_t last_line;
};

// How full a row is: its lines and their bytes in kolvane.dic, and the
// limit it is held to (ROW_SIZE_LIMIT, or RECORD_SIZE_MAX for the last row
// that has lines); lines 0 for a row without any. The numbers of its first
// and last draft lines tell where an editor finds it.
struct RowFill {
    std::int64_t lines;
    std::int64_t bytes;
    std::int64_t limit;
    std::int64_t first_line;
    std::int64_t last_line;
};

// Starts counting, holding and searching afresh. False when the memory for
// the tables cannot be had.
bool start_draft_rows();

// Counts a line of size bytes (CR LF included) towards row. Returns the
// size of the row's lines up to and including it, in the draft's order,
// which the rows keep.
std::int64_t count_row_line(int row, std::int64_t size, std::int64_t line);

// Holds a sound line of row (its bytes with CR LF) for the dictionary, and
// returns the number of the first line held with the same bytes, or 0. Once
// the lines held would pass LARGEST_DICTIONARY no more are held, or searched.
std::int64_t hold_sound_line(int row, const unsigned char* bytes, std::size_t size, std::int64_t line);

// Counts a sound line of size bytes as hold_sound_line would hold it, but
// holds nothing: whether it would have been held and searched. For a check
// that finds duplicates on its own and writes no dictionary.
bool room_for_sound_line(std::size_t size);

// Checks the sizes of the rows in their order, as venoskal's row
// partitioning checks a dictionary in that order, and sets the row starts
// and line_offset that its index is made from. A row too large is reported
// and then closed where it stands, so that every such row is found: faults
// receives, for each row, its fault (limit 0: none), fill how full each is.
// Returns how many are too large.
int check_row_sizes(RowFault faults[ROW_COUNT], RowFill fill[ROW_COUNT]);

// Writes the held lines in the order of the rows, each row's in the draft's
// order: the bytes of kolvane.dic, whole when no line was left unheld.
// Returns whether every write succeeded.
bool write_dictionary(std::FILE* file);
