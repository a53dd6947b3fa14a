#pragma once
// Whether a rewrite kept a section's structure: the structure list read back from the
// editor-format writer's output against the list the writer was given, element by element
// and line by line. Shared by the tests and the writers' fuzz target.

#include <string>
#include <string_view>

#include "text/structure_list.hpp"

namespace zeq::test_support {

// Empty when `readBack` has the elements of `given` in the same order, each with the same
// kind, code, layout, number, number gap, lines and marks; otherwise the first difference.
//
// Sameness ignores only what the line-pair format itself gives no meaning to, so that the
// writer may put a line in its canonical form but never lose or add text:
//  - trailing white space of a line (readers trim blanks, tabs, CR, LF, VT and FF);
//  - the bytes a line cannot hold as they are (NUL, CR, LF, FF): the writer blanks them;
//  - mark bytes other than '*', '_' and '%', which carry no attribute (counted as blanks).
std::string checkSameStructure(const MyMetaList& given, const MyMetaList& readBack);

// Builds the list of `text` as a rewrite does (format 0, 1 or 2; French for "PARTIE").
// Null when the text gives no list.
std::unique_ptr<DocExportMeta> structureOf(std::string_view text, int format, bool french);

}  // namespace zeq::test_support
