// The language server's channel in memory, for the tests of its routines
// and for the fuzzer: the client's bytes given out in pieces of a chosen
// size, and the answers gathered.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "server/framing.h"

struct MemoryInput {
    std::string bytes;
    std::size_t at = 0;
    // The most that one read gives.
    std::size_t piece = 65536;
    // Whether waiting tells that bytes remain; false: it cannot tell, as
    // on Windows for what is not a pipe.
    bool tells = true;
    // Offsets at which the client pauses: nothing waits there, and no read
    // goes past one before the server has waited.
    std::vector<std::size_t> pauses;
    // Reads made.
    std::size_t reads = 0;
};

struct MemoryOutput {
    std::string bytes;
    // Every write fails, as to a client that has gone.
    bool fails = false;
};

Input memory_input(MemoryInput& memory);
Output memory_output(MemoryOutput& memory);

// The bodies of the messages in bytes, each framed as the server frames it
// ("Content-Length: N\r\n\r\n", then N bytes); false when they are not.
bool split_messages(const std::string& bytes, std::vector<std::string>* bodies);
