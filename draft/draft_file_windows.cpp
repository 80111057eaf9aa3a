// Windows names files in UTF-16: a UTF-8 path is converted for each call,
// and the arguments are taken from the wide command line.
#include "draft/draft_file.h"

#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "encoding/wide_windows.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

}  // namespace

char** arguments_in_utf8(int argc, char* argv[])
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr || count != argc)
        return argv;
    // Kept for the whole run.
    auto** utf8 = static_cast<char**>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(char*)));
    if (utf8 == nullptr)
        return argv;
    for (int i = 0; i < count; ++i) {
        int bytes = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        utf8[i] = bytes > 0 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(bytes))) : nullptr;
        if (utf8[i] == nullptr)
            return argv;
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8[i], bytes, nullptr, nullptr);
    }
    LocalFree(wide);
    return utf8;
}

std::FILE* open_draft(const char* path)
{
    std::wstring wide;
    wide_of(path, std::strlen(path), wide);
    if (wide.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"rb");
}

std::FILE* open_standard_input()
{
    _setmode(_fileno(stdin), _O_BINARY);
    return stdin;
}

const char* base_name(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (is_separator(*p) || *p == ':')
            name = p + 1;
    return name;
}

bool enter_folder_of(const char* path)
{
    const char* name = base_name(path);
    if (name == path)
        return true;
    // "C:\kolvane.txt" and "\kolvane.txt" are in a root folder, whose
    // separator stays; "C:kolvane.txt" is in the drive's working folder.
    std::size_t length = static_cast<std::size_t>(name - path);
    if (is_separator(name[-1]) && !(length == 1 || (length == 3 && path[1] == ':')))
        --length;
    std::wstring wide;
    wide_of(path, length, wide);
    if (wide.empty()) {
        errno = ENOENT;
        return false;
    }
    return _wchdir(wide.c_str()) == 0;
}

bool same_file_name(const char* name, const char* other)
{
    std::wstring wide;
    std::wstring wide_other;
    wide_of(name, std::strlen(name), wide);
    wide_of(other, std::strlen(other), wide_other);
    return !wide.empty() && CompareStringOrdinal(wide.c_str(), -1, wide_other.c_str(), -1, TRUE) == CSTR_EQUAL;
}

NameKind folder_kind_of(const char* name)
{
    std::wstring wide;
    wide_of(name, std::strlen(name), wide);
    DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return NOT_A_FOLDER;
    // A link to a folder is a folder marked as a reparse point.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? A_LINK_TO_A_FOLDER : A_FOLDER;
}
