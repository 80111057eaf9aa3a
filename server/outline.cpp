/*
 * Builds the outline and hover answers from a document's current check, as current_check gives it.
 * The check's tally holds each row's line count, bytes, limit, and first and last line, and its
 * index turns byte offsets into the protocol's positions in the session's encoding. row_symbols
 * lists the rows that have lines, ordered by their first line. line_hover goes from the position
 * to its line, then to the line's kept check, and reports the line's size against its row's fill.
 */
#include "server/outline.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "draft/fault_text.h"
#include "rows/row_table.h"
#include "server/diagnostics.h"
#include "server/server.h"

namespace {

// The protocol's SymbolKind of a row: a namespace, which holds entries.
constexpr int ROW_SYMBOL_KIND = 3;

// What the outline and the hover say, in venoskal-make's words.
constexpr char ROW_NAME[] = "%s行";
// Takes three long long values in this order: lines, bytes, limit. The argument list at each use
// must follow this order.
constexpr char ROW_DETAIL[] = "%lld 行、%lld / %lld バイト";
// Takes a string, a long long, the same string again, then four long long values; "%%" prints a
// single percent sign.
constexpr char LINE_HOVER[] = "%s\nこの行: kolvane.dic で %lld バイト（CR LF を含む）\n%s: %lld / %lld バイト（%lld%%）、%lld 行";

// Formats one of the texts above.
template <typename... Values>
std::string formatted(const char* format, Values... values)
{
    char text[512];
    int count = std::snprintf(text, sizeof text, format, values...);
    // snprintf returns the length it would have written. When that is 512 or more, only the 511
    // bytes in the buffer are kept. A negative return gives an empty string.
    return std::string(text, count < 0 ? 0 : std::min(static_cast<std::size_t>(count), sizeof text - 1));
}

// "[あ]行": the row's kana.
std::string row_name(int row)
{
    return formatted(ROW_NAME, unframed_message("[%s]", row_keys[row]).c_str());
}

// A position's JSON.
json position_json(Position position)
{
    return {{"line", position.line}, {"character", position.character}};
}

// The range of the draft's lines from first to last, whole.
json lines_range(const std::string& text, const LineIndex& index, PositionEncoding encoding, std::int64_t first,
                 std::int64_t last)
{
    // The range runs from column 0 of the first line to the end of the last line, as
    // indexed_draft_line_end finds it. Both offsets are then turned into positions in the
    // session's encoding.
    std::size_t from = indexed_draft_offset(text, index, DraftPlace{first, 0});
    std::size_t to = indexed_draft_line_end(text, index, last);
    return {{"start", position_json(indexed_position(text, index, from, encoding))},
            {"end", position_json(indexed_position(text, index, to, encoding))}};
}

}  // namespace

json row_symbols(Session& session, const std::string& uri)
{
    const DocumentCheck* check = current_check(session, uri);
    if (check == nullptr)
        return nullptr;
    const std::string& text = session.documents.open.at(uri).text;
    std::vector<int> rows;
    // A check with a whole fault lists no rows, so the result is an empty array rather than null.
    for (int row = 0; row < ROW_COUNT && !check->whole_fault; ++row)
        if (check->tally.rows[row].lines > 0)
            rows.push_back(row);
    // The rows are sorted so the outline follows the document from top to bottom.
    std::sort(rows.begin(), rows.end(),
              [&](int a, int b) { return check->tally.rows[a].first_line < check->tally.rows[b].first_line; });
    json symbols = json::array();
    for (int row : rows) {
        const RowFill& fill = check->tally.rows[row];
        // selectionRange covers the row's first line only, which lies within range, whose span
        // runs from the first line to the last.
        symbols.push_back(
            {{"name", row_name(row)},
             {"detail", formatted(ROW_DETAIL, static_cast<long long>(fill.lines), static_cast<long long>(fill.bytes),
                                  static_cast<long long>(fill.limit))},
             {"kind", ROW_SYMBOL_KIND},
             {"range", lines_range(text, check->index, session.encoding, fill.first_line, fill.last_line)},
             {"selectionRange", lines_range(text, check->index, session.encoding, fill.first_line, fill.first_line)}});
    }
    return symbols;
}

json line_hover(Session& session, const std::string& uri, Position position)
{
    const DocumentCheck* check = current_check(session, uri);
    // Unlike the outline, a whole fault gives no hover at all.
    if (check == nullptr || check->whole_fault)
        return nullptr;
    const std::string& text = session.documents.open.at(uri).text;
    bool inside = true;
    std::size_t offset = indexed_offset(text, check->index, position, session.encoding, &inside);
    // A position outside the text gives no hover.
    if (!inside)
        return nullptr;
    std::int64_t line = indexed_draft_place(text, check->index, offset).line;
    const KeptCheck* kept = kept_check_of_line(check->cache, line);
    // A line with no kept check, or one whose verdict has a row below 0, has no row to report.
    if (kept == nullptr || kept->verdict.row < 0)
        return nullptr;
    int row = kept->verdict.row;
    const RowFill& fill = check->tally.rows[row];
    std::string name = row_name(row);
    // The share is a whole-number percentage: 750 bytes against a limit of 1000 gives 75, and 999
    // against 1000 gives 99.
    std::string shown = formatted(LINE_HOVER, name.c_str(), static_cast<long long>(kept->verdict.size), name.c_str(),
                                  static_cast<long long>(fill.bytes), static_cast<long long>(fill.limit),
                                  static_cast<long long>(fill.bytes * 100 / fill.limit), static_cast<long long>(fill.lines));
    return {{"contents", {{"kind", "plaintext"}, {"value", shown}}},
            {"range", lines_range(text, check->index, session.encoding, line, line)}};
}
