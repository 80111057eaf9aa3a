/*
 * Converts UTF-8 to UTF-16 through MultiByteToWideChar, refusing bytes that are not UTF-8.
 */
#include "encoding/wide_windows.h"

#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

bool wide_of(const char* text, std::size_t count, std::wstring& wide)
{
    wide.clear();
    if (count == 0)
        return true;
    int length = static_cast<int>(count);
    // With no buffer, this call only counts the units needed.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, nullptr, 0);
    if (units <= 0)
        return false;
    wide.assign(static_cast<std::size_t>(units), L'\0');
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, &wide[0], units) == units;
}

bool wide_of(const char* text, wchar_t* wide, std::size_t room)
{
    // The + 1 takes the zero byte along, so a zero unit is written too.
    int length = static_cast<int>(std::strlen(text)) + 1;
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, length, wide, static_cast<int>(room)) > 0;
}
