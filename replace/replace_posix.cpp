// The replacement on POSIX systems: a new file made with O_EXCL beside the
// old one, given its access, renamed over it; SIGINT, SIGTERM and SIGHUP
// remove the new file first; runs in one folder take turns through flock.
#include "replace/replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include "replace/access_posix.h"
#include "replace/new_name.h"

namespace {

// Signals after which the new file is removed before the process ends.
constexpr int REMOVING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t removing_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : REMOVING_SIGNALS)
        sigaddset(&set, s);
    return set;
}

// Removes the new file, then ends the process by the signal that came, with
// its default action: the parent sees that signal. Async-signal-safe calls
// only.
void remove_new_file_and_end(int signal_number)
{
    if (new_file_named != 0)
        unlink(new_file_name);
    if (aside_file_named != 0)
        unlink(aside_file_name);
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, nullptr);
    // Blocked while the handler runs: taken, with its default action, as
    // soon as the handler returns.
    raise(signal_number);
}

// Makes SIGINT, SIGTERM and SIGHUP remove the new file first. A signal that
// the run was started ignoring (nohup, a background job) stays ignored.
void remove_new_file_on_signals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction handler {};
    handler.sa_handler = remove_new_file_and_end;
    handler.sa_mask = removing_signals();
    for (int s : REMOVING_SIGNALS) {
        struct sigaction current {};
        if (sigaction(s, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
            current.sa_handler == SIG_DFL)
            sigaction(s, &handler, nullptr);
    }
}

// Holds SIGINT, SIGTERM and SIGHUP back, so that the new file and its record
// in new_file_named change together; restore_signals lets them in.
void hold_signals(sigset_t* before)
{
    sigset_t set = removing_signals();
    sigprocmask(SIG_BLOCK, &set, before);
}

void restore_signals(const sigset_t* before)
{
    sigprocmask(SIG_SETMASK, before, nullptr);
}

// A start for the names of this process that another process is unlikely
// to share.
std::uint64_t name_seed()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec)) ^
           (static_cast<std::uint64_t>(getpid()) << 32);
}

int open_if_new(const char* name, unsigned mode)
{
    return open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
}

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
    return id;
}

// The working folder, open and locked while a run renames its index.
int folder_lock = -1;

}  // namespace

void ignore_file_size_signal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

FileIdentity identity_of(std::FILE* file)
{
    struct stat st;
    if (fstat(fileno(file), &st) != 0)
        return FileIdentity{};
    return identity_from(st);
}

bool still_the_same_file(const FileIdentity& opened, const char* name)
{
    if (!opened.comparable)
        return true;
    struct stat named;
    return stat(name, &named) == 0 && same_identity(opened, identity_from(named));
}

void lock_working_folder()
{
    // A lock on the folder, not on the dictionary: a dictionary renamed over
    // kolvane.dic is another file, whose lock would not hold off this run.
    folder_lock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_lock >= 0)
        while (flock(folder_lock, LOCK_EX) != 0 && errno == EINTR) {
        }
}

void unlock_working_folder()
{
    if (folder_lock >= 0)
        close(folder_lock);
    folder_lock = -1;
}

NewFileResult create_new_file(char* name, const char* replaced, std::FILE** file)
{
    *file = nullptr;
    ReplacedAccess old = access_of(replaced);
    remove_new_file_on_signals();
    sigset_t before;
    hold_signals(&before);
    // With no file to replace, the mode any new file gets, given here and
    // never changed, so that a file system that refuses chmod keeps it.
    int fd = make_new_file(name, old.exists ? narrow_mode(old) : 0666, name_seed(), open_if_new);
    restore_signals(&before);
    if (fd < 0)
        return NEW_FILE_NOT_MADE;
    if (old.exists && !give_access(fd, old)) {
        close(fd);
        remove_new_file();
        return NEW_FILE_TOO_OPEN;
    }
    *file = fdopen(fd, "wb");
    if (*file == nullptr) {
        close(fd);
        remove_new_file();
        return NEW_FILE_NOT_MADE;
    }
    return NEW_FILE_MADE;
}

namespace {

// Removes the file that name and named record.
void remove_file(const char* name, volatile std::sig_atomic_t& named)
{
    sigset_t before;
    hold_signals(&before);
    if (named != 0)
        unlink(name);
    named = 0;
    restore_signals(&before);
}

// Renames the file that name and named record to to, with the removing
// signals held by the caller: a signal during the rename waits for it, and
// the handler then finds the name no longer ours, and removes nothing.
ReplaceResult rename_held(const char* name, volatile std::sig_atomic_t& named, const char* to)
{
    if (std::rename(name, to) == 0) {
        named = 0;
        return REPLACED;
    }
    return errno == EISDIR ? TARGET_IS_DIRECTORY : REPLACE_FAILED;
}

}  // namespace

void remove_new_file()
{
    remove_file(new_file_name, new_file_named);
}

void set_new_file_aside()
{
    sigset_t before;
    hold_signals(&before);
    record_new_file_aside();
    restore_signals(&before);
}

void remove_aside_file()
{
    remove_file(aside_file_name, aside_file_named);
}

ReplaceResult put_new_file_in_place(const char* to)
{
    sigset_t before;
    hold_signals(&before);
    ReplaceResult placed = rename_held(new_file_name, new_file_named, to);
    restore_signals(&before);
    return placed;
}

ReplaceResult put_both_in_place(const char* aside_to, const char* new_to, int* placed)
{
    // Signals wait for both renames, so that none ends the run between them.
    sigset_t before;
    hold_signals(&before);
    *placed = 0;
    ReplaceResult result = rename_held(aside_file_name, aside_file_named, aside_to);
    if (result == REPLACED) {
        *placed = 1;
        result = rename_held(new_file_name, new_file_named, new_to);
        if (result == REPLACED)
            *placed = 2;
    }
    restore_signals(&before);
    return result;
}
