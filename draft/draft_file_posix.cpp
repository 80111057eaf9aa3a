// POSIX paths are bytes, which venoskal-make takes for UTF-8: they go to the
// system as they are.
#include "draft/draft_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

// POSIX argv are bytes that are already taken for UTF-8, so they are returned unchanged and argc
// is not needed.
char** arguments_in_utf8(int, char* argv[])
{
    return argv;
}

std::FILE* open_draft(const char* path)
{
    return std::fopen(path, "rb");
}

std::FILE* open_standard_input()
{
    return stdin;
}

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool enter_folder_of(const char* path)
{
    const char* name = base_name(path);
    // With no slash, the file is already in the working folder, so nothing changes.
    if (name == path)
        return true;
    // "/kolvane.txt" is in the root folder.
    std::string folder(path, name == path + 1 ? 1 : static_cast<std::size_t>(name - path - 1));
    return chdir(folder.c_str()) == 0;
}

bool same_file_name(const char* name, const char* other)
{
    return std::strcmp(name, other) == 0;
}

NameKind folder_kind_of(const char* name)
{
    struct stat st;
    // lstat looks at the name itself, not at where a link leads; a name that cannot be looked at
    // counts as not a folder.
    if (lstat(name, &st) != 0)
        return NOT_A_FOLDER;
    if (S_ISDIR(st.st_mode))
        return A_FOLDER;
    // stat follows the name only when it is a link; a dangling link, or one to a file, gives
    // NOT_A_FOLDER.
    return S_ISLNK(st.st_mode) && stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? A_LINK_TO_A_FOLDER : NOT_A_FOLDER;
}
