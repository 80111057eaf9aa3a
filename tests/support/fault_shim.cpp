// Loaded into the tool with LD_PRELOAD by the fault tests. VENOSKAL_FAULT
// names the one fault it makes; streams other than the standard ones are the
// dictionary and the new index.
//   read-halfway  the second fread of the dictionary fails: its descriptor is
//                 swapped for one of a directory just before it
//   read-partial  the first fread of the dictionary returns its first bytes
//                 and then the error (a read that fails after some bytes)
//   write, close, rename   that call on the new index fails with EIO (a
//                 write: fwrite or writev, to any file but the standard ones)
//   rename-2      the second rename fails with EIO (venoskal-make's of the
//                 index, after that of the dictionary)
//   write-2       the second write fails with EIO (venoskal-make's of the
//                 index, after the dictionary's, which goes out in one)
//   create-2      the second new file (an open with O_CREAT and O_EXCL)
//                 cannot be made: EACCES (venoskal-make's index, after its
//                 dictionary)
//   SIGNAL-write, SIGNAL-write-2, SIGNAL-rename   the process gets the
//                 signal in that call (write-2: the second write, venoskal-
//                 make's of the index, after the dictionary's is set aside),
//                 SIGNAL its name in lower case without SIG (kill, int,
//                 quit, segv, rtmin, ...: see signal_in); then the call goes
//                 on (after stop, once the process is continued)
//   hold-read, hold-lock, hold-lock-2, hold-rename, hold-rename-2   the
//                 second fread of the dictionary, the flock, the second flock
//                 (venoskal-make's hold on kolvane.dic), the rename or the
//                 second rename waits: it creates the file
//                 HELD_MARK in the working directory and goes on once the
//                 test has created GO_MARK, which it removes
//   hold-read-no-ctime   hold-read on a file system that keeps no time of
//                 last change: stat and fstat give every file the change
//                 time zero, so that only the inode, the size and the
//                 modification time can tell a rewrite
//   deny-chmod, deny-chown   fchmod or fchown fails with EPERM, as on a file
//                 system that refuses them
//   ignore-chmod  fchmod reports success and changes nothing
//   deny-xattr    fsetxattr and fremovexattr fail with EPERM
//   no-xattr      lgetxattr, fgetxattr, fsetxattr and fremovexattr fail with
//                 ENOTSUP, as on a file system without extended attributes
//   unseen-index  lstat of kolvane.idx fails with EIO, as on a failing disk
//   no-memory     an anonymous mmap of a megabyte or more fails with ENOMEM,
//                 as when the working memory of a run cannot be had
//   unseen-draft  stat of a name ending in .txt (venoskal-make's draft) fails
//                 with EIO
//   unseen-open-draft   the first fstat of a file other than the standard
//                 ones (venoskal-make's look at the draft it opened) fails
//                 with EIO
//   refuse-lock, refuse-lock-2   every flock, or the second one (the hold
//                 on kolvane.dic, after the folder's lock), fails with
//                 ENOLCK, as on a file system that keeps no locks
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes that the first read gives before failing, in read-partial.
constexpr std::size_t PARTIAL_READ_BYTES = 100;

// The files through which a held call and the test meet (see hold-read).
constexpr const char HELD_MARK[] = "shim-held";
constexpr const char GO_MARK[] = "shim-go";

bool fault_is(const char* name)
{
    const char* fault = std::getenv("VENOSKAL_FAULT");
    return fault != nullptr && std::strcmp(fault, name) == 0;
}

bool standard_stream(std::FILE* stream)
{
    return stream == stdin || stream == stdout || stream == stderr;
}

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void make_stream_fail(std::FILE* stream)
{
    int directory = open(".", O_RDONLY | O_DIRECTORY);
    dup2(directory, fileno(stream));
    close(directory);
}

// Sends the process the signal that the fault names for this call, if any.
void signal_in(const char* call)
{
    static const struct {
        const char* name;
        int number;
    } signals[] = {
        {"kill", SIGKILL}, {"int", SIGINT},   {"term", SIGTERM},     {"hup", SIGHUP},   {"stop", SIGSTOP},
        {"quit", SIGQUIT}, {"pipe", SIGPIPE}, {"alrm", SIGALRM},     {"usr1", SIGUSR1}, {"usr2", SIGUSR2},
        {"xcpu", SIGXCPU}, {"prof", SIGPROF}, {"vtalrm", SIGVTALRM}, {"sys", SIGSYS},   {"trap", SIGTRAP},
        {"abrt", SIGABRT}, {"segv", SIGSEGV}, {"bus", SIGBUS},       {"fpe", SIGFPE},   {"ill", SIGILL},
        {"io", SIGIO},     {"pwr", SIGPWR},   {"stkflt", SIGSTKFLT}, {"rtmin", 0},      {"rtmax", 0},
    };
    const char* fault = std::getenv("VENOSKAL_FAULT");
    if (fault == nullptr)
        return;
    for (const auto& s : signals) {
        std::size_t length = std::strlen(s.name);
        if (std::strncmp(fault, s.name, length) == 0 && fault[length] == '-' &&
            std::strcmp(fault + length + 1, call) == 0)
            raise(s.number != 0 ? s.number : std::strcmp(s.name, "rtmin") == 0 ? SIGRTMIN : SIGRTMAX);
    }
}

// In no-xattr, fails the call as a file system without extended attributes
// does.
bool without_xattrs()
{
    if (!fault_is("no-xattr"))
        return false;
    errno = ENOTSUP;
    return true;
}

// Tells the test that the process has reached the held call, and waits
// until the test lets it go on. Only the first such call waits.
void hold_here()
{
    static bool held = false;
    if (held)
        return;
    held = true;
    int mark = open(HELD_MARK, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (mark >= 0)
        close(mark);
    while (access(GO_MARK, F_OK) != 0)
        usleep(1000);
    unlink(GO_MARK);
}

// In hold-read-no-ctime, takes the change time out of what a look gives.
int without_change_time(int result, struct stat* st)
{
    if (result == 0 && fault_is("hold-read-no-ctime"))
        st->st_ctim = timespec{0, 0};
    return result;
}

}  // namespace

extern "C" std::size_t fread(void* buffer, std::size_t size, std::size_t count, std::FILE* stream)
{
    using Fread = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
    static auto real_fread = real<Fread>("fread");
    static int calls = 0;
    if (standard_stream(stream))
        return real_fread(buffer, size, count, stream);
    ++calls;
    if ((fault_is("hold-read") || fault_is("hold-read-no-ctime")) && calls == 2)
        hold_here();
    if (fault_is("read-halfway") && calls == 2)
        make_stream_fail(stream);
    if (fault_is("read-partial") && calls == 1 && size == 1 && count > PARTIAL_READ_BYTES) {
        std::size_t got = real_fread(buffer, 1, PARTIAL_READ_BYTES, stream);
        make_stream_fail(stream);
        return got + real_fread(static_cast<char*>(buffer) + got, 1, count - got, stream);
    }
    return real_fread(buffer, size, count, stream);
}

// A write to a file other than the standard streams, by fwrite or writev:
// false when it is to fail.
bool file_write_goes_on()
{
    static int calls = 0;
    signal_in("write");
    if (++calls == 2)
        signal_in("write-2");
    if (fault_is("write") || (fault_is("write-2") && calls == 2)) {
        errno = EIO;
        return false;
    }
    return true;
}

extern "C" std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, std::FILE* stream)
{
    using Fwrite = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);
    static auto real_fwrite = real<Fwrite>("fwrite");
    if (!standard_stream(stream) && !file_write_goes_on())
        return 0;
    return real_fwrite(buffer, size, count, stream);
}

extern "C" ssize_t writev(int fd, const struct iovec* pieces, int count)
{
    using Writev = ssize_t (*)(int, const struct iovec*, int);
    static auto real_writev = real<Writev>("writev");
    if (fd > 2 && !file_write_goes_on())
        return -1;
    return real_writev(fd, pieces, count);
}

namespace {

// The mode of an open that creates a file: its third argument.
mode_t mode_of(int flags, va_list arguments)
{
    bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

// An open of path: false when it is to fail, as the second that makes a new
// file does in create-2.
bool open_goes_on(int flags)
{
    static int creations = 0;
    if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL))
        return true;
    if (++creations == 2 && fault_is("create-2")) {
        errno = EACCES;
        return false;
    }
    return true;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    static auto real_open = real<Open>("open");
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    if (!open_goes_on(flags))
        return -1;
    return real_open(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    using Open = int (*)(const char*, int, ...);
    static auto real_open64 = real<Open>("open64");
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    if (!open_goes_on(flags))
        return -1;
    return real_open64(path, flags, mode);
}

extern "C" int fclose(std::FILE* stream)
{
    using Fclose = int (*)(std::FILE*);
    static auto real_fclose = real<Fclose>("fclose");
    bool fails = fault_is("close") && !standard_stream(stream);
    int result = real_fclose(stream);
    if (fails) {
        errno = EIO;
        return EOF;
    }
    return result;
}

extern "C" int rename(const char* from, const char* to)
{
    using Rename = int (*)(const char*, const char*);
    static auto real_rename = real<Rename>("rename");
    static int calls = 0;
    ++calls;
    signal_in("rename");
    if (fault_is("hold-rename") || (fault_is("hold-rename-2") && calls == 2))
        hold_here();
    if (fault_is("rename") || (fault_is("rename-2") && calls == 2)) {
        errno = EIO;
        return -1;
    }
    return real_rename(from, to);
}

extern "C" int lstat(const char* path, struct stat* st)
{
    using Lstat = int (*)(const char*, struct stat*);
    static auto real_lstat = real<Lstat>("lstat");
    if (fault_is("unseen-index") && std::strcmp(path, "kolvane.idx") == 0) {
        errno = EIO;
        return -1;
    }
    return real_lstat(path, st);
}

extern "C" int stat(const char* path, struct stat* st)
{
    using Stat = int (*)(const char*, struct stat*);
    static auto real_stat = real<Stat>("stat");
    std::size_t length = std::strlen(path);
    if (fault_is("unseen-draft") && length >= 4 && std::strcmp(path + length - 4, ".txt") == 0) {
        errno = EIO;
        return -1;
    }
    return without_change_time(real_stat(path, st), st);
}

extern "C" int fstat(int fd, struct stat* st)
{
    using Fstat = int (*)(int, struct stat*);
    static auto real_fstat = real<Fstat>("fstat");
    static bool looked = false;
    if (fault_is("unseen-open-draft") && fd > 2 && !looked) {
        looked = true;
        errno = EIO;
        return -1;
    }
    return without_change_time(real_fstat(fd, st), st);
}

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    using Mmap = void* (*)(void*, size_t, int, int, int, off_t);
    static auto real_mmap = real<Mmap>("mmap");
    constexpr size_t LARGE = size_t{1} << 20;
    if (fault_is("no-memory") && (flags & MAP_ANONYMOUS) != 0 && length >= LARGE) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return real_mmap(address, length, protection, flags, fd, offset);
}

extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static auto real_flock = real<Flock>("flock");
    static int calls = 0;
    ++calls;
    if (fault_is("hold-lock") || (fault_is("hold-lock-2") && calls == 2))
        hold_here();
    if (fault_is("refuse-lock") || (fault_is("refuse-lock-2") && calls == 2)) {
        errno = ENOLCK;
        return -1;
    }
    return real_flock(fd, operation);
}

extern "C" int fchmod(int fd, mode_t mode)
{
    using Fchmod = int (*)(int, mode_t);
    static auto real_fchmod = real<Fchmod>("fchmod");
    if (fault_is("ignore-chmod"))
        return 0;
    if (fault_is("deny-chmod")) {
        errno = EPERM;
        return -1;
    }
    return real_fchmod(fd, mode);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group)
{
    using Fchown = int (*)(int, uid_t, gid_t);
    static auto real_fchown = real<Fchown>("fchown");
    if (fault_is("deny-chown")) {
        errno = EPERM;
        return -1;
    }
    return real_fchown(fd, owner, group);
}

extern "C" ssize_t lgetxattr(const char* path, const char* name, void* value, std::size_t size)
{
    using Lgetxattr = ssize_t (*)(const char*, const char*, void*, std::size_t);
    static auto real_lgetxattr = real<Lgetxattr>("lgetxattr");
    if (without_xattrs())
        return -1;
    return real_lgetxattr(path, name, value, size);
}

extern "C" ssize_t fgetxattr(int fd, const char* name, void* value, std::size_t size)
{
    using Fgetxattr = ssize_t (*)(int, const char*, void*, std::size_t);
    static auto real_fgetxattr = real<Fgetxattr>("fgetxattr");
    if (without_xattrs())
        return -1;
    return real_fgetxattr(fd, name, value, size);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags)
{
    using Fsetxattr = int (*)(int, const char*, const void*, std::size_t, int);
    static auto real_fsetxattr = real<Fsetxattr>("fsetxattr");
    if (without_xattrs())
        return -1;
    if (fault_is("deny-xattr")) {
        errno = EPERM;
        return -1;
    }
    return real_fsetxattr(fd, name, value, size, flags);
}

extern "C" int fremovexattr(int fd, const char* name)
{
    using Fremovexattr = int (*)(int, const char*);
    static auto real_fremovexattr = real<Fremovexattr>("fremovexattr");
    if (without_xattrs())
        return -1;
    if (fault_is("deny-xattr")) {
        errno = EPERM;
        return -1;
    }
    return real_fremovexattr(fd, name);
}
