/*
 * Checks how project list rows are keyed, compared and sorted. The first two tests pack row fields
 * into one 64-bit key and read them back. The fixture then builds rows and their keys side by
 * side, hands both to the sorter with a column, and reads the outcome as section numbers. A row's
 * index ties its text to its key and is also what the sorter moves around, so rows and keys must
 * grow together. The last test covers the text and date comparators of the tree, which need no
 * rows.
 */
#include "app/project_window/list_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/project_window/row_key.hpp"

namespace zeq::ui {
namespace {

// Eight bytes of 0x95; the parentheses select the count-and-character constructor. The heading
// helper and the expected lists both append it, so the two must stay the same.
const std::string kBullets(8, '\x95');

// Most cases push a single field to its limit and leave the rest zero, so a field that spilled
// into a neighbour would break the round trip. The limits need 3 * 12 + 8 + 16 + 1 = 61 bits,
// which fits the 64-bit key.
TEST(RowKey, EveryFieldSurvivesPackingAtItsLimitsWithoutTouchingTheOthers) {
  struct Case {
    std::uint16_t parent, base, position;
    std::uint8_t marker;
    std::uint16_t reference;
    bool heading;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, false},
      {4095, 4095, 4095, 255, 65535, true},
      {4095, 0, 0, 0, 0, false},
      {0, 4095, 0, 0, 0, false},
      {0, 0, 4095, 0, 0, false},
      {0, 0, 0, 255, 0, false},
      {0, 0, 0, 0, 65535, false},
      {0, 0, 0, 0, 0, true},
      {0x123, 0x456, 0x789, 'y', 4097, false},
  };
  std::vector<std::uint64_t> packed;
  for (const Case& c : cases) {
    RowKey k;
    k.parentPosition = c.parent;
    k.basePosition = c.base;
    k.sectionPosition = c.position;
    k.marker = c.marker;
    k.rowReference = c.reference;
    k.heading = c.heading;
    SCOPED_TRACE(k.pack());
    EXPECT_EQ(RowKey::unpack(k.pack()), k);
    packed.push_back(k.pack());
  }
  // Sorting first brings equal keys together, since adjacent_find compares neighbours only.
  // Finding none proves that no two of the cases share a key.
  std::sort(packed.begin(), packed.end());
  EXPECT_EQ(std::adjacent_find(packed.begin(), packed.end()), packed.end());
}

// The key does not hold the slot: a row made from slot 3 gives the same section in slot 1 when
// asked for slot 1. Slots 0 and 9 give the none handle, and so does a heading in slot 3.
TEST(RowKey, ARowGivesItsSectionInTheSlotAndAHeadingItsDivision) {
  const SectionHandle h = SectionHandle::make(3, 7, 12);
  const RowKey section = RowKey::forSection(4095, 4095, h, RowKey::kSectionMarker, 0);
  EXPECT_EQ(section.handleIn(3), h);
  EXPECT_EQ(section.handleIn(1), SectionHandle::make(1, 7, 12));
  EXPECT_EQ(section.divisionIndex(), -1);
  const RowKey heading = RowKey::forHeading(kExternalDivision, 9);
  EXPECT_TRUE(heading.handleIn(3).isNone());
  EXPECT_EQ(heading.divisionIndex(), kExternalDivision);
  EXPECT_EQ(heading.sectionPosition, 0);
  EXPECT_TRUE(section.handleIn(0).isNone());
  EXPECT_TRUE(section.handleIn(9).isNone());
}

// Rows of a list by division, as the filler makes them: sections first, headings after.
class ListOrder : public ::testing::Test {
 protected:
  // Adds a row and its key together and returns their common index. The position is split into two
  // handle parts that start at 1: position 70 becomes 1 + 70 / 64 = 2 and 1 + 70 % 64 = 7.
  int section(const std::string& number, int position, std::uint8_t marker = RowKey::kSectionMarker,
              std::uint16_t base = 4095, std::uint16_t reference = 0, int indent = 1, std::string edited = {}) {
    ListRow r;
    r.texts[kSectionColumn] = number;
    r.texts[kLanguageColumn] = "E";
    r.texts[kEditedColumn] = std::move(edited);
    r.indent = indent;
    rows.push_back(r);
    keys.push_back(RowKey::forSection(4095, base, SectionHandle::make(1, 1 + position / 64, 1 + position % 64), marker,
                                      reference)
                       .pack());
    return static_cast<int>(rows.size()) - 1;
  }
  int heading(const std::string& prefix, int division) {
    ListRow r;
    r.texts[kSectionColumn] = prefix + kBullets;
    rows.push_back(r);
    const int data = static_cast<int>(rows.size()) - 1;
    // The reference is the row's own index plus one, so the row at index 0 is named by 1 and the
    // value 0 stays free for rows without a reference.
    keys.push_back(RowKey::forHeading(division, static_cast<std::uint16_t>(data + 1)).pack());
    return data;
  }
  // Starts from the order in which the rows were added, sorts the indices rather than the rows,
  // and then looks up each section text. The rows keep their indices, so one test can sort by
  // several columns in turn.
  std::vector<std::string> sorted(int column) {
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) order.push_back(i);
    sortListRows(order, context(column));
    std::vector<std::string> out;
    for (int d : order) out.push_back(rows[d].texts[kSectionColumn]);
    return out;
  }
  ListOrderContext context(int column) const { return ListOrderContext{rows, keys, column}; }

  std::vector<ListRow> rows;
  std::vector<std::uint64_t> keys;
};

TEST_F(ListOrder, ByDivisionEachHeadingLeadsItsSectionsAndTheExternalHeadingLeadsTheExternals) {
  section("05100", 1);
  section("05 11 00", 2);
  section("A1234", 3);
  section("Z1000", 4);
  section("X-12", 5, RowKey::kExternalByDivisionMarker);
  // This is the sixth row, index 5, so the retired version below names it with reference 6.
  section("04 20 00", 6, RowKey::kSectionMarker, 6, 0, 1, "2024/01/02  10:00:00");
  // An older version of 04 20 00: it reads its group's text and follows it.
  section("04 20 00", 7, RowKey::kSectionMarker, 6, 6, 2, "2023/05/06  09:00:00");
  section("B-1", 8, RowKey::kExternalByDivisionMarker);
  heading("04 ", 4);
  heading("05 ", 5);
  heading("A  ", 49);
  heading("Z  ", 56);
  heading("EX ", kExternalDivision);

  // "05 11 00" stands before "05100" because the space at the third character is a lower byte than
  // the digit 1. The headings were added last and still lead their groups.
  const std::vector<std::string> expected = {
      "04 " + kBullets, "04 20 00",       "04 20 00", "05 " + kBullets, "05 11 00", "05100", "A  " + kBullets,
      "A1234",          "Z  " + kBullets, "Z1000",    "EX " + kBullets, "B-1",      "X-12"};
  EXPECT_EQ(sorted(kSectionColumn), expected);
  // The newer version (indent 1) before the retired one.
  std::vector<int> order{5, 6};
  // Both versions show the same number, so the list of texts above cannot tell them apart; the row
  // indices can.
  sortListRows(order, context(kSectionColumn));
  EXPECT_EQ(order, (std::vector<int>{5, 6}));
}

// The marker decides the place, not the digits: "49 10 00" does not go under the "A  " heading,
// although that one has division 49. The unknown numbers come after the externals and ascend as
// text among themselves.
TEST_F(ListOrder, ByDivisionTheNumbersOfNoKnownFormStandBehindTheirHeadingAtTheEnd) {
  const auto unknown = RowKey::kUnknownByDivisionMarker;
  section("50100", 1, unknown);
  section("09200", 2);
  section("H1234", 3, unknown);
  section("49 10 00", 4, unknown);
  section("A1234", 5);
  section("X-12", 6, RowKey::kExternalByDivisionMarker);
  heading("09 ", 9);
  heading("?? ", kUnknownDivision);
  heading("A  ", 49);
  heading("EX ", kExternalDivision);
  EXPECT_EQ(sorted(kSectionColumn),
            (std::vector<std::string>{"09 " + kBullets, "09200", "A  " + kBullets, "A1234", "EX " + kBullets, "X-12",
                                      "?? " + kBullets, "49 10 00", "50100", "H1234"}));
}

TEST_F(ListOrder, AReferenceThatNamesNoSectionRowReadsTheRowsOwnText) {
  // The heading is row 0, so h + 1 below is 1, a valid row number that belongs to a heading and
  // not to a section.
  const int h = heading("07 ", 7);
  section("01100", 1, RowKey::kSectionMarker, 1, static_cast<std::uint16_t>(h + 1));  // names a heading
  section("08100", 2, RowKey::kSectionMarker, 2, 999);                                // beyond the rows
  section("07100", 3);
  EXPECT_EQ(sorted(kSectionColumn), (std::vector<std::string>{"01100", "07 " + kBullets, "07100", "08100"}));
  // Data values outside the rows compare as empty rows instead of being read.
  EXPECT_EQ(compareListOrder(0, 99, context(kSectionColumn)), -compareListOrder(99, 0, context(kSectionColumn)));
  // With both indices outside the rows, two empty texts are compared, which makes a tie.
  EXPECT_EQ(compareColumnText(-1, 99, context(kTitleColumn)), 0);
}

// A row without pages comes before 9, and 9 before 10.
TEST_F(ListOrder, PagesCompareAsNumbersAndTiesOnAColumnFollowTheListOrder) {
  const int nine = section("02100", 1);
  const int ten = section("01100", 2);
  const int none = section("03100", 3);
  rows[nine].texts[kPagesColumn] = "9";
  rows[ten].texts[kPagesColumn] = "10";
  EXPECT_EQ(sorted(kPagesColumn), (std::vector<std::string>{"03100", "02100", "01100"}));
  // As text "10" < "9": the page column is the one read as numbers.
  rows[none].texts[kUserColumn] = "10";
  rows[nine].texts[kUserColumn] = "9";
  rows[ten].texts[kUserColumn] = "10";
  // 01100 and 03100 tie on "10", and the list order puts 01100 first although it was not the first
  // row added.
  EXPECT_EQ(sorted(kUserColumn), (std::vector<std::string>{"01100", "03100", "02100"}));
  // The language column ties everywhere: the list order decides.
  EXPECT_EQ(sorted(kLanguageColumn), (std::vector<std::string>{"01100", "02100", "03100"}));
}

// Sorting relies on a comparator whose answer flips when its arguments are swapped. The rows mix
// the awkward cases: an empty number, a bare prefix, equal numbers, a row that refers to another,
// and headings.
TEST_F(ListOrder, EveryComparatorIsAntisymmetricOverTheRows) {
  section("05100", 1, RowKey::kSectionMarker, 4095, 0, 1, "2024/01/02  10:00:00");
  section("05 11 00", 2);
  section("05 11 00", 3, RowKey::kSectionMarker, 2, 2, 2);
  section("5", 4);
  section("", 5);
  section("A1234", 6);
  section("X 1", 7, RowKey::kExternalByDivisionMarker);
  section("05 ", 8);
  heading("05 ", 5);
  heading("A  ", 49);
  heading("?? ", 58);
  heading("EX ", kExternalDivision);
  rows[0].texts[kPagesColumn] = "12";
  rows[1].texts[kPagesColumn] = "3";
  // A byte above 0x7F is negative where char is signed, so this title would expose a comparator
  // that treats its two sides differently.
  rows[2].texts[kTitleColumn] = "\xC9TAGE";
  rows[3].texts[kTitleColumn] = "Etage";
  rows[4].texts[kLanguageColumn] = "F";

  const int n = static_cast<int>(rows.size());
  for (int column = 0; column < kListColumns; ++column) {
    const ListComparator compare = listComparatorFor(column);
    const ListOrderContext c = context(column);
    for (int a = 0; a < n; ++a) {
      EXPECT_EQ(compare(a, a, c), 0) << "column " << column << " row " << a;
      for (int b = 0; b < n; ++b) {
        const int ab = compare(a, b, c);
        const int ba = compare(b, a, c);
        // Only the sign of a comparison counts, so both results are reduced to -1, 0 or 1 first: 7
        // and -2 become 1 and -1, which are opposites.
        EXPECT_EQ((ab > 0) - (ab < 0), -((ba > 0) - (ba < 0))) << "column " << column << " rows " << a << ", " << b;
      }
    }
  }
}

TEST(TreeOrder, GroupsAscendAsBytesAndVersionsRunFromTheLatest) {
  EXPECT_LT(compareTreeGroupText("", "01 10 00"), 0);
  // 0xC9 has to count as 201. Read as a signed char it would be -55 and sort before the digit 0,
  // which is 48.
  EXPECT_LT(compareTreeGroupText("01 10 00", "\xC9"), 0);
  const std::string older = treeDateText("2023/12/31", "23:59:59");
  const std::string newer = treeDateText("2024/01/01", "00:00:00");
  EXPECT_EQ(newer, "02024/01/01  00:00:00");
  // The order is descending, so the newer date gives a negative result and comes first. An entry
  // with neither date nor time goes behind the dated one.
  EXPECT_LT(compareTreeDatesDescending(newer, older), 0);
  EXPECT_GT(compareTreeDatesDescending(treeDateText("", ""), older), 0);
}

}  // namespace
}  // namespace zeq::ui
