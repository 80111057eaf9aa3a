// The draft's path split into its folder and its name, and the folder
// entered, as venoskal-make does before it writes beside the draft.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "draft/draft_file.h"

namespace fs = std::filesystem;

TEST(PosixDraftFile, TheFolderOfTheDraftIsEntered)
{
    const fs::path start = fs::current_path();
    const fs::path top = fs::temp_directory_path() / ("venoskal-folder-" + std::to_string(::getpid()));
    fs::create_directories(top / "dicts" / "mine");
    struct Case {
        std::string path;
        std::string name;
        // The folder entered, from top; "/" for the root folder.
        std::string folder;
    };
    const Case cases[] = {
        {"kolvane.txt", "kolvane.txt", "."},
        {"dicts/kolvane.txt", "kolvane.txt", "dicts"},
        {"dicts/mine/draft.txt", "draft.txt", "dicts/mine"},
        {"/kolvane.txt", "kolvane.txt", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        fs::current_path(top);
        EXPECT_EQ(std::string(base_name(c.path.c_str())), c.name);
        ASSERT_TRUE(enter_folder_of(c.path.c_str()));
        fs::path expected = c.folder == "/" ? fs::path("/") : fs::canonical(top / c.folder);
        EXPECT_EQ(fs::current_path(), expected);
    }
    fs::current_path(top);
    EXPECT_FALSE(enter_folder_of("missing/kolvane.txt"));
    fs::current_path(start);
    fs::remove_all(top);
}
