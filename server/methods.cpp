/*
 * Handles each protocol method by its params. Each handler reads its members through field, which
 * stops at the first wrong member and keeps that one reason in a string. Requests answer with
 * INVALID_PARAMS when a member is wrong, while notifications, which carry no id, only note the
 * reason. Document changes go to the session's documents, and problems are told as notes through
 * tell_problems. find_method searches METHODS, which pairs each method name with its handler;
 * initialize must come first, and each later initialize is refused.
 */
#include "server/methods.h"

#include <cstring>
#include <vector>

#include "server/code_actions.h"
#include "server/notes.h"
#include "server/outline.h"
#include "server/server.h"

namespace {

// These names serve both as keys in METHODS and as the method named in notes. tell_problems tells
// a change apart from other methods by comparing with DID_CHANGE.
constexpr char DID_OPEN[] = "textDocument/didOpen";
constexpr char DID_CHANGE[] = "textDocument/didChange";
constexpr char DID_SAVE[] = "textDocument/didSave";
constexpr char DID_CLOSE[] = "textDocument/didClose";

// The protocol's TextDocumentSyncKind for changes sent as ranges.
constexpr int SYNC_INCREMENTAL = 2;

// The kinds of member a handler reads.
enum FieldKind { FIELD_OBJECT, FIELD_ARRAY, FIELD_STRING, FIELD_INTEGER, FIELD_COUNT };

// The words that field puts in its reasons, one entry per kind. For example, a count that is
// negative gives "params.range.start.line is not an integer of at least 0".
const struct {
    FieldKind kind;
    const char* name;
} KIND_NAMES[] = {{FIELD_OBJECT, "an object"},
                  {FIELD_ARRAY, "an array"},
                  {FIELD_STRING, "a string"},
                  {FIELD_INTEGER, "an integer"},
                  {FIELD_COUNT, "an integer of at least 0"}};

// Integers and counts are tested by converting them, and the converted value is thrown away. The
// closing false is reached only for a kind outside the enum.
bool is_kind(const json& value, FieldKind kind)
{
    std::int64_t integer = 0;
    std::uint64_t count = 0;
    switch (kind) {
    case FIELD_OBJECT:
        return value.is_object();
    case FIELD_ARRAY:
        return value.is_array();
    case FIELD_STRING:
        return value.is_string();
    case FIELD_INTEGER:
        return as_integer(&value, &integer);
    case FIELD_COUNT:
        return as_count(&value, &count);
    }
    return false;
}

// The member name of object (whose path is path) when it is of kind.
// Otherwise null, and the first time *wrong says why; a member left out is
// wrong unless optional. An object that is null (a member before it was
// wrong) has no members.
const json* field(const json* object, const char* name, const std::string& path, FieldKind kind,
                  std::string* wrong, bool optional = false)
{
    if (object == nullptr)
        return nullptr;
    const json* value = member(*object, name);
    // The full path of the member, for example "params.textDocument" and "uri" give
    // "params.textDocument.uri".
    std::string at = path + "." + name;
    if (value == nullptr) {
        // Only the first reason is kept. Once a member is wrong, later calls return null without
        // overwriting it, and calls on its null result return before touching wrong.
        if (!optional && wrong->empty())
            *wrong = at + " is missing";
        return nullptr;
    }
    if (is_kind(*value, kind))
        return value;
    if (wrong->empty())
        for (const auto& known : KIND_NAMES)
            if (known.kind == kind)
                *wrong = at + " is not " + known.name;
    return nullptr;
}

// params, when it is an object.
const json* params_object(const json* params, std::string* wrong)
{
    // Unlike field, this overwrites wrong, because every caller calls it first, while wrong is
    // still empty.
    if (params != nullptr && params->is_object())
        return params;
    *wrong = "params is not an object";
    return nullptr;
}

// A Position's two members; false when one is wrong.
bool position_at(const json* object, const char* name, const std::string& path, Position* position,
                 std::string* wrong)
{
    const json* value = field(object, name, path, FIELD_OBJECT, wrong);
    std::string at = path + "." + name;
    // When the position object itself is missing or wrong, value is null, so these two calls
    // return null and add no second reason.
    const json* line = field(value, "line", at, FIELD_COUNT, wrong);
    const json* character = field(value, "character", at, FIELD_COUNT, wrong);
    // field only checks the kind, so the counts are converted again here to store them.
    return line != nullptr && character != nullptr && as_count(line, &position->line) &&
           as_count(character, &position->character);
}

// Tells each problem that a document had.
void tell_problems(unsigned problems, const char* method, const std::string& uri, std::int64_t version)
{
    // Several bits can be set at once, and each is told as its own note.
    if ((problems & DOCUMENT_ALREADY_OPEN) != 0)
        note(NOTE_ALREADY_OPEN, {method, uri});
    // A change to a document that is not open gets a note of its own, apart from other methods.
    if ((problems & DOCUMENT_NOT_OPEN) != 0)
        note(std::strcmp(method, DID_CHANGE) == 0 ? NOTE_CHANGE_NOT_OPEN : NOTE_NOT_OPEN, {method, uri});
    if ((problems & DOCUMENT_VERSION_NOT_AFTER) != 0)
        note(NOTE_VERSION_NOT_AFTER, {method, uri, std::to_string(version)});
    if ((problems & DOCUMENT_RANGE_OUTSIDE) != 0)
        note(NOTE_RANGE_OUTSIDE, {method, uri});
    if ((problems & DOCUMENT_RANGE_REVERSED) != 0)
        note(NOTE_RANGE_REVERSED, {method, uri});
    if ((problems & DOCUMENT_TOO_LARGE) != 0)
        note(NOTE_DOCUMENT_TOO_LARGE, {method, uri});
}

// initialize: the position encoding agreed, and what the server can do.
void initialize(Session& session, const json& id, const json* params)
{
    // This refuses a second initialize, and any initialize after shutdown, since lifecycle no
    // longer awaits it.
    if (session.lifecycle != LIFECYCLE_AWAITING_INITIALIZE) {
        answer_error(session, id, INVALID_REQUEST, "initialize was sent before");
        return;
    }
    std::string wrong;
    const json* given = params_object(params, &wrong);
    const json* process = given != nullptr ? member(*given, "processId") : nullptr;
    std::int64_t process_id = 0;
    // processId may be left out or be null; only a value that is neither null nor an integer is
    // wrong. The value itself is not used further.
    if (process != nullptr && !process->is_null() && !as_integer(process, &process_id))
        wrong = "params.processId is neither an integer nor null";
    const json* capabilities = field(given, "capabilities", "params", FIELD_OBJECT, &wrong);
    // general and positionEncodings are optional, so a client without them gets UTF-16.
    const json* general = field(capabilities, "general", "params.capabilities", FIELD_OBJECT, &wrong, true);
    const json* encodings =
        field(general, "positionEncodings", "params.capabilities.general", FIELD_ARRAY, &wrong, true);
    // The first of the client's that the server has; UTF-16, which every
    // client has, when none is.
    PositionEncoding chosen = ENCODING_UTF16;
    bool found = false;
    for (std::size_t i = 0; encodings != nullptr && i < encodings->size(); ++i) {
        const std::string* name = as_string(&(*encodings)[i]);
        if (name == nullptr) {
            wrong = "params.capabilities.general.positionEncodings[" + std::to_string(i) + "] is not a string";
            break;
        }
        // Once found is true, encoding_named is no longer called, so chosen stays the first known
        // name. For example, with two known names in the list, the first one wins.
        found = found || encoding_named(*name, &chosen);
    }
    // On any wrong member, the session stays awaiting initialize and keeps its encoding.
    if (!wrong.empty()) {
        answer_error(session, id, INVALID_PARAMS, wrong);
        return;
    }
    session.encoding = chosen;
    session.lifecycle = LIFECYCLE_RUNNING;
    // This asks for changes as ranges, with no text sent on save.
    json sync = {{"openClose", true}, {"change", SYNC_INCREMENTAL}, {"save", {{"includeText", false}}}};
    json served = {{"positionEncoding", encoding_name(chosen)}, {"textDocumentSync", sync}};
    // The rows' outline and a line's share of its row.
    served["documentSymbolProvider"] = true;
    served["hoverProvider"] = true;
    // Quick fixes and the fix of every fault.
    served["codeActionProvider"] = code_action_provider();
    answer(session, id,
           {{"capabilities", served}, {"serverInfo", {{"name", "venoskal-make"}, {"version", VENOSKAL_VERSION}}}});
}

// shutdown: from now on only exit is taken.
void shut_down(Session& session, const json& id, const json*)
{
    // No lifecycle check is made; a later shutdown just answers again.
    session.lifecycle = LIFECYCLE_SHUT_DOWN;
    answer(session, id, nullptr);
}

// This is a notification: wrong params are noted, not answered. languageId must be a string, but
// its value is not read.
void did_open(Session& session, const json&, const json* params)
{
    std::string wrong;
    const json* document = field(params_object(params, &wrong), "textDocument", "params", FIELD_OBJECT, &wrong);
    const json* uri = field(document, "uri", "params.textDocument", FIELD_STRING, &wrong);
    field(document, "languageId", "params.textDocument", FIELD_STRING, &wrong);
    const json* version = field(document, "version", "params.textDocument", FIELD_INTEGER, &wrong);
    const json* text = field(document, "text", "params.textDocument", FIELD_STRING, &wrong);
    if (!wrong.empty()) {
        note(NOTE_WRONG_PARAMS, {DID_OPEN, wrong});
        return;
    }
    std::int64_t number = 0;
    // field has already checked that version is an integer, so the result of the conversion is not
    // tested.
    as_integer(version, &number);
    const std::string& name = *as_string(uri);
    tell_problems(open_document(session.documents, name, number, *as_string(text)), DID_OPEN, name, number);
}

void did_change(Session& session, const json&, const json* params)
{
    std::string wrong;
    const json* given = params_object(params, &wrong);
    const json* document = field(given, "textDocument", "params", FIELD_OBJECT, &wrong);
    const json* uri = field(document, "uri", "params.textDocument", FIELD_STRING, &wrong);
    const json* version = field(document, "version", "params.textDocument", FIELD_INTEGER, &wrong);
    const json* list = field(given, "contentChanges", "params", FIELD_ARRAY, &wrong);
    std::vector<TextChange> changes;
    // The loop stops at the first wrong change. A wrong change makes the whole notification
    // dropped, so no change is applied.
    for (std::size_t i = 0; list != nullptr && i < list->size() && wrong.empty(); ++i) {
        std::string path = "params.contentChanges[" + std::to_string(i) + "]";
        const json* one = &(*list)[i];
        if (!one->is_object()) {
            wrong = path + " is not an object";
            break;
        }
        // A change with no range replaces the whole text. When a range is given, both of its
        // positions are read, but only the first reason is kept.
        TextChange change{true, {0, 0}, {0, 0}, std::string()};
        const json* range = field(one, "range", path, FIELD_OBJECT, &wrong, true);
        if (range != nullptr) {
            change.whole = false;
            position_at(range, "start", path + ".range", &change.start, &wrong);
            position_at(range, "end", path + ".range", &change.end, &wrong);
        }
        // text is required. When it is missing, the change is still pushed, but wrong is set, so
        // all of the changes are dropped below.
        const std::string* text = as_string(field(one, "text", path, FIELD_STRING, &wrong));
        if (text != nullptr)
            change.text = *text;
        changes.push_back(std::move(change));
    }
    if (!wrong.empty()) {
        note(NOTE_WRONG_PARAMS, {DID_CHANGE, wrong});
        return;
    }
    std::int64_t number = 0;
    as_integer(version, &number);
    const std::string& name = *as_string(uri);
    // The index of the last check, when it was made of the text as it is.
    const LineIndex* index = nullptr;
    auto held = session.documents.open.find(name);
    auto check = session.checks.find(name);
    if (held != session.documents.open.end() && check != session.checks.end() &&
        check->second.revision == held->second.revision)
        index = &check->second.index;
    tell_problems(change_document(session.documents, name, number, changes, session.encoding, index), DID_CHANGE,
                  name, number);
}

// didSave and didClose: the document named.
const std::string* named_document(const char* method, const json* params)
{
    std::string wrong;
    const json* document = field(params_object(params, &wrong), "textDocument", "params", FIELD_OBJECT, &wrong);
    const json* uri = field(document, "uri", "params.textDocument", FIELD_STRING, &wrong);
    if (!wrong.empty()) {
        note(NOTE_WRONG_PARAMS, {method, wrong});
        return nullptr;
    }
    return as_string(uri);
}

void did_save(Session& session, const json&, const json* params)
{
    // Since includeText is false, a save carries nothing to apply; only a document that is not
    // open is noted.
    const std::string* uri = named_document(DID_SAVE, params);
    if (uri != nullptr && session.documents.open.count(*uri) == 0)
        note(NOTE_NOT_OPEN, {DID_SAVE, *uri});
}

void did_close(Session& session, const json&, const json* params)
{
    const std::string* uri = named_document(DID_CLOSE, params);
    if (uri != nullptr)
        tell_problems(close_document(session.documents, *uri), DID_CLOSE, *uri, 0);
}

// The document that a request names: params.textDocument.uri; null, and
// *wrong says why, when it is not given so.
const std::string* requested_document(const json* params, std::string* wrong)
{
    // When params or textDocument is wrong, the chained calls get null, and wrong keeps the first
    // reason.
    const json* document = field(params_object(params, wrong), "textDocument", "params", FIELD_OBJECT, wrong);
    return as_string(field(document, "uri", "params.textDocument", FIELD_STRING, wrong));
}

// documentSymbol: the rows of the document, each with its lines and size.
void document_symbol(Session& session, const json& id, const json* params)
{
    std::string wrong;
    const std::string* uri = requested_document(params, &wrong);
    if (uri == nullptr) {
        answer_error(session, id, INVALID_PARAMS, wrong);
        return;
    }
    answer(session, id, row_symbols(session, *uri));
}

// hover: the row of the line at the position, and its share of the row.
void hover(Session& session, const json& id, const json* params)
{
    std::string wrong;
    const std::string* uri = requested_document(params, &wrong);
    Position position{0, 0};
    // The position is read only when the uri was found; otherwise wrong already holds the reason.
    if (uri != nullptr)
        position_at(params, "position", "params", &position, &wrong);
    if (!wrong.empty()) {
        answer_error(session, id, INVALID_PARAMS, wrong);
        return;
    }
    answer(session, id, line_hover(session, *uri, position));
}

// The entries marked true are the ones whose handlers answer by id. The others are notifications,
// and initialized has no handler.
const Method METHODS[] = {
    {"initialize", true, initialize},
    {"shutdown", true, shut_down},
    // The client's word that it has the answer to initialize: the server
    // has nothing to register.
    {"initialized", false, nullptr},
    {DID_OPEN, false, did_open},
    {DID_CHANGE, false, did_change},
    {DID_SAVE, false, did_save},
    {DID_CLOSE, false, did_close},
    {"textDocument/documentSymbol", true, document_symbol},
    {"textDocument/hover", true, hover},
    {CODE_ACTION, true, code_action},
};

}  // namespace

// This is a linear search by exact name, which returns null for a name not in METHODS.
const Method* find_method(const std::string& name)
{
    for (const Method& method : METHODS)
        if (name == method.name)
            return &method;
    return nullptr;
}
