#include "server/protocol.h"

#include <limits>

#include "encoding/utf8.h"

namespace {

using DomBuilder = nlohmann::detail::json_sax_dom_parser<json>;

// Builds the value as nlohmann's own parser does, but stops at the first
// value past the depth or the count allowed: a message of "[[[[..." or of
// millions of small values takes no more memory than its bytes.
struct BoundedBuilder {
    DomBuilder dom;
    std::size_t depth = 0;
    std::size_t values = 0;
    bool too_deep = false;

    explicit BoundedBuilder(json& root) : dom(root, false) {}

    // Counts one more value; false when there are too many.
    bool counted()
    {
        if (++values > JSON_VALUE_LIMIT)
            too_deep = true;
        return !too_deep;
    }
    // Enters an object or an array; false when that is too deep.
    bool entered()
    {
        if (++depth > JSON_DEPTH_LIMIT)
            too_deep = true;
        return counted();
    }

    bool null() { return counted() && dom.null(); }
    bool boolean(bool value) { return counted() && dom.boolean(value); }
    bool number_integer(json::number_integer_t value) { return counted() && dom.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return counted() && dom.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text)
    {
        return counted() && dom.number_float(value, text);
    }
    bool string(json::string_t& value) { return counted() && dom.string(value); }
    bool binary(json::binary_t& value) { return counted() && dom.binary(value); }
    bool start_object(std::size_t size) { return entered() && dom.start_object(size); }
    bool key(json::string_t& name) { return dom.key(name); }
    bool end_object()
    {
        --depth;
        return dom.end_object();
    }
    bool start_array(std::size_t size) { return entered() && dom.start_array(size); }
    bool end_array()
    {
        --depth;
        return dom.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

}  // namespace

Parsed parse_json(const std::string& body, json* value)
{
    *value = json();
    BoundedBuilder builder(*value);
    bool parsed = json::sax_parse(body, &builder);
    if (builder.too_deep) {
        *value = json();
        return PARSED_TOO_DEEP;
    }
    if (!parsed) {
        *value = json();
        return PARSED_NOT_JSON;
    }
    return PARSED;
}

const json* member(const json& value, const char* name)
{
    if (!value.is_object())
        return nullptr;
    auto found = value.find(name);
    return found != value.end() ? &*found : nullptr;
}

const std::string* as_string(const json* value)
{
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

const json* as_object(const json* value)
{
    return value != nullptr && value->is_object() ? value : nullptr;
}

const json* as_array(const json* value)
{
    return value != nullptr && value->is_array() ? value : nullptr;
}

bool as_integer(const json* value, std::int64_t* number)
{
    if (value == nullptr)
        return false;
    if (value->is_number_unsigned()) {
        auto n = value->get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return false;
        *number = static_cast<std::int64_t>(n);
        return true;
    }
    if (value->is_number_integer()) {
        *number = value->get<std::int64_t>();
        return true;
    }
    return false;
}

bool as_count(const json* value, std::uint64_t* number)
{
    if (value == nullptr || !value->is_number_unsigned())
        return false;
    *number = value->get<std::uint64_t>();
    return true;
}

bool is_id(const json* value)
{
    return value != nullptr && (value->is_number_integer() || value->is_string());
}

namespace {

// A message as one line of JSON; a string that is not UTF-8 (none should
// be: every string comes from a client's JSON or from here) has each bad
// byte replaced rather than thrown on.
std::string written(const json& message)
{
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

void append_json_string(std::string& out, const std::string& text)
{
    static const char HEX[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    out += '"';
    std::size_t plain = 0;
    for (std::size_t at = 0; at < text.size();) {
        unsigned char c = bytes[at];
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++at;
            continue;
        }
        int length = 1;
        if (c >= 0x80) {
            char32_t code = 0;
            length = next_utf8(bytes + at, text.size() - at, &code);
            if (length > 0) {
                at += static_cast<std::size_t>(length);
                continue;
            }
        }
        // What went before as it is, then this byte or part escaped.
        out.append(text, plain, at - plain);
        if (c >= 0x80)
            out += "\xEF\xBF\xBD";
        else if (c == '"' || c == '\\')
            out += {'\\', static_cast<char>(c)};
        else
            out += {'\\', 'u', '0', '0', HEX[c >> 4], HEX[c & 15]};
        at += static_cast<std::size_t>(length < 0 ? -length : length);
        plain = at;
    }
    out.append(text, plain, text.size() - plain);
    out += '"';
}

std::string result_message(const json& id, const json& result)
{
    return written(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

std::string error_message(const json& id, int code, const std::string& text)
{
    return written(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}
