// Replacing a file whole: a new file is written beside the old one, under a
// name of its own, and renamed over it once complete, so that a reader sees
// the old file or the new one, never a part, and a failed or killed run
// leaves the old one. The new file never lets anyone do more than the old
// one did. One file per platform implements this header: replace_posix.cpp
// and replace_windows.cpp.
#pragma once

#include <cstdio>

// Lets a write beyond a file-size limit fail with an error that the writer
// sees, rather than end the process with a signal.
void ignore_file_size_signal();

// Which file an open file is and what it holds, as far as the system tells:
// its device and number, size and time of last change. A file replaced under
// its name, or written to, no longer matches.
struct FileIdentity {
    // A regular file: a FIFO or a device has nothing to compare.
    bool comparable;
    unsigned long long volume;
    unsigned long long number;
    unsigned long long size;
    long long modified_seconds;
    long long modified_nanoseconds;
};

// Whether two identities are those of one file, unchanged between them.
inline bool same_identity(const FileIdentity& a, const FileIdentity& b)
{
    return a.comparable == b.comparable && a.volume == b.volume && a.number == b.number && a.size == b.size &&
           a.modified_seconds == b.modified_seconds && a.modified_nanoseconds == b.modified_nanoseconds;
}

// The identity of an open file.
FileIdentity identity_of(std::FILE* file);

// True when name still leads to the file that opened describes, unchanged;
// always true for a file with nothing to compare. The file must have been
// kept open since, so that no other file can have taken its number.
bool still_the_same_file(const FileIdentity& opened, const char* name);

// Waits until no other run holds the working folder, then holds it, so that
// runs in one folder check their dictionary and rename their index one after
// another. Best effort: where the folder cannot be locked, goes on without.
void lock_working_folder();

// Lets other runs in the working folder go on.
void unlock_working_folder();

enum NewFileResult { NEW_FILE_MADE, NEW_FILE_NOT_MADE, NEW_FILE_TOO_OPEN };

// Creates a new file for writing raw bytes, under a name that no file had:
// the last six characters of name, "XXXXXX", are replaced in place. It takes
// the access of the regular file named replaced, where it may, and never
// lets anyone do more than that file did; with no such file it is made as
// any new file. Until it is put in place or removed, SIGINT, SIGTERM and
// SIGHUP remove it before they end the process. NEW_FILE_NOT_MADE: no file
// could be made (a folder that cannot be written); NEW_FILE_TOO_OPEN: the
// file would let someone do more than the replaced one, and was removed.
NewFileResult create_new_file(char* name, const char* replaced, std::FILE** file);

// Removes the file that create_new_file made.
void remove_new_file();

// Sets the new file, complete and closed, aside: another can then be made
// with create_new_file, and both are put in place one after the other. The
// signals remove it as they remove the new file.
void set_new_file_aside();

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
