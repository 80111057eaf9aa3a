// The documents the client has open, as UTF-8 text with their version, the
// changes it sends applied to them, and places in them in three terms: a
// byte offset, the protocol's position (a line ended by LF, CR LF or a lone
// CR, and a character counted in the unit agreed with the client), and the
// draft's place (a line ended by LF or CR LF only, as venoskal-make's checks
// read a draft, and a byte of that line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// A document is held up to this size: the draft checks refuse a larger
// draft, and no dictionary venoskal accepts comes near it (about 0.6 MiB).
constexpr std::size_t DOCUMENT_SIZE_LIMIT = std::size_t{64} << 20;

// The unit in which a position counts the characters of its line.
enum PositionEncoding { ENCODING_UTF8, ENCODING_UTF16, ENCODING_UTF32 };

// The protocol's name of the encoding ("utf-8", "utf-16", "utf-32").
const char* encoding_name(PositionEncoding encoding);
// The encoding that name names; false for one the server does not have.
bool encoding_named(const std::string& name, PositionEncoding* encoding);

// A place as the protocol gives it: the line (0 for the first) and the
// count of units before it on its line.
struct Position {
    std::uint64_t line;
    std::uint64_t character;
};

// A place as the draft's checks give it: the line (1 for the first; a
// byte-order mark at the start of the text is not in it) and the byte of
// that line.
struct DraftPlace {
    std::int64_t line;
    std::size_t byte;
};

// The byte of text at position. A character past the end of its line is the
// line's end, as the protocol says; a line past the last is the end of the
// text, and *inside is then false. A position within a character is its
// start. Bytes that are not UTF-8 (a client's JSON cannot carry them) count
// as a decoder shows them: each maximal part that could begin a character
// is one character, of one unit in UTF-16 and UTF-32 and of its bytes in
// UTF-8.
std::size_t offset_of_position(const std::string& text, Position position, PositionEncoding encoding,
                               bool* inside);
// The position of the byte offset (past the end: the end); an offset within
// a line end is the end of its line.
Position position_of_offset(const std::string& text, std::size_t offset, PositionEncoding encoding);

// The draft's place of the byte offset, and the byte offset of a draft's
// place (a byte past its line's end is the end; a line past the last, the
// end of the text).
DraftPlace draft_place_of_offset(const std::string& text, std::size_t offset);
std::size_t offset_of_draft_place(const std::string& text, DraftPlace place);

// From the protocol's position to the draft's place, and back: a lone CR
// ends a line for the protocol and is a byte of its line for the draft.
DraftPlace draft_place_of(const std::string& text, Position position, PositionEncoding encoding);
Position position_of(const std::string& text, DraftPlace place, PositionEncoding encoding);

// Where each draft line starts and each lone CR stands in a text: with it a
// place is found by a search, not by a scan from the start of the text, for
// the many places that one round maps.
struct LineIndex {
    // The start of each draft line: the first after a byte-order mark, and
    // one after each LF, the last LF too (a line of nothing at the end).
    std::vector<std::size_t> draft_starts;
    // Each CR not followed by LF: it ends a line for the protocol only.
    std::vector<std::size_t> lone_crs;
};

// Indexes text into index.
void index_lines(const std::string& text, LineIndex* index);

// Indexes text into index, which holds the index of a text of old_size
// bytes whose first same_start and last same_end bytes text has too: only
// what lies between them is looked at.
void reindex_lines(const std::string& text, std::size_t old_size, std::size_t same_start, std::size_t same_end,
                   LineIndex* index);

// position_of_offset, offset_of_position, draft_place_of_offset and
// offset_of_draft_place through the index of text, with the same results.
Position indexed_position(const std::string& text, const LineIndex& index, std::size_t offset,
                          PositionEncoding encoding);
std::size_t indexed_offset(const std::string& text, const LineIndex& index, Position position,
                           PositionEncoding encoding, bool* inside);
DraftPlace indexed_draft_place(const std::string& text, const LineIndex& index, std::size_t offset);
// indexed_position of an offset within the draft line numbered draft_line
// (or at its end), which is not looked for.
Position indexed_line_position(const std::string& text, const LineIndex& index, std::int64_t draft_line,
                               std::size_t offset, PositionEncoding encoding);
std::size_t indexed_draft_offset(const std::string& text, const LineIndex& index, DraftPlace place);

// Where a draft line ends (before its LF or CR LF, or at the end of the
// text), by its number; a line past the last: the end of the text.
std::size_t indexed_draft_line_end(const std::string& text, const LineIndex& index, std::int64_t line);

struct Document {
    std::string text;
    std::int64_t version;
    // Changes with every text it is given, so that what was made of one
    // text is not taken for another's.
    std::uint64_t revision = 0;
};

// The open documents by URI, and those opened, changed or closed since the
// last round of work.
struct Documents {
    std::map<std::string, Document> open;
    std::set<std::string> changed;
    // The last revision given.
    std::uint64_t revisions = 0;
};

// One change of didChange: the whole text, or the text of a range.
struct TextChange {
    bool whole;
    Position start;
    Position end;
    std::string text;
};

// What did not go as the protocol says, each a bit of the value returned;
// the document is then made as near to the client's as can be.
enum DocumentProblem : unsigned {
    // Opened again: the new text taken.
    DOCUMENT_ALREADY_OPEN = 1u << 0,
    // Not open: changes of a range passed over until a whole text, which
    // opens it; a close passed over.
    DOCUMENT_NOT_OPEN = 1u << 1,
    // Larger than DOCUMENT_SIZE_LIMIT: no longer held, as if closed.
    DOCUMENT_TOO_LARGE = 1u << 2,
    // A version not above the one held: taken all the same.
    DOCUMENT_VERSION_NOT_AFTER = 1u << 3,
    // A range whose line is past the last: taken at the end of the text.
    DOCUMENT_RANGE_OUTSIDE = 1u << 4,
    // A range that ends before it starts: its two ends taken the other way.
    DOCUMENT_RANGE_REVERSED = 1u << 5,
};

// didOpen, didChange (the changes applied in order, positions in encoding;
// index, if given, that of the document's text as it is before them, through
// which the first change's place is found) and didClose: each returns its
// problems.
unsigned open_document(Documents& documents, const std::string& uri, std::int64_t version, std::string text);
unsigned change_document(Documents& documents, const std::string& uri, std::int64_t version,
                         std::vector<TextChange>& changes, PositionEncoding encoding,
                         const LineIndex* index = nullptr);
unsigned close_document(Documents& documents, const std::string& uri);
