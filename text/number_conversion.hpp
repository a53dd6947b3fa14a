#pragma once
// The section numbers written in a line of any text file, converted from the 1995
// numbering to the 2004 one: each cited number found by the reference finder is looked up
// and replaced by the new number, with or without its blanks. Everything else in the line
// comes through unchanged.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeq {

class CDAOSectionTitlesSet;

// The new number of an old one: the 2004 number as the table holds it (six characters),
// or nothing when the table does not know the old number.
using NumberLookup = std::function<std::optional<std::string>(std::string_view oldNumber)>;

// One replaced number: where its new number stands in the converted line (0-based).
struct NumberReplacement {
  std::size_t position = 0;
  std::string oldNumber;
  std::string newNumber;
};

struct LineConversion {
  std::string line;                         // the converted line
  int converted = 0;                        // how many numbers were replaced
  std::vector<std::string> unknown;         // the old numbers the lookup did not know, in order
  std::vector<NumberReplacement> replaced;  // in line order
};

// The lookup over an open section-titles table: the old number sought on its one index
// (a bound parameter, never SQL made from the text), the 2004 number of the row found.
NumberLookup sectionTitlesLookup(CDAOSectionTitlesSet& set);

// Converts every section number of `line`. A known number is replaced by
// formatSpacedNumber of its new number ("01 33 00"), without the blanks unless `spaced`;
// the old number's own characters are replaced, wherever it stands. The search goes on
// behind the new number, so a replacement is never searched again.
LineConversion convertSectionNumbersInLine(std::string_view line, const NumberLookup& lookup, bool spaced);

}  // namespace zeq
