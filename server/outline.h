// How full a document's rows are, for an editor: each row that has lines as
// a symbol of the document's outline, and a line's own share of its row when
// the pointer rests on it. Both from the document's current check.
#pragma once

#include <string>

#include "server/documents.h"
#include "server/protocol.h"

struct Session;

// textDocument/documentSymbol's result: one DocumentSymbol for each row
// that has lines, in the order of their first lines; null for a document
// that is not open.
json row_symbols(Session& session, const std::string& uri);

// textDocument/hover's result at position: the row of the entry line there,
// the bytes the line takes in kolvane.dic, and the row's size against its
// limit; null on a line without a row, or in a document that is not open.
json line_hover(Session& session, const std::string& uri, Position position);
