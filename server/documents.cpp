#include "server/documents.h"

#include <cstring>
#include <utility>

#include "encoding/utf8.h"

namespace {

const struct {
    const char* name;
    PositionEncoding encoding;
} ENCODINGS[] = {{"utf-8", ENCODING_UTF8}, {"utf-16", ENCODING_UTF16}, {"utf-32", ENCODING_UTF32}};

constexpr unsigned char BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};

const unsigned char* bytes_of(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The next character of the count bytes at bytes (at least one): its size in
// bytes, and its units in encoding. A part that is not UTF-8 is one
// character, as a decoder shows it.
std::size_t next_character(const unsigned char* bytes, std::size_t count, PositionEncoding encoding,
                           std::uint64_t* units)
{
    char32_t code = 0;
    int length = next_utf8(bytes, count, &code);
    auto size = static_cast<std::size_t>(length < 0 ? -length : length);
    if (encoding == ENCODING_UTF8)
        *units = size;
    else if (encoding == ENCODING_UTF16 && length > 0 && code >= 0x10000)
        *units = 2;
    else
        *units = 1;
    return size;
}

// Whether the byte ends a line for the protocol.
bool is_line_break(unsigned char c)
{
    return c == '\n' || c == '\r';
}

// The byte after the protocol's line end that begins at at (LF, CR LF or a
// lone CR).
std::size_t after_line_break(const std::string& text, std::size_t at)
{
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

// Where the protocol's line ends that runs on from at: its line end, or the
// end of the text.
std::size_t protocol_line_end(const std::string& text, std::size_t at)
{
    const unsigned char* bytes = bytes_of(text);
    while (at < text.size() && !is_line_break(bytes[at]))
        ++at;
    return at;
}

// Where the draft's line ends that runs on from at: before its LF or CR LF,
// or at the end of the text (where a CR is a byte of the line).
std::size_t draft_line_end(const std::string& text, std::size_t at)
{
    const void* lf = std::memchr(text.data() + at, '\n', text.size() - at);
    if (lf == nullptr)
        return text.size();
    auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    return end > at && text[end - 1] == '\r' ? end - 1 : end;
}

// Where the draft's first line begins: after a byte-order mark.
std::size_t draft_start(const std::string& text)
{
    return text.size() >= sizeof BYTE_ORDER_MARK && std::memcmp(text.data(), BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK) == 0
               ? sizeof BYTE_ORDER_MARK
               : 0;
}

}  // namespace

const char* encoding_name(PositionEncoding encoding)
{
    for (const auto& known : ENCODINGS)
        if (known.encoding == encoding)
            return known.name;
    return "utf-16";
}

bool encoding_named(const std::string& name, PositionEncoding* encoding)
{
    for (const auto& known : ENCODINGS)
        if (name == known.name) {
            *encoding = known.encoding;
            return true;
        }
    return false;
}

std::size_t offset_of_position(const std::string& text, Position position, PositionEncoding encoding,
                               bool* inside)
{
    *inside = true;
    std::size_t start = 0;
    for (std::uint64_t line = 0; line < position.line; ++line) {
        std::size_t end = protocol_line_end(text, start);
        if (end == text.size()) {
            *inside = false;
            return text.size();
        }
        start = after_line_break(text, end);
    }
    std::size_t end = protocol_line_end(text, start);
    std::size_t at = start;
    std::uint64_t counted = 0;
    while (at < end) {
        std::uint64_t units = 0;
        std::size_t size = next_character(bytes_of(text) + at, end - at, encoding, &units);
        // Within this character, or past the position: its start.
        if (counted + units > position.character)
            break;
        counted += units;
        at += size;
    }
    return at;
}

Position position_of_offset(const std::string& text, std::size_t offset, PositionEncoding encoding)
{
    if (offset > text.size())
        offset = text.size();
    Position position{0, 0};
    std::size_t start = 0;
    for (;;) {
        std::size_t end = protocol_line_end(text, start);
        if (end == text.size() || offset <= end) {
            if (offset > end)
                offset = end;
            break;
        }
        std::size_t next = after_line_break(text, end);
        if (offset < next) {
            // Within a CR LF: the end of its line.
            offset = end;
            break;
        }
        start = next;
        ++position.line;
    }
    std::size_t end = protocol_line_end(text, start);
    for (std::size_t at = start; at < offset;) {
        std::uint64_t units = 0;
        std::size_t size = next_character(bytes_of(text) + at, end - at, encoding, &units);
        // An offset within a character stands at its start.
        if (at + size > offset)
            break;
        position.character += units;
        at += size;
    }
    return position;
}

DraftPlace draft_place_of_offset(const std::string& text, std::size_t offset)
{
    if (offset > text.size())
        offset = text.size();
    std::size_t start = draft_start(text);
    DraftPlace place{1, 0};
    if (offset < start)
        return place;
    for (;;) {
        const void* lf = std::memchr(text.data() + start, '\n', offset - start);
        if (lf == nullptr)
            break;
        start = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
        ++place.line;
    }
    std::size_t end = draft_line_end(text, start);
    place.byte = (offset < end ? offset : end) - start;
    return place;
}

std::size_t offset_of_draft_place(const std::string& text, DraftPlace place)
{
    std::size_t start = draft_start(text);
    for (std::int64_t line = 1; line < place.line; ++line) {
        const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
        if (lf == nullptr)
            return text.size();
        start = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
    }
    std::size_t length = draft_line_end(text, start) - start;
    return start + (place.byte < length ? place.byte : length);
}

DraftPlace draft_place_of(const std::string& text, Position position, PositionEncoding encoding)
{
    bool inside = true;
    return draft_place_of_offset(text, offset_of_position(text, position, encoding, &inside));
}

Position position_of(const std::string& text, DraftPlace place, PositionEncoding encoding)
{
    return position_of_offset(text, offset_of_draft_place(text, place), encoding);
}

unsigned open_document(Documents& documents, const std::string& uri, std::int64_t version, std::string text)
{
    unsigned problems = documents.open.count(uri) != 0 ? unsigned{DOCUMENT_ALREADY_OPEN} : 0u;
    documents.changed.insert(uri);
    if (text.size() > DOCUMENT_SIZE_LIMIT) {
        documents.open.erase(uri);
        return problems | DOCUMENT_TOO_LARGE;
    }
    documents.open[uri] = Document{std::move(text), version};
    return problems;
}

unsigned change_document(Documents& documents, const std::string& uri, std::int64_t version,
                         std::vector<TextChange>& changes, PositionEncoding encoding)
{
    unsigned problems = 0;
    bool touched = false;
    auto held = documents.open.find(uri);
    if (held == documents.open.end())
        problems |= DOCUMENT_NOT_OPEN;
    else if (version <= held->second.version)
        problems |= DOCUMENT_VERSION_NOT_AFTER;
    for (TextChange& change : changes) {
        touched = touched || change.whole || held != documents.open.end();
        if (change.whole) {
            if (change.text.size() > DOCUMENT_SIZE_LIMIT) {
                problems |= DOCUMENT_TOO_LARGE;
                if (held != documents.open.end())
                    documents.open.erase(held);
                held = documents.open.end();
                continue;
            }
            held = documents.open.insert_or_assign(uri, Document{std::move(change.text), version}).first;
            continue;
        }
        if (held == documents.open.end())
            continue;
        std::string& text = held->second.text;
        bool start_inside = true;
        bool end_inside = true;
        std::size_t start = offset_of_position(text, change.start, encoding, &start_inside);
        std::size_t end = offset_of_position(text, change.end, encoding, &end_inside);
        if (!start_inside || !end_inside)
            problems |= DOCUMENT_RANGE_OUTSIDE;
        if (start > end) {
            problems |= DOCUMENT_RANGE_REVERSED;
            std::swap(start, end);
        }
        if (text.size() - (end - start) + change.text.size() > DOCUMENT_SIZE_LIMIT) {
            problems |= DOCUMENT_TOO_LARGE;
            documents.open.erase(held);
            held = documents.open.end();
            continue;
        }
        text.replace(start, end - start, change.text);
    }
    if (held != documents.open.end())
        held->second.version = version;
    if (touched)
        documents.changed.insert(uri);
    return problems;
}

unsigned close_document(Documents& documents, const std::string& uri)
{
    if (documents.open.erase(uri) == 0)
        return DOCUMENT_NOT_OPEN;
    documents.changed.insert(uri);
    return 0;
}
