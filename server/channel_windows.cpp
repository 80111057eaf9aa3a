// Windows: the C library's descriptors 0 and 1 in binary mode; what waits
// in a pipe is asked of the pipe, where it can be.
#include "server/channel.h"

#include <fcntl.h>
#include <io.h>

#include <climits>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The most that one call reads or writes.
constexpr std::size_t CALL_LIMIT = INT_MAX;

long read_input(void*, unsigned char* buffer, std::size_t size)
{
    // (A pipe whose writer has gone reads as its end.)
    return _read(0, buffer, static_cast<unsigned>(size < CALL_LIMIT ? size : CALL_LIMIT));
}

bool input_waiting(void*)
{
    auto input = reinterpret_cast<HANDLE>(_get_osfhandle(0));
    if (input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_PIPE)
        return false;
    DWORD waiting = 0;
    if (PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr))
        return waiting > 0;
    // A pipe whose writer has gone: a read returns at once, with its end.
    // Anything else cannot be told (Wine does not peek into the POSIX pipe
    // under a console program's standard input).
    return GetLastError() == ERROR_BROKEN_PIPE;
}

bool write_output(void*, const char* bytes, std::size_t size)
{
    while (size > 0) {
        int count = _write(1, bytes, static_cast<unsigned>(size < CALL_LIMIT ? size : CALL_LIMIT));
        if (count <= 0)
            return false;
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

void start_channel()
{
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
}

Input standard_input()
{
    return Input{read_input, input_waiting, nullptr};
}

Output standard_output()
{
    return Output{write_output, nullptr};
}
