// What venoskal-make writes: kolvane.dic in row order and the index that
// venoskal writes for it, beside the draft, each replaced whole; and what a
// failure leaves: both files as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "support/dictionary.h"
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
