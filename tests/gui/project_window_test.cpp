// The project window over a project of the fixture sections, opened as the user opens a
// project: its three columns at their initial widths, both forms with the bundle's texts,
// the auto-save state in pane 2, the check boxes' message, the widths across the narrow
// limit, the fixed form rows; the section list and the division tree with the project's
// sections, sorted by a column, a division selected by its heading, the context menu, the
// help, the column order the user drags, the data side's refresh; and screenshots in
// each language.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/project_window/project_frame.hpp"
#include "app/project_window/wx_division_tree.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_font_scale.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/settings_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"
#include "ui/wx_zeq_split.hpp"

#ifndef ZEQ_FIXTURES_DIR
#define ZEQ_FIXTURES_DIR "tests/fixtures"
#endif

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

const std::string kBullets =
    "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";
const std::string kIndent(ui::WxProjectList::kIndentBlanks, ' ');

struct Language {
  const char* name;
  const char* flag;
  int language;
  const char* byDivision;
  const char* structured;
  const char* twoSelected;  // string 153 for two sections
  const char* letter;       // of a native English section
};

class ProjectWindow : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~ProjectWindow() override { settle(); }

  // A project file of the fixture sections, made as the program makes one: its path.
  std::string makeFixtureProject() {
    return makeProject("harbour.spp", 0, 0, [](ZEQPIO& store, int made) {
      store.slot(made).header->setTitle("Harbour Office");
      store.slot(made).headerDirty = 1;
      const struct {
        const char* number;
        const char* title;
        const char* text;  // the fixture whose text the section takes
      } sections[] = {{"011000", "Summary of Work", "011000"},    {"033000", "Cast-in-Place Concrete", "033000"},
                      {"042000", "Unit Masonry", "042000"},       {"092900", "Gypsum Board", "092900"},
                      {"15400", "Plumbing Fixtures", "15400"},    {"031000", "Concrete Forming", "033000"},
                      {"50100", "Waterfront Structures", "15400"}};
      for (const auto& s : sections) {
        SectionDescription d;
        // Six digits, or a number of the five-character numbering.
        if (std::string_view(s.number).size() == 6)
          section_number::parseNumber(d, s.number);
        else
          section_number::setShortNumber(d, s.number);
        d.setTitle(s.title);
        const std::vector<std::uint8_t> bytes =
            testing_support::readBytes(std::string(ZEQ_FIXTURES_DIR) + "/store/" + s.text + ".mas");
        SectionHandle h;
        EXPECT_EQ(store.addSectionWithText(made, d, std::string(bytes.begin(), bytes.end()), h, nullptr, nullptr), 0);
      }
    });
  }

  // The program started on the fixture project (made first, or as the last run left it),
  // in a main window of 1100 x 700.
  ui::WxProjectFrame* openWindow(bool make = true) {
    ui::WxProjectFrame* frame =
        startInProjectWindow({GetParam().flag, make ? makeFixtureProject() : scratch / "harbour.spp"});
    main = app().mainFrame();
    if (!frame) return nullptr;
    const std::vector<ui::WxProjectDocument*> documents = app().documents()->projectDocuments();
    EXPECT_EQ(documents.size(), 1u);
    if (!documents.empty()) slot = documents[0]->controller().slot;
    return frame;
  }

  // Every control of the form that shows has at least the size it asks for and lies inside
  // the form.
  void expectNothingCut(wxWindow& form) {
    const wxRect place = form.GetScreenRect();
    const std::function<void(wxWindow&)> check = [&](wxWindow& w) {
      for (wxWindow* control : w.GetChildren()) {
        if (!control->IsShown()) continue;
        check(*control);
        if (!control->GetChildren().empty()) continue;
        SCOPED_TRACE(control->GetId());
        const wxRect r = control->GetScreenRect();
        EXPECT_GE(r.width, control->GetEffectiveMinSize().x);
        EXPECT_GE(r.height, control->GetEffectiveMinSize().y);
        EXPECT_TRUE(place.Contains(r)) << r.x << "," << r.y << " " << r.width << "x" << r.height << " in " << place.x
                                       << "," << place.y << " " << place.width << "x" << place.height;
      }
    };
    check(form);
  }
  // The widths the columns have on the screen, from their windows.
  std::array<int, 3> columnWidths(ui::WxProjectFrame& frame) {
    ui::WxZEQSplit& s = *frame.splitterWindow(*frame.core().mainSplitter);
    return {s.pane(0, 0)->GetSize().x, s.pane(0, 1)->GetSize().x, s.pane(0, 2)->GetSize().x};
  }
  // A click at a point of `over` (screen): the pointer is there first. What the click does
  // comes in the toolkit's time; the caller waits for it.
  void clickAt(wxWindow& over, wxPoint screen, int button = wxMOUSE_BTN_LEFT) {
    EXPECT_TRUE(movePointer(input, over, screen));
    input.MouseClick(button);
  }
  void click(wxWindow* w, int dx = -1, int dy = -1) {
    const wxRect r = w->GetScreenRect();
    clickAt(*w, {r.x + (dx < 0 ? r.width / 2 : dx), r.y + (dy < 0 ? r.height / 2 : dy)});
  }
  // Drags from a point of `w` (its own coordinates) by (dx, dy), each step of the pointer
  // handled before the next, and the release before the drag is over.
  void drag(wxWindow* w, wxPoint from, int dx, int dy) {
    const wxPoint at = w->ClientToScreen(from);
    EXPECT_TRUE(movePointer(input, *w, at));
    input.MouseDown();
    for (int step = 1; step <= 4; ++step)
      EXPECT_TRUE(movePointer(input, {at.x + dx * step / 4, at.y + dy * step / 4})) << step;
    input.MouseUp();
    EXPECT_TRUE(inputHandled(input));
  }
  // Sets the main window so that the project window's client area becomes `width` wide.
  bool resizeTo(ui::WxProjectFrame& frame, int width) {
    const int extra = main->GetSize().x - frame.GetClientSize().x;
    main->SetSize(main->GetPosition().x, main->GetPosition().y, width + extra, main->GetSize().y);
    return pumpUntil([&] { return frame.GetClientSize().x == width; });
  }

  // ---- The section list ----
  static ui::WxProjectList& listOf(ui::WxProjectFrame& frame) { return *frame.listView()->list(); }
  static ui::PFileViewers& fillerOf(ui::WxProjectFrame& frame) { return *frame.core().viewers; }
  // A column of every row as the list shows it.
  static std::vector<std::string> shown(ui::WxProjectList& list, int column) {
    std::vector<std::string> out;
    for (int row = 0; row < list.rowCount(); ++row) out.push_back(utf8(list.shownText(row, column)));
    return out;
  }
  static int rowShowing(ui::WxProjectList& list, const std::string& section) {
    for (int row = 0; row < list.rowCount(); ++row)
      if (utf8(list.shownText(row, ui::kSectionColumn)) == section) return row;
    return -1;
  }
  static std::vector<int> selectedRows(ui::WxProjectList& list) {
    std::vector<int> out;
    for (int row = 0; row < list.rowCount(); ++row)
      if (list.isRowSelected(row)) out.push_back(row);
    return out;
  }
  // Clicks a row in its first column.
  void clickRow(ui::WxProjectList& list, int row, int button = wxMOUSE_BTN_LEFT) {
    const wxRect r = list.rowScreenRect(row);
    clickAt(list, {r.x + 30, r.y + r.height / 2}, button);
  }
  // The middle of a column's header on the screen; a column beyond the list's right edge
  // is scrolled into view first, which puts its right edge at the list's.
  static wxPoint headerPoint(ui::WxProjectList& list, int column) {
    int x = 0;
    for (int c : list.columnOrder()) {
      if (c == column) break;
      x += list.shownWidth(c);
    }
    const int width = list.shownWidth(column);
    const int top = list.rowCount() > 0 ? list.ScreenToClient(list.rowScreenRect(0).GetPosition()).y : 20;
    if (x + width > list.GetClientSize().x) {
      for (unsigned int i = 0; i < list.GetColumnCount(); ++i)
        if (ui::WxProjectList::listColumnOf(list.GetColumn(i)) == column)
          list.EnsureVisible(list.GetTopItem(), list.GetColumn(i));
      // The list scrolls at its next layout.
      EXPECT_TRUE(settle());
      EXPECT_TRUE(drawn());
      x = list.GetClientSize().x - width;
    }
    return list.ClientToScreen(wxPoint(x + width / 2, top / 2));
  }

  // ---- The division tree ----
  static std::vector<wxTreeItemId> children(const wxTreeCtrl& tree, const wxTreeItemId& parent) {
    std::vector<wxTreeItemId> out;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = tree.GetFirstChild(parent, cookie); i.IsOk(); i = tree.GetNextChild(parent, cookie))
      out.push_back(i);
    return out;
  }

  ui::WxMainFrame* main = nullptr;
  int slot = 0;
  wxUIActionSimulator input;
};

TEST_P(ProjectWindow, ShowsItsColumnsFormsAndAutoSaveStateAndKeepsTheRulesAsItIsResized) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = openWindow();
  ASSERT_NE(frame, nullptr);
  ui::CChildPFrm& core = frame->core();
  ui::WxZEQSplit& mainSplit = *frame->splitterWindow(*core.mainSplitter);
  const int sash = mainSplit.sashSize();

  // The three columns at the widths the frame's width gives, those of the layout font in
  // the running one.
  const ui::FontScale scale = ui::measuredFontScale(frame->listView()->list());
  const int w = frame->GetClientSize().x;
  const int list = std::min(w - 5, scale(ui::kMaximumListColumn));
  const int tree = std::max((w - list) / 5, ui::kMinimumColumn);
  EXPECT_EQ(columnWidths(*frame), (std::array<int, 3>{list, tree, w - list - tree - 2 * sash}));
  EXPECT_EQ(frame->listColumnsWidth(), list);
  EXPECT_EQ(core.activeViewKind(), ui::PaneKind::projectList);
  EXPECT_EQ(ui::WxProjectFrame::activeIn(main), frame);

  // Both forms, their texts from the bundle, nothing cut: each control gets at least the
  // size it asks for and lies inside its form.
  ui::WxListForm* form = frame->listFormWindow();
  ASSERT_NE(form, nullptr);
  auto* byDivision = dynamic_cast<wxCheckBox*>(form->FindWindow(1314));
  auto* structured = dynamic_cast<wxCheckBox*>(form->FindWindow(1313));
  auto* count = dynamic_cast<wxTextCtrl*>(form->FindWindow(1316));
  ASSERT_TRUE(byDivision && structured && count);
  EXPECT_EQ(utf8(byDivision->GetLabel()), language.byDivision);
  EXPECT_EQ(utf8(structured->GetLabel()), language.structured);
  const SystemPreferences& prefs = app().context()->sysio()->prefs;
  EXPECT_EQ(byDivision->GetValue(), prefs.ViewSectionListByDivision != 0);
  EXPECT_EQ(structured->GetValue(), prefs.ViewStructuredSections != 0);
  EXPECT_FALSE(count->IsEditable());
  expectNothingCut(*form);
  for (wxWindow* control : {static_cast<wxWindow*>(count), form->FindWindow(1315)})
    EXPECT_TRUE(control->IsShownOnScreen()) << control->GetId();
  wxWindow* treeForm = frame->paneWindow(ui::PaneKind::treeForm);
  const int formHeight = form->GetSize().y;
  EXPECT_GE(formHeight, form->GetBestSize().y);
  EXPECT_EQ(treeForm->GetSize().y, formHeight);
  EXPECT_TRUE(treeForm->IsShownOnScreen());
  // The form rows have thin bars: the pane below a form begins one pixel under it, and a
  // border of two goes round the column. The columns keep the toolkit's sash.
  ui::WxZEQSplit& listColumn = *frame->splitterWindow(*core.listColumnSplitter);
  ui::WxZEQSplit& treeColumn = *frame->splitterWindow(*core.treeColumnSplitter);
  for (ui::WxZEQSplit* column : {&listColumn, &treeColumn}) {
    EXPECT_EQ(column->sashSize(), 1);
    EXPECT_EQ(column->borderSize(), 2);
    wxWindow* upper = column->pane(0, 0);
    wxWindow* lower = column->pane(1, 0);
    EXPECT_EQ(upper->GetPosition(), wxPoint(2, 2));
    EXPECT_EQ(upper->GetSize().y, formHeight);
    EXPECT_EQ(column->sashPosition(0), 2 + formHeight);
    EXPECT_EQ(lower->GetPosition(), wxPoint(2, 2 + formHeight + 1));
    EXPECT_EQ(lower->GetSize().x, column->window()->GetClientSize().x - 4);
  }
  EXPECT_GT(sash, 1);

  // The tree: the viewer column gets its width, and pane 2 the project's auto-save state.
  const std::string autoSave =
      ui::CChildPFrm::autoSaveText(app().context()->store().slot(slot).autoSave != 0, language.language);
  // Where the tree shows: its column is a fifth of what the list leaves.
  click(frame->paneWindow(ui::PaneKind::divisionTree), 10);
  pumpUntilPasses([&] {
    EXPECT_EQ(core.activeViewKind(), ui::PaneKind::divisionTree);
    EXPECT_EQ(utf8(main->paneText(2)), autoSave);
    const std::array<int, 3> now = columnWidths(*frame);
    EXPECT_EQ(now[2], w - now[0] - now[1] - 2 * sash);
    EXPECT_EQ(now[1], std::max(tree, scale(ui::kTreeColumnWidth)));
  });
  const std::array<int, 3> widened = columnWidths(*frame);
  // The list's column keeps what the tree and the viewer leave: a column narrower than
  // the form shows part of it (the count group goes first), wide enough it shows it all.
  if (widened[0] >= form->GetBestSize().x) expectNothingCut(*form);
  EXPECT_FALSE(saveWindowShot(main, std::string("project-window-tree-") + language.name).empty());

  // A check box: its setting goes to the main frame at once, and the list becomes active.
  std::vector<messages::SettingChange> sent;
  messages::MessageBus& bus = app().context()->messages();
  bus.setHandler(messages::kProjectSettingChanged, [&](const messages::Message& m) -> std::intptr_t {
    if (const auto* c = std::get_if<messages::SettingChange>(&m.payload)) sent.push_back(*c);
    return 0;
  });
  const bool wasChecked = byDivision->GetValue();
  click(byDivision, 8);
  // One setting sent, and nothing after it once the click is handled.
  EXPECT_TRUE(pumpUntil([&] { return !sent.empty(); }));
  EXPECT_TRUE(inputHandled(input));
  bus.setHandler(messages::kProjectSettingChanged, {});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].index, 1);
  EXPECT_EQ(sent[0].value, wasChecked ? 0 : 1);
  pumpUntilPasses([&] {
    EXPECT_EQ(core.activeViewKind(), ui::PaneKind::projectList);
    EXPECT_EQ(utf8(main->paneText(2)), "");
  });
  // The count field shows what the main frame hands the frame.
  core.showCountText("****");
  EXPECT_EQ(utf8(count->GetValue()), "****");
  EXPECT_FALSE(saveWindowShot(main, std::string("project-window-") + language.name).empty());

  // Across the narrow limit: fifths up to 596 (scaled), the list widened again above it.
  const int narrow = scale(560);
  ASSERT_TRUE(resizeTo(*frame, narrow));
  EXPECT_TRUE(pumpUntil([&] { return columnWidths(*frame)[0] == 2 * narrow / 5; }));
  EXPECT_EQ(columnWidths(*frame)[1], narrow / 5);
  EXPECT_EQ(frame->listColumnsWidth(), 2 * narrow / 5);
  expectNothingCut(*form);
  EXPECT_FALSE(saveWindowShot(main, std::string("project-window-narrow-") + language.name).empty());
  const int wide = scale(900);
  const int widest = scale(ui::kMaximumListColumn);
  ASSERT_TRUE(resizeTo(*frame, wide));
  EXPECT_TRUE(pumpUntil([&] { return columnWidths(*frame)[0] == widest; }));
  EXPECT_EQ(columnWidths(*frame)[1], (wide - widest) / 5);
  EXPECT_EQ(frame->listColumnsWidth(), widest);

  // The forms keep their height through the resizes and a drag of their bar, which the
  // drag reaches, thin as it is.
  EXPECT_EQ(form->GetSize().y, formHeight);
  int barDrags = 0;
  listColumn.window()->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [&](wxSplitterEvent& e) {
    if (e.GetEventObject() == listColumn.window()) ++barDrags;
    e.Skip();
  });
  drag(listColumn.window(), wxPoint(100, listColumn.sashPosition(0)), 0, 60);
  EXPECT_TRUE(pumpUntil([&] { return barDrags >= 1; }));
  EXPECT_TRUE(pumpUntil([&] { return form->GetSize().y == formHeight; }));

  // A drag of column 0 sizes the list's columns to the new width.
  drag(mainSplit.window(), wxPoint(columnWidths(*frame)[0] + sash / 2, 200), -120, 0);
  EXPECT_TRUE(pumpUntil([&] { return columnWidths(*frame)[0] == widest - 120; })) << columnWidths(*frame)[0];
  EXPECT_EQ(frame->listColumnsWidth(), columnWidths(*frame)[0]);
}

TEST_P(ProjectWindow, ListsTheSectionsSortsThemByAColumnSelectsADivisionAndGroupsTheTree) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = openWindow();
  ASSERT_NE(frame, nullptr);
  ui::WxProjectList& list = listOf(*frame);
  ui::PFileViewers& filler = fillerOf(*frame);
  ASSERT_NE(frame->treeWindow(), nullptr);
  ui::WxDivisionTree& tree = *frame->treeWindow();
  EXPECT_EQ(filler.slot, slot);
  // The project view the main frame and the commands reach is the list's core.
  EXPECT_EQ(app().core()->currentProjectView, frame->listView()->core());
  EXPECT_EQ(app().core()->findProjectView(slot), frame->listView()->core());
  ui::WxFrameLookups lookups(*app().documents());
  EXPECT_EQ(lookups.activeProjectFrame()->projectView(), frame->listView()->core());

  // The list by division, as its check box asks: each heading before its sections, the
  // number of no known form below "?? " at the end, the sections indented.
  auto* byDivision = dynamic_cast<wxCheckBox*>(frame->listFormWindow()->FindWindow(1314));
  ASSERT_NE(byDivision, nullptr);
  if (!byDivision->GetValue()) click(byDivision, 8);
  // Checked, and the list refilled by division.
  ASSERT_TRUE(pumpUntil([&] { return byDivision->GetValue() && filler.listByDivision == 1; }));
  EXPECT_TRUE(settle());
  EXPECT_EQ(filler.listByDivision, 1);
  const std::vector<std::string> byDivisionOrder = {
      "01 " + kBullets,  kIndent + "01 10 00", "03 " + kBullets, kIndent + "03 10 00", kIndent + "03 30 00",
      "04 " + kBullets,  kIndent + "04 20 00", "09 " + kBullets, kIndent + "09 29 00", "15 " + kBullets,
      kIndent + "15400", "?? " + kBullets,     kIndent + "50100"};
  EXPECT_EQ(shown(list, ui::kSectionColumn), byDivisionOrder);
  // Every row as the model has it, in its order, with its image.
  ASSERT_EQ(list.rowCount(), filler.rowCount());
  for (int row = 0; row < list.rowCount(); ++row) {
    SCOPED_TRACE(row);
    const ui::ListSinkRow model = ui::displayRow(filler.listRow(row), filler.rowKey(row).isHeading());
    for (int c = 1; c < ui::kListColumns; ++c)
      EXPECT_EQ(utf8(list.shownText(row, c)), model.texts[static_cast<std::size_t>(c)]) << c;
    EXPECT_EQ(list.shownImage(row), filler.listRow(row).image);
    EXPECT_EQ(list.shownImage(row), filler.rowKey(row).isHeading() ? 16 : 6);
  }
  EXPECT_EQ(utf8(list.shownText(rowShowing(list, kIndent + "03 30 00"), ui::kTitleColumn)), "Cast-in-Place Concrete");
  EXPECT_EQ(utf8(list.shownText(rowShowing(list, kIndent + "03 30 00"), ui::kLanguageColumn)), language.letter);
  // Every column shows its caption whole, and the section numbers and headings.
  for (int c = 0; c < ui::kListColumns; ++c) {
    SCOPED_TRACE(c);
    wxDataViewColumn* column = nullptr;
    for (unsigned int i = 0; i < list.GetColumnCount(); ++i)
      if (ui::WxProjectList::listColumnOf(list.GetColumn(i)) == c) column = list.GetColumn(i);
    ASSERT_NE(column, nullptr);
    EXPECT_GE(list.shownWidth(c), list.GetTextExtent(column->GetTitle()).x);
  }
  for (int row = 0; row < list.rowCount(); ++row)
    EXPECT_GE(list.shownWidth(ui::kSectionColumn), list.GetTextExtent(list.shownText(row, ui::kSectionColumn)).x + 16)
        << row;
  EXPECT_FALSE(saveWindowShot(main, std::string("project-list-by-division-") + language.name).empty());

  // A heading selects its division's sections, and the status pane counts them.
  clickRow(list, rowShowing(list, "03 " + kBullets));
  const int heading03 = rowShowing(list, "03 " + kBullets);
  pumpUntilPasses([&] {
    EXPECT_EQ(selectedRows(list), (std::vector<int>{heading03, heading03 + 1, heading03 + 2}));
    EXPECT_EQ(filler.selectedDivision, 3);
    EXPECT_EQ(utf8(main->paneText(0)), language.twoSelected);
  });
  EXPECT_FALSE(saveWindowShot(main, std::string("project-list-division-selected-") + language.name).empty());
  // "?? " selects the row below it.
  clickRow(list, rowShowing(list, "?? " + kBullets));
  const int unknown = rowShowing(list, "?? " + kBullets);
  pumpUntilPasses([&] { EXPECT_EQ(selectedRows(list), (std::vector<int>{unknown, unknown + 1})); });
  // A section row becomes the current section, and the tree follows it.
  clickRow(list, rowShowing(list, kIndent + "04 20 00"));
  pumpUntilPasses([&] {
    EXPECT_EQ(selectedRows(list), std::vector<int>{rowShowing(list, kIndent + "04 20 00")});
    EXPECT_FALSE(filler.currentSection.isNone());
    EXPECT_EQ(filler.selectedDivision, -1);
  });
  ASSERT_FALSE(filler.currentSection.isNone());
  EXPECT_EQ(filler.selectedImage, 6);
  EXPECT_EQ(app().context()->store().getSectionRecord(filler.currentSection)->desc.title.view(), "Unit Masonry");

  // A click on the Title header sorts by the titles, without headings or indent; the
  // section stays selected. The Section header brings the division order back.
  clickAt(list, headerPoint(list, ui::kTitleColumn));
  pumpUntilPasses([&] {
    EXPECT_EQ(filler.listSortContext.sortColumn, ui::kTitleColumn);
    EXPECT_EQ(filler.listByDivision, 0);
    EXPECT_EQ(shown(list, ui::kTitleColumn),
              (std::vector<std::string>{"Cast-in-Place Concrete", "Concrete Forming", "Gypsum Board",
                                        "Plumbing Fixtures", "Summary of Work", "Unit Masonry",
                                        "Waterfront Structures"}));
    EXPECT_EQ(shown(list, ui::kSectionColumn).at(5), "04 20 00");
    EXPECT_EQ(selectedRows(list), std::vector<int>{5});
  });
  EXPECT_FALSE(saveWindowShot(main, std::string("project-list-by-title-") + language.name).empty());
  clickAt(list, headerPoint(list, ui::kSectionColumn));
  pumpUntilPasses([&] {
    EXPECT_EQ(filler.listSortContext.sortColumn, ui::kSectionColumn);
    EXPECT_EQ(shown(list, ui::kSectionColumn), byDivisionOrder);
  });

  // The tree: the project, then a group for each section by its group text, each with its
  // version below it.
  const std::vector<wxTreeItemId> top = children(tree, tree.GetRootItem());
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(utf8(tree.GetItemText(top[0])), "Harbour Office");
  EXPECT_TRUE(tree.IsBold(top[0]));
  EXPECT_TRUE(tree.IsExpanded(top[0]));
  std::vector<std::string> groups;
  for (const wxTreeItemId& g : children(tree, top[0])) {
    groups.push_back(utf8(tree.GetItemText(g)));
    EXPECT_EQ(children(tree, g).size(), 1u) << groups.back();
    EXPECT_EQ(tree.GetItemImage(g), 25);
  }
  const std::string l = std::string("(") + language.letter + ") - ";
  EXPECT_EQ(groups,
            (std::vector<std::string>{"01 10 00" + l + "Summary of Work", "03 10 00" + l + "Concrete Forming",
                                      "03 30 00" + l + "Cast-in-Place Concrete", "04 20 00" + l + "Unit Masonry",
                                      "09 29 00" + l + "Gypsum Board", "15400" + l + "Plumbing Fixtures",
                                      "50100" + l + "Waterfront Structures"}));
  click(&tree, 10);
  EXPECT_TRUE(pumpUntil([&] { return frame->core().activeViewKind() == ui::PaneKind::divisionTree; }));
  EXPECT_FALSE(saveWindowShot(main, std::string("project-list-and-tree-") + language.name).empty());
}

TEST_P(ProjectWindow, TheListsMenuHelpColumnOrderAndTheDataSidesRefresh) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = openWindow();
  ASSERT_NE(frame, nullptr);
  ui::WxProjectList& list = listOf(*frame);
  ui::PFileViewers& filler = fillerOf(*frame);
  const int row = rowShowing(list, "01 10 00");
  ASSERT_GE(row, 0);

  // The context menu of a section: menu 140 as the selection tailors it; the edit, the
  // prints, the copy and the retirement work.
  std::vector<std::pair<std::string, bool>> items;
  frame->listView()->popUpMenu = [&](wxWindow&, wxMenu& menu, const wxPoint&) {
    for (wxMenuItem* item : menu.GetMenuItems())
      if (!item->IsSeparator() && !item->IsSubMenu()) items.emplace_back(utf8(item->GetItemLabel()), item->IsEnabled());
    return wxID_NONE;
  };
  clickRow(list, row, wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(pumpUntil([&] { return !items.empty(); }));
  EXPECT_EQ(selectedRows(list), std::vector<int>{row});
  EXPECT_EQ(filler.selectedImage, 6);
  const strings::StringBundle& texts = app().bundle()->strings();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].first, *texts.text(32788));
  EXPECT_EQ(items.size(), 5u);  // 32821 is not there for a native section
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_TRUE(items[i].second) << items[i].first;
  // A press beside the rows changes nothing.
  items.clear();
  const wxRect last = list.rowScreenRect(list.rowCount() - 1);
  clickAt(list, {last.x + 30, last.GetBottom() + 60}, wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(inputHandled(input));
  EXPECT_EQ(selectedRows(list), std::vector<int>{row});

  // F1 in the list gives the list's help topic, once.
  list.SetFocus();
  ASSERT_TRUE(pumpUntil([&] {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == &list) return true;
    return false;
  }));
  input.Char(WXK_F1);
  EXPECT_TRUE(pumpUntil([&] { return !helpTopics().empty(); }));
  EXPECT_TRUE(inputHandled(input));
  EXPECT_EQ(helpTopics(), std::vector<int>{135});

  // A header dragged to another place reorders the columns and sorts nothing.
  const wxPoint from = headerPoint(list, ui::kLanguageColumn);
  EXPECT_TRUE(movePointer(input, list, from));
  input.MouseDown();
  // A few pixels inside the header first: the toolkit starts the drag there. Each step is
  // handled before the next.
  for (int step = 1; step <= 13; ++step)
    EXPECT_TRUE(movePointer(input, {from.x + (step <= 3 ? 3 * step : 9 + 30 * (step - 3)), from.y})) << step;
  input.MouseUp();
  const std::array<int, ui::kListColumns> unmoved{0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(pumpUntil([&] { return list.columnOrder() != unmoved; }));
  EXPECT_TRUE(inputHandled(input));
  const std::array<int, ui::kListColumns> order = list.columnOrder();
  EXPECT_NE(order, unmoved);
  EXPECT_EQ(filler.listSortContext.sortColumn, ui::kSectionColumn);
  EXPECT_EQ(utf8(list.shownText(0, ui::kSectionColumn)), "01 10 00");

  // The data side's refresh of the slot reaches the window: a renamed section, and a new
  // version of another that joins its group in the tree.
  ZEQPIO& store = app().context()->store();
  const auto handleOf = [&](const std::string& number) {
    return filler.rowKey(rowShowing(list, number)).handleIn(slot);
  };
  const SectionHandle first = handleOf("01 10 00");
  const SectionHandle older = handleOf("09 29 00");
  store.getSectionRecord(first)->desc.setTitle("General Requirements");
  SectionDescription d;
  section_number::parseNumber(d, "092900");
  d.setTitle("Gypsum Board");
  SectionHandle newer;
  ASSERT_EQ(store.addSectionRecord(slot, d, nullptr, newer, nullptr, nullptr), 0);
  store.getSectionRecord(newer)->linkWord = static_cast<std::uint16_t>(0x8000 | older.position());
  store.rebuildSectionLinks(slot);
  app().context()->workspace().refreshViewers(slot, 0, 99);
  EXPECT_EQ(utf8(list.shownText(rowShowing(list, "01 10 00"), ui::kTitleColumn)), "General Requirements");
  ui::WxDivisionTree& tree = *frame->treeWindow();
  const wxTreeItemId project = children(tree, tree.GetRootItem()).at(0);
  int versions = 0;
  for (const wxTreeItemId& g : children(tree, project))
    if (utf8(tree.GetItemText(g)).rfind("09 29 00", 0) == 0) versions = static_cast<int>(children(tree, g).size());
  EXPECT_EQ(versions, 2);
  // The program's own selection in the tree is not the user's.
  int userSelections = 0;
  tree.onUserSelection = [&](int) { ++userSelections; };
  filler.selectTreeItem(first);
  EXPECT_EQ(userSelections, 0);
  EXPECT_TRUE(tree.GetSelection().IsOk());
  EXPECT_FALSE(saveWindowShot(main, std::string("project-list-reordered-") + language.name).empty());

  // The order the user gave is the preference the next run starts with.
  app().shutDown();
  std::string stored;
  for (std::size_t i = 0; i < order.size(); ++i) stored += (i ? "," : "") + std::string("0") + std::to_string(order[i]);
  EXPECT_EQ(storedString("Settings", "FileListColumnOrderIndices"), stored + ",08");
  ui::WxProjectFrame* again = openWindow(false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(listOf(*again).columnOrder(), order);
  // The run ended by a close nobody could refuse, which commits what a save would keep.
  EXPECT_EQ(utf8(listOf(*again).shownText(0, ui::kTitleColumn)), "General Requirements");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ProjectWindow,
    ::testing::Values(Language{"en", "-e", 0, "By division", "Structured", "2 section(s) selected", "E"},
                      Language{"fr", "-f", 1, "Par division",
                               "Balis\xC3\xA9" "es",
                               "2 section(s) s\xC3\xA9lectionn\xC3\xA9" "e(s)", "A"}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
