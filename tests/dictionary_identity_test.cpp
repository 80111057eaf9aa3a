// The index is of the dictionary that was read, through the real binary: a
// dictionary that changed while it was read is not indexed, nor reported as
// a bad line that may not be there, however it was changed; one from a FIFO
// or through a link is, and of two runs at once the last to read puts its
// index last; but no run waits for the folder's lock more than a few
// seconds, whoever holds it; and a dictionary that another holds alone
// past the wait is being replaced, and gets no index.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/dictionary.h"
#include "support/fifo.h"
#include "support/files.h"
#include "support/index_runs.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

// Rows 0 to 19 of 8000 bytes, row i from byte 8000 * i: more than the first
// block of reading (128 KiB), which ends in row 16. A run on it with the
// fault hold-read is held before it reads on from there.
std::string twenty_rows()
{
    std::string rows;
    for (int row = 0; row < 20; ++row)
        rows += row_of_size(row, 8000);
    return rows;
}

// Runs the tool on twenty_rows (prepared further by prepare, if given),
// held before its second read by fault while change rewrites or cuts the
// dictionary, and expects output, status 0 and the old index left alone.
void expect_change_seen(const std::function<void(const fs::path&)>& change, const std::string& output,
                        const std::string& fault = "hold-read",
                        const std::function<void(const fs::path&)>& prepare = nullptr)
{
    ToolRun run;
    run.dictionary = twenty_rows();
    run.index = OLD_INDEX;
    run.fault = fault;
    run.prepare = prepare;
    bool reached = false;
    ToolResult result = run_held(run, change, reached);
    EXPECT_TRUE(reached);
    EXPECT_BYTES(output, result.output);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.index, OLD_INDEX);
    EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
}

}  // namespace

TEST(PosixDictionaryIdentity, DictionaryChangedWhileReadIsNotIndexed)
{
    // The run is held before its second read while the dictionary changes.
    const std::string first = twenty_rows();
    std::string same_size = first;
    same_size[same_size.rfind('x')] = 'y';
    const std::string other = entry(":あ;/x/");
    // Sets the dictionary's modification time to a second long past (or
    // seconds after it) and nanoseconds into it.
    auto set_modified = [](const fs::path& dir, long nanoseconds, long seconds_after = 0) {
        const timespec when[2] = {{1000000000 + seconds_after, nanoseconds}, {1000000000 + seconds_after, nanoseconds}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / "kolvane.dic").c_str(), when, 0), 0);
    };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string output;
    };
    const Case cases[] = {
        // An editor that saves in place: the rest of the read comes from
        // the new text.
        {"rewritten in place, longer",
         [&](const fs::path& dir) { write_file(dir / "kolvane.dic", first + entry(":へ;/x/")); },
         empty_rows(21, 70) + message::DIC_READ},
        {"rewritten in place, the same size",
         [&](const fs::path& dir) { write_file(dir / "kolvane.dic", same_size); },
         empty_rows(20, 70) + message::DIC_READ},
        // Within the second that the change had before: the size, or the
        // nanoseconds, tell where no time of last change does.
        {"rewritten in place, longer, in the same second",
         [&](const fs::path& dir) {
             write_file(dir / "kolvane.dic", first + entry(":へ;/x/"));
             set_modified(dir, 0);
         },
         empty_rows(21, 70) + message::DIC_READ},
        {"rewritten in place, the same size, in the same second",
         [&](const fs::path& dir) {
             write_file(dir / "kolvane.dic", same_size);
             set_modified(dir, 500000000);
         },
         empty_rows(20, 70) + message::DIC_READ},
        // A whole second later, as on a file system that keeps no fractions.
        {"rewritten in place, the same size, a second later",
         [&](const fs::path& dir) {
             write_file(dir / "kolvane.dic", same_size);
             set_modified(dir, 0, 1);
         },
         empty_rows(20, 70) + message::DIC_READ},
        // The run goes on reading the file it opened, no longer kolvane.dic.
        {"another file renamed over it",
         [&](const fs::path& dir) {
             write_file(dir / "new.dic", other);
             fs::rename(dir / "new.dic", dir / "kolvane.dic");
         },
         empty_rows(20, 70) + message::DIC_READ},
    };
    // Each change on a file system that keeps the time of last change, and
    // on one that does not, where the other marks must tell.
    for (const char* fault : {"hold-read", "hold-read-no-ctime"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + fault);
            // A time long past, so that a rewrite is seen even when it keeps the size.
            expect_change_seen(c.change, c.output, fault, [&](const fs::path& dir) { set_modified(dir, 0); });
        }
    }
}

TEST(PosixDictionaryIdentity, DictionaryFromAPipeOrALinkIsIndexed)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&, std::thread&)> prepare;
    };
    const Case cases[] = {
        // A FIFO has no size or time to compare: what was read is indexed.
        {"a FIFO",
         [](const fs::path& dir, std::thread& writer) {
             writer = write_through_fifo(dir / "kolvane.dic", DICTIONARY);
         }},
        // The file that the link leads to is the file that was read.
        {"a symbolic link to the dictionary",
         [](const fs::path& dir, std::thread&) {
             write_file(dir / "real.dic", DICTIONARY);
             fs::create_symlink("real.dic", dir / "kolvane.dic");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread writer;
        ToolRun run;
        run.index = OLD_INDEX;
        run.prepare = [&](const fs::path& dir) { c.prepare(dir, writer); };
        ToolResult result = run_tool(run);
        if (writer.joinable())
            writer.join();
        EXPECT_BYTES(WARNINGS + confirmation(), result.output);
        EXPECT_EQ(result.status, 71);
        EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
    }
}

TEST(PosixDictionaryIdentity, DictionaryChangedWhileReadIsNeverReportedAsABadLine)
{
    // What the rest of the read finds would be reported as the line or row
    // at fault; the report would be of a dictionary that is not there.
    const std::string first = twenty_rows();
    struct Case {
        const char* name;
        std::string rewritten;
    };
    const Case cases[] = {
        // The last line read has no CR LF: the format report.
        {"cut in the middle of a line of row 17", first.substr(0, first.find("\r\n", 140000) + 7)},
        // A line of row 2 after row 18: the order report.
        {"a line of an earlier row written in", first.substr(0, 152000) + entry(":ろ;/x/")},
        // Row 17 closes at 9000 bytes: the size report.
        {"a row grown past 8191 bytes", first.substr(0, 136000) + row_of_size(17, 9000) + row_of_size(18, 8000)},
        // A tab in a line: the format report with its reason.
        {"a tab written into a line", first.substr(0, 152000) + entry(":べ;/x\ty/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_change_seen([&](const fs::path& dir) { write_file(dir / "kolvane.dic", c.rewritten); },
                           message::DIC_READ);
    }
}

TEST(PosixDictionaryIdentity, RewriteThatKeepsTheSizeAndSetsTheTimeBackIsSeen)
{
    // As `touch -r` would: the size, the inode and the modification time are
    // the old ones; only the time of the last change, which no one can set
    // back, tells. The rest is read and the rows warned of before it is seen.
    std::string same_size = twenty_rows();
    same_size[same_size.rfind('x')] = 'y';
    expect_change_seen(
        [&](const fs::path& dir) {
            const fs::path dictionary = dir / "kolvane.dic";
            struct stat before {};
            ASSERT_EQ(stat(dictionary.c_str(), &before), 0);
            write_file(dictionary, same_size);
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, dictionary.c_str(), times, 0), 0);
        },
        empty_rows(20, 70) + message::DIC_READ);
}

TEST(PosixDictionaryIdentity, OfTwoRunsAtOnceTheLastToReadPutsItsIndexLast)
{
    // The first run is held in its last steps; meanwhile another dictionary
    // is renamed over kolvane.dic and a second run starts. Whatever the
    // order, the index in the end is the second dictionary's.
    const std::string second_dictionary = entry(":あ;/x/");
    const std::string second_index = index_for_sizes(sizes_of({{69, 9}}));
    struct Case {
        const char* name;
        std::string fault;
        std::string output;
        int status;
    };
    const Case cases[] = {
        // Its dictionary checked: the second run waits for it.
        {"the first held at its rename", "hold-rename", WARNINGS + confirmation(), 71},
        // Before its check: the second run ends first, and the first finds
        // its dictionary changed.
        {"the first held before its check", "hold-lock", WARNINGS + message::DIC_READ, 0},
    };
    const std::string tool = tool_binary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<pid_t> second{-1};
        // The second run waits for the lock the first holds (it has the
        // folder open, which it opens only to lock it), or has ended (left
        // unreaped).
        auto waits_or_ended = [&](const fs::path& dir) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(second.load()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == second)
                return true;
            std::error_code error;
            for (const fs::directory_entry& fd :
                 fs::directory_iterator("/proc/" + std::to_string(second) + "/fd", error))
                if (fs::read_symlink(fd.path(), error) == dir)
                    return true;
            return false;
        };
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = c.fault;
        // The first run has ended; the second, let go by it, is waited for
        // before the folder is looked at.
        int second_status = -1;
        std::string index_after;
        std::vector<std::string> files_after;
        run.inspect = [&](const fs::path& dir) {
            if (second > 0)
                waitpid(second, &second_status, 0);
            index_after = read_file(dir / "kolvane.idx");
            for (const fs::directory_entry& e : fs::directory_iterator(dir))
                files_after.push_back(e.path().filename().string());
            std::sort(files_after.begin(), files_after.end());
        };
        bool reached = false;
        ToolResult result = run_held(
            run,
            [&](const fs::path& dir) {
                write_file(dir / "new.dic", second_dictionary);
                fs::rename(dir / "new.dic", dir / "kolvane.dic");
                std::fflush(nullptr);
                pid_t child = fork();
                if (child == 0) {
                    int null = open("/dev/null", O_WRONLY);
                    if (chdir(dir.c_str()) != 0 || null < 0 || dup2(null, 1) < 0)
                        _exit(120);
                    execl(tool.c_str(), tool.c_str(), static_cast<char*>(nullptr));
                    _exit(122);
                }
                second = child;
                while (child > 0 && !waits_or_ended(dir))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            reached);
        ASSERT_TRUE(reached);
        ASSERT_GT(second, 0);
        EXPECT_BYTES(c.output, result.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == 71) << second_status;
        EXPECT_BYTES(second_index, index_after);
        EXPECT_EQ(files_after, DICTIONARY_AND_INDEX);
    }
}

TEST(PosixDictionaryIdentity, LockHeldForEverHoldsARunUpAFewSecondsAtMost)
{
    // Any user who may open the folder may lock it. The test holds the lock
    // until the run has ended; `timeout` ends a run that still waits after
    // 30 seconds, ten times the tool's bound, with status 124.
    int holder = -1;
    ToolRun run;
    run.dictionary = DICTIONARY;
    run.index = OLD_INDEX;
    run.prefix = {"timeout", "-k", "5", "30"};
    run.prepare = [&](const fs::path& dir) {
        holder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
    };
    ToolResult result = run_tool(run);
    if (holder >= 0)
        close(holder);
    EXPECT_BYTES(WARNINGS + confirmation(), result.output);
    EXPECT_EQ(result.status, 71);
    EXPECT_BYTES(expected_index(), result.index.value_or("(none)"));
    EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
}

TEST(PosixDictionaryIdentity, ADictionaryHeldAloneByAnotherIsBeingReplaced)
{
    // venoskal holds the dictionary it read as readers do, from its check to
    // its rename; a hold by another alone, past the wait, is a dictionary
    // being replaced: no index, as for a dictionary that changed. Where the
    // file system keeps no locks, the run goes on without.
    int holder = -1;
    struct Case {
        const char* name;
        std::string fault;
        bool held;
        std::string output;
        int status;
        std::string index;
    };
    const Case cases[] = {
        {"kolvane.dic locked by another for ever", "", true, WARNINGS + message::DIC_READ, 0, OLD_INDEX},
        {"no locks on the file system", "refuse-lock", false, WARNINGS + confirmation(), 71, expected_index()},
        {"a shared lock by another", "", false, WARNINGS + confirmation(), 71, expected_index()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = DICTIONARY;
        run.index = OLD_INDEX;
        run.fault = c.fault;
        run.prepare = [&](const fs::path& dir) {
            holder = open((dir / "kolvane.dic").c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(flock(holder, c.held ? LOCK_EX : LOCK_SH), 0);
        };
        ToolResult result = run_tool(run);
        close(holder);
        EXPECT_BYTES(c.output, result.output);
        EXPECT_EQ(result.status, c.status);
        EXPECT_BYTES(c.index, result.index.value_or("(none)"));
        EXPECT_EQ(result.files, DICTIONARY_AND_INDEX);
    }
}
