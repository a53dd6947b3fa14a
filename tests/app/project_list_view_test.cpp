/*
 * Exercises the project window's list view against a real store and recording doubles for the
 * list, tree, header window, drag and editor. In most tests sections are added to a project first,
 * the view is then made and its list filled, an event is sent to the view, and the outcome is read
 * from the list's rows, the filler's selection record, the notices or the status messages.
 * Sections have to be in the store before the fill, or a refresh must follow. Setting
 * frame.settings[1] to 1 lists by division, which adds heading rows and so shifts the row numbers.
 */
#include "app/project_window/project_list_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/application.hpp"
#include "app/shell/main_frame.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/project_document.hpp"
#include "store/transactions.hpp"
#include "tests/app/list_doubles.hpp"

namespace zeq::ui {
namespace {

using testing::FakeDrag;
using testing::FakeEditor;
using testing::FakeFrame;
using testing::FakeHeader;
using testing::FakeHost;
using testing::ListProject;
using testing::ListViewProject;
using testing::RecordingListControl;
using testing::RecordingTree;
using testing::SectionFields;

const std::string kShownBullets =
    "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";

// Columns are served from left to right, each taking its own width until the room runs out, and
// Title gets the remainder. For 576 and form 1 the first seven take 68+21+61+42+118+42+66 = 418,
// which leaves 158; at exactly 418 Title gets 0. A width of 0 or less gives eight zeros.
TEST(ListColumnWidths, EachColumnTakesItsShareOfWhatIsLeft) {
  struct Case {
    int width, form;
    // Adds 12 to the Section column before the sharing: form 1 goes from 68 to 80 and form 5 from
    // 96 to 108, and the room comes out of Title.
    bool byDivision;
    // Class 4 makes History and Hdr Date two wider each, 61 to 63 and 66 to 68, so Title loses 4:
    // 158 becomes 154.
    int windowsClass;
    std::array<int, kListColumns> widths;
  };
  // The cases of width 100 show the cut. Form 1 gives 68, 21 and only 11 of the 61 wanted, then
  // zeros; form 5 by division wants 108 for the first column alone and gets 100.
  const Case cases[] = {
      {576, 1, false, 0, {68, 21, 61, 42, 118, 42, 66, 158}}, {576, 3, false, 4, {68, 21, 63, 42, 118, 42, 68, 154}},
      {576, 4, false, 0, {80, 21, 61, 42, 118, 42, 66, 146}}, {576, 5, false, 0, {96, 21, 61, 42, 118, 42, 66, 130}},
      {576, 1, true, 0, {80, 21, 61, 42, 118, 42, 66, 146}},  {576, 5, true, 4, {108, 21, 63, 42, 118, 42, 68, 114}},
      {100, 1, false, 0, {68, 21, 11, 0, 0, 0, 0, 0}},        {100, 4, true, 4, {92, 8, 0, 0, 0, 0, 0, 0}},
      {100, 5, true, 0, {100, 0, 0, 0, 0, 0, 0, 0}},          {0, 1, false, 4, {0, 0, 0, 0, 0, 0, 0, 0}},
      {-20, 1, false, 0, {0, 0, 0, 0, 0, 0, 0, 0}},           {418, 1, false, 0, {68, 21, 61, 42, 118, 42, 66, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listColumnWidths(c.width, c.form, c.byDivision, c.windowsClass), c.widths)
        << c.width << " form " << c.form << (c.byDivision ? " by division" : "") << " class " << c.windowsClass;
}

// A plan says whether to show a menu, which commands get a new text (each paired with the id of
// the string) and which commands are deleted. The first half checks the plan made from a row's
// image and flags, the second applies two plans to a parsed menu.
TEST(ContextMenu, TheMenuIsTailoredToTheSelectedRow) {
  using Plan = ContextMenuPlan;
  struct Case {
    // In these cases the language matters for image 7, where command 32821 gets string 32789 for
    // language 1 and 32790 for 0. Image 6 with language 1 has 32821 deleted, just as image 1 does.
    int image, available, notRetired, language;
    Plan plan;
  };
  // Command 32823 gets string 32793 when the section is both available and retired: {1, 1, 0, 0}
  // has the pair, {1, 0, 0, 0} does not. Image 0 yields the default plan, and images 2 and 16
  // leave the text of 32812 alone.
  const Case cases[] = {
      {0, 1, 1, 0, Plan{}},
      {1, 1, 1, 0, Plan{true, {{32812, 32788}}, {32821}}},
      {6, 1, 1, 1, Plan{true, {{32812, 32788}}, {32821}}},
      {15, 1, 1, 0, Plan{true, {{32812, 32788}}, {32821}}},
      {7, 1, 1, 0, Plan{true, {{32812, 32788}, {32821, 32790}}, {}}},
      {7, 1, 1, 1, Plan{true, {{32812, 32788}, {32821, 32789}}, {}}},
      {2, 0, 1, 0, Plan{true, {}, {32821}}},
      {16, 0, 0, 0, Plan{true, {}, {32821}}},
      {1, 1, 0, 0, Plan{true, {{32812, 32788}, {32823, 32793}}, {32821}}},
      {1, 0, 0, 0, Plan{true, {{32812, 32788}}, {32821}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tailorContextMenu(c.image, c.available, c.notRetired, c.language), c.plan) << c.image;

  strings::ResourceBundle bundle;
  // Command 32821 stands both at the top level and inside the nested popup, which lets the
  // deletion be checked at both depths.
  ASSERT_EQ(
      bundle.loadText(
          "32788\t&Edit Section\n32790\tEdit the &French Text\n" "[menu 140]\npopup\tSection\n\titem\t32812\t&Open\n\titem\t32821\tOther &Language\n" "\tseparator\n\tpopup\t&Export\n\t\titem\t32821\tDeep\n\t\titem\t32847\tNative\n\tend\n" "\titem\t32823\t&Retire\nend\n",
          "ZEQResE.strings"),
      0);
  // Image 7, available and retired, asks for three new texts and no deletion, so all five
  // top-level entries remain, counting the separator and the popup. A text whose string is missing
  // keeps the menu's own wording.
  const strings::MenuItem master =
      tailoredContextMenu(*bundle.menu(140), tailorContextMenu(7, 1, 0, 0), bundle.strings());
  ASSERT_EQ(master.items.size(), 5u);
  EXPECT_EQ(master.items[0].text, "&Edit Section");
  EXPECT_EQ(master.items[1].text, "Edit the &French Text");
  EXPECT_EQ(master.items[4].text, "&Retire");  // string 32793 is not in this bundle
  // The plan for image 16 deletes 32821: five entries become four, the popup moves from index 3 to
  // 2, and its two items shrink to 32847 alone.
  const strings::MenuItem plain =
      tailoredContextMenu(*bundle.menu(140), tailorContextMenu(16, 0, 0, 0), bundle.strings());
  ASSERT_EQ(plain.items.size(), 4u);
  EXPECT_EQ(plain.items[0].text, "&Open");
  ASSERT_EQ(plain.items[2].items.size(), 1u);  // deleted inside popups too
  EXPECT_EQ(plain.items[2].items[0].id, 32847);
}

using View = testing::StatusListViewProject;

// formatListColumns makes the captions, finds the number form from the sections present and sizes
// the columns. A column the control refuses costs a notice and its caption, while widths are still
// worked out for all eight.
TEST_F(View, FormattingMakesTheColumnsInTheLanguageAndSizesThemByTheNumbers) {
  add("05100");
  list.refuseColumns = {3};
  CVantorqPView& v = make();
  v.formatListColumns(slot);
  EXPECT_EQ(list.captions,
            (std::vector<std::string>{"Section", "L", "History", "Last Edited", "Pages", "Hdr Date", "Title"}));
  EXPECT_EQ(list.alignments[6], ColumnAlignment::left);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].text, "ZEQPView: Unable to format ListBox 'User ID' column.");
  EXPECT_EQ(filler->numberForm, 1);
  EXPECT_EQ(v.lastListWidth, 576);
  EXPECT_EQ(list.widths, (std::array<int, kListColumns>{68, 21, 61, 42, 118, 42, 66, 158}));

  // French captions; a sub-number widens the Section column; by division 12 more.
  list.captions.clear();
  list.refuseColumns.clear();
  prefs.interfaceLanguage = 1;
  frame.settings[1] = 1;
  SectionFields sub{"051100"};
  sub.suffix1 = 2;
  add(sub);
  // Zeroed so that the 4 read after the call must come from the formatting.
  filler->numberForm = 0;
  v.formatListColumns(slot);
  EXPECT_EQ(list.captions,
            (std::vector<std::string>{"Section", "L", "Histoire", "Usag\xC3\xA9", "Derni\xC3\xA8re modification",
                                      "Pages", "Dat en-t\xC3\xAAte", "Titre"}));
  EXPECT_EQ(filler->numberForm, 4);
  EXPECT_EQ(filler->listByDivision, 1);
  // 80 for form 4 plus 12 for the listing by division.
  EXPECT_EQ(list.widths[0], 92);
  // A new number form found by a refresh re-applies the last width.
  prefs.windowsClass = 4;
  // This makes 100 the last width, which reapplyColumnWidths then shares out again without being
  // given it. Section takes 92, the next column gets the 8 left and the others 0.
  v.sizeListColumns(100);
  v.reapplyColumnWidths();
  EXPECT_EQ(list.widths, (std::array<int, kListColumns>{92, 8, 0, 0, 0, 0, 0, 0}));
}

// onInitialUpdate hands the document's slot to the filler, makes the view the host's current one,
// makes the columns, fills the list and, with the preference set, opens the header window.
TEST_F(View, TheInitialUpdateShowsTheDocumentsSlotAndOpensTheHeaderWindowWhenAsked) {
  add("05100");
  testing::QuietQuestions questions;
  HeadlessWorkspace workspace;
  ProjectDocumentController document(DocumentServices{&store(), nullptr, &context.transactions(), &questions,
                                                      &workspace, nullptr});
  document.slot = slot;
  prefs.AutoOpenHeaderWindow = 1;
  {
    // The filler is declared before the view, so the view, which is given its address, is
    // destroyed first. The document stands outside the block and outlives both.
    ListServices ls{&store(), &prefs, &notices, &titles, {}};
    PFileViewers f(ls, static_cast<ListControlPort*>(&list), &tree);
    ProjectViewOptions options;
    options.document = &document;
    CVantorqPView v(ws, ProjectViewPorts{&list, &host, nullptr, &header, nullptr}, options);
    v.setFiller(&f);
    v.onInitialUpdate();
    EXPECT_EQ(f.slot, slot);
    EXPECT_EQ(host.current, &v);
    EXPECT_NE(v.headerDocument, nullptr);
    EXPECT_EQ(list.rows.size(), 1u);
    EXPECT_EQ(list.captions.size(), 8u);
    document.closeOpenSections();  // walks the filler's rows, which the view handed over
  }
  // The view's end closes its header window.
  EXPECT_EQ(header.log, (std::vector<std::string>{"open", "close"}));
}

// selectRow writes what the row stands for into the filler's selection fields. The context menu
// and the double-click go by these fields later, so a wrong value here would act on the wrong
// section.
TEST_F(View, SelectingARowFillsTheSelectionRecord) {
  frame.settings[1] = 1;
  const SectionHandle plain = add("05100");
  SectionFields retired{"05200"};
  retired.retired = true;
  const SectionHandle old = add(retired);
  const SectionHandle twin1 = add("05300");
  const SectionHandle twin2 = add("05400");
  const SectionHandle master = add("05500", texttype::kStructured, 0);
  // Section numbers start at 1 and the side tables at 0, hence the - 1. Filling both successor
  // words gives the structured section its twin count of 2.
  store().sideTable(master).firstSuccessor[master.section() - 1] = twin1.position();
  store().sideTable(master).secondSuccessor[master.section() - 1] = twin2.position();
  prefs.ViewRetiredSections = 1;
  CVantorqPView& v = shown();

  struct Expect {
    std::string number;
    int image, available, notRetired, twins, division;
    SectionHandle current;
  };
  // A heading carries its division and no section; a section's row carries division -1. The
  // retired section is still available, as the two flags are kept apart.
  const Expect cases[] = {
      {"05 " + kShownBullets, 16, 0, 0, 0, 5, SectionHandle::none()},
      {"05100", 1, 1, 1, 0, -1, plain},
      {"05200", 1, 1, 0, 0, -1, old},
      {"05500", 7, 1, 1, 2, -1, master},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.number);
    ASSERT_EQ(v.selectRow(rowOf(c.number), 1), 1);
    EXPECT_EQ(filler->selectedImage, c.image);
    EXPECT_EQ(filler->sectionAvailable, c.available);
    EXPECT_EQ(filler->notRetired, c.notRetired);
    EXPECT_EQ(filler->twinCount, c.twins);
    EXPECT_EQ(filler->selectedDivision, c.division);
    EXPECT_EQ(filler->currentSection, c.current);
  }
  // A section whose text is out, or a superseded version, is not available.
  store().sideTable(plain).text[plain.section() - 1] = SectionTextOut::memory("x");
  ASSERT_EQ(v.selectRow(rowOf("05100"), 1), 1);
  EXPECT_EQ(filler->sectionAvailable, 0);
  store().sideTable(plain).text[plain.section() - 1].reset();
  // ViewSaveOverSections is set before the refresh so that the superseded version still has a row
  // to be selected.
  store().getSectionRecord(plain)->desc.state = 6;
  prefs.ViewSaveOverSections = 1;
  filler->refreshViewers(0, 0);
  ASSERT_EQ(v.selectRow(rowOf("05100"), 1), 1);
  EXPECT_EQ(filler->sectionAvailable, 0);
  // No row there, or no active view: nothing is selected.
  EXPECT_EQ(v.selectRow(99, 1), 0);
  EXPECT_EQ(filler->selectedImage, 0);
  host.active = nullptr;
  EXPECT_EQ(v.selectRow(rowOf("05100"), 1), 0);
  EXPECT_TRUE(filler->currentSection.isNone());
}

// A selection replaces the header window instead of redrawing it: its place is captured, the old
// window closed, a new one opened and the section drawn. The log pins this order; a capture after
// the close would have no window to read the place from.
TEST_F(View, ASelectedSectionMovesTheTreeAndTheHeaderWindowFollows) {
  const SectionHandle a = add("05100");
  SectionFields external{"X-12"};
  external.kind = 3;
  external.format = 5;
  external.cls = 7;
  external.marks = 0x08;
  const SectionHandle x = add(external);
  CVantorqPView& v = shown();
  v.headerDocument = header.openHeaderWindow(v);
  header.log.clear();

  ASSERT_EQ(v.selectRow(rowOf("05100"), 2), 1);
  // The selected tree item must sit directly below the root's first child, not be that child
  // itself.
  EXPECT_EQ(tree.at(tree.selected).parent, tree.children(filler->treeRoot())[0]);
  // The reopened window shows the section selected.
  EXPECT_EQ(header.log, (std::vector<std::string>{"capture", "close", "open", "draw " + std::to_string(a.value),
                                                  "dump " + std::to_string(a.value) + " 1"}));
  EXPECT_EQ(v.headerWindowPlace, header.place);
  EXPECT_EQ(v.headerWindowReopened, 1);
  EXPECT_EQ(host.activated, 1);

  // An external section reopens the window without capturing it or describing a layout.
  header.log.clear();
  ASSERT_EQ(v.selectRow(rowOf("X-12"), 1), 1);
  // An external-file section has no header to show.
  EXPECT_EQ(header.log, (std::vector<std::string>{"close", "open"}));
  EXPECT_EQ(filler->currentSection, x);

  // Without a header window nothing opens; the layout is still described.
  header.log.clear();
  v.headerDocument = nullptr;
  // With TrackListToTree off, the tree's selection has to stay at the 0 set on the next line.
  prefs.TrackListToTree = 0;
  tree.selected = 0;
  ASSERT_EQ(v.selectRow(rowOf("05100"), 1), 1);
  // The dump's last number is 0 here and was 1 above, in step with headerWindowReopened.
  EXPECT_EQ(header.log, (std::vector<std::string>{"dump " + std::to_string(a.value) + " 0"}));
  EXPECT_EQ(v.headerWindowReopened, 0);
  EXPECT_EQ(tree.selected, 0);
}

TEST_F(View, DivisionSelectionsSelectTheirSections) {
  frame.settings[1] = 1;
  // 50100 and 491000 are the two that end up under the unknown heading below. Six-digit numbers
  // are shown spaced, as 49 10 00, so expectations must use that form.
  for (const char* n : {"05100", "051100", "06100", "50100", "491000"}) add(n);
  SectionFields retired{"05300"};
  retired.retired = true;
  // 05300 turns up in none of the expected selections: a retired section has no row unless
  // ViewRetiredSections is set.
  add(retired);
  add("05400", texttype::kStructured, 0);
  SectionFields external{"X-12"};
  external.kind = 3;
  external.format = 5;
  external.cls = 7;
  external.marks = 0x08;
  add(external);
  CVantorqPView& v = shown();

  // The heading is selected beforehand and stays selected beside its sections. The message leaves
  // it out of the count: four rows, 3 sections.
  list.selectOnly({rowOf("05 " + kShownBullets)});
  v.selectDivisionRows(5);
  EXPECT_EQ(selectedNumbers(), (std::vector<std::string>{"05 " + kShownBullets, "05 11 00", "05100", "05400"}));
  EXPECT_EQ(status.back(), "3 section(s) selected");

  // Starting from an empty selection, the heading is not added; only the sections below it are.
  list.selectOnly({});
  v.selectDivisionRows(kUnknownDivision);
  EXPECT_EQ(selectedNumbers(), (std::vector<std::string>{"49 10 00", "50100"}));
  // They are the rows right below the heading a click on it selects them from.
  const int unknown = rowOf("?? " + kShownBullets);
  EXPECT_EQ(list.selectedRows(), (std::vector<int>{unknown + 1, unknown + 2}));
  list.selectOnly({});
  v.selectDivisionRows(kExternalDivision);
  EXPECT_EQ(selectedNumbers(), std::vector<std::string>{"X-12"});
  // Everything: the ordinary sections, not the structured or external ones or headings.
  list.selectOnly({0, 1});
  v.selectDivisionRows(-1);
  EXPECT_EQ(selectedNumbers(), (std::vector<std::string>{"05 11 00", "05100", "06100", "49 10 00", "50100"}));
  EXPECT_EQ(status.back(), "5 section(s) selected");
  EXPECT_TRUE(v.hasSeveralSelected());
  // isSectionSelectable returns a count, not a yes or no. The second argument receives the handles
  // and may be null when only the number is wanted.
  EXPECT_EQ(v.isSectionSelectable(false, nullptr), 5);
}

TEST_F(View, CountingTheSelectedSectionsSkipsHeadingsAndWithAvailabilityTheBusyOnes) {
  frame.settings[1] = 1;
  const SectionHandle a = add("05100");
  const SectionHandle b = add("05200");
  const SectionHandle c = add("05300");
  CVantorqPView& v = shown();
  list.selectOnly({0, 1, 2, 3});
  // b now has its text out and c is a superseded version, so a alone counts when availability is
  // asked for. The list is not refreshed, so c keeps its row and still counts in the plain call.
  store().sideTable(b).text[b.section() - 1] = SectionTextOut::dataFile("/tmp/x");
  store().getSectionRecord(c)->desc.state = 6;
  std::vector<SectionHandle> out;
  EXPECT_EQ(v.isSectionSelectable(false, &out), 3);
  EXPECT_EQ(out, (std::vector<SectionHandle>{a, b, c}));
  out.clear();
  EXPECT_EQ(v.isSectionSelectable(true, &out), 1);
  EXPECT_EQ(out, std::vector<SectionHandle>{a});
  list.selectOnly({0});
  EXPECT_FALSE(v.hasSeveralSelected());
  EXPECT_EQ(v.isSectionSelectable(false, nullptr), 0);
  // The row selection operation.
  EXPECT_EQ(v.selectSectionRow(c), 1);
  EXPECT_EQ(list.selectedRows(), (std::vector<int>{0, 3}));
  EXPECT_EQ(v.selectSectionRow(SectionHandle::none()), 1);
  EXPECT_TRUE(list.selectedRows().empty());
  EXPECT_EQ(v.selectSectionRow(SectionHandle::make(slot, 1, 30)), 0);
  // Picks a slot number other than this project's, whichever slot the project got.
  EXPECT_EQ(v.selectSectionRow(SectionHandle::make(slot == 1 ? 2 : 1, 1, 1)), 0);
}

// The view keeps its own record of the selected rows, so a change that bypassed it would leave the
// record stale. Each step changes the list in one way, by the user or by the program, and record
// and list must agree after it.
TEST_F(View, ItsRecordOfTheSelectionFollowsEveryChangeOfTheList) {
  frame.settings[1] = 1;
  const SectionHandle first = add("05100");
  add("05200");
  const SectionHandle picked = add("05300");
  add("06100");
  add("06200");
  CVantorqPView& v = shown();
  const std::string heading05 = "05 " + kShownBullets;
  // Runs when a step acts and not when the table is built, because refills and sorts move the
  // rows.
  const auto rows = [&](std::initializer_list<const char*> numbers) {
    std::vector<int> out;
    for (const char* n : numbers) out.push_back(rowOf(n));
    return out;
  };
  using Numbers = std::vector<std::string>;
  struct Step {
    const char* what;
    std::function<void()> act;
    std::optional<Numbers> selected;  // none: the rows' numbers follow the sort
  };
  const Step steps[] = {
      {"the user selects a row", [&] { list.selectOnly(rows({"05200"})); }, Numbers{"05200"}},
      {"and adds another", [&] { list.selectOnly(rows({"05200", "06100"})); }, Numbers{"05200", "06100"}},
      {"and leaves one of them", [&] { list.selectOnly(rows({"06100"})); }, Numbers{"06100"}},
      {"a click on a heading selects its division", [&] { leftClick(rowOf(heading05)); },
       Numbers{heading05, "05100", "05200", "05300"}},
      {"Ctrl+A selects every section",
       [&] {
         v.onKeyDown(ListKey::control);
         v.onKeyUp(ListKey::letterA);
       },
       Numbers{"05100", "05200", "05300", "06100", "06200"}},
      {"the user deselects everything", [&] { list.selectOnly({}); }, Numbers{}},
      {"the program picks a section", [&] { filler->selectListItem(picked); }, Numbers{"05300"}},
      {"a refill selects it again", [&] { filler->refreshViewers(0, 0); }, Numbers{"05300"}},
      {"a section above it leaves the list",
       [&] {
         // The rows begin with heading 05, 05100, 05200, 05300, so the picked section is in row 3
         // and moves to row 2 once 05100 is gone. A record that kept the old number would now
         // point at the heading of division 06.
         const int before = list.rowCount();
         store().getSectionRecord(first)->edit.set(2020, 1, 1, 0, 0, 0);  // retired: not listed
         filler->refreshViewers(0, 0);
         EXPECT_EQ(list.rowCount(), before - 1);
       },
       Numbers{"05300"}},
      {"a sort by another column", [&] { v.onColumnClick(kTitleColumn); }, Numbers{"05300"}},
      {"the user's rows after the sort", [&] { list.selectOnly({0, 1, 2}); }, std::nullopt},
  };
  // Reset after the list is filled, so the final check covers the steps alone.
  list.selectionReads = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    Numbers recorded;
    // Recorded row numbers are turned into section numbers through the list's present contents, so
    // a stale one shows up as a wrong section; at() throws if it lies past the end.
    for (int row : v.selection().rows())
      recorded.push_back(list.rows.at(static_cast<std::size_t>(row)).row.texts[kSectionColumn]);
    EXPECT_EQ(recorded, selectedNumbers());
    const Numbers expected = step.selected.value_or(selectedNumbers());
    EXPECT_EQ(selectedNumbers(), expected);
    // A heading is a selected row but no section: after the click on division 5 there are four
    // rows and three sections.
    const auto sections =
        std::count_if(expected.begin(), expected.end(), [&](const std::string& n) { return n != heading05; });
    EXPECT_EQ(v.isSectionSelectable(false, nullptr), sections);
    EXPECT_EQ(v.hasSeveralSelected(), expected.size() >= 2);
  }
  // The view never asks the control row by row.
  EXPECT_EQ(list.selectionReads, 0);
}

// onRightButtonDown returns whether the press goes on to the list. The rows are 0 heading 05, 1
// 05100, 2 05200, 3 heading 06 and 4 06100.
TEST_F(View, MouseButtonsSelectRowsAndOnlyPressesOnRowsGoToTheList) {
  frame.settings[1] = 1;
  add("05100");
  add("05200");
  add("06100");
  CVantorqPView& v = shown();
  // Right press outside the rows: nothing changes and the list does not see it.
  list.selectOnly({1});
  v.lastRightClick = {1, 2};
  EXPECT_FALSE(v.onRightButtonDown({5, 10000}));
  EXPECT_EQ(v.lastRightClick, (ListPoint{1, 2}));
  EXPECT_EQ(list.selectedRows(), std::vector<int>{1});
  EXPECT_TRUE(v.onRightButtonDown(RecordingListControl::rowPoint(4)));
  EXPECT_EQ(v.lastRightClick, RecordingListControl::rowPoint(4));
  // The middle number of a handle is the store's own division table, not the leading digits of the
  // section number. 06100 was added third, so it is table 1, section 3.
  EXPECT_EQ(filler->currentSection, SectionHandle::make(slot, 1, 3));

  // A left click on a heading selects its division.
  leftClick(rowOf("05 " + kShownBullets));
  EXPECT_EQ(selectedNumbers(), (std::vector<std::string>{"05 " + kShownBullets, "05100", "05200"}));
  EXPECT_EQ(status.back(), "2 section(s) selected");
  leftClick(rowOf("06100"));
  EXPECT_EQ(selectedNumbers(), std::vector<std::string>{"06100"});
  EXPECT_EQ(status.back(), "1 section(s) selected");
  // A click beside the rows after a heading selects no division again.
  leftClick(rowOf("06 " + kShownBullets));
  // Taken after the heading click, so an equal size later means the click beside the rows told
  // nothing.
  const std::size_t messages = status.size();
  leftClick(-1);
  EXPECT_TRUE(list.selectedRows().empty());
  EXPECT_EQ(status.size(), messages);
  // While no drag runs the mouse moves nothing.
  v.onMouseMove({3, 4}, {100, 200});
  EXPECT_TRUE(drag.moves.empty());
  drag.inProgress = true;
  v.onMouseMove({3, 4}, {100, 200});
  // The image goes 5 left and 4 up from the second point, {100, 200}. Subtracting the first point
  // would give 97 and not 95.
  EXPECT_EQ(drag.moves, (std::vector<ListPoint>{{95, 196}}));
}

// In these cases only format 1 with twins can be refused. A single twin lets the section open if
// its language differs from the project's: a French twin with language 0, or another with language
// 1. With both words set it is refused, and format 0 opens whatever the twins are.
TEST_F(View, DoubleClicksOpenTheSectionOrSayWhichTwinToUse) {
  struct Case {
    int twins;  // 0, 1 (first word), 2 (second word alone), 3 (both)
    bool twinFrench;
    std::uint8_t projectLanguage;
    std::int32_t format;
    bool opens;
  };
  const Case cases[] = {
      {0, false, 0, 1, true}, {1, true, 0, 1, true},  {1, false, 0, 1, false}, {1, true, 1, 1, false},
      {1, false, 1, 1, true}, {2, true, 0, 1, true},  {2, false, 0, 1, false}, {3, true, 0, 1, false},
      {3, true, 0, 0, true},  {1, false, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    // A fresh project for each case makes 05100 the first section again, which the index 0 into
    // the successor tables below relies on.
    newProject();
    store().slot(slot).header->language = c.projectLanguage;
    const SectionHandle s = add("05100", c.format, c.format == 1 ? 0 : 3);
    SectionFields twinFields{"05200"};
    // The lowest bit is what tells a French twin from another here: 0x81 against 0x80.
    twinFields.languageFlags = c.twinFrench ? 0x81 : 0x80;
    const SectionHandle twin = add(twinFields);
    const SectionHandle other = add("05300");
    // The successor words hold positions, not whole handles. Kind 2 leaves the first word empty,
    // so the twin has to be found from the second alone.
    auto& side = store().sideTable(s);
    if (c.twins == 1 || c.twins == 3) side.firstSuccessor[0] = twin.position();
    if (c.twins == 2) side.secondSuccessor[0] = twin.position();
    if (c.twins == 3) side.secondSuccessor[0] = other.position();
    editor.log.clear();
    CVantorqPView& v = shown();
    // What the double-click says, not the new window's first word.
    status.clear();
    ASSERT_EQ(v.selectRow(rowOf("05100"), 1), 1);
    v.onDoubleClick();
    if (c.opens) {
      EXPECT_EQ(editor.log, std::vector<std::string>{"open " + std::to_string(s.value) + " 0 2"});
      EXPECT_TRUE(status.empty());
    } else {
      EXPECT_TRUE(editor.log.empty());
      EXPECT_EQ(status, std::vector<std::string>{"string 177"});
    }
  }
  // An external section goes to its own editing; nothing without a current section.
  newProject();
  SectionFields external{"X-12"};
  external.kind = 3;
  external.format = 5;
  external.cls = 7;
  external.marks = 0x08;
  const SectionHandle x = add(external);
  editor.log.clear();
  CVantorqPView& v = shown();
  // No row has been selected in this new view yet, so the double-click finds no current section
  // and must leave the editor alone.
  v.onDoubleClick();
  EXPECT_TRUE(editor.log.empty());
  ASSERT_EQ(v.selectRow(0, 1), 1);
  v.onDoubleClick();
  EXPECT_EQ(editor.log, std::vector<std::string>{"external " + std::to_string(x.value)});
}

// Everything is selected when A is released while ctrlDown is set. That release clears the flag,
// and so does releasing Control, so each select-all needs a new press of Control.
TEST_F(View, KeysSelectEverythingOrFollowTheArrows) {
  frame.settings[1] = 1;
  add("05100");
  add("05200", texttype::kStructured, 0);
  add("06100");
  CVantorqPView& v = shown();
  // "A" alone, or with Control released before it, selects nothing.
  v.onKeyUp(ListKey::letterA);
  EXPECT_TRUE(list.selectedRows().empty());
  v.onKeyDown(ListKey::control);
  v.onKeyUp(ListKey::control);
  v.onKeyUp(ListKey::letterA);
  EXPECT_TRUE(list.selectedRows().empty());
  v.onKeyDown(ListKey::control);
  EXPECT_EQ(v.ctrlDown, 1);
  v.onKeyUp(ListKey::letterA);
  // The structured 05200 is left out, as it is by selectDivisionRows(-1).
  EXPECT_EQ(selectedNumbers(), (std::vector<std::string>{"05100", "06100"}));
  EXPECT_EQ(v.ctrlDown, 0);

  // The arrow keys make the selected row current (the list moved it on key-down).
  list.selectOnly({rowOf("06100")});
  v.onKeyUp(ListKey::down);
  EXPECT_EQ(filler->currentSection, SectionHandle::make(slot, 1, 3));
  list.selectOnly({rowOf("05 " + kShownBullets)});
  v.onKeyUp(ListKey::up);
  EXPECT_EQ(filler->selectedDivision, 5);
  EXPECT_EQ(selectedNumbers(), (std::vector<std::string>{"05 " + kShownBullets, "05100", "05200"}));
  // The keypad's arrows are not the arrow keys.
  list.selectOnly({rowOf("06100")});
  v.onKeyUp(ListKey::keypadDown);
  v.onKeyUp(ListKey::keypadUp);
  EXPECT_EQ(filler->selectedDivision, 5);
}

// A re-sort changes the row numbers, so the section is carried over by its handle and selected
// again wherever it lands: 06100 moves to row 0 because Aluminium sorts before Zinc. Sorted by
// title, the list has no headings.
TEST_F(View, AColumnClickResortsAndKeepsTheSectionSelectedInListAndTree) {
  frame.settings[1] = 1;
  SectionFields b{"05100"};
  b.title = "Zinc";
  add(b);
  SectionFields a{"06100"};
  a.title = "Aluminium";
  const SectionHandle h = add(a);
  CVantorqPView& v = shown();
  list.selectOnly({rowOf("06100")});
  v.onColumnClick(kTitleColumn);
  EXPECT_EQ(list.column(kSectionColumn), (std::vector<std::string>{"06100", "05100"}));
  EXPECT_EQ(list.selectedRows(), std::vector<int>{0});
  EXPECT_EQ(filler->selectedSection, h);
  EXPECT_NE(tree.selected, 0);
  // With a heading selected no section is chosen again; the one selected before stays.
  v.onColumnClick(kSectionColumn);
  list.selectOnly({rowOf("05 " + kShownBullets)});
  v.onColumnClick(kPagesColumn);
  EXPECT_EQ(selectedNumbers(), std::vector<std::string>{"06100"});
  // Here the list and the handle differ: the row of 06100 is selected while selectedSection is
  // none, so one cannot be taken for the other.
  EXPECT_TRUE(filler->selectedSection.isNone());
}

// onContextMenu builds its plan from the record that selectRow left. Without a record the plan
// says not to show a menu and the list's selection is untouched.
TEST_F(View, TheContextMenuSelectsAHeadingsDivisionAndIsTailoredToTheRecord) {
  frame.settings[1] = 1;
  add("05100");
  add("05200", texttype::kStructured, 0);
  CVantorqPView& v = shown();
  EXPECT_FALSE(v.onContextMenu().show);  // nothing selected yet
  EXPECT_TRUE(list.selectedRows().empty());
  ASSERT_EQ(v.selectRow(rowOf("05 " + kShownBullets), 2), 1);
  // Leaves just the heading selected, so the division's rows found afterwards must have been
  // selected by onContextMenu.
  list.selectOnly({0});
  const ContextMenuPlan heading = v.onContextMenu();
  EXPECT_EQ(selectedNumbers(), (std::vector<std::string>{"05 " + kShownBullets, "05100", "05200"}));
  EXPECT_EQ(heading, tailorContextMenu(16, 0, 0, 0));
  ASSERT_EQ(v.selectRow(rowOf("05200"), 2), 1);
  EXPECT_EQ(v.onContextMenu(), tailorContextMenu(7, 1, 1, 0));
  EXPECT_GE(host.activated, 2);
}

// Sets the stage for a drop: a second project in the slot named by source holds the marked section
// 07100, the shown project holds 05100, and the drag double reports a drag from that slot. A left
// click in these tests is therefore the drop.
class Drop : public View {
 protected:
  Drop() {
    // EXPECT and not ASSERT, since GoogleTest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(store().createProjectSlot(0, source, 0, 0, dir / "source.spp", true), 0);
    SectionDescription d;
    section_number::setShortNumber(d, "07100");
    d.state = 3;
    EXPECT_EQ(store().addSectionWithText(source, d, "text\r\n", copied, nullptr, nullptr), 0);
    // The call above fills in copied. It is the first section of its project, so its mark is at
    // index 0; the mark is what selects it for the copy.
    store().sideTable(copied).marks[0] = 1;
    add("05100");
    shown();
    drag.inProgress = true;
    drag.source = source;
  }
  int source = 0;
  SectionHandle copied;
};

// The click lands beside the rows and still counts as a drop. The new row shows that the list was
// refreshed, and kind 0 that no transaction is left open.
TEST_F(Drop, ADropCopiesTheMarkedSectionsAndRefreshes) {
  leftClick(-1);
  EXPECT_EQ(list.column(kSectionColumn), (std::vector<std::string>{"05100", "07100"}));
  EXPECT_EQ(drag.ended, 1);
  EXPECT_EQ(status.back(), "1 section(s) copied");
  EXPECT_EQ(context.transactions().kind, 0);
  EXPECT_TRUE(notices.shown.empty());
}

// A drop made while a transaction is open works inside it. Kind 5 and scope 1 must survive, so
// that whoever opened the transaction can still end it.
TEST_F(Drop, ADropInsideAnotherOperationLeavesItsTransactionAlone) {
  context.transactions().kind = 5;
  context.transactions().scope = 1;
  leftClick(0);
  EXPECT_EQ(list.rows.size(), 2u);
  EXPECT_EQ(context.transactions().kind, 5);
  EXPECT_EQ(context.transactions().scope, 1);
  EXPECT_EQ(status.back(), "1 section(s) copied");  // on a row too
}

TEST_F(Drop, AFullProjectOrAnotherFailureIsToldAndNothingIsRefreshed) {
  // t.count is the newest division. Setting its section count to the maximum makes it look full
  // without storing anything, and the copy then ends in notice 213.
  for (int d = 0; d < kMaxDivisions; ++d) {
    ASSERT_EQ(store().addDivision(slot), 0);
    DivisionTable& t = *store().slot(slot).divisions;
    t.record(t.count).count = kSectionsPerDivision;
  }
  // list.cleared goes up with each refill, so an unchanged number means the list was not
  // refreshed.
  const int cleared = list.cleared;
  leftClick(-1);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, 213);
  EXPECT_EQ(list.cleared, cleared);
  EXPECT_EQ(status.back(), "0 section(s) copied");

  drag.inProgress = true;
  drag.source = 8;  // a slot with no project
  leftClick(-1);
  // A failure other than lack of room is told as text with the return code, -33 for this empty
  // slot, in place of a string id.
  ASSERT_EQ(notices.shown.size(), 2u);
  EXPECT_EQ(notices.shown[1].text,
            "CVantorqPView::OnLButtonDown::copySelectedSectionsToProject - error copying sections, rc=-33");
  EXPECT_EQ(list.cleared, cleared);
}

TEST_F(Drop, ADropOnTheListItStartedFromCopiesNothing) {
  // The drag started here, with this project's section marked for the copy.
  drag.source = slot;
  // With the mark set there is something to copy, so the section count staying at 1 shows that the
  // view refuses its own slot as the source.
  store().sideTable(SectionHandle::make(slot, 1, 1)).marks[0] = 1;
  leftClick(-1);
  EXPECT_EQ(list.column(kSectionColumn), std::vector<std::string>{"05100"});
  DivisionTable& t = *store().slot(slot).divisions;
  EXPECT_EQ(t.record(1).count, 1);
  // The drag is ended all the same, and the click goes on as a plain one: the status tells the
  // selection and not a copy.
  EXPECT_EQ(drag.ended, 1);
  EXPECT_EQ(status.back(), "0 section(s) selected");
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(Drop, ADropOnAProjectOpenForReadingOnlyIsRefusedAndCopiesNothing) {
  store().slot(slot).header->readOnly = 1;
  // Confirms that the header flag really makes the slot unwritable; otherwise the checks below
  // would prove nothing.
  ASSERT_FALSE(store().isWritable(slot));
  leftClick(-1);
  EXPECT_EQ(list.column(kSectionColumn), std::vector<std::string>{"05100"});
  EXPECT_EQ(store().slot(slot).divisions->count, 1);
  EXPECT_EQ(store().slot(slot).divisions->record(1).count, 1);
  // A refused drop must still end the drag, or the next click would be taken for a drop again.
  EXPECT_EQ(drag.ended, 1);
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, CVantorqPView::kProjectReadOnlyString);
  ASSERT_EQ(notices.shown[0].args.size(), 1u);
  EXPECT_EQ(notices.shown[0].args[0], "Tower \xC3\xA8");
  EXPECT_EQ(status.back(), "0 section(s) selected");
}

TEST_F(View, TheViewsCommandAndTheWorkspacesRefreshReachTheRightList) {
  add("05100");
  CVantorqPView& v = shown();
  // The view's commands reach the router through activation, so before it the router does not know
  // this one.
  EXPECT_FALSE(router.handles(cmd::kRebuildLinks));
  v.onActivateView(true);
  EXPECT_EQ(host.notified, 1);
  EXPECT_EQ(host.current, &v);
  // The menu's other commands wait for their handlers: disabled.
  EXPECT_FALSE(router.update(cmd::kEdit).enabled);
  // 32839: the links are rebuilt from the entries and the list refilled.
  const SectionHandle newer = add("05200");
  chain(SectionHandle::make(slot, 1, 1), newer);
  const int cleared = list.cleared;
  EXPECT_TRUE(router.run(cmd::kRebuildLinks));
  EXPECT_EQ(store().getSectionBaseCode(SectionHandle::make(slot, 1, 1)), newer.position());
  EXPECT_EQ(list.cleared, cleared + 1);
  EXPECT_EQ(list.rows.size(), 2u);

  // The data side's refresh of a slot: only the view of that slot.
  EXPECT_EQ(views.findProjectView(slot), &v);
  EXPECT_EQ(views.findProjectView(slot + 1), nullptr);
  // No view shows slot + 1, so nothing is refilled.
  views.refreshViewers(slot + 1, 0, 0);
  EXPECT_EQ(list.cleared, cleared + 1);
  // 99 is none of the eight columns: the refill still takes place, but the sort column stays 0.
  views.refreshViewers(slot, 0, 99);
  EXPECT_EQ(list.cleared, cleared + 2);
  EXPECT_EQ(filler->listSortContext.sortColumn, 0);
  // As the data side asks it, through the workspace.
  AppWorkspace workspace;
  workspace.setViews(&views);
  static_cast<WorkspaceCalls&>(workspace).refreshViewers(slot, 1, 0);
  EXPECT_EQ(list.cleared, cleared + 3);

  // Destroying the view has to take it out of both the router and the registry of views, or a
  // later command or refresh would reach a dead object.
  view.reset();
  EXPECT_EQ(router.target(CommandRouter::Level::view), nullptr);
  EXPECT_EQ(views.findProjectView(slot), nullptr);
}

// The project windows share one status bar, so a view tells its selection again when its frame
// comes to the front, unless the bar already shows what it told.
TEST_F(View, TheStatusBarTellsTheSelectionOfTheProjectWindowInFront) {
  add("05100");
  CVantorqPView& first = shown();
  leftClick(rowOf("05100"));
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back(), "1 section(s) selected");

  // A second, empty project comes to the front: its window says nothing is selected.
  int other = 0;
  ASSERT_EQ(store().createProjectSlot(0, other, 0, 0, dir / "empty.spp", true), 0);
  testing::RecordingListControl otherList;
  testing::RecordingTree otherTree;
  testing::FakeFrame otherFrame;
  // Declared outside the block so that the filler outlives the second view, which is given its
  // address.
  std::unique_ptr<PFileViewers> otherFiller = makeFiller(otherList, otherTree, otherFrame);
  ws.parts().bus = &bus;
  ws.parts().strings = &bundle;
  ProjectViewOptions options;
  options.views = &views;
  {
    CVantorqPView second(ws, ProjectViewPorts{&otherList, &host, nullptr, nullptr, nullptr, nullptr}, options);
    second.setFiller(otherFiller.get());
    otherFiller->slot = other;
    second.onInitialUpdate();
    EXPECT_EQ(status.back(), "string " + std::to_string(strings::ids::kIdleMessage));

    // Back to the first window: its own selection again, told once.
    first.onFrameActivated();
    EXPECT_EQ(status.back(), "1 section(s) selected");
    const std::size_t told = status.size();
    first.onFrameActivated();
    EXPECT_EQ(status.size(), told);
    second.onFrameActivated();
    EXPECT_EQ(status.back(), "string " + std::to_string(strings::ids::kIdleMessage));
  }
  // The closed window's status is not the first's: coming back tells the selection.
  first.onFrameActivated();
  EXPECT_EQ(status.back(), "1 section(s) selected");
}

TEST_F(View, ColumnOrderIsSavedFromTheListAndRestoredOnlyWhenItDiffers) {
  CVantorqPView& v = shown();
  list.order = {7, 0, 1, 2, 3, 4, 5, 6};
  v.saveColumnOrder();
  EXPECT_EQ(filler->columnOrder, list.order);
  v.restoreColumnOrder();
  // orderSets counts writes to the control. Saved and shown order are equal here, so none is made.
  EXPECT_EQ(list.orderSets, 0);
  list.order = {0, 1, 2, 3, 4, 5, 6, 7};
  v.restoreColumnOrder();
  EXPECT_EQ(list.order, (std::array<int, kListColumns>{7, 0, 1, 2, 3, 4, 5, 6}));
  // An order the control reports broken is not taken.
  list.order = {0, 0, 1, 2, 3, 4, 5, 6};
  v.saveColumnOrder();
  EXPECT_EQ(filler->columnOrder, (std::array<int, kListColumns>{7, 0, 1, 2, 3, 4, 5, 6}));
}

// The topic is looked up in the folder named like the help file without its ending: the topics
// file maps 135 to a page and anchor, which end up in the last argument of the shell call. The
// .chm file itself is never created here.
TEST_F(View, HelpShowsTheListsTopic) {
  std::filesystem::create_directories(dir / "Help/ZEQTarn");
  // Both streams are temporaries that close at the end of their statement, so the contents are
  // written before onHelp looks for them.
  std::ofstream(dir / "Help/ZEQTarn/topics") << "135\tproject-list.html#topic-135\n";
  std::ofstream(dir / "Help/ZEQTarn/project-list.html") << "<html></html>";
  testing::RecordingShell shell;
  ListServices ls{&store(), &prefs, &notices, nullptr, {}};
  PFileViewers f(ls, static_cast<ListControlPort*>(&list), nullptr);
  // The workspace parts are given the addresses of this string and of help, so both are declared
  // before the view and outlive it.
  const std::string helpFile = dir / "Help/ZEQTarn.chm";
  const HelpServices help{&shell, &bundle, &bus, &notices};
  ws.parts().helpFile = &helpFile;
  ws.parts().help = &help;
  CVantorqPView v(ws, ProjectViewPorts{&list, nullptr, nullptr, nullptr, nullptr});
  EXPECT_EQ(v.onHelp(), 1);
  ASSERT_EQ(shell.calls.size(), 1u);
  ASSERT_FALSE(shell.calls[0].args.empty());
  EXPECT_NE(shell.calls[0].args.back().find("project-list.html#topic-135"), std::string::npos);
}

// The drag object works on the frame's three drag fields: a drag set directly in the frame is seen
// through it, and ending it there clears the frame.
TEST(MainFrameDrag, TheDragStateIsTheMainFramesAndEndsThere) {
  struct Image final : DragImagePort {
    void beginDragImage(ListPoint p) override { begun.push_back(p); }
    void endDragImage() override { ++ended; }
    void moveDragImage(ListPoint p) override { moved.push_back(p); }
    int ended = 0;
    std::vector<ListPoint> moved;
    std::vector<ListPoint> begun;
  } image;
  testing::RecordingNotices notices;
  AppContext context{[&] {
    AppOptions o;
    o.notices = &notices;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  MainFramePorts ports;
  CMainFrame frame(context, ports, nullptr, 0);
  MainFrameCopyDrag drag(frame, &image);
  EXPECT_FALSE(drag.dragInProgress());
  EXPECT_EQ(drag.sourceSlot(), 0);
  frame.dragInProgress = 1;
  frame.dragSourceKind = 3;
  // The handle serves as a carrier for a plain slot number, so a value of 2 reads back as source
  // slot 2.
  frame.dragSectionHandle = SectionHandle(2);
  EXPECT_TRUE(drag.dragInProgress());
  EXPECT_EQ(drag.sourceSlot(), 2);
  EXPECT_EQ(drag.copyFlags(), 3);
  drag.moveDragImage({4, 5});
  EXPECT_EQ(image.moved, (std::vector<ListPoint>{{4, 5}}));
  drag.endDrag();
  EXPECT_EQ(image.ended, 1);
  EXPECT_EQ(frame.dragInProgress, 0);
  EXPECT_EQ(frame.dragSourceKind, 0);
  EXPECT_TRUE(frame.dragSectionHandle.isNone());
  // With no drag in progress a second end does nothing, so the image is not ended twice.
  drag.endDrag();
  EXPECT_EQ(image.ended, 1);

  // A drag begun here carries the source slot in the handle's value.
  drag.beginDrag(7, 3, {40, 50});
  EXPECT_EQ(image.begun, (std::vector<ListPoint>{{40, 50}}));
  EXPECT_TRUE(drag.dragInProgress());
  EXPECT_EQ(drag.sourceSlot(), 3);
  EXPECT_EQ(drag.copyFlags(), 7);
  EXPECT_EQ(frame.dragSectionHandle.value, 3);
}

}  // namespace
}  // namespace zeq::ui
