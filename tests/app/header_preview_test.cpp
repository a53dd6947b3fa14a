// A section's stored header cut into the header editor's panes.

#include <gtest/gtest.h>

#include "model/section_content.hpp"
#include "tests/app/header_runs.hpp"

namespace zeq::ui::testing {
namespace {

// The number is kept whole and the word "Section" gives way. At width 12, five digits and a blank
// leave six letters, "Sectio 03300"; at 6 not even one letter and a blank fit beside the digits,
// so the number stands alone. Spare width becomes blanks between the two, but a five-digit text
// stops growing at 15 characters, which is why width 16 gives the same text as 15.
TEST(HeaderNumberText, FitsTheNumberItemsWidth) {
  struct Case {
    bool six;
    int width;
    const char* expected;
  };
  for (const Case c :
       {Case{false, 6, "03300"}, Case{false, 8, "Se 03300"}, Case{false, 12, "Sectio 03300"},
        Case{false, 13, "Section 03300"}, Case{false, 15, "Section   03300"}, Case{false, 16, "Section   03300"},
        Case{true, 16, "Section 03 30 00"}, Case{true, 17, "Section  03 30 00"}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(headerNumberText(c.six ? "03 30 00" : "03300", c.six, c.width), c.expected);
  }
}

TEST(TakeGridLine, TrimsAndPutsTheNewlineOnlyBeforeText) {
  // 29 characters, counted from column 1 with both ends included: columns 1 to 6 give "ab  cd",
  // and 3 to 9 keep their two leading blanks but lose the trailing ones.
  const std::string row = "ab  cd   " + std::string(20, ' ');
  EXPECT_EQ(takeGridLine(1, 6, row, false), "ab  cd");
  EXPECT_EQ(takeGridLine(3, 9, row, true), "\n  cd");
  EXPECT_EQ(takeGridLine(7, 20, row, true), "");
}

class HeaderPreview : public HeaderProject {
 protected:
  // HeaderProject's constructor has already made the filler, so the editor can be attached here
  // and the tests of this fixture start with one.
  HeaderPreview() { filler->headerEditor = &preview; }
  RecordingPreview preview;
};

TEST_F(HeaderPreview, FillsEveryPaneOfLayoutOneFromTheStoredHeader) {
  const SectionHandle h = addNative(slot, "03 30 00", "Cast-in-Place Concrete");
  ASSERT_TRUE(drawAHeader(*filler, h));
  EXPECT_EQ(filler->headerSection, h);
  // The stored project text's lines come back as its fields, one a row.
  EXPECT_EQ(preview.texts[1], "Master guide spec\nSpecification texts\nZEQ edition 1");
  EXPECT_EQ(preview.texts[2], "Cast-in-Place Concrete");
  EXPECT_EQ(preview.texts[3], "Section 03 30 00");
  EXPECT_EQ(preview.texts[4], "Page  1");
  EXPECT_EQ(preview.texts[5], "2005-05-17");
  EXPECT_EQ(preview.counts[1], -1);
  // One drawing sets the ruler once, for the three header lines, and checks the pane widths once.
  EXPECT_EQ(preview.ruler, std::vector<int>{3});
  EXPECT_EQ(preview.widthChecks, 1);
}

TEST_F(HeaderPreview, TheFamilyTitleBreaksItsFirstRowFourColumnsEarly) {
  HeaderLayout layout;
  HeaderPreviewGrid grid = blankPreviewGrid();
  std::string title;
  for (std::string_view l : familyTitle(0)) title += (title.empty() ? "" : " ") + std::string(l);
  layOutHeaderItem(*filler, grid, 1, title + " X", layout);
  const std::string first = preview.texts[1].substr(0, preview.texts[1].find('\n'));
  // 21 is four fewer than 25 columns. The text of 24 letters below does not start with the family
  // title, so its first row may be longer than 21 and breaks only before "b".
  EXPECT_LE(first.size(), 21u) << preview.texts[1];
  grid = blankPreviewGrid();
  layOutHeaderItem(*filler, grid, 1, std::string(24, 'a') + " b", layout);
  EXPECT_EQ(preview.texts[1], std::string(24, 'a') + "\nb");
}

TEST_F(HeaderPreview, LayoutOneJoinsProjectAndAlternateTitleAndWraps) {
  HeaderLayout layout;
  HeaderPreviewGrid grid = blankPreviewGrid();
  // "Tower of the east wing" has 22 characters; " Phase" would make 28, too many for the row, so
  // the blank before it turns into the line break.
  layOutHeaderItem(*filler, grid, 1, "Tower of the east wing Phase two", layout);
  EXPECT_EQ(preview.texts[1], "Tower of the east wing\nPhase two");
}

TEST_F(HeaderPreview, TheDateIsRightAlignedInTenCharacters) {
  HeaderLayout layout;
  HeaderPreviewGrid grid = blankPreviewGrid();
  // Four blanks and six characters make the ten; the leading blanks are the alignment and must
  // survive the trimming.
  layOutHeaderItem(*filler, grid, 5, "    2005-5", layout);
  EXPECT_EQ(preview.texts[5], "    2005-5");
}

TEST_F(HeaderPreview, LoadFailuresAndMissingEditors) {
  const SectionHandle h = addNative(slot, "03 30 00", "Concrete");
  // Out elsewhere: empty texts, the number from the entry.
  ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);
  ASSERT_TRUE(drawAHeader(*filler, h));
  EXPECT_EQ(preview.texts[2], "");
  EXPECT_EQ(preview.texts[3], "Section 03 30 00");
  // Given back so that the later failures with `h` come from the absent editor alone.
  store().releaseSectionText(h);

  // No record: string 160 and false.
  const SectionHandle bare = add("12345");
  // add() passes the store a record without any text, unlike addNative().
  EXPECT_FALSE(drawAHeader(*filler, bare));
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, 160);
  EXPECT_EQ(notices.shown[0].args, (std::vector<std::string>{"-21", "PFileViewers::drawAHeader::ZopenSection"}));
  // The drawing before this one had set it to `h`, so a failed drawing clears the section rather
  // than keeping the last one.
  EXPECT_TRUE(filler->headerSection.isNone());

  // No editor, or no window: false and silent.
  preview.present = false;
  EXPECT_FALSE(drawAHeader(*filler, h));
  filler->headerEditor = nullptr;
  EXPECT_FALSE(drawAHeader(*filler, h));
  EXPECT_FALSE(drawAHeader(*filler, SectionHandle::none()));
  EXPECT_EQ(notices.shown.size(), 1u);
}

TEST_F(HeaderPreview, TheLayoutComesFromTheSectionOrTheProjectAndABrokenOneIsShownBuiltIn) {
  const SectionHandle h = addNative(slot, "03 30 00", "Concrete");
  // A stored project layout with the title item widened.
  ProjectHeader& project = *store().slot(slot).header;
  // This flag makes the project's own layout count. The layout's items are numbered from 0 and the
  // panes from 1, so item[1] is the title in pane 2.
  project.customProjectHeader = 1;
  project.layout.item[1].lastColumn = 50;
  ASSERT_TRUE(drawAHeader(*filler, h));
  EXPECT_EQ(preview.texts[2], "Concrete");

  // A last column beyond the grid: the built-in layout of its kind.
  project.layout.item[1].lastColumn = 200;
  ASSERT_TRUE(drawAHeader(*filler, h));
  EXPECT_EQ(preview.texts[3], "Section 03 30 00");

  // The section's own layout, here of kind 2, with the preference on.
  store().getSectionRecord(h)->layout.selectLayout(2);
  prefs.ViewHeaderSectionLayout = 1;
  // The recorder's kind moves with the layout, and with kind 2 it also reports that pane 6 exists.
  preview.kind = 2;
  ASSERT_TRUE(drawAHeader(*filler, h));
  EXPECT_EQ(preview.ruler.back(), 3);
  EXPECT_EQ(preview.texts[4], "Page  1");
}

}  // namespace
}  // namespace zeq::ui::testing
