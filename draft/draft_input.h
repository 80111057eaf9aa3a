// A draft read whole into memory, from a file or standard input, at most
// one byte more than DRAFT_SIZE_LIMIT: enough to tell that it is too large,
// never more, whatever the input.
#pragma once

#include <cstdio>
#include <vector>

// Reads the open draft from where it stands to its end (or one byte past
// the limit) into text. False, with the system's error in error, when a
// read fails.
[[nodiscard]] bool read_whole_draft(std::FILE* draft, std::vector<unsigned char>* text, int* error);
