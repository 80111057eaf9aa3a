// What both platforms' replacements share: making the new file's name, and
// the record of the new file while it is there to be removed.
#pragma once

#include <csignal>
#include <cstdint>

constexpr int NEW_FILE_NAME_SIZE = 64;

// The new file, from its making until it is put in place or removed: its
// name, whether the file is there under that name and ours to remove (so
// that a signal handler may remove it), and a descriptor of it kept open to
// give it its access just before it is put in place (POSIX; -1 on Windows).
// Everything a signal handler removes is recorded here and nowhere else.
struct NewFile {
    char name[NEW_FILE_NAME_SIZE];
    volatile std::sig_atomic_t named;
    int descriptor;
};
extern NewFile new_file;
// A new file set aside, complete and closed, to be put in place together
// with the next one (venoskal-make replaces kolvane.dic and kolvane.idx at
// once): recorded as new_file is.
extern NewFile aside_file;

// Moves the record of the new file to that of the file set aside, leaving
// none for the new file.
void record_new_file_aside();

// Opens name for writing raw bytes if it is created there and then, with
// mode where the system has permission bits; an existing file of that name
// is never opened. Returns a descriptor, or -1 with errno set.
using OpenIfNew = int (*)(const char* name, unsigned mode);

// Creates a file under name with its last six characters made unique, trying
// names drawn from seed, and records it in new_file. Returns its descriptor,
// or -1.
int make_new_file(char* name, unsigned mode, std::uint64_t seed, OpenIfNew open_if_new);
