#include "server/code_actions.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draft/draft_check.h"
#include "draft/draft_form.h"
#include "draft/fault_text.h"
#include "draft/line_check.h"
#include "draft/mending.h"
#include "draft/shown_text.h"
#include "encoding/utf8.h"
#include "server/notes.h"
#include "server/server.h"

extern const char CODE_ACTION[] = "textDocument/codeAction";

namespace {

constexpr char QUICK_FIX[] = "quickfix";
constexpr char FIX_ALL[] = "source.fixAll";
constexpr char SOURCE[] = "venoskal-make";

// What an editor shows of each kind of mending, in the language of the
// draft's reports, and whether it is the only sensible mending of its fault
// (an editor may then apply it at a keystroke). Each "%s" is filled in
// turn: with the character mended and what it becomes, or with the line
// that a repeated line repeats.
const struct {
    MendingKind kind;
    const char* title;
    bool preferred;
} MENDING_TITLES[] = {
    {MEND_TRAILING_BLANKS, "行末の「/」の後の空白を削除する", true},
    {MEND_FULL_WIDTH, "「%s」を「%s」に置き換える", true},
    {MEND_EMPTY_ITEMS, "空文字列「//」の余分な「/」を削除する", false},
    {MEND_TABS_TO_SPACES, "タブを半角スペースに置き換える", false},
    {MEND_TABS_REMOVED, "タブを削除する", false},
    {MEND_TABS, "タブを半角スペースに置き換えるか削除する", false},
    {MEND_KATAKANA_KEY, "「%s」を「%s」に置き換える", false},
    {MEND_DUPLICATE, "%s 行目と同じこの行を削除する", true},
};
// The fix of every fault at once, and the lines it changes.
constexpr char FIX_ALL_TITLE[] = "明らかな修正をすべて適用する（%s 行）";

// format with each "%s" filled with the next of values.
std::string filled(const char* format, std::initializer_list<std::string> values)
{
    std::string text;
    const std::string* value = values.begin();
    for (const char* at = format; *at != '\0'; ++at) {
        if (at[0] == '%' && at[1] == 's' && value != values.end()) {
            text += *value++;
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
}

const unsigned char* bytes_of(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The protocol's DiagnosticSeverity.
int protocol_severity(Severity severity)
{
    return severity == SEVERITY_ERROR ? 1 : severity == SEVERITY_WARNING ? 2 : 3;
}

// What a codeAction request asks.
struct Asked {
    const std::string* uri;
    Position start;
    Position end;
    // The diagnostics of its context, as the client sent them.
    const json* diagnostics;
    bool quick_fixes;
    bool fix_all;
};

bool is_object(const json& value)
{
    return value.is_object();
}

bool is_array(const json& value)
{
    return value.is_array();
}

bool is_string(const json& value)
{
    return value.is_string();
}

bool is_count(const json& value)
{
    std::uint64_t count = 0;
    return as_count(&value, &count);
}

// The member name of object (at path) when test takes it; otherwise null,
// and the first time *wrong says why (it is not what, or it is missing and
// not optional). An object that is null has no members.
const json* member_that(const json* object, const char* name, const std::string& path, bool (*test)(const json&),
                        const char* what, std::string* wrong, bool optional = false)
{
    if (object == nullptr)
        return nullptr;
    const json* value = member(*object, name);
    if (value != nullptr && test(*value))
        return value;
    if (wrong->empty() && (value != nullptr || !optional))
        *wrong = path + "." + name + (value == nullptr ? " is missing" : std::string(" is not ") + what);
    return nullptr;
}

// A Position's two members; false when one is wrong.
bool position_in(const json* range, const char* name, const std::string& path, Position* position,
                 std::string* wrong)
{
    const json* value = member_that(range, name, path, is_object, "an object", wrong);
    std::string at = path + "." + name;
    const json* line = member_that(value, "line", at, is_count, "an integer of at least 0", wrong);
    const json* character = member_that(value, "character", at, is_count, "an integer of at least 0", wrong);
    return line != nullptr && character != nullptr && as_count(line, &position->line) &&
           as_count(character, &position->character);
}

// Whether the kinds of only (null: every kind) take in kind: the same, a
// kind it is under ("source" takes "source.fixAll"), or the empty kind.
bool asked_for(const json* only, const std::string& kind)
{
    if (only == nullptr)
        return true;
    for (const json& one : *only) {
        const std::string& asked = *as_string(&one);
        if (asked.empty() || kind == asked ||
            (kind.size() > asked.size() && kind.compare(0, asked.size(), asked) == 0 && kind[asked.size()] == '.'))
            return true;
    }
    return false;
}

// Reads the request's params into asked; returns what is wrong with them,
// or nothing.
std::string read_asked(const json* params, Asked* asked)
{
    if (params == nullptr || !params->is_object())
        return "params is not an object";
    std::string wrong;
    const json* document = member_that(params, "textDocument", "params", is_object, "an object", &wrong);
    const json* uri = member_that(document, "uri", "params.textDocument", is_string, "a string", &wrong);
    const json* range = member_that(params, "range", "params", is_object, "an object", &wrong);
    position_in(range, "start", "params.range", &asked->start, &wrong);
    position_in(range, "end", "params.range", &asked->end, &wrong);
    const json* context = member_that(params, "context", "params", is_object, "an object", &wrong);
    asked->diagnostics = member_that(context, "diagnostics", "params.context", is_array, "an array", &wrong);
    const json* only = member_that(context, "only", "params.context", is_array, "an array", &wrong, true);
    for (std::size_t i = 0; only != nullptr && i < only->size() && wrong.empty(); ++i)
        if (!(*only)[i].is_string())
            wrong = "params.context.only[" + std::to_string(i) + "] is not a string";
    if (!wrong.empty())
        return wrong;
    asked->uri = as_string(uri);
    asked->quick_fixes = asked_for(only, QUICK_FIX);
    asked->fix_all = asked_for(only, FIX_ALL);
    return std::string();
}

// The protocol's places in a text, found in one pass over it for bytes
// taken in the order of the text: the protocol's line that the walk has come
// to (its first byte and its number), from which the documents' mapping
// counts the places of the bytes on and after it.
struct Walk {
    const std::string& text;
    PositionEncoding encoding;
    std::size_t start;
    std::uint64_t line;
};

// The stretch of the walk's text from its line to offset, and the position
// of offset in it. (No offset asked for lies within a CR LF, which the
// stretch would cut.)
Position position_in_stretch(const Walk& walk, std::size_t offset, std::string* stretch)
{
    *stretch = walk.text.substr(walk.start, offset - walk.start);
    return position_of_offset(*stretch, offset - walk.start, walk.encoding);
}

// The position of offset, which lies on or after the walk's line.
Position position_in(const Walk& walk, std::size_t offset)
{
    std::string stretch;
    Position position = position_in_stretch(walk, offset, &stretch);
    position.line += walk.line;
    return position;
}

// Moves the walk on to the protocol's line that offset lies on.
void walk_to(Walk& walk, std::size_t offset)
{
    std::string stretch;
    Position position = position_in_stretch(walk, offset, &stretch);
    bool inside = true;
    walk.start += offset_of_position(stretch, Position{position.line, 0}, walk.encoding, &inside);
    walk.line += position.line;
}

json position_at(const Walk& walk, std::size_t offset)
{
    Position position = position_in(walk, offset);
    return {{"line", position.line}, {"character", position.character}};
}

// The protocol's Range of the bytes [start, end) of the walk's text.
json range_of(const Walk& walk, std::size_t start, std::size_t end)
{
    return {{"start", position_at(walk, start)}, {"end", position_at(walk, end)}};
}

// A TextEdit: the bytes [start, end) of the walk's text made new_text.
json text_edit(const Walk& walk, std::size_t start, std::size_t end, const std::string& new_text)
{
    return {{"range", range_of(walk, start, end)}, {"newText", new_text}};
}

// A WorkspaceEdit of the document's edits.
json workspace_edit(const std::string& uri, json edits)
{
    json changes = json::object();
    changes[uri] = std::move(edits);
    return {{"changes", std::move(changes)}};
}

// Where the line after line begins in text: past its line end, or at the
// end of the text.
std::size_t next_line_start(const std::string& text, const DraftLine& line)
{
    std::size_t lf = text.find('\n', line.start + line.length);
    return lf == std::string::npos ? text.size() : lf + 1;
}

// The diagnostic of fault, a fault of line, as the server would publish it:
// at the bytes it names (at least its character; a repeated line whole).
json diagnostic_of(const Walk& walk, const DraftLine& line, const Fault& fault)
{
    std::size_t start = fault.at < line.length ? fault.at : line.length;
    std::size_t end = fault.end > start ? fault.end : start;
    if (fault.kind == FAULT_DUPLICATE) {
        start = 0;
        end = line.length;
    } else if (end == start && start < line.length) {
        char32_t c = 0;
        std::size_t length = 0;
        next_character(line.text + start, line.length - start, &c, &length);
        end = start + length;
    }
    std::string message;
    append_fault_message(message, line, fault);
    return {{"range", range_of(walk, line.start + start, line.start + end)},
            {"severity", protocol_severity(severity_of(fault.kind))},
            {"code", fault_code(fault)},
            {"source", SOURCE},
            {"message", message}};
}

// The client's diagnostics (those of the request's context) that may be
// the server's, by the protocol's line they begin on.
using SentDiagnostics = std::multimap<std::uint64_t, const json*>;

SentDiagnostics sent_by_line(const json& diagnostics)
{
    SentDiagnostics sent;
    for (const json& one : diagnostics) {
        const json* source = member(one, "source");
        const json* range = as_object(member(one, "range"));
        const json* start = range != nullptr ? as_object(member(*range, "start")) : nullptr;
        std::uint64_t line = 0;
        if (as_string(member(one, "code")) != nullptr && start != nullptr && as_count(member(*start, "line"), &line) &&
            (source == nullptr || (source->is_string() && *as_string(source) == SOURCE)))
            sent.insert({line, &one});
    }
    return sent;
}

// The diagnostic among sent that stands for fault: of its code, beginning
// on the protocol's lines first to last, which its draft line takes up;
// null when there is none.
const json* sent_diagnostic(const SentDiagnostics& sent, std::uint64_t first, std::uint64_t last, const Fault& fault)
{
    for (auto at = sent.lower_bound(first); at != sent.end() && at->first <= last; ++at)
        if (*as_string(member(*at->second, "code")) == fault_code(fault))
            return at->second;
    return nullptr;
}

// Whether the client's diagnostics name a repeated line.
bool names_duplicate(const json& diagnostics)
{
    Fault duplicate{};
    duplicate.kind = FAULT_DUPLICATE;
    for (const json& sent : diagnostics) {
        const std::string* code = as_string(member(sent, "code"));
        if (code != nullptr && *code == fault_code(duplicate))
            return true;
    }
    return false;
}

// The quick fix of fault, a fault of line in the document uri, by mending;
// the walk has come to the line, whose protocol lines end at last_line.
json quick_fix(const std::string& uri, const Walk& walk, std::uint64_t last_line, const DraftLine& line,
               const Fault& fault, const Mending& mending, const SentDiagnostics& sent)
{
    std::string title;
    bool preferred = false;
    for (const auto& known : MENDING_TITLES) {
        if (known.kind != mending.kind)
            continue;
        std::string first;
        std::string second;
        if (mending.kind == MEND_DUPLICATE) {
            append_decimal(first, fault.line);
        } else {
            append_shown(first, line.text + mending.start, mending.end - mending.start);
            append_shown(second, bytes_of(mending.text), mending.text.size());
        }
        title = filled(known.title, {first, second});
        preferred = known.preferred;
    }
    const json* listed = sent_diagnostic(sent, walk.line, last_line, fault);
    json fixed = listed != nullptr ? *listed : diagnostic_of(walk, line, fault);
    std::size_t start = line.start + mending.start;
    std::size_t end = mending.whole_line ? next_line_start(walk.text, line) : line.start + mending.end;
    json action = {{"title", title}, {"kind", QUICK_FIX}, {"diagnostics", json::array({fixed})}};
    if (preferred)
        action["isPreferred"] = true;
    action["edit"] = workspace_edit(uri, json::array({text_edit(walk, start, end, mending.text)}));
    return action;
}

// A line and its faults.
struct FaultyLine {
    DraftLine line;
    std::vector<Fault> faults;
};

// What a check of a whole document told: a fault of the draft as a whole
// (instead of its lines'), and each line with faults.
struct Checked {
    bool whole_draft = false;
    std::vector<FaultyLine> lines;
};

void gather(void* context, const DraftLine& line, const Fault* faults, std::size_t count)
{
    auto* checked = static_cast<Checked*>(context);
    for (std::size_t i = 0; i < count; ++i)
        checked->whole_draft = checked->whole_draft || faults[i].kind == FAULT_DRAFT_FORM;
    checked->lines.push_back({line, std::vector<Fault>(faults, faults + count)});
}

// Checks text as venoskal-make checks a draft (its lines in checked point
// into text); false when the tables of the rows could not be had.
bool check_document(const std::string& text, Checked* checked)
{
    FaultSink sink{gather, checked};
    DraftTally tally{};
    return check_draft(bytes_of(text), text.size(), &sink, &tally) == DRAFT_CHECKED;
}

// The lines first to last that have faults: from the document's check when
// there is one; otherwise each checked on its own, a repeated line not told.
std::vector<FaultyLine> faults_in(const std::string& text, std::int64_t first, std::int64_t last,
                                  const Checked* checked)
{
    std::vector<FaultyLine> found;
    if (checked != nullptr) {
        for (const FaultyLine& one : checked->lines)
            if (one.line.number >= first && one.line.number <= last)
                found.push_back(one);
        return found;
    }
    DraftLines lines = lines_of(bytes_of(text), text.size());
    DraftLine line{};
    while (next_draft_line(&lines, &line) && line.number <= last) {
        if (line.number < first)
            continue;
        check_draft_line(line);
        sort_line_faults();
        if (line_fault_count > 0)
            found.push_back({line, std::vector<Fault>(line_faults, line_faults + line_fault_count)});
    }
    return found;
}

// The edits that make every obvious mending of the document at once: each
// line with faults of its own mended (mended_line), then each line that
// repeats an earlier one in the text so mended removed. The edits of two
// lines never overlap.
json fix_all_edits(const std::string& text, const Checked& checked, PositionEncoding encoding)
{
    Walk walk{text, encoding, 0, 0};
    std::map<std::int64_t, std::string> mended;
    std::set<std::int64_t> removed;
    std::string mended_text;
    std::size_t copied = 0;
    for (const FaultyLine& one : checked.lines) {
        bool own = false;
        for (const Fault& fault : one.faults) {
            own = own || fault.kind == FAULT_CHECK;
            if (fault.kind == FAULT_DUPLICATE)
                removed.insert(one.line.number);
        }
        if (!own)
            continue;
        std::string line_text = mended_line(one.line);
        if (line_text.size() == one.line.length && std::memcmp(line_text.data(), one.line.text, line_text.size()) == 0)
            continue;
        mended_text.append(text, copied, one.line.start - copied);
        mended_text += line_text;
        copied = one.line.start + one.line.length;
        mended[one.line.number] = std::move(line_text);
    }
    json edits = json::array();
    // Mended lines may repeat others: the duplicates are those of the text
    // once mended (mendings change no line's number).
    if (!mended.empty()) {
        mended_text.append(text, copied, std::string::npos);
        Checked again;
        removed.clear();
        if (!check_document(mended_text, &again) || again.whole_draft)
            return edits;
        for (const FaultyLine& one : again.lines)
            for (const Fault& fault : one.faults)
                if (fault.kind == FAULT_DUPLICATE)
                    removed.insert(one.line.number);
    }
    if (mended.empty() && removed.empty())
        return edits;
    DraftLines lines = lines_of(bytes_of(text), text.size());
    DraftLine line{};
    while (next_draft_line(&lines, &line)) {
        auto found = mended.find(line.number);
        bool removal = removed.count(line.number) != 0;
        if (!removal && found == mended.end())
            continue;
        walk_to(walk, line.start);
        if (removal) {
            edits.push_back(text_edit(walk, line.start, next_line_start(text, line), std::string()));
            continue;
        }
        Mending change = change_to(line, found->second);
        edits.push_back(text_edit(walk, line.start + change.start, line.start + change.end, change.text));
    }
    return edits;
}

}  // namespace

json code_action_provider()
{
    return {{"codeActionKinds", {QUICK_FIX, FIX_ALL}}};
}

void code_action(Session& session, const json& id, const json* params)
{
    Asked asked{};
    std::string wrong = read_asked(params, &asked);
    if (!wrong.empty()) {
        answer_error(session, id, INVALID_PARAMS, wrong);
        return;
    }
    auto held = session.documents.open.find(*asked.uri);
    if (held == session.documents.open.end()) {
        note(NOTE_NOT_OPEN, {CODE_ACTION, *asked.uri});
        answer(session, id, nullptr);
        return;
    }
    const std::string& text = held->second.text;
    PositionEncoding encoding = session.encoding;
    // The document is checked whole for source.fixAll, and for a repeated
    // line, which only the other lines tell; otherwise only the lines of
    // the range are checked again.
    Checked checked;
    bool whole = asked.fix_all || (asked.quick_fixes && names_duplicate(*asked.diagnostics));
    if (whole && !check_document(text, &checked)) {
        answer_error(session, id, INTERNAL_ERROR, "no memory to check the draft");
        return;
    }
    bool lines_told = whole ? !checked.whole_draft : form_of_draft_start(bytes_of(text), text.size()) == DRAFT_UTF8;
    json actions = json::array();
    if (asked.quick_fixes && lines_told) {
        std::int64_t first = draft_place_of(text, asked.start, encoding).line;
        std::int64_t last = draft_place_of(text, asked.end, encoding).line;
        if (first > last)
            std::swap(first, last);
        SentDiagnostics sent = sent_by_line(*asked.diagnostics);
        Walk walk{text, encoding, 0, 0};
        for (const FaultyLine& one : faults_in(text, first, last, whole ? &checked : nullptr)) {
            walk_to(walk, one.line.start);
            std::uint64_t last_line = position_in(walk, one.line.start + one.line.length).line;
            for (const Fault& fault : one.faults) {
                Mending mending{};
                if (mending_of(one.line, fault, &mending))
                    actions.push_back(quick_fix(*asked.uri, walk, last_line, one.line, fault, mending, sent));
            }
        }
    }
    if (asked.fix_all && lines_told) {
        json edits = fix_all_edits(text, checked, encoding);
        if (!edits.empty())
            actions.push_back({{"title", filled(FIX_ALL_TITLE, {std::to_string(edits.size())})},
                               {"kind", FIX_ALL},
                               {"edit", workspace_edit(*asked.uri, std::move(edits))}});
    }
    answer(session, id, actions);
}
