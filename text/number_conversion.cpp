#include "text/number_conversion.hpp"

#include <algorithm>

#include "store/section_titles_set.hpp"
#include "text/reference_finders.hpp"
#include "text/renumbering.hpp"

namespace zeq {

namespace {

std::string withoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

NumberLookup sectionTitlesLookup(CDAOSectionTitlesSet& set) {
  return [&set](std::string_view old) -> std::optional<std::string> {
    std::string field0, field1, oldTitle, newTitle;
    int flag = 0;
    if (seekSectionTitleByOldNumber(set, 0, kSectionTitlesIndex, old, field0, field1, oldTitle, newTitle, flag) != 1)
      return std::nullopt;
    return field1;
  };
}

LineConversion convertSectionNumbersInLine(std::string_view line, const NumberLookup& lookup, bool spaced) {
  LineConversion out;
  out.line.assign(line);
  int start = 1;
  while (start >= 1 && static_cast<std::size_t>(start) <= out.line.size()) {
    ReferenceMatch match;
    std::string title;
    // To the end of the line, however long: a number past the 999th character is
    // converted too.
    int end = static_cast<int>(out.line.size());
    if (!findReferenceID(out.line, title, start, &end, &match)) break;
    if (match.position < 1 || match.length <= 0 ||
        static_cast<std::size_t>(match.position - 1 + match.length) > out.line.size())
      break;
    const std::size_t at = static_cast<std::size_t>(match.position - 1);
    const std::string oldNumber = out.line.substr(at, static_cast<std::size_t>(match.length));
    const std::optional<std::string> found = lookup ? lookup(oldNumber) : std::nullopt;
    int next = std::max(end, match.position + match.length);
    if (!found) {
      out.unknown.push_back(oldNumber);
    } else {
      std::string newNumber = formatSpacedNumber(*found);
      if (!spaced) newNumber = withoutBlanks(std::move(newNumber));
      out.line.replace(at, oldNumber.size(), newNumber);
      ++out.converted;
      out.replaced.push_back({at, oldNumber, newNumber});
      const int delta = static_cast<int>(newNumber.size()) - static_cast<int>(oldNumber.size());
      // Never inside the new number: what was put in is not searched again.
      next = std::max(end + delta, match.position + static_cast<int>(newNumber.size()));
    }
    // Every turn moves on, so the search ends on any line.
    start = std::max(next, match.position + 1);
  }
  return out;
}

}  // namespace zeq
