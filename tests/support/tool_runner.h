// Runs the venoskal binary (or venoskal-make) in a fresh directory and
// collects what it did.
//
// The tool is the binary built beside the tests, or the command given in the
// environment variable VENOSKAL_COMMAND (words separated by spaces), such as
// a Windows build run through Wine; venoskal-make likewise, or
// VENOSKAL_MAKE_COMMAND. VENOSKAL_PLATFORM=windows says that the tools are
// Windows builds: their standard output and error are then text streams, each
// newline written as CR LF, and the harness turns them back into the bytes
// the POSIX build prints, so that every test compares the same expected
// bytes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Standard output of the tool: a pipe that the harness reads (as `| cat`
// would), /dev/full, closed, or a new pseudo-terminal whose master the
// harness reads. The terminal is raw: no newline becomes CR LF on its way,
// so that the harness reads exactly the bytes the tool wrote. It is not the
// tool's controlling terminal, so that its hang-up sends no SIGHUP.
enum class Stdout { Capture, DevFull, Closed, Terminal };

// Standard error of the tool: the harness's own, a file that the harness
// reads, or a new pseudo-terminal as above (standard output then goes to a
// file, when it is captured).
enum class Stderr { Inherit, Capture, Terminal };

// The cases that need POSIX (a FIFO, links, a preloaded fault, /dev/full,
// file size limits, another user, a signal, a closed descriptor) are in
// suites named Posix*, which a run against a Windows build leaves out.
struct ToolRun {
    // Bytes of kolvane.dic; none: there is no such file.
    std::optional<std::string> dictionary;
    std::vector<std::string> args;
    // Bytes of a kolvane.idx that exists before the run.
    std::optional<std::string> index;
    // Bytes the tool reads on its standard input (from a file); none: the
    // harness's own standard input.
    std::optional<std::string> input;
    Stdout output = Stdout::Capture;
    Stderr errors = Stderr::Inherit;
    // More files made in the directory before the run: a path in it (its
    // folders made as needed) and the file's bytes.
    std::vector<std::pair<std::string, std::string>> files;
    // A fault that the preloaded shim makes, such as "write" or "kill-rename"
    // (support/fault_shim.cpp lists them); empty: none.
    std::string fault;
    // Largest file the tool may write, in bytes (-1: no limit). SIGXFSZ
    // keeps its default action, as in a user's shell.
    long file_size_limit = -1;
    // Largest address space the tool may have, in bytes (-1: no limit), as
    // `ulimit -v` sets it.
    long memory_limit = -1;
    // Words of a command that runs the tool (e.g. as another user); empty:
    // the tool is run itself.
    std::vector<std::string> prefix;
    // Words of a program to run in the tool's place, args after them; empty:
    // the tool.
    std::vector<std::string> command;
    // The signal that the run is meant to end on (0: none may end it).
    int expected_signal = 0;
    // Extra set-up of the directory before the run (links, directories, FIFOs).
    std::function<void(const std::filesystem::path&)> prepare;
    // Looks at the directory after the run, before it is removed.
    std::function<void(const std::filesystem::path&)> inspect;
    // The locale variables the tool is given, as "NAME=value" (LC_ALL,
    // LC_CTYPE and LANG are unset first); none: the harness's own pass on.
    std::optional<std::vector<std::string>> locale;
    // Terminal only: once the tool stops (the fault "stop-rename"), the
    // terminal is hung up, its master closed, and the tool continued.
    bool hang_up_when_stopped = false;
};

struct ToolResult {
    std::string output;
    // Standard error, when captured.
    std::string errors;
    int status = -1;
    // Contents of kolvane.idx and kolvane.dic after the run if each is a
    // regular file.
    std::optional<std::string> index;
    std::optional<std::string> dictionary;
    // The names in the directory after the run, sorted.
    std::vector<std::string> files;
};

// The path of the venoskal binary built beside the tests, whatever
// VENOSKAL_COMMAND says: for the POSIX cases that run it themselves.
std::string tool_binary();

// The words of the command in the environment variable, split at spaces,
// or the program built alone when the variable is unset or empty.
std::vector<std::string> command_from_environment(const char* variable, const std::string& built);

// The words that run venoskal-make: VENOSKAL_MAKE_COMMAND, or the binary
// built beside the tests.
std::vector<std::string> make_command();

// The path of the venoskal-make binary built beside the tests.
std::string make_binary();

ToolResult run_tool(const ToolRun& run);

// Runs the tool and expects a refusal: exactly output on standard output,
// status 0, and kolvane.idx as it was before the run (absent if it was).
// Returns what the run did, for further checks.
ToolResult expect_refused(const ToolRun& run, const std::string& output);

// The tool under test is a Windows build (VENOSKAL_PLATFORM=windows).
bool tool_is_windows();

// Output of a Windows build as the POSIX build prints it: each CR LF that a
// newline became turns back into LF. An LF without its CR is a failure of
// the test, since the text stream writes none.
std::string from_windows_text(const std::string& text);

// Both byte strings side by side in hex, for failure messages.
std::string hex_dump(const std::string& bytes);

// Compares byte strings and shows a hex dump of both when they differ.
#define EXPECT_BYTES(expected, actual)                                                      \
    EXPECT_TRUE((expected) == (actual)) << "expected:\n"                                    \
                                        << hex_dump(expected) << "actual:\n"                \
                                        << hex_dump(actual)
