// What the tests of the index's replacement share: a dictionary of one line,
// the index it makes, and a run held in the middle by the fault shim.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/tool_runner.h"

// The bytes of the index that stands before a run.
extern const std::string OLD_INDEX;

// One line of row え (66): rows 1 to 65 and 67 to 69 are reported empty.
extern const std::string DICTIONARY;
extern const std::string WARNINGS;

// The index of DICTIONARY.
std::string expected_index();

// What a run that ends as it should leaves in its folder.
extern const std::vector<std::string> DICTIONARY_AND_INDEX;

// Lets every user into the test's folder (0755), as the tests that run the
// tool as another user need.
void make_enterable(const std::filesystem::path& dir);

// Runs a shell command (as root, in the test) and fails the test if it fails.
void shell(const std::string& command);

// Runs the tool with a hold-* fault and calls while_held on its folder while
// the held call waits, then lets the call go on. reached tells whether the
// tool got to the call at all.
ToolResult run_held(ToolRun run, const std::function<void(const std::filesystem::path&)>& while_held,
                    bool& reached);
