// venoskal-make's command line and the files it cannot read, through the
// real binary: standard output carries only the help and the version.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/dictionary.h"
#include "support/make_runs.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string USAGE = "USAGE: venoskal-make [-c|--check] [--column-unit=display|byte|utf16] [DRAFT]\n"
                          "       venoskal-make --lsp\n";
const std::string SOUND = ":あ;/x/\n";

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
                         "  --column-unit=UNIT   count columns in UNIT: display (the default: a tab\n"
                         "                       to the next multiple of 8, a wide character 2),\n"
                         "                       byte (UTF-8 bytes) or utf16 (UTF-16 units)\n"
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
        SCOPED_TRACE(c.args.front());
        ToolResult result = run_tool(make_run_of(SOUND, c.args));
        EXPECT_BYTES(c.output, result.output);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.files, (std::vector<std::string>{"kolvane.txt"}));
    }
}

TEST(MakeCommandLine, WhatItDoesNotTakeIsAUsageError)
{
    struct Case {
        std::vector<std::string> args;
        std::string errors;
    };
    const Case cases[] = {
        {{"-x"}, "Illegal Option: -x\n"},
        {{"-ch"}, "Illegal Option: -ch\n"},
        {{"--check=yes"}, "Illegal Option: --check=yes\n"},
        {{"--column-unit=column"}, "Illegal Option: --column-unit=column\n"},
        {{"--column-unit"}, "Illegal Option: --column-unit\n"},
        {{"--column-unit", "char"}, "Illegal Option: char\n"},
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
        EXPECT_BYTES(c.errors + USAGE, result.errors);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.files, (std::vector<std::string>{"kolvane.txt"}));
    }
}

TEST(MakeCommandLine, TheDraftNamed)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> files;
        std::string errors;
        int status;
    };
    const Case cases[] = {
        {"no draft", {}, {}, "venoskal-make: kolvane.txt: 下書きが開けません（No such file or directory）。\n", 2},
        {"a draft in a folder: its path in the report",
         {"-c", "dicts/mine.txt"},
         {{"dicts/mine.txt", ":あ;/x\n"}},
         "dicts/mine.txt:1:6: error: " + said(reason::CLOSING_SLASH) +
             "\nvenoskal-make: dicts/mine.txt: エラー 1 件、警告 0 件。kolvane.dic と kolvane.idx は書き換えていません。\n",
         1},
        {"a draft whose name begins with -, after --",
         {"-c", "--", "-c"},
         {{"-c", SOUND}},
         "venoskal-make: -c: エラーはありません（1 行、警告 0 件）。\n",
         0},
        {"a name of another encoding, shown with U+FFFD",
         {"-c", "\xff.txt"},
         {},
         "venoskal-make: �.txt: 下書きが開けません（No such file or directory）。\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run = make_run_of(std::nullopt, c.args);
        run.files = c.files;
        ToolResult result = run_tool(run);
        EXPECT_BYTES(c.errors, result.errors);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, "");
        EXPECT_FALSE(result.dictionary.has_value());
        EXPECT_FALSE(result.index.has_value());
    }
}

TEST(PosixMakeCommandLine, ADraftThatCannotBeRead)
{
    ToolRun run = make_run_of(std::nullopt);
    run.prepare = [](const fs::path& dir) { fs::create_directory(dir / "kolvane.txt"); };
    ToolResult result = run_tool(run);
    EXPECT_BYTES("venoskal-make: kolvane.txt: 下書きが読み込めません（Is a directory）。\n", result.errors);
    EXPECT_EQ(result.status, 2);
}
