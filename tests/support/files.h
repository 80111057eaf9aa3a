// Whole files as bytes, for the tests and the fuzzer.
#pragma once

#include <filesystem>
#include <string>

// The bytes of the file at path; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Makes path a file that holds exactly bytes; throws when it cannot.
void write_file(const std::filesystem::path& path, const std::string& bytes);
