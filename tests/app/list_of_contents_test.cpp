/*
 * Exercises the building of a project's list of contents, from the row and number helpers up to a
 * whole run of buildLOC. The first three tests call the helpers directly with numbers, titles and
 * widths. The others use a fixture that fills a project in the store, runs the build and then
 * looks at three things: the returned outcome and text, the entry left in the store, and the
 * notices shown. Runs build on each other through the store, since a list left by one build
 * decides whether the next one adds, replaces or leaves it unchanged. The last test takes a built
 * list on through the page view and the Word export.
 */
#include "app/reports/list_of_contents.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/section_commands/add_sections.hpp"
#include "app/reports/section_viewer.hpp"
#include "store/division_titles.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/project_store.hpp"
#include "store/section_export.hpp"
#include "store/transactions.hpp"
#include "tests/support/files.hpp"
#include "text/section_writers.hpp"
#include "tests/support/scratch.hpp"
#include "tests/app/section_files.hpp"

namespace zeq::ui {
namespace {

using testing::SectionFields;

// Serves as the clock of the list's workspace, so the date and time stamped on a new list can be
// compared as fixed strings: 2026/03/04 and 05:06:07.
std::time_t fixedTime() { return testing_support::localTime(2026, 3, 4, 5, 6, 7); }

// The text's lines without their control bytes and CR LF; attribute lines keep their '@'.
std::vector<std::string> linesOf(const std::string& text) {
  // Text that ends in CR LF gives no extra empty line, because the loop stops once `at` reaches
  // the size. A last piece without CR LF is still taken: `end` is then npos and substr clips to
  // what is left. One leading zero byte is dropped per line and no more, so a zero byte further in
  // stays visible to the tests.
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] == '\0') line.erase(0, 1);
    out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return out;
}

// A text line and an attribute line as the list of contents writes them.
std::string textLine(const std::string& text) { return std::string(1, '\0') + text + "\r\n"; }
std::string marks(const std::string& attributes) { return "@" + attributes + "\r\n"; }
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The lines from "$TABLE" on.
std::vector<std::string> tableOf(const std::string& text) {
  // Without a "$TABLE" line the result is empty, so a test that indexes into it must check the
  // size first.
  std::vector<std::string> all = linesOf(text);
  auto it = std::find(all.begin(), all.end(), "$TABLE");
  return std::vector<std::string>(it, all.end());
}

// Holds a project in the store together with a second workspace that is used for building the
// list. Tests add sections, call build() and read back through the helpers; changing
// `interfaceLanguage` or the slot's header between two builds affects the next one.
class ListOfContentsRun : public testing::ProjectWithView {
 protected:
  // The division titles are filled by hand, with no files behind them. Both first indexes get the
  // same two rows, 01 and 03, so a five-digit and a six-digit project yield the same headings.
  // Rows and count must change together: a third division needs a count of 3.
  ListOfContentsRun() : titles(DivisionTitlesFiles{}, nullptr) {
    titles.loadedLanguage = 0;
    titles.divisionNumbers[0][0].assign("01");
    titles.divisionTitles[0][0].assign("General Requirements");
    titles.divisionNumbers[0][1].assign("03");
    titles.divisionTitles[0][1].assign("Concrete");
    titles.catalogRowCounts[0] = 2;
    titles.divisionNumbers[1][0].assign("01");
    titles.divisionTitles[1][0].assign("General Requirements");
    titles.divisionNumbers[1][1].assign("03");
    titles.divisionTitles[1][1].assign("Concrete");
    titles.catalogRowCounts[1] = 2;
  }

  // The language is copied into the preferences on every call, so a test may set
  // `interfaceLanguage` at any time before a build.
  Workspace& locServices() {
    locPrefs.interfaceLanguage = interfaceLanguage;
    return loc;
  }

  // Every build made through here also checks that kind and scope of the transaction are back at
  // 0, whatever the outcome, including refused and failed runs.
  LocResult build(int numberForm = 1) {
    const LocResult r = buildLOC(locServices(), slot, numberForm);
    // No road leaves the change of the list of contents open.
    EXPECT_EQ(context.transactions().kind, 0);
    EXPECT_EQ(context.transactions().scope, 0);
    return r;
  }

  // A native section whose header holds the number item; the entry as given.
  SectionHandle addNative(SectionFields f, const std::string& numberItem = "Section 03300") {
    // The stored text carries a header with the number item, which the build needs: a project
    // whose text has no header ends with noHeader. The item should match the form of the section's
    // number, hence "Section 03 30 00" is passed in the six-digit tests.
    const SectionHandle h = add(f);
    EXPECT_EQ(store().storeSectionTextRecord(h, nullptr, testing::nativeSection(numberItem), nullptr, nullptr), 0);
    return h;
  }
  // The kind decides the part the text plays: 1 is the text above the table, 2 the text below it,
  // and 0 an ordinary section whose text has no header.
  SectionHandle addText(std::int32_t kind, const std::string& text) {
    SectionFields f("99999");
    f.kind = kind;
    f.format = 0;
    const SectionHandle h = add(f);
    EXPECT_EQ(store().storeSectionTextRecord(h, nullptr, text, nullptr, nullptr), 0);
    return h;
  }
  // Pages are narrowed to one byte, so a count above 255 would wrap around: 256 becomes 0.
  static SectionFields section(const std::string& number, const std::string& title, int pages = 3) {
    SectionFields f(number);
    f.title = title;
    f.pages = static_cast<std::uint8_t>(pages);
    f.cls = 4;
    return f;
  }

  // Retired entries are passed over, so the size of the result is the number of live lists in the
  // project.
  std::vector<SectionHandle> listsOfContents() {
    std::vector<SectionHandle> out;
    for (SectionHandle h : sections()) {
      const SectionEntry& e = *store().getSectionRecord(h);
      if ((e.desc.marks & markbit::kListOfContents) && !e.isRetired()) out.push_back(h);
    }
    return out;
  }
  // The text is copied before the release, since the loaded text may not be used after it. Load
  // and release must stay paired, as tests check that no loaded text is left behind.
  std::string storedText(SectionHandle h) {
    EXPECT_EQ(store().loadSectionText(h, 2, 0, 0, 1, nullptr, 0), 0);
    const std::string text = store().getLoadedSectionText(h)->text();
    store().releaseSectionText(h);
    return text;
  }
  // Notices with id 0 are left out; the result holds the string ids in the order shown. Tests read
  // the worded warnings through warnings() instead.
  std::vector<int> ids() const {
    std::vector<int> out;
    for (const auto& s : notices.shown)
      if (s.id != 0) out.push_back(s.id);
    return out;
  }

  // Declared ahead of `loc`, which is given the addresses of `titles` and `locPrefs`. Members are
  // destroyed in reverse order, so both outlive the workspace that points to them.
  DivisionTitles titles;
  // 0 gives English messages and 1 French ones. It is separate from the project's own language,
  // which sets the wording of the list itself.
  int interfaceLanguage = 0;
  // The list of contents' own workspace: its messages' language apart from the view's.
  SystemPreferences locPrefs;
  // Starts from the parts of the fixture's base and exchanges the preferences, the division titles
  // and the clock. The constructor body fills `titles` after this has run, which works because the
  // workspace is handed a pointer.
  Workspace loc{[this] {
    Workspace::Parts p = workspaceParts();
    p.preferences = &locPrefs;
    p.divisionTitles = &titles;
    p.clock = fixedTime;
    return p;
  }()};
};

// Checks the layout of a row: the number in C - 1 columns, the title in W - C - 11, nine blanks,
// then the count right-aligned in two. With W 72 and C 12 that is 11 + 49 + 9 + 2 = 71 characters;
// with C 9 the title gets 52.
TEST(ListOfContentsRows, TheColumnsFollowTheNumberFormAndTheWidth) {
  struct Case {
    const char* name;
    std::string number, title;
    int pages, numberColumn, width;
    std::vector<std::string> rows;
  };
  const std::string m49(49, 'x');  // the title width at W 72 and C 12
  // 44 + 1 + 5 = 50 characters, one more than the title width of 49, so the row has to break at
  // the blank.
  const std::string fifty = std::string(44, 'a') + " bbbbb";
  // clang-format off
  const std::vector<Case> cases = {
      {"the example row", "01 11 00", "Summary", 3, 12, 72,
       {"01 11 00   Summary" + std::string(49 - 7 + 9, ' ') + " 3"}},
      {"a title of the title width", "01 11 00", m49, 12, 12, 72, {"01 11 00   " + m49 + std::string(9, ' ') + "12"}},
      {"one more wraps, the count on the last row only", "01 11 00", fifty, 4, 12, 72,
       {"01 11 00   " + std::string(44, 'a') + std::string(49 - 44 + 9, ' '),
        std::string(11, ' ') + "bbbbb" + std::string(49 - 5 + 9, ' ') + " 4"}},
      {"a number longer than the column keeps one blank", "01 11 00.1.2", "T", 1, 9, 72,
       {"01 11 00.1.2 T" + std::string(52 - 1 + 9, ' ') + " 1"}},
      {"page count 255", "05100", "T", 255, 9, 72, {"05100   T" + std::string(52 - 1 + 9, ' ') + "255"}},
      {"a narrow layout still gets ten title columns", "05100", "Concrete Forming", 2, 9, 30,
       {"05100   Concrete" + std::string(10 - 8 + 9, ' '), std::string(8, ' ') + "Forming" + std::string(10 - 7 + 9, ' ') + " 2"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(locSectionRows(c.number, c.title, c.pages, c.numberColumn, c.width), c.rows);
  }
  // The example row: title from column 12, the count in columns 70 and 71.
  const std::string row = locSectionRows("01 11 00", "Summary", 7, 12, 72).front();
  // substr counts from 0, so offset 11 is column 12 and offset 69 is column 70.
  EXPECT_EQ(row.substr(11, 7), "Summary");
  EXPECT_EQ(row.substr(69, 2), " 7");
  // Column 72 stays free for a count below 100; three digits fill it, as in the case of 255 pages.
  EXPECT_EQ(row.size(), 71u);
}

TEST(ListOfContentsRows, TheNumberComesFromTheProjectTheExistingListOrTheForm) {
  struct Case {
    std::string projectNumber, existing;
    int numberForm;
    std::string number;
  };
  // The project's number comes first, padded to six digits and split in pairs: "123" becomes "00
  // 01 23", even under the five-digit form 1. An empty number or "0" falls through to the number
  // of the existing list, and without one to the form's default, "00000" for form 1 and "00 01 11"
  // for forms 3 and 4.
  const Case cases[] = {
      {"5", "", 1, "00 00 05"},        {"12", "", 1, "00 00 12"},
      {"123", "", 3, "00 01 23"},      {"", "", 1, "00000"},
      {"0", "", 3, "00 01 11"},        {"", "", 4, "00 01 11"},
      {"", "00 02 00", 3, "00 02 00"}, {"7", "00 02 00", 3, "00 00 07"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(locSectionNumber(c.projectNumber, c.existing, c.numberForm), c.number)
        << c.projectNumber << "/" << c.existing;
  // The width is also the column where the title begins. A five-digit number plus three blanks
  // takes 8 columns, so the title starts in 9; "01 11 00" plus three blanks takes 11, so it starts
  // in 12.
  EXPECT_EQ(locNumberColumnWidth(0), 9);
  EXPECT_EQ(locNumberColumnWidth(1), 9);
  EXPECT_EQ(locNumberColumnWidth(3), 12);
  EXPECT_EQ(locNumberColumnWidth(4), 15);
  EXPECT_EQ(locNumberColumnWidth(5), 18);
}

TEST(ListOfContentsRows, LinesAreCutToTheWidthButNotTheirAttributes) {
  // At width 4 "abcdef" loses two characters while its six attribute marks stay, and "$END" just
  // fits.
  const std::vector<LocLine> lines = {{"abcdef", true, "______"}, {"", false, {}}, {"$END", false, {}}};
  // The length is passed because the literal starts with a zero byte and would otherwise end
  // there. The 26 bytes are 7 + 9 for the first line and its attributes, 3 for the empty line and
  // 7 for "$END".
  EXPECT_EQ(serializeLocLines(lines, 4), std::string("\0abcd\r\n@______\r\n\0\r\n\0$END\r\n", 26));
}

// The sections are added in descending order and must come out ascending, so the golden text also
// proves the sorting.
TEST_F(ListOfContentsRun, AFiveDigitProjectGetsItsWholeText) {
  addNative(section("03300", "Concrete Forming", 4));
  addNative(section("01100", "Summary of Work", 2));
  addNative(section("00800", "Supplementary Conditions", 1));
  const LocResult r = build(1);
  ASSERT_EQ(r.outcome, LocOutcome::added) << ::testing::PrintToString(warnings());
  const std::string rule(72, '_');
  // The date 2026-06-30 in the header rows is not that of the fixed clock, which is 2026-03-04.
  // Each underline is as long as its heading: "Division 01 - General Requirements" has 11 + 3 + 20
  // = 34 characters.
  const std::string golden =
      textLine("A-ZEQ00000++") + marks(rule) +
      textLine("MASTER GUIDE SPEC         List of Contents              Section   00000") +
      textLine("SPECIFICATION TEXTS" + blanks(37) + "Page  1") + textLine("ZEQ EDITION 1" + blanks(43) + "2026-06-30") +
      marks(rule) + textLine("") + textLine("") + textLine("$TABLE") + textLine("$COLS 9 R68") +
      textLine("Section Title" + blanks(54) + "Pages") + marks("_______ _____" + blanks(54) + "_____") + textLine("") +
      textLine("$COLS") + textLine("Division 01 - General Requirements") + marks(std::string(34, '_')) +
      textLine("$COLS 9 R69") + textLine("00800   Supplementary Conditions" + blanks(37) + " 1") +
      textLine("01100   Summary of Work" + blanks(46) + " 2") + textLine("") + textLine("$COLS") +
      textLine("Division 03 - Concrete") + marks(std::string(22, '_')) + textLine("$COLS 9 R69") +
      textLine("03300   Concrete Forming" + blanks(45) + " 4") + textLine("$END");
  EXPECT_EQ(r.text, golden);
  // What the build returns and what it stores must be the same bytes, or the comparison in a later
  // run would rest on a different text.
  EXPECT_EQ(storedText(r.section), r.text);
}

// The same layout with number form 3: the number column grows from 9 to 12, the title column
// shrinks by 3, and the list's own number becomes 00 01 11, written without blanks in the
// identification line.
TEST_F(ListOfContentsRun, ASixDigitProjectGetsItsWholeText) {
  addNative(section("03 30 00", "Cast-in-Place Concrete", 12), "Section 03 30 00");
  addNative(section("01 11 00", "Summary of Work", 2), "Section 01 11 00");
  const LocResult r = build(3);
  ASSERT_EQ(r.outcome, LocOutcome::added) << ::testing::PrintToString(warnings());
  const std::string rule(72, '_');
  const std::string golden =
      textLine("A-ZEQ000111++") + marks(rule) +
      textLine("MASTER GUIDE SPEC         List of Contents              Section 00 01 11") +
      textLine("SPECIFICATION TEXTS" + blanks(37) + "Page  1") + textLine("ZEQ EDITION 1" + blanks(43) + "2026-06-30") +
      marks(rule) + textLine("") + textLine("") + textLine("$TABLE") + textLine("$COLS 12 R68") +
      textLine("Section    Title" + blanks(51) + "Pages") + marks("_______    _____" + blanks(51) + "_____") +
      textLine("") + textLine("$COLS") + textLine("Division 01 - General Requirements") + marks(std::string(34, '_')) +
      textLine("$COLS 12 R69") + textLine("01 11 00   Summary of Work" + blanks(43) + " 2") + textLine("") +
      textLine("$COLS") + textLine("Division 03 - Concrete") + marks(std::string(22, '_')) + textLine("$COLS 12 R69") +
      textLine("03 30 00   Cast-in-Place Concrete" + blanks(36) + "12") + textLine("$END");
  EXPECT_EQ(r.text, golden);
}

TEST_F(ListOfContentsRun, TheDivisionHeadingsFollowTheOptions) {
  struct Case {
    std::uint8_t options;
    std::string heading;
    bool underlined;
  };
  // Bit 0x01 puts the division's title in the heading, 0x02 its number and 0x04 the underline.
  // With none set an empty heading line still stands between the two "$COLS" lines. 0x1F adds the
  // bits for the top and bottom texts, which change nothing here because the project holds no such
  // texts.
  const Case cases[] = {
      {0x00, "", false},
      {0x01, "Concrete", false},
      {0x02, "Division 03", false},
      {0x03, "Division 03 - Concrete", false},
      {0x07, "Division 03 - Concrete", true},
      {0x1F, "Division 03 - Concrete", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.options));
    // A fresh project for each case, since a list left from the case before would keep the outcome
    // from being `added`. The options are set afterwards, on the new project's header.
    newProject();
    store().slot(slot).header->locOptions = c.options;
    addNative(section("03300", "Concrete Forming", 4));
    const LocResult r = build(1);
    ASSERT_EQ(r.outcome, LocOutcome::added);
    const std::vector<std::string> table = tableOf(r.text);
    // The first four lines are "$TABLE", its "$COLS", the column titles and their marks, so the
    // first division starts at index 4 with a blank line.
    ASSERT_GE(table.size(), 9u);
    EXPECT_EQ(table[4], "");
    EXPECT_EQ(table[5], "$COLS");
    EXPECT_EQ(table[6], c.heading);
    if (c.underlined) {
      EXPECT_EQ(table[7], "@" + std::string(c.heading.size(), '_'));
      EXPECT_EQ(table[8], "$COLS 9 R69");
    } else {
      EXPECT_EQ(table[7], "$COLS 9 R69");
    }
  }
}

TEST_F(ListOfContentsRun, FiveDigitNumbersOfDivisionZeroAreListedUnderDivisionOne) {
  // With the number alone in the heading, a division's line is exactly "Division 01" and can be
  // counted by comparing whole lines.
  store().slot(slot).header->locOptions = 0x02;
  addNative(section("00800", "Supplementary Conditions"));
  addNative(section("01100", "Summary"));
  const std::vector<std::string> table = tableOf(build(1).text);
  EXPECT_EQ(std::count(table.begin(), table.end(), "Division 01"), 1);
  EXPECT_EQ(std::count(table.begin(), table.end(), "Division 00"), 0);
}

TEST_F(ListOfContentsRun, TheListNeverListsItselfRetiredOrStructuredSections) {
  addNative(section("03300", "Concrete Forming"));
  SectionFields retired = section("04100", "Masonry");
  retired.retired = true;
  addNative(retired);
  SectionFields structured = section("05100", "Metals");
  structured.format = texttype::kStructured;
  add(structured);
  // A section kept in an external file is listed although its text is not held as native lines, in
  // contrast to the structured one above.
  SectionFields external = section("06100", "Wood");
  external.kind = 3;
  external.format = texttype::kExternalFile;
  external.cls = 7;
  external.marks = markbit::kListed;
  add(external);
  ASSERT_EQ(build(1).outcome, LocOutcome::added);
  // Changes the list's number so that the second run has to build and store anew. By then a list
  // of contents exists in the project, which is what makes it possible to see whether it would
  // list itself.
  store().slot(slot).header->locNumberSuffix.assign("9");
  const LocResult r = build(1);
  ASSERT_EQ(r.outcome, LocOutcome::replaced);
  const std::string text = r.text;
  EXPECT_NE(text.find("Concrete Forming"), std::string::npos);
  EXPECT_NE(text.find("Wood"), std::string::npos);
  EXPECT_EQ(text.find("Masonry"), std::string::npos);
  EXPECT_EQ(text.find("Metals"), std::string::npos);
  // The list of contents (page count 0) is no row of itself.
  for (const std::string& line : tableOf(text))
    EXPECT_FALSE(line.size() > 2 && line.substr(line.size() - 2) == " 0") << line;
}

TEST_F(ListOfContentsRun, ASecondRunOnAnUnchangedProjectStoresNothing) {
  // Twins of one number, English and French, listed in store order both times.
  addNative(section("03300", "Concrete Forming"));
  // Both entries have the number 03300, so the number alone does not order them. If their order
  // could differ between runs, the text would too, and the run would replace the list instead of
  // reporting it unchanged.
  SectionFields twin = section("03300", "Coffrages");
  twin.languageFlags = 0x81;
  addNative(twin);
  const LocResult first = build(1);
  ASSERT_EQ(first.outcome, LocOutcome::added);
  // Forgets what the first run showed, so the ids below belong to the two repeated runs, one
  // message each.
  notices.shown.clear();
  for (int run = 0; run < 2; ++run) {
    const LocResult again = build(1);
    EXPECT_EQ(again.outcome, LocOutcome::unchanged);
    EXPECT_EQ(again.section, first.section);
  }
  EXPECT_EQ(ids(), (std::vector<int>{kUnchangedString, kUnchangedString}));
  EXPECT_EQ(listsOfContents().size(), 1u);
  EXPECT_EQ(store().getLoadedSectionText(first.section), nullptr) << "the compared text was given back";
}

TEST_F(ListOfContentsRun, AChangedProjectGetsANewTextOfTheListAndItsMarks) {
  addNative(section("03300", "Concrete Forming"));
  const LocResult first = build(1);
  ASSERT_EQ(first.outcome, LocOutcome::added);
  SectionEntry& made = *store().getSectionRecord(first.section);
  EXPECT_EQ(made.desc.kind, 0);
  EXPECT_EQ(made.desc.type, texttype::kLinePair);
  EXPECT_EQ(made.desc.state, 4);
  EXPECT_EQ(made.desc.marks, markbit::kListOfContents);
  EXPECT_EQ(made.desc.source.date(), "2026/03/04");
  EXPECT_EQ(made.desc.source.time(), "05:06:07");
  EXPECT_EQ(section_number::formatNumber(made.desc), "00000");
  EXPECT_EQ(made.desc.title.view(), "List of Contents");
  // Of these two flag bits an English list carries 0x80 alone, a French one both.
  EXPECT_EQ(made.format.flags & 0x81, 0x80);
  // Sets two low mark bits on the old list by hand. The replacing run must not carry them over, so
  // the masked comparison below expects the list's own mark and nothing else.
  made.desc.marks |= 0x03;

  addNative(section("04100", "Unit Masonry"));
  const LocResult second = build(1);
  ASSERT_EQ(second.outcome, LocOutcome::replaced);
  const SectionEntry& now = *store().getSectionRecord(second.section);
  EXPECT_EQ(now.desc.marks & 0x07, markbit::kListOfContents);
  EXPECT_NE(storedText(second.section).find("Unit Masonry"), std::string::npos);
  EXPECT_EQ(listsOfContents().size(), 1u);
}

// Text and record use different encodings. The record keeps the title in the Windows code page,
// with \xE8 for the accented e, while the text is written in the OEM code page, where the same
// letter is \x8A; likewise \xE9 in a section title becomes \x82.
TEST_F(ListOfContentsRun, AFrenchProjectGetsItsTitleHeadingAndLanguage) {
  store().slot(slot).header->language = 1;
  addNative(section("03300", "B\xE9ton"));
  const LocResult r = build(1);
  ASSERT_EQ(r.outcome, LocOutcome::added);
  EXPECT_NE(r.text.find("Table des mati\x8Ares"), std::string::npos);
  EXPECT_NE(r.text.find("Section Titre"), std::string::npos);
  EXPECT_NE(r.text.find("B\x82ton"), std::string::npos);
  const SectionEntry& e = *store().getSectionRecord(r.section);
  EXPECT_EQ(e.format.flags & 0x81, 0x81);
  EXPECT_EQ(e.desc.title.view(), "Table des mati\xE8res");

  // An existing list titled in capitals keeps its capitals.
  store().getSectionRecord(r.section)->desc.setTitle("TABLE DES MATI\xC8RES");
  // The changed number forces a rewrite. In the new text the capital \xC8 comes out as a plain E,
  // unlike the small letter, which keeps its accent.
  store().slot(slot).header->locNumberSuffix.assign("3");
  const LocResult upper = build(1);
  ASSERT_EQ(upper.outcome, LocOutcome::replaced);
  EXPECT_NE(upper.text.find("TABLE DES MATIERES"), std::string::npos);
}

TEST_F(ListOfContentsRun, TitlesWithoutAnOemCodeStoreNoZeroByte) {
  // Curly quotes and the dash have no OEM code and must turn into plain characters, while \xF1 has
  // one, \xA4. The literal is split after \xF1 because the following "a" would be read as another
  // hex digit.
  addNative(section("03300", "Owner\x92s Ma\xF1" "ana \x93Work\x94 \x96 Scope"));
  const LocResult r = build(1);
  ASSERT_EQ(r.outcome, LocOutcome::added);
  const std::string text = storedText(r.section);
  std::size_t zeros = 0;
  // linesOf has already taken off each line's leading control byte, so a zero counted here would
  // come from a character that was not converted.
  for (const std::string& line : linesOf(text))
    zeros += static_cast<std::size_t>(std::count(line.begin(), line.end(), '\0'));
  EXPECT_EQ(zeros, 0u);
  EXPECT_NE(text.find("Owner's Ma\xA4" "ana \"Work\" - Scope"), std::string::npos);
}

TEST_F(ListOfContentsRun, TheTopTextTakesAtMost81Lines) {
  addNative(section("03300", "Concrete Forming"));
  store().slot(slot).header->locOptions = 0x08;
  struct Case {
    int lines, kept;
    bool warned;
  };
  // The notice appears as soon as the limit of 81 is reached, not just when lines are lost: 81
  // lines are all kept and still reported, and of 82 the last is dropped.
  const Case cases[] = {{80, 80, false}, {81, 81, true}, {82, 81, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    newProject();
    store().slot(slot).header->locOptions = 0x08;
    addNative(section("03300", "Concrete Forming"));
    std::string top;
    for (int i = 1; i <= c.lines; ++i) top += std::string(1, '\0') + "top " + std::to_string(i) + "\r\n";
    addText(1, top);
    notices.shown.clear();
    const LocResult r = build(1);
    ASSERT_EQ(r.outcome, LocOutcome::added);
    const std::vector<std::string> lines = linesOf(r.text);
    const auto kept =
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("top ", 0) == 0; });
    EXPECT_EQ(kept, c.kept);
    // Finds the last line that should be kept, then checks that one blank line separates it from
    // the table.
    auto last = std::find(lines.begin(), lines.end(), "top " + std::to_string(c.kept));
    ASSERT_NE(last, lines.end());
    EXPECT_EQ(*(last + 1), "");
    EXPECT_EQ(*(last + 2), "$TABLE");
    if (c.warned) {
      ASSERT_EQ(notices.shown.size(), 1u);
      EXPECT_EQ(notices.shown[0].id, kTopTextLongString);
      EXPECT_EQ(notices.shown[0].args, std::vector<std::string>{"81"});
    } else {
      EXPECT_TRUE(notices.shown.empty());
    }
  }
}

// 2002 lines go in and 2001 come out, with one notice naming the limit. The bottom text stands
// before the closing "$END", so its last kept line is the second to last of the whole text.
TEST_F(ListOfContentsRun, TheBottomTextTakesAtMost2001Lines) {
  store().slot(slot).header->locOptions = 0x10;
  addNative(section("03300", "Concrete Forming"));
  std::string bottom;
  for (int i = 1; i <= 2002; ++i) bottom += std::string(1, '\0') + "end " + std::to_string(i) + "\r\n";
  addText(2, bottom);
  const LocResult r = build(1);
  ASSERT_EQ(r.outcome, LocOutcome::added);
  const std::vector<std::string> lines = linesOf(r.text);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("end ", 0) == 0; }),
            2001);
  EXPECT_EQ(lines[lines.size() - 2], "end 2001");
  EXPECT_EQ(lines.back(), "$END");
  ASSERT_EQ(ids(), std::vector<int>{kBottomTextLongString});
  EXPECT_EQ(notices.shown.back().args, std::vector<std::string>{"2001"});
}

TEST_F(ListOfContentsRun, WithoutAnEditableSectionNothingIsStored) {
  SectionFields structured = section("05100", "Metals");
  structured.format = texttype::kStructured;
  add(structured);
  // The message follows the interface language, and its accents are UTF-8, unlike the OEM text of
  // the list.
  for (int language : {0, 1}) {
    interfaceLanguage = language;
    notices.shown.clear();
    EXPECT_EQ(build(1).outcome, LocOutcome::noEditable);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0], language == 0
                                 ? "You must have at least one editable section in your project for a List-of-Contents."
                                 : "Pour cr\xC3\xA9" "er table des mati\xC3\xA8res, il faut au moins une section \xC3\xA0 "
                                   "r\xC3\xA9viser dans votre projet.");
  }
  EXPECT_TRUE(listsOfContents().empty());
}

TEST_F(ListOfContentsRun, AnEditableSectionOutForEditingStopsTheRun) {
  const SectionHandle h = addNative(section("03300", "Concrete Forming"));
  // Loading with 0 as second argument keeps the section out while the build runs, so the build
  // cannot open it. It is released only after the run.
  ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(build(1).outcome, LocOutcome::unreadable);
  EXPECT_EQ(warnings(), std::vector<std::string>{"CVantorqPView::buildLOC - openSection FAILURE."});
  store().releaseSectionText(h);
  EXPECT_TRUE(listsOfContents().empty());
}

// The section counts as editable, so the run gets past the noEditable check and stops at the
// missing header, this time without any notice.
TEST_F(ListOfContentsRun, NoReadableHeaderEndsSilently) {
  addText(0, std::string(1, '\0') + "no header here\r\n");
  EXPECT_EQ(build(1).outcome, LocOutcome::noHeader);
  EXPECT_TRUE(notices.shown.empty());
  EXPECT_TRUE(listsOfContents().empty());
}

TEST_F(ListOfContentsRun, AReadOnlyProjectIsRefusedBeforeAnythingIsBuilt) {
  addNative(section("03300", "Concrete Forming"));
  // The path is copied before the project is closed, as it is needed to open the same file again,
  // now read-only. The tables have to be loaded again after that.
  const std::string path = store().slot(slot).path;
  ASSERT_EQ(store().closeProject(slot), 0);
  ASSERT_EQ(store().openProjectFile(path, 1, slot), 0);
  ASSERT_EQ(store().loadProjectTables(slot), 0);
  const LocResult r = build(1);
  EXPECT_EQ(r.outcome, LocOutcome::readOnly);
  EXPECT_TRUE(r.text.empty());
  EXPECT_EQ(warnings().size(), 1u);
  EXPECT_TRUE(listsOfContents().empty());
}

TEST_F(ListOfContentsRun, AFullProjectIsToldWithItsMessageAndKeepsNothingOut) {
  const SectionHandle listed = addNative(section("03300", "Concrete Forming"));
  // Counts entries already present, so `total` is the final size of the project. The numbers start
  // at 10000 plus that count and do not repeat.
  const auto fillTo = [&](int total) {
    for (int i = static_cast<int>(sections().size()); i < total; ++i) {
      SectionDescription d;
      d.kind = 9;  // neither listed nor editable
      section_number::setShortNumber(d, std::to_string(10000 + i));
      SectionHandle h;
      ASSERT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
    }
  };
  // The list of contents takes the last place; its new text finds none.
  fillTo(4095);
  const LocResult first = build(1);
  ASSERT_EQ(first.outcome, LocOutcome::added);
  // Changes a listed title, because an equal text would end as `unchanged` and never reach the
  // store.
  store().getSectionRecord(listed)->desc.setTitle("Concrete Forming and Accessories");
  notices.shown.clear();
  const LocResult replaced = build(1);
  EXPECT_EQ(replaced.outcome, LocOutcome::storeFailed);
  EXPECT_EQ(ids(), std::vector<int>{kProjectFullString});
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(store().getLoadedSectionText(first.section), nullptr) << "the refused replace gave the old text back";

  // No room for a new list either.
  newProject();
  addNative(section("03300", "Concrete Forming"));
  fillTo(4096);
  notices.shown.clear();
  EXPECT_EQ(build(1).outcome, LocOutcome::storeFailed);
  EXPECT_EQ(ids(), std::vector<int>{kProjectFullString});
  EXPECT_TRUE(listsOfContents().empty());
}

TEST_F(ListOfContentsRun, ANarrowLayoutEndsWithEveryLineCut) {
  HeaderLayout narrow;
  narrow.clearItems();
  narrow.selectLayout(1);
  narrow.columns = 30;
  // Pulls every used item inside 30 columns. Items that lay further right all collapse onto column
  // 30, which is why the ranges of the first five are then set by hand: up to 9, 11 to 19, and
  // from 21 on.
  for (auto& item : narrow.item) {
    if (item.code == 0) continue;
    item.firstColumn = std::min<std::uint8_t>(item.firstColumn, 30);
    item.lastColumn = std::min<std::uint8_t>(item.lastColumn, 30);
  }
  narrow.item[0].lastColumn = 9;
  narrow.item[1].firstColumn = 11;
  narrow.item[1].lastColumn = 19;
  narrow.item[2].firstColumn = narrow.item[3].firstColumn = narrow.item[4].firstColumn = 21;
  ASSERT_EQ(store().setProjectHeaderLayout(slot, narrow, 1), 0);
  addNative(section("03300", "A Long Title That Wraps Over Several Rows Here"));
  const LocResult r = build(1);
  ASSERT_EQ(r.outcome, LocOutcome::added);
  // Attribute lines are left out of the check since serializing does not cut them.
  for (const std::string& line : linesOf(r.text)) {
    if (line.empty() || line[0] != '@') {
      EXPECT_LE(line.size(), 30u) << line;
    }
  }
  // The value after R is the width less 3: 27 for 30 columns, as it is 69 for 72.
  EXPECT_NE(r.text.find("$COLS 9 R27"), std::string::npos);
}

TEST_F(ListOfContentsRun, AutoSaveCommitsTheNewSection) {
  for (int autoSave : {0, 1}) {
    SCOPED_TRACE(autoSave);
    newProject();
    store().slot(slot).autoSave = static_cast<std::uint8_t>(autoSave);
    addNative(section("03300", "Concrete Forming"));
    // Commits the sections first, so that the list is the one change left for the build to save.
    if (autoSave) {
      ASSERT_EQ(store().commitProject(slot), 0);
    }
    const LocResult r = build(1);
    ASSERT_EQ(r.outcome, LocOutcome::added);
    // A result of 0 means that the stored entry equals the one in memory. That must hold with
    // auto-save on and must not hold with it off, where the new entry still waits for a commit.
    EXPECT_EQ(store().compareStoredSectionEntry(r.section) == 0, autoSave == 1);
    EXPECT_TRUE(warnings().empty());
  }
}

// The header of a section whose project name takes one line: the header builder starts the
// rows below it with its hard blank, which the list's own lines do not carry.
std::string oneLineProjectSection(const std::string& numberItem) {
  // The qualified textLine takes the control byte as its first argument, unlike the helper of the
  // same name above. The second and third header rows leave the first two cells empty, which is
  // the case where the hard blank appears.
  const std::string rule = testing::textLine('@', std::string(72, '_'));
  return testing::defaultFormatLine() + testing::textLine('\0', "A-ZEQ01110++") + rule +
         testing::textLine('\0', testing::masterHeaderLine("OFFICE", "Summary of Work", numberItem)) +
         testing::textLine('\0', testing::masterHeaderLine("", "", "Page  1")) +
         testing::textLine('\0', testing::masterHeaderLine("", "", "2026-06-30")) + rule + testing::textLine('\0', "") +
         testing::textLine('\0', "PART 1 - GENERAL");
}

TEST_F(ListOfContentsRun, HeaderRowsBeginWithPlainBlanks) {
  // Added without addNative, because that would store the standard native text instead of this
  // one-line header.
  const SectionHandle h = add(section("01 11 00", "Summary of Work", 2));
  ASSERT_EQ(store().storeSectionTextRecord(h, nullptr, oneLineProjectSection("Section 01 11 00"), nullptr, nullptr), 0);
  const LocResult r = build(3);
  ASSERT_EQ(r.outcome, LocOutcome::added) << ::testing::PrintToString(warnings());
  const std::vector<std::string> lines = linesOf(r.text);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[2].rfind("OFFICE", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], std::string(56, ' ') + "Page  1");
  EXPECT_EQ(lines[4], std::string(56, ' ') + "2026-06-30");
  // Looks at the part before the table alone; \xB0 is the hard blank that must have become a plain
  // one.
  const std::string header = r.text.substr(0, r.text.find("$TABLE"));
  EXPECT_EQ(header.find('\xB0'), std::string::npos);
}

// The list of contents as it is built, viewed and exported for Word: a table of number,
// title and pages in cells, and no directive shown.
TEST_F(ListOfContentsRun, TheListIsViewedAndExportedAsATable) {
  addNative(section("03 30 00", "Cast-in-Place Concrete", 12), "Section 03 30 00");
  addNative(section("01 11 00", "Summary of Work", 2), "Section 01 11 00");
  const LocResult r = build(3);
  ASSERT_EQ(r.outcome, LocOutcome::added) << ::testing::PrintToString(warnings());
  const char* const directives[] = {"$TABLE", "$COLS", "$END"};

  std::string pagePath;
  // The page is written to a private temporary file whose path comes back in `pagePath`; the test
  // reads it and then removes it.
  ASSERT_EQ(renderSectionPage(ws, r.section, pagePath, true, false), 0);
  const std::string page = testing_support::readFile(pagePath);
  files::removePrivateTempFile(pagePath);
  for (const char* d : directives) EXPECT_EQ(page.find(d), std::string::npos) << d << "\n" << page;
  for (const char* row : {"<td valign=top>Summary of Work</td>", "<td valign=top>Cast-in-Place Concrete</td>",
                          "01&nbsp;11&nbsp;00</td>", ">12</td></tr>", "<U>Title</U></td>", "<U>Pages</U></td></tr>"})
    EXPECT_NE(page.find(row), std::string::npos) << row << "\n" << page;

  // The writers must be registered before the export, which picks one by the target kind.
  registerSectionWriters(context);
  const std::string folder = dir / "words";
  std::filesystem::create_directories(folder);
  SectionExportOptions options;
  options.targetKind = exportkind::kWord;
  // Points into the list's record, so the record has to stay in place until the export is done.
  options.headerLayout = &store().getSectionRecord(r.section)->layout;
  std::string name;
  ASSERT_EQ(store().exportSectionToFile(r.section, name, folder, &options, false, nullptr), 0);
  const std::string rtf = testing_support::readFile(name);
  for (const char* d : directives) EXPECT_EQ(rtf.find(d), std::string::npos) << d;
  for (const char* cell : {"01 11 00\\cell", "Summary of Work\\cell", "2\\cell", "Cast-in-Place Concrete\\cell",
                           "12\\cell", "\\ul Pages\\ul0 \\cell"})
    EXPECT_NE(rtf.find(cell), std::string::npos) << cell;
  // In RTF \trowd begins a table row and \cell ends a cell, so this shows that the rows are real
  // table rows rather than text lined up with blanks.
  EXPECT_NE(rtf.find("\\trowd \\trleft0\\cellx"), std::string::npos);
  // Stored without a format line, the list keeps its first line, the identification.
  EXPECT_NE(page.find("A-ZEQ000111++"), std::string::npos);
  EXPECT_NE(rtf.find("A-ZEQ000111++"), std::string::npos);
}

}  // namespace
}  // namespace zeq::ui
