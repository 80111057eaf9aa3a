/*
 * Reads and writes whole files as raw bytes, and splits text into lines. Binary mode keeps CR LF
 * bytes exactly as they are.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    // Streaming the whole rdbuf copies everything; a file that failed to open gives an empty
    // string.
    bytes << in.rdbuf();
    return bytes.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream is checked after close, so a failure while flushing the last bytes is also
    // reported.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A text ending in LF gives no empty last line: "a\r\nb\n" gives "a" and "b", and an empty
    // text gives no lines.
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            // A CR at the very end is a byte of the last line.
            lines.push_back(text.substr(start));
            break;
        }
        std::string line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = lf + 1;
    }
    return lines;
}
