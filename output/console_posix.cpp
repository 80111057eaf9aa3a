// POSIX has terminals, not consoles: text for a terminal goes through the
// standard output stream like any other.
#include "output/console.h"

#include <unistd.h>

OutputDevice standard_output_device()
{
    return isatty(STDOUT_FILENO) ? OUTPUT_TERMINAL : OUTPUT_FILE;
}

bool write_console(const char16_t*, std::size_t)
{
    // No console here: standard_output_device never names one.
    return false;
}

const char16_t* argument_in_utf16(const char*, std::size_t*)
{
    return nullptr;
}
