// What venoskal-make --lsp tells of a draft, through the real binary as an
// editor runs it: every fault that venoskal-make --check reports of the same
// text, at the same place in the unit agreed, with the same message, code
// and severity; kept up to date as the draft is changed, cleared when it is
// closed; the rows' fill as symbols, and a line's share on hover.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/lsp_client.h"
#include "support/make_runs.h"
#include "support/tool_runner.h"

using json = nlohmann::json;

namespace {

const char URI[] = "file:///d/kolvane.txt";
const std::string BOM = "\xEF\xBB\xBF";
const std::string SMILE = "\xF0\x9F\x98\x80";

// A fault as both tell it: its draft line, the bytes of that line it covers
// (from, up to to), its severity, code and message.
struct Told {
    int line;
    std::size_t from;
    std::size_t to;
    const char* severity;
    const char* code;
    std::string message;
};

// The draft with planted faults: a byte-order mark; a tab after a wide
// character; a character beyond the BMP, and a tab after it; no ":" at the
// start; a lone CR before a fault; a duplicate; a character CP932 lacks;
// a fault at the line's end; and two characters CP932 lacks in one line.
const std::string PLANTED = BOM + ":あ;/亜\t/\n" + ":い;/" + SMILE + "ア\tイ/\n" + "かき;/x/\n" + ":う;/ウ\rエ\n" +
                            ":え;/エ/\n" + ":え;/エ/\n" + ":お;/é/\n" + ":あ;\n" + ":か;/é" + SMILE + "/\n";

const std::string TAB = "エントリー内にTABが含まれています。 [U+0009 タブ]";
const std::string NO_SLASH = "エントリー行末の「/」がありません。";

const std::vector<Told> PLANTED_TOLD = {
    {1, 9, 10, "error", "tab", TAB},
    {2, 6, 10, "error", "not-in-cp932", "CP932 にない文字 U+1F600「" + SMILE + "」があります。"},
    {2, 13, 14, "error", "tab", TAB},
    {3, 0, 3, "error", "start-mark", "エントリー行頭が「:」で始まっていません。"},
    {4, 10, 13, "error", "closing-slash", NO_SLASH},
    {6, 0, 10, "warning", "duplicate", "5 行目と同じ行です。"},
    {7, 6, 8, "error", "not-in-cp932", "CP932 にない文字 U+00E9「é」があります。"},
    {8, 4, 5, "error", "closing-slash", NO_SLASH},
    {8, 5, 5, "error", "header-end", "エントリーのヘッダ末尾に「;」がありません。"},
    {9, 6, 8, "error", "not-in-cp932", "CP932 にない文字 U+00E9「é」があります。"},
    {9, 8, 12, "error", "not-in-cp932", "CP932 にない文字 U+1F600「" + SMILE + "」があります。"},
};

// The offset in text of a draft line's start (1 for the first, after a
// byte-order mark).
std::size_t draft_line_start(const std::string& text, int line)
{
    std::size_t at = text.compare(0, BOM.size(), BOM) == 0 ? BOM.size() : 0;
    for (int n = 1; n < line; ++n)
        at = text.find('\n', at) + 1;
    return at;
}

// The units of the UTF-8 characters of text from from up to to: bytes,
// UTF-16 units or characters.
std::uint64_t units(const std::string& text, std::size_t from, std::size_t to, const std::string& unit)
{
    std::uint64_t count = 0;
    for (std::size_t at = from; at < to; ++at) {
        auto c = static_cast<unsigned char>(text[at]);
        if (unit == "byte" || unit == "utf-8")
            ++count;
        else if ((c & 0xC0) != 0x80)
            count += unit == "utf-16" && c >= 0xF0 ? 2 : 1;
    }
    return count;
}

// The protocol's position of a place of the draft: a line ends at LF, CR LF
// or a lone CR, and a byte-order mark is a character of the first.
json position_of(const std::string& text, int line, std::size_t byte, const std::string& encoding)
{
    std::size_t offset = draft_line_start(text, line) + byte;
    std::uint64_t lines = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at < offset; ++at) {
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
            ++lines;
            start = at + 1;
        }
    }
    return {{"line", lines}, {"character", units(text, start, offset, encoding)}};
}

json diagnostic_of(const std::string& text, const Told& told, const std::string& encoding)
{
    int severity = std::string(told.severity) == "error" ? 1 : std::string(told.severity) == "warning" ? 2 : 3;
    return {{"range",
             {{"start", position_of(text, told.line, told.from, encoding)},
              {"end", position_of(text, told.line, told.to, encoding)}}},
            {"severity", severity},
            {"code", told.code},
            {"source", "venoskal-make"},
            {"message", told.message}};
}

json diagnostics_of(const std::string& text, const std::vector<Told>& told, const std::string& encoding)
{
    json all = json::array();
    for (const Told& one : told)
        all.push_back(diagnostic_of(text, one, encoding));
    return all;
}

// What venoskal-make --check --column-unit unit prints of the same faults.
std::string command_report(const std::string& text, const std::vector<Told>& told, const std::string& unit)
{
    std::string out;
    std::int64_t errors = 0;
    std::int64_t warnings = 0;
    for (const Told& one : told) {
        std::size_t start = draft_line_start(text, one.line);
        auto column = static_cast<std::int64_t>(units(text, start, start + one.from, unit)) + 1;
        out += diagnostic(one.line, column, one.severity, one.message);
        errors += std::string(one.severity) == "error";
        warnings += std::string(one.severity) == "warning";
    }
    return out + faults_summary(errors, warnings);
}

// A server started and initialized with the encoding offered alone.
void start_with(LspClient& client, const std::string& encoding)
{
    start_lsp(client);
    std::optional<json> answer = initialize(client, {{"general", {{"positionEncodings", {encoding}}}}});
    ASSERT_TRUE(answer);
    ASSERT_EQ((*answer)["result"]["capabilities"]["positionEncoding"], encoding);
    send_message(client, notification("initialized"));
}

json did_open(const std::string& text, int version = 1)
{
    return notification("textDocument/didOpen",
                        {{"textDocument", {{"uri", URI}, {"languageId", "kolvane"}, {"version", version}, {"text", text}}}});
}

json did_change(int version, const std::vector<json>& changes)
{
    return notification("textDocument/didChange", {{"textDocument", {{"uri", URI}, {"version", version}}},
                                                   {"contentChanges", json::array_t(changes.begin(), changes.end())}});
}

// A change of the range from start to end (each [line, character]), or of
// the whole text.
json replace(std::uint64_t line, std::uint64_t from, std::uint64_t to_line, std::uint64_t to, const std::string& text)
{
    return {{"range",
             {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", to_line}, {"character", to}}}}},
            {"text", text}};
}

json whole(const std::string& text)
{
    return {{"text", text}};
}

// The next message, which must publish the document's diagnostics: its
// params.
json published(LspClient& client)
{
    std::optional<json> message = receive(client);
    if (!message || (*message)["method"] != "textDocument/publishDiagnostics") {
        ADD_FAILURE() << "not diagnostics: " << (message ? message->dump() : "nothing");
        return json::object();
    }
    return (*message)["params"];
}

json expected_params(const json& diagnostics, int version)
{
    return {{"uri", URI}, {"version", version}, {"diagnostics", diagnostics}};
}

// Ends the server as an editor does, and expects it to have said nothing on
// standard error.
void shut_down(LspClient& client)
{
    send_message(client, request("down", "shutdown", nullptr));
    expect_answer(receive(client), {{"jsonrpc", "2.0"}, {"id", "down"}, {"result", nullptr}});
    send_message(client, notification("exit"));
    EXPECT_EQ(wait_for_end(client), 0);
    EXPECT_EQ(errors_of(client), "");
}

// The faults that venoskal-make --check --column-unit utf16 reports of a
// text without a lone CR, as diagnostics in UTF-16: the command's line and
// column are the protocol's line and character.
json command_diagnostics(const std::string& text)
{
    ToolResult result = run_tool(make_run_of(text, {"--check", "--column-unit", "utf16"}));
    json all = json::array();
    for (std::size_t start = 0; start < result.errors.size();) {
        std::size_t end = result.errors.find('\n', start);
        std::string line = result.errors.substr(start, end - start);
        start = end + 1;
        if (line.compare(0, 12, "kolvane.txt:") != 0)
            continue;
        std::size_t at = 12;
        std::size_t colon = line.find(':', at);
        int number = std::stoi(line.substr(at, colon - at));
        at = colon + 1;
        colon = line.find(':', at);
        int column = std::stoi(line.substr(at, colon - at));
        at = colon + 2;
        colon = line.find(':', at);
        std::string severity = line.substr(at, colon - at);
        all.push_back({{"line", number - 1},
                       {"character", column - 1},
                       {"severity", severity == "error" ? 1 : severity == "warning" ? 2 : 3},
                       {"message", line.substr(colon + 2)}});
    }
    return all;
}

// The same of published diagnostics: each one's start, severity, message.
json starts_of(const json& params)
{
    json all = json::array();
    for (const json& one : params["diagnostics"])
        all.push_back({{"line", one["range"]["start"]["line"]},
                       {"character", one["range"]["start"]["character"]},
                       {"severity", one["severity"]},
                       {"message", one["message"]}});
    return all;
}

}  // namespace

// One table serves both: what the command prints, in each unit of its
// columns, and what the server publishes, in each unit of its positions.
TEST(LspSession, DiagnosticsAreTheCommandsReports)
{
    for (const std::string unit : {"byte", "utf16", "char"}) {
        SCOPED_TRACE("--column-unit " + unit);
        ToolResult result = run_tool(make_run_of(PLANTED, {"--check", "--column-unit", unit}));
        std::string counted = unit == "utf16" ? "utf-16" : unit;
        EXPECT_BYTES(command_report(PLANTED, PLANTED_TOLD, counted), result.errors);
        EXPECT_EQ(result.status, 1);
    }
    for (const std::string encoding : {"utf-16", "utf-8", "utf-32"}) {
        SCOPED_TRACE(encoding);
        LspClient client;
        start_with(client, encoding);
        send_message(client, did_open(PLANTED, 7));
        EXPECT_EQ(published(client), expected_params(diagnostics_of(PLANTED, PLANTED_TOLD, encoding), 7));
        shut_down(client);
    }
}

// A change that mends one fault takes away that diagnostic and no other; a
// lone CR put in moves the protocol's lines after it.
TEST(LspSession, AChangeMendsOneFault)
{
    LspClient client;
    start_with(client, "utf-16");
    send_message(client, did_open(PLANTED));
    published(client);
    struct Case {
        const char* name;
        json change;
        std::string text;
        std::vector<Told> told;
    };
    std::vector<Told> without_first(PLANTED_TOLD.begin() + 1, PLANTED_TOLD.end());
    std::string mended = PLANTED;
    mended.erase(mended.find('\t'), 1);
    std::vector<Told> without_tab = PLANTED_TOLD;
    without_tab.erase(without_tab.begin() + 2);
    std::string both = mended;
    both.erase(both.find('\t'), 1);
    std::vector<Told> without_tabs(without_tab.begin() + 1, without_tab.end());
    std::string split = both;
    split.insert(split.find("かき;/") + std::string("かき;/").size(), "\r");
    const Case cases[] = {
        // The tab after 亜: line 0, after the mark, ":あ;/亜".
        {"the first tab taken out", replace(0, 6, 0, 7, ""), mended, without_first},
        // The tab after U+1F600 ア: two units for the one, one for the other.
        {"the second", replace(1, 7, 1, 8, ""), both, without_tabs},
        // A lone CR in an item of "かき;/x/": a line more for the protocol
        // after it, none for the draft.
        {"a lone CR put in", replace(2, 4, 2, 4, "\r"), split, without_tabs},
    };
    int version = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send_message(client, did_change(++version, {c.change}));
        EXPECT_EQ(published(client), expected_params(diagnostics_of(c.text, c.told, "utf-16"), version));
    }
    shut_down(client);
}

// A duplicate and a row too large depend on other lines: a change of one
// line tells of, or takes away, a fault of another that did not change,
// as the command tells it of the same text.
TEST(LspSession, AChangeOfOneLineReachesOthers)
{
    // Row ん filled to its limit of 8191, and a line of row あ after it, so
    // that ん is not the last row.
    std::string row;
    std::vector<std::string> lines;
    for (std::int64_t left = 8191, tag = 1; left > 0; ++tag) {
        std::int64_t size = left >= 100 + 12 ? 100 : left;
        lines.push_back(draft_line_of_size(0, size, static_cast<int>(tag)));
        left -= size;
    }
    for (const std::string& line : lines)
        row += line + "\n";
    const std::string full = row + ":あ;/last/\n";
    const std::string dup = ":え;/エ/\n:お;/オ/\n:え;/エ/\n";
    struct Case {
        const char* name;
        json change;
        std::string text;
        std::size_t count;
    };
    const Case cases[] = {
        {"the first line made longer: the last of its row too large", replace(0, 4, 0, 4, "x"),
         full.substr(0, 6) + "x" + full.substr(6), 2},
        {"and made as it was", replace(0, 4, 0, 5, ""), full, 0},
    };
    {
        LspClient client;
        start_with(client, "utf-16");
        send_message(client, did_open(full));
        EXPECT_EQ(published(client), expected_params(json::array(), 1));
        int version = 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            send_message(client, did_change(++version, {c.change}));
            json params = published(client);
            EXPECT_EQ(params["diagnostics"].size(), c.count);
            EXPECT_EQ(starts_of(params), command_diagnostics(c.text));
            // Both at the last line of the row, whole.
            std::uint64_t last = units(lines.back(), 0, lines.back().size(), "utf-16");
            for (const json& one : params["diagnostics"])
                EXPECT_EQ(one["range"], json({{"start", {{"line", lines.size() - 1}, {"character", 0}}},
                                              {"end", {{"line", lines.size() - 1}, {"character", last}}}}));
        }
        shut_down(client);
    }
    const Case duplicates[] = {
        {"the first made different: no duplicate", replace(0, 5, 0, 5, "エ"), ":え;/エエ/\n:お;/オ/\n:え;/エ/\n", 0},
        {"the second made like the third", replace(1, 1, 1, 5, "え;/エ"), ":え;/エエ/\n:え;/エ/\n:え;/エ/\n", 1},
        {"and the first as it was", replace(0, 5, 0, 6, ""), dup.substr(0, dup.find('\n') + 1) + ":え;/エ/\n:え;/エ/\n",
         2},
    };
    LspClient client;
    start_with(client, "utf-16");
    send_message(client, did_open(dup));
    EXPECT_EQ(starts_of(published(client)), command_diagnostics(dup));
    int version = 1;
    for (const Case& c : duplicates) {
        SCOPED_TRACE(c.name);
        send_message(client, did_change(++version, {c.change}));
        json params = published(client);
        EXPECT_EQ(params["version"], version);
        EXPECT_EQ(params["diagnostics"].size(), c.count);
        EXPECT_EQ(starts_of(params), command_diagnostics(c.text));
    }
    shut_down(client);
}

// The protocol's position (in UTF-16) of a byte offset of text that is not
// within a character or a CR LF.
json utf16_position(const std::string& text, std::size_t offset)
{
    std::uint64_t lines = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at < offset; ++at) {
        if (text[at] == '\n' || (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))) {
            ++lines;
            start = at + 1;
        }
    }
    return {{"line", lines}, {"character", units(text, start, offset, "utf-16")}};
}

// Random edits, a few to a change, each change's diagnostics beside those of
// the same text opened afresh as another document: what the server keeps of
// a document's lines from one change to the next tells exactly what a first
// check tells, wherever the lines moved (lone CRs, a byte-order mark put in
// or taken out), whatever repeats them or fills their rows.
TEST(LspSession, AChangedDocumentTellsWhatItsTextOpenedAfreshTells)
{
    const std::string afresh = "file:///d/afresh.txt";
    const std::vector<std::string> pieces = {
        ":あ;/亜/\n", ":か;/カ/\n", ":か;/カ/\n", ":あ;/亜\t/\n", "\r", "\n", "x", "é", "\t", "",
        ":ん;/" + SMILE + "/\n", "かき;/x/\n", ":う;/ウ", ":か;/" + std::string(3000, 'x') + "/\n", BOM,
    };
    std::mt19937 random(20261213);
    auto pick = [&](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    // A byte-order mark, then a faulty line, which changes at the start
    // move down and up again.
    std::string text = BOM + ":あ;/亜\t/\n";
    for (int i = 0; i < 30; ++i)
        text += pieces[pick(pieces.size())];
    LspClient client;
    start_with(client, "utf-16");
    send_message(client, did_open(text));
    published(client);
    for (int version = 2; version < 150; ++version) {
        std::vector<json> changes;
        for (std::size_t n = 1 + pick(3); n > 0; --n) {
            // Two places that are not within a character or a CR LF.
            std::vector<std::size_t> places;
            for (std::size_t at = 0; at <= text.size(); ++at)
                if (at == text.size() || ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 &&
                                          !(at > 0 && text[at - 1] == '\r' && text[at] == '\n')))
                    places.push_back(at);
            std::size_t from = places[pick(places.size())];
            std::size_t to = places[pick(places.size())];
            if (from > to)
                std::swap(from, to);
            if (to - from > 200)
                to = from;
            // At the start, or after a byte-order mark there, a quarter of
            // the time.
            if (pick(4) == 0)
                from = to = pick(2) == 0 && text.compare(0, BOM.size(), BOM) == 0 ? BOM.size() : 0;
            const std::string& piece = pieces[pick(pieces.size())];
            json start = utf16_position(text, from);
            json end = utf16_position(text, to);
            changes.push_back({{"range", {{"start", start}, {"end", end}}}, {"text", piece}});
            text.replace(from, to - from, piece);
        }
        SCOPED_TRACE("version " + std::to_string(version) + ": " + json(text).dump());
        send_message(client, did_change(version, changes));
        json kept = published(client);
        send_message(client, notification("textDocument/didOpen", {{"textDocument", {{"uri", afresh},
                                                                                     {"languageId", "kolvane"},
                                                                                     {"version", 1},
                                                                                     {"text", text}}}}));
        json fresh = published(client);
        send_message(client, notification("textDocument/didClose", {{"textDocument", {{"uri", afresh}}}}));
        published(client);
        ASSERT_EQ(kept["version"], version);
        ASSERT_EQ(kept["diagnostics"], fresh["diagnostics"]);
    }
    shut_down(client);
}

// A whole text given anew is checked anew; a closed document's diagnostics
// are cleared, without a version.
TEST(LspSession, AWholeTextAndAClose)
{
    LspClient client;
    start_with(client, "utf-16");
    send_message(client, did_open(PLANTED));
    published(client);
    send_message(client, did_change(2, {whole(":か;/カ\t/\n")}));
    EXPECT_EQ(published(client),
              expected_params(diagnostics_of(":か;/カ\t/\n", {{1, 9, 10, "error", "tab", TAB}}, "utf-16"), 2));
    send_message(client, notification("textDocument/didClose", {{"textDocument", {{"uri", URI}}}}));
    EXPECT_EQ(published(client), json({{"uri", URI}, {"diagnostics", json::array()}}));
    shut_down(client);
}

// A draft saved in another encoding is told once, as the command tells it,
// over its first line: UTF-16 that an editor read as UTF-8 (its zero bytes
// kept), Shift-JIS or UTF-16 with its mark that an editor read byte for
// byte (as Latin-1).
TEST(LspSession, AnotherEncodingIsOneDiagnostic)
{
    struct Case {
        const char* name;
        // The file's bytes, and the document an editor makes of them.
        std::string file;
        std::string document;
        std::uint64_t first_line_units;
    };
    // ":あ;/い/" in UTF-16 LE: every byte below 0x80, so UTF-8 as it is.
    const std::string utf16 = std::string(":\0B0;\0/\0D0/\0\n\0", 14) + std::string(":\0B0;\0/\0D0/\0", 12);
    const std::string sjis = ":\x82\xA0;/\x82\xA2/\r\n:\x82\xA4;/\x83\x45/\r\n";
    const std::string marked = "\xFF\xFE" + utf16;
    auto as_latin1 = [](const std::string& bytes) {
        std::string text;
        for (char c : bytes) {
            auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80)
                text += c;
            else
                text += {static_cast<char>(0xC0 | byte >> 6), static_cast<char>(0x80 | (byte & 0x3F))};
        }
        return text;
    };
    const Case cases[] = {
        {"UTF-16 LE without its mark", utf16, utf16, 12},
        {"Shift-JIS", sjis, as_latin1(sjis), 8},
        {"UTF-16 LE with its mark", marked, as_latin1(marked), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolResult command = run_tool(make_run_of(c.file, {"--check"}));
        const std::string prefix = "kolvane.txt:1:1: error: ";
        ASSERT_EQ(command.errors.compare(0, prefix.size(), prefix), 0) << command.errors;
        std::string message = command.errors.substr(prefix.size(), command.errors.find('\n') - prefix.size());
        LspClient client;
        start_with(client, "utf-16");
        send_message(client, did_open(c.document));
        json expected = {{{"range",
                           {{"start", {{"line", 0}, {"character", 0}}},
                            {"end", {{"line", 0}, {"character", c.first_line_units}}}}},
                          {"severity", 1},
                          {"code", "encoding"},
                          {"source", "venoskal-make"},
                          {"message", message}}};
        EXPECT_EQ(published(client), expected_params(expected, 1));
        // Nothing of its rows or lines.
        send_message(client, request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", URI}}}}));
        expect_answer(receive(client), {{"jsonrpc", "2.0"}, {"id", 2}, {"result", json::array()}});
        shut_down(client);
    }
}

// At most 10000 diagnostics, then one that says how many were left out, in
// the command's words, where the first left out stands: of 10005 lines
// without their closing slash, whose row grows too large at line 8192 (an
// error and a note more), the last 7.
TEST(LspSession, AtMostTenThousandDiagnostics)
{
    std::string text;
    for (int line = 0; line < 10005; ++line)
        text += ":あ;/x\n";
    ToolResult command = run_tool(make_run_of(text, {"--check"}));
    const std::string left_out = "venoskal-make: 報告は最初の 10000 件までです。ほかの 7 件は省きました。\n";
    ASSERT_NE(command.errors.find(left_out), std::string::npos) << command.errors.substr(command.errors.size() - 300);
    LspClient client;
    start_with(client, "utf-16");
    send_message(client, did_open(text));
    json params = published(client);
    ASSERT_EQ(params["diagnostics"].size(), 10001u);
    EXPECT_EQ(params["diagnostics"][9999]["range"]["start"], json({{"line", 9997}, {"character", 4}}));
    EXPECT_EQ(params["diagnostics"][10000],
              json({{"range", {{"start", {{"line", 9998}, {"character", 4}}}, {"end", {{"line", 9998}, {"character", 5}}}}},
                    {"severity", 3},
                    {"code", "left-out"},
                    {"source", "venoskal-make"},
                    {"message", left_out.substr(15, left_out.size() - 16)}}));
    shut_down(client);
}

// Changes that come together are checked together: one round, one
// diagnostics of the last version.
TEST(LspSession, ABurstOfChangesIsOneRound)
{
    LspClient client;
    start_with(client, "utf-16");
    send_message(client, did_open(":あ;/ア/\n"));
    published(client);
    std::string burst;
    burst += framed(did_change(2, {replace(0, 5, 0, 5, "\t")}).dump());
    burst += framed(did_change(3, {replace(0, 5, 0, 5, "イ")}).dump());
    burst += framed(did_change(4, {replace(0, 0, 0, 0, "x")}).dump());
    send_bytes(client, burst);
    const std::string text = "x:あ;/アイ\t/\n";
    EXPECT_EQ(published(client),
              expected_params(diagnostics_of(text,
                                             {{1, 0, 1, "error", "start-mark", "エントリー行頭が「:」で始まっていません。"},
                                              {1, 1, 2, "error", "second-colon", "エントリーの途中に「:」が含まれています。"},
                                              {1, 13, 14, "error", "tab", TAB}},
                                             "utf-16"),
                              4));
    // The next message answers this request: no second round came.
    send_message(client, request(5, "textDocument/documentSymbol", {{"textDocument", {{"uri", URI}}}}));
    expect_answer(receive(client), {{"jsonrpc", "2.0"}, {"id", 5}, {"result", json::array()}});
    shut_down(client);
}

// documentSymbol: each row that has lines, by its kana, with its lines and
// size against its limit, over its lines in the draft. hover: on an entry
// line, its row, its bytes in kolvane.dic and the row's size; nothing on a
// line without a row or past the last.
TEST(LspSession, RowsAsSymbolsAndALinesShareOnHover)
{
    const std::string text = ":か;/カ/\n:あ;/ア/\n:か;/下/かか/\nx\n:あ;/" + SMILE + "/\n";
    LspClient client;
    start_with(client, "utf-16");
    send_message(client, did_open(text));
    published(client);
    auto range = [](int from_line, int from, int to_line, int to) {
        return json{{"start", {{"line", from_line}, {"character", from}}}, {"end", {{"line", to_line}, {"character", to}}}};
    };
    send_message(client, request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", URI}}}}));
    // ":か;/カ/" takes 10 bytes in kolvane.dic, ":か;/下/かか/" 15; ":あ;/ア/"
    // 10, and ":あ;/U+1F600/" 9, a ? standing for the character CP932 lacks.
    json symbols = {{{"name", "[か]行"}, {"detail", "2 行、25 / 8191 バイト"}, {"kind", 3}, {"range", range(0, 0, 2, 9)},
                     {"selectionRange", range(0, 0, 0, 6)}},
                    {{"name", "[あ]行"}, {"detail", "2 行、19 / 65535 バイト"}, {"kind", 3}, {"range", range(1, 0, 4, 7)},
                     {"selectionRange", range(1, 0, 1, 6)}}};
    expect_answer(receive(client), {{"jsonrpc", "2.0"}, {"id", 2}, {"result", symbols}});
    struct Case {
        const char* name;
        int line;
        int character;
        json result;
    };
    auto shown = [&](int line, int end, const std::string& value) {
        return json{{"contents", {{"kind", "plaintext"}, {"value", value}}}, {"range", range(line, 0, line, end)}};
    };
    json on_third = shown(2, 9, "[か]行\nこの行: kolvane.dic で 15 バイト（CR LF を含む）\n[か]行: 25 / 8191 バイト（0%）、2 行");
    json on_fifth = shown(4, 7, "[あ]行\nこの行: kolvane.dic で 9 バイト（CR LF を含む）\n[あ]行: 19 / 65535 バイト（0%）、2 行");
    const Case cases[] = {
        {"an entry line", 2, 3, on_third},
        {"past its end", 2, 40, on_third},
        // A character beyond the BMP stands for ? in kolvane.dic.
        {"a line with a fault", 4, 0, on_fifth},
        {"a line without a row", 3, 0, nullptr},
        {"the line after the last", 5, 0, nullptr},
        {"past the last", 9, 0, nullptr},
    };
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send_message(client, request(++id, "textDocument/hover",
                                     {{"textDocument", {{"uri", URI}}}, {"position", {{"line", c.line}, {"character", c.character}}}}));
        expect_answer(receive(client), {{"jsonrpc", "2.0"}, {"id", id}, {"result", c.result}});
    }
    // A hover that comes with a change sees the text changed: line 0 is now
    // a line of row さ.
    std::string burst = framed(did_change(2, {replace(0, 1, 0, 2, "さ")}).dump()) +
                        framed(request(30, "textDocument/hover",
                                       {{"textDocument", {{"uri", URI}}}, {"position", {{"line", 0}, {"character", 0}}}})
                                   .dump());
    send_bytes(client, burst);
    expect_answer(receive(client),
                  {{"jsonrpc", "2.0"},
                   {"id", 30},
                   {"result", shown(0, 6, "[さ]行\nこの行: kolvane.dic で 10 バイト（CR LF を含む）\n[さ]行: 10 / 8191 バイト（0%）、1 行")}});
    EXPECT_EQ(published(client)["version"], 2);
    // Not open, and asked wrongly.
    send_message(client, request(31, "textDocument/hover",
                                 {{"textDocument", {{"uri", "file:///other"}}}, {"position", {{"line", 0}, {"character", 0}}}}));
    expect_answer(receive(client), {{"jsonrpc", "2.0"}, {"id", 31}, {"result", nullptr}});
    send_message(client, request(32, "textDocument/documentSymbol", {{"textDocument", {{"uri", 5}}}}));
    expect_answer(receive(client), error_answer(32, -32602));
    send_message(client, request(33, "textDocument/hover", {{"textDocument", {{"uri", URI}}}}));
    expect_answer(receive(client), error_answer(33, -32602));
    shut_down(client);
}
