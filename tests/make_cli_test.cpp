// venoskal-make's command line and the files it cannot read, through the
// real binary: standard output carries only the help and the version.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/dictionary.h"
#include "support/index_runs.h"
#include "support/make_runs.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

// The two usage lines, written to standard error after each usage error's own message and used
// again as the first lines of HELP.
const std::string USAGE =
    "USAGE: venoskal-make [-c|--check] [--statistics] [--column-unit=UNIT] [--stdin-filename=NAME] [DRAFT|-]\n"
    "       venoskal-make --lsp\n";
// A one-line draft with no fault, so a run that stops at its command line leaves it as the only
// file, and any message comes from the arguments alone.
const std::string SOUND = ":あ;/x/\n";
// The units of --column-unit, as a usage error names them.
const std::string UNITS = "display, byte, utf16 or char";

// The help as a user reads it: its usage line the one a usage error shows,
// then every option.
const std::string HELP = USAGE +
                         "Makes kolvane.dic and kolvane.idx, beside DRAFT (by default kolvane.txt),\n"
                         "from that UTF-8 draft when none of its lines has a fault: its lines in the\n"
                         "order of the rows, converted to CP932 with CR LF line ends, each checked as\n"
                         "venoskal checks it. Otherwise reports every fault, each as\n"
                         "FILE:LINE:COLUMN: error: MESSAGE, and writes nothing.\n"
                         "\n"
                         "  -c, --check          check the draft only; write nothing\n"
                         "  --statistics         tell how full each row is, its lines and bytes\n"
                         "                       against its limit\n"
                         "  --column-unit=UNIT   count columns in UNIT: display (the default: a tab\n"
                         "                       to the next multiple of 8, a wide character 2),\n"
                         "                       byte (UTF-8 bytes), utf16 (UTF-16 units) or char\n"
                         "                       (characters)\n"
                         "  -                    read the draft from standard input; check it only\n"
                         "  --stdin-filename=NAME  name the draft read from standard input NAME in\n"
                         "                       the reports\n"
                         "  --lsp                serve an editor as a language server on standard\n"
                         "                       input and output (status 0 after shutdown, else 1)\n"
                         "  -h, --help           show this help\n"
                         "  --version            show the version\n"
                         "  --                   take what follows as DRAFT, even if it begins with -\n"
                         "\n"
                         "Exit status: 0 written (with --check: no fault); 1 faults found, nothing\n"
                         "written; 2 a usage error, or a file that cannot be read or written.\n"
                         "See the manual, venoskal-make(1).\n";

}  // namespace

// Each way of asking for help or the version puts that text on standard output alone and exits 0,
// with kolvane.txt still the only file: nothing is made, although the draft is sound.
TEST(MakeCommandLine, HelpAndVersionOnStandardOutput)
{
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {{"--help"}, HELP},
        {{"-h"}, HELP},
        // Answered before anything else is looked at.
        {{"-c", "--help", "-x"}, HELP},
        {{"--version"}, "venoskal-make " VENOSKAL_TEST_VERSION "\n"},
    };
    for (const Case& c : cases) {
        // The first argument names a failing case, so the third case shows as -c even though
        // --help is what it tests.
        SCOPED_TRACE(c.args.front());
        ToolResult result = run_tool(make_run_of(SOUND, c.args));
        EXPECT_BYTES(c.output, result.output);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(result.status, 0);
        // Neither kolvane.dic nor kolvane.idx appears beside the draft.
        EXPECT_EQ(result.files, (std::vector<std::string>{"kolvane.txt"}));
    }
}

// Every argument the tool refuses gives its message, then USAGE, on standard error, with nothing
// on standard output, status 2, and no file written.
TEST(MakeCommandLine, WhatItDoesNotTakeIsAUsageError)
{
    struct Case {
        std::vector<std::string> args;
        std::string errors;
    };
    // "-ch" is refused whole rather than read as -c and -h. A bare --column-unit takes the next
    // argument as its unit, so kolvane.txt becomes the unknown unit. An empty unit shows as two
    // spaces after the colon.
    const Case cases[] = {
        {{"-x"}, "Illegal Option: -x\n"},
        {{"-ch"}, "Illegal Option: -ch\n"},
        {{"--check=yes"}, "Illegal Option: --check=yes\n"},
        // A unit that is missing or not one: which units there are.
        {{"--column-unit=column"}, "Unknown Unit: column (--column-unit takes one of " + UNITS + ")\n"},
        {{"--column-unit="}, "Unknown Unit:  (--column-unit takes one of " + UNITS + ")\n"},
        {{"--column-unit"}, "Missing Unit: --column-unit takes one of " + UNITS + "\n"},
        {{"--column-unit", "kolvane.txt"}, "Unknown Unit: kolvane.txt (--column-unit takes one of " + UNITS + ")\n"},
        {{"--column-unitx=byte"}, "Illegal Option: --column-unitx=byte\n"},
        {{"-", "--stdin-filename"}, "Missing Name: --stdin-filename takes the name that reports give the draft\n"},
        {{"--stdin-filename=a.txt", "kolvane.txt"},
         "Extra Argument: --stdin-filename names only a draft read from standard input (-)\n"},
        {{"--stdin-filename=a.txt"},
         "Extra Argument: --stdin-filename names only a draft read from standard input (-)\n"},
        {{"kolvane.txt", "more.txt"}, "Extra Argument: more.txt\n"},
        // The language server takes nothing else.
        {{"--lsp", "kolvane.txt"}, "Illegal Option: --lsp\n"},
        {{"-c", "--lsp"}, "Illegal Option: --lsp\n"},
        // Shown as it was typed, its controls made visible.
        {{"-\x1b[31m"}, "Illegal Option: -␛[31m\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        ToolResult result = run_tool(make_run_of(SOUND, c.args));
        // Each expected message is followed by the same usage text, so no usage error prints a
        // shorter or different one.
        EXPECT_BYTES(c.errors + USAGE, result.errors);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.files, (std::vector<std::string>{"kolvane.txt"}));
    }
}

// The draft comes from the default kolvane.txt, a path, a name after --, or a name that is not
// UTF-8, and neither output file is made in any case.
TEST(MakeCommandLine, TheDraftNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Names and contents of the files created in the run's directory before the run; an empty
        // list leaves the directory without a draft.
        std::vector<std::pair<std::string, std::string>> files;
        std::string errors;
        int status;
    };
    // An absent draft gives status 2 and the system's reason in parentheses. A draft in a folder
    // is named by its path in each fault line, while faults_summary(1, 0) is the same as for the
    // default name.
    const Case cases[] = {
        {"no draft", {}, {}, "venoskal-make: kolvane.txt: 下書きが開けません（No such file or directory）。\n", 2},
        {"a draft in a folder: its path in the report, not in the summary",
         {"-c", "dicts/mine.txt"},
         {{"dicts/mine.txt", ":あ;/x\n"}},
         "dicts/mine.txt:1:6: error: " + said(reason::CLOSING_SLASH) + "\n" + faults_summary(1, 0),
         1},
        {"a draft whose name begins with -, after --",
         {"-c", "--", "-c"},
         {{"-c", SOUND}},
         clean_summary(1, 0),
         0},
        {"a name of another encoding, shown with U+FFFD",
         {"-c", "\xff.txt"},
         {},
         "venoskal-make: �.txt: 下書きが開けません（No such file or directory）。\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // std::nullopt prepares no kolvane.txt, so only the files of the case exist when the tool
        // starts.
        ToolRun run = make_run_of(std::nullopt, c.args);
        run.files = c.files;
        ToolResult result = run_tool(run);
        EXPECT_BYTES(c.errors, result.errors);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, "");
        // No dictionary or index follows, whether the run failed, found faults, or only checked
        // with -c.
        EXPECT_FALSE(result.dictionary.has_value());
        EXPECT_FALSE(result.index.has_value());
    }
}

TEST(MakeCommandLine, ADraftFromStandardInputIsCheckedOnly)
{
    // Beside a sound kolvane.txt, which is not read: what standard input
    // holds is checked, named as --stdin-filename says, and nothing is
    // written, with --check or without.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string errors;
        int status;
    };
    // The second line, with CR LF, lacks its closing slash. Its fault is at column 6, the y: ':'
    // is column 1, wide い takes 2 and 3, ';' is 4, '/' is 5.
    const std::string faulty = SOUND + ":い;/y\r\n";
    // In the last case a sound input without --check gives the summary for a check, not for a
    // write, and status 0.
    const Case cases[] = {
        {"faults, named -", {"-"}, faulty,
         "-:2:6: error: " + said(reason::CLOSING_SLASH) +
             "\nvenoskal-make: エラー 1 件、警告 0 件。kolvane.dic と kolvane.idx は書き換えていません。\n",
         1},
        {"faults, named for the file they come from", {"--stdin-filename=dicts/mine.txt", "-"}, faulty,
         "dicts/mine.txt:2:6: error: " + said(reason::CLOSING_SLASH) +
             "\nvenoskal-make: エラー 1 件、警告 0 件。kolvane.dic と kolvane.idx は書き換えていません。\n",
         1},
        {"the name as the next argument", {"-c", "--stdin-filename", "staged.txt", "-"}, faulty,
         "staged.txt:2:6: error: " + said(reason::CLOSING_SLASH) +
             "\nvenoskal-make: エラー 1 件、警告 0 件。kolvane.dic と kolvane.idx は書き換えていません。\n",
         1},
        {"sound, without --check: checked only", {"-"}, SOUND + ":い;/y/\r\n",
         "venoskal-make: エラーはありません（2 行、警告 0 件）。\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An old dictionary and index lie beside a sound kolvane.txt. The checks after the run
        // show that neither changed and that no other file was added.
        ToolRun run = make_run_of(SOUND, c.args, OLD_DICTIONARY, OLD_INDEX);
        run.input = c.input;
        ToolResult result = run_tool(run);
        EXPECT_BYTES(c.errors, result.errors);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.dictionary, OLD_DICTIONARY);
        EXPECT_EQ(result.index, OLD_INDEX);
        EXPECT_EQ(result.files, MADE_FILES);
    }
}

// A directory named kolvane.txt fails at reading, not at opening: the message is the one for a
// draft that cannot be read, with the system's reason, and the status is 2.
TEST(PosixMakeCommandLine, ADraftThatCannotBeRead)
{
    ToolRun run = make_run_of(std::nullopt);
    // The prepare step receives the run's directory and replaces the draft with a directory of the
    // same name.
    run.prepare = [](const fs::path& dir) { fs::create_directory(dir / "kolvane.txt"); };
    ToolResult result = run_tool(run);
    EXPECT_BYTES("venoskal-make: kolvane.txt: 下書きが読み込めません（Is a directory）。\n", result.errors);
    EXPECT_EQ(result.status, 2);
}

namespace {

// The only line expected on standard error when working memory fails, naming the draft.
const std::string NO_MEMORY = "venoskal-make: kolvane.txt: 作業用のメモリーを確保できません。\n";

// A run that could not have its memory: its message alone, status 2, and
// the old files as they were.
void expect_no_memory(const ToolResult& result)
{
    EXPECT_BYTES(NO_MEMORY, result.errors);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.dictionary, OLD_DICTIONARY);
    EXPECT_EQ(result.index, OLD_INDEX);
    EXPECT_EQ(result.files, MADE_FILES);
}

}  // namespace

TEST(PosixMakeCommandLine, WorkingMemoryThatCannotBeHadEndsWithStatusTwo)
{
    // Both making and checking are tried, since a memory failure must leave the old files alone in
    // either mode.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"--check"}}) {
        SCOPED_TRACE(args.empty() ? "making" : "checking");
        ToolRun run = make_run_of(SOUND, args, OLD_DICTIONARY, OLD_INDEX);
        // The fault named "no-memory" is set for this run; whatever the runner does with it, the
        // outcome must be the one expect_no_memory checks.
        run.fault = "no-memory";
        expect_no_memory(run_tool(run));
    }
}

TEST(PosixMakeCommandLine, AnAddressSpaceTooSmallIsNeverTakenForSuccess)
{
#if defined(__SANITIZE_ADDRESS__) || VENOSKAL_UNDER_QEMU
    GTEST_SKIP() << "the sanitizers and QEMU reserve more address space than the limits tried here";
#endif
    // From a limit under which the run has all it needs down to one under
    // which the system cannot start it: each run does its work, or says
    // that its memory cannot be had (status 2, the old files kept), or is
    // not started at all (127, from the loader).
    int refused = 0;
    // From 32000 down to 6000 KiB in steps of 1000 gives 27 limits. Each limit is tried making and
    // checking, 54 runs in all.
    for (long kilobytes = 32000; kilobytes >= 6000; kilobytes -= 1000) {
        for (bool check_only : {false, true}) {
            SCOPED_TRACE(std::to_string(kilobytes) + (check_only ? " KiB, checking" : " KiB, making"));
            ToolRun run = make_run_of(SOUND, check_only ? std::vector<std::string>{"--check"} : std::vector<std::string>{},
                                      OLD_DICTIONARY, OLD_INDEX);
            // The limit is given in bytes: 6000 KiB, for example, becomes 6144000.
            run.memory_limit = kilobytes * 1024;
            ToolResult result = run_tool(run);
            // Status 0 must still carry the right summary and dictionary, so that a run cut short
            // never passes as a success.
            if (result.status == 0) {
                EXPECT_BYTES(check_only ? clean_summary(1, 0) : written_summary(1, 0), result.errors);
                // Making writes the dictionary of the one sound line; checking keeps the old one.
                EXPECT_EQ(result.dictionary, check_only ? OLD_DICTIONARY : made_dictionary({":あ;/x/"}));
            } else if (result.status == 2) {
                expect_no_memory(result);
                ++refused;
            } else {
                // Any status other than 0, 2 or 127 fails here, with the run's standard error
                // printed beside it.
                EXPECT_EQ(result.status, 127) << result.errors;
                EXPECT_EQ(result.dictionary, OLD_DICTIONARY);
                EXPECT_EQ(result.index, OLD_INDEX);
            }
        }
    }
    // refused counts the runs that reported no memory. At least one is needed, or no limit tried
    // reached the tool's own allocation and the loop proved nothing.
    EXPECT_GT(refused, 0) << "no limit tried made the run's memory fail";
}

TEST(PosixMakeCommandLine, AnAnswerThatCannotBeWrittenIsTrouble)
{
    // Standard output full: the help or the version did not reach it.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        ToolRun run = make_run_of(SOUND, {option});
        // Standard output is the full device, so writing the help or the version fails. The run
        // must exit 2 with standard error empty and still make no file.
        run.output = Stdout::DevFull;
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(result.files, (std::vector<std::string>{"kolvane.txt"}));
    }
}
