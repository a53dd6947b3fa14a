// The project header settings the property sheet writes, and the fit of a header layout
// to a line length.

#include <gtest/gtest.h>

#include "store/header_layout.hpp"
#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

// Checks how a header layout's item columns are stretched or shrunk to a line length, and how the
// store's calls read and change the header words of a project. The layout tests take a built-in
// layout, give it a line length, run the fit and compare the resulting columns. Most store tests
// write header fields directly through the slot, call the store by slot number, then look at the
// return value and the field. Those that watch the header's dirty mark set it to 0 first, so that
// a 1 afterwards comes from the call under test.
struct Columns {
  int first, last;
};

std::vector<Columns> columnsOf(const HeaderLayout& l) {
  std::vector<Columns> out;
  // Stops at the layout's own item count, so later entries of the item array stay out of the
  // comparison.
  for (int i = 0; i < l.items; ++i) out.push_back({l.item[i].firstColumn, l.item[i].lastColumn});
  return out;
}

HeaderLayout builtIn(int n, int lineLength) {
  HeaderLayout l;
  l.selectLayout(n);
  // Set after the layout is selected, so that this length is the one the fit sees. The field is
  // one byte, and 200, the largest length used here, still fits.
  l.columns = static_cast<std::uint8_t>(lineLength);
  return l;
}

// Layout 1 is already 72 columns wide. For 80 the difference is 8, so item 2 ends at 55 + 8 = 63
// and the items after it move from 57-72 to 65-80; for 66 everything moves back by 6.
TEST(HeaderLayoutFitTest, MovesTheItemsRightOfTheWideItemByTheDifference) {
  struct Case {
    const char* name;
    int layout, lineLength;
    std::vector<Columns> after;
  } cases[] = {
      {"layout 1 to 80", 1, 80, {{1, 25}, {27, 63}, {65, 80}, {65, 80}, {65, 80}}},
      {"layout 1 to 66", 1, 66, {{1, 25}, {27, 49}, {51, 66}, {51, 66}, {51, 66}}},
      {"layout 1 unchanged", 1, 72, {{1, 25}, {27, 55}, {57, 72}, {57, 72}, {57, 72}}},
      // Layout 2: items 2, 5 and 6 grow, 3 and 4 move.
      {"layout 2 to 80", 2, 80, {{1, 20}, {22, 80}, {65, 80}, {74, 80}, {1, 63}, {1, 72}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderLayout l = builtIn(c.layout, c.lineLength);
    // True means the layout fits, not that it changed: the 72 column case returns it too.
    EXPECT_TRUE(l.fitToLineLength());
    const auto got = columnsOf(l);
    ASSERT_EQ(got.size(), c.after.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.after[i].first) << "item " << i + 1;
      EXPECT_EQ(got[i].last, c.after[i].last) << "item " << i + 1;
    }
  }
}

TEST(HeaderLayoutFitTest, LayoutTwoCountsItemOneAsAtMost63Columns) {
  // Item 2 covers 72 to 80, which is 9 columns. Counting item 1 in full would end item 2 at 100,
  // so 107 tells the two counts apart.
  HeaderLayout m = builtIn(2, 100);
  m.item[0].lastColumn = 70;
  m.item[1].firstColumn = 72;
  m.item[1].lastColumn = 80;
  EXPECT_TRUE(m.fitToLineLength());
  // Used: 63 (not 70) + 0 + 9 + 1 = 73, so item 2 grows by 27, not by 20.
  EXPECT_EQ(m.item[1].lastColumn, 107);
}

// At length 20 layout 1 would shift by -52, putting the end of item 2 at 3, before its start at
// 27. A refusal must leave the whole layout equal to its earlier copy, with no item half moved.
TEST(HeaderLayoutFitTest, AFitThatWouldLeaveTheGridIsNotMade) {
  for (int layout : {1, 2}) {
    for (int length : {20, 200, 0}) {
      SCOPED_TRACE(::testing::Message() << "layout " << layout << " length " << length);
      HeaderLayout l = builtIn(layout, length);
      const HeaderLayout before = l;
      EXPECT_FALSE(l.fitToLineLength());
      EXPECT_EQ(l, before);
    }
  }
}

TEST(LayoutMetricsTest, SetStoresLeftTopRightBottom) {
  LayoutMetrics m;
  const LayoutMetrics& r = m.set(1, 2, 3, 4);
  EXPECT_EQ(&r, &m);
  EXPECT_EQ(m.left, 1);
  EXPECT_EQ(m.top, 2);
  EXPECT_EQ(m.right, 3);
  EXPECT_EQ(m.bottom, 4);
}

// The words hold different bits, so a call that read the wrong one would show: 0x01 is in
// flagValues but not in flagMask.
TEST(ProjectSettingsTest, FlagTestsReadTheirWords) {
  testing::MemoryProject p;
  ProjectHeader& h = *p.store.slot(p.slot).header;
  h.flagMask = 0x04;
  h.flagValues = 0x01;
  h.defaultFormat.flags = 0x82;
  h.locOptions = 0x10;
  EXPECT_EQ(p.store.testProjectFlagsSet(p.slot, 0x04), 1);
  EXPECT_EQ(p.store.testProjectFlagsSet(p.slot, 0x01), 0);
  // One shared bit is enough: 0x05 asks for two bits, 0x01 holds one of them, and the answer is 1.
  EXPECT_EQ(p.store.testProjectFlagsValues(p.slot, 0x05), 1);
  EXPECT_EQ(p.store.testProjectFlagsValues(p.slot, 0x04), 0);
  EXPECT_EQ(p.store.testDefaultFormatFlags(p.slot, 0x02), 1);
  EXPECT_EQ(p.store.testDefaultFormatFlags(p.slot, 0x01), 0);
  EXPECT_EQ(p.store.testLOCOptions(p.slot, 0x10), 1);
  EXPECT_EQ(p.store.testLOCOptions(p.slot, 0x08), 0);
  // A bad slot gives an error code rather than 0 or 1, so the result is not a plain yes or no.
  EXPECT_EQ(p.store.testLOCOptions(p.slot + 1, 0x10), rc::kBadSlot);
}

TEST(ProjectSettingsTest, DocWidthIsComparedWithoutItsFlagBitAndReplacedWhole) {
  testing::MemoryProject p;
  ProjectSlot& s = p.store.slot(p.slot);
  s.headerDirty = 0;
  s.header->defaultFormat.width = 0x8000 | 660;
  // 0x8000 is left out of the comparison, so 660 counts as the same width and nothing is written
  // or marked.
  EXPECT_EQ(p.store.setProjectDocWidth(p.slot, 660), 0);
  EXPECT_EQ(s.headerDirty, 0);
  EXPECT_EQ(p.store.setProjectDocWidth(p.slot, 800), 1);
  EXPECT_EQ(s.header->defaultFormat.width, 800) << "the flag bit goes with the old word";
  EXPECT_EQ(s.headerDirty, 1);
}

TEST(ProjectSettingsTest, LayoutStoredFlagIsClearedOnce) {
  testing::MemoryProject p;
  ProjectSlot& s = p.store.slot(p.slot);
  s.header->customProjectHeader = 1;
  s.headerDirty = 0;
  EXPECT_EQ(p.store.clearProjectLayoutStored(p.slot), 1);
  EXPECT_EQ(s.header->customProjectHeader, 0);
  EXPECT_EQ(s.headerDirty, 1);
  s.headerDirty = 0;
  EXPECT_EQ(p.store.clearProjectLayoutStored(p.slot), 0);
  EXPECT_EQ(s.headerDirty, 0);
}

// The comparison is by number but the text is stored regardless: "7" becomes "007" with no change
// reported.
TEST(ProjectSettingsTest, NumberSuffixKeepsThreeCharactersAndMarksOnlyANewNumber) {
  struct Case {
    const char* before;
    const char* text;
    const char* stored;
    int changed;
  } cases[] = {
      {"", "111", "111", 1},   {"111", "111", "111", 0}, {"7", "007", "007", 0},  // the same number written differently
      {"", "12345", "123", 1}, {"", "000", "000", 0},                             // no suffix reads as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testing::MemoryProject p;
    ProjectSlot& s = p.store.slot(p.slot);
    s.header->locNumberSuffix.assign(c.before);
    s.headerDirty = 0;
    EXPECT_EQ(p.store.setLOCNumberSuffix(p.slot, c.text), c.changed);
    EXPECT_EQ(s.header->locNumberSuffix.view(), c.stored);
    // Three characters fill the text, and the fourth byte must stay 0 to end it.
    EXPECT_EQ(s.header->locNumberSuffix.bytes[3], 0);
    EXPECT_EQ(s.headerDirty, c.changed);
  }
}

TEST(ProjectSettingsTest, TransactionOpensWithTheScopeAsked) {
  testing::MemoryProject p;
  TransactionRecord& t = *p.store.services().transactions;
  EXPECT_EQ(p.store.openTransaction(34, txscope::kProject), 1);
  EXPECT_EQ(t.kind, 34);
  EXPECT_EQ(t.scope, txscope::kProject);
  EXPECT_EQ(p.store.openTransaction(35, txscope::kProjectAndSection), 0) << "another kind stays";
  EXPECT_EQ(t.kind, 34);
  // A transaction blocks other kinds until it is finished under its own kind; without this the
  // next open would be refused.
  t.finish(34);
  // With no scope given, the transaction covers a section.
  EXPECT_EQ(p.store.openTransaction(20), 1);
  EXPECT_EQ(t.scope, txscope::kSection);
  t.finish(20);
}

}  // namespace
}  // namespace zeq
