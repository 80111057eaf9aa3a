#include "server/framing.h"

#include <cstring>

namespace {

// The one header that matters, compared in any case, as HTTP's are.
constexpr char LENGTH_HEADER[] = "content-length";
constexpr std::size_t LENGTH_HEADER_SIZE = sizeof LENGTH_HEADER - 1;

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the count bytes at text are name's, in any case.
bool same_name(const char* text, const char* name, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (lower(text[i]) != name[i])
            return false;
    return true;
}

// Where a "Content-Length:" stands in line, from its byte from on; npos for
// none.
std::size_t find_length_header(const std::string& line, std::size_t from)
{
    for (std::size_t at = from; at + LENGTH_HEADER_SIZE < line.size(); ++at)
        if (same_name(line.data() + at, LENGTH_HEADER, LENGTH_HEADER_SIZE) && line[at + LENGTH_HEADER_SIZE] == ':')
            return at;
    return std::string::npos;
}

// A character of a header's name (an HTTP token).
bool is_name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// Splits "NAME: VALUE"; false when line is not a header.
bool split_header(const std::string& line, std::size_t* name_size, std::string* value)
{
    std::size_t colon = 0;
    while (colon < line.size() && is_name_char(line[colon]))
        ++colon;
    if (colon == 0 || colon == line.size() || line[colon] != ':')
        return false;
    *name_size = colon;
    *value = line.substr(colon + 1);
    return true;
}

// The number of bytes that value names: decimal digits with blanks around
// them; false for anything else, or a number beyond 64 bits.
bool length_of(const std::string& value, std::uint64_t* length)
{
    std::size_t at = value.find_first_not_of(" \t");
    std::size_t end = value.find_last_not_of(" \t");
    if (at == std::string::npos)
        return false;
    std::uint64_t n = 0;
    for (; at <= end; ++at) {
        char c = value[at];
        if (c < '0' || c > '9')
            return false;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (n > (UINT64_MAX - digit) / 10)
            return false;
        n = n * 10 + digit;
    }
    *length = n;
    return true;
}

// Starts passing over bytes up to the next Content-Length header.
void get_lost(Reader& reader)
{
    reader.lost = true;
    reader.in_header = false;
    reader.length_known = false;
}

// Takes the header line gathered in reader.line, its LF taken off.
Taken take_line(Reader& reader, std::string* text, std::uint64_t* length)
{
    std::string& line = reader.line;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    bool too_long = reader.line_too_long || line.size() > HEADER_LINE_LIMIT;
    reader.line_too_long = false;
    if (line.empty() && !too_long) {
        // Between messages, or the end of a header.
        if (reader.lost || !reader.in_header)
            return TAKEN_NOTHING_YET;
        reader.in_header = false;
        if (!reader.length_known) {
            get_lost(reader);
            return TAKEN_NO_LENGTH;
        }
        reader.length_known = false;
        reader.in_body = true;
        reader.left = reader.length;
        reader.body.clear();
        if (reader.length > MESSAGE_SIZE_LIMIT) {
            reader.dropping = true;
            *length = reader.length;
            return TAKEN_TOO_LARGE;
        }
        return TAKEN_NOTHING_YET;
    }
    std::size_t name_size = 0;
    std::string value;
    // A Content-Length after the start of a line: the bytes before it ran
    // into the next message's header (a body without a line end after it).
    std::size_t inner = find_length_header(line, too_long ? 0 : 1);
    if (too_long || !split_header(line, &name_size, &value) || inner != std::string::npos) {
        // What follows a Content-Length in it is a header line of its own,
        // taken next.
        bool told = reader.lost;
        get_lost(reader);
        if (inner != std::string::npos && line.size() - inner <= HEADER_LINE_LIMIT) {
            line.erase(0, inner);
            reader.line_pending = true;
        }
        if (told)
            return TAKEN_NOTHING_YET;
        return too_long ? TAKEN_LINE_TOO_LONG : TAKEN_NOT_A_HEADER;
    }
    if (name_size == LENGTH_HEADER_SIZE && same_name(line.data(), LENGTH_HEADER, LENGTH_HEADER_SIZE)) {
        std::uint64_t n = 0;
        if (!length_of(value, &n)) {
            get_lost(reader);
            *text = value;
            return TAKEN_BAD_LENGTH;
        }
        reader.lost = false;
        reader.in_header = true;
        reader.length_known = true;
        reader.length = n;
        return TAKEN_NOTHING_YET;
    }
    // Another header (Content-Type): taken as it is.
    if (!reader.lost)
        reader.in_header = true;
    return TAKEN_NOTHING_YET;
}

// Moves the bytes of the piece that belong to the body into it, or drops
// them; true when the body is whole.
bool take_body(Reader& reader)
{
    std::size_t waiting = reader.piece_end - reader.piece_start;
    std::size_t count = reader.left < waiting ? static_cast<std::size_t>(reader.left) : waiting;
    if (!reader.dropping) {
        std::string& body = reader.body;
        // The room grows as bytes come, never past the length named.
        if (body.size() + count > body.capacity()) {
            std::uint64_t room = body.capacity() * 2 > body.size() + count ? body.capacity() * 2 : body.size() + count;
            body.reserve(static_cast<std::size_t>(room < reader.length ? room : reader.length));
        }
        body.append(reinterpret_cast<const char*>(reader.piece + reader.piece_start), count);
    }
    reader.piece_start += count;
    reader.left -= count;
    return reader.left == 0;
}

// Moves the bytes of the piece up to and with the next LF into the line;
// true when the line is whole. Of a line too long only the last bytes are
// kept, where a Content-Length may stand.
bool gather_line(Reader& reader)
{
    const unsigned char* start = reader.piece + reader.piece_start;
    std::size_t waiting = reader.piece_end - reader.piece_start;
    const void* lf = std::memchr(start, '\n', waiting);
    std::size_t count = lf != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - start) : waiting;
    std::size_t kept = count < 2 * HEADER_LINE_LIMIT ? count : 2 * HEADER_LINE_LIMIT;
    if (count > kept) {
        reader.line.clear();
        reader.line_too_long = true;
    }
    reader.line.append(reinterpret_cast<const char*>(start + count - kept), kept);
    if (reader.line.size() > 2 * HEADER_LINE_LIMIT) {
        reader.line_too_long = true;
        reader.line.erase(0, reader.line.size() - HEADER_LINE_LIMIT);
    }
    reader.piece_start += count + (lf != nullptr ? 1 : 0);
    return lf != nullptr;
}

}  // namespace

void start_reader(Reader& reader, Input input)
{
    reader.input = input;
    reader.piece_start = reader.piece_end = 0;
    reader.line.clear();
    reader.line_too_long = false;
    reader.line_pending = false;
    reader.in_header = false;
    reader.length_known = false;
    reader.length = 0;
    reader.lost = false;
    reader.in_body = false;
    reader.dropping = false;
    reader.left = 0;
    reader.body.clear();
    reader.ended = false;
    reader.failed = false;
}

Taken take_message(Reader& reader, std::string* body, std::string* text, std::uint64_t* length)
{
    for (;;) {
        if (reader.line_pending) {
            reader.line_pending = false;
            Taken taken = take_line(reader, text, length);
            if (!reader.line_pending)
                reader.line.clear();
            if (taken != TAKEN_NOTHING_YET)
                return taken;
            continue;
        }
        if (reader.in_body) {
            if (!take_body(reader))
                return TAKEN_NOTHING_YET;
            reader.in_body = false;
            if (reader.dropping) {
                reader.dropping = false;
                continue;
            }
            body->swap(reader.body);
            reader.body.clear();
            reader.body.shrink_to_fit();
            return TAKEN_MESSAGE;
        }
        if (reader.piece_start == reader.piece_end)
            return TAKEN_NOTHING_YET;
        if (gather_line(reader))
            reader.line_pending = true;
    }
}

bool fill_reader(Reader& reader)
{
    if (reader.ended || reader.failed)
        return false;
    long count = reader.input.read(reader.input.context, reader.piece, READ_PIECE_SIZE);
    reader.piece_start = 0;
    reader.piece_end = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (count == 0)
        reader.ended = true;
    if (count < 0)
        reader.failed = true;
    return count > 0;
}

bool reader_within_message(const Reader& reader)
{
    return reader.in_header || reader.in_body || !reader.line.empty();
}

bool write_message(const Output& output, const std::string& body)
{
    // The header, then the body from where it is: a draft's diagnostics may
    // take megabytes.
    std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return output.write(output.context, header.data(), header.size()) &&
           output.write(output.context, body.data(), body.size());
}
