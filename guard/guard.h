// What guards a run's files: which file an input is, so that a change of it
// is seen; the locks by which runs in one folder take turns, and by which a
// dictionary is not replaced while an index of it is put in place; and the
// file-size signal, ignored so that a write past a limit fails. One file per
// platform implements this header: guard_posix.cpp and guard_windows.cpp.
#pragma once

#include <cstdio>

// Lets a write beyond a file-size limit fail with an error that the writer
// sees, rather than end the process with a signal.
void ignore_file_size_signal();

// Which file an open file is and what it holds, as far as the system tells:
// its device and number, size, and times of last write and of last change
// (which a write, a truncation or a change of times sets, and no user can
// set back). A file replaced under its name, or written to, no longer
// matches.
struct FileIdentity {
    // A regular file: a FIFO or a device has nothing to compare.
    bool comparable;
    unsigned long long volume;
    unsigned long long number;
    unsigned long long size;
    long long modified_seconds;
    long long modified_nanoseconds;
    long long changed_seconds;
    long long changed_nanoseconds;
    // The system's error when the open file could not be looked at (then
    // nothing is comparable); 0 otherwise.
    int unseen_error;
};

// Whether two identities are those of one file, unchanged between them.
inline bool same_identity(const FileIdentity& a, const FileIdentity& b)
{
    return a.comparable == b.comparable && a.volume == b.volume && a.number == b.number && a.size == b.size &&
           a.modified_seconds == b.modified_seconds && a.modified_nanoseconds == b.modified_nanoseconds &&
           a.changed_seconds == b.changed_seconds && a.changed_nanoseconds == b.changed_nanoseconds;
}

// The identity of an open file.
FileIdentity identity_of(std::FILE* file);

enum SameFile { SAME_FILE, FILE_CHANGED, FILE_UNSEEN };

// Whether the UTF-8 name still leads to the file that opened describes,
// unchanged: SAME_FILE (always, for a file with nothing to compare);
// FILE_CHANGED when another file, or none, stands under the name, or this
// one changed; FILE_UNSEEN, with the system's error in error, when the name
// cannot be looked at. The file must have been kept open since, so that no
// other file can have taken its number.
SameFile compare_with_name(const FileIdentity& opened, const char* name, int* error);

// compare_with_name, SAME_FILE alone counting.
bool still_the_same_file(const FileIdentity& opened, const char* name);

// Whether the name leads to the file that file describes, changed or not:
// the same volume and number. False for a file with nothing to compare.
bool name_leads_to(const FileIdentity& file, const char* name);

// How a lock was asked for: taken; held by another past the wait; or not to
// be had at all (the system's error tells why).
enum LockResult { LOCK_TAKEN, LOCK_BUSY, LOCK_REFUSED };

// How long a run waits for a lock that another holds: a run holds one for a
// moment, so a longer hold is a run stopped there, or another program's.
constexpr long long LOCK_WAIT_LIMIT_NS = 3'000'000'000;

// Holds the working folder, so that runs in one folder check their inputs
// and rename their files one after another; waits for another's hold
// LOCK_WAIT_LIMIT_NS at most. On failure error receives the system's error
// (0 for LOCK_BUSY), and nothing is held.
LockResult lock_working_folder(int* error);

// Lets other runs in the working folder go on; nothing when none is held.
void unlock_working_folder();

// Holds the open file that a run read, as other readers may, so that no run
// that replaces the file under its name (hold_named_file) puts it in place
// meanwhile; waits LOCK_WAIT_LIMIT_NS at most for one that does. The hold
// lasts until release_file_hold, even once the file is closed.
LockResult share_read_file(std::FILE* file, int* error);

// Holds the file that the name in the working folder leads to, alone: no
// run that holds it with share_read_file is between its check and its
// rename meanwhile. Once held, the name is looked at again, and the hold
// taken anew if it leads elsewhere by then. LOCK_TAKEN, holding nothing,
// when nothing stands under the name.
LockResult hold_named_file(const char* name, int* error);

// Lets go of the hold of share_read_file or hold_named_file.
void release_file_hold();
