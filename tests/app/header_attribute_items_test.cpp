/*
 * Checks the menu items that show a section's header attributes, and the resets behind them. Items
 * passes a section entry, a project layout and a few switches straight to headerAttributeUpdate,
 * so texts, checks and greying are tested without a store. Resets puts sections into a store,
 * applies resetHeaderAttribute with the layout from projectLayoutOf, and reads back the bytes and
 * the changed mark. ViewItems sends the same commands through the router, where the section comes
 * from the selected row.
 */
#include "app/project_window/header_attribute_items.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/project_window/project_view_commands.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/transactions.hpp"
#include "tests/app/list_doubles.hpp"

namespace zeq::ui {
namespace {

using namespace cmd;
using testing::ListProject;
using testing::ListViewProject;

// Gives a layout the built-in values for n, used as the project's side of a comparison and as the
// expected layout of a project that stores none.
HeaderLayout layoutNumber(int n) {
  HeaderLayout l;
  l.selectLayout(n);
  return l;
}

struct Item {
  std::optional<std::string> text;
  bool checked = false;
  bool enabled = false;
};

// Section and project both start on layout 1 with no format override, so a test sets just the
// values it is about. The fields are read again on each update and may change between two calls.
class Items : public ::testing::Test {
 protected:
  Items() {
    entry.format.flags = charflag::kSet;
    entry.layout.selectLayout(1);
  }
  CommandState update(int id) {
    HeaderAttributeInput in;
    in.entry = &entry;
    in.project = &project;
    in.available = available;
    in.severalSelected = several;
    in.interfaceLanguage = language;
    return headerAttributeUpdate(id, in);
  }
  Item item(int id) {
    const CommandState s = update(id);
    // An unset check becomes false here, so these tests cannot tell an unchecked item from one
    // whose check the update leaves alone.
    return {s.text, s.checked.value_or(false), s.enabled};
  }
  SectionEntry entry;
  HeaderLayout project = layoutNumber(1);
  bool available = true;
  bool several = false;
  int language = 0;
};

TEST_F(Items, TheResetOfEveryFormatAttributeIsOfferedWhenTheSectionOverridesOne) {
  struct Case {
    std::uint8_t flags, option;
    bool available, several;
    bool enabled;
  };
  // The reset needs bit 7 together with override bits from 0x7C, or an option with both 0x80 and
  // 0x04. 0xFE passes; 0x7E has the same overrides but lacks bit 7. The last two rows keep 0xFE
  // and show that an unavailable section or a multiple selection greys the item anyway.
  const Case cases[] = {
      {0xFE, 0x00, true, false, true},  {0x7E, 0x00, true, false, false},  // the bits count only with bit 7
      {0x80, 0x00, true, false, false}, {0x83, 0x00, true, false, false},  // justification on and French are not overrides
      {0x80, 0x84, true, false, true},  {0x80, 0x04, true, false, false}, {0xFE, 0x00, false, false, false},
      {0xFE, 0x00, true, true, false},
  };
  for (const Case& c : cases) {
    entry.format.flags = c.flags;
    entry.format.option = c.option;
    available = c.available;
    several = c.several;
    const CommandState s = update(kResetFormat);
    EXPECT_EQ(s.enabled, c.enabled) << int(c.flags) << " " << int(c.option);
    EXPECT_EQ(s.popupEnabled, c.enabled) << int(c.flags) << " " << int(c.option);
  }
  // No current section: the group's entry is grey.
  HeaderAttributeInput none;
  none.project = &project;
  for (int id : {kResetFormat, kProjectItem}) {
    const CommandState s = headerAttributeUpdate(id, none);
    EXPECT_FALSE(s.enabled) << id;
    EXPECT_EQ(s.popupEnabled, false) << id;
  }
  for (int id : {kDocumentWidth, kLayout, kAltTitleItem, kResetOption})
    EXPECT_FALSE(headerAttributeUpdate(id, none).enabled);
}

// Width, face and size are shown even when the section does not override them; the override bit
// decides the check. The justification text is different, as it comes from the flags themselves.
TEST_F(Items, FormatItemsShowTheSectionsFormatAndCheckWhatItOverrides) {
  entry.format.width = 650;
  entry.format.face.assign("Courier New", 31);
  entry.format.size = 11;
  EXPECT_EQ(item(kDocumentWidth).text, "Document Width: 6.50");
  EXPECT_EQ(item(kFont).text, "Font: Courier New");
  EXPECT_EQ(item(kFontSize).text, "Font Size: 11");
  EXPECT_EQ(item(kJustification).text, "Justification: undefined");
  // Bit 15 of the width is a flag of its own.
  entry.format.width = 0x8000 | 75;
  // Width is kept in hundredths. The flag has to be masked off first, or 0x8000 | 75 would read
  // 328.43 instead of 0.75.
  EXPECT_EQ(item(kDocumentWidth).text, "Document Width: 0.75");
  entry.format.width = 1234;
  entry.format.face.assign("Caf\xE9 & Co", 31);
  language = 1;
  EXPECT_EQ(item(kDocumentWidth).text, "Largeur du document : 12.34");
  // The single byte 0xE9 becomes two bytes in UTF-8. The ampersand is doubled because a menu takes
  // a single one as the mark of an access key.
  EXPECT_EQ(item(kFont).text, "Caract\xC3\xA8res : Caf\xC3\xA9 && Co");
  EXPECT_EQ(item(kFontSize).text, "Dimensions des caract\xC3\xA8res : 11");
  language = 0;

  struct Case {
    int id;
    std::uint8_t flags;
    bool checked;
  };
  // Each attribute has its own bit: 0x04 justification, 0x08 width, 0x10 face, 0x20 size, 0x40
  // tabs. Bit 7 is needed as well, so 0x08 alone leaves the width unchecked. 0xBF sets every bit
  // except the one for tabs.
  const Case cases[] = {
      {kDocumentWidth, 0x88, true}, {kDocumentWidth, 0x08, false}, {kDocumentWidth, 0x80, false}, {kFont, 0x90, true},
      {kFontSize, 0xA0, true},      {kJustification, 0x84, true},  {kTabs, 0xC0, true},           {kTabs, 0xBF, false},
  };
  for (const Case& c : cases) {
    entry.format.flags = c.flags;
    available = true;
    EXPECT_EQ(item(c.id).checked, c.checked) << c.id << " " << int(c.flags);
    EXPECT_EQ(item(c.id).enabled, c.checked) << c.id << " " << int(c.flags);
    // Not available: checked as it is, but not offered.
    available = false;
    EXPECT_EQ(item(c.id).checked, c.checked) << c.id;
    EXPECT_FALSE(item(c.id).enabled) << c.id;
  }
  available = true;
  // Bit 2 says that the section sets justification and bit 1 gives the value: 0x86 has both and
  // reads ON, 0x84 lacks bit 1 and reads off.
  entry.format.flags = 0x86;
  EXPECT_EQ(item(kJustification).text, "Justification: ON");
  entry.format.flags = 0x84;
  EXPECT_EQ(item(kJustification).text, "Justification: off");
}

TEST_F(Items, TheTabFormatIsNamedInBothLanguages) {
  struct Case {
    std::vector<std::uint8_t> tabs;
    const char* english;
    const char* french;
  };
  // A named format must match in all ten positions: the last row differs from the second just in
  // its final value, 51 for 50, and becomes custom. The French literal is split after \xA9 because
  // a hex escape takes in the hex digits that follow, and the letter f is one.
  const Case cases[] = {
      {{22, 27, 32, 37, 42, 47, 52, 57, 62, 67}, "Tabs: ZEQ format", "Tabulations : format PLW"},
      {{5, 10, 15, 20, 25, 30, 35, 40, 45, 50}, "Tabs: BWT format", "Tabulations : format VRL"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "Tabs: undefined",
       "Tabulations : non d\xC3\xA9" "fini"},
      {{5, 10, 15, 20, 25, 30, 35, 40, 45, 51}, "Tabs: custom format", "Tabulations : format fait sur commande"},
  };
  for (const Case& c : cases) {
    entry.format.para.bytes.fill(9);  // bytes outside the ten positions do not count
    std::copy(c.tabs.begin(), c.tabs.end(), entry.format.para.bytes.begin() + 2);
    language = 0;
    EXPECT_EQ(item(kTabs).text, c.english);
    language = 1;
    EXPECT_EQ(item(kTabs).text, c.french);
  }
}

TEST_F(Items, TheOptionResetNeedsTheValidBitButItsPopupOnlyTheOption) {
  struct Case {
    std::uint8_t option;
    bool enabled, popup;
  };
  // Bit 0x04 is the override and 0x80 the valid bit. 0x04 alone enables the popup but leaves the
  // item grey; 0x80 alone enables neither.
  const Case cases[] = {{0x84, true, true}, {0x04, false, true}, {0x80, false, false}, {0x00, false, false}};
  for (const Case& c : cases) {
    entry.format.option = c.option;
    const CommandState s = update(kResetOption);
    EXPECT_EQ(s.enabled, c.enabled) << int(c.option);
    EXPECT_EQ(s.popupEnabled, c.popup) << int(c.option);
  }
}

TEST_F(Items, LayoutItemsCompareTheSectionsLayoutWithTheProjects) {
  // The section stays on layout 1, so an item is offered where its own value differs from layout
  // 2. The height is the same on both sides and stays grey although the layouts differ.
  project = layoutNumber(2);
  EXPECT_EQ(item(kLayout).text, "Layout: LayoutZEQ");
  EXPECT_TRUE(item(kLayout).enabled);
  EXPECT_EQ(item(kHeight).text, "Height: 3 lines");
  EXPECT_FALSE(item(kHeight).enabled);
  EXPECT_EQ(item(kWidth).text, "Width: 72 columns");
  EXPECT_EQ(item(kUnderline).text, "Underline: Top/Bottom Underlined");
  // Positions read (first column, first line)-(last column, last line).
  EXPECT_EQ(item(kProjectItem).text, "Project: (1,1)-(25,3)");
  EXPECT_TRUE(item(kProjectItem).enabled);
  EXPECT_EQ(item(kSectionItem).text, "Section: (27,1)-(55,3)");
  EXPECT_EQ(item(kNumberItem).text, "Number: (57,1)-(72,1)");
  EXPECT_EQ(item(kPageItem).text, "Page#: (57,2)-(72,2)");
  EXPECT_EQ(item(kDateItem).text, "Date: (57,3)-(72,3)");
  EXPECT_EQ(update(kProjectItem).popupEnabled, true);
  // "AltPTitle" is an item of layout 2: disabled for layout 1, its text left as it is.
  EXPECT_FALSE(item(kAltTitleItem).enabled);
  EXPECT_FALSE(item(kAltTitleItem).text);
  // The texts are English in both interfaces.
  language = 1;
  EXPECT_EQ(item(kHeight).text, "Height: 3 lines");
  language = 0;

  // A layout-2 section: the height runs from item 5 to item 6.
  entry.layout.selectLayout(2);
  // The array counts from 0, so item[5] is the sixth item, AltPTitle. Moving its last line from 3
  // to 4 changes the height text as well as the item's own position.
  entry.layout.item[5].lastLine = 4;
  EXPECT_EQ(item(kLayout).text, "Layout: LayoutBWT");
  EXPECT_FALSE(item(kLayout).enabled);
  EXPECT_EQ(item(kHeight).text, "Height: 4 lines");
  EXPECT_EQ(item(kAltTitleItem).text, "AltPTitle: (1,3)-(64,4)");
  EXPECT_TRUE(item(kAltTitleItem).enabled);
  entry.layout.item[5].lastLine = 3;
  EXPECT_FALSE(item(kAltTitleItem).enabled);
  // All six items alike: the items' popup is grey.
  EXPECT_EQ(update(kProjectItem).popupEnabled, false);
  entry.layout.columns = 80;
  entry.layout.underlines = 0x02;
  EXPECT_TRUE(item(kWidth).enabled);
  EXPECT_EQ(item(kUnderline).text, "Underline: Bottom Underlined");
  EXPECT_TRUE(item(kUnderline).enabled);
  entry.layout.underlines = 0x07;  // bit 0 is no underline
  EXPECT_FALSE(item(kUnderline).enabled);
  available = false;
  EXPECT_FALSE(item(kWidth).enabled);
}

// ---- The resets, in the store ----

class Resets : public ListProject {
 protected:
  // The changed marks are cleared after the setup, so a mark found later comes from the reset
  // under test.
  SectionHandle section(std::uint8_t flags, std::uint8_t option = 0) {
    const SectionHandle h = add("05100");
    SectionEntry& e = entry(h);
    e.format.flags = flags;
    e.format.option = option;
    e.layout.selectLayout(1);
    store().sideTable(h).clearChanged();
    return h;
  }
  SectionEntry& entry(SectionHandle h) { return *store().getSectionRecord(h); }
  // Section numbers in a handle start at 1, the marks at 0.
  bool changedMark(SectionHandle h) { return store().sideTable(h).sectionChanged[h.section() - 1] != 0; }
  bool reset(SectionHandle h, int id) { return resetHeaderAttribute(store(), h, id, projectLayoutOf(store(), slot)); }
};

TEST_F(Resets, ResettingEveryFormatAttributeKeepsJustificationAndLanguage) {
  struct Case {
    std::uint8_t flags;
    std::uint8_t after;
  };
  // The outcome is (flags & 0x83) | 0x80: overrides go, bits 0 and 1 stay, and the valid bit is
  // set. So 0xFF becomes 0x83. 0x01 holds no override but still counts as changed, because bit 7
  // is added and the option drops from 0x84 to 0x80.
  const Case cases[] = {{0xFE, 0x82}, {0x7E, 0x82}, {0xFF, 0x83}, {0x01, 0x81}};
  for (const Case& c : cases) {
    const SectionHandle h = section(c.flags, 0x84);
    EXPECT_TRUE(reset(h, kResetFormat)) << int(c.flags);
    EXPECT_EQ(entry(h).format.flags, c.after) << int(c.flags);
    EXPECT_EQ(entry(h).format.option, 0x80) << int(c.flags);
    EXPECT_TRUE(changedMark(h));
  }
  // Nothing to reset: nothing changes, nothing is marked.
  const SectionHandle plain = section(0x83, 0x80);
  EXPECT_FALSE(reset(plain, kResetFormat));
  EXPECT_EQ(entry(plain).format.flags, 0x83);
  EXPECT_FALSE(changedMark(plain));
}

TEST_F(Resets, AResetOfAClearBitChangesNothing) {
  struct Case {
    int id;
    std::uint8_t flags, after;
    bool changed;
  };
  // A single reset clears its attribute's bit, sets bit 7 and returns whether the byte changed.
  // 0x00 therefore counts as a change, to 0x80, though the width bit was already clear.
  // Justification loses bit 2 but keeps its value bit: 0x86 becomes 0x82.
  const Case cases[] = {
      {kDocumentWidth, 0x80, 0x80, false}, {kDocumentWidth, 0x88, 0x80, true}, {kDocumentWidth, 0x00, 0x80, true},
      {kFont, 0xF0, 0xE0, true},           {kFontSize, 0xA2, 0x82, true},      {kJustification, 0x86, 0x82, true},
      {kTabs, 0xBF, 0xBF, false},          {kTabs, 0x40, 0x80, true},
  };
  for (const Case& c : cases) {
    const SectionHandle h = section(c.flags);
    // This must be a copy, since entry returns a reference that would show the new values.
    // Comparing whole records catches a stray write to another field.
    const SectionEntry before = entry(h);
    EXPECT_EQ(reset(h, c.id), c.changed) << c.id << " " << int(c.flags);
    EXPECT_EQ(entry(h).format.flags, c.after) << c.id << " " << int(c.flags);
    EXPECT_EQ(changedMark(h), c.changed) << c.id << " " << int(c.flags);
    if (!c.changed) {
      EXPECT_EQ(entry(h), before);
    }
  }
  const SectionHandle option = section(0x80, 0x84);
  EXPECT_TRUE(reset(option, kResetOption));
  EXPECT_EQ(entry(option).format.option, 0x80);
  EXPECT_FALSE(reset(option, kResetOption));
}

TEST_F(Resets, LayoutResetsCopyTheProjectsLayoutAndTheUnderlineIsThenDisabled) {
  ProjectHeader& header = *store().slot(slot).header;
  // With this set, projectLayoutOf returns the layout stored in the header, so the values below
  // are what the resets copy.
  header.customProjectHeader = 1;
  header.layout.selectLayout(2);
  header.layout.underlines = 0x04;  // "Top Underlined"
  header.layout.lines = 4;
  header.layout.columns = 90;
  const HeaderLayout project = projectLayoutOf(store(), slot);
  EXPECT_EQ(project.layout, 2);

  const SectionHandle h = section(0x80);
  entry(h).layout.underlines = 0x06;
  EXPECT_TRUE(reset(h, kUnderline));
  EXPECT_EQ(entry(h).layout.underlines, 0x04);
  // The input points at the stored entry, so later updates see the result of each reset without
  // building it again.
  HeaderAttributeInput in{&entry(h), &project, true, false, 0};
  EXPECT_EQ(headerAttributeUpdate(kUnderline, in).text, "Underline: Top Underlined");
  EXPECT_FALSE(headerAttributeUpdate(kUnderline, in).enabled);
  EXPECT_TRUE(changedMark(h));

  // The layout: the built-in items of layout 2, the section's lines, width and underline kept.
  entry(h).layout.lines = 5;
  // The section's 5 lines and 80 columns differ from the project's 4 and 90, so a layout reset
  // that copied too much would show. They also give the height and width resets something to
  // change.
  entry(h).layout.columns = 80;
  EXPECT_TRUE(reset(h, kLayout));
  EXPECT_EQ(entry(h).layout.layout, 2);
  EXPECT_EQ(entry(h).layout.lines, 5);
  EXPECT_EQ(entry(h).layout.columns, 80);
  EXPECT_EQ(entry(h).layout.underlines, 0x04);
  EXPECT_EQ(entry(h).layout.itemCheckText(6), "AltPTitle: (1,3)-(64,3)");
  EXPECT_FALSE(headerAttributeUpdate(kLayout, in).enabled);
  EXPECT_TRUE(reset(h, kHeight));
  EXPECT_EQ(entry(h).layout.lines, 4);
  EXPECT_TRUE(reset(h, kWidth));
  EXPECT_EQ(entry(h).layout.columns, 90);

  // One item's four bytes, nothing else of it.
  entry(h).layout.item[1].firstColumn = 30;
  entry(h).layout.item[1].lastLine = 3;
  entry(h).layout.item[1].gap = 9;
  EXPECT_TRUE(headerAttributeUpdate(kSectionItem, in).enabled);
  EXPECT_TRUE(reset(h, kSectionItem));
  // itemCheckText counts items from 1, so 2 is the item[1] altered above.
  EXPECT_EQ(entry(h).layout.itemCheckText(2), "Section: (22,2)-(72,2)");
  EXPECT_EQ(entry(h).layout.item[1].gap, 9);
  EXPECT_FALSE(headerAttributeUpdate(kSectionItem, in).enabled);

  // Without a stored layout the project has the built-in one of its kind.
  header.customProjectHeader = 0;
  header.defaultHeaderLayout = 2;
  // The header still stores 4 lines and 90 columns, so this equality shows that the stored layout
  // is ignored once the switch is off.
  EXPECT_EQ(projectLayoutOf(store(), slot), layoutNumber(2));
  header.defaultHeaderLayout = 1;
  EXPECT_EQ(projectLayoutOf(store(), slot), layoutNumber(1));
}

TEST_F(Resets, AResetRunsInItsOwnTransactionAndAutoSavesTheSection) {
  TransactionRecord& record = context.transactions();
  const SectionHandle h = section(0x88);
  store().slot(slot).autoSave = 1;
  EXPECT_TRUE(reset(h, kDocumentWidth));
  // Kind 0 after the call means that the reset has closed the transaction it opened.
  EXPECT_EQ(record.kind, 0);
  // Committed at the close: nothing of the section is left to save.
  EXPECT_FALSE(changedMark(h));
  store().slot(slot).autoSave = 0;
  const SectionHandle kept = section(0x90);
  EXPECT_TRUE(reset(kept, kFont));
  EXPECT_EQ(record.kind, 0);
  EXPECT_TRUE(changedMark(kept));  // for the next save
}

// ---- On the view ----

class ViewItems : public ListViewProject {};

// An update must not answer from the section of the previous menu opening. The project has layout
// 2, so 05100 on layout 1 offers the layout reset and 05200 does not.
TEST_F(ViewItems, ThePairFollowsTheSelectionBetweenTwoMenuOpenings) {
  ProjectHeader& projectHeader = *store().slot(slot).header;
  projectHeader.customProjectHeader = 1;
  projectHeader.layout.selectLayout(2);
  const SectionHandle one = add("05100");
  const SectionHandle two = add("05200");
  store().getSectionRecord(one)->layout.selectLayout(1);
  store().getSectionRecord(two)->layout.selectLayout(2);
  CVantorqPView& v = shown();
  router.setTarget(CommandRouter::Level::view, &v.commands);

  ASSERT_EQ(v.selectRow(rowOf("05100"), CVantorqPView::kLeftClick), 1);
  EXPECT_EQ(router.update(kLayout).text, "Layout: LayoutZEQ");
  EXPECT_TRUE(router.update(kLayout).enabled);
  EXPECT_EQ(router.update(kProjectItem).popupEnabled, true);
  ASSERT_EQ(v.selectRow(rowOf("05200"), CVantorqPView::kLeftClick), 1);
  // The layout items run before the group's first item: still the second section's.
  EXPECT_EQ(router.update(kLayout).text, "Layout: LayoutBWT");
  EXPECT_FALSE(router.update(kLayout).enabled);
  EXPECT_EQ(router.update(kProjectItem).popupEnabled, false);
  EXPECT_EQ(router.update(kResetFormat).popupEnabled, false);

  // The reset works on the current section with the project's layout.
  ASSERT_EQ(v.selectRow(rowOf("05100"), CVantorqPView::kLeftClick), 1);
  // The command goes through to the stored record: 05100 takes layout 2, and with no difference
  // left its item turns grey.
  ASSERT_TRUE(router.run(kLayout));
  EXPECT_EQ(store().getSectionRecord(one)->layout.layout, 2);
  EXPECT_FALSE(router.update(kLayout).enabled);
  // Two rows selected: the group is grey.
  list.selectOnly({0, 1});
  EXPECT_EQ(router.update(kResetFormat).popupEnabled, false);
  EXPECT_FALSE(router.update(kResetFormat).enabled);
}

}  // namespace
}  // namespace zeq::ui
