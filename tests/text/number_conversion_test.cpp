// The section numbers of one line converted through a table: where the number stands,
// how long it is, with and without blanks, several in a line, unknown numbers, and the
// search that goes on behind each new number.

#include "text/number_conversion.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zeq {
namespace {

const std::map<std::string, std::string, std::less<>> kTable{
    {"01330", "013300"}, {"01400", "014000"}, {"01 33 00", "013310"}, {"A1234", "015000"}};

NumberLookup tableLookup(std::vector<std::string>* asked = nullptr) {
  return [asked](std::string_view old) -> std::optional<std::string> {
    if (asked) asked->emplace_back(old);
    const auto it = kTable.find(old);
    if (it == kTable.end()) return std::nullopt;
    return it->second;
  };
}

struct Case {
  const char* name;
  std::string line;
  bool spaced;
  std::string expected;
  int converted;
  std::vector<std::string> unknown;
};

TEST(NumberConversion, ReplacesEachKnownNumberByItsOwnLength) {
  const Case cases[] = {
      {"at the start", "01330 Submittal Procedures", false, "013300 Submittal Procedures", 1, {}},
      {"at the start, with blanks", "01330 Submittal Procedures", true, "01 33 00 Submittal Procedures", 1, {}},
      {"mid-line", "See Section 01330 for the forms.", false, "See Section 013300 for the forms.", 1, {}},
      {"mid-line, with blanks", "See Section 01330 for the forms.", true, "See Section 01 33 00 for the forms.", 1, {}},
      // The old number's own eight characters go, not five of them.
      {"an eight-character number mid-line", "See 01 33 00 now.", false, "See 013310 now.", 1, {}},
      {"two numbers", "Sections 01330 and 01400 apply.", true, "Sections 01 33 00 and 01 40 00 apply.", 2, {}},
      {"a lettered number", "Refer to A1234 here.", false, "Refer to 015000 here.", 1, {}},
      {"an unknown number", "Section 09990 stays.", false, "Section 09990 stays.", 0, {"09990"}},
      {"known and unknown", "09990 then 01330.", false, "09990 then 013300.", 1, {"09990"}},
      {"no number", "Nothing to convert here.", false, "Nothing to convert here.", 0, {}},
      {"six digits are no old number", "013300 stays as it is.", false, "013300 stays as it is.", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineConversion r = convertSectionNumbersInLine(c.line, tableLookup(), c.spaced);
    EXPECT_EQ(r.line, c.expected);
    EXPECT_EQ(r.converted, c.converted);
    EXPECT_EQ(r.unknown, c.unknown);
    EXPECT_EQ(r.replaced.size(), static_cast<std::size_t>(c.converted));
  }
}

TEST(NumberConversion, ANewNumberIsNeverSearchedAgain) {
  // A table whose new numbers look like old ones: each is put in once and passed over.
  std::vector<std::string> asked;
  const NumberLookup echo = [&asked](std::string_view old) -> std::optional<std::string> {
    asked.emplace_back(old);
    return std::string("01330 ") + std::string(old);
  };
  const LineConversion r = convertSectionNumbersInLine("01330 and 01400", echo, false);
  EXPECT_EQ(asked, (std::vector<std::string>{"01330", "01400"}));
  EXPECT_EQ(r.converted, 2);
  ASSERT_EQ(r.replaced.size(), 2u);
  EXPECT_EQ(r.replaced[1].position, r.line.find("and ") + 4);
  EXPECT_EQ(r.line.substr(r.replaced[1].position, r.replaced[1].newNumber.size()), r.replaced[1].newNumber);
}

TEST(NumberConversion, ALongLineIsSearchedToItsEnd) {
  const std::string line = std::string(1500, 'x') + " Section 01330 " + std::string(1500, 'y') + " 01400";
  const LineConversion r = convertSectionNumbersInLine(line, tableLookup(), false);
  EXPECT_EQ(r.converted, 2);
  EXPECT_NE(r.line.find("Section 013300 "), std::string::npos);
  EXPECT_EQ(r.line.substr(r.line.size() - 6), "014000");
}

}  // namespace
}  // namespace zeq
