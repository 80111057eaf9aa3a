#include "server/diagnostics.h"

#include <exception>
#include <new>

#include "draft/fault_text.h"
#include "encoding/utf8.h"
#include "server/notes.h"
#include "server/protocol.h"
#include "server/server.h"

namespace {

constexpr char PUBLISH_DIAGNOSTICS[] = "textDocument/publishDiagnostics";
constexpr char SOURCE[] = "\"venoskal-make\"";

// The protocol's DiagnosticSeverity of each of ours.
int protocol_severity(Severity severity)
{
    switch (severity) {
    case SEVERITY_ERROR:
        return 1;
    case SEVERITY_WARNING:
        return 2;
    case SEVERITY_NOTE:
        return 3;
    }
    return 3;
}

// What the sink of one check writes to, and counts.
struct Telling {
    const std::string* text;
    const LineIndex* index;
    PositionEncoding encoding;
    DocumentCheck* check;
    // The faults left out beyond REPORTS_TOLD, and where the first of them
    // stands.
    std::int64_t left_out;
    std::int64_t left_out_line;
    std::size_t left_out_from;
    std::size_t left_out_to;
};

// Writes into said what a diagnostic over the bytes from from to to of the
// text says, of the draft line numbered line, whose protocol line is base;
// its message already a JSON string.
void write_said(const Telling& telling, std::int64_t line, std::uint64_t base, std::size_t from, std::size_t to,
                int severity, const char* code, const std::string& message, SaidFault* said)
{
    Position start = indexed_line_position(*telling.text, *telling.index, line, from, telling.encoding);
    Position end = indexed_line_position(*telling.text, *telling.index, line, to, telling.encoding);
    std::string& out = said->text;
    out.clear();
    out += ",\"character\":";
    append_decimal(out, static_cast<std::int64_t>(start.character));
    out += "},\"end\":{\"line\":";
    said->split = out.size();
    out += ",\"character\":";
    append_decimal(out, static_cast<std::int64_t>(end.character));
    out += "}},\"severity\":";
    append_decimal(out, severity);
    out += ",\"code\":\"";
    out += code;
    out += "\",\"source\":";
    out += SOURCE;
    out += ",\"message\":";
    out += message;
    out += '}';
    said->start_line = start.line - base;
    said->end_line = end.line - base;
}

// Appends the diagnostic that said says, of a draft line whose protocol line
// is base.
void append_diagnostic(Telling& telling, std::uint64_t base, const SaidFault& said)
{
    std::string& out = telling.check->diagnostics;
    if (telling.check->diagnostic_count++ > 0)
        out += ',';
    out += "{\"range\":{\"start\":{\"line\":";
    append_decimal(out, static_cast<std::int64_t>(base + said.start_line));
    out.append(said.text, 0, said.split);
    append_decimal(out, static_cast<std::int64_t>(base + said.end_line));
    out.append(said.text, said.split, std::string::npos);
}

// The protocol's line where the draft line numbered line begins.
std::uint64_t protocol_line_of(const Telling& telling, std::int64_t line, std::size_t start)
{
    return indexed_line_position(*telling.text, *telling.index, line, start, telling.encoding).line;
}

// The bytes of the text that a fault of line covers: the whole line for a
// fault of the line as a whole (or of the draft, at its first line; none
// for a text without a line), the stretch of bytes that are not UTF-8 or of
// a row key, the character at the fault's byte otherwise, none at the
// line's end.
void fault_span(const Telling& telling, const DraftLine& line, const Fault& fault, std::size_t* from,
                std::size_t* to)
{
    const std::string& text = *telling.text;
    const LineIndex& index = *telling.index;
    if (line.text == nullptr) {
        bool has_line = index.draft_starts[0] < text.size();
        *from = has_line ? index.draft_starts[0] : 0;
        *to = has_line ? indexed_draft_line_end(text, index, 1) : 0;
        return;
    }
    switch (fault.kind) {
    case FAULT_DUPLICATE:
    case FAULT_ROW_TOO_LARGE:
    case FAULT_ROW_BEYOND:
        *from = line.start;
        *to = indexed_draft_line_end(text, index, line.number);
        return;
    case FAULT_NOT_UTF8:
        *from = line.start + fault.at;
        *to = line.start + fault.end;
        return;
    default:
        break;
    }
    *from = line.start + fault.at;
    if (fault.kind == FAULT_CHECK && fault.check == CHECK_ROW_KEY) {
        *to = line.start + fault.end;
    } else if (fault.at < line.length) {
        char32_t code = 0;
        int length = next_utf8(line.text + fault.at, line.length - fault.at, &code);
        *to = *from + static_cast<std::size_t>(length < 0 ? -length : length);
    } else {
        *to = *from;
    }
}

// The sink of a document's check: each fault a diagnostic, up to
// REPORTS_TOLD; the rest counted.
void tell_faults(void* context, const DraftLine& line, const Fault* faults, std::size_t count)
{
    Telling& telling = *static_cast<Telling*>(context);
    std::uint64_t base = protocol_line_of(telling, line.number, line.start);
    std::string message;
    std::string message_json;
    SaidFault fresh;
    for (std::size_t i = 0; i < count; ++i) {
        const Fault& fault = faults[i];
        if (line.text == nullptr)
            telling.check->whole_fault = true;
        if (telling.check->diagnostic_count == REPORTS_TOLD) {
            if (telling.left_out++ == 0) {
                telling.left_out_line = line.number;
                fault_span(telling, line, fault, &telling.left_out_from, &telling.left_out_to);
            }
            continue;
        }
        // What a line's own fault says is the same for the same text, but
        // for the first line, whose positions count a byte-order mark too:
        // kept with the line's check, and written once.
        SaidFault* said = line.text != nullptr && line.number > 1
                              ? said_of_fault(telling.check->cache, line.number, fault)
                              : nullptr;
        if (said == nullptr || said->text.empty()) {
            if (said == nullptr)
                said = &fresh;
            std::size_t from = 0;
            std::size_t to = 0;
            fault_span(telling, line, fault, &from, &to);
            message.clear();
            append_fault_message(message, line, fault);
            message_json.clear();
            append_json_string(message_json, message);
            write_said(telling, line.number, base, from, to, protocol_severity(severity_of(fault.kind)),
                       fault_code(fault), message_json, said);
        }
        append_diagnostic(telling, base, *said);
    }
}

// The bytes of a text whose characters are all below U+0100, some above
// U+007F: what an editor that read a file byte for byte (as Latin-1) read.
// False for any other text.
bool read_byte_for_byte(const std::string& text, std::string* bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    bool high = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (data[at] < 0x80)
            continue;
        // U+0080 to U+00FF are C2 or C3 and one byte more.
        if ((data[at] != 0xC2 && data[at] != 0xC3) || at + 1 == text.size() || (data[at + 1] & 0xC0) != 0x80)
            return false;
        high = true;
        ++at;
    }
    if (!high)
        return false;
    bytes->clear();
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (data[at] < 0x80) {
            *bytes += static_cast<char>(data[at]);
            continue;
        }
        *bytes += static_cast<char>((data[at] & 0x03) << 6 | (data[at + 1] & 0x3F));
        ++at;
    }
    return true;
}

// The fault of a draft as a whole that check_draft tells (none: kind
// FAULT_MORE_IN_LINE).
struct WholeFault {
    Fault fault;
    bool found;
};

// The sink that keeps the fault of a draft as a whole, and nothing else.
void take_whole_fault(void* context, const DraftLine& line, const Fault* faults, std::size_t count)
{
    auto& whole = *static_cast<WholeFault*>(context);
    if (line.text == nullptr && count > 0 && faults[0].kind == FAULT_DRAFT_FORM && !whole.found) {
        whole.fault = faults[0];
        whole.found = true;
    }
}

// The form that the bytes an editor read byte for byte show, when they are
// text of another encoding (Shift-JIS, UTF-16 with its mark...): an editor
// that took a file so has only Latin-1 characters to give, which as a draft
// would have no row. Found: *fault holds it.
bool misread_form(const std::string& text, Fault* fault)
{
    std::string bytes;
    if (!read_byte_for_byte(text, &bytes))
        return false;
    WholeFault whole{};
    FaultSink sink{take_whole_fault, &whole};
    DraftTally tally{};
    if (check_draft(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &sink, &tally) !=
        DRAFT_CHECKED)
        throw std::bad_alloc();
    *fault = whole.fault;
    return whole.found;
}

// Checks the text afresh into check, its lines through check's cache.
void check_document(DocumentCheck& check, const std::string& text, PositionEncoding encoding)
{
    check.diagnostics.clear();
    check.diagnostic_count = 0;
    check.whole_fault = false;
    check.tally = DraftTally{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // The cache and the index were made of the same text before: only what
    // lies between the ends the two texts share is indexed again.
    std::size_t old_size = check.cache.text.size();
    start_cached_check(check.cache, bytes, text.size());
    reindex_lines(text, old_size, check.cache.same_start, check.cache.same_end, &check.index);
    Telling telling{&text, &check.index, encoding, &check, 0, 1, 0, 0};
    FaultSink sink{tell_faults, &telling};
    Fault misread{};
    if (misread_form(text, &misread)) {
        // Its lines are not looked at: the cache keeps nothing of them.
        end_cached_check(check.cache);
        DraftLine first{nullptr, 0, false, 1, 0};
        tell_faults(&telling, first, &misread, 1);
        return;
    }
    LineChecks checks = cached_line_checks(check.cache, &check.index);
    DraftCheckResult result = check_draft(bytes, text.size(), &sink, &check.tally, &checks);
    end_cached_check(check.cache);
    if (result != DRAFT_CHECKED)
        throw std::bad_alloc();
    if (telling.left_out > 0) {
        std::string message;
        append_left_out_message(message, telling.left_out);
        std::string message_json;
        append_json_string(message_json, message);
        // Past the last told, where the first fault left out stands.
        SaidFault said;
        write_said(telling, telling.left_out_line, 0, telling.left_out_from, telling.left_out_to,
                   protocol_severity(SEVERITY_NOTE), "left-out", message_json, &said);
        append_diagnostic(telling, 0, said);
    }
}

// Publishes the diagnostics of uri: the check's, with the document's
// version, or none (a document no longer open).
void publish(Session& session, const std::string& uri, const Document* document, const DocumentCheck* check)
{
    std::string body;
    body.reserve((check != nullptr ? check->diagnostics.size() : 0) + uri.size() + 128);
    body = "{\"jsonrpc\":\"2.0\",\"method\":\"";
    body += PUBLISH_DIAGNOSTICS;
    body += "\",\"params\":{\"uri\":";
    append_json_string(body, uri);
    if (document != nullptr) {
        body += ",\"version\":";
        append_decimal(body, document->version);
    }
    body += ",\"diagnostics\":[";
    if (check != nullptr)
        body += check->diagnostics;
    body += "]}}";
    notify(session, body);
}

}  // namespace

DocumentCheck* current_check(Session& session, const std::string& uri)
{
    auto document = session.documents.open.find(uri);
    if (document == session.documents.open.end()) {
        session.checks.erase(uri);
        return nullptr;
    }
    DocumentCheck& check = session.checks[uri];
    if (check.revision == document->second.revision)
        return &check;
    try {
        check_document(check, document->second.text, session.encoding);
    } catch (...) {
        // What it held may be half made.
        session.checks.erase(uri);
        throw;
    }
    check.revision = document->second.revision;
    return &check;
}

void publish_diagnostics(Session& session, const std::set<std::string>& changed)
{
    for (const std::string& uri : changed) {
        DocumentCheck* check = nullptr;
        try {
            check = current_check(session, uri);
        } catch (const std::exception& error) {
            ++session.internal_errors;
            note(NOTE_CHECK_FAILED, {uri, error.what()});
            continue;
        }
        auto document = session.documents.open.find(uri);
        publish(session, uri, document != session.documents.open.end() ? &document->second : nullptr, check);
    }
}
