// POSIX: the descriptors 0 and 1, read and written with the system's calls.
#include "server/channel.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

long read_input(void*, unsigned char* buffer, std::size_t size)
{
    for (;;) {
        ssize_t count = read(STDIN_FILENO, buffer, size);
        if (count >= 0)
            return static_cast<long>(count);
        if (errno != EINTR)
            return -1;
    }
}

bool input_waiting(void*)
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready = 0;
    do
        ready = poll(&input, 1, 0);
    while (ready < 0 && errno == EINTR);
    // (The end of the input, or an error, is there at once too.)
    return ready > 0;
}

bool write_output(void*, const char* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t count = write(STDOUT_FILENO, bytes, size);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

void start_channel()
{
    signal(SIGPIPE, SIG_IGN);
}

Input standard_input()
{
    return Input{read_input, input_waiting, nullptr};
}

Output standard_output()
{
    return Output{write_output, nullptr};
}
