// The structured section filter and its two lists over what the parser left of a section:
// the census table and its counts, the statics and the buttons they enable, both
// languages, the count formatter, the rows of the standards and the references, and the
// caller's byte through OK and Cancel.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/section_filter.hpp"
#include "model/cross_index_records.hpp"
#include "model/sgml_parser.hpp"
#include "store/system_preferences.hpp"
#include "tests/support/files.hpp"

namespace zeq::ui {
namespace {

namespace ids = section_filter_ids;

// The parser after a full parse of the small master section.
class FilterTest : public ::testing::Test {
 protected:
  // The defaults go in first, so a test changes a preference only after this and before it builds
  // a dialog. The parse is checked with EXPECT because a fatal gtest assertion cannot stand in a
  // constructor; a failed parse is reported and the test body still runs.
  FilterTest() {
    prefs.setDefaults("/home/u/");
    text = testing_support::readFixture("sgml/section_small.sgm");
    parser.OpenBuffer(text);
    ParseSelection selection;
    std::string out;
    std::size_t length = 0;
    EXPECT_EQ(parser.ParseAndCopyText(0, 0, 0, &out, &length, text.size(), selection), 0);
  }
  // One cell from each row, top to bottom. The bounds-checked at() makes a row with too few cells
  // throw, which fails the test instead of reading past the row.
  std::vector<std::string> column(const std::vector<ReportRow>& rows, std::size_t c) {
    std::vector<std::string> out;
    for (const ReportRow& r : rows) out.push_back(r.at(c));
    return out;
  }

  // Declared ahead of the parser, so the buffer handed to OpenBuffer is destroyed after it.
  std::string text;
  SGMLParser parser;
  SystemPreferences prefs;
  // 99 is a value no test expects, so a 2 seen here after a SectFilter is built must have been
  // written by its constructor.
  std::uint8_t result = 99;
};

// Stands in for opening the two lists. Both calls append to the same caption list, so it also
// keeps their order, while languages grows only with a references call.
struct RecordingLists final : SectionListsPort {
  void showStandards(const SectStandards& d) override { shown.push_back(d.caption()); }
  void showReferences(const SectReferences& d) override {
    shown.push_back(d.caption());
    languages.push_back(d.languageFlag());
  }
  std::vector<std::string> shown;
  std::vector<int> languages;
};

// 7 and 40 would show leading blanks if a fixed three-digit field were kept, 12345 shows that
// longer counts are not cut, and -3 that only 0 becomes the empty string.
TEST(CountFormat, ShowsThreeDigitCountsWithoutTheirPaddingAndZeroAsNothing) {
  const std::pair<std::int64_t, const char*> cases[] = {{0, ""},      {7, "7"},         {40, "40"},
                                                        {100, "100"}, {12345, "12345"}, {-3, "-3"}};
  for (const auto& [count, shown] : cases) EXPECT_EQ(formatCount(count), shown) << count;
}

TEST_F(FilterTest, TheCensusTableShowsEachPartsDataTypesWithTheirCountsAndSum) {
  SectFilter f(result, prefs, parser);
  EXPECT_EQ(f.caption(), "Filter structured section 03 30 00");
  const std::vector<ReportColumn> expectedColumns = {
      {"Part", 70, CellAlignment::left},     {"Data Type", 90, CellAlignment::left},
      {"Private", 48, CellAlignment::right}, {"Public", 48, CellAlignment::right},
      {"Both", 48, CellAlignment::right},    {"Total", kSizedToHeader, CellAlignment::right}};
  EXPECT_EQ(f.columns(), expectedColumns);

  const std::vector<ReportRow> rows = f.rows();
  // Fatal, because the checks below index up to row 15. The 16 rows are one for the introduction
  // and four for each of the three parts, with an empty row between groups: 1 + 1 + 4 + 1 + 4 + 1
  // + 4. The part's name stands only in the first row of its group, and rows 1, 6 and 11 are the
  // empty ones.
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(column(rows, 0), (std::vector<std::string>{"Introduction", "", "GENERAL", "", "", "", "", "PRODUCTS", "",
                                                       "", "", "", "EXECUTION", "", "", ""}));
  EXPECT_EQ(column(rows, 1),
            (std::vector<std::string>{"Spec Note", "", "Paragraph", "Sub-Paragraph", "Option Field", "Spec Note", "",
                                      "Paragraph", "Sub-Paragraph", "Option Field", "Spec Note", "", "Paragraph",
                                      "Sub-Paragraph", "Option Field", "Spec Note"}));
  // The counts are the census's: every element of the small master is of neither privacy.
  const SectionStatistics& s = parser.statistics();
  using S = SectionStatistics;
  // Ties a table row to the census block and kind it must show. The empty rows shift the
  // numbering, so PART 2 begins at row 7 and PART 3 at row 12; a row added to the table moves the
  // indexes after it.
  const struct {
    std::size_t row;
    S::BlockIndex block;
    S::RowIndex kind;
  } counted[] = {{0, S::kNotes, S::kSpecNotes}, {2, S::kPart1, S::kParagraphs}, {3, S::kPart1, S::kSubParagraphs},
                 {4, S::kPart1, S::kOther},     {5, S::kPart1, S::kSpecNotes},  {7, S::kPart2, S::kParagraphs},
                 {9, S::kPart2, S::kOther},     {10, S::kPart2, S::kSpecNotes}, {12, S::kPart3, S::kParagraphs},
                 {15, S::kPart3, S::kSpecNotes}};
  for (const auto& c : counted) {
    const S::Row& r = s.blocks[c.block][c.kind];
    EXPECT_EQ(rows[c.row][2], formatCount(r[S::kPrivate])) << c.row;
    EXPECT_EQ(rows[c.row][3], formatCount(r[S::kPublic])) << c.row;
    EXPECT_EQ(rows[c.row][4], formatCount(r[S::kNeutral])) << c.row;
    // The total is worked out here from the three privacy counts. PART 1 paragraphs, with 0
    // private, 0 public and 2 of neither, must give "2".
    EXPECT_EQ(rows[c.row][5], formatCount(r[S::kPrivate] + r[S::kPublic] + r[S::kNeutral])) << c.row;
  }
  // The small master: one section-level note, two paragraphs and a sub-paragraph in PART 1,
  // one paragraph with a note in PART 2, one paragraph in PART 3.
  EXPECT_EQ(rows[0][4], "1");
  // The loop above compares the table with the same statistics it is filled from, so a miscounting
  // census would still pass it. These literal numbers pin the census to the fixture's contents and
  // must change with the fixture.
  EXPECT_EQ(rows[2][4], "2");
  EXPECT_EQ(rows[3][4], "1");
  EXPECT_EQ(rows[7][4], "1");
  EXPECT_EQ(rows[10][4], "1");
  EXPECT_EQ(rows[12][4], "1");
  EXPECT_EQ(rows[12][5], "1");
  // A count of 0 is an empty cell; the empty rows are empty throughout.
  EXPECT_EQ(rows[2][2], "");
  // Six empty cells, one for each column.
  EXPECT_EQ(rows[1], ReportRow(6));
  EXPECT_EQ(rows[11], ReportRow(6));
}

TEST_F(FilterTest, TheStaticsShowTheSummariesAndTotalsAndEnableTheButtons) {
  SectFilter f(result, prefs, parser);
  const SectionStatistics& s = parser.statistics();
  // Guards the checks below: with a total of 0 the expected text would be empty and the buttons
  // would be off, so the fixture has to cite at least one standard and one section.
  ASSERT_GT(s.standardRefTotal, 0);
  ASSERT_GT(s.sectionRefTotal, 0);
  // The statics draw on two sources: the figures for PART 1 and for other uses come from the
  // summary, the total from the section statistics.
  EXPECT_EQ(f.countText(ids::kStandardsInPart1), formatCount(parser.standardsSummary().generalCount));
  EXPECT_EQ(f.countText(ids::kStandardsTotal), formatCount(s.standardRefTotal));
  EXPECT_EQ(f.countText(ids::kStandardsOtherUses), formatCount(parser.standardsSummary().otherUses));
  EXPECT_EQ(f.countText(ids::kReferencesInPart1), "1");  // 03 31 00, in PART 1
  EXPECT_EQ(f.countText(ids::kReferencesTotal), formatCount(s.sectionRefTotal));
  EXPECT_EQ(f.countText(ids::kReferencesOtherUses), "");
  // An id that is not one of the count statics gives the empty string.
  EXPECT_EQ(f.countText(ids::kCensusList), "");
  EXPECT_TRUE(f.standardsEnabled());
  EXPECT_TRUE(f.referencesEnabled());

  // Nothing cited: both buttons off, the totals empty.
  SGMLParser fresh;
  // A parser that was given no text has zero totals, which must both blank the statics and turn
  // the buttons off.
  SectFilter none(result, prefs, fresh);
  EXPECT_FALSE(none.standardsEnabled());
  EXPECT_FALSE(none.referencesEnabled());
  EXPECT_EQ(none.countText(ids::kStandardsTotal), "");
  EXPECT_EQ(none.countText(ids::kReferencesTotal), "");
}

TEST_F(FilterTest, AFrenchInterfaceShowsTheFrenchTextsWidthsAndReferenceSummary) {
  // Set before the filter is built below, which takes its language from the preferences.
  prefs.interfaceLanguage = 1;
  // The French text also cites a section the English does not, twice in PART 1.
  auto item = std::make_unique<RefIDElem>("03 31 10");
  item->inPart1 = 1;
  item->count = 2;
  parser.frenchReferences().items.push_back(std::move(item));
  // Set by hand to figures the items do not add up to. The English summary would show "1" and an
  // empty text, so "4" and "7" below can only come from these two fields of the French summary.
  parser.frenchReferences().generalCount = 4;
  parser.frenchReferences().otherUses = 7;
  SectFilter f(result, prefs, parser);
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and "e" is one. The splits in the strings below are there for the same reason.
  EXPECT_EQ(f.caption(), "Section \xC3\xA0 structure tagg\xC3\xA9" "e 03 30 00");
  std::vector<std::string> captions;
  std::vector<int> widths;
  for (const ReportColumn& c : f.columns()) {
    captions.push_back(c.caption);
    widths.push_back(c.width);
  }
  EXPECT_EQ(captions,
            (std::vector<std::string>{"Partie",
                                      "Type de donn\xC3\xA9" "es", "Priv\xC3\xA9", "Public", "Les deux", "Total"}));
  // The French columns have their own widths; only the last is again sized to its header.
  EXPECT_EQ(widths, (std::vector<int>{81, 95, 41, 41, 55, kSizedToHeader}));
  const std::vector<ReportRow> rows = f.rows();
  EXPECT_EQ(rows[2][0], "G\xC3\x89N\xC3\x89RALITES");
  EXPECT_EQ(rows[12][0], "EX\xC3\x89" "CUTION");
  EXPECT_EQ(rows[15][1], "R\xC3\xA9" "dacteur");
  EXPECT_EQ(f.countText(ids::kReferencesInPart1), "4");
  EXPECT_EQ(f.countText(ids::kReferencesOtherUses), "7");

  RecordingLists lists;
  // References are opened first, so their caption comes first in the record. The language flag
  // handed to that list must be 1, the French one.
  f.onReferences(lists);
  f.onStandards(lists);
  EXPECT_EQ(lists.languages, std::vector<int>{1});
  // Both captions stay in English although the interface is French.
  EXPECT_EQ(lists.shown, (std::vector<std::string>{"Section references in 03 30 00", "Standards in section 03 30 00"}));
  // The list of the French text: the item cited twice in PART 1 is "YES" with one more use.
  const std::vector<ReportRow> refs = SectReferences(parser, 1).rows();
  ASSERT_EQ(refs.size(), 2u);
  // The one use of 03 31 00 is the one in PART 1, so no further use is left and the last cell is
  // empty.
  EXPECT_EQ(refs[0], (ReportRow{"03 31 00 - B\xC3\xA9ton de structure", "YES", ""}));
  // An item without a title shows its number alone, with no dash after it.
  EXPECT_EQ(refs[1], (ReportRow{"03 31 10", "YES", "1"}));
}

TEST_F(FilterTest, TheCallersByteHoldsThePreferenceUntilOk) {
  prefs.DefaultFiltertoPrivatePublic = 2;
  {
    // Building the filter copies the preference both to the caller's byte and to choice. Leaving
    // the scope without onOk is the Cancel path.
    SectFilter f(result, prefs, parser);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(f.choice, 2);
    f.choice = 1;  // chosen, then cancelled
  }
  // Cancel drops the 1 put in choice but does not bring back the 99 from before the dialog: the
  // caller is left with the preference.
  EXPECT_EQ(result, 2);
  SectFilter f(result, prefs, parser);
  f.choice = 1;
  // Changing choice alone leaves the byte as it is; onOk is the step that copies it over.
  f.onOk();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(f.helpTopic(), 135);
}

TEST_F(FilterTest, TheReferencesListNumbersTitlesAndUses) {
  // The second argument picks the summary: 0 for the English text, 1 for the French.
  const SectReferences english(parser, 0);
  EXPECT_EQ(english.caption(), "Section references in 03 30 00");
  const std::vector<ReportColumn> expected = {{"Section", 239, CellAlignment::left},
                                              {"In Gen'l?", 55, CellAlignment::centre},
                                              {"# Uses", 46, CellAlignment::left}};
  EXPECT_EQ(english.columns(), expected);
  // The small master cites 03 31 00 once, in PART 1, with its title after it.
  EXPECT_EQ(english.rows(), (std::vector<ReportRow>{{"03 31 00 - Structural Concrete", "YES", ""}}));

  SGMLParser p;
  auto titled = std::make_unique<RefIDElem>("05 12 00");
  // The single byte E9 has to come out as the two UTF-8 bytes C3 A9 in the row.
  titled->title = "Charpente m\xE9tallique";  // the title is ANSI
  // The last column is the count less the one use that "YES" already stands for. This item is not
  // in PART 1 and keeps all 3; the next has 2 uses, is in PART 1 and shows 1.
  titled->count = 3;
  p.englishReferences().items.push_back(std::move(titled));
  auto bare = std::make_unique<RefIDElem>("05 50 00");
  bare->inPart1 = 1;
  bare->count = 2;
  p.englishReferences().items.push_back(std::move(bare));
  EXPECT_EQ(
      SectReferences(p, 0).rows(),
      (std::vector<ReportRow>{{"05 12 00 - Charpente m\xC3\xA9tallique", "-no-", "3"}, {"05 50 00", "YES", "1"}}));
  // The items went into the English summary only, so the French list has no rows.
  EXPECT_TRUE(SectReferences(p, 1).rows().empty());
}

TEST_F(FilterTest, TheStandardsListJoinsTheDesignationItsSeparatorAndItsParts) {
  SGMLParser p;
  const struct {
    const char* key;
    // Chooses what joins the designation to its parts: 1 and 3 give a space, 2 a dash, and 0 goes
    // with an item that has no parts. Each part that is not empty gets its own brackets, with a
    // comma between them, so three parts give "-[04], [05a], [07]".
    std::uint8_t separator;
    std::array<const char*, 3> parts;
    // Gives "YES" or "-no-" and takes one use off the count, as in the references list: CSA A23.1
    // has 2 uses and shows 1, CAN/ULC S102 has 1 and shows nothing, ISO 9001 is outside PART 1 and
    // shows all 4.
    std::int32_t inPart1;
    std::int64_t count;
  } items[] = {{"CSA A23.1", 1, {"2004", "", ""}, 1, 2},
               {"ASTM C150", 2, {"04", "05a", "07"}, 0, 1},
               {"ISO 9001", 0, {"", "", ""}, 0, 4},
               {"CAN/ULC S102", 3, {"M88", "", ""}, 1, 1}};
  for (const auto& i : items) {
    auto e = std::make_unique<StandSummElem>(i.key);
    e->separatorKind = i.separator;
    for (std::size_t k = 0; k < 3; ++k) e->editions[k] = i.parts[k];
    e->inPart1 = i.inPart1;
    e->count = i.count;
    // The summary takes ownership, and the rows are expected in the order the items are added
    // here.
    p.standardsSummary().items.push_back(std::move(e));
  }
  const SectStandards s(p);
  EXPECT_EQ(s.columns()[0], (ReportColumn{"Standard", 239, CellAlignment::left}));
  EXPECT_EQ(s.rows(), (std::vector<ReportRow>{{"CSA A23.1 [2004]", "YES", "1"},
                                              {"ASTM C150-[04], [05a], [07]", "-no-", "1"},
                                              {"ISO 9001", "-no-", "4"},
                                              {"CAN/ULC S102 [M88]", "YES", ""}}));
  EXPECT_EQ(s.helpTopic(), 101);
  // The small master's standards are listed as the parser found them.
  EXPECT_EQ(SectStandards(parser).rows().size(), parser.standardsSummary().items.size());
}

}  // namespace
}  // namespace zeq::ui
