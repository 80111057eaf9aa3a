#include "support/tool_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "support/files.h"

namespace fs = std::filesystem;

namespace {

// The processor time that a run of the tool may take before it is ended
// with SIGXCPU: no run here needs a hundredth of it, so that a tool caught in
// a loop fails its test at once instead of holding the suite until CTest's
// time-out. (Wine's runs are left without: their wineserver, started once
// for the whole suite, would inherit it.)
constexpr rlim_t HANG_CPU_SECONDS = 120;

fs::path make_temp_dir()
{
    std::string pattern = (fs::temp_directory_path() / "venoskal-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void read_to_end(int fd, std::string& output);

// A file without a name, for the tool to write to and the harness to read.
int unnamed_file()
{
    std::string pattern = (fs::temp_directory_path() / "venoskal-output-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    if (fd < 0 || unlink(pattern.c_str()) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a file for the tool's output");
    return fd;
}

// Appends what the file at fd holds, from its start, to output, and closes it.
void read_unnamed_file(int fd, std::string& output)
{
    if (lseek(fd, 0, SEEK_SET) != 0)
        throw std::runtime_error("cannot read the tool's output back");
    read_to_end(fd, output);
    close(fd);
}

// Why openpty failed with error, and what would mend it: in a chroot or a
// container, /dev often comes without /dev/pts, the file system that
// pseudo-terminals live in.
std::string no_terminal_message(int error)
{
    constexpr long DEVPTS_MAGIC = 0x1cd1;
    std::string message = "cannot open a pseudo-terminal for the tool (openpty: " + std::string(std::strerror(error)) +
                          "): the tests on a terminal need one";
    struct statfs pts {};
    if (statfs("/dev/pts", &pts) != 0 || static_cast<long>(pts.f_type) != DEVPTS_MAGIC)
        message += ", and /dev/pts is not mounted here. Mount it (as root) with "
                   "`mount -t devpts devpts /dev/pts`, or, for a chroot, bind the host's into it with "
                   "`mount --bind /dev/pts CHROOT/dev/pts`";
    return message;
}

// A new pseudo-terminal, raw, both ends closed on exec: out[0] is its
// master, out[1] the terminal.
void open_terminal(int out[2])
{
    if (openpty(&out[0], &out[1], nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error(no_terminal_message(errno));
    termios modes{};
    if (tcgetattr(out[1], &modes) != 0)
        throw std::runtime_error("tcgetattr failed");
    cfmakeraw(&modes);
    if (tcsetattr(out[1], TCSANOW, &modes) != 0 || fcntl(out[0], F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(out[1], F_SETFD, FD_CLOEXEC) != 0)
        throw std::runtime_error("cannot set up the terminal");
}

// Appends what can be read from fd to output until its end of file.
void read_to_end(int fd, std::string& output)
{
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
}

// Appends what the child writes to the terminal to output, until the child
// has ended and all of it has been read; returns its wait status. Reading
// until the master reports that no process holds the terminal may lose the
// last bytes on Linux. So the harness holds the terminal itself and, once
// the child has ended, writes a mark to it: the child's output is what comes
// before the mark.
int read_terminal(int master, int terminal, pid_t child, std::string& output)
{
    const std::string end_mark = "\x01end of the run\x01";
    int wait_status = 0;
    bool ended = false;
    char buffer[65536];
    for (;;) {
        if (!ended && waitpid(child, &wait_status, WNOHANG) == child) {
            ended = true;
            if (write(terminal, end_mark.data(), end_mark.size()) != static_cast<ssize_t>(end_mark.size()))
                throw std::runtime_error("cannot write to the terminal");
        }
        pollfd ready{master, POLLIN, 0};
        // Ten seconds for the mark to come through once the child has ended.
        int polled = poll(&ready, 1, ended ? 10000 : 10);
        if (polled > 0) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                output.append(buffer, static_cast<std::size_t>(n));
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                throw std::runtime_error("cannot read the terminal");
        } else if (polled == 0 && ended) {
            throw std::runtime_error("the end of the tool's output never came through the terminal");
        }
        if (ended && output.size() >= end_mark.size() &&
            output.compare(output.size() - end_mark.size(), end_mark.size(), end_mark) == 0) {
            output.resize(output.size() - end_mark.size());
            return wait_status;
        }
    }
}

// Runs the tool once in dir, its standard output collected in output (when
// captured or a terminal). Returns the wait status.
int launch(const ToolRun& run, const fs::path& dir, std::vector<char*>& argv, std::string& output,
           std::string& errors)
{
    // Standard output is captured through a pipe, as a user's `| cat` would:
    // no limit on the size of files the tool writes applies to it. With
    // standard error on a terminal, which the harness reads until the tool
    // has ended, it goes to a file instead.
    int out[2] = {-1, -1};
    bool output_to_file = run.output == Stdout::Capture && run.errors == Stderr::Terminal;
    if (output_to_file)
        out[0] = out[1] = unnamed_file();
    else if (run.output == Stdout::Capture && pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (run.output == Stdout::Terminal)
        open_terminal(out);
    if (run.output == Stdout::Terminal && run.errors == Stderr::Terminal)
        throw std::runtime_error("standard output and error cannot both be terminals here");
    int err[2] = {-1, -1};
    if (run.errors == Stderr::Capture)
        err[0] = err[1] = unnamed_file();
    if (run.errors == Stderr::Terminal)
        open_terminal(err);
    int in = -1;
    if (run.input) {
        in = unnamed_file();
        if (write(in, run.input->data(), run.input->size()) != static_cast<ssize_t>(run.input->size()) ||
            lseek(in, 0, SEEK_SET) != 0)
            throw std::runtime_error("cannot make the tool's standard input");
    }
    bool limit_processor = !tool_is_windows();
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        // A session of its own, without a controlling terminal.
        if (run.output == Stdout::Terminal && setsid() < 0)
            _exit(124);
        if (run.locale) {
            for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
                unsetenv(name);
            for (const std::string& setting : *run.locale) {
                std::size_t equals = setting.find('=');
                if (equals == std::string::npos ||
                    setenv(setting.substr(0, equals).c_str(), setting.c_str() + equals + 1, 1) != 0)
                    _exit(125);
            }
        }
        if (run.output == Stdout::Closed) {
            close(1);
        } else if (run.output == Stdout::DevFull) {
            int fd = open("/dev/full", O_WRONLY);
            if (fd < 0 || dup2(fd, 1) < 0)
                _exit(121);
            close(fd);
        } else if (dup2(out[1], 1) < 0) {
            _exit(121);
        }
        if (run.errors != Stderr::Inherit && dup2(err[1], 2) < 0)
            _exit(126);
        if (in >= 0 && dup2(in, 0) < 0)
            _exit(126);
        if (!run.fault.empty()) {
            setenv("LD_PRELOAD", VENOSKAL_FAULT_SHIM, 1);
            setenv("VENOSKAL_FAULT", run.fault.c_str(), 1);
            // A sanitized tool would refuse a library loaded before its
            // runtime, and take the crash signals that the shim sends for
            // its own reports, where the tool's handlers should see them.
            std::string asan = std::string(getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "") +
                               ":verify_asan_link_order=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0"
                               ":handle_sigill=0:handle_abort=0";
            setenv("ASAN_OPTIONS", asan.c_str(), 1);
        }
        std::signal(SIGXFSZ, SIG_DFL);
        // SIGXCPU at the limit; SIGKILL ten seconds on, should it be caught.
        rlimit processor{HANG_CPU_SECONDS, HANG_CPU_SECONDS + 10};
        if (limit_processor && setrlimit(RLIMIT_CPU, &processor) != 0)
            _exit(127);
        if (run.file_size_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(run.file_size_limit), static_cast<rlim_t>(run.file_size_limit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(123);
        }
        if (run.memory_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(run.memory_limit), static_cast<rlim_t>(run.memory_limit)};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(123);
        }
        execvp(argv[0], argv.data());
        _exit(122);
    }

    if (in >= 0)
        close(in);
    int wait_status = 0;
    if (run.errors == Stderr::Terminal) {
        wait_status = read_terminal(err[0], err[1], child, errors);
        close(err[0]);
        close(err[1]);
        if (output_to_file)
            read_unnamed_file(out[0], output);
        else if (run.output == Stdout::Capture) {
            close(out[1]);
            read_to_end(out[0], output);
            close(out[0]);
        }
        return wait_status;
    }
    if (run.output == Stdout::Terminal && run.hang_up_when_stopped) {
        close(out[1]);
        if (waitpid(child, &wait_status, WUNTRACED) != child || !WIFSTOPPED(wait_status)) {
            ADD_FAILURE() << "venoskal did not stop before the terminal could be hung up";
            close(out[0]);
            return wait_status;
        }
        // Closing the master hangs the terminal up: from now on every write
        // to it fails.
        close(out[0]);
        kill(child, SIGCONT);
    } else if (run.output == Stdout::Terminal) {
        wait_status = read_terminal(out[0], out[1], child, output);
        close(out[0]);
        close(out[1]);
        if (run.errors == Stderr::Capture)
            read_unnamed_file(err[0], errors);
        return wait_status;
    } else if (run.output == Stdout::Capture) {
        close(out[1]);
        read_to_end(out[0], output);
        close(out[0]);
    }
    waitpid(child, &wait_status, 0);
    if (run.errors == Stderr::Capture)
        read_unnamed_file(err[0], errors);
    return wait_status;
}

}  // namespace

std::vector<std::string> command_from_environment(const char* variable, const std::string& built)
{
    const char* given = std::getenv(variable);
    if (given == nullptr || *given == '\0')
        return {built};
    std::vector<std::string> words;
    std::istringstream in(given);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool tool_is_windows()
{
    const char* platform = std::getenv("VENOSKAL_PLATFORM");
    return platform != nullptr && std::string(platform) == "windows";
}

std::string from_windows_text(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (out.empty() || out.back() != '\r') {
                ADD_FAILURE() << "an LF without CR at byte " << i << " of the Windows output:\n"
                              << hex_dump(text);
                return text;
            }
            out.back() = '\n';
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string tool_binary()
{
    return VENOSKAL_BINARY;
}

std::string make_binary()
{
    return VENOSKAL_MAKE_BINARY;
}

std::vector<std::string> make_command()
{
    return command_from_environment("VENOSKAL_MAKE_COMMAND", VENOSKAL_MAKE_BINARY);
}

ToolResult run_tool(const ToolRun& run)
{
    fs::path dir = make_temp_dir();
    if (run.dictionary)
        write_file(dir / "kolvane.dic", *run.dictionary);
    if (run.index)
        write_file(dir / "kolvane.idx", *run.index);
    for (const auto& [name, bytes] : run.files) {
        fs::create_directories((dir / name).parent_path());
        write_file(dir / name, bytes);
    }
    if (run.prepare)
        run.prepare(dir);

    if (tool_is_windows() && (run.output != Stdout::Capture || run.errors == Stderr::Terminal || !run.fault.empty() || run.file_size_limit >= 0 || run.memory_limit >= 0 ||
                              !run.prefix.empty() || run.expected_signal != 0 || run.locale))
        ADD_FAILURE() << "a case that needs POSIX was run against a Windows build; name its suite Posix*";

    std::vector<std::string> words = run.prefix;
    std::vector<std::string> command =
        run.command.empty() ? command_from_environment("VENOSKAL_COMMAND", VENOSKAL_BINARY) : run.command;
    words.insert(words.end(), command.begin(), command.end());
    words.insert(words.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    ToolResult result;
    int wait_status = 0;
    for (int attempt = 1;; ++attempt) {
        result.output.clear();
        result.errors.clear();
        wait_status = launch(run, dir, argv, result.output, result.errors);
        // Wine now and then fails to start a program at all: it ends with
        // status 1, a status venoskal never gives, before anything is
        // printed. Such a launch is tried once more, and said so.
        bool wine_did_not_start = tool_is_windows() && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 1 &&
                                  result.output.empty() && result.errors.empty();
        if (!wine_did_not_start || attempt == 2)
            break;
        std::fprintf(stderr, "Wine did not start the tool (status 1, nothing printed): starting it again\n");
    }
    if (run.output == Stdout::Capture && tool_is_windows())
        result.output = from_windows_text(result.output);
    if (run.errors == Stderr::Capture && tool_is_windows())
        result.errors = from_windows_text(result.errors);

    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1000 + WTERMSIG(wait_status);
    // The tool ends with a status of its own; a signal is a crash, or a
    // sanitizer's report, whatever the test goes on to check.
    if (WIFSIGNALED(wait_status) && WTERMSIG(wait_status) != run.expected_signal)
        ADD_FAILURE() << "venoskal ended on signal " << WTERMSIG(wait_status)
                      << (WTERMSIG(wait_status) == SIGXCPU ? " (SIGXCPU: it was still running after "
                                                             + std::to_string(HANG_CPU_SECONDS) +
                                                             " seconds of processor time, caught in a loop)"
                                                       : "");
    if (run.expected_signal != 0 && !WIFSIGNALED(wait_status))
        ADD_FAILURE() << "venoskal was meant to end on signal " << run.expected_signal;
    fs::path index = dir / "kolvane.idx";
    if (fs::is_regular_file(fs::symlink_status(index)))
        result.index = read_file(index);
    fs::path dictionary = dir / "kolvane.dic";
    if (fs::is_regular_file(fs::symlink_status(dictionary)))
        result.dictionary = read_file(dictionary);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        result.files.push_back(entry.path().filename().string());
    std::sort(result.files.begin(), result.files.end());
    if (run.inspect)
        run.inspect(dir);
    fs::remove_all(dir);
    return result;
}

ToolResult expect_refused(const ToolRun& run, const std::string& output)
{
    ToolResult result = run_tool(run);
    EXPECT_BYTES(output, result.output);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.index, run.index);
    return result;
}

std::string hex_dump(const std::string& bytes)
{
    std::string out;
    char cell[24];
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        std::snprintf(cell, sizeof cell, "%06zx", i);
        out += cell;
        std::string text;
        for (std::size_t j = i; j < i + 16 && j < bytes.size(); ++j) {
            unsigned char c = static_cast<unsigned char>(bytes[j]);
            std::snprintf(cell, sizeof cell, " %02x", c);
            out += cell;
            text += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.';
        }
        out += "  " + text + "\n";
    }
    return out.empty() ? "(empty)\n" : out;
}
