/*
 * Feeds bytes to a reader through a named pipe that a background thread fills slowly, so the
 * reader sees its input arrive in parts. The caller joins the returned thread once the reader is
 * done.
 */
#include "support/fifo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

std::thread write_through_fifo(const std::filesystem::path& path, const std::string& bytes)
{
    // On failure the test is marked failed and a default thread is returned; it is not joinable,
    // so the caller's join must be guarded.
    if (mkfifo(path.c_str(), 0644) != 0) {
        ADD_FAILURE() << "cannot make the FIFO " << path;
        return std::thread();
    }
    return std::thread([path, bytes] {
        // open blocks until a reader opens the FIFO; if open fails, fd is negative and the loop
        // writes nothing.
        int fd = open(path.c_str(), O_WRONLY);
        for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
            std::size_t piece = std::min<std::size_t>(bytes.size() - done, 50000);
            ssize_t n = write(fd, bytes.data() + done, piece);
            // A reader that stopped early shows in what the tool printed.
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        close(fd);
    });
}
