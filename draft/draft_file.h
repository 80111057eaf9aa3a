// The draft's file and folder, named by UTF-8 paths, and the command line in
// UTF-8. One file per platform implements this header: draft_file_posix.cpp
// and draft_file_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdio>

// The arguments in UTF-8: POSIX passes them on as they are; Windows takes
// them again from its wide command line, since the argv it gives are in the
// ANSI code page, which cannot name every file.
char** arguments_in_utf8(int argc, char* argv[]);

// Opens the file at path for reading raw bytes; null, with errno set, when
// it cannot be opened.
std::FILE* open_draft(const char* path);

// Standard input, for reading raw bytes (Windows: no newline translation).
std::FILE* open_standard_input();

// The last part of path: the name of the file in its folder.
const char* base_name(const char* path);

// Makes the folder that holds the file at path the working folder. False,
// with errno set, when it cannot.
bool enter_folder_of(const char* path);

// Whether two names in one folder name one file as the system compares
// names: byte for byte on POSIX, ignoring case on Windows.
bool same_file_name(const char* name, const char* other);

// What stands under a name, as far as a rename over it goes: a folder
// refuses it; a link to a folder would be replaced, not followed.
enum NameKind { NOT_A_FOLDER, A_FOLDER, A_LINK_TO_A_FOLDER };
NameKind folder_kind_of(const char* name);
