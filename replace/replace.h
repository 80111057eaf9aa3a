// Replacing a file whole: a new file is written beside the old one, under a
// name of its own, and renamed over it once complete, so that a reader sees
// the old file or the new one, never a part, and a failed or killed run
// leaves the old one. The new file never lets anyone do more than the old
// one did. One file per platform implements this header: replace_posix.cpp
// and replace_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdio>

enum NewFileResult { NEW_FILE_MADE, NEW_FILE_NOT_MADE };

// Creates a new file for writing raw bytes, under a name that no file had:
// the last six characters of name, "XXXXXX", are replaced in place. Where a
// file named replaced may stand, it is made for its owner alone until
// give_new_file_access; with nothing under that name, as any new file.
// Until it is put in place or removed, every signal that would end the
// process without a word (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, ...)
// removes it before it ends the process. NEW_FILE_NOT_MADE: no file could be
// made (a folder that cannot be written).
NewFileResult create_new_file(char* name, const char* replaced, std::FILE** file);

// Gives the new file the access of the file named replaced, as it is now:
// called as late as it can be, just before put_new_file_in_place. A regular
// file's owner, group, mode and ACL where it may, never more; where the
// name cannot be looked at, the owner alone. False when the new file would
// let someone do more than the replaced one; it is still there.
bool give_new_file_access(const char* replaced);

// Removes the file that create_new_file made.
void remove_new_file();

// Makes the new file with create_new_file, has write write it, and closes
// it: complete, to be put in place. False, with nothing left behind, when it
// cannot be made (not_made) or not written whole.
bool write_new_file(char* name, const char* replaced, bool (*write)(std::FILE*), bool* not_made);

// Sets the new file, complete and closed, aside: another can then be made
// with create_new_file, and both are put in place one after the other. The
// signals remove it as they remove the new file.
void set_new_file_aside();

// Gives the file set aside the access of the file named replaced, as
// give_new_file_access gives the new file.
bool give_aside_file_access(const char* replaced);

// Removes the file set aside.
void remove_aside_file();

enum ReplaceResult { REPLACED, TARGET_IS_DIRECTORY, REPLACE_FAILED };

// Gives the file that create_new_file made the name to in one step: a reader
// of to sees the old file or the new one, never a part. What stood under to
// (a file, or a link, which is replaced, not followed) is gone. A directory
// named to stays. On failure the new file is still there.
ReplaceResult put_new_file_in_place(const char* to);

// Gives the file set aside the name aside_to, then the new file the name
// new_to, each as put_new_file_in_place does; between the two, a reader sees
// the first new and the second old. Signals that remove the files wait
// until both are done. Returns the result of the first rename that failed,
// or REPLACED; placed receives how many were put in place, 0, 1 or 2.
ReplaceResult put_both_in_place(const char* aside_to, const char* new_to, int* placed);

// A stretch of bytes to be written.
struct Piece {
    const unsigned char* bytes;
    std::size_t size;
};

// Writes the count pieces to file, one after the other, in as few calls to
// the system as it can (POSIX: writev). Returns whether all were written.
bool write_pieces(std::FILE* file, const Piece* pieces, std::size_t count);
