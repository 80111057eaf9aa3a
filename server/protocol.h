// JSON-RPC 2.0 as the language server speaks it: a message's JSON read
// within bounds, its members looked at only after their type is checked,
// and the answers written. No call here throws on what a client sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// The error codes of JSON-RPC and of the Language Server Protocol.
constexpr int PARSE_ERROR = -32700;
constexpr int INVALID_REQUEST = -32600;
constexpr int METHOD_NOT_FOUND = -32601;
constexpr int INVALID_PARAMS = -32602;
constexpr int INTERNAL_ERROR = -32603;
constexpr int SERVER_NOT_INITIALIZED = -32002;
constexpr int REQUEST_CANCELLED = -32800;

// A message's JSON may nest this deep: the protocol's deepest, the client
// capabilities of initialize, nest about ten levels.
constexpr std::size_t JSON_DEPTH_LIMIT = 64;
// and hold this many values (strings, numbers, objects...): the largest
// message a client sends holds a few thousand; a document's text is one.
// Each takes some tens of bytes once read, so that a message of small values
// would take several times its size without it.
constexpr std::size_t JSON_VALUE_LIMIT = 1 << 20;

enum Parsed { PARSED, PARSED_NOT_JSON, PARSED_TOO_DEEP };

// Reads body as JSON into value: not JSON (UTF-8 that is not, a syntax
// error, anything after the value), nested deeper than JSON_DEPTH_LIMIT or
// holding more than JSON_VALUE_LIMIT values (read no further).
Parsed parse_json(const std::string& body, json* value);

// The member name of object, or null when value is not an object or has no
// such member.
const json* member(const json& value, const char* name);

// value as a string, an object, an array; null when it is not one.
const std::string* as_string(const json* value);
const json* as_object(const json* value);
const json* as_array(const json* value);
// value as an integer that the protocol takes (a version, an id): false when
// it is not an integer of 64 bits with a sign.
bool as_integer(const json* value, std::int64_t* number);
// value as an integer of at least 0 (a line, a character): false when it is
// not one; one beyond 64 bits is the largest.
bool as_count(const json* value, std::uint64_t* number);

// Whether value is an id that JSON-RPC allows: an integer or a string.
bool is_id(const json* value);

// Appends text to out as a JSON string, quoted and escaped; a byte that is
// not UTF-8 (none should be) as U+FFFD. For the messages the server writes
// without building their JSON as values first.
void append_json_string(std::string& out, const std::string& text);

// The answers: a result, or an error (id null where the request's id could
// not be read).
std::string result_message(const json& id, const json& result);
std::string error_message(const json& id, int code, const std::string& text);
