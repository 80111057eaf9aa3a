// The language server's documents: places given in each unit a client may
// choose, the draft's places beside the protocol's, and the changes of
// didChange applied as the protocol gives them.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "encoding/utf8.h"
#include "server/documents.h"
#include "support/tool_runner.h"

namespace {

// U+3042 あ, U+3044 い, U+3046 う: three bytes, one UTF-16 unit each.
const std::string A = "\xE3\x81\x82";
const std::string I = "\xE3\x81\x84";
const std::string U = "\xE3\x81\x86";
// U+1F600, beyond the BMP: four bytes, two UTF-16 units.
const std::string SMILE = "\xF0\x9F\x98\x80";
// The last character of the BMP, one UTF-16 unit, and the first beyond it,
// two.
const std::string LAST_BMP = "\xEF\xBF\xBF";
const std::string FIRST_BEYOND = "\xF0\x90\x80\x80";
const std::string BOM = "\xEF\xBB\xBF";

constexpr PositionEncoding U8 = ENCODING_UTF8;
constexpr PositionEncoding U16 = ENCODING_UTF16;
constexpr PositionEncoding U32 = ENCODING_UTF32;

std::string shown(const std::string& text)
{
    return hex_dump(text);
}

}  // namespace

TEST(LspDocuments, OffsetOfEachPosition)
{
    struct Case {
        std::string text;
        PositionEncoding encoding;
        Position position;
        std::size_t offset;
        bool inside;
    };
    const Case cases[] = {
        // ASCII: a unit is a byte in every encoding.
        {"abc", U16, {0, 0}, 0, true},
        {"abc", U8, {0, 2}, 2, true},
        {"abc", U32, {0, 3}, 3, true},
        // Past the line's end: the line's end, as the protocol says.
        {"abc", U16, {0, 9}, 3, true},
        {"ab\ncd", U16, {0, 9}, 2, true},
        // Kana: one unit in UTF-16 and UTF-32, three in UTF-8.
        {A + I, U16, {0, 1}, 3, true},
        {A + I, U32, {0, 2}, 6, true},
        {A + I, U8, {0, 3}, 3, true},
        {A + I, U8, {0, 6}, 6, true},
        // Within a character: its start.
        {A + I, U8, {0, 2}, 0, true},
        {A + I, U8, {0, 4}, 3, true},
        // Beyond the BMP: two units in UTF-16, one in UTF-32, four in UTF-8.
        {"a" + SMILE + "b", U16, {0, 1}, 1, true},
        {"a" + SMILE + "b", U16, {0, 3}, 5, true},
        {"a" + SMILE + "b", U16, {0, 4}, 6, true},
        {"a" + SMILE + "b", U16, {0, 2}, 1, true},
        {"a" + SMILE + "b", U32, {0, 2}, 5, true},
        {"a" + SMILE + "b", U8, {0, 5}, 5, true},
        {"a" + SMILE + "b", U8, {0, 3}, 1, true},
        // At the edge of the BMP.
        {LAST_BMP + "b", U16, {0, 1}, 3, true},
        {FIRST_BEYOND + "b", U16, {0, 1}, 0, true},
        {FIRST_BEYOND + "b", U16, {0, 2}, 4, true},
        {FIRST_BEYOND + "b", U32, {0, 1}, 4, true},
        // The protocol's line ends: LF, CR LF, and a lone CR.
        {"a\nb", U16, {1, 0}, 2, true},
        {"a\r\nb", U16, {1, 0}, 3, true},
        {"a\r\nb", U16, {0, 2}, 1, true},
        {"a\rb", U16, {1, 0}, 2, true},
        {"a\rb", U16, {1, 1}, 3, true},
        {"a\rb", U16, {0, 5}, 1, true},
        {"a\n\rb", U16, {1, 0}, 2, true},
        {"a\n\rb", U16, {2, 0}, 3, true},
        {SMILE + "\r" + SMILE, U16, {1, 2}, 9, true},
        // After the last line end, one more line, empty; past it, nothing.
        {"a\nb\n", U16, {2, 0}, 4, true},
        {"a\nb\n", U16, {3, 0}, 4, false},
        {"a\nb\n", U16, {3, 7}, 4, false},
        {"", U16, {0, 0}, 0, true},
        {"", U16, {1, 0}, 0, false},
        // Bytes that are not UTF-8: each part one character, of one unit,
        // or of its bytes in UTF-8.
        {"a\xFF" "b", U16, {0, 2}, 2, true},
        {"\xE3\x81" "b", U16, {0, 1}, 2, true},
        {"\xE3\x81" "b", U8, {0, 1}, 0, true},
        {"\xE3\x81" "b", U8, {0, 2}, 2, true},
        // A part cut by the end of the line reads nothing beyond it.
        {"\xE3\x81\nb", U32, {0, 5}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.text) + " at " + std::to_string(c.position.line) + ":" +
                     std::to_string(c.position.character) + " in " + encoding_name(c.encoding));
        bool inside = !c.inside;
        EXPECT_EQ(offset_of_position(c.text, c.position, c.encoding, &inside), c.offset);
        EXPECT_EQ(inside, c.inside);
    }
}

TEST(LspDocuments, PositionOfEachOffset)
{
    struct Case {
        std::string text;
        PositionEncoding encoding;
        std::size_t offset;
        Position position;
    };
    const Case cases[] = {
        {"abc", U16, 2, {0, 2}},
        {A + I, U16, 3, {0, 1}},
        {A + I, U8, 6, {0, 6}},
        {A + I, U16, 4, {0, 1}},
        {"a" + SMILE + "b", U16, 5, {0, 3}},
        {"a" + SMILE + "b", U32, 5, {0, 2}},
        {"a" + SMILE + "b", U8, 5, {0, 5}},
        {"a" + SMILE + "b", U16, 3, {0, 1}},
        {"a\rb", U16, 1, {0, 1}},
        {"a\rb", U16, 2, {1, 0}},
        // Between the CR and the LF of a CR LF: the end of the line.
        {"a\r\nb", U16, 2, {0, 1}},
        {"a\r\nb", U16, 3, {1, 0}},
        {"a\n", U16, 2, {1, 0}},
        // Past the end: the end.
        {"ab", U16, 10, {0, 2}},
        {"\xFF\xFE" "a", U16, 2, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.text) + " at " + std::to_string(c.offset) + " in " + encoding_name(c.encoding));
        Position position = position_of_offset(c.text, c.offset, c.encoding);
        EXPECT_EQ(position.line, c.position.line);
        EXPECT_EQ(position.character, c.position.character);
    }
}

// Every offset at which a character or line begins goes to a position and
// back to itself, in each encoding.
TEST(LspDocuments, PositionsGoBackToTheirOffsets)
{
    const std::string texts[] = {
        "abc\ndef",
        A + "\r" + I + "\r\n" + U + "\n",
        "x" + SMILE + SMILE + "\ry\r\n\r\n" + A,
        "\r\r\n\n\r",
        "a\xFF\xE3\x81" "b\n\xF0\x9F",
    };
    for (const std::string& text : texts) {
        // The offsets: each character's start, a CR LF's as one, and the end.
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < text.size();) {
            starts.push_back(at);
            char32_t code = 0;
            int length = next_utf8(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at, &code);
            at += text.compare(at, 2, "\r\n") == 0 ? 2 : static_cast<std::size_t>(length < 0 ? -length : length);
        }
        starts.push_back(text.size());
        for (PositionEncoding encoding : {U8, U16, U32})
            for (std::size_t offset : starts) {
                SCOPED_TRACE(shown(text) + " at " + std::to_string(offset) + " in " + encoding_name(encoding));
                bool inside = false;
                EXPECT_EQ(offset_of_position(text, position_of_offset(text, offset, encoding), encoding, &inside),
                          offset);
                EXPECT_TRUE(inside);
            }
    }
}

TEST(LspDocuments, DraftPlacesBesideProtocolPositions)
{
    struct Case {
        std::string text;
        // In UTF-16.
        Position position;
        DraftPlace place;
    };
    const Case cases[] = {
        // A lone CR ends the protocol's line, and is a byte of the draft's.
        {"a\rb\nc", {0, 0}, {1, 0}},
        {"a\rb\nc", {1, 0}, {1, 2}},
        {"a\rb\nc", {1, 1}, {1, 3}},
        {"a\rb\nc", {2, 0}, {2, 0}},
        {"a\rb\nc", {2, 1}, {2, 1}},
        // CR LF ends both.
        {"a\r\nb", {0, 1}, {1, 1}},
        {"a\r\nb", {1, 0}, {2, 0}},
        // Beyond the BMP, on a line a lone CR split.
        {SMILE + "\r" + SMILE + "\nx", {1, 2}, {1, 9}},
        {SMILE + "\r" + SMILE + "\nx", {2, 1}, {2, 1}},
        {"\r\r" + A + "\r\n", {2, 1}, {1, 5}},
        // A byte-order mark is not in the draft's first line.
        {BOM + "a\rb", {0, 1}, {1, 0}},
        {BOM + "a\rb", {0, 2}, {1, 1}},
        {BOM + "a\rb", {1, 0}, {1, 2}},
        {BOM + "a\nb", {1, 1}, {2, 1}},
        // A CR at the end of the text is a byte of the draft's last line.
        {"a\r", {1, 0}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.text) + " at " + std::to_string(c.position.line) + ":" +
                     std::to_string(c.position.character));
        DraftPlace place = draft_place_of(c.text, c.position, U16);
        EXPECT_EQ(place.line, c.place.line);
        EXPECT_EQ(place.byte, c.place.byte);
        Position back = position_of(c.text, c.place, U16);
        EXPECT_EQ(back.line, c.position.line);
        EXPECT_EQ(back.character, c.position.character);
    }
}

TEST(LspDocuments, DraftPlacesPastTheirLinesAreClamped)
{
    struct Case {
        std::string text;
        DraftPlace place;
        std::size_t offset;
    };
    const Case cases[] = {
        // Past the line's end: its end, before its CR LF.
        {"ab\r\ncd", {1, 9}, 2},
        {"a\rb\nc", {1, 9}, 3},
        // Past the last line: the end of the text.
        {"ab\ncd", {3, 0}, 5},
        {"ab\n", {2, 0}, 3},
        {"ab\n", {5, 5}, 3},
        // Within the byte-order mark: the first line's start.
        {BOM + "a", {1, 0}, 3},
        {BOM + "a", {0, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shown(c.text) + " at " + std::to_string(c.place.line) + ":" + std::to_string(c.place.byte));
        EXPECT_EQ(offset_of_draft_place(c.text, c.place), c.offset);
    }
    DraftPlace in_mark = draft_place_of_offset(BOM + "a", 1);
    EXPECT_EQ(in_mark.line, 1);
    EXPECT_EQ(in_mark.byte, 0u);
    DraftPlace in_crlf = draft_place_of_offset("ab\r\ncd", 3);
    EXPECT_EQ(in_crlf.line, 1);
    EXPECT_EQ(in_crlf.byte, 2u);
}

// The index finds every place as the scans from the text's start find it:
// each offset, each position and draft place up to past the last line and
// past each line's end, in each encoding.
TEST(LspDocuments, TheIndexMapsAsTheScansDo)
{
    const std::string texts[] = {
        "",
        "abc",
        "ab\ncd\n",
        A + "\r" + I + "\r\n" + U + "\n",
        "x" + SMILE + SMILE + "\ry\r\n\r\n" + A,
        "\r\r\n\n\r",
        "a\r",
        BOM,
        BOM + "a\rb\r\n" + SMILE + "\n",
        BOM + "\r\n",
        "a\xFF\xE3\x81" "b\n\xF0\x9F",
    };
    for (const std::string& text : texts) {
        LineIndex index;
        index_lines(text, &index);
        std::uint64_t lines = 0;
        for (char c : text)
            lines += c == '\n' || c == '\r';
        for (PositionEncoding encoding : {U8, U16, U32}) {
            for (std::size_t offset = 0; offset <= text.size() + 1; ++offset) {
                SCOPED_TRACE(shown(text) + " at " + std::to_string(offset) + " in " + encoding_name(encoding));
                Position scanned = position_of_offset(text, offset, encoding);
                Position indexed = indexed_position(text, index, offset, encoding);
                EXPECT_EQ(indexed.line, scanned.line);
                EXPECT_EQ(indexed.character, scanned.character);
                DraftPlace place = draft_place_of_offset(text, offset);
                DraftPlace indexed_place = indexed_draft_place(text, index, offset);
                EXPECT_EQ(indexed_place.line, place.line);
                EXPECT_EQ(indexed_place.byte, place.byte);
            }
            for (std::uint64_t line = 0; line <= lines + 1; ++line)
                for (std::uint64_t character = 0; character <= text.size() + 1; ++character) {
                    SCOPED_TRACE(shown(text) + " at " + std::to_string(line) + ":" + std::to_string(character) +
                                 " in " + encoding_name(encoding));
                    bool scanned_inside = false;
                    bool indexed_inside = false;
                    EXPECT_EQ(indexed_offset(text, index, {line, character}, encoding, &indexed_inside),
                              offset_of_position(text, {line, character}, encoding, &scanned_inside));
                    EXPECT_EQ(indexed_inside, scanned_inside);
                }
        }
        for (std::int64_t line = 0; line <= static_cast<std::int64_t>(lines) + 2; ++line) {
            for (std::size_t byte = 0; byte <= text.size() + 1; ++byte) {
                SCOPED_TRACE(shown(text) + " at draft " + std::to_string(line) + ":" + std::to_string(byte));
                EXPECT_EQ(indexed_draft_offset(text, index, {line, byte}), offset_of_draft_place(text, {line, byte}));
            }
            if (line >= 1) {
                SCOPED_TRACE(shown(text) + " end of draft line " + std::to_string(line));
                EXPECT_EQ(indexed_draft_line_end(text, index, line), offset_of_draft_place(text, {line, text.size()}));
            }
        }
    }
}

namespace {

const char URI[] = "file:///d/kolvane.txt";

TextChange range(Position start, Position end, const std::string& text)
{
    return TextChange{false, start, end, text};
}

TextChange whole(const std::string& text)
{
    return TextChange{true, {0, 0}, {0, 0}, text};
}

}  // namespace

// An index made again of a changed text from the index of the text before
// (only what lies between the ends the two share looked at) is the index
// made of it whole: random changes of LFs, CRs, CR LFs, a byte-order mark
// and letters, at the start, the end and between.
TEST(LspDocuments, AnIndexMadeAgainIsTheIndexMadeWhole)
{
    const std::vector<std::string> pieces = {"\n", "\r", "\r\n", "a", "\xEF\xBB\xBF", "ab\ncd", "\n\r", ""};
    std::mt19937 random(20261213);
    auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    std::string text = "\xEF\xBB\xBF" "a\r\nb\rc\n\n";
    LineIndex index;
    index_lines(text, &index);
    for (int round = 0; round < 3000; ++round) {
        std::string old = text;
        // Within the first bytes a quarter of the time, where a byte-order
        // mark may be.
        std::size_t from = std::min(text.size(), pick(4) == 0 ? pick(4) : pick(text.size() + 1));
        std::size_t to = std::min(text.size(), from + pick(4));
        text.replace(from, to - from, pieces[pick(pieces.size())]);
        if (text.size() > 200)
            text.erase(100);
        // The ends the two texts share, as the line cache finds them.
        std::size_t both = std::min(old.size(), text.size());
        std::size_t same_start = 0;
        while (same_start < both && old[same_start] == text[same_start])
            ++same_start;
        std::size_t same_end = 0;
        while (same_end < both - same_start && old[old.size() - same_end - 1] == text[text.size() - same_end - 1])
            ++same_end;
        SCOPED_TRACE(shown(old) + " to " + shown(text));
        reindex_lines(text, old.size(), same_start, same_end, &index);
        LineIndex whole;
        index_lines(text, &whole);
        ASSERT_EQ(index.draft_starts, whole.draft_starts);
        ASSERT_EQ(index.lone_crs, whole.lone_crs);
    }
}

TEST(LspDocuments, ChangesAppliedInOrder)
{
    struct Case {
        const char* name;
        // The text open before the changes, at version 1; none: not open.
        std::optional<std::string> before;
        std::int64_t version;
        std::vector<TextChange> changes;
        PositionEncoding encoding;
        // The text held after; none: not held.
        std::optional<std::string> after;
        unsigned problems;
    };
    const std::string kana = A + I;
    const std::string smile = "a" + SMILE + "b";
    const Case cases[] = {
        {"an insertion", "ab", 2, {range({0, 1}, {0, 1}, "X")}, U16, "aXb", 0},
        {"a deletion across lines", "ab\ncd", 2, {range({0, 1}, {1, 1}, "")}, U16, "ad", 0},
        {"a replacement beyond the BMP", smile, 2, {range({0, 1}, {0, 3}, "c")}, U16, "acb", 0},
        {"the same in UTF-32", smile, 2, {range({0, 1}, {0, 2}, "c")}, U32, "acb", 0},
        {"kana in UTF-8", kana, 2, {range({0, 3}, {0, 6}, U)}, U8, A + U, 0},
        {"kana in UTF-16", kana, 2, {range({0, 1}, {0, 2}, U)}, U16, A + U, 0},
        // Each change is placed in the text that the one before it left.
        {"two in order", "abc", 2, {range({0, 0}, {0, 1}, "xy"), range({0, 2}, {0, 3}, "Z")}, U16, "xyZc", 0},
        {"a whole text, then a range", "old", 2, {whole("new\ntext"), range({1, 0}, {1, 4}, "line")}, U16,
         "new\nline", 0},
        {"a lone CR ends a line", "a\rb", 2, {range({1, 0}, {1, 1}, "c")}, U16, "a\rc", 0},
        {"a line end put in", "ab", 2, {range({0, 1}, {0, 1}, "\r\n"), range({1, 0}, {1, 1}, "B")}, U16,
         "a\r\nB", 0},
        {"a character past the line's end", "ab\ncd", 2, {range({0, 7}, {1, 0}, "")}, U16, "abcd", 0},
        // What the protocol does not allow: told, and applied as near as can be.
        {"a range past the end", "ab", 2, {range({5, 0}, {6, 0}, "x")}, U16, "abx", DOCUMENT_RANGE_OUTSIDE},
        {"a range the wrong way", "abc", 2, {range({0, 2}, {0, 1}, "")}, U16, "ac", DOCUMENT_RANGE_REVERSED},
        {"the same version", "ab", 1, {range({0, 0}, {0, 0}, "x")}, U16, "xab", DOCUMENT_VERSION_NOT_AFTER},
        {"an older version", "ab", 0, {whole("new")}, U16, "new", DOCUMENT_VERSION_NOT_AFTER},
        {"not open", std::nullopt, 2, {range({0, 0}, {0, 0}, "x")}, U16, std::nullopt, DOCUMENT_NOT_OPEN},
        {"not open, then a whole text", std::nullopt, 2,
         {range({0, 0}, {0, 0}, "x"), whole("a"), range({0, 1}, {0, 1}, "b")}, U16, "ab", DOCUMENT_NOT_OPEN},
        {"no changes", "ab", 2, {}, U16, "ab", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Documents documents;
        if (c.before) {
            EXPECT_EQ(open_document(documents, URI, 1, *c.before), 0u);
        }
        documents.changed.clear();
        std::vector<TextChange> changes = c.changes;
        EXPECT_EQ(change_document(documents, URI, c.version, changes, c.encoding), c.problems);
        auto held = documents.open.find(URI);
        if (!c.after) {
            EXPECT_TRUE(held == documents.open.end());
            EXPECT_EQ(documents.changed.count(URI), 0u);
            continue;
        }
        ASSERT_TRUE(held != documents.open.end());
        EXPECT_BYTES(*c.after, held->second.text);
        EXPECT_EQ(held->second.version, c.version);
        // (Changes that change nothing leave it as it was.)
        EXPECT_EQ(documents.changed.count(URI), c.changes.empty() ? 0u : 1u);
    }
}

TEST(LspDocuments, OpenAndClose)
{
    Documents documents;
    EXPECT_EQ(open_document(documents, URI, 1, "a"), 0u);
    EXPECT_EQ(open_document(documents, URI, 4, "b"), unsigned{DOCUMENT_ALREADY_OPEN});
    EXPECT_EQ(documents.open.at(URI).text, "b");
    EXPECT_EQ(documents.open.at(URI).version, 4);
    EXPECT_EQ(documents.changed, std::set<std::string>{URI});
    documents.changed.clear();
    EXPECT_EQ(close_document(documents, URI), 0u);
    EXPECT_EQ(documents.open.count(URI), 0u);
    // A closed document is among those changed: what was said of it goes.
    EXPECT_EQ(documents.changed, std::set<std::string>{URI});
    documents.changed.clear();
    EXPECT_EQ(close_document(documents, URI), unsigned{DOCUMENT_NOT_OPEN});
    EXPECT_TRUE(documents.changed.empty());
}

TEST(LspDocuments, DocumentsUpToTheLimitAreHeld)
{
    Documents documents;
    std::string largest(DOCUMENT_SIZE_LIMIT, 'x');
    EXPECT_EQ(open_document(documents, URI, 1, largest), 0u);
    EXPECT_EQ(documents.open.at(URI).text.size(), DOCUMENT_SIZE_LIMIT);
    // One byte more, by a change: no longer held, as if closed.
    std::vector<TextChange> one_more = {range({0, 0}, {0, 0}, "y")};
    EXPECT_EQ(change_document(documents, URI, 2, one_more, U16), unsigned{DOCUMENT_TOO_LARGE});
    EXPECT_EQ(documents.open.count(URI), 0u);
    EXPECT_EQ(documents.changed.count(URI), 1u);
    // A range that leaves the size as it is.
    EXPECT_EQ(open_document(documents, URI, 3, largest), 0u);
    std::vector<TextChange> same_size = {range({0, 0}, {0, 1}, "y")};
    EXPECT_EQ(change_document(documents, URI, 4, same_size, U16), 0u);
    EXPECT_EQ(documents.open.at(URI).text.substr(0, 2), "yx");
    // A whole text one byte too large, then one that fits.
    std::vector<TextChange> wholes = {whole(largest + "z"), whole("small")};
    EXPECT_EQ(change_document(documents, URI, 5, wholes, U16), unsigned{DOCUMENT_TOO_LARGE});
    EXPECT_EQ(documents.open.at(URI).text, "small");
    // Opened again, too large: not held.
    EXPECT_EQ(open_document(documents, URI, 6, largest + "z"), unsigned{DOCUMENT_ALREADY_OPEN | DOCUMENT_TOO_LARGE});
    EXPECT_EQ(documents.open.count(URI), 0u);
}
