// The guards on POSIX systems: identities from stat, the locks through flock
// (advisory: they bind only the runs that ask for them), tried every 10 ms
// until the wait runs out.
#include "guard/guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

FileIdentity identity_from(const struct stat& st)
{
    FileIdentity id{};
    if (!S_ISREG(st.st_mode))
        return id;
    id.comparable = true;
    id.volume = static_cast<unsigned long long>(st.st_dev);
    id.number = static_cast<unsigned long long>(st.st_ino);
    id.size = static_cast<unsigned long long>(st.st_size);
    id.modified_seconds = static_cast<long long>(st.st_mtim.tv_sec);
    id.modified_nanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    id.changed_seconds = static_cast<long long>(st.st_ctim.tv_sec);
    id.changed_nanoseconds = static_cast<long long>(st.st_ctim.tv_nsec);
    return id;
}

// How often a run tries a lock while another holds it.
constexpr long LOCK_TRY_INTERVAL_NS = 10'000'000;

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Takes the flock operation (LOCK_SH or LOCK_EX) on descriptor, trying
// until give_up_at.
LockResult lock_until(int descriptor, int operation, long long give_up_at, int* error)
{
    *error = 0;
    for (;;) {
        if (flock(descriptor, operation | LOCK_NB) == 0)
            return LOCK_TAKEN;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            *error = errno;
            return LOCK_REFUSED;
        }
        if (monotonic_ns() >= give_up_at)
            return LOCK_BUSY;
        timespec pause{0, LOCK_TRY_INTERVAL_NS};
        nanosleep(&pause, nullptr);
    }
}

// The working folder, open and locked while a run renames its files.
int folder_lock = -1;
// A descriptor of its own of the file held by share_read_file or
// hold_named_file: closing the one the run read from lets go of nothing.
int file_hold = -1;

}  // namespace

void ignore_file_size_signal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

FileIdentity identity_of(std::FILE* file)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0) {
        FileIdentity unseen{};
        unseen.unseen_error = errno;
        return unseen;
    }
    return identity_from(st);
}

SameFile compare_with_name(const FileIdentity& opened, const char* name, int* error)
{
    *error = 0;
    if (!opened.comparable)
        return SAME_FILE;
    struct stat named;
    if (stat(name, &named) != 0) {
        // No file under the name, or a part of it no longer a folder: the
        // draft or the dictionary was moved away.
        if (errno == ENOENT || errno == ENOTDIR)
            return FILE_CHANGED;
        *error = errno;
        return FILE_UNSEEN;
    }
    return same_identity(opened, identity_from(named)) ? SAME_FILE : FILE_CHANGED;
}

bool still_the_same_file(const FileIdentity& opened, const char* name)
{
    int error = 0;
    return compare_with_name(opened, name, &error) == SAME_FILE;
}

bool name_leads_to(const FileIdentity& file, const char* name)
{
    struct stat named;
    return file.comparable && stat(name, &named) == 0 &&
           static_cast<unsigned long long>(named.st_dev) == file.volume &&
           static_cast<unsigned long long>(named.st_ino) == file.number;
}

LockResult lock_working_folder(int* error)
{
    // A lock on the folder, not on the dictionary: a dictionary renamed over
    // kolvane.dic is another file, whose lock would not hold off this run.
    folder_lock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_lock < 0) {
        *error = errno;
        return LOCK_REFUSED;
    }
    LockResult result = lock_until(folder_lock, LOCK_EX, monotonic_ns() + LOCK_WAIT_LIMIT_NS, error);
    if (result != LOCK_TAKEN)
        unlock_working_folder();
    return result;
}

void unlock_working_folder()
{
    if (folder_lock >= 0)
        close(folder_lock);
    folder_lock = -1;
}

LockResult share_read_file(std::FILE* file, int* error)
{
    file_hold = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    if (file_hold < 0) {
        *error = errno;
        return LOCK_REFUSED;
    }
    LockResult result = lock_until(file_hold, LOCK_SH, monotonic_ns() + LOCK_WAIT_LIMIT_NS, error);
    if (result != LOCK_TAKEN)
        release_file_hold();
    return result;
}

LockResult hold_named_file(const char* name, int* error)
{
    long long give_up_at = monotonic_ns() + LOCK_WAIT_LIMIT_NS;
    for (;;) {
        // Without waiting for a writer, should the name lead to a FIFO.
        file_hold = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (file_hold < 0) {
            *error = errno == ENOENT ? 0 : errno;
            return *error == 0 ? LOCK_TAKEN : LOCK_REFUSED;
        }
        LockResult result = lock_until(file_hold, LOCK_EX, give_up_at, error);
        if (result != LOCK_TAKEN) {
            release_file_hold();
            return result;
        }
        // A file renamed over the name while this run waited is another:
        // it is the one to hold.
        struct stat held;
        struct stat named;
        if (fstat(file_hold, &held) != 0 || stat(name, &named) != 0) {
            // Nothing under the name any more: nothing to hold.
            *error = errno == ENOENT ? 0 : errno;
            release_file_hold();
            return *error == 0 ? LOCK_TAKEN : LOCK_REFUSED;
        }
        if (named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return LOCK_TAKEN;
        release_file_hold();
        if (monotonic_ns() >= give_up_at) {
            *error = 0;
            return LOCK_BUSY;
        }
    }
}

void release_file_hold()
{
    if (file_hold >= 0)
        close(file_hold);
    file_hold = -1;
}
