// The record of the new files while they are there to be removed, and what
// both platforms' replacements share.
#pragma once

#include <csignal>

#include "replace/new_name.h"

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

// Records the file just made under name as the new file, with the
// descriptor kept for its access (-1: none).
void record_new_file(const char* name, int descriptor);

// Moves the record of the new file to that of the file set aside, leaving
// none for the new file.
void record_new_file_aside();
