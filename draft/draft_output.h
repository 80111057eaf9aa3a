// kolvane.dic and kolvane.idx, made from a draft without faults, put beside
// it, each replaced whole.
#pragma once

#include <cstdio>

#include "replace/replace.h"

// Writes the held lines in row order as kolvane.dic and their index as
// kolvane.idx in the draft's folder, only while the draft, kept open, is
// still the file that read_from describes. Ends the run with
// MAKE_STATUS_TROUBLE, both files as they were, when that cannot be done.
void write_made_files(std::FILE* draft, const char* path, const FileIdentity& read_from);
