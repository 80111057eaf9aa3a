// The quick fixes of venoskal-make --lsp through the real binary and a
// scripted client: the actions answered to textDocument/codeAction, whole;
// their edits applied as an editor applies them, with positions read here
// in the unit agreed; and the mended draft checked by venoskal-make --check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/dictionary.h"
#include "support/lsp_client.h"
#include "support/make_runs.h"
#include "support/tool_runner.h"

using json = nlohmann::json;

namespace {

const std::string URI = "file:///d/kolvane.txt";
const std::string NOTE = "venoskal-make --lsp: ";

// Starts the server and agrees on encoding ("utf-8", "utf-16", "utf-32").
void begin(LspClient& client, const std::string& encoding)
{
    start_lsp(client);
    std::optional<json> answer = initialize(client, {{"general", {{"positionEncodings", {encoding}}}}});
    ASSERT_TRUE(answer);
    ASSERT_EQ((*answer)["result"]["capabilities"]["positionEncoding"], encoding);
    send_message(client, notification("initialized"));
}

void open_draft(LspClient& client, const std::string& uri, const std::string& text)
{
    send_message(client, notification("textDocument/didOpen", {{"textDocument",
                                                                {{"uri", uri},
                                                                 {"languageId", "kolvane"},
                                                                 {"version", 1},
                                                                 {"text", text}}}}));
}

// Shuts the server down; it must have said nothing on standard error.
void finish(LspClient& client, const std::string& errors = "")
{
    send_message(client, request("down", "shutdown"));
    expect_answer(receive_past_diagnostics(client), {{"jsonrpc", "2.0"}, {"id", "down"}, {"result", nullptr}});
    send_message(client, notification("exit"));
    EXPECT_EQ(wait_for_end(client), 0);
    EXPECT_EQ(errors_of(client), errors);
}

json position(std::uint64_t line, std::uint64_t character)
{
    return {{"line", line}, {"character", character}};
}

json range(std::uint64_t line, std::uint64_t start, std::uint64_t end_line, std::uint64_t end)
{
    return {{"start", position(line, start)}, {"end", position(end_line, end)}};
}

// The params of codeAction for the lines first to last of uri.
json asked(const std::string& uri, std::uint64_t first, std::uint64_t last, const json& diagnostics = json::array(),
           const json& only = nullptr)
{
    json context = {{"diagnostics", diagnostics}};
    if (!only.is_null())
        context["only"] = only;
    return {{"textDocument", {{"uri", uri}}}, {"range", range(first, 0, last, 0)}, {"context", context}};
}

// The actions answered to a codeAction request; null when the answer is
// not a result.
json actions_for(LspClient& client, const json& params)
{
    static int next_id = 100;
    int id = next_id++;
    send_message(client, request(id, "textDocument/codeAction", params));
    std::optional<json> answer = receive_past_diagnostics(client);
    if (!answer || !answer->contains("result") || (*answer)["id"] != id) {
        ADD_FAILURE() << "not the result of request " << id << ": " << (answer ? answer->dump() : "none");
        return nullptr;
    }
    return (*answer)["result"];
}

// The byte of text at a protocol position, read here on its own: lines end
// at LF, CR LF or a lone CR, and a line's characters count in encoding.
std::size_t offset_at(const std::string& text, const json& place, const std::string& encoding)
{
    std::uint64_t line = place.at("line");
    std::uint64_t character = place.at("character");
    std::size_t at = 0;
    for (; line > 0; --line) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line past the end: " << place.dump();
            return text.size();
        }
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    while (character > 0) {
        if (at >= text.size() || text[at] == '\r' || text[at] == '\n') {
            ADD_FAILURE() << "a character past the end of its line: " << place.dump();
            return at;
        }
        auto lead = static_cast<unsigned char>(text[at]);
        std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint64_t units = encoding == "utf-8" ? bytes : encoding == "utf-16" && bytes == 4 ? 2 : 1;
        if (units > character) {
            ADD_FAILURE() << "a position within a character: " << place.dump();
            return at;
        }
        character -= units;
        at += bytes;
    }
    return at;
}

// text with the TextEdits of edits applied, as an editor applies them: each
// range read in the original text; they must not overlap.
std::string applied(const std::string& text, const json& edits, const std::string& encoding)
{
    struct Edit {
        std::size_t start;
        std::size_t end;
        std::string text;
    };
    std::vector<Edit> all;
    for (const json& edit : edits)
        all.push_back({offset_at(text, edit.at("range").at("start"), encoding),
                       offset_at(text, edit.at("range").at("end"), encoding), edit.at("newText")});
    std::sort(all.begin(), all.end(), [](const Edit& a, const Edit& b) { return a.start < b.start; });
    std::string result;
    std::size_t done = 0;
    for (const Edit& edit : all) {
        EXPECT_LE(edit.start, edit.end);
        if (edit.start < done) {
            ADD_FAILURE() << "edits that overlap: " << edits.dump();
            continue;
        }
        result += text.substr(done, edit.start - done) + edit.text;
        done = edit.end;
    }
    return result + text.substr(done);
}

// A WorkspaceEdit of edits to uri.
json workspace_edit(const std::string& uri, const json& edits)
{
    json changes = json::object();
    changes[uri] = edits;
    return {{"changes", changes}};
}

// The edits of an action to uri.
const json& edits_of(const json& action, const std::string& uri = URI)
{
    return action.at("edit").at("changes").at(uri);
}

// What venoskal-make --check says of draft: its standard error and status.
ToolResult checked(const std::string& draft)
{
    return run_tool(make_run_of(draft, {"--check"}));
}

const json TRAILING_BLANK_DIAGNOSTIC = {
    {"range", range(1, 10, 1, 11)},
    {"severity", 1},
    {"code", "closing-slash"},
    {"source", "venoskal-make"},
    {"message", "エントリー行末の「/」がありません。 [U+0020 半角スペース]"}};

}  // namespace

// A trailing blank: its quick fix, whole; applied, the draft is sound, and
// the server, told of the change, has nothing more to offer there.
TEST(LspFixes, TrailingBlank)
{
    const std::string text = ":あ;/x/\n:ほし;/星/干し/ \n:い;/y/\n";
    const json fix = {{"title", "行末の「/」の後の空白を削除する"},
                      {"kind", "quickfix"},
                      {"diagnostics", json::array({TRAILING_BLANK_DIAGNOSTIC})},
                      {"isPreferred", true},
                      {"edit", workspace_edit(URI, {{{"range", range(1, 10, 1, 11)}, {"newText", ""}}})}};
    LspClient client;
    begin(client, "utf-16");
    open_draft(client, URI, text);
    // The one diagnostic that the quick fix names, published on opening.
    std::optional<json> opened = receive(client);
    ASSERT_TRUE(opened);
    EXPECT_EQ((*opened)["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ((*opened)["params"], json({{"uri", URI}, {"version", 1}, {"diagnostics", {TRAILING_BLANK_DIAGNOSTIC}}}));
    EXPECT_EQ(actions_for(client, asked(URI, 1, 1, json::array(), json::array({"quickfix"}))), json::array({fix}));
    // The diagnostic that the client sends is the one listed, as it was sent.
    json sent = TRAILING_BLANK_DIAGNOSTIC;
    sent["message"] = "as the client holds it";
    json fix_of_sent = fix;
    fix_of_sent["diagnostics"] = json::array({sent});
    EXPECT_EQ(actions_for(client, asked(URI, 1, 1, json::array({sent}), json::array({"quickfix"}))),
              json::array({fix_of_sent}));
    // Another server's of the same code is not.
    json other = sent;
    other["source"] = "another server";
    EXPECT_EQ(actions_for(client, asked(URI, 1, 1, json::array({other}), json::array({"quickfix"}))),
              json::array({fix}));
    // A range that ends before it starts, taken the other way round.
    json reversed = asked(URI, 2, 2, json::array(), json::array({"quickfix"}));
    reversed["range"]["end"] = position(1, 0);
    EXPECT_EQ(actions_for(client, reversed), json::array({fix}));
    // Not on the lines around it.
    EXPECT_EQ(actions_for(client, asked(URI, 0, 0, json::array(), json::array({"quickfix"}))), json::array());
    EXPECT_EQ(actions_for(client, asked(URI, 2, 2, json::array(), json::array({"quickfix"}))), json::array());

    std::string mended = applied(text, edits_of(fix), "utf-16");
    EXPECT_EQ(mended, ":あ;/x/\n:ほし;/星/干し/\n:い;/y/\n");
    send_message(client, notification("textDocument/didChange",
                                      {{"textDocument", {{"uri", URI}, {"version", 2}}},
                                       {"contentChanges", {{{"range", range(1, 10, 1, 11)}, {"text", ""}}}}}));
    // Applied, the fix takes its diagnostic away and brings no other.
    std::optional<json> changed = receive(client);
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)["method"], "textDocument/publishDiagnostics");
    EXPECT_EQ((*changed)["params"], json({{"uri", URI}, {"version", 2}, {"diagnostics", json::array()}}));
    EXPECT_EQ(actions_for(client, asked(URI, 0, 3)), json::array());
    finish(client);

    ToolResult result = checked(mended);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, clean_summary(3, 0));
}

// source.fixAll on a draft with a fault of each kind that has a mending,
// two in one line, a line that the mendings make a repeat, and faults that
// have none: what is left is those, in each unit.
TEST(LspFixes, FixAll)
{
    const std::string text = ":あ;/x/\n"
                             ":ほし;/星/干し/ \n"
                             "：そら;/空/\n"
                             ":かぜ；/風/\n"
                             ":くも;／雲/\r\n"
                             ":つき;/月／\n"
                             ":かわ;/川/皮//革/\n"
                             ":やま;/😀/山\t岳/\n"
                             ":ウミ;/海/\n"
                             ":あ;/x/\n"
                             ":みず;/水//氷/\t\n"
                             ":はな;/花/:鼻/\n"
                             ":ヲ;/x/\n"
                             ":ほし;/星/干し/\r\n";
    const std::string mended = ":あ;/x/\n"
                               ":ほし;/星/干し/\n"
                               ":そら;/空/\n"
                               ":かぜ;/風/\n"
                               ":くも;/雲/\r\n"
                               ":つき;/月/\n"
                               ":かわ;/川/皮/革/\n"
                               ":やま;/😀/山 岳/\n"
                               ":うミ;/海/\n"
                               ":みず;/水/氷/\n"
                               ":はな;/花/:鼻/\n"
                               ":ヲ;/x/\n";
    for (const char* encoding : {"utf-8", "utf-16", "utf-32"}) {
        SCOPED_TRACE(encoding);
        LspClient client;
        begin(client, encoding);
        open_draft(client, URI, text);
        json actions = actions_for(client, asked(URI, 0, 0, json::array(), json::array({"source.fixAll"})));
        ASSERT_EQ(actions.size(), 1u) << actions.dump();
        EXPECT_EQ(actions[0]["title"], "明らかな修正をすべて適用する（11 行）");
        EXPECT_EQ(actions[0]["kind"], "source.fixAll");
        EXPECT_EQ(applied(text, edits_of(actions[0]), encoding), mended);
        finish(client);
    }
    ToolResult result = checked(mended);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, error_at(8, 8, "CP932 にない文字 U+1F600「😀」があります。") +
                                 error_at(11, 11, said(reason::COLON)) +
                                 error_at(12, 2, said(reason::unknown_key(sjis("ヲ")))) + faults_summary(3, 0));
}

// The places of the edits in each unit, after wide characters, one beyond
// the BMP, a byte-order mark and a lone CR (a line's end for the protocol,
// a byte of its line for the draft).
TEST(LspFixes, PositionsInEachUnit)
{
    struct Case {
        const char* name;
        std::string text;
        const char* code;
        std::string title;
        // The edit's range in UTF-8, UTF-16 and UTF-32, and its text.
        json ranges[3];
        std::string new_text;
        std::string mended;
    };
    const Case cases[] = {
        {"blanks after one beyond the BMP and wide ones", ":えもじ;/😀/漢字/  \n", "closing-slash", "行末の「/」の後の空白を削除する",
         {range(0, 24, 0, 26), range(0, 12, 0, 14), range(0, 11, 0, 13)}, "", ":えもじ;/😀/漢字/\n"},
        {"a tab after one beyond the BMP", ":あ;/😀\t漢/\n", "tab", "タブを半角スペースに置き換える",
         {range(0, 10, 0, 11), range(0, 6, 0, 7), range(0, 5, 0, 6)}, " ", ":あ;/😀 漢/\n"},
        {"a ／ after one beyond the BMP", ":えもじ;/😀／\n", "closing-slash", "「／」を「/」に置き換える",
         {range(0, 16, 0, 19), range(0, 8, 0, 9), range(0, 7, 0, 8)}, "/", ":えもじ;/😀/\n"},
        {"a katakana after a byte-order mark", "\xEF\xBB\xBF:ア;/x/\n", "row-key", "「ア」を「あ」に置き換える",
         {range(0, 4, 0, 7), range(0, 2, 0, 3), range(0, 2, 0, 3)}, "あ", "\xEF\xBB\xBF:あ;/x/\n"},
        {"a blank after a lone CR", ":あ;/x\ry/ \n", "closing-slash", "行末の「/」の後の空白を削除する",
         {range(1, 2, 1, 3), range(1, 2, 1, 3), range(1, 2, 1, 3)}, "", ":あ;/x\ry/\n"},
    };
    const std::string encodings[] = {"utf-8", "utf-16", "utf-32"};
    for (std::size_t unit = 0; unit < 3; ++unit) {
        SCOPED_TRACE(encodings[unit]);
        LspClient client;
        begin(client, encodings[unit]);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::string uri = "file:///d/" + std::string(c.name) + ".txt";
            open_draft(client, uri, c.text);
            // The client's diagnostic, where the edit begins, is the one listed.
            json sent = {{"range", {{"start", c.ranges[unit]["start"]}, {"end", c.ranges[unit]["end"]}}},
                         {"code", c.code},
                         {"message", c.name}};
            json actions = actions_for(client, asked(uri, 0, 2, json::array({sent}), json::array({"quickfix"})));
            ASSERT_EQ(actions.size(), 1u) << actions.dump();
            EXPECT_EQ(actions[0]["title"], c.title);
            EXPECT_EQ(actions[0]["diagnostics"], json::array({sent}));
            json edits = edits_of(actions[0], uri);
            EXPECT_EQ(edits, json::array({{{"range", c.ranges[unit]}, {"newText", c.new_text}}}));
            EXPECT_EQ(applied(c.text, edits, encodings[unit]), c.mended);
        }
        finish(client);
    }
}

// What each kind of mending is called, and which are the only sensible
// mending of their fault.
TEST(LspFixes, TitleOfEachMending)
{
    const std::string text = ":あ;/x/ \n"
                             "：か;/x/\n"
                             ":き；/x/\n"
                             ":く;／x/\n"
                             ":け;/x//y/\n"
                             ":こ;/x\ty/\n"
                             ":さ;/x/\t\n"
                             ":し;/\tx\ty/\n"
                             ":スイ;/x/\n"
                             ":せ;/z/\n"
                             ":せ;/z/\n";
    const json duplicate = {{"range", range(10, 0, 10, 6)}, {"code", "duplicate"}, {"message", "10 行目と同じ行です。"}};
    const std::vector<std::pair<std::string, bool>> expected = {
        {"行末の「/」の後の空白を削除する", true},
        {"「：」を「:」に置き換える", true},
        {"「；」を「;」に置き換える", true},
        {"「／」を「/」に置き換える", true},
        {"空文字列「//」の余分な「/」を削除する", false},
        {"タブを半角スペースに置き換える", false},
        {"タブを削除する", false},
        {"行末の「/」の後の空白を削除する", true},
        {"タブを半角スペースに置き換えるか削除する", false},
        {"「ス」を「す」に置き換える", false},
        {"10 行目と同じこの行を削除する", true},
    };
    LspClient client;
    begin(client, "utf-16");
    open_draft(client, URI, text);
    json actions = actions_for(client, asked(URI, 0, 11, json::array({duplicate}), json::array({"quickfix"})));
    std::vector<std::pair<std::string, bool>> titles;
    for (const json& action : actions)
        titles.push_back({action["title"], action.value("isPreferred", false)});
    EXPECT_EQ(titles, expected);
    finish(client);
}

// A repeated line is only known from the whole draft: its fix comes with
// its diagnostic in the request's context, or with source.fixAll.
TEST(LspFixes, RepeatedLine)
{
    const std::string text = ":あ;/x/\n:い;/y/\n:あ;/x/\n:う;/z/\n";
    const json sent = {{"range", range(2, 0, 2, 7)},
                       {"severity", 2},
                       {"code", "duplicate"},
                       {"source", "venoskal-make"},
                       {"message", "1 行目と同じ行です。"}};
    const json removal = {{{"range", range(2, 0, 3, 0)}, {"newText", ""}}};
    LspClient client;
    begin(client, "utf-16");
    open_draft(client, URI, text);
    EXPECT_EQ(actions_for(client, asked(URI, 2, 2, json::array({sent}), json::array({"quickfix"}))),
              json::array({{{"title", "1 行目と同じこの行を削除する"},
                            {"kind", "quickfix"},
                            {"diagnostics", json::array({sent})},
                            {"isPreferred", true},
                            {"edit", workspace_edit(URI, removal)}}}));
    EXPECT_EQ(actions_for(client, asked(URI, 2, 2, json::array(), json::array({"quickfix"}))), json::array());
    json all = actions_for(client, asked(URI, 0, 0, json::array(), json::array({"source.fixAll"})));
    ASSERT_EQ(all.size(), 1u) << all.dump();
    EXPECT_EQ(edits_of(all[0]), removal);
    finish(client);
}

// Which kinds are answered: those that context.only takes in, all without
// it; a fix of all only where there is something to fix.
TEST(LspFixes, KindsAsked)
{
    struct Case {
        const char* name;
        std::uint64_t line;
        json only;
        std::vector<std::string> kinds;
    };
    const Case cases[] = {
        {"every kind", 0, nullptr, {"quickfix", "source.fixAll"}},
        {"quick fixes", 0, json::array({"quickfix"}), {"quickfix"}},
        {"source actions", 0, json::array({"source"}), {"source.fixAll"}},
        {"the fix of all", 0, json::array({"source.fixAll"}), {"source.fixAll"}},
        {"the empty kind", 0, json::array({""}), {"quickfix", "source.fixAll"}},
        {"both", 0, json::array({"source.fixAll", "quickfix"}), {"quickfix", "source.fixAll"}},
        {"another kind", 0, json::array({"refactor"}), {}},
        {"a kind under quickfix", 0, json::array({"quickfix.other"}), {}},
        {"none asked", 0, json::array(), {}},
        {"a sound line", 1, nullptr, {"source.fixAll"}},
    };
    LspClient client;
    begin(client, "utf-16");
    open_draft(client, URI, ":あ;/x/ \n:い;/y/\n");
    open_draft(client, "file:///d/sound.txt", ":あ;/x/\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json actions = actions_for(client, asked(URI, c.line, c.line, json::array(), c.only));
        EXPECT_TRUE(actions.is_array());
        std::vector<std::string> kinds;
        for (const json& action : actions)
            kinds.push_back(action["kind"]);
        EXPECT_EQ(kinds, c.kinds);
    }
    EXPECT_EQ(actions_for(client, asked("file:///d/sound.txt", 0, 0)), json::array());
    finish(client);
}

// A document not open, and params of the wrong shape.
TEST(LspFixes, WrongRequests)
{
    json params = asked(URI, 0, 0);
    auto without = [&params](const char* name) {
        json changed = params;
        changed.erase(name);
        return changed;
    };
    json only_number = params;
    only_number["context"]["only"] = {5};
    json line_string = params;
    line_string["range"]["start"]["line"] = "0";
    json no_diagnostics = params;
    no_diagnostics["context"].erase("diagnostics");
    LspClient client;
    begin(client, "utf-16");
    int id = 1;
    for (const json& wrong : {without("context"), without("range"), without("textDocument"), only_number,
                              line_string, no_diagnostics, json::array()}) {
        SCOPED_TRACE(wrong.dump());
        ++id;
        send_message(client, request(id, "textDocument/codeAction", wrong));
        expect_answer(receive_past_diagnostics(client), error_answer(id, -32602));
    }
    send_message(client, request("x", "textDocument/codeAction", asked("file:///d/none.txt", 0, 0)));
    expect_answer(receive_past_diagnostics(client), {{"jsonrpc", "2.0"}, {"id", "x"}, {"result", nullptr}});
    finish(client, NOTE + "textDocument/codeAction: file:///d/none.txt is not open: passed over\n");
}

// A draft that is not text is told once, as such: none of its lines' faults
// is offered a fix.
TEST(LspFixes, NotText)
{
    LspClient client;
    begin(client, "utf-16");
    // Control bytes, with U+001A among them, which no sound draft holds.
    open_draft(client, URI, std::string(8, '\x01') + "\x1A\n:あ;/x/ \n");
    EXPECT_EQ(actions_for(client, asked(URI, 1, 1)), json::array());
    EXPECT_EQ(actions_for(client, asked(URI, 1, 1, json::array(), json::array({"quickfix"}))), json::array());
    finish(client);
}
