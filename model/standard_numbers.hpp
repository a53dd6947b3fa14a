#pragma once
// Standard numbers in text ("ASTM A123", "CSA-A23.1", "CAN/ULC-S102"): the prefix table,
// the acronyms that gate a search, and the finders shared by the tokenizer and the
// cross-index. Plain functions over byte text with explicit bounds; they never read at
// or past `end`.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zeq {

struct StandardPrefix {
  const char* prefix;        // as the table gives it
  const char* organisation;  // normalised organisation name
  int kind;                  // pattern kind 0-4
  bool starred;              // "No." / "N&deg;" may follow inside the number
};

inline constexpr std::size_t kStandardPrefixCount = 81;
extern const std::array<StandardPrefix, kStandardPrefixCount> StandardPrefixTable;

// The words a search looks for.
struct StandardAcronym {
  const char* word;
};

// Organisation groups of the normalisation of laid-out standard numbers. Group 1 is the
// CSA family (the starred rows). Group 0 is left as written: OTHR, whose hand-tagged
// numbers carry no organisation prefix, and ULC, whose "ULC/ORD" numbers continue the
// name with '/' where a blank would split it; a name not in the table counts as group 0
// too. Every other organisation is group 2.
// The 1-based row of the first entry whose organisation is exactly `organisation`;
// kStandardPrefixCount + 1 (82) when there is none.
int standardOrganisationIndex(std::string_view organisation);
// The group of the organisation at `index` (from standardOrganisationIndex).
int standardOrganisationGroup(int index);

inline constexpr std::size_t kStandardAcronymCount = 30;
extern const std::array<StandardAcronym, kStandardAcronymCount> StandardAcronyms;

// Whether `c` may stand right before an acronym; '[' only when `bracket` is set.
bool isStandardDelimiter(char c, bool bracket);

// The position of the earliest candidate acronym occurrence in [pos, end) that starts
// before `limit`, or end + 1 when there is none. `delimiter` receives the position of the
// delimiter before it (none when it starts at `lineStart`). `bracket` adds '[' to the
// delimiters.
std::size_t findStandardNumber(std::string_view text, std::size_t pos, std::size_t limit, std::size_t end,
                               std::size_t lineStart, std::optional<std::size_t>& delimiter, bool bracket);
// 1 with the row's 1-based index when a row matches at `pos`, else 0.
int matchStandardPrefix(int& index, std::string_view text, std::size_t pos, std::size_t end);
// The length from `pos` of the number that starts there with row `index`'s prefix; 0
// when nothing follows.
std::size_t measureStandardNumber(int index, std::string_view text, std::size_t pos, std::size_t end);

}  // namespace zeq
