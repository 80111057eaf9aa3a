// POSIX has terminals, not consoles: text for a terminal goes through the
// standard streams like any other.
#include "output/console.h"

#include <unistd.h>

OutputDevice device_of(OutputStream stream)
{
    return isatty(stream == STANDARD_ERROR ? STDERR_FILENO : STDOUT_FILENO) ? OUTPUT_TERMINAL : OUTPUT_FILE;
}

bool write_console(OutputStream, const char16_t*, std::size_t)
{
    // No console here: device_of never names one.
    return false;
}

const char16_t* argument_in_utf16(const char*, std::size_t*)
{
    return nullptr;
}
