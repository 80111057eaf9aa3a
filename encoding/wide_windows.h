// UTF-8 names in UTF-16, for the wide calls of Windows, which name every file
// (the narrow ones read a name in the ANSI code page). Windows only.
#pragma once

#include <cstddef>
#include <string>

// The count bytes of text (UTF-8) in UTF-16, in wide; false when they are
// not UTF-8. Empty text gives an empty name.
bool wide_of(const char* text, std::size_t count, std::wstring& wide);

// The same into room units at wide, a zero unit after them, without taking
// memory (for what a console's handler removes); false when the text is
// not UTF-8 or does not fit.
bool wide_of(const char* text, wchar_t* wide, std::size_t room);
