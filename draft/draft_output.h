// kolvane.dic and kolvane.idx, made from a draft without faults, put beside
// it, each replaced whole.
#pragma once

#include "guard/guard.h"

// Writes the held lines in row order as kolvane.dic and their index as
// kolvane.idx in the folder of the draft at path, which becomes the working
// folder, only while the draft (kept open by the caller, so that no other
// file can take its number) is still the file that read_from describes.
// Ends the run with MAKE_STATUS_TROUBLE when that cannot be done: both files
// as they were, unless the index alone could not be put in place.
void write_made_files(const char* path, const FileIdentity& read_from);
