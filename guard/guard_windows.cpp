// The guards on Windows: identities from a handle's file information, names
// in UTF-16, and the locks as named mutexes, one for each folder or file,
// named after its volume serial number and file index, so that every run
// that holds the same folder or file meets the same mutex, and no file is
// left behind. A mutex holds alone: runs that only read take turns too.
#include "guard/guard.h"

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "encoding/wide_windows.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The file's identity from its handle: volume serial number, file index,
// size, time of last write and time of last change.
FileIdentity identity_of_handle(HANDLE handle)
{
    FileIdentity id{};
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO times;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times))
        return id;
    auto joined = [](DWORD high, DWORD low) { return static_cast<unsigned long long>(high) << 32 | low; };
    // Hundreds of nanoseconds since 1601.
    auto seconds = [](long long ticks) { return ticks / 10000000; };
    auto nanoseconds = [](long long ticks) { return ticks % 10000000 * 100; };
    id.comparable = true;
    id.volume = info.dwVolumeSerialNumber;
    id.number = joined(info.nFileIndexHigh, info.nFileIndexLow);
    id.size = joined(info.nFileSizeHigh, info.nFileSizeLow);
    id.modified_seconds = seconds(times.LastWriteTime.QuadPart);
    id.modified_nanoseconds = nanoseconds(times.LastWriteTime.QuadPart);
    id.changed_seconds = seconds(times.ChangeTime.QuadPart);
    id.changed_nanoseconds = nanoseconds(times.ChangeTime.QuadPart);
    return id;
}

// The C library's error for a Windows error, as near as it comes.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

// Opens the file or folder at the wide path only to look at it; links are
// followed.
HANDLE open_to_look(const wchar_t* path)
{
    return CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The volume serial number and file index of what the UTF-8 name leads to;
// false, with error, when it cannot be told.
bool volume_and_number(const char* name, unsigned long long* volume, unsigned long long* number, int* error)
{
    std::wstring wide;
    if (!wide_of(name, std::strlen(name), wide)) {
        *error = ENOENT;
        return false;
    }
    HANDLE file = open_to_look(wide.c_str());
    BY_HANDLE_FILE_INFORMATION info;
    bool told = file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info);
    *error = told ? 0 : errno_of(GetLastError());
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!told)
        return false;
    *volume = info.dwVolumeSerialNumber;
    *number = static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    return true;
}

// The mutexes held: the working folder's, and the held file's.
HANDLE folder_mutex = nullptr;
HANDLE file_mutex = nullptr;

// Takes the mutex named for kind ("folder" or "file") and the volume and
// number, into held, waiting LOCK_WAIT_LIMIT_NS at most. It is in the
// global namespace, for runs of every session, and any user may take it, as
// any user who may read a folder may lock it on POSIX systems.
LockResult take_mutex(const char* kind, unsigned long long volume, unsigned long long number, HANDLE* held,
                      int* error)
{
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Global\\venoskal-%hs-%08llx-%016llx", kind, volume, number);
    SECURITY_DESCRIPTOR anyone;
    InitializeSecurityDescriptor(&anyone, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&anyone, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &anyone, FALSE};
    HANDLE mutex = CreateMutexW(&attributes, FALSE, name);
    if (mutex == nullptr) {
        *error = errno_of(GetLastError());
        return LOCK_REFUSED;
    }
    // A mutex abandoned by a run that ended holding it is taken all the same.
    DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(LOCK_WAIT_LIMIT_NS / 1000000));
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        *held = mutex;
        *error = 0;
        return LOCK_TAKEN;
    }
    *error = waited == WAIT_TIMEOUT ? 0 : errno_of(GetLastError());
    CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? LOCK_BUSY : LOCK_REFUSED;
}

void let_go(HANDLE* held)
{
    if (*held == nullptr)
        return;
    ReleaseMutex(*held);
    CloseHandle(*held);
    *held = nullptr;
}

}  // namespace

void ignore_file_size_signal()
{
    // Windows has no file-size signal: a write beyond a limit fails.
}

FileIdentity identity_of(std::FILE* file)
{
    return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}

SameFile compare_with_name(const FileIdentity& opened, const char* name, int* error)
{
    *error = 0;
    if (!opened.comparable)
        return SAME_FILE;
    std::wstring wide;
    if (!wide_of(name, std::strlen(name), wide))
        return FILE_CHANGED;
    HANDLE named = open_to_look(wide.c_str());
    if (named == INVALID_HANDLE_VALUE) {
        int failed = errno_of(GetLastError());
        if (failed == ENOENT)
            return FILE_CHANGED;
        *error = failed;
        return FILE_UNSEEN;
    }
    FileIdentity now = identity_of_handle(named);
    CloseHandle(named);
    return same_identity(opened, now) ? SAME_FILE : FILE_CHANGED;
}

bool still_the_same_file(const FileIdentity& opened, const char* name)
{
    int error = 0;
    return compare_with_name(opened, name, &error) == SAME_FILE;
}

bool name_leads_to(const FileIdentity& file, const char* name)
{
    unsigned long long volume = 0;
    unsigned long long number = 0;
    int error = 0;
    return file.comparable && volume_and_number(name, &volume, &number, &error) && volume == file.volume &&
           number == file.number;
}

LockResult lock_working_folder(int* error)
{
    unsigned long long volume = 0;
    unsigned long long number = 0;
    if (!volume_and_number(".", &volume, &number, error))
        return LOCK_REFUSED;
    return take_mutex("folder", volume, number, &folder_mutex, error);
}

void unlock_working_folder()
{
    let_go(&folder_mutex);
}

LockResult share_read_file(std::FILE* file, int* error)
{
    *error = 0;
    FileIdentity id = identity_of(file);
    // A pipe or a device: no file to hold.
    if (!id.comparable)
        return LOCK_TAKEN;
    return take_mutex("file", id.volume, id.number, &file_mutex, error);
}

LockResult hold_named_file(const char* name, int* error)
{
    unsigned long long before_at = GetTickCount64() + static_cast<unsigned long long>(LOCK_WAIT_LIMIT_NS / 1000000);
    for (;;) {
        unsigned long long volume = 0;
        unsigned long long number = 0;
        if (!volume_and_number(name, &volume, &number, error)) {
            if (*error != ENOENT)
                return LOCK_REFUSED;
            *error = 0;
            return LOCK_TAKEN;
        }
        LockResult result = take_mutex("file", volume, number, &file_mutex, error);
        if (result != LOCK_TAKEN)
            return result;
        // A file moved over the name while this run waited is another: it is
        // the one to hold.
        unsigned long long volume_now = 0;
        unsigned long long number_now = 0;
        if (!volume_and_number(name, &volume_now, &number_now, error)) {
            release_file_hold();
            if (*error != ENOENT)
                return LOCK_REFUSED;
            *error = 0;
            return LOCK_TAKEN;
        }
        if (volume_now == volume && number_now == number)
            return LOCK_TAKEN;
        release_file_hold();
        if (GetTickCount64() >= before_at)
            return LOCK_BUSY;
    }
}

void release_file_hold()
{
    let_go(&file_mutex);
}
