/*
 * Looks up master issues in one fixed table whose position is the index, so label and code read it
 * directly and the reverse lookup scans it. An index taken from a header word goes to those
 * lookups unchecked, because they do the range check themselves.
 */
#include "store/master_issues.hpp"

#include <array>

namespace zeq::master_issues {

namespace {

struct Issue {
  // Neither a date nor in ascending order: 9901 is followed by 2001, and 2401 is March 2004.
  int code;
  std::string_view label;
};

// Index 0 is no issue; four issues a year from 2004, the first of 2010 the last.
constexpr std::array<Issue, kLastIndex + 1> kIssues{{
    {0, "unknown"},           {9601, "June 1996"},     {9602, "December 1996"}, {9701, "December 1997"},
    {9801, "December 1998"},  {9901, "December 1999"}, {2001, "December 2000"}, {2101, "December 2001"},
    {2201, "December 2002"},  {2301, "December 2003"}, {2401, "March 2004"},    {2402, "June 2004"},
    {2403, "September 2004"}, {2404, "December 2004"}, {2501, "March 2005"},    {2502, "June 2005"},
    {2503, "September 2005"}, {2504, "December 2005"}, {2601, "March 2006"},    {2602, "June 2006"},
    {2603, "September 2006"}, {2604, "December 2006"}, {2701, "March 2007"},    {2702, "June 2007"},
    {2703, "September 2007"}, {2704, "December 2007"}, {2801, "March 2008"},    {2802, "June 2008"},
    {2803, "September 2008"}, {2804, "December 2008"}, {2901, "March 2009"},    {2902, "June 2009"},
    {2903, "September 2009"}, {2904, "December 2009"}, {3001, "March 2010"},
}};

// Tested on the signed value, so a negative index is rejected before the cast to an array
// position.
bool listed(int index) { return index >= 1 && index <= kLastIndex; }

}  // namespace

std::string_view label(int index) { return kIssues[listed(index) ? static_cast<std::size_t>(index) : 0].label; }

int code(int index) { return listed(index) ? kIssues[static_cast<std::size_t>(index)].code : 0; }

int indexOfCode(int c) {
  for (int i = 1; i <= kLastIndex; ++i)
    if (kIssues[static_cast<std::size_t>(i)].code == c) return i;
  return 0;
}

std::optional<int> indexInWord(std::uint32_t word) {
  if ((word & kIndexPresent) == 0) return std::nullopt;
  // Can yield 0 or 35-255 too; 0x10000A00 gives 10, code 2401.
  return static_cast<int>((word >> 8) & 0xFF);
}

}  // namespace zeq::master_issues
