// A dictionary that comes through a FIFO, written by a thread of the test.
#pragma once

#include <filesystem>
#include <string>
#include <thread>

// Makes path a FIFO and starts a thread that opens it for writing, writes
// bytes in pieces of at most 50000 bytes with a pause of 20 ms after each
// (so that a reader finds them arriving in parts), then closes it. Join the
// thread, if joinable, once the reader has ended.
std::thread write_through_fifo(const std::filesystem::path& path, const std::string& bytes);
