#pragma once
// The listing of zeqtool project dump: the header and every division and entry of a
// loaded project, as text or as the JSON document docs/formats/zeqtool-json.md lays out,
// streamed to the command's output in chunks as it is formatted.

#include <functional>
#include <string>
#include <string_view>

namespace zeq {
class ZEQPIO;
}

namespace zeqtool {

// Where a streamed listing goes while it is being formatted.
using DumpSink = std::function<void(std::string_view)>;

// Appends the listing of loaded project `slot` to `out`. The JSON form comes out byte for
// byte as the library's dump with an indent of two would print the same document,
// followed by one LF. With a sink either form is streamed: whenever `out` holds a chunk,
// the sink takes it and `out` starts again, so that the listing never sits in memory
// whole (the caller writes what is left in `out`); without one it is formatted whole into
// `out`, room reserved for all of it first. 0, or the code of the store call that failed
// (nothing is appended then).
int formatProjectDump(zeq::ZEQPIO& store, int slot, bool json, std::string& out, const DumpSink& sink = {});

}  // namespace zeqtool
