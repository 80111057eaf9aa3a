// What the language server tells on standard error, one short line for each
// problem with what the client sent; standard output carries only the
// protocol's messages. The texts are here, in one table.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

extern const char NOTE_NOT_A_HEADER[];
extern const char NOTE_LINE_TOO_LONG[];
extern const char NOTE_NO_LENGTH[];
extern const char NOTE_BAD_LENGTH[];
extern const char NOTE_TOO_LARGE[];
extern const char NOTE_ENDED_WITHIN[];
extern const char NOTE_READ_FAILED[];
extern const char NOTE_WRITE_FAILED[];
extern const char NOTE_NOT_JSON[];
extern const char NOTE_TOO_DEEP[];
extern const char NOTE_NOT_JSON_RPC[];
extern const char NOTE_RESPONSE[];
extern const char NOTE_BEFORE_INITIALIZE[];
extern const char NOTE_WRONG_PARAMS[];
extern const char NOTE_ALREADY_OPEN[];
extern const char NOTE_NOT_OPEN[];
extern const char NOTE_CHANGE_NOT_OPEN[];
extern const char NOTE_DOCUMENT_TOO_LARGE[];
extern const char NOTE_VERSION_NOT_AFTER[];
extern const char NOTE_RANGE_OUTSIDE[];
extern const char NOTE_RANGE_REVERSED[];
extern const char NOTE_INTERNAL_ERROR[];
extern const char NOTE_CHECK_FAILED[];

// The longest text of a client's (a URI, a method's name, a header's value)
// that a note quotes; a longer one is cut, "..." after it.
constexpr std::size_t NOTE_QUOTE_LIMIT = 200;

// Writes "venoskal-make --lsp: " and format to standard error, each "%s" in
// it filled with the next of values (cut at NOTE_QUOTE_LIMIT bytes), then a
// newline. A control character among them is shown as its picture, as
// venoskal-make shows a draft's.
void note(const char* format, std::initializer_list<std::string> values = {});
