// kolvane.dic and kolvane.idx, made from a draft without faults, put beside
// it, each replaced whole.
#pragma once

#include "guard/guard.h"

// Why write_made_files did not put both files in place: its message, and
// how it is told. Both files are as they were, unless the index alone could
// not be put in place.
struct MadeFilesFault {
    // Null: both files were put in place. Otherwise venoskal-make's own, in
    // UTF-8, a %s in it for the system's error; or, framed, one of
    // venoskal's messages about its index, in Shift-JIS, framed in
    // asterisks.
    const char* message;
    bool framed;
    // The system's error, or 0.
    int error;
};
// Writes the held lines in row order as kolvane.dic and their index as
// kolvane.idx in the folder of the draft at path, which becomes the working
// folder, only while the draft (kept open by the caller, so that no other
// file can take its number) is still the file that read_from describes,
// and is neither of the two; with the folder locked and kolvane.dic held
// alone, so that no other run puts its files in place meanwhile. Returns
// what kept it from doing so, if anything.
MadeFilesFault write_made_files(const char* path, const FileIdentity& read_from);
