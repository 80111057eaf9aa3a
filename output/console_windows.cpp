// The Windows console: text is written to it in UTF-16 with WriteConsoleW,
// whatever its code page.
#include "output/console.h"

#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// A command line holds at most 32767 UTF-16 units, and so does any of its
// arguments.
constexpr int ARGUMENT_UNITS_MAX = 32768;
wchar_t argument_units[ARGUMENT_UNITS_MAX];

// The handle of a stream.
HANDLE handle_of(OutputStream stream)
{
    return GetStdHandle(stream == STANDARD_ERROR ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

}  // namespace

OutputDevice device_of(OutputStream stream)
{
    HANDLE out = handle_of(stream);
    DWORD mode = 0;
    if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode))
        return OUTPUT_CONSOLE;
    return OUTPUT_FILE;
}

bool write_console(OutputStream stream, const char16_t* text, std::size_t count)
{
    static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");
    HANDLE out = handle_of(stream);
    while (count > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(out, reinterpret_cast<const wchar_t*>(text), static_cast<DWORD>(count), &written,
                           nullptr) ||
            written == 0)
            return false;
        text += written;
        count -= written;
    }
    return true;
}

const char16_t* argument_in_utf16(const char* text, std::size_t* count)
{
    // The C runtime gives the arguments in the ANSI code page.
    int length = static_cast<int>(std::strlen(text));
    int units = length == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text, length, argument_units, ARGUMENT_UNITS_MAX);
    if (length != 0 && units == 0)
        return nullptr;
    *count = static_cast<std::size_t>(units);
    return reinterpret_cast<const char16_t*>(argument_units);
}
