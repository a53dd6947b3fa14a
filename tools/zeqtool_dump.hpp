#pragma once
// The listing of zeqtool project dump: the header and every division and entry of a
// loaded project, as text or as the JSON document docs/formats/zeqtool-json.md lays out,
// formatted into one buffer that the command writes at once.

#include <string>

namespace zeq {
class ZEQPIO;
}

namespace zeqtool {

// Appends the listing of loaded project `slot` to `out` (reserving room for all of it
// first); the JSON form comes out byte for byte as the library's dump with an indent of
// two would print the same document, followed by one LF. 0, or the code of the store call
// that failed (nothing is appended then).
int formatProjectDump(zeq::ZEQPIO& store, int slot, bool json, std::string& out);

}  // namespace zeqtool
