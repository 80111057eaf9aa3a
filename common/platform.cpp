#include "common/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#endif

void ignore_file_size_signal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

namespace {

// Letters of a new name: Windows names ignore case, so one case only.
constexpr char NAME_LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::uint64_t NAME_LETTER_COUNT = sizeof NAME_LETTERS - 1;
// Names tried before giving up: of the 36^6 names, that many taken in a
// row means the folder is full of them.
constexpr int NEW_NAME_TRIES = 100;

// The new file's name, kept while the file is there and ours to remove
// (new_file_named), so that a signal handler may remove it.
char new_file_name[64];
volatile std::sig_atomic_t new_file_named = 0;

// The next of a sequence of well-mixed 64-bit values (splitmix64).
std::uint64_t next_mixed(std::uint64_t& state)
{
    state += 0x9E3779B97F4A7C15u;
    std::uint64_t bits = state;
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
    return bits ^ (bits >> 31);
}

// A start for the names of this process that another process is unlikely
// to share.
std::uint64_t name_seed()
{
#if defined(_WIN32)
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
#else
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec)) ^
           (static_cast<std::uint64_t>(getpid()) << 32);
#endif
}

// Opens name for writing raw bytes if it is created here, with mode (less
// the umask); an existing file of that name is never opened. -1 otherwise.
int open_if_new(const char* name, unsigned mode)
{
#if defined(_WIN32)
    (void)mode;  // Windows files have no permission bits.
    return _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
#endif
}

// Creates a file under name with its last six characters made unique, and
// keeps that name in new_file_name. Returns its descriptor, or -1.
int make_new_file(char* name, unsigned mode)
{
    std::size_t length = std::strlen(name);
    if (length < 6 || length >= sizeof new_file_name)
        return -1;
    char* letters = name + length - 6;
    std::uint64_t state = name_seed();
    for (int attempt = 0; attempt < NEW_NAME_TRIES; ++attempt) {
        std::uint64_t bits = next_mixed(state);
        for (int i = 0; i < 6; ++i) {
            letters[i] = NAME_LETTERS[bits % NAME_LETTER_COUNT];
            bits /= NAME_LETTER_COUNT;
        }
        int fd = open_if_new(name, mode);
        if (fd >= 0) {
            std::memcpy(new_file_name, name, length + 1);
            new_file_named = 1;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

bool same_identity(const FileIdentity& a, const FileIdentity& b)
{
    return a.comparable == b.comparable && a.volume == b.volume && a.number == b.number && a.size == b.size &&
           a.modified_seconds == b.modified_seconds && a.modified_nanoseconds == b.modified_nanoseconds;
}

}  // namespace

#if !defined(_WIN32)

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

enum AclState { NO_ACL, ACL_READ, ACL_UNREADABLE };

// Who may do what with the regular file being replaced.
struct ReplacedAccess {
    bool exists;
    uid_t owner;
    gid_t group;
    // Permission bits, less setuid and setgid: an index is not a program.
    mode_t mode;
    AclState acl;
    std::size_t acl_size;
};

// The extended attribute that holds a file's access ACL, and room for the
// largest value an extended attribute can have.
constexpr char ACL_ATTRIBUTE[] = "system.posix_acl_access";
unsigned char replaced_acl[65536];

ReplacedAccess access_of(const char* path)
{
    ReplacedAccess a{};
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return a;
    a.exists = true;
    a.owner = st.st_uid;
    a.group = st.st_gid;
    a.mode = st.st_mode & 01777;
    a.acl = NO_ACL;
#if defined(__linux__)
    ssize_t n = lgetxattr(path, ACL_ATTRIBUTE, replaced_acl, sizeof replaced_acl);
    if (n > 0) {
        a.acl = ACL_READ;
        a.acl_size = static_cast<std::size_t>(n);
    } else if (n < 0 && errno != ENODATA && errno != ENOTSUP) {
        a.acl = ACL_UNREADABLE;
    }
#endif
    return a;
}

// The permission bits that let no one do more than with the replaced file
// while the new one may have another group, or lacks the ACL: the owner's
// own; for the group and others, only what both had (whoever was in the
// old group falls to "others"); with an ACL, whose named users and groups
// the bits cannot tell, nothing.
mode_t narrow_mode(const ReplacedAccess& old)
{
    mode_t owner = old.mode & 0700;
    if (old.acl != NO_ACL)
        return owner;
    mode_t both = (old.mode >> 3) & old.mode & 07;
    return owner | both << 3 | both;
}

// Takes off the ACL that a new file gets from its folder's default ACL: it
// may name users whom the replaced file did not. False if it stays on.
bool drop_inherited_acl(int fd)
{
#if defined(__linux__)
    if (fgetxattr(fd, ACL_ATTRIBUTE, nullptr, 0) < 0)
        return errno == ENODATA || errno == ENOTSUP;
    return fremovexattr(fd, ACL_ATTRIBUTE) == 0 || errno == ENODATA;
#else
    (void)fd;
    return true;
#endif
}

// Gives the new file, made with narrow_mode, the replaced file's owner and
// group, mode and ACL, in an order in which each step only adds what the
// old file allowed, so that a step refused (a file system without chmod,
// chown or ACLs, a user who may not give the group) leaves less access,
// never more. False only when the file would let someone do more.
bool give_access(int fd, const ReplacedAccess& old)
{
    struct stat now;
    if (fstat(fd, &now) != 0)
        return false;
    if (now.st_uid != old.owner || now.st_gid != old.group) {
        // Root may give both; another user the group alone, if in it.
        bool given = fchown(fd, old.owner, old.group) == 0 || fchown(fd, static_cast<uid_t>(-1), old.group) == 0;
        // Read back: a file system may ignore a change of owner.
        if (given && fstat(fd, &now) != 0)
            return false;
    }
    bool group_kept = now.st_gid == old.group;
    if (!drop_inherited_acl(fd))
        return false;
    mode_t mode = old.mode;
    if (!group_kept || old.acl != NO_ACL)
        mode = narrow_mode(old) | (old.mode & 01000);
    // Refused, the file keeps the narrower mode it was made with.
    if ((now.st_mode & 07777) != mode)
        fchmod(fd, mode);
#if defined(__linux__)
    // The ACL sets the group and other bits too. Refused, the owner alone
    // may use the file.
    if (group_kept && old.acl == ACL_READ)
        fsetxattr(fd, ACL_ATTRIBUTE, replaced_acl, old.acl_size, 0);
#endif
    return true;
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
    int fd = make_new_file(name, old.exists ? narrow_mode(old) : 0666);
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

void remove_new_file()
{
    sigset_t before;
    hold_signals(&before);
    if (new_file_named != 0)
        unlink(new_file_name);
    new_file_named = 0;
    restore_signals(&before);
}

ReplaceResult put_new_file_in_place(const char* to)
{
    // A signal during the rename waits for it: the handler then finds the
    // name no longer ours, and removes nothing.
    sigset_t before;
    hold_signals(&before);
    bool renamed = std::rename(new_file_name, to) == 0;
    int error = errno;
    if (renamed)
        new_file_named = 0;
    restore_signals(&before);
    if (renamed)
        return REPLACED;
    return error == EISDIR ? TARGET_IS_DIRECTORY : REPLACE_FAILED;
}

OutputDevice standard_output_device()
{
    return isatty(STDOUT_FILENO) ? OUTPUT_TERMINAL : OUTPUT_FILE;
}

bool write_console(const char16_t*, std::size_t)
{
    // No console here: standard_output_device never names one.
    return false;
}

const char16_t* argument_in_utf16(const char*, std::size_t*)
{
    return nullptr;
}

#else  // Windows

namespace {

// The file's identity from its handle: volume serial number, file index,
// size and time of last write.
FileIdentity identity_of_handle(HANDLE handle)
{
    FileIdentity id{};
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return id;
    auto joined = [](DWORD high, DWORD low) { return static_cast<unsigned long long>(high) << 32 | low; };
    // Hundreds of nanoseconds since 1601.
    unsigned long long ticks = joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    id.comparable = true;
    id.volume = info.dwVolumeSerialNumber;
    id.number = joined(info.nFileIndexHigh, info.nFileIndexLow);
    id.size = joined(info.nFileSizeHigh, info.nFileSizeLow);
    id.modified_seconds = static_cast<long long>(ticks / 10000000);
    id.modified_nanoseconds = static_cast<long long>(ticks % 10000000 * 100);
    return id;
}

// Longest full path that Windows' wide calls take, in characters.
constexpr DWORD LONGEST_PATH = 32768;
wchar_t full_from[LONGEST_PATH];
wchar_t full_to[LONGEST_PATH];

// The full path of one of the tool's own names (ASCII, in the working
// folder): ReplaceFileW, under Wine at least, refuses a bare name.
bool full_path(const char* name, wchar_t* path)
{
    wchar_t wide[sizeof new_file_name];
    std::size_t length = std::strlen(name);
    if (length >= sizeof new_file_name)
        return false;
    for (std::size_t i = 0; i <= length; ++i)
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
    DWORD got = GetFullPathNameW(wide, LONGEST_PATH, path, nullptr);
    return got > 0 && got < LONGEST_PATH;
}

}  // namespace

FileIdentity identity_of(std::FILE* file)
{
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}

bool still_the_same_file(const FileIdentity& opened, const char* name)
{
    if (!opened.comparable)
        return true;
    HANDLE named = CreateFileA(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    FileIdentity now = identity_of_handle(named);
    CloseHandle(named);
    return same_identity(opened, now);
}

void lock_working_folder()
{
    // No lock on Windows: two runs at once in one folder may still put
    // their indexes in place in another order than they read.
}

void unlock_working_folder() {}

NewFileResult create_new_file(char* name, const char*, std::FILE** file)
{
    // Windows files have no permission bits: the new file takes the access
    // that the folder gives every new file in it, until ReplaceFileW gives
    // it the ACL and attributes of the file it replaces.
    *file = nullptr;
    int fd = make_new_file(name, 0);
    if (fd < 0)
        return NEW_FILE_NOT_MADE;
    *file = _fdopen(fd, "wb");
    if (*file == nullptr) {
        _close(fd);
        remove_new_file();
        return NEW_FILE_NOT_MADE;
    }
    return NEW_FILE_MADE;
}

void remove_new_file()
{
    if (new_file_named != 0)
        _unlink(new_file_name);
    new_file_named = 0;
}

ReplaceResult put_new_file_in_place(const char* to)
{
    if (!full_path(new_file_name, full_from) || !full_path(to, full_to))
        return REPLACE_FAILED;
    DWORD attributes = GetFileAttributesW(full_to);
    bool placed;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // Replaces the file in one step and keeps its ACL and attributes.
        placed = ReplaceFileW(full_to, full_from, nullptr, 0, nullptr, nullptr) != 0;
        // The old file is gone already, the new one still under its own
        // name: it is moved in.
        if (!placed && GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            placed = MoveFileExW(full_from, full_to, MOVEFILE_REPLACE_EXISTING) != 0;
    } else {
        // Nothing to keep, or a directory, which the move refuses.
        placed = MoveFileExW(full_from, full_to, MOVEFILE_REPLACE_EXISTING) != 0;
    }
    if (placed) {
        new_file_named = 0;
        return REPLACED;
    }
    attributes = GetFileAttributesW(full_to);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return TARGET_IS_DIRECTORY;
    return REPLACE_FAILED;
}

OutputDevice standard_output_device()
{
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode))
        return OUTPUT_CONSOLE;
    return OUTPUT_FILE;
}

bool write_console(const char16_t* text, std::size_t count)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    while (count > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(out, reinterpret_cast<const wchar_t*>(text), static_cast<DWORD>(count), &written,
                           nullptr) ||
            written == 0)
            return false;
        text += written;
        count -= written;
    }
    return true;
}

namespace {

// A command line holds at most 32767 UTF-16 units, and so does any of its
// arguments.
constexpr int ARGUMENT_UNITS_MAX = 32768;
wchar_t argument_units[ARGUMENT_UNITS_MAX];

}  // namespace

const char16_t* argument_in_utf16(const char* text, std::size_t* count)
{
    // The C runtime gives the arguments in the ANSI code page.
    int length = static_cast<int>(std::strlen(text));
    int units = length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, length, argument_units, ARGUMENT_UNITS_MAX);
    if (length != 0 && units == 0)
        return nullptr;
    *count = static_cast<std::size_t>(units);
    return reinterpret_cast<const char16_t*>(argument_units);
}

#endif
