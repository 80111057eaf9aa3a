// kolvane.idx: one record per row of where its lines lie in kolvane.dic.
#pragma once

#include <cstdio>

#include "common/scan_state.h"

// Each record: the row's start, signed 32-bit, then the low 16 bits of its
// size, both little-endian; ROW_COUNT records and nothing else.
constexpr int INDEX_RECORD_SIZE = 6;
constexpr int INDEX_FILE_SIZE = ROW_COUNT * INDEX_RECORD_SIZE;

// Computes row_size from row_start and line_offset (the end of the last
// row) and writes the index's records, as kolvane.idx holds them, to a new
// file beside it, complete and closed, to be put in place. False, with
// nothing left behind, when the file cannot be made (not_made) or not
// written whole.
bool write_new_index(bool* not_made);

// Computes row_size and puts a new kolvane.idx in place of any old one, whole
// or not at all, only while kolvane.dic is still the dictionary that
// dictionary_identity describes as it was when opened, unchanged. Ends the
// run, the old index left as it was, when the new one cannot be created or
// put under its name (the open message), cannot be written whole or given no
// more access than the old one (the write message), or when the dictionary
// changed or is being replaced (the dictionary's read message). Calls
// close_dictionary once the dictionary, open as dictionary, has been found
// unchanged.
void write_index_file(std::FILE* dictionary, void (*close_dictionary)());

// Prints every row's key, start and full size, then an empty line.
void print_row_listing();
