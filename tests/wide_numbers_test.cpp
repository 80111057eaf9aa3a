// Offsets, sizes and line numbers past what 32 bits hold, in the reports that
// show them, printed by the tool's routines in a driver of their own
// (support/wide_numbers.cpp): the one built beside the tests, or the command
// in VENOSKAL_WIDE_NUMBERS_COMMAND, such as a Windows build run through Wine.
#include <gtest/gtest.h>

#include "support/dictionary.h"
#include "support/tool_runner.h"

TEST(WideNumbers, ReportsAndListingPrintThemWhole)
{
    const std::int64_t five_billion = 5'000'000'000;
    const std::vector<std::int64_t> sizes = sizes_of({{0, five_billion}});
    struct Case {
        const char* driver_case;
        std::string output;
    };
    const Case cases[] = {
        {"row-size-0", last_row_size_report(0, five_billion)},         // [4999934465バイト]
        {"row-size-69", last_row_size_report(69, 4'294'967'296 + 9)},  // [4294901770バイト]
        {"line-number", format_report(3'000'000'000, "x\r\n", reason::START_MARK)},
        {"listing", listing(starts_of(sizes), sizes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver_case);
        ToolRun run;
        run.command = command_from_environment("VENOSKAL_WIDE_NUMBERS_COMMAND", VENOSKAL_WIDE_NUMBERS);
        run.args = {c.driver_case};
        ToolResult result = run_tool(run);
        EXPECT_BYTES(c.output, result.output);
        EXPECT_EQ(result.status, 0);
    }
}
