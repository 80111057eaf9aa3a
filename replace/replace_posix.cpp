// The replacement on POSIX systems: a new file made with O_EXCL beside the
// old one, for its owner alone, given the old one's access once the run
// holds the folder, then renamed over it; every signal that would end the
// process removes the new file first.
#include "replace/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>

#include "replace/access_posix.h"
#include "replace/new_file.h"

namespace {

// The signals whose default action ends the process, and which a process
// may catch: each removes the new file first, then ends the process by that
// signal. The real-time signals are added to these. SIGXFSZ is not among
// them: the run ignores it from the start, so that a write beyond a file
// size limit fails instead. A crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT) removes the file too, and still dumps core where it would.
constexpr int ENDING_SIGNALS[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,  SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(__linux__)
    // Linux's own, which end a process by default there.
    SIGSTKFLT, SIGIO, SIGPWR,
#endif
};

sigset_t ending_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : ENDING_SIGNALS)
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        sigaddset(&set, s);
    return set;
}

// Removes the new file, then ends the process by the signal that came, with
// its default action: the parent sees that signal. Async-signal-safe calls
// only.
void remove_new_file_and_end(int signal_number)
{
    if (new_file.named != 0)
        unlink(new_file.name);
    if (aside_file.named != 0)
        unlink(aside_file.name);
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, nullptr);
    // Blocked while the handler runs: taken, with its default action, as
    // soon as the handler returns.
    raise(signal_number);
}

// Makes every ending signal remove the new file first. A signal that the
// run was started ignoring (nohup, a background job) stays ignored.
void remove_new_file_on_signals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction handler {};
    handler.sa_handler = remove_new_file_and_end;
    handler.sa_mask = ending_signals();
    for (int s = 1; s < NSIG; ++s) {
        if (sigismember(&handler.sa_mask, s) != 1)
            continue;
        struct sigaction current {};
        if (sigaction(s, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
            current.sa_handler == SIG_DFL)
            sigaction(s, &handler, nullptr);
    }
}

// Holds the ending signals back, so that the new file and its record in
// new_file change together; restore_signals lets them in.
void hold_signals(sigset_t* before)
{
    sigset_t set = ending_signals();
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

// Closes a new file's descriptor kept for giving it its access.
void close_kept_descriptor(NewFile& file)
{
    if (file.descriptor >= 0)
        close(file.descriptor);
    file.descriptor = -1;
}

}  // namespace

NewFileResult create_new_file(char* name, const char* replaced, std::FILE** file)
{
    *file = nullptr;
    ReplacedAccess old = access_of(replaced);
    remove_new_file_on_signals();
    sigset_t before;
    hold_signals(&before);
    // The mode is given here: with no file to replace, the one any new file
    // gets, never changed, so that a file system that refuses chmod keeps it.
    int fd = open_new_name(name, creation_mode(old), name_seed(), open_if_new);
    if (fd >= 0)
        record_new_file(name, fd);
    restore_signals(&before);
    if (fd < 0)
        return NEW_FILE_NOT_MADE;
    // The stream writes through a descriptor of its own: the one kept gives
    // the file its access once the stream is closed.
    int writing = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    *file = writing < 0 ? nullptr : fdopen(writing, "wb");
    if (*file == nullptr) {
        if (writing >= 0)
            close(writing);
        remove_new_file();
        return NEW_FILE_NOT_MADE;
    }
    return NEW_FILE_MADE;
}

namespace {

// Gives a new file the access of the file named replaced, as it is now.
bool give_file_access(const NewFile& file, const char* replaced)
{
    return file.descriptor >= 0 && give_access(file.descriptor, access_of(replaced));
}

// Removes a new file, if it is still ours.
void remove_file(NewFile& file)
{
    close_kept_descriptor(file);
    sigset_t before;
    hold_signals(&before);
    if (file.named != 0)
        unlink(file.name);
    file.named = 0;
    restore_signals(&before);
}

// Renames a new file to to, with the ending signals held by the caller: a
// signal during the rename waits for it, and the handler then finds the
// name no longer ours, and removes nothing.
ReplaceResult rename_held(NewFile& file, const char* to)
{
    if (std::rename(file.name, to) != 0)
        return errno == EISDIR ? TARGET_IS_DIRECTORY : REPLACE_FAILED;
    file.named = 0;
    return REPLACED;
}

}  // namespace

bool give_new_file_access(const char* replaced)
{
    return give_file_access(new_file, replaced);
}

bool give_aside_file_access(const char* replaced)
{
    return give_file_access(aside_file, replaced);
}

void remove_new_file()
{
    remove_file(new_file);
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
    remove_file(aside_file);
}

ReplaceResult put_new_file_in_place(const char* to)
{
    sigset_t before;
    hold_signals(&before);
    ReplaceResult placed = rename_held(new_file, to);
    restore_signals(&before);
    if (placed == REPLACED)
        close_kept_descriptor(new_file);
    return placed;
}

ReplaceResult put_both_in_place(const char* aside_to, const char* new_to, int* placed)
{
    // Signals wait for both renames, so that none ends the run between them.
    sigset_t before;
    hold_signals(&before);
    *placed = 0;
    ReplaceResult result = rename_held(aside_file, aside_to);
    if (result == REPLACED) {
        *placed = 1;
        result = rename_held(new_file, new_to);
        if (result == REPLACED)
            *placed = 2;
    }
    restore_signals(&before);
    if (*placed >= 1)
        close_kept_descriptor(aside_file);
    if (*placed == 2)
        close_kept_descriptor(new_file);
    return result;
}

bool write_pieces(std::FILE* file, const Piece* pieces, std::size_t count)
{
    // Nothing may wait in the stream's buffer: the pieces go to its
    // descriptor straight.
    if (std::fflush(file) != 0)
        return false;
    constexpr std::size_t BATCH = 64;
    static_assert(BATCH <= IOV_MAX, "a batch that writev takes");
    iovec batch[BATCH];
    for (std::size_t done = 0; done < count;) {
        std::size_t taken = count - done < BATCH ? count - done : BATCH;
        for (std::size_t i = 0; i < taken; ++i)
            batch[i] = {const_cast<unsigned char*>(pieces[done + i].bytes), pieces[done + i].size};
        // A write may take fewer bytes than asked: the rest is asked again.
        iovec* next = batch;
        std::size_t left = taken;
        while (left > 0) {
            ssize_t written = writev(fileno(file), next, static_cast<int>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            auto bytes = static_cast<std::size_t>(written);
            while (left > 0 && bytes >= next->iov_len) {
                bytes -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0) {
                next->iov_base = static_cast<unsigned char*>(next->iov_base) + bytes;
                next->iov_len -= bytes;
            }
        }
        done += taken;
    }
    return true;
}
