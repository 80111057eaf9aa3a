// POSIX paths are bytes, which venoskal-make takes for UTF-8: they go to the
// system as they are.
#include "draft/draft_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

char** arguments_in_utf8(int, char* argv[])
{
    return argv;
}

std::FILE* open_draft(const char* path)
{
    return std::fopen(path, "rb");
}

const char* base_name(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

bool enter_folder_of(const char* path)
{
    const char* name = base_name(path);
    if (name == path)
        return true;
    // "/kolvane.txt" is in the root folder.
    std::string folder(path, name == path + 1 ? 1 : static_cast<std::size_t>(name - path - 1));
    return chdir(folder.c_str()) == 0;
}
