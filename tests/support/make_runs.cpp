/*
 * Builds venoskal-make runs, the exact texts it prints, and the dictionaries that drafts should
 * produce. An entry's row is found by matching each of the 70 row keys at byte 1 of its CP932
 * form. made_dictionary groups entries by that row before joining them.
 */
#include "support/make_runs.h"

#include <stdexcept>

#include "support/dictionary.h"

const std::string OLD_DICTIONARY = "a dictionary from an earlier run";
const std::vector<std::string> MADE_FILES = {"kolvane.dic", "kolvane.idx", "kolvane.txt"};

ToolResult venoskal_on(const std::string& dictionary)
{
    ToolRun run;
    run.dictionary = dictionary;
    return run_tool(run);
}

ToolRun make_run_of(const std::optional<std::string>& draft, const std::vector<std::string>& args,
                    const std::optional<std::string>& old_dictionary, const std::optional<std::string>& old_index)
{
    ToolRun run;
    run.command = make_command();
    run.args = args;
    run.errors = Stderr::Capture;
    if (draft)
        run.files.push_back({"kolvane.txt", *draft});
    run.dictionary = old_dictionary;
    run.index = old_index;
    return run;
}

std::string said(const std::string& framed)
{
    std::string text = utf8(framed);
    // Leading asterisks, and trailing asterisks and newlines, are stripped: "**x**\n" gives "x". A
    // text that is only asterisks and newlines throws.
    std::size_t start = text.find_first_not_of('*');
    std::size_t end = text.find_last_not_of("*\n");
    if (start == std::string::npos || end == std::string::npos || end < start)
        throw std::invalid_argument("not a framed message: " + text);
    return text.substr(start, end - start + 1);
}

std::string diagnostic(std::int64_t line, std::int64_t column, const std::string& kind, const std::string& text)
{
    return "kolvane.txt:" + std::to_string(line) + ":" + std::to_string(column) + ": " + kind + ": " + text + "\n";
}

std::string error_at(std::int64_t line, std::int64_t column, const std::string& text)
{
    return diagnostic(line, column, "error", text);
}

std::string faults_summary(std::int64_t errors, std::int64_t warnings)
{
    // Counts are written as plain decimals, so each summary must match the tool's wording byte for
    // byte.
    return "venoskal-make: エラー " + std::to_string(errors) + " 件、警告 " + std::to_string(warnings) +
           " 件。kolvane.dic と kolvane.idx は書き換えていません。\n";
}

std::string written_summary(std::int64_t lines, std::int64_t warnings)
{
    return "venoskal-make: kolvane.dic と kolvane.idx を作りました（" + std::to_string(lines) +
           " 行、警告 " + std::to_string(warnings) + " 件）。\n";
}

std::string clean_summary(std::int64_t lines, std::int64_t warnings)
{
    return "venoskal-make: エラーはありません（" + std::to_string(lines) + " 行、警告 " +
           std::to_string(warnings) + " 件）。\n";
}

int row_of_bytes(const std::string& line)
{
    // Byte 0, the ':', is skipped and the two bytes after it are compared with each key. The first
    // of rows 0 to 69 that matches wins, and lines shorter than 3 bytes give -1.
    for (int row = 0; row < 70; ++row)
        if (line.size() >= 3 && line.compare(1, 2, row_key(row)) == 0)
            return row;
    return -1;
}

int row_of_entry(const std::string& utf8_line)
{
    int row = row_of_bytes(sjis(utf8_line));
    if (row < 0)
        throw std::invalid_argument("no row: " + utf8_line);
    return row;
}

std::string made_dictionary(const std::vector<std::string>& lines)
{
    // There is one bucket per row, so entries come out in row order and each row keeps the draft's
    // order.
    std::vector<std::string> rows(70);
    for (const std::string& line : lines)
        rows[static_cast<std::size_t>(row_of_entry(line))] += entry(line);
    std::string out;
    for (const std::string& row : rows)
        out += row;
    return out;
}

std::string draft_line_of_size(int row, std::int64_t size, int tag)
{
    // ":" key ";/" tag x... "/" CR LF.
    std::string item = std::to_string(tag);
    // Eight bytes are fixed: ':', the two-byte key, ";/", the closing '/', and CR LF. For example,
    // size 20 with tag 7 gives 20 - 8 - 1 = 11 'x' bytes.
    std::int64_t fill = size - 8 - static_cast<std::int64_t>(item.size());
    if (fill < 0)
        throw std::invalid_argument("a line too short for its tag");
    return utf8(":" + row_key(row) + ";/") + item + std::string(static_cast<std::size_t>(fill), 'x') + "/";
}
