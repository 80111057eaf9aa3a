// A draft read whole into memory, from a file or standard input, at most
// one byte more than DRAFT_SIZE_LIMIT: enough to tell that it is too large,
// never more, whatever the input.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

// Drafts up to this size (every sound one, with room to spare) are read
// into the run's working memory, whose pages the tables of the rows share;
// a larger one grows on the heap.
constexpr std::size_t DRAFT_IN_WORKING_MEMORY = std::size_t{2} << 20;

// The draft's bytes, where they were read to.
struct DraftText {
    const unsigned char* bytes;
    std::size_t size;
    // A draft larger than DRAFT_IN_WORKING_MEMORY.
    std::vector<unsigned char> grown;
};

enum DraftReadResult { DRAFT_READ, DRAFT_READ_FAILED, DRAFT_READ_NO_MEMORY };

// Reads the open draft from where it stands to its end (or one byte past
// the limit) into text. DRAFT_READ_FAILED: a read failed, with the system's
// error in error.
[[nodiscard]] DraftReadResult read_whole_draft(std::FILE* draft, DraftText* text, int* error);
