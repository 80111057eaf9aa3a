// kolvane.idx is replaced whole or not at all, through the real binary: a
// run that fails, or is killed or interrupted, leaves the old index as it
// was; a link named kolvane.idx is replaced, never written through nor
// followed, on Windows too (which moves the new index over a link rather
// than ask ReplaceFileW, which would replace, and under Wine remove, the
// file it leads to); a reader sees the old index or the new one, never a
// part.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/dictionary.h"
#include "support/files.h"
#include "support/index_runs.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

// What a successful run leaves beside the dictionary: the new index under
// the name, whatever stood there, and the dictionary as it was; and the
// file "other", where prepare wrote OTHER_TEXT there, as it was.
struct Standing {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    bool other = false;
};

const std::string OTHER_TEXT = "another file";

void expect_replaced(const Standing& c)
{
    SCOPED_TRACE(c.name);
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.prepare = c.prepare;
    std::string dictionary_after, other_after;
    run.inspect = [&](const fs::path& dir) {
        dictionary_after = read_file(dir / "kolvane.dic");
        if (c.other)
            other_after = read_file(dir / "other");
    };
    ToolResult result = run_tool(run);
    EXPECT_BYTES(WARNINGS + confirmation(), result.output);
    EXPECT_EQ(result.status, 71);
    EXPECT_BYTES(expected_index(), result.index.value_or("(not a regular file)"));
    EXPECT_BYTES(DICTIONARY, dictionary_after);
    if (c.other) {
        EXPECT_BYTES(OTHER_TEXT, other_after);
        EXPECT_EQ(result.files, (std::vector<std::string>{"kolvane.dic", "kolvane.idx", "other"}));
    } else {
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}

// The names in dir that a new index has while it is written.
std::vector<fs::path> new_index_files(const fs::path& dir)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("kolvane.idx.", 0) == 0)
            found.push_back(e.path());
    return found;
}

}  // namespace

TEST(IndexFile, ReplacedWholeWhateverStoodUnderItsName)
{
    const Standing cases[] = {
        {"no index", [](const fs::path&) {}},
        {"a longer old index",
         [](const fs::path& dir) { std::ofstream(dir / "kolvane.idx") << std::string(5000, 'x'); }},
        {"a symbolic link to the dictionary",
         [](const fs::path& dir) { fs::create_symlink("kolvane.dic", dir / "kolvane.idx"); }},
        {"a hard link to the dictionary",
         [](const fs::path& dir) { fs::create_hard_link(dir / "kolvane.dic", dir / "kolvane.idx"); }},
        {"a symbolic link to another file",
         [](const fs::path& dir) {
             write_file(dir / "other", OTHER_TEXT);
             fs::create_symlink("other", dir / "kolvane.idx");
         },
         true},
        {"a dangling symbolic link",
         [](const fs::path& dir) { fs::create_symlink("elsewhere", dir / "kolvane.idx"); }},
    };
    for (const Standing& c : cases)
        expect_replaced(c);
}

TEST(PosixIndexFile, LinkUnderItsNameIsReplacedNotWrittenThrough)
{
    const Standing cases[] = {
        {"a symbolic link to a full device",
         [](const fs::path& dir) { fs::create_symlink("/dev/full", dir / "kolvane.idx"); }},
        {"a FIFO", [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / "kolvane.idx").c_str(), 0644), 0); }},
    };
    for (const Standing& c : cases)
        expect_replaced(c);
}

TEST(PosixIndexFile, FailureLeavesTheOldIndexAsItWas)
{
    struct Case {
        const char* name;
        std::string message;
        std::string fault;
        long file_size_limit;
        std::vector<std::string> prefix;
        std::function<void(const fs::path&)> set_up;
    };
    const Case cases[] = {
        {"no file may grow", message::IDX_WRITE, "", 0, {}, {}},
        {"files may grow to 100 bytes", message::IDX_WRITE, "", 100, {}, {}},
        {"the write fails", message::IDX_WRITE, "write", -1, {}, {}},
        {"the close fails", message::IDX_WRITE, "close", -1, {}, {}},
        {"the rename fails", message::IDX_WRITE, "rename", -1, {}, {}},
        // Not root: the directory cannot be written into, so the new file
        // cannot be created.
        {"a directory that cannot be written", message::IDX_OPEN, "", -1,
         {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}},
        // A new file in the folder gets the folder's default ACL, which lets
        // user 1000 read it; the old index did not, and the ACL cannot be
        // taken off.
        {"an ACL from the folder that cannot be removed", message::IDX_WRITE, "deny-xattr", -1, {},
         [](const fs::path& dir) { shell("setfacl -d -m u:1000:rw '" + dir.string() + "'"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.args = {"-m"};
        run.index = OLD_INDEX;
        run.fault = c.fault;
        run.file_size_limit = c.file_size_limit;
        run.prefix = c.prefix;
        run.prepare = [&c](const fs::path& dir) {
            make_enterable(dir);
            if (c.set_up)
                c.set_up(dir);
        };
        ToolResult result = expect_refused(run, WARNINGS + c.message);
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}

TEST(IndexFile, ReadOnlyOldIndexIsReplacedOnPosixAndKeptOnWindows)
{
    // Mode 0444, which Windows (Wine) shows as the read-only attribute:
    // Windows keeps such a file from being replaced, and nothing is left
    // behind.
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.index = OLD_INDEX;
    run.prepare = [](const fs::path& dir) { ASSERT_EQ(chmod((dir / "kolvane.idx").c_str(), 0444), 0); };
    ToolResult result = tool_is_windows() ? expect_refused(run, WARNINGS + message::IDX_WRITE) : run_tool(run);
    if (!tool_is_windows()) {
        EXPECT_BYTES(WARNINGS + confirmation(), result.output);
        EXPECT_EQ(result.status, 71);
        EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
    }
    EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
}

TEST(IndexFile, DirectoryInItsPlaceIsLeftAlone)
{
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.args = {"-m"};
    run.prepare = [](const fs::path& dir) { fs::create_directory(dir / "kolvane.idx"); };
    bool still_an_empty_directory = false;
    run.inspect = [&](const fs::path& dir) {
        still_an_empty_directory = fs::is_directory(dir / "kolvane.idx") && fs::is_empty(dir / "kolvane.idx");
    };
    ToolResult result = expect_refused(run, WARNINGS + message::IDX_OPEN);
    EXPECT_TRUE(still_an_empty_directory);
    EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
}

TEST(PosixIndexFile, RunKilledWhileReplacingLeavesTheOldIndex)
{
    // What a kill leaves beside the index: at most the new file, under the
    // name the manual gives, kolvane.idx. and six letters and digits.
    auto is_new_index_name = [](const std::string& name) {
        const std::string stem = "kolvane.idx.";
        return name.size() == stem.size() + 6 && name.compare(0, stem.size(), stem) == 0 &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    };
    for (const char* fault : {"kill-write", "kill-rename"}) {
        SCOPED_TRACE(fault);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = fault;
        run.expected_signal = SIGKILL;
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 1000 + SIGKILL);
        EXPECT_EQ(result.index, OLD_INDEX);
        ASSERT_EQ(result.files.size(), 3u);
        EXPECT_EQ(result.files[0], "kolvane.dic");
        EXPECT_EQ(result.files[1], "kolvane.idx");
        EXPECT_TRUE(is_new_index_name(result.files[2])) << result.files[2];
    }
}

TEST(PosixIndexFile, InterruptedRunLeavesNoNewFile)
{
    // A signal while the new file is written removes it and ends the run by
    // that signal; one during the rename lets the rename finish first. So
    // does every signal whose default action ends a process: on a key (INT,
    // QUIT), a hang-up or a request (HUP, TERM), a reader gone (PIPE), timers
    // and limits (ALRM, VTALRM, PROF, XCPU), a program's own (USR1, USR2, the
    // real-time ones), Linux's (IO, PWR, STKFLT) and those of a crash (SYS,
    // TRAP, ABRT, SEGV, BUS, FPE, ILL).
    struct Case {
        const char* fault;
        int signal;
        std::string index;
    };
    const Case cases[] = {
        {"int-write", SIGINT, OLD_INDEX},           {"term-write", SIGTERM, OLD_INDEX},
        {"hup-write", SIGHUP, OLD_INDEX},           {"int-rename", SIGINT, expected_index()},
        {"term-rename", SIGTERM, expected_index()}, {"hup-rename", SIGHUP, expected_index()},
        {"quit-write", SIGQUIT, OLD_INDEX},         {"pipe-write", SIGPIPE, OLD_INDEX},
        {"alrm-write", SIGALRM, OLD_INDEX},         {"vtalrm-write", SIGVTALRM, OLD_INDEX},
        {"prof-write", SIGPROF, OLD_INDEX},         {"xcpu-write", SIGXCPU, OLD_INDEX},
        {"usr1-write", SIGUSR1, OLD_INDEX},         {"usr2-write", SIGUSR2, OLD_INDEX},
        {"rtmin-write", SIGRTMIN, OLD_INDEX},       {"rtmax-write", SIGRTMAX, OLD_INDEX},
        {"io-write", SIGIO, OLD_INDEX},             {"pwr-write", SIGPWR, OLD_INDEX},
        {"stkflt-write", SIGSTKFLT, OLD_INDEX},     {"sys-write", SIGSYS, OLD_INDEX},
        {"trap-write", SIGTRAP, OLD_INDEX},         {"abrt-write", SIGABRT, OLD_INDEX},
        {"segv-write", SIGSEGV, OLD_INDEX},         {"bus-write", SIGBUS, OLD_INDEX},
        {"fpe-write", SIGFPE, OLD_INDEX},           {"ill-write", SIGILL, OLD_INDEX},
        {"quit-rename", SIGQUIT, expected_index()}, {"segv-rename", SIGSEGV, expected_index()},
    };
    for (const Case& c : cases) {
        // QEMU's user mode cannot deliver the highest real-time signal to the
        // program it runs: it keeps that one for itself.
        if (VENOSKAL_UNDER_QEMU && c.signal == SIGRTMAX)
            continue;
        SCOPED_TRACE(c.fault);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = c.fault;
        // No core file may be left by a signal that dumps core.
        run.prefix = {"sh", "-c", "ulimit -c 0; exec \"$0\" \"$@\""};
        run.expected_signal = c.signal;
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 1000 + c.signal);
        EXPECT_BYTES(c.index, result.index.value_or("(none)"));
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}

TEST(PosixIndexFile, SignalsIgnoredWhenTheRunStartsStayIgnored)
{
    // As under nohup, or in the background of a script: the run goes on.
    for (const char* fault : {"int-write", "term-write", "hup-write", "quit-write", "pipe-write", "usr1-write"}) {
        SCOPED_TRACE(fault);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = fault;
        run.prefix = {"sh", "-c", "trap '' INT TERM HUP QUIT PIPE USR1; exec \"$0\" \"$@\""};
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 71);
        EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}

TEST(PosixIndexFile, ReaderSeesTheOldIndexThenTheNewOneWhole)
{
    // The run is held just before the rename: the name still gives the old
    // index whole, and the new one is complete beside it.
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.index = OLD_INDEX;
    run.fault = "hold-rename";
    std::string while_held;
    std::vector<std::string> new_files;
    bool reached = false;
    ToolResult result = run_held(
        run,
        [&](const fs::path& dir) {
            while_held = read_file(dir / "kolvane.idx");
            for (const fs::path& p : new_index_files(dir))
                new_files.push_back(read_file(p));
        },
        reached);
    ASSERT_TRUE(reached) << "the run never renamed a new file into place";
    EXPECT_BYTES(OLD_INDEX, while_held);
    ASSERT_EQ(new_files.size(), 1u);
    EXPECT_BYTES(expected_index(), new_files[0]);
    EXPECT_EQ(result.status, 71);
    EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
    EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
}
