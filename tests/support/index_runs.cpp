/*
 * Provides shared fixtures for tests that replace the index, and run_held, which lets a test act
 * on the folder while the fault shim holds the tool in mid-call. run_held wraps the run's prepare
 * step so that a helper thread starts polling once the folder is set up. The helper and the shim
 * hand off through two marker files.
 */
#include "support/index_runs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/dictionary.h"

namespace fs = std::filesystem;

const std::string OLD_INDEX = "OLD";

const std::string DICTIONARY = entry(":え;/x/");
const std::string WARNINGS = empty_rows(1, 66) + empty_rows(67, 70);

std::string expected_index()
{
    return index_for_sizes(sizes_of({{66, 9}}));
}

const std::vector<std::string> DICTIONARY_AND_INDEX = {"kolvane.dic", "kolvane.idx"};

void make_enterable(const fs::path& dir)
{
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
}

void shell(const std::string& command)
{
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

ToolResult run_held(ToolRun run, const std::function<void(const fs::path&)>& while_held, bool& reached)
{
    std::atomic<bool> over{false};
    std::thread helper;
    // The caller's own prepare step is kept and run first, so its files are in place before the
    // helper starts.
    auto set_up = run.prepare;
    reached = false;
    run.prepare = [&](const fs::path& dir) {
        if (set_up)
            set_up(dir);
        // The helper polls every millisecond for shim-held. Removing it, calling while_held and
        // then creating shim-go is the handshake that lets the held call go on. The over flag
        // stops the thread if the tool ends without reaching the call.
        helper = std::thread([&, dir] {
            while (!over) {
                if (fs::exists(dir / "shim-held")) {
                    fs::remove(dir / "shim-held");
                    while_held(dir);
                    reached = true;
                    std::ofstream(dir / "shim-go").close();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    };
    ToolResult result = run_tool(run);
    // over is set before the join, so a helper that is still polling leaves its loop. helper is
    // joinable only if prepare ran.
    over = true;
    if (helper.joinable())
        helper.join();
    return result;
}
