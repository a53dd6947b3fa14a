#pragma once
// Routines the elements share for laying one element out on its own: into a single long
// line (the titles, references, lists and tables measure and reuse such lines), and
// finding the first character data below an element.

#include <string>

#include "model/text_cells.hpp"

namespace zeq {

class LineFormatter;
class PrintCallback;
class Tag;
struct LineRecord;

// Lays the element out in `language` as one line into `record` (up to its cells) and
// leaves the formatter as it was. Returns the cells laid out.
int layoutElementToLine(LineFormatter& formatter, Tag& element, LineRecord& record, int language, PrintCallback& sink);
// The same for character data.
int layoutElementToLine(LineFormatter& formatter, const Text& text, LineRecord& record, PrintCallback& sink);

// The first character data below `element`, depth first: taken when `idFilter` is 0 or
// equals the id of the element holding it (`currentId` for `element` itself); child
// elements are searched while `depth` is above 0, each one level less. Nothing is
// collected when `accumulator` is not empty. With `remove` the found node is taken out of
// its element. The result is a copy of the accumulator.
Text collectText(Tag& element, int idFilter, int depth, int currentId, bool remove, std::string& accumulator);

}  // namespace zeq
