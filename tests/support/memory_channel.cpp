/*
 * Replaces the server's byte streams with strings. memory_input and memory_output pass a
 * MemoryInput or MemoryOutput as the context of the framing layer's Input and Output callbacks.
 * This lets a test choose how many bytes each read gives and where the client pauses.
 * split_messages checks and splits what the server wrote.
 */
#include "support/memory_channel.h"

#include <cstring>

namespace {

long read_memory(void* context, unsigned char* buffer, std::size_t size)
{
    auto& memory = *static_cast<MemoryInput*>(context);
    ++memory.reads;
    // Each read gives the smallest of what is left, the caller's size, piece, and the distance to
    // the next pause ahead. For example, starting at 0 with piece 65536 and a pause at 10, a read
    // gives 10 bytes, and the next read starts at the pause.
    std::size_t count = memory.bytes.size() - memory.at;
    if (count > size)
        count = size;
    if (count > memory.piece)
        count = memory.piece;
    for (std::size_t pause : memory.pauses)
        if (pause > memory.at && pause - memory.at < count)
            count = pause - memory.at;
    std::memcpy(buffer, memory.bytes.data() + memory.at, count);
    memory.at += count;
    return static_cast<long>(count);
}

bool memory_waiting(void* context)
{
    auto& memory = *static_cast<MemoryInput*>(context);
    // At a pause offset it reports nothing waiting, like a client that has stopped sending.
    // Elsewhere it reports remaining bytes only when tells is set.
    for (std::size_t pause : memory.pauses)
        if (pause == memory.at)
            return false;
    return memory.tells && memory.at < memory.bytes.size();
}

bool write_memory(void* context, const char* bytes, std::size_t size)
{
    auto& memory = *static_cast<MemoryOutput*>(context);
    if (memory.fails)
        return false;
    memory.bytes.append(bytes, size);
    return true;
}

}  // namespace

Input memory_input(MemoryInput& memory)
{
    return Input{read_memory, memory_waiting, &memory};
}

Output memory_output(MemoryOutput& memory)
{
    return Output{write_memory, &memory};
}

bool split_messages(const std::string& bytes, std::vector<std::string>* bodies)
{
    static const std::string HEADER = "Content-Length: ";
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.compare(at, HEADER.size(), HEADER) != 0)
            return false;
        std::size_t end = bytes.find("\r\n\r\n", at);
        if (end == std::string::npos)
            return false;
        std::string digits = bytes.substr(at + HEADER.size(), end - at - HEADER.size());
        // More than nine digits is refused, so stoul always fits the value in its result.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        std::size_t length = std::stoul(digits);
        // end + 4 is at most the size, since the blank line was found, so the subtraction cannot
        // wrap.
        if (bytes.size() - end - 4 < length)
            return false;
        bodies->push_back(bytes.substr(end + 4, length));
        at = end + 4 + length;
    }
    return true;
}
