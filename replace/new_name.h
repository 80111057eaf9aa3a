// A name for a new file that no file in its folder has, the same on every
// platform.
#pragma once

#include <cstdint>

// Room for the name of a new file, the zero byte included.
constexpr int NEW_FILE_NAME_SIZE = 64;

// Opens name for writing raw bytes if it is created there and then, with
// mode where the system has permission bits; an existing file of that name
// is never opened. Returns a descriptor, or -1 with errno set.
using OpenIfNew = int (*)(const char* name, unsigned mode);

// Creates a file under name (shorter than NEW_FILE_NAME_SIZE) with its last
// six characters, in place, made unique, trying names drawn from seed.
// Returns its descriptor, or -1.
int open_new_name(char* name, unsigned mode, std::uint64_t seed, OpenIfNew open_if_new);
