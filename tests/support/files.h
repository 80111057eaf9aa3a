// Whole files as bytes, and text split into lines, for the tests and the
// fuzzers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The bytes of the file at path; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Makes path a file that holds exactly bytes; throws when it cannot.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The lines of text, each ended by LF or CR LF (without them), the last
// perhaps by the end of the text (a CR there is part of it), as
// venoskal-make's reader splits a draft.
std::vector<std::string> lines_of(const std::string& text);
