#include "server/documents.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/byte_words.h"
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
// end of the text. Eight bytes at a time, as a change's place may lie
// megabytes into a large draft.
std::size_t protocol_line_end(const std::string& text, std::size_t at)
{
    const unsigned char* bytes = bytes_of(text);
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = load_word(bytes + at);
        std::uint64_t marks = bytes_equal(word, '\n') | bytes_equal(word, '\r');
        if (marks != 0)
            return at + first_marked(marks);
    }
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

// The offset that character units of encoding reach on the line from start
// to end: a character's start when they fall within it, end when they go
// past the line.
std::size_t offset_in_line(const std::string& text, std::size_t start, std::size_t end, std::uint64_t character,
                           PositionEncoding encoding)
{
    std::size_t at = start;
    std::uint64_t counted = 0;
    while (at < end) {
        std::uint64_t units = 0;
        std::size_t size = next_character(bytes_of(text) + at, end - at, encoding, &units);
        if (counted + units > character)
            break;
        counted += units;
        at += size;
    }
    return at;
}

// offset_of_position, the scan begun at the protocol's line that starts at
// line_start, numbered from_line (at most position's line).
std::size_t offset_of_position_from(const std::string& text, std::size_t line_start, std::uint64_t from_line,
                                    Position position, PositionEncoding encoding, bool* inside)
{
    *inside = true;
    std::size_t start = line_start;
    for (std::uint64_t line = from_line; line < position.line; ++line) {
        std::size_t end = protocol_line_end(text, start);
        if (end == text.size()) {
            *inside = false;
            return text.size();
        }
        start = after_line_break(text, end);
    }
    std::size_t end = protocol_line_end(text, start);
    return offset_in_line(text, start, end, position.character, encoding);
}

// The start of the protocol's line that holds offset (one that is not
// within a CR LF).
std::size_t protocol_line_start(const std::string& text, std::size_t offset)
{
    while (offset > 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r')
        --offset;
    return offset;
}

// The units of the characters from from up to offset, none read beyond end
// (the end of their line); an offset within a character stands at its
// start.
std::uint64_t units_between(const std::string& text, std::size_t from, std::size_t offset, std::size_t end,
                            PositionEncoding encoding)
{
    const unsigned char* bytes = bytes_of(text);
    std::uint64_t counted = 0;
    for (std::size_t at = from; at < offset;) {
        // ASCII: one unit in every encoding.
        if (bytes[at] < 0x80) {
            ++counted;
            ++at;
            continue;
        }
        std::uint64_t units = 0;
        std::size_t size = next_character(bytes_of(text) + at, end - at, encoding, &units);
        if (at + size > offset)
            break;
        counted += units;
        at += size;
    }
    return counted;
}

// The number of the values of sorted below value.
std::size_t count_below(const std::vector<std::size_t>& sorted, std::size_t value)
{
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
}

// The draft line (0 for the first) that holds offset; a byte-order mark is
// the first line's.
std::size_t draft_line_holding(const LineIndex& index, std::size_t offset)
{
    auto after = std::upper_bound(index.draft_starts.begin(), index.draft_starts.end(), offset);
    return after == index.draft_starts.begin() ? 0 : static_cast<std::size_t>(after - index.draft_starts.begin()) - 1;
}

// Where the draft line (0 for the first) ends: before its LF or CR LF.
std::size_t draft_end_of(const std::string& text, const LineIndex& index, std::size_t line)
{
    if (line + 1 >= index.draft_starts.size())
        return text.size();
    std::size_t lf = index.draft_starts[line + 1] - 1;
    return lf > index.draft_starts[line] && text[lf - 1] == '\r' ? lf - 1 : lf;
}

// Where the protocol's line that begins the draft line starts: the text's
// start for the first, so that a byte-order mark is a character of it.
std::size_t protocol_start_of(const LineIndex& index, std::size_t line)
{
    return line == 0 ? 0 : index.draft_starts[line];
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
    return offset_of_position_from(text, 0, 0, position, encoding, inside);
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

void index_lines(const std::string& text, LineIndex* index)
{
    index->draft_starts.clear();
    index->lone_crs.clear();
    index->draft_starts.push_back(draft_start(text));
    const char* data = text.data();
    for (std::size_t at = index->draft_starts[0]; at < text.size();) {
        const void* lf = std::memchr(data + at, '\n', text.size() - at);
        if (lf == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
        index->draft_starts.push_back(at);
    }
    for (std::size_t at = 0; at < text.size();) {
        const void* cr = std::memchr(data + at, '\r', text.size() - at);
        if (cr == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        if (at + 1 == text.size() || data[at + 1] != '\n')
            index->lone_crs.push_back(at);
        ++at;
    }
}

void reindex_lines(const std::string& text, std::size_t old_size, std::size_t same_start, std::size_t same_end,
                   LineIndex* index)
{
    // A byte-order mark put in or taken out moves the first line's start.
    if (index->draft_starts.empty() || same_start < sizeof BYTE_ORDER_MARK) {
        index_lines(text, index);
        return;
    }
    std::size_t size = text.size();
    std::size_t middle_end = size - same_end;
    std::size_t old_middle_end = old_size - same_end;
    const char* data = text.data();
    // The starts after an LF before the change stay; those after an LF past
    // it move with it.
    std::vector<std::size_t>& starts = index->draft_starts;
    auto kept = std::upper_bound(starts.begin() + 1, starts.end(), same_start);
    auto moved = std::upper_bound(kept, starts.end(), old_middle_end);
    std::vector<std::size_t> after(moved, starts.end());
    starts.erase(kept, starts.end());
    for (std::size_t at = same_start; at < middle_end;) {
        const void* lf = std::memchr(data + at, '\n', middle_end - at);
        if (lf == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(lf) - data) + 1;
        starts.push_back(at);
    }
    for (std::size_t start : after)
        starts.push_back(start - old_size + size);
    // A CR is lone by the byte after it: the last before the change is
    // looked at again, with the bytes changed.
    std::vector<std::size_t>& crs = index->lone_crs;
    auto kept_crs = std::lower_bound(crs.begin(), crs.end(), same_start - 1);
    auto moved_crs = std::lower_bound(kept_crs, crs.end(), old_middle_end);
    std::vector<std::size_t> crs_after(moved_crs, crs.end());
    crs.erase(kept_crs, crs.end());
    for (std::size_t at = same_start - 1; at < middle_end;) {
        const void* cr = std::memchr(data + at, '\r', middle_end - at);
        if (cr == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        if (at + 1 == size || data[at + 1] != '\n')
            crs.push_back(at);
        ++at;
    }
    for (std::size_t at : crs_after)
        crs.push_back(at - old_size + size);
}

Position indexed_position(const std::string& text, const LineIndex& index, std::size_t offset,
                          PositionEncoding encoding)
{
    return indexed_line_position(text, index, static_cast<std::int64_t>(draft_line_holding(index, offset)) + 1, offset,
                                 encoding);
}

Position indexed_line_position(const std::string& text, const LineIndex& index, std::int64_t draft_line,
                               std::size_t offset, PositionEncoding encoding)
{
    auto line = static_cast<std::size_t>(draft_line - 1);
    // Within a line end, or past the text: the end of the line. (No
    // character reaches past a line end, CR or LF, which no character holds.)
    std::size_t end = draft_end_of(text, index, line);
    offset = std::min(offset, end);
    std::size_t crs = count_below(index.lone_crs, offset);
    std::size_t start = protocol_start_of(index, line);
    if (crs > 0 && index.lone_crs[crs - 1] + 1 > start)
        start = index.lone_crs[crs - 1] + 1;
    return Position{line + crs, units_between(text, start, offset, end, encoding)};
}

std::size_t indexed_offset(const std::string& text, const LineIndex& index, Position position,
                           PositionEncoding encoding, bool* inside)
{
    // The last draft line that starts at or before the protocol's line:
    // each line before it, and each lone CR before its start, is one.
    const std::vector<std::size_t>& starts = index.draft_starts;
    std::size_t low = 0;
    std::size_t high = starts.size();
    while (high - low > 1) {
        std::size_t middle = low + (high - low) / 2;
        if (middle + count_below(index.lone_crs, starts[middle]) <= position.line)
            low = middle;
        else
            high = middle;
    }
    std::size_t first_cr = count_below(index.lone_crs, starts[low]);
    std::size_t end_cr = low + 1 < starts.size() ? count_below(index.lone_crs, starts[low + 1]) : index.lone_crs.size();
    std::uint64_t within = position.line - (low + first_cr);
    *inside = within <= end_cr - first_cr;
    if (!*inside)
        return text.size();
    std::size_t start = within == 0 ? protocol_start_of(index, low) : index.lone_crs[first_cr + within - 1] + 1;
    std::size_t end = within < end_cr - first_cr ? index.lone_crs[first_cr + within] : draft_end_of(text, index, low);
    return offset_in_line(text, start, end, position.character, encoding);
}

DraftPlace indexed_draft_place(const std::string& text, const LineIndex& index, std::size_t offset)
{
    if (offset < index.draft_starts[0])
        return DraftPlace{1, 0};
    std::size_t line = draft_line_holding(index, offset);
    std::size_t end = draft_end_of(text, index, line);
    return DraftPlace{static_cast<std::int64_t>(line) + 1, std::min(offset, end) - index.draft_starts[line]};
}

std::size_t indexed_draft_offset(const std::string& text, const LineIndex& index, DraftPlace place)
{
    if (place.line < 1)
        place.line = 1;
    auto line = static_cast<std::size_t>(place.line - 1);
    if (line >= index.draft_starts.size())
        return text.size();
    std::size_t start = index.draft_starts[line];
    return start + std::min(place.byte, draft_end_of(text, index, line) - start);
}

std::size_t indexed_draft_line_end(const std::string& text, const LineIndex& index, std::int64_t line)
{
    if (line < 1 || static_cast<std::size_t>(line) > index.draft_starts.size())
        return text.size();
    return draft_end_of(text, index, static_cast<std::size_t>(line - 1));
}

unsigned open_document(Documents& documents, const std::string& uri, std::int64_t version, std::string text)
{
    unsigned problems = documents.open.count(uri) != 0 ? unsigned{DOCUMENT_ALREADY_OPEN} : 0u;
    documents.changed.insert(uri);
    if (text.size() > DOCUMENT_SIZE_LIMIT) {
        documents.open.erase(uri);
        return problems | DOCUMENT_TOO_LARGE;
    }
    documents.open[uri] = Document{std::move(text), version, ++documents.revisions};
    return problems;
}

unsigned change_document(Documents& documents, const std::string& uri, std::int64_t version,
                         std::vector<TextChange>& changes, PositionEncoding encoding, const LineIndex* index)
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
            index = nullptr;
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
        // Through the index while the text is still the one it was made of.
        std::size_t start = index != nullptr ? indexed_offset(text, *index, change.start, encoding, &start_inside)
                                             : offset_of_position(text, change.start, encoding, &start_inside);
        // The end from the start's line, when it comes after it: a change's
        // two ends are most often on one line.
        std::size_t end = start_inside && change.end.line >= change.start.line
                              ? offset_of_position_from(text, protocol_line_start(text, start), change.start.line,
                                                        change.end, encoding, &end_inside)
                              : offset_of_position(text, change.end, encoding, &end_inside);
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
        index = nullptr;
    }
    if (held != documents.open.end()) {
        held->second.version = version;
        if (touched)
            held->second.revision = ++documents.revisions;
    }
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
