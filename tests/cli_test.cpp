// The command line, the dictionary file, the closing confirmation and the
// exit status, through the real binary.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/dictionary.h"
#include "support/tool_runner.h"

namespace fs = std::filesystem;

namespace {

const std::string OLD_INDEX = "an index from an earlier run";

}  // namespace

TEST(CommandLine, IllegalFirstArgumentEndsTheRunBeforeTheDictionaryIsOpened)
{
    const char* const illegal[] = {"-M", "/m", "--m", "m", "-mm", "-m ", "", "-", "-x"};
    for (const char* arg : illegal) {
        SCOPED_TRACE(arg);
        for (bool with_dictionary : {true, false}) {
            ToolRun run;
            if (with_dictionary)
                run.dictionary = entry(":あ;/x/");
            run.args = {arg, "-m"};
            run.index = OLD_INDEX;
            expect_refused(run, message::illegal_option(arg));
        }
    }
}

TEST(CommandLine, ListingOnlyWithDashM)
{
    const std::string dictionary = entry(":あ;/x/");
    const std::vector<std::int64_t> sizes = sizes_of({{69, 9}});
    const std::vector<std::int64_t> starts = starts_of(sizes);
    const std::string plain = empty_rows(1, 69) + confirmation();
    const std::string listed = empty_rows(1, 69) + listing(starts, sizes) + confirmation();

    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    const Case cases[] = {
        {{}, plain},
        {{"-m"}, listed},
        {{"-m", "-x", "more"}, listed},
    };
    for (const Case& c : cases) {
        ToolRun run;
        run.dictionary = dictionary;
        run.args = c.args;
        ToolResult result = run_tool(run);
        EXPECT_BYTES(c.output, result.output);
        EXPECT_EQ(result.status, 71);
        EXPECT_BYTES(index_bytes(starts, sizes), result.index.value_or("(none)"));
    }
}

TEST(DictionaryFile, MissingOrUnreadableLeavesTheIndexAlone)
{
    // A dictionary that cannot be read is a failure, never an empty one.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
        std::string output;
    };
    const Case cases[] = {
        {"missing", nullptr, message::DIC_OPEN},
        {"a link to nothing",
         [](const fs::path& dir) { fs::create_symlink("no-such-file", dir / "kolvane.dic"); }, message::DIC_OPEN},
        // POSIX opens a directory and fails to read it; Windows cannot open it.
        {"a directory: opened, but not readable",
         [](const fs::path& dir) { fs::create_directory(dir / "kolvane.dic"); },
         tool_is_windows() ? message::DIC_OPEN : message::DIC_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.index = OLD_INDEX;
        run.prepare = c.prepare;
        expect_refused(run, c.output);
    }
}

TEST(PosixExitStatus, OutputThatCannotBeWritten)
{
    // A success whose output fails is 255, a failure stays 0, and the index
    // is the new one or the old one, whole. With standard output closed, the
    // dictionary is given its descriptor and keeps it until the index is in
    // place, and what was printed before waits in the stream's buffer. These
    // cases would catch output that reached the index or the dictionary.
    const std::string sound = entry(":あ;/x/");
    const std::string new_index = index_for_sizes(sizes_of({{69, 9}}));
    struct Case {
        const char* name;
        Stdout output;
        std::optional<std::string> dictionary;
        std::vector<std::string> args;
        int status;
        std::string index;
    };
    const Case cases[] = {
        {"the confirmation on a full device", Stdout::DevFull, sound, {}, 255, new_index},
        {"the listing and the confirmation on a full device", Stdout::DevFull, sound, {"-m"}, 255, new_index},
        {"no dictionary, on a full device", Stdout::DevFull, std::nullopt, {}, 0, OLD_INDEX},
        {"a bad line, on a full device", Stdout::DevFull, entry("x"), {}, 0, OLD_INDEX},
        {"the listing and the confirmation, output closed", Stdout::Closed, sound, {"-m"}, 255, new_index},
        {"warnings and the confirmation, output closed", Stdout::Closed, sound, {}, 255, new_index},
        {"no dictionary, output closed", Stdout::Closed, std::nullopt, {}, 0, OLD_INDEX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun run;
        run.dictionary = c.dictionary;
        run.args = c.args;
        run.index = OLD_INDEX;
        run.output = c.output;
        ToolResult result = run_tool(run);
        EXPECT_EQ(result.status, c.status);
        EXPECT_BYTES(c.index, result.index.value_or("(none)"));
    }
}
