// The language server's standard input on POSIX: a pipe put in the place of
// descriptor 0 while the test asks whether input waits and reads it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "server/channel.h"

namespace {

// Descriptor 0 is the read end of a new pipe for as long as it lives.
struct PipedInput {
    int saved = -1;
    int writer = -1;

    PipedInput()
    {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("pipe failed");
        saved = dup(0);
        dup2(ends[0], 0);
        close(ends[0]);
        writer = ends[1];
    }
    ~PipedInput()
    {
        if (writer >= 0)
            close(writer);
        dup2(saved, 0);
        close(saved);
    }
};

}  // namespace

TEST(PosixLspChannel, InputWaitsOnlyWhenAReadReturnsAtOnce)
{
    PipedInput piped;
    Input input = standard_input();
    EXPECT_FALSE(input.waiting(input.context));
    ASSERT_EQ(write(piped.writer, "abc", 3), 3);
    EXPECT_TRUE(input.waiting(input.context));
    unsigned char buffer[16];
    EXPECT_EQ(input.read(input.context, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
    EXPECT_FALSE(input.waiting(input.context));
    // The end of the input is there at once too: the read that finds it.
    close(piped.writer);
    piped.writer = -1;
    EXPECT_TRUE(input.waiting(input.context));
    EXPECT_EQ(input.read(input.context, buffer, sizeof buffer), 0);
}
