/*
 * Checks how a project's sections are turned into the rows of a list control and the items of a
 * tree control. Typically a test adds sections to the store, sets preferences or frame settings,
 * calls refreshViewers and reads back what the recording list, tree and frame received. The first
 * argument of refreshViewers asks for the scroll position to be kept, the second gives the sort
 * column. Changed settings show at the next refresh, so several tests refresh the same filler
 * repeatedly. Section texts are held in single-byte code pages and reach the controls as UTF-8,
 * which is why expected strings differ in bytes from those put in.
 */
#include "app/project_window/project_list_filler.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/project_document.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq::ui {
namespace {

using testing::FakeFrame;
using testing::ListProject;
using testing::RecordingList;
using testing::RecordingTree;
using testing::SectionFields;

// Eight Windows-1252 bullets, the form headingText returns.
const std::string kBullets(8, '\x95');
// The same eight bullets as UTF-8, three bytes each, the form the list control receives.
const std::string kShownBullets =
    "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";

// Joins the project fixture to recording controls. A test first adds its sections and sets its
// preferences, then calls make(); the filler reads both through pointers, so later changes need
// another refresh rather than another make().
class Filler : public ListProject {
 protected:
  PFileViewers& make(bool withFrame = true) {
    ListServices s;
    s.store = &store();
    s.preferences = &prefs;
    s.notices = &notices;
    s.titles = &titles;
    // Byte 0x82 is an accented e in code page 437. The tree tests expect it as C3 A9, so this name
    // also proves the conversion of the user text.
    s.userOnComputer = [] { return std::string("ann on desk\x82"); };
    filler = std::make_unique<PFileViewers>(s, &list, &tree);
    // The filler holds its own copy of the slot. A test that moves on to another project has to
    // assign it again.
    filler->slot = slot;
    if (withFrame) filler->setFrame(&frame);
    // Lets the recording tree read the filler's flag at the moment an item is selected. The
    // pointer leads into the filler just built, so it must be set anew whenever make() replaces
    // that object.
    tree.sync = &filler->treeSyncInProgress;
    return *filler;
  }
  // The Section texts of the list as the control shows them.
  std::vector<std::string> sections() const { return list.column(kSectionColumn); }
  // Finds a row by its shown text, so a six-digit number needs its spaces ("06 10 00"). With
  // duplicate numbers the first row wins; older versions must be reached by index. The result
  // refers into list.rows, so read it before refreshing again.
  const ListSinkRow& rowOf(const std::string& shownNumber) const {
    for (const auto& r : list.rows)
      if (r.row.texts[kSectionColumn] == shownNumber) return r.row;
    // ADD_FAILURE marks the test failed but does not leave the function, so a row still has to be
    // returned; this needs a list with at least one row.
    ADD_FAILURE() << "no row " << shownNumber;
    return list.rows.front().row;
  }
  bool listed(const std::string& shownNumber) const {
    for (const auto& r : list.rows)
      if (r.row.texts[kSectionColumn] == shownNumber) return true;
    return false;
  }

  RecordingList list;
  RecordingTree tree;
  FakeFrame frame;
  // Declared last and therefore destroyed first, while the list, tree and frame it points to still
  // exist. The fixture's preferences outlive it too, which matters because its destructor can
  // write the column order to them.
  std::unique_ptr<PFileViewers> filler;
};

// The cases build on each other: every pass adds one wider number to the same project. Short
// numbers give form 1, a six-digit number form 3, one sub-number form 4 and two form 5; catalog 0
// goes with form 1 and catalog 1 with the rest.
TEST_F(Filler, TheWidestNumberSetsTheFormTheCatalogAndTheColumnWidthsOnce) {
  struct Case {
    SectionFields added;
    int form;
    int catalog;
  };
  SectionFields six{"011000"};
  SectionFields one{"012000"};
  one.suffix1 = 3;
  SectionFields two{"013000"};
  two.suffix1 = 12;
  two.suffix2 = 4;
  const Case cases[] = {{SectionFields{"05100"}, 1, 0}, {six, 3, 1}, {one, 4, 1}, {two, 5, 1}};
  add("03100");
  PFileViewers& f = make();
  int reapplied = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    add(c.added);
    f.refreshViewers(0, 0);
    EXPECT_EQ(f.numberForm, c.form);
    EXPECT_EQ(titles.catalogs.back(), c.catalog);
    // The first refresh counts as a change as well, so the counter rises once in each of the four
    // passes.
    EXPECT_EQ(frame.reapplied, ++reapplied);
    // Unchanged numbers leave the widths alone.
    f.refreshViewers(0, 0);
    EXPECT_EQ(frame.reapplied, reapplied);
  }
  // A retired section's number does not count.
  SectionFields wide{"014000"};
  // With two sub-numbers this section would give form 5 if it were counted. Form 1 is expected
  // even though the preference lists retired sections.
  wide.suffix1 = 1;
  wide.suffix2 = 1;
  wide.retired = true;
  prefs.ViewRetiredSections = 1;
  newProject();
  add("03100");
  add(wide);
  // make() copied the earlier slot, so the filler has to be pointed at the new project by hand.
  f.slot = slot;
  f.refreshViewers(0, 0);
  EXPECT_EQ(f.numberForm, 1);
}

// Two leading digits from 00 to 48 are the index themselves. Letters A to G follow from 49, so G
// is 49 + 6 = 55, and Z has 56. External sections (class 7) take 57 whatever their number, as the
// last row shows with "05100". What fits none of these, such as 49 to 99, H, a short number or a
// stray character, ends at 58.
TEST(DivisionIndex, NumbersCountUnderTheirDivisionOrUnderUnknown) {
  struct Case {
    const char* number;
    int cls;
    int index;
  };
  const Case cases[] = {
      {"05100", 3, 5},   {"051100", 3, 5}, {"00100", 3, 0},  {"48100", 3, 48},  {"481000", 3, 48}, {"A1234", 3, 49},
      {"G9999", 3, 55},  {"Z1000", 3, 56}, {"H1234", 3, 58}, {"X-12", 7, 57},   {"50100", 3, 58},  {"57000", 3, 58},
      {"491000", 3, 58}, {"59000", 3, 58}, {"99999", 3, 58}, {"512345", 3, 58}, {"5A100", 3, 58},  {"5 100", 3, 58},
      {"123", 3, 58},    {"", 3, 58},      {"A12B4", 3, 58}, {"05100", 7, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    SectionEntry e;
    // Six characters go through the parser for the long form; other lengths, including the empty
    // and malformed ones, are stored as short numbers.
    if (std::string(c.number).size() == 6)
      section_number::parseNumber(e.desc, c.number);
    else
      section_number::setShortNumber(e.desc, c.number);
    e.desc.state = c.cls;
    EXPECT_EQ(divisionIndexOf(e), c.index);
  }
  // A number field without its terminator is read to its width.
  SectionEntry full;
  full.desc.number = {'0', '5', '1', '1', '0', '0', '7'};
  EXPECT_EQ(divisionIndexOf(full), 5);
}

TEST_F(Filler, ByDivisionHeadingsLeadTheirSectionsAndUnknownNumbersGoUnderQuestionMarks) {
  prefs.ViewSectionListByDivision = 1;
  // Without a window the frame's own setting for grouping is not consulted, so
  // ViewSectionListByDivision takes effect. Tests that keep the window use frame.settings[1]
  // instead.
  frame.window = false;  // the preference decides
  add("05100");
  add("051100");
  add("A1234");
  SectionFields external{"X-12"};
  external.kind = 3;
  external.format = 5;
  external.cls = 7;
  external.marks = 0x08;
  add(external);
  add("09200");
  for (const char* n : {"50100", "57000", "491000", "59000", "H1234"}) add(n);
  make().refreshViewers(0, 0);

  // The numbers counted under "?? " stand below it, behind the external sections, not
  // among the numbered or lettered divisions their own texts would sort them into.
  EXPECT_EQ(sections(),
            (std::vector<std::string>{"05 " + kShownBullets, "05 11 00", "05100", "09 " + kShownBullets, "09200",
                                      "A  " + kShownBullets, "A1234", "EX " + kShownBullets, "X-12",
                                      "?? " + kShownBullets, "49 10 00", "50100", "57000", "59000", "H1234"}));
  EXPECT_EQ(filler->divisionCounts[5], 2);
  EXPECT_EQ(filler->divisionCounts[49], 1);
  // The five are 50100, 57000, 491000, 59000 and H1234.
  EXPECT_EQ(filler->divisionCounts[kUnknownDivision], 5);
  EXPECT_EQ(filler->divisionCounts[kExternalDivision], 1);
  // Index 50 belongs to the letter B. A count here would mean that "50100" had been filed by its
  // leading digits without the limit of 48.
  EXPECT_EQ(filler->divisionCounts[50], 0);
  // One entry means the titles were loaded once for the whole refresh, not once per heading.
  EXPECT_EQ(titles.loads, std::vector<int>{0});
  // Heading rows: division image, titles by their two characters ("PB" for letters).
  const ListSinkRow& five = rowOf("05 " + kShownBullets);
  EXPECT_EQ(five.image, 16);
  EXPECT_EQ(five.texts[kTitleColumn], "CONCRETE");
  EXPECT_EQ(five.texts[kHistoryColumn], "Division");
  EXPECT_EQ(five.texts[kLanguageColumn], "");
  EXPECT_EQ(five.indent, 0);
  EXPECT_EQ(rowOf("09 " + kShownBullets).texts[kTitleColumn], "FINISHES \xC3\x89");
  EXPECT_EQ(rowOf("A  " + kShownBullets).texts[kTitleColumn], "PROJECT BOOKS");
  EXPECT_EQ(rowOf("EX " + kShownBullets).texts[kTitleColumn], "");
  // Section rows are indented under their headings.
  EXPECT_EQ(rowOf("05100").indent, 1);
  // Keys: the headings carry their division.
  int headings = 0, sectionRows = 0;
  for (int row = 0; row < filler->rowCount(); ++row) ++(filler->rowKey(row).isHeading() ? headings : sectionRows);
  EXPECT_EQ(headings, 5);
  EXPECT_EQ(sectionRows, 10);
}

// A retired section with a successor is an older version; one without a successor counts as
// removed. The list admits both through ViewRetiredSections, while the tree also asks for
// ViewRemovedSections before it shows a removed one. Class 6 sections are invalid and appear with
// ViewSaveOverSections.
TEST_F(Filler, RetiredRemovedAndInvalidSectionsAreListedOnlyWithTheirPreferences) {
  SectionFields retired{"04100"};
  retired.retired = true;
  const SectionHandle old = add(retired);
  SectionFields removed{"04200"};
  removed.retired = true;
  add(removed);
  const SectionHandle newer = add("04100");
  chain(old, newer);
  // Must follow chain(), since the difference between retired and removed rests on the links
  // between versions.
  store().rebuildSectionLinks(slot);  // 04100 (old) has a successor: retired, not removed
  add("04300", 0, 6);

  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  EXPECT_EQ(sections(), (std::vector<std::string>{"04100"}));
  EXPECT_EQ(tree.items.size(), 3u);  // root, group, version

  prefs.ViewRetiredSections = 1;
  prefs.ViewSaveOverSections = 1;
  f.refreshViewers(0, 0);
  ASSERT_EQ(list.rows.size(), 4u);
  EXPECT_EQ(list.rows[0].row.indent, 0);  // the newest 04100 first
  EXPECT_EQ(list.rows[1].row.texts[kSectionColumn], "04100");
  EXPECT_EQ(list.rows[1].row.indent, 1);
  EXPECT_EQ(list.rows[1].row.texts[kHistoryColumn], "Section");
  EXPECT_EQ(rowOf("04200").texts[kHistoryColumn], "Removed");
  EXPECT_EQ(rowOf("04300").image, 4);
  EXPECT_EQ(rowOf("04300").texts[kHistoryColumn], "INVALID");
  // The removed section has no tree item without its preference.
  const std::vector<std::string> groups = tree.childTexts(filler->treeRoot());
  EXPECT_EQ(groups.size(), 2u);  // 04100 and 04300
  prefs.ViewRemovedSections = 1;
  prefs.interfaceLanguage = 1;
  // The filler keeps a language of its own beside the preference, so both are switched to get
  // French texts.
  f.interfaceLanguage = 1;
  f.refreshViewers(0, 0);
  EXPECT_EQ(tree.childTexts(filler->treeRoot()).size(), 3u);
  EXPECT_EQ(rowOf("04200").texts[kHistoryColumn], "Enlev\xC3\xA9");
  // By division the retired row is one level deeper.
  frame.settings[1] = 1;
  f.refreshViewers(0, 0);
  EXPECT_EQ(rowOf("04200").indent, 2);
}

// Setting 2 decides whether structured sections are shown. When it is 0 the refresh leaves them
// out of list and tree, stores their number in setting 3 and passes it to the frame as text; when
// they are shown again the text returns to "0".
TEST_F(Filler, HiddenStructuredSectionsGetNoRowAndAreCounted) {
  add("01100");
  for (int i = 0; i < 3; ++i) add("02" + std::to_string(100 + i), texttype::kStructured, 0);
  frame.settings[2] = 0;
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  EXPECT_EQ(sections(), (std::vector<std::string>{"01100"}));
  EXPECT_EQ(frame.settings[3], 3);
  EXPECT_EQ(frame.counts.back(), "3");
  EXPECT_EQ(tree.childTexts(f.treeRoot()).size(), 1u);
  frame.settings[2] = 1;
  f.refreshViewers(0, 0);
  EXPECT_EQ(list.rows.size(), 4u);
  EXPECT_EQ(frame.counts.back(), "0");
}

// The text gives way to stars at 1000, while setting 3 still holds the true number.
TEST_F(Filler, MoreThanNineHundredNinetyNineHiddenSectionsShowStars) {
  for (int i = 0; i < 1000; ++i) {
    SectionFields s{std::to_string(10000 + i)};
    s.format = texttype::kStructured;
    s.cls = 0;
    add(s);
  }
  frame.settings[2] = 0;
  make().refreshViewers(0, 0);
  EXPECT_EQ(frame.settings[3], 1000);
  EXPECT_EQ(frame.counts.back(), "****");
  // More than 12 divisions: the capacity in sections.
  EXPECT_EQ(frame.capacities.back(), 15 * 64 + 40);
}

// The image depends on class, marks and use; the word depends on class, format and language. Being
// in use replaces the image (2 for classes 0 and 4, 3 for class 5), and being removed replaces the
// word even for class 13, which has none. Class 6 has image 0 unless save-over is set, then 4. For
// class 7 with mark 0x08, adding 0x40 turns 12 into 13, and 0x20 on top of that gives 14.
TEST(ListTexts, StatusImagesAndWordsFollowTheClassTable) {
  struct Case {
    int cls;
    std::int32_t format;
    std::uint8_t marks;
    bool inUse;
    bool removed;
    bool saveOver;
    int image;
    const char* english;
    const char* french;
  };
  const Case cases[] = {
      {0, 0, 0, false, false, false, 6, "Master", "Ma\xEEtre"},
      {0, 1, 0, false, false, false, 7, "Structured", "Balis\xE9"},
      {0, 1, 0, true, false, false, 2, "Structured", "Balis\xE9"},
      {1, 0, 0, false, false, false, 6, "Imported", "Import\xE9"},
      {2, 0, 0, false, false, false, 8, "Filtered", "Filtr\xE9"},
      {3, 0, 0, false, false, false, 1, "Section", "Section"},
      {3, 0, 0x03, false, false, false, 9, "Section", "Section"},
      {4, 0, 0x02, false, false, false, 10, "Edited", "Revis\xE9"},
      {4, 0, 0x04, false, false, false, 11, "Edited", "Revis\xE9"},
      {4, 0, 0x04, true, true, false, 2, "Removed", "Enlev\xE9"},
      {5, 0, 0, true, false, false, 3, "Saved", "Sauvegard\xE9"},
      {6, 0, 0, false, false, false, 0, "INVALID", "INVALID"},
      {6, 0, 0, false, false, true, 4, "INVALID", "INVALID"},
      {7, 5, 0x08 | 0x20 | 0x40, false, false, false, 14, "External", "Externale"},
      {7, 5, 0x08 | 0x40, false, false, false, 13, "External", "Externale"},
      {7, 5, 0x08, false, false, false, 12, "External", "Externale"},
      {7, 5, 0x20, false, false, false, 15, "External", "Externale"},
      {8, 8, 0, false, false, false, 16, "Division", "Division"},
      {9, 0, 0, false, false, false, 17, "Project", "Projet"},
      {10, 0, 0, false, false, false, 18, "Project", "Projet"},
      {12, 0, 0, false, false, false, 4, "", ""},
      {11, 0, 0, false, false, false, 0, "", ""},
      {-1, 0, 0, false, false, false, 0, "", ""},
      {13, 0, 0, false, true, false, 0, "Removed", "Enlev\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    SectionEntry e;
    e.desc.type = c.format;
    e.desc.marks = c.marks;
    std::string english, french;
    // Both languages must agree on the image. The words come back in Windows-1252, as the
    // single-byte accents in the table show; conversion to UTF-8 happens later, on the way to the
    // control.
    EXPECT_EQ(sectionStatusImage(c.cls, c.inUse, e, &english, c.removed, 0, c.saveOver), c.image);
    EXPECT_EQ(sectionStatusImage(c.cls, c.inUse, e, &french, c.removed, 1, c.saveOver), c.image);
    EXPECT_EQ(english, c.english);
    EXPECT_EQ(french, c.french);
  }
}

// Mask bit 0x01 says the section decides for itself: value bit 0x01 then gives F, a clear one E.
// Without that mask bit the value is ignored and the format's flags decide, with F needing both
// 0x80 and 0x01, so 0x81 gives F but 0x80 or 0x01 alone gives E. Format 1 gives B even with the
// bits for F set, whereas format 8 gives B until its own bits say F.
TEST(ListTexts, LanguageLettersAndIssueLabels) {
  struct Letter {
    std::int32_t format;
    std::uint8_t mask, values, flags;
    const char* english;
    const char* french;
  };
  const Letter letters[] = {
      {1, 0x01, 0x01, 0x81, "B", "D"}, {8, 0, 0, 0, "B", "D"},          {8, 0x01, 0x01, 0, "F", "F"},
      {0, 0x01, 0x01, 0, "F", "F"},    {0, 0x01, 0x00, 0x81, "E", "A"}, {0, 0, 0, 0x81, "F", "F"},
      {0, 0, 0, 0x01, "E", "A"},       {0, 0, 0x01, 0x80, "E", "A"},    {5, 0x02, 0x01, 0x81, "F", "F"},
  };
  for (const Letter& l : letters) {
    // Packs the row into one number for the failure message: format 0, mask 1, values 0, flags
    // 0x81 is traced as 100 + 129 = 229.
    SCOPED_TRACE(l.format * 1000 + l.mask * 100 + l.values * 10 + l.flags);
    SectionEntry e;
    e.desc.flagBits = l.mask;
    e.desc.flagValues = l.values;
    e.format.flags = l.flags;
    EXPECT_EQ(languageLetterOf(e, l.format, 0), l.english);
    EXPECT_EQ(languageLetterOf(e, l.format, 1), l.french);
  }
  // From issue 10 on the rows run four to a year, starting at 2004-01. Issue 33 is 23 steps later:
  // 23 / 4 = 5 gives 2009 and the remainder 3 gives the fourth issue, "2009-04". Numbers outside 1
  // to 34 are unknown.
  const std::pair<int, const char*> labels[] = {
      {0, "unknown"},  {1, "1996-01"},  {2, "1996-02"},   {3, "1997-01"},  {4, "1998-01"},  {10, "2004-01"},
      {11, "2004-02"}, {13, "2004-04"}, {14, "2005-01"},  {17, "2005-04"}, {18, "2006-01"}, {33, "2009-04"},
      {34, "2010-01"}, {35, "unknown"}, {255, "unknown"}, {-1, "unknown"},
  };
  for (const auto& [issue, label] : labels) EXPECT_EQ(masterIssueLabel(issue), label) << issue;
}

// Each section isolates one rule for the column texts. The master shows its issue label instead of
// a history word, pads its user number to four digits and gets two spaces between date and time.
TEST_F(Filler, ColumnTextsOfASectionRow) {
  SectionFields master{"06100"};
  master.cls = 0;
  master.issue = 13;
  master.user = 7;
  master.edited = "2024/03/04 05:06:07";
  master.pages = 12;
  master.title = "Caf\xE9 \x95";
  master.overlay = 1;
  add(master);
  SectionFields edited{"06200"};
  edited.cls = 4;
  edited.issue = 13;  // not a master: the history word
  add(edited);
  SectionFields structured{"06300"};
  structured.format = 1;
  structured.cls = 0;
  structured.pages = 9;
  add(structured);
  SectionFields file{"06400"};
  file.kind = 3;
  file.format = 5;
  file.cls = 7;
  file.marks = 0x08;
  add(file);
  SectionFields numbered{"061000"};
  numbered.cls = 3;
  add(numbered);
  // Handles follow the order of adding, so 5 is the section 061000. The date text is put straight
  // into the record, and byte 0x81 is a u with diaeresis in code page 437, unlike the title, which
  // is read as Windows-1252.
  store().getSectionRecord(SectionHandle::make(slot, 1, 5))->desc.dateText.assign("\x81 date");

  make().refreshViewers(0, 0);
  const ListSinkRow& m = rowOf("06100");
  EXPECT_EQ(m.texts[kLanguageColumn], "E");
  EXPECT_EQ(m.texts[kHistoryColumn], "2004-04");
  EXPECT_EQ(m.texts[kUserColumn], "0007");
  EXPECT_EQ(m.texts[kEditedColumn], "2024/03/04  05:06:07");
  EXPECT_EQ(m.texts[kPagesColumn], "12");
  EXPECT_EQ(m.texts[kTitleColumn], "Caf\xC3\xA9 \xE2\x80\xA2");  // Windows-1252
  EXPECT_TRUE(m.overlay);
  EXPECT_EQ(m.image, 6);
  EXPECT_EQ(rowOf("06200").texts[kHistoryColumn], "Edited");
  EXPECT_EQ(rowOf("06200").texts[kUserColumn], "");
  EXPECT_EQ(rowOf("06200").texts[kEditedColumn], "");
  // An ordinary section with no pages shows "0"; the blank is kept for structured sections and for
  // external files without a count.
  EXPECT_EQ(rowOf("06200").texts[kPagesColumn], "0");
  EXPECT_EQ(rowOf("06300").texts[kPagesColumn], "");  // structured: no pages
  EXPECT_EQ(rowOf("06300").texts[kLanguageColumn], "B");
  EXPECT_EQ(rowOf("06400").texts[kPagesColumn], "");                       // an external file with no count
  EXPECT_EQ(rowOf("06 10 00").texts[kHeaderDateColumn], "\xC3\xBC date");  // code page 437

  prefs.ShowUserNameOverUserNumber = 1;
  filler->refreshViewers(0, 0);
  EXPECT_EQ(rowOf("06100").texts[kUserColumn], "UserName");
}

// Kind 4 is a link. Once a slot is recorded for its project the image changes from 18 to 17, the
// same images the class table gives for classes 10 and 9.
TEST_F(Filler, ALinkShowsWhetherItsProjectIsOpen) {
  SectionFields link{"07100"};
  link.kind = 4;
  const SectionHandle h = add(link);
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  EXPECT_EQ(rowOf("07100").image, 18);
  store().setLinkedProjectSlot(h, 2);
  f.refreshViewers(0, 0);
  EXPECT_EQ(rowOf("07100").image, 17);
  EXPECT_EQ(rowOf("07100").texts[kHistoryColumn], "Project");
}

TEST_F(Filler, SortingByAnotherColumnDropsHeadingsAndIndentUntilTheSectionColumnAgain) {
  frame.settings[1] = 1;
  SectionFields b{"05200"};
  // The titles run against the numbers, so the two sort orders cannot be confused.
  b.title = "Alpha";
  add(b);
  SectionFields a{"05100"};
  a.title = "Beta";
  add(a);
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  EXPECT_EQ(sections(), (std::vector<std::string>{"05 " + kShownBullets, "05100", "05200"}));
  // Headings make sense only in number order, so this refresh switches grouping off in the filler.
  // frame.settings[1] stays 1, which is how the grouping can return with column 99 below.
  f.refreshViewers(0, kTitleColumn);
  EXPECT_EQ(sections(), (std::vector<std::string>{"05200", "05100"}));
  EXPECT_EQ(f.listByDivision, 0);
  EXPECT_EQ(list.rows[0].row.indent, 0);
  f.refreshViewers(0, 99);
  EXPECT_EQ(sections(), (std::vector<std::string>{"05 " + kShownBullets, "05100", "05200"}));
  // A column the list does not have reads as the Section column.
  f.refreshViewers(0, 42);
  EXPECT_EQ(f.listSortContext.sortColumn, 0);
}

// An older version takes its place from the number of its newest version. So 09100 stands after
// 09150, directly behind 09200, as long as both versions are listed.
TEST_F(Filler, VersionsSortUnderTheirNewestAndASectionWhoseGroupIsHiddenUnderItsOwnNumber) {
  SectionFields older{"09100"};
  older.retired = true;
  older.edited = "2020/01/01 00:00:00";
  const SectionHandle v1 = add(older);
  add("09150");
  SectionFields newest{"09200"};  // renumbered at its last check-in
  newest.edited = "2024/01/01 00:00:00";
  const SectionHandle v2 = add(newest);
  chain(v1, v2);
  store().rebuildSectionLinks(slot);
  prefs.ViewRetiredSections = 1;
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  EXPECT_EQ(sections(), (std::vector<std::string>{"09150", "09200", "09100"}));
  // Without the retired version listed nothing changes for the others; with its group
  // not listed (hidden as retired), the older one sorts by its own number.
  prefs.ViewRetiredSections = 0;
  f.refreshViewers(0, 0);
  EXPECT_EQ(sections(), (std::vector<std::string>{"09150", "09200"}));
  // Setting this stamp makes 09200 retired and clearing it makes 09100 current, with the link
  // between them left as it was. 09200 drops out of the list, and 09100 falls back on its own
  // number and sorts ahead of 09150.
  store().getSectionRecord(v2)->edit.set(2024, 2, 2, 0, 0, 0);
  store().getSectionRecord(v1)->edit.clear();
  f.refreshViewers(0, 0);
  EXPECT_EQ(sections(), (std::vector<std::string>{"09100", "09150"}));
}

// Three linked versions share one group headed by the newest, c. Below it they stand by date,
// latest first, not in chain order: the chain is a, b, c but the dates put b (2023) before c
// (2022) and a (2021).
TEST_F(Filler, TheTreeGroupsVersionsUnderTheirNewestLatestFirst) {
  SectionFields v1{"031000"};
  v1.edited = "2021/01/01 10:00:00";
  v1.retired = true;
  SectionFields v2 = v1;
  v2.edited = "2023/01/01 10:00:00";
  SectionFields v3 = v1;
  v3.edited = "2022/06/01 10:00:00";
  v3.retired = false;
  v3.cls = 2;
  v3.flagMask = 0x02;
  v3.flagValues = 0x04;
  const SectionHandle a = add(v1);
  const SectionHandle b = add(v2);
  const SectionHandle c = add(v3);
  chain(a, b);
  chain(b, c);
  SectionFields master{"02100"};
  master.format = 1;
  master.cls = 0;
  master.edited = "2019/01/01 00:00:00";
  add(master);
  SectionFields other{"01 10 00"};
  other.suffix1 = 2;
  other.title = "Caf\xE9";
  add(other);
  store().rebuildSectionLinks(slot);
  prefs.ViewRetiredSections = 1;
  PFileViewers& f = make();
  f.refreshViewers(0, 0);

  ASSERT_NE(f.treeRoot(), 0);
  const auto& root = tree.at(f.treeRoot()).item;
  EXPECT_EQ(root.text, "Tower \xC3\xA8");
  EXPECT_EQ(root.data, -1);
  EXPECT_TRUE(root.bold);
  EXPECT_EQ(root.image, 25);
  const std::vector<TreeItemId> groups = tree.children(f.treeRoot());
  ASSERT_EQ(groups.size(), 3u);
  // Ascending by group text: "011000" before "02100" ... by their number fields.
  EXPECT_EQ(tree.at(groups[0]).item.text, "01 10 00.2(E) - Caf\xC3\xA9");
  EXPECT_EQ(tree.at(groups[1]).item.text, "02100(B) - [Structured]");
  EXPECT_EQ(tree.at(groups[2]).item.text, "03 10 00(E) - Title");
  EXPECT_FALSE(tree.hasChildren(groups[1]));  // a structured master has no version below
  const std::vector<std::string> versions = tree.childTexts(groups[2]);
  ASSERT_EQ(versions.size(), 3u);
  EXPECT_EQ(versions[0], "2023/01/01 10:00:00: ann on desk\xC3\xA9");
  EXPECT_EQ(versions[1], "2022/06/01 10:00:00: PRIVATE Filtering");
  // The earliest version under a group carries "[Not Compared]", and so does a version that stands
  // alone. The two later ones do not.
  EXPECT_EQ(versions[2], "2021/01/01 10:00:00: ann on desk\xC3\xA9 [Not Compared]");
  // A section without an edit date leaves the date part empty, so the text starts with a blank and
  // the colon.
  EXPECT_EQ(tree.childTexts(groups[0]), (std::vector<std::string>{" : ann on desk\xC3\xA9 [Not Compared]"}));

  // A group stands for its section only without children; otherwise the version does.
  f.selectTreeItem(SectionHandle::make(slot, 1, 4));
  EXPECT_EQ(tree.selected, groups[1]);
  f.selectTreeItem(c);
  EXPECT_EQ(tree.at(tree.selected).parent, groups[2]);
  EXPECT_EQ(tree.at(tree.selected).item.text, versions[1]);
  EXPECT_EQ(tree.shown, tree.selected);
  // The flag was 1 during both selections and is back at 0 afterwards. Code that reacts to tree
  // selections can thus tell the filler's own from others.
  EXPECT_EQ(tree.syncWhileSelecting, (std::vector<int>{1, 1}));
  EXPECT_EQ(f.treeSyncInProgress, 0);
  // An empty handle makes no selection in the tree, so the record stays at two entries.
  f.selectTreeItem(SectionHandle::none());
  EXPECT_EQ(tree.syncWhileSelecting.size(), 2u);

  // French: the structured group's word, and still no version below it.
  prefs.interfaceLanguage = 1;
  f.interfaceLanguage = 1;
  f.refreshViewers(0, 0);
  const std::vector<TreeItemId> french = tree.children(f.treeRoot());
  EXPECT_EQ(tree.at(french[1]).item.text, "02100(D) - [Balis\xC3\xA9]");
  EXPECT_FALSE(tree.hasChildren(french[1]));
}

// PRIVATE needs mask 0x02 set with its value bit clear, and value 0x04 set, whether or not mask
// 0x04 is set too. If value 0x04 is also clear the result is no filtering. With mask 0x02 clear,
// 0x04/0x04 reads PUBLIC but 0x04/0x00 reads no filtering.
TEST_F(Filler, FilteringWordsOfFilteredVersions) {
  struct Case {
    std::uint8_t mask, values;
    const char* words;
  };
  const Case cases[] = {{0x02, 0x00, ": no filtering"},      {0x04, 0x00, ": no filtering"},
                        {0x06, 0x00, ": no filtering"},      {0x02, 0x04, ": PRIVATE Filtering"},
                        {0x06, 0x04, ": PRIVATE Filtering"}, {0x02, 0x02, ": PUBLIC Filtering"},
                        {0x00, 0x00, ": PUBLIC Filtering"},  {0x04, 0x04, ": PUBLIC Filtering"}};
  for (const Case& c : cases) {
    // The position in the table becomes the number, 08100 to 08107, so the sorted groups come back
    // in table order and can be compared by index.
    SectionFields s{"08" + std::to_string(100 + (&c - cases))};
    s.cls = 2;
    s.flagMask = c.mask;
    s.flagValues = c.values;
    add(s);
  }
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  const std::vector<TreeItemId> groups = tree.children(f.treeRoot());
  ASSERT_EQ(groups.size(), std::size(cases));
  for (std::size_t i = 0; i < groups.size(); ++i)
    EXPECT_EQ(tree.childTexts(groups[i]).front(), std::string(" ") + cases[i].words + " [Not Compared]") << i;
}

// With the root switched off the tree stays empty until the current section is a structured one,
// which then becomes the single top item. The list is not affected and shows both sections.
TEST_F(Filler, WithoutTheProjectRootTheTreeShowsOnlyACurrentStructuredSection) {
  prefs.treeShowsProjectRoot = 0;
  const SectionHandle master = add("02100", texttype::kStructured, 0);
  add("03100");
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  EXPECT_TRUE(tree.items.empty());
  f.currentSection = master;
  f.refreshViewers(0, 0);
  ASSERT_EQ(tree.items.size(), 1u);
  EXPECT_EQ(tree.items[0].item.text, "02100");
  EXPECT_EQ(tree.items[0].item.data, -1);
  EXPECT_EQ(list.rows.size(), 2u);
}

TEST_F(Filler, KeepingTheScrollKeepsTheFirstVisibleRow) {
  for (int i = 0; i < 40; ++i) add(std::to_string(10100 + i));
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  list.top = 12;
  f.refreshViewers(1, 0);
  EXPECT_EQ(list.top, 12);
  // The position is restored by a distance, not a row index: 12 rows of 17 each, 204 in all.
  EXPECT_EQ(list.scrolled, std::vector<int>{12 * 17});
  list.top = 12;
  f.refreshViewers(0, 0);  // not kept: the list starts at its top
  EXPECT_EQ(list.scrolled.size(), 1u);
  list.top = 0;  // already at the top: nothing to keep
  f.refreshViewers(1, 0);
  EXPECT_EQ(list.scrolled.size(), 1u);
}

// Index 1 in the list of refusals is zero-based, while the message counts from one and names item
// 2.
TEST_F(Filler, ARefusedRowIsReportedAndTheRestIsShown) {
  add("01100");
  add("01200");
  add("01300");
  list.refuse = {1};
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  EXPECT_EQ(sections(), (std::vector<std::string>{"01100", "01300"}));
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].text, "PFileViewers::drawItemAttributes - Error setting codenum into item 2.");
  // The model holds what the control holds.
  EXPECT_EQ(f.rowCount(), 2);
  // The refused row must leave the row keys too. Otherwise row 1 would lead to 01200 while the
  // control shows 01300 there.
  EXPECT_EQ(f.rowKey(1).handleIn(slot), SectionHandle::make(slot, 1, 3));
}

TEST_F(Filler, SelectingAListItemSelectsItsRowsOnlyAndIsRememberedAcrossRefreshes) {
  frame.settings[1] = 1;
  add("05100");
  const SectionHandle b = add("05200");
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  list.selectOnly({0, 1});  // the heading and 05100
  f.selectListItem(b);
  EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 2}));  // the heading is left alone
  EXPECT_TRUE(list.rows[2].focused);
  EXPECT_FALSE(list.rows[1].focused);
  EXPECT_EQ(f.selectedSection, b);
  f.refreshViewers(0, 0);
  // The refresh selects the remembered section again, but not the heading that had been selected
  // beside it.
  EXPECT_EQ(list.selectedRows(), std::vector<int>{2});
  // An empty handle clears what is remembered and leaves the selection in the control as it is.
  f.selectListItem(SectionHandle::none());
  EXPECT_EQ(list.selectedRows(), std::vector<int>{2});
  EXPECT_TRUE(f.selectedSection.isNone());
  // Without a list the handle is still remembered.
  PFileViewers bare(ListServices{&store(), &prefs, &notices, nullptr, {}}, nullptr, nullptr);
  bare.slot = slot;
  EXPECT_EQ(bare.refreshViewers(0, 0), 0);
  bare.selectListItem(b);
  EXPECT_EQ(bare.selectedSection, b);
}

// The eight used entries must contain each of 0 to 7 once. One duplicate or one value out of range
// rejects the whole stored order in favour of the default, not just the bad entry.
TEST_F(Filler, TheColumnOrderIsAPermutationAndIsWrittenBackOnlyWhenChanged) {
  struct Case {
    std::array<int, 9> stored;
    std::array<int, 8> used;
  };
  const Case cases[] = {
      {{7, 6, 5, 4, 3, 2, 1, 0, 8}, {7, 6, 5, 4, 3, 2, 1, 0}},
      {{5, 3, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2, 3, 4, 5, 6, 7}},  // "05,03" then the defaults
      {{8, 1, 2, 3, 4, 5, 6, 7, 0}, {0, 1, 2, 3, 4, 5, 6, 7}},  // column 8 is not a list column
      {{-1, 1, 2, 3, 4, 5, 6, 7, 0}, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    prefs.FileListColumnOrderIndices = c.stored;
    {
      PFileViewers f(ListServices{&store(), &prefs, &notices, nullptr, {}}, nullptr, nullptr);
      EXPECT_EQ(f.columnOrder, c.used);
      EXPECT_EQ(f.loadedColumnOrder, c.used);
    }
    EXPECT_EQ(prefs.FileListColumnOrderIndices, c.stored);  // unchanged: not written
  }
  prefs.FileListColumnOrderIndices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  {
    PFileViewers f(ListServices{&store(), &prefs, &notices, nullptr, {}}, nullptr, nullptr);
    f.columnOrder = {1, 0, 2, 3, 4, 5, 6, 7};
  }
  // The eight list columns are replaced and the ninth entry keeps its 8.
  EXPECT_EQ(prefs.FileListColumnOrderIndices, (std::array<int, 9>{1, 0, 2, 3, 4, 5, 6, 7, 8}));
}

// The project document closes the open documents of its sections whether its view lists
// them or not, and its view follows it to another slot.
TEST_F(Filler, TheDocumentClosesTheOpenSectionsTheListShowsAndThoseItHides) {
  testing::QuietQuestions questions;
  // Stands in for the workspace and records each handle it is asked to close, in order.
  struct Workspace final : WorkspaceCalls {
    int openLinkedProjects(int) override { return 0; }
    void refreshViewers(int, int, int) override {}
    int closeSectionDocument(SectionHandle h) override {
      closed.push_back(h.value);
      return 0;
    }
    std::vector<std::uint16_t> closed;
  } workspace;
  zeq::testing::EditingRun editing;
  frame.settings[1] = 1;
  const SectionHandle a = add("05100");
  const SectionHandle hidden = add("05200", 0, 6);  // not listed
  add("A1234");                                     // listed, not being edited
  PFileViewers& f = make();
  f.refreshViewers(0, 0);
  // Two headings, 05 and A, and the two listed sections; 05200 is left out because it is of class
  // 6.
  ASSERT_EQ(list.rows.size(), 4u);
  store().setOpenSectionDocument(a, &editing);
  store().setOpenSectionDocument(hidden, &editing);

  DocumentServices services{&store(), nullptr, &context.transactions(), &questions, &workspace, nullptr};
  ProjectDocumentController document(services);
  document.slot = slot;
  document.setProjectView(&f);
  document.closeOpenSections();
  EXPECT_EQ(workspace.closed, (std::vector<std::uint16_t>{a.value, hidden.value}));
  // The store outlives the local editing object, so its pointers to it are withdrawn before the
  // test ends.
  store().clearOpenSectionDocument(a);
  store().clearOpenSectionDocument(hidden);
  // Moving the view changes the slot the filler reads from, so the two values have to stay equal.
  f.setViewerSlot(3);
  EXPECT_EQ(f.viewerSlot(), 3);
  EXPECT_EQ(f.slot, 3);
}

// The field is the number, up to two characters of each sub-number and blanks up to ten.
// Sub-numbers 123 and 45 give "051100" + "12" + "45". A second sub-number without a first is left
// out.
TEST(TreeNumberField, TenCharactersOfTheNumberAndItsSubNumbers) {
  struct Case {
    const char* number;
    int s1, s2;
    const char* field;
  };
  const Case cases[] = {
      {"05100", -1, -1, "05100     "}, {"A12", -1, -1, "A12       "},   {"051100", -1, -1, "051100    "},
      {"051100", 3, -1, "0511003   "}, {"051100", 12, 7, "051100127 "}, {"051100", 123, 45, "0511001245"},
      {"051100", -1, 4, "051100    "},
  };
  for (const Case& c : cases) {
    SectionDescription d;
    if (std::string(c.number).size() == 6)
      section_number::parseNumber(d, c.number);
    else
      section_number::setShortNumber(d, c.number);
    // The top bit marks a sub-number as present, so 3 is stored as 0x83 and the value itself has
    // seven bits. Where the table has -1 the field keeps its default.
    if (c.s1 >= 0) d.suffix1 = static_cast<std::uint8_t>(0x80 | c.s1);
    if (c.s2 >= 0) d.suffix2 = static_cast<std::uint8_t>(0x80 | c.s2);
    EXPECT_EQ(treeNumberField(d), c.field) << c.number;
  }
  // These are the same indices divisionIndexOf yields. Each prefix is filled to three characters,
  // so the bullets start at the same place.
  EXPECT_EQ(headingText(0), "00 " + kBullets);
  EXPECT_EQ(headingText(48), "48 " + kBullets);
  EXPECT_EQ(headingText(49), "A  " + kBullets);
  EXPECT_EQ(headingText(56), "Z  " + kBullets);
  EXPECT_EQ(headingText(57), "EX " + kBullets);
  EXPECT_EQ(headingText(58), "?? " + kBullets);
}

}  // namespace
}  // namespace zeq::ui
