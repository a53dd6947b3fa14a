#pragma once
// The issues of the master specifications: an index 1-34 names one (index 0, and any
// index the table does not hold, reads "unknown"), with its four-digit code and the label
// the project's protection page and the link dialog show ("June 1996" ... "March 2010").
// The project list's own shorter form is the list filler's.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zeq::master_issues {

inline constexpr int kLastIndex = 34;
// The header's issue word says it holds an index (in bits 8-15) when this bit is set.
inline constexpr std::uint32_t kIndexPresent = 0x10000000u;

// "unknown" for 0 and for any index outside 1-34.
std::string_view label(int index);
// The issue's code (9601 ... 3001); 0 for an index outside 1-34.
int code(int index);
// The index of a code; 0 for a code the table does not list.
int indexOfCode(int code);
// The index the header's issue word holds, or none when its bit 0x10000000 is clear.
std::optional<int> indexInWord(std::uint32_t word);

}  // namespace zeq::master_issues
