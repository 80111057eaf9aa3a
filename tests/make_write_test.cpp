// What venoskal-make writes: kolvane.dic in row order and the index that
// venoskal writes for it, beside the draft, each replaced whole; what a
// failure leaves: both files as they were; a draft that is one of the two,
// never written over; and runs at once, of venoskal-make and venoskal,
// which never leave one run's dictionary beside another's index.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/dictionary.h"
#include "support/fifo.h"
#include "support/files.h"
#include "support/index_runs.h"
#include "support/make_runs.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

// The index that venoskal writes for dictionary: by venoskal itself, which
// must accept it.
std::string venoskals_index(const std::string& dictionary)
{
    ToolResult result = venoskal_on(dictionary);
    EXPECT_EQ(result.status, 71) << "venoskal refused the dictionary that venoskal-make wrote";
    return result.index.value_or("(none)");
}

// Lines of a sound draft, in no order, the rows わ and あ with two lines each.
const std::vector<std::string> LINES = {":あ;/x/", ":わ;/輪/", ":かんじ;/漢字/感じ/", ":あい;/愛/", ":ん;/", ":わに;/鰐/"};

std::string joined(const std::vector<std::string>& lines, const std::string& end)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + end;
    return out;
}

// Expects a run that ended with status 2 and message, both old files as
// they were and no other left.
void expect_both_kept(const ToolResult& result, const std::string& message)
{
    EXPECT_BYTES("venoskal-make: kolvane.txt: " + message + "\n", result.errors);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.dictionary, OLD_DICTIONARY);
    EXPECT_EQ(result.index, OLD_INDEX);
    EXPECT_EQ(result.files, MADE_FILES);
}

}  // namespace

TEST(MakeWrite, ASoundDraftMakesTheDictionaryThatVenoskalIndexesAlike)
{
    struct Case {
        const char* name;
        std::string draft;
        std::vector<std::string> lines;
        std::string warnings;
        std::int64_t warning_count;
    };
    const Case cases[] = {
        {"LF line ends", joined(LINES, "\n"), LINES, "", 0},
        {"as Notepad saves it: a byte-order mark, CR LF", "\xef\xbb\xbf" + joined(LINES, "\r\n"), LINES, "", 0},
        {"the last line without a line end", joined(LINES, "\n") + ":い;/胃/", [] {
             std::vector<std::string> lines = LINES;
             lines.push_back(":い;/胃/");
             return lines;
         }(),
         "", 0},
        {"a duplicate line, written twice with a warning", joined(LINES, "\n") + ":あ;/x/\n", [] {
             std::vector<std::string> lines = LINES;
             lines.push_back(":あ;/x/");
             return lines;
         }(),
         diagnostic(7, 1, "warning", "1 行目と同じ行です。"), 1},
        {"an empty draft: an empty dictionary", "", {}, diagnostic(1, 1, "warning", "下書きにエントリーがありません。"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolResult result = run_tool(make_run_of(c.draft, {}, OLD_DICTIONARY, OLD_INDEX));
        EXPECT_BYTES(c.warnings + written_summary(static_cast<std::int64_t>(c.lines.size()), c.warning_count),
                     result.errors);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, "");
        const std::string dictionary = made_dictionary(c.lines);
        EXPECT_BYTES(dictionary, result.dictionary.value_or("(none)"));
        EXPECT_BYTES(venoskals_index(dictionary), result.index.value_or("(none)"));
        EXPECT_EQ(result.files, MADE_FILES);
    }
}

TEST(MakeWrite, BesideTheDraftInItsFolder)
{
    ToolRun run = make_run_of(std::nullopt, {"dicts/mine.txt"});
    run.files = {{"dicts/mine.txt", joined(LINES, "\n")}};
    std::vector<std::string> in_folder;
    std::string dictionary;
    run.inspect = [&](const fs::path& dir) {
        for (const fs::directory_entry& e : fs::directory_iterator(dir / "dicts"))
            in_folder.push_back(e.path().filename().string());
        std::sort(in_folder.begin(), in_folder.end());
        dictionary = read_file(dir / "dicts" / "kolvane.dic");
    };
    ToolResult result = run_tool(run);
    EXPECT_BYTES(written_summary(6, 0), result.errors);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(in_folder, (std::vector<std::string>{"kolvane.dic", "kolvane.idx", "mine.txt"}));
    EXPECT_BYTES(made_dictionary(LINES), dictionary);
    EXPECT_EQ(result.files, (std::vector<std::string>{"dicts"}));
}

TEST(MakeWrite, ADirectoryInThePlaceOfAFileLeavesBothAlone)
{
    struct Case {
        const char* name;
        std::string directory;
        std::string message;
    };
    const Case cases[] = {
        {"kolvane.dic", "kolvane.dic", "辞書ファイル[kolvane.dic] に書き込めません。"},
        {"kolvane.idx", "kolvane.idx", said(message::IDX_OPEN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(joined(LINES, "\n"));
        const std::string other = c.directory == "kolvane.dic" ? "kolvane.idx" : "kolvane.dic";
        run.files.push_back({other, OLD_INDEX});
        run.prepare = [&c](const fs::path& dir) { fs::create_directory(dir / c.directory); };
        std::string left;
        run.inspect = [&](const fs::path& dir) { left = read_file(dir / other); };
        ToolResult result = run_tool(run);
        EXPECT_BYTES("venoskal-make: kolvane.txt: " + c.message + "\n", result.errors);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(left, OLD_INDEX);
        EXPECT_EQ(result.files, MADE_FILES);
    }
}

TEST(PosixMakeWrite, AFailureLeavesBothFilesAsTheyWere)
{
    const std::string dic_write = "辞書ファイル[kolvane.dic] に書き込めません。";
    struct Case {
        const char* name;
        std::string fault;
        std::vector<std::string> prefix;
        std::string message;
    };
    const Case cases[] = {
        {"the write fails", "write", {}, dic_write},
        {"the close fails", "close", {}, dic_write},
        {"the first rename fails", "rename", {}, dic_write},
        // The dictionary is written, and set aside; then the index fails.
        {"the index cannot be made", "create-2", {}, said(message::IDX_OPEN)},
        {"the index's write fails", "write-2", {}, said(message::IDX_WRITE)},
        // Not root: no new file can be made in the folder.
        {"a folder that cannot be written", "", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"},
         dic_write},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
        run.fault = c.fault;
        run.prefix = c.prefix;
        run.prepare = [](const fs::path& dir) {
            make_enterable(dir);
            fs::permissions(dir / "kolvane.txt", fs::perms::others_read, fs::perm_options::add);
        };
        expect_both_kept(run_tool(run), c.message);
    }
}

TEST(PosixMakeWrite, WhenOnlyTheIndexCannotBePutInPlace)
{
    // The dictionary is new and sound: venoskal writes its index.
    ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
    run.fault = "rename-2";
    ToolResult result = run_tool(run);
    EXPECT_BYTES("venoskal-make: kolvane.txt: kolvane.dic は新しくなりましたが、kolvane.idx を置き換えられませんでした。"
                 "そのフォルダーで venoskal を実行すると索引ができます。\n",
                 result.errors);
    EXPECT_EQ(result.status, 2);
    EXPECT_BYTES(made_dictionary(LINES), result.dictionary.value_or("(none)"));
    EXPECT_EQ(result.index, OLD_INDEX);
    EXPECT_EQ(result.files, MADE_FILES);
}

TEST(PosixMakeWrite, BetweenTheTwoRenamesTheNewDictionaryStandsBesideTheOldIndex)
{
    ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
    run.fault = "hold-rename-2";
    std::string dictionary_held;
    std::string index_held;
    bool reached = false;
    ToolResult result = run_held(
        run,
        [&](const fs::path& dir) {
            dictionary_held = read_file(dir / "kolvane.dic");
            index_held = read_file(dir / "kolvane.idx");
        },
        reached);
    ASSERT_TRUE(reached);
    EXPECT_BYTES(made_dictionary(LINES), dictionary_held);
    EXPECT_BYTES(OLD_INDEX, index_held);
    EXPECT_EQ(result.status, 0);
    EXPECT_BYTES(venoskals_index(made_dictionary(LINES)), result.index.value_or("(none)"));
}

TEST(PosixMakeWrite, InterruptedRunLeavesNoNewFile)
{
    // A signal while the files are written removes them; one during the
    // renames waits for both.
    struct Case {
        const char* fault;
        int signal;
        bool replaced;
    };
    // (int-write-2 is the index's write only while the dictionary goes out in
    // one: LINES must stay a handful of runs of lines.)
    const Case cases[] = {{"int-write", SIGINT, false},   {"term-write", SIGTERM, false},
                          {"int-write-2", SIGINT, false}, {"int-rename", SIGINT, true},
                          {"hup-rename", SIGHUP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
        run.fault = c.fault;
        run.expected_signal = c.signal;
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 1000 + c.signal);
        EXPECT_BYTES(c.replaced ? made_dictionary(LINES) : OLD_DICTIONARY, result.dictionary.value_or("(none)"));
        if (c.replaced)
            EXPECT_BYTES(venoskals_index(made_dictionary(LINES)), result.index.value_or("(none)"));
        else
            EXPECT_EQ(result.index, OLD_INDEX);
        EXPECT_EQ(result.files, MADE_FILES);
    }
}

TEST(PosixMakeWrite, ADraftChangedWhileItWasReadMakesNothing)
{
    ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
    run.fault = "hold-lock";
    bool reached = false;
    ToolResult result = run_held(
        run, [](const fs::path& dir) { write_file(dir / "kolvane.txt", joined(LINES, "\n") + ":い;/胃/\n"); },
        reached);
    ASSERT_TRUE(reached);
    expect_both_kept(result, "読んでいる間に下書きが変わりました。もう一度実行してください。");
}

TEST(PosixMakeWrite, TheNewFilesKeepTheOldOnesAccess)
{
    ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
    run.prepare = [](const fs::path& dir) {
        ASSERT_EQ(chmod((dir / "kolvane.dic").c_str(), 0640), 0);
        ASSERT_EQ(chmod((dir / "kolvane.idx").c_str(), 0600), 0);
    };
    mode_t dictionary_mode = 0;
    mode_t index_mode = 0;
    run.inspect = [&](const fs::path& dir) {
        struct stat st {};
        ASSERT_EQ(stat((dir / "kolvane.dic").c_str(), &st), 0);
        dictionary_mode = st.st_mode & 07777;
        ASSERT_EQ(stat((dir / "kolvane.idx").c_str(), &st), 0);
        index_mode = st.st_mode & 07777;
    };
    ToolResult result = run_tool(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(dictionary_mode, 0640u);
    EXPECT_EQ(index_mode, 0600u);
}

namespace {

// The expected message of a run of the draft at path that ended on a file.
std::string file_message(const std::string& path, const std::string& message)
{
    return "venoskal-make: " + path + ": " + message + "\n";
}

const std::string FOLDER_BUSY = "ほかのプログラムがこのフォルダーをロックしたままです（3 秒待ちました）。"
                                "kolvane.dic と kolvane.idx は書き換えていません。もう一度実行してください。";
const std::string DIC_BUSY = "ほかのプログラムが kolvane.dic をロックしたままです（3 秒待ちました）。"
                             "kolvane.dic と kolvane.idx は書き換えていません。もう一度実行してください。";
const std::string DRAFT_IS_OUTPUT = "下書きが kolvane.dic か kolvane.idx そのものです。書き込めば下書きが消えるので、"
                                    "何も書き換えていません。下書きを別の名前で保存してください。";

// Holds the folder or file at path locked (flock, LOCK_EX) as another
// program may, until let go; -1 when it cannot.
int lock_as_another(const fs::path& path)
{
    int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (holder >= 0 && flock(holder, LOCK_EX) != 0) {
        close(holder);
        return -1;
    }
    return holder;
}

}  // namespace

TEST(MakeWrite, ADraftThatIsOneOfTheFilesIsNotWrittenOver)
{
    // By its name in its folder: nothing is touched, and with --check it is
    // checked as any draft.
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> options;
        std::string message;
        int status;
    };
    const std::string draft = joined(LINES, "\n");
    const Case cases[] = {
        {"kolvane.idx", "kolvane.idx", {}, file_message("kolvane.idx", DRAFT_IS_OUTPUT), 2},
        {"kolvane.dic", "kolvane.dic", {}, file_message("kolvane.dic", DRAFT_IS_OUTPUT), 2},
        {"kolvane.dic in a folder", "dicts/kolvane.dic", {}, file_message("dicts/kolvane.dic", DRAFT_IS_OUTPUT), 2},
        {"kolvane.dic, checked only", "kolvane.dic", {"--check"}, clean_summary(6, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(std::nullopt, c.options);
        run.args.push_back(c.path);
        run.files = {{c.path, draft}};
        std::vector<std::string> left;
        std::string draft_after;
        run.inspect = [&](const fs::path& dir) {
            draft_after = read_file(dir / c.path);
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
                left.push_back(fs::relative(e.path(), dir).generic_string());
            std::sort(left.begin(), left.end());
        };
        ToolResult result = run_tool(run);
        EXPECT_BYTES(c.message, result.errors);
        EXPECT_EQ(result.status, c.status);
        EXPECT_BYTES(draft, draft_after);
        std::vector<std::string> expected = {c.path};
        if (c.path.find('/') != std::string::npos)
            expected.insert(expected.begin(), "dicts");
        EXPECT_EQ(left, expected);
    }
}

TEST(PosixMakeWrite, ADraftThatIsOneOfTheFilesThroughALinkIsNotWrittenOver)
{
    // By identity, as the folder's files are once the run holds it: both old
    // files stay, the draft and its links as they were.
    struct Case {
        const char* name;
        std::string path;
        std::function<void(const fs::path&)> link;
    };
    const std::string draft = joined(LINES, "\n");
    const Case cases[] = {
        {"kolvane.dic a hard link to the draft", "kolvane.txt",
         [](const fs::path& dir) { fs::create_hard_link(dir / "kolvane.txt", dir / "kolvane.dic"); }},
        {"kolvane.idx a hard link to the draft", "kolvane.txt",
         [](const fs::path& dir) { fs::create_hard_link(dir / "kolvane.txt", dir / "kolvane.idx"); }},
        {"kolvane.dic a symbolic link to the draft", "kolvane.txt",
         [](const fs::path& dir) { fs::create_symlink("kolvane.txt", dir / "kolvane.dic"); }},
        {"the draft a symbolic link to kolvane.idx", "mine.txt",
         [](const fs::path& dir) {
             fs::rename(dir / "kolvane.txt", dir / "kolvane.idx");
             fs::create_symlink("kolvane.idx", dir / "mine.txt");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(draft, {c.path});
        run.prepare = c.link;
        std::vector<std::pair<std::string, std::string>> left;
        run.inspect = [&](const fs::path& dir) {
            for (const fs::directory_entry& e : fs::directory_iterator(dir))
                left.push_back({e.path().filename().string(),
                                e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : read_file(e.path())});
            std::sort(left.begin(), left.end());
        };
        std::vector<std::pair<std::string, std::string>> before;
        auto set_up = run.prepare;
        run.prepare = [&](const fs::path& dir) {
            set_up(dir);
            for (const fs::directory_entry& e : fs::directory_iterator(dir))
                before.push_back({e.path().filename().string(),
                                  e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : read_file(e.path())});
            std::sort(before.begin(), before.end());
        };
        ToolResult result = run_tool(run);
        EXPECT_BYTES(file_message(c.path, DRAFT_IS_OUTPUT), result.errors);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(left, before);
    }
}

TEST(PosixMakeWrite, ADraftFromAFifoNamedAsOneOfTheFilesIsNotWrittenOver)
{
    // A FIFO has no identity to compare: its name alone tells.
    std::thread writer;
    ToolRun run = make_run_of(std::nullopt, {"kolvane.dic"});
    run.prepare = [&](const fs::path& dir) { writer = write_through_fifo(dir / "kolvane.dic", joined(LINES, "\n")); };
    bool still_a_fifo = false;
    run.inspect = [&](const fs::path& dir) { still_a_fifo = fs::is_fifo(fs::symlink_status(dir / "kolvane.dic")); };
    ToolResult result = run_tool(run);
    if (writer.joinable())
        writer.join();
    EXPECT_BYTES(file_message("kolvane.dic", DRAFT_IS_OUTPUT), result.errors);
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(still_a_fifo);
    EXPECT_EQ(result.files, (std::vector<std::string>{"kolvane.dic"}));
}

TEST(PosixMakeWrite, WhatKeepsTheFilesFromBeingWrittenIsToldAsItIs)
{
    struct Case {
        const char* name;
        std::string fault;
        std::function<void(const fs::path&)> prepare;
        std::string message;
        long file_size_limit;
    };
    const Case cases[] = {
        // A look at the draft that fails is not a change of it.
        {"the draft's name cannot be looked at", "unseen-draft", nullptr,
         "下書きが読み込めません（Input/output error）。", -1},
        {"the open draft cannot be looked at", "unseen-open-draft", nullptr,
         "下書きが読み込めません（Input/output error）。", -1},
        // A link that the user made to a folder is not replaced by a file.
        {"kolvane.dic a link to a folder", "",
         [](const fs::path& dir) {
             fs::remove(dir / "kolvane.dic");
             fs::create_directory(dir / "elsewhere");
             fs::create_directory_symlink("elsewhere", dir / "kolvane.dic");
         },
         "kolvane.dic はフォルダーへのリンクです。リンクを置き換えず、kolvane.dic と kolvane.idx は書き換えていません。", -1},
        // SIGXFSZ ignored: a write beyond the limit is an error of its own.
        {"a file size limit below the dictionary's size", "", nullptr, "辞書ファイル[kolvane.dic] に書き込めません。",
         4096},
    };
    // 70 rows of 100 bytes: 7000 bytes of dictionary.
    std::vector<std::string> large;
    for (int row = 0; row < 70; ++row)
        large.push_back(draft_line_of_size(row, 100, row));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(joined(large, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
        run.fault = c.fault;
        run.prepare = c.prepare;
        run.file_size_limit = c.file_size_limit;
        std::vector<std::string> left;
        std::string index_after;
        run.inspect = [&](const fs::path& dir) {
            for (const fs::directory_entry& e : fs::directory_iterator(dir))
                left.push_back(e.path().filename().string() + (e.is_symlink() ? " (link)" : ""));
            std::sort(left.begin(), left.end());
            index_after = read_file(dir / "kolvane.idx");
        };
        ToolResult result = run_tool(run);
        EXPECT_BYTES(file_message("kolvane.txt", c.message), result.errors);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(index_after, OLD_INDEX);
        if (c.prepare) {
            EXPECT_EQ(left, (std::vector<std::string>{"elsewhere", "kolvane.dic (link)", "kolvane.idx", "kolvane.txt"}));
        } else {
            EXPECT_EQ(result.dictionary, OLD_DICTIONARY);
            EXPECT_EQ(left, MADE_FILES);
        }
    }
}

TEST(PosixMakeWrite, WithoutBothLocksNothingIsReplaced)
{
    // Another program holds the folder or kolvane.dic past the wait, or the
    // file system keeps no locks: no run goes on without them.
    int holder = -1;
    struct Case {
        const char* name;
        std::string fault;
        std::function<void(const fs::path&)> prepare;
        std::string message;
    };
    const Case cases[] = {
        {"the folder locked by another for ever", "",
         [&](const fs::path& dir) { holder = lock_as_another(dir); }, FOLDER_BUSY},
        {"kolvane.dic locked by another for ever", "",
         [&](const fs::path& dir) { holder = lock_as_another(dir / "kolvane.dic"); }, DIC_BUSY},
        {"no lock on the folder", "refuse-lock", nullptr,
         "このフォルダーをロックできません（No locks available）。ロックなしでは kolvane.dic と kolvane.idx "
         "を書き換えません。"},
        {"no lock on kolvane.dic", "refuse-lock-2", nullptr,
         "kolvane.dic をロックできません（No locks available）。ロックなしでは kolvane.dic と kolvane.idx "
         "を書き換えません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
        run.fault = c.fault;
        run.prepare = c.prepare;
        ToolResult result = run_tool(run);
        if (c.prepare) {
            EXPECT_GE(holder, 0);
            close(holder);
        }
        expect_both_kept(result, c.message);
    }
}

TEST(PosixMakeWrite, AKolvaneDicPutInPlaceWhileItsLockWasAwaitedIsTheOneHeld)
{
    // The run has opened kolvane.dic and waits for its lock when another
    // program renames a new kolvane.dic over it and holds that: the run
    // must hold the file that the name leads to once it has its lock, so it
    // waits for the other program, and gives up.
    ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
    run.fault = "hold-lock-2";
    int holder = -1;
    bool reached = false;
    ToolResult result = run_held(
        run,
        [&](const fs::path& dir) {
            write_file(dir / "replacement", OLD_DICTIONARY);
            fs::rename(dir / "replacement", dir / "kolvane.dic");
            holder = lock_as_another(dir / "kolvane.dic");
        },
        reached);
    ASSERT_TRUE(reached);
    EXPECT_GE(holder, 0);
    close(holder);
    expect_both_kept(result, DIC_BUSY);
}

TEST(PosixMakeWrite, AFolderThatCannotBeLockedIsNotWrittenIn)
{
    // A folder that its user may write but not read cannot be opened to
    // lock it.
    ToolRun run = make_run_of(joined(LINES, "\n"), {}, OLD_DICTIONARY, OLD_INDEX);
    run.prefix = {"setpriv", "--reuid=1000", "--regid=1000", "--clear-groups"};
    run.prepare = [](const fs::path& dir) {
        for (const char* name : {"kolvane.txt", "kolvane.dic", "kolvane.idx"})
            ASSERT_EQ(chown((dir / name).c_str(), 1000, 1000), 0);
        ASSERT_EQ(chown(dir.c_str(), 1000, 1000), 0);
        ASSERT_EQ(chmod(dir.c_str(), 0300), 0);
    };
    run.inspect = [](const fs::path& dir) { fs::permissions(dir, fs::perms::owner_all); };
    expect_both_kept(run_tool(run),
                     "このフォルダーをロックできません（Permission denied）。ロックなしでは kolvane.dic と kolvane.idx "
                     "を書き換えません。");
}

namespace {

// The lines of a sound draft of its own for each number: row あ a byte
// longer for each, so that each makes a dictionary and an index of its own.
std::vector<std::string> numbered_lines(int number)
{
    return {":か;/y/", ":あ;/" + std::string(static_cast<std::size_t>(number) + 1, 'x') + "/"};
}

// Starts the command's words with more arguments in dir, its standard
// streams on /dev/null; returns its process id.
pid_t start_in(const fs::path& dir, std::vector<std::string> words, const std::vector<std::string>& more = {})
{
    words.insert(words.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_RDWR);
        if (chdir(dir.c_str()) != 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0)
            _exit(120);
        execvp(argv[0], argv.data());
        _exit(122);
    }
    return child;
}

// The exit status of a process started by start_in, or 1000 and the signal
// that ended it.
int status_of(pid_t child)
{
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::vector<std::string> venoskal_command()
{
    return command_from_environment("VENOSKAL_COMMAND", tool_binary());
}

// What a folder holds after runs: its kolvane.dic and kolvane.idx, and the
// names in it.
struct FolderAfter {
    std::string dictionary;
    std::string index;
    std::vector<std::string> names;
};

FolderAfter folder_after(const fs::path& dir)
{
    FolderAfter after{read_file(dir / "kolvane.dic"), read_file(dir / "kolvane.idx"), {}};
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        after.names.push_back(e.path().filename().string());
    std::sort(after.names.begin(), after.names.end());
    return after;
}

// A run of venoskal-make among others: the dictionary its draft makes and
// how it ended.
struct RaceRun {
    std::string dictionary;
    int status;
};

// Expects the pair in the folder to agree (venoskal, on a copy of the
// dictionary, ends with 71 and writes the same index) and to be the pair of
// a run that ended with 0, or where none did, the one that stood before;
// every run to have ended with 0 or 2, and no new file to be left.
void expect_one_runs_pair(const FolderAfter& after, const std::vector<RaceRun>& runs,
                          const std::string& dictionary_before, const std::vector<std::string>& names)
{
    ToolResult check = venoskal_on(after.dictionary);
    EXPECT_EQ(check.status, 71) << "venoskal refuses the dictionary left";
    EXPECT_BYTES(check.index.value_or("(none)"), after.index);
    std::vector<std::string> possible;
    for (const RaceRun& run : runs) {
        EXPECT_TRUE(run.status == 0 || run.status == 2) << run.status;
        if (run.status == 0)
            possible.push_back(run.dictionary);
    }
    if (possible.empty())
        possible.push_back(dictionary_before);
    EXPECT_NE(std::find(possible.begin(), possible.end(), after.dictionary), possible.end())
        << "the dictionary left is no successful run's";
    EXPECT_EQ(after.names, names);
}

// A fresh folder under the temporary one.
fs::path race_folder()
{
    std::string pattern = (fs::temp_directory_path() / "venoskal-race-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

TEST(PosixMakeRace, ARunSlowedBetweenItsRenamesIsNeverInterleavedWithAnother)
{
    // The first run's second rename is delayed 5 seconds; a second run
    // starts once the first's dictionary is in place. It may not put its
    // own pair in place meanwhile, nor half of it.
#if VENOSKAL_UNDER_QEMU
    GTEST_SKIP() << "strace cannot follow a process under QEMU";
#endif
    const std::vector<std::string> before = numbered_lines(0);
    const std::vector<std::string> first = numbered_lines(1);
    const std::vector<std::string> second = numbered_lines(2);
    ToolRun run = make_run_of(joined(first, "\n"), {}, made_dictionary(before), venoskals_index(made_dictionary(before)));
    run.files.push_back({"second.txt", joined(second, "\n")});
    // (LeakSanitizer, in a sanitized build, cannot run under a tracer.)
    const char* asan = std::getenv("ASAN_OPTIONS");
    run.prefix = {"env", "ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":detect_leaks=0",
                  "strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=rename:delay_enter=5000000:when=2"};
    std::thread starter;
    int second_status = -1;
    run.prepare = [&](const fs::path& dir) {
        starter = std::thread([&, dir] {
            const std::string first_dictionary = made_dictionary(first);
            for (int waited = 0; read_file(dir / "kolvane.dic") != first_dictionary && waited < 30000; ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            second_status = status_of(start_in(dir, make_command(), {"second.txt"}));
        });
    };
    FolderAfter after;
    run.inspect = [&](const fs::path& dir) {
        starter.join();
        after = folder_after(dir);
    };
    ToolResult result = run_tool(run);
    EXPECT_EQ(result.status, 0);
    expect_one_runs_pair(after, {{made_dictionary(first), result.status}, {made_dictionary(second), second_status}},
                         made_dictionary(before), {"kolvane.dic", "kolvane.idx", "kolvane.txt", "second.txt"});
}

TEST(PosixMakeRace, ManyRunsAtOnceLeaveOneRunsPair)
{
    // Runs of venoskal-make on drafts of their own and of venoskal, all at
    // once in one folder: without another holder of the folder's lock; with
    // one that lets go after the wait of the first venoskal runs, which go
    // on without it while the venoskal-make runs take it in turn; and with
    // one that never lets go, where no venoskal-make run writes anything.
    constexpr int MAKE_RUNS = 12;
    constexpr int VENOSKAL_RUNS = 4;
    enum Holder { NONE, FOR_A_WHILE, FOR_EVER };
    const Holder rounds[] = {NONE, NONE, NONE, FOR_A_WHILE, FOR_A_WHILE, FOR_EVER};
    const std::string before = made_dictionary(numbered_lines(0));
    const std::string before_index = venoskals_index(before);
    int round_number = 0;
    for (Holder holding : rounds) {
        SCOPED_TRACE("round " + std::to_string(++round_number));
        const fs::path dir = race_folder();
        write_file(dir / "kolvane.dic", before);
        write_file(dir / "kolvane.idx", before_index);
        std::vector<std::string> names = {"kolvane.dic", "kolvane.idx"};
        for (int k = 1; k <= MAKE_RUNS; ++k) {
            write_file(dir / ("draft" + std::to_string(k) + ".txt"), joined(numbered_lines(k), "\n"));
            names.push_back("draft" + std::to_string(k) + ".txt");
        }
        std::sort(names.begin(), names.end());
        int holder = holding == NONE ? -1 : lock_as_another(dir);
        std::vector<pid_t> venoskal_runs;
        std::vector<pid_t> make_runs;
        for (int k = 0; k < VENOSKAL_RUNS / 2; ++k)
            venoskal_runs.push_back(start_in(dir, venoskal_command()));
        if (holding == FOR_A_WHILE)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int k = 1; k <= MAKE_RUNS; ++k) {
            make_runs.push_back(start_in(dir, make_command(), {"draft" + std::to_string(k) + ".txt"}));
            if (k == MAKE_RUNS / 2)
                for (int v = 0; v < VENOSKAL_RUNS / 2; ++v)
                    venoskal_runs.push_back(start_in(dir, venoskal_command()));
        }
        if (holding == FOR_A_WHILE) {
            // Past the first venoskal runs' wait, within the others'.
            std::this_thread::sleep_for(std::chrono::milliseconds(2750));
            close(holder);
        }
        std::vector<RaceRun> runs;
        for (int k = 1; k <= MAKE_RUNS; ++k)
            runs.push_back({made_dictionary(numbered_lines(k)), status_of(make_runs[static_cast<std::size_t>(k - 1)])});
        for (pid_t run : venoskal_runs) {
            int status = status_of(run);
            EXPECT_TRUE(status == 71 || status == 0) << status;
        }
        if (holding == FOR_EVER) {
            close(holder);
            for (const RaceRun& run : runs)
                EXPECT_EQ(run.status, 2);
        }
        expect_one_runs_pair(folder_after(dir), runs, before, names);
        fs::remove_all(dir);
    }
}

TEST(PosixMakeRace, VenoskalGoneOnWithoutTheFolderLockPutsNoIndexAfterANewPair)
{
    // Another program holds the folder's lock: venoskal goes on without it
    // after its wait, and is held just before its rename. Meanwhile the lock
    // is let go and venoskal-make runs: it must wait for venoskal, whose
    // index, of the old dictionary, would otherwise land after the new pair.
    const std::vector<std::string> before = numbered_lines(0);
    const std::vector<std::string> draft = numbered_lines(1);
    ToolRun run;
    run.dictionary = made_dictionary(before);
    run.index = OLD_INDEX;
    run.files = {{"kolvane.txt", joined(draft, "\n")}};
    run.fault = "hold-rename";
    int holder = -1;
    run.prepare = [&](const fs::path& dir) { holder = lock_as_another(dir); };
    pid_t maker = -1;
    bool reached = false;
    FolderAfter after;
    int make_status = -1;
    run.inspect = [&](const fs::path& dir) {
        if (maker > 0)
            make_status = status_of(maker);
        after = folder_after(dir);
    };
    ToolResult result = run_held(
        run,
        [&](const fs::path& dir) {
            close(holder);
            maker = start_in(dir, make_command());
            // venoskal-make waits for kolvane.dic, which it opens only to
            // hold it, or has ended.
            for (int waited = 0; waited < 30000; ++waited) {
                siginfo_t info{};
                if (waitid(P_PID, static_cast<id_t>(maker), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                    info.si_pid == maker)
                    break;
                bool holds = false;
                std::error_code error;
                for (const fs::directory_entry& fd :
                     fs::directory_iterator("/proc/" + std::to_string(maker) + "/fd", error))
                    holds = holds || fs::read_symlink(fd.path(), error) == dir / "kolvane.dic";
                if (holds)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        reached);
    ASSERT_TRUE(reached);
    EXPECT_EQ(result.status, 71);
    EXPECT_EQ(make_status, 0);
    expect_one_runs_pair(after, {{made_dictionary(draft), make_status}}, made_dictionary(before),
                         {"kolvane.dic", "kolvane.idx", "kolvane.txt"});
}
