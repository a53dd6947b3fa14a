/*
 * Checks how section numbers are stored, shown, compared and found in text. A number is held as
 * seven characters filled up with zeros and two suffix bytes, where the top bit of a suffix tells
 * whether it is present. Tables of cases drive the parser, the formatter and the text search, each
 * entry becoming a test of its own. The last group adds sections to the process-wide store,
 * because the comparator given to qsort receives only pointers to handles and has no argument for
 * a store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"

namespace zeq {
namespace {

using Number = std::array<char, 7>;

// Fills the rest with zeros, so comparing whole arrays also detects characters left behind the
// number. The text may have at most seven characters, since the copy has no limit of its own.
Number numberOf(std::string_view s) {
  Number n{};
  std::copy(s.begin(), s.end(), n.begin());
  return n;
}

// A description whose number fields hold leftovers, so that clearing shows.
SectionDescription dirtyDescription() {
  SectionDescription d;
  d.number = {'9', '9', '9', '9', '9', '9', '9'};
  d.suffix1 = 0x85;
  d.suffix2 = 0x86;
  return d;
}

// Sets the bytes directly instead of parsing, so the format and compare tests do not depend on
// parseNumber and can hold values it would not produce, such as a suffix without its top bit.
SectionDescription withNumber(std::string_view stored, std::uint8_t s1 = 0, std::uint8_t s2 = 0) {
  SectionDescription d;
  d.number = numberOf(stored);
  d.suffix1 = s1;
  d.suffix2 = s2;
  return d;
}

// The result is 1 when a suffix point was found, even with no digits behind it, and 0 otherwise.
// The name becomes part of the test's name, so it may hold only letters and digits.
struct ParseCase {
  const char* name;
  std::string_view text;
  std::string_view stored;  // the seven number bytes, zeros after
  std::uint8_t suffix1;
  int result;
};

class ParseNumber : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumber, StoresDigitsAndSuffix) {
  const ParseCase& c = GetParam();
  // The text sits at the front of a longer buffer: reading past its end would pick up
  // the characters that follow.
  std::string buffer(c.text);
  buffer += "77 77 77.77";
  SectionDescription d = dirtyDescription();
  // The view ends before the added digits and has no terminating zero there, so the parser must go
  // by the length.
  EXPECT_EQ(section_number::parseNumber(d, std::string_view(buffer.data(), c.text.size())), c.result);
  EXPECT_EQ(d.number, numberOf(c.stored));
  EXPECT_EQ(d.suffix1, c.suffix1);
  EXPECT_EQ(d.suffix2, 0);
}

// The spaced rule leaves out the third and sixth characters, where the blanks would be, whatever
// they are. "012345.3" thus loses its 2 and 5 and is stored as "0134.3", and "1234" becomes "124".
// A suffix point counts only as the ninth character. Suffix digits are kept as a value with the
// top bit added: ".3" gives 0x83.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumber,
    ::testing::Values(ParseCase{"Plain", "012345", "012345", 0, 0}, ParseCase{"Spaced", "01 23 45", "012345", 0, 0},
                      ParseCase{"SpacedWithSuffix", "01 23 45.3", "012345", 0x83, 1},
                      ParseCase{"TwoDigitSuffix", "12 34 56.25", "123456", 0x80 | 25, 1},
                      ParseCase{"SuffixReadsTwoDigitsAtMost", "12 34 56.257", "123456", 0x80 | 25, 1},
                      ParseCase{"SuffixStopsAtNonDigit", "12 34 56.2a", "123456", 0x82, 1},
                      ParseCase{"PointWithoutDigits", "12 34 56.", "123456", 0x80, 1},
                      // Seven or more characters without a blank take the spaced rule.
                      ParseCase{"PlainWithSuffixUsesSpacedRule", "012345.3", "0134.3", 0, 0},
                      ParseCase{"ShortText", "1234", "124", 0, 0},
                      ParseCase{"SevenCharacters", "12 34 5", "12345", 0, 0}, ParseCase{"Empty", "", "", 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// At most five characters are kept, so the sixth place stays empty and the number is not taken for
// a current one. Both suffixes are cleared as well.
TEST(SectionNumber, SetShortNumber) {
  struct Case {
    std::string_view text;
    std::string_view stored;
  };
  for (const Case& c : {Case{"12345", "12345"}, Case{"1234567", "12345"}, Case{"A12", "A12"}, Case{"", ""}}) {
    SectionDescription d = dirtyDescription();
    section_number::setShortNumber(d, c.text);
    EXPECT_EQ(d.number, numberOf(c.stored)) << c.text;
    EXPECT_EQ(d.suffix1, 0) << c.text;
    EXPECT_EQ(d.suffix2, 0) << c.text;
    EXPECT_FALSE(d.hasCurrentNumber()) << c.text;
  }
}

// The six digits are stored first on purpose. If the sixth one survived, the short number would
// still count as a current number and be formatted in pairs.
TEST(SectionNumber, ShortNumberOverCurrentNumberLeavesNoSixthCharacter) {
  SectionDescription d;
  ASSERT_EQ(section_number::parseNumber(d, "12 34 56"), 0);
  section_number::setShortNumber(d, "12");
  EXPECT_FALSE(d.hasCurrentNumber());
  EXPECT_EQ(section_number::formatNumber(d), "12");
}

// The suffixes are the raw stored bytes, top bit included, and the text is what a reader sees.
struct FormatCase {
  const char* name;
  std::string_view stored;
  std::uint8_t suffix1;
  std::uint8_t suffix2;
  std::string_view text;
};

class FormatNumber : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumber, Text) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(section_number::formatNumber(withNumber(c.stored, c.suffix1, c.suffix2)), c.text);
}

// A suffix is shown as the decimal value of its low seven bits, so 0xFF gives 127, and only when
// the top bit is set. The second appears only behind a first. Numbers of five characters or fewer
// are shown as stored, without pairs or suffixes.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FormatNumber,
    ::testing::Values(FormatCase{"Current", "012345", 0, 0, "01 23 45"},
                      FormatCase{"FirstSuffix", "012345", 0x83, 0, "01 23 45.3"},
                      FormatCase{"TwoDigitFirstSuffix", "012345", 0x80 | 12, 0, "01 23 45.12"},
                      FormatCase{"LargestSuffix", "012345", 0xFF, 0, "01 23 45.127"},
                      FormatCase{"SuffixBitClearNotShown", "012345", 0x03, 0, "01 23 45"},
                      // The second suffix follows the first one's digits, whatever their width.
                      FormatCase{"SecondBehindOneDigit", "012345", 0x83, 0x85, "01 23 45.3.5"},
                      FormatCase{"SecondBehindTwoDigits", "012345", 0x80 | 12, 0x80 | 7, "01 23 45.12.7"},
                      FormatCase{"SecondWithoutFirstNotShown", "012345", 0, 0x85, "01 23 45"},
                      FormatCase{"OldNumber", "12345", 0, 0, "12345"},
                      FormatCase{"OldNumberNoSuffixes", "12345", 0x83, 0x85, "12345"},
                      FormatCase{"OldLetterNumber", "A123", 0, 0, "A123"}, FormatCase{"NoNumber", "", 0x83, 0, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// With the same bytes formatNumber would give "01 23 45.3.5"; here both suffixes are left out even
// though their top bits are set.
TEST(SectionNumber, FormatBaseNumberHasNoSuffixes) {
  EXPECT_EQ(section_number::formatBaseNumber(withNumber("012345", 0x83, 0x85)), "01 23 45");
  EXPECT_EQ(section_number::formatBaseNumber(withNumber("12345", 0x83)), "12345");
}

TEST(SectionNumber, ParseThenFormat) {
  SectionDescription d;
  ASSERT_EQ(section_number::parseNumber(d, "12 34 56.25"), 1);
  EXPECT_EQ(section_number::formatNumber(d), "12 34 56.25");
}

// Reduces a comparison result to -1, 0 or 1, because only its sign matters, not its size.
int sign(int v) { return (v > 0) - (v < 0); }

// Each entry is compared with each other one in both directions and with itself. The sign of i - j
// is the expected answer, so a new entry must be placed at its sorted position in the list.
TEST(SectionNumber, CompareOrder) {
  // Ascending: text order of the formatted numbers, so ".10" comes before ".2".
  const std::vector<SectionDescription> ordered = {
      withNumber("012345"),
      withNumber("012345", 0x81),
      withNumber("012345", 0x81, 0x81),
      withNumber("012345", 0x80 | 10),
      withNumber("012345", 0x82),
      withNumber("012346"),
      withNumber("a1234"),
      withNumber("B1234"),  // after "a1234" only when case is ignored
  };
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    for (std::size_t j = 0; j < ordered.size(); ++j) {
      const int want = sign(static_cast<int>(i) - static_cast<int>(j));
      EXPECT_EQ(sign(section_number::compareFormatted(ordered[i], ordered[j])), want)
          << section_number::formatNumber(ordered[i]) << " vs " << section_number::formatNumber(ordered[j]);
    }
  }
}

TEST(SectionNumber, CompareIgnoresLetterCase) {
  EXPECT_EQ(section_number::compareFormatted(withNumber("A1234"), withNumber("a1234")), 0);
  EXPECT_EQ(section_number::compareFormatted(withNumber("z9"), withNumber("Z9")), 0);
}

// The text found always runs to the end of the item, so the test can work out where it must start
// from the two lengths.
struct FindCase {
  const char* name;
  std::string_view item;
  std::string_view found;
};

class FindNumberText : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindNumberText, PointsIntoTheItem) {
  const FindCase& c = GetParam();
  const std::string item(c.item);
  const std::string_view got = section_number::findSectionNumberText(item);
  EXPECT_EQ(got, c.found);
  // A view into the item's own text, running to its end.
  EXPECT_EQ(got.data(), item.data() + (item.size() - c.found.size()));
}

// A number starts with a digit or one of certain capitals: A, G and Z pass, H and a lower-case a
// do not. The second character must be a digit, so "1A234" fails. The short last word "xyz" is
// given back although it holds no digit.
INSTANTIATE_TEST_SUITE_P(
    Items, FindNumberText,
    ::testing::Values(
        FindCase{"SectionAndBlanks", "Section   01 23 45", "01 23 45"},
        FindCase{"LetterNumber", "Section A1234", "A1234"}, FindCase{"WordWithoutCase", "SECTION 01 23 45", "01 23 45"},
        FindCase{"LetterZ", "section Z1234", "Z1234"}, FindCase{"LetterG", "Section G1234", "G1234"},
        FindCase{"NoSectionWord", "01 23 45", "01 23 45"},
        FindCase{"SkipsOtherWords", "Section Part No 12 34 56", "12 34 56"},
        FindCase{"LetterHIsNoNumber", "Section H1234", ""}, FindCase{"LowerLetterIsNoNumber", "Section a1234", ""},
        FindCase{"SecondCharacterNotDigit", "Section 1A234", ""},
        FindCase{"LastShortWord", "Section ABCDEF xyz", "xyz"}, FindCase{"FourCharacterNumber", "Section 1234", "1234"},
        FindCase{"OnlyTheWord", "Section", ""}, FindCase{"Empty", "", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The comparator sorts handles of the process-wide store, as the list of contents does.
class StoreNumbers : public ::testing::Test {
 protected:
  // If the slot cannot be created, the ASSERT ends SetUp and GoogleTest skips the test body.
  void SetUp() override {
    ASSERT_EQ(store().createProjectSlot(0, slot_, 0, 0, "numbers.spp", false), 0);
    store().slot(slot_).file = std::make_unique<files::MemoryFile>();
  }
  // The store outlives the test, so the slot has to be given back. TearDown also runs after a
  // failed SetUp; slot_ is then still 0 if no slot was handed out.
  void TearDown() override {
    if (slot_ != 0) store().freeSlot(slot_);
  }
  static ZEQPIO& store() { return projectStore(); }

  // Texts of up to five characters are stored as short numbers, longer ones are parsed. The second
  // suffix is set afterwards because both functions clear it.
  SectionHandle add(std::string_view number, std::uint8_t suffix2 = 0) {
    SectionDescription d;
    if (number.size() <= 5)
      section_number::setShortNumber(d, number);
    else
      section_number::parseNumber(d, number);
    d.suffix2 = suffix2;
    SectionHandle h;
    EXPECT_EQ(store().addSectionRecord(slot_, d, nullptr, h, nullptr, nullptr), 0) << number;
    return h;
  }

  int slot_ = 0;
};

// The handles are created in mixed order, so the expected order cannot come from their positions.
// "012345" formats as "01 23 45" and, being the start of the suffixed texts, comes first; ".10"
// comes before ".2" as text.
TEST_F(StoreNumbers, QsortOrdersHandlesByFormattedNumber) {
  const SectionHandle h10 = add("01 23 45.10");
  const SectionHandle lowerA = add("a1234");
  const SectionHandle h2 = add("01 23 45.2");
  const SectionHandle plain = add("012345");
  const SectionHandle upperB = add("B1234");
  const SectionHandle h1 = add("01 23 45.1");
  std::vector<SectionHandle> handles = {h10, lowerA, h2, plain, upperB, h1};
  std::qsort(handles.data(), handles.size(), sizeof(SectionHandle), compareSectionNumbers);
  const std::vector<SectionHandle> expected = {plain, h1, h10, h2, lowerA, upperB};
  EXPECT_EQ(handles, expected);
}

TEST_F(StoreNumbers, FormatSectionNumberOfHandle) {
  // The parser reads only the first suffix, so the second, 0x85 for ".5", is passed separately.
  const SectionHandle h = add("12 34 56.3", 0x85);
  EXPECT_EQ(store().formatSectionNumber(h), "12 34 56.3.5");
  EXPECT_EQ(store().formatSectionNumber(SectionHandle::none()), "");
}

}  // namespace
}  // namespace zeq
