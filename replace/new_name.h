// What both platforms' replacements share: making the new file's name, and
// the record of that name while the file is there to be removed.
#pragma once

#include <csignal>
#include <cstdint>

// The new file's name, kept while the file is there and ours to remove
// (new_file_named), so that a signal handler may remove it.
constexpr int NEW_FILE_NAME_SIZE = 64;
extern char new_file_name[NEW_FILE_NAME_SIZE];
extern volatile std::sig_atomic_t new_file_named;

// A new file set aside, complete, to be put in place with the next one: its
// name and whether it is there and ours to remove, as above.
extern char aside_file_name[NEW_FILE_NAME_SIZE];
extern volatile std::sig_atomic_t aside_file_named;

// Moves the record of the new file to that of the file set aside.
void record_new_file_aside();

// Opens name for writing raw bytes if it is created there and then, with
// mode where the system has permission bits; an existing file of that name
// is never opened. Returns a descriptor, or -1 with errno set.
using OpenIfNew = int (*)(const char* name, unsigned mode);

// Creates a file under name with its last six characters made unique, trying
// names drawn from seed, and keeps that name in new_file_name. Returns its
// descriptor, or -1.
int make_new_file(char* name, unsigned mode, std::uint64_t seed, OpenIfNew open_if_new);
