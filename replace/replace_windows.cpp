// The replacement on Windows: a new file beside the old one, put in its place
// with ReplaceFileW, which keeps the old file's ACL and attributes, or moved
// there when there is no old file to keep, or only a link. Windows files
// have no permission bits.
#include "replace/replace.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "encoding/wide_windows.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "replace/new_file.h"

namespace {

// A start for the names of this process that another process is unlikely
// to share.
std::uint64_t name_seed()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32);
}

int open_if_new(const char* name, unsigned)
{
    wchar_t wide[NEW_FILE_NAME_SIZE];
    if (!wide_of(name, wide, NEW_FILE_NAME_SIZE)) {
        errno = EINVAL;
        return -1;
    }
    return _wopen(wide, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Longest full path that Windows' wide calls take, in characters.
constexpr DWORD LONGEST_PATH = 32768;
wchar_t full_from[LONGEST_PATH];
wchar_t full_to[LONGEST_PATH];
wchar_t final_folder[LONGEST_PATH];
wchar_t final_to[LONGEST_PATH];

// The full path of one of the tool's own names, in the working folder:
// ReplaceFileW, under Wine at least, refuses a bare name.
bool full_path(const char* name, wchar_t* path)
{
    wchar_t wide[NEW_FILE_NAME_SIZE];
    if (!wide_of(name, wide, NEW_FILE_NAME_SIZE))
        return false;
    DWORD got = GetFullPathNameW(wide, LONGEST_PATH, path, nullptr);
    return got > 0 && got < LONGEST_PATH;
}

// The path of the file or folder that path opens, links followed, in
// final; false if it cannot be told.
bool final_path(const wchar_t* path, wchar_t* final)
{
    HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD got = GetFinalPathNameByHandleW(file, final, LONGEST_PATH, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    return got > 0 && got < LONGEST_PATH;
}

// Whether the name (path, a name in the working folder) is a link to a file
// elsewhere: a symbolic link, which Windows marks as a reparse point, or,
// under Wine, a POSIX link, which only the final path of what it opens
// shows. ReplaceFileW would replace the file that a link leads to, and
// under Wine remove it.
bool is_link(const wchar_t* path, const char* name, DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return true;
    if (!final_path(L".", final_folder) || !final_path(path, final_to))
        return false;
    wchar_t wide[NEW_FILE_NAME_SIZE];
    std::size_t length = std::wcslen(final_folder);
    if (!wide_of(name, wide, NEW_FILE_NAME_SIZE) || length + 1 + std::wcslen(wide) >= LONGEST_PATH)
        return false;
    final_folder[length++] = L'\\';
    std::wcscpy(final_folder + length, wide);
    return CompareStringOrdinal(final_folder, -1, final_to, -1, TRUE) != CSTR_EQUAL;
}

// Whether the file at path could be removed from under its name now, as
// ReplaceFileW must: not read-only, and not held open by a program that
// forbids it. ReplaceFileW, under Wine at least, leaves a file rf*.tmp
// behind when it finds this out itself.
bool may_be_replaced(const wchar_t* path, DWORD attributes)
{
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return false;
    HANDLE file = CreateFileW(path, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

BOOL move_into_place()
{
    return MoveFileExW(full_from, full_to, MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

NewFileResult create_new_file(char* name, const char*, std::FILE** file)
{
    // The new file takes the access that the folder gives every new file in
    // it, until ReplaceFileW gives it the ACL and attributes of the file it
    // replaces.
    *file = nullptr;
    int fd = open_new_name(name, 0, name_seed(), open_if_new);
    if (fd < 0)
        return NEW_FILE_NOT_MADE;
    record_new_file(name, -1);
    *file = _fdopen(fd, "wb");
    if (*file == nullptr) {
        _close(fd);
        remove_new_file();
        return NEW_FILE_NOT_MADE;
    }
    return NEW_FILE_MADE;
}

namespace {

// Removes a new file, if it is still ours.
void remove_file(NewFile& file)
{
    wchar_t wide[NEW_FILE_NAME_SIZE];
    if (file.named != 0 && wide_of(file.name, wide, NEW_FILE_NAME_SIZE))
        _wunlink(wide);
    file.named = 0;
}

// Gives a new file the name to.
ReplaceResult put_in_place(NewFile& file, const char* to)
{
    if (!full_path(file.name, full_from) || !full_path(to, full_to))
        return REPLACE_FAILED;
    DWORD attributes = GetFileAttributesW(full_to);
    bool placed;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        is_link(full_to, to, attributes)) {
        // Nothing to keep: no file, or a link, which is replaced, as the
        // POSIX build replaces it; or a directory, which the move refuses.
        placed = move_into_place();
    } else if (!may_be_replaced(full_to, attributes)) {
        placed = false;
    } else {
        // Replaces the file in one step and keeps its ACL and attributes.
        placed = ReplaceFileW(full_to, full_from, nullptr, 0, nullptr, nullptr) != 0;
        DWORD error = GetLastError();
        // The old file is gone already, the new one still under its own
        // name, or the old one went away meanwhile: it is moved in.
        if (!placed && (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_FILE_NOT_FOUND))
            placed = move_into_place();
    }
    if (placed) {
        file.named = 0;
        return REPLACED;
    }
    attributes = GetFileAttributesW(full_to);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return TARGET_IS_DIRECTORY;
    return REPLACE_FAILED;
}

}  // namespace

bool give_new_file_access(const char*)
{
    // ReplaceFileW gives it, in the same step as the replacement.
    return true;
}

bool give_aside_file_access(const char*)
{
    return true;
}

void remove_new_file()
{
    remove_file(new_file);
}

void set_new_file_aside()
{
    record_new_file_aside();
}

void remove_aside_file()
{
    remove_file(aside_file);
}

ReplaceResult put_new_file_in_place(const char* to)
{
    return put_in_place(new_file, to);
}

ReplaceResult put_both_in_place(const char* aside_to, const char* new_to, int* placed)
{
    *placed = 0;
    ReplaceResult result = put_in_place(aside_file, aside_to);
    if (result == REPLACED) {
        *placed = 1;
        result = put_in_place(new_file, new_to);
        if (result == REPLACED)
            *placed = 2;
    }
    return result;
}

bool write_pieces(std::FILE* file, const Piece* pieces, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (std::fwrite(pieces[i].bytes, 1, pieces[i].size, file) != pieces[i].size)
            return false;
    return true;
}
