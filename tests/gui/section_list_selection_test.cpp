// The section list's selection in the running program, as the user changes it with the
// mouse and the keys and as the program changes it: the view's record of the selected
// rows (which the commands' update passes read) is always what the toolkit shows, a
// command on one section is greyed while several are selected, and the toolbar's tools
// show what their commands say.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

class SectionListSelection : public ProgramRun {
 protected:
  // Eight native sections, 01 10 00 to 08 10 00.
  std::string makeEightSections() {
    return makeProject("selection.spp", 0, 0, [](ZEQPIO& store, int made) {
      for (int i = 1; i <= 8; ++i) {
        SectionDescription d;
        section_number::parseNumber(d, "0" + std::to_string(i) + "1000");
        d.setTitle("Section " + std::to_string(i));
        SectionHandle h;
        EXPECT_EQ(store.addSectionRecord(made, d, nullptr, h, nullptr, nullptr), 0);
      }
    });
  }

  std::vector<int> shownSelected() const {
    std::vector<int> out;
    for (int row = 0; row < list->rowCount(); ++row)
      if (list->isRowSelected(row)) out.push_back(row);
    return out;
  }
  std::vector<int> recorded() const {
    const std::set<int>& rows = frame->listView()->core()->selection().rows();
    return {rows.begin(), rows.end()};
  }
  // Points the pointer at a row and waits until it is there.
  void pointAt(int row) {
    const wxRect r = list->rowScreenRect(row);
    const wxPoint at(r.x + 30, r.y + r.height / 2);
    input.MouseMove(at);
    ASSERT_TRUE(pumpUntil([&] { return wxGetMousePosition() == at; }));
  }
  // A click on a row, with a modifier key held (WXK_NONE: none), until the toolkit shows
  // `expected` selected.
  void click(int row, int modifier, int button, const std::vector<int>& expected) {
    pointAt(row);
    if (modifier != WXK_NONE) input.KeyDown(modifier);
    input.MouseClick(button);
    if (modifier != WXK_NONE) input.KeyUp(modifier);
    EXPECT_TRUE(pumpUntil([&] { return shownSelected() == expected; })) << "row " << row;
  }
  // Whether every tool of the main toolbar comes to show what its command's update says,
  // at the idle passes.
  bool toolsFollowTheirCommands() {
    ui::WxMainFrame* main = app().mainFrame();
    wxToolBar* bar = main->GetToolBar();
    return pumpUntil([&] {
      for (size_t pos = 0; pos < bar->GetToolsCount(); ++pos) {
        const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(pos));
        const int command = tool->IsSeparator() ? 0 : main->commandOf(tool->GetId());
        if (command != 0 && tool->IsEnabled() != app().router()->update(command).enabled) return false;
      }
      return true;
    });
  }
  // The menu item of a command after the update pass that opening the menu makes.
  bool enabledInMenu(int command) {
    frame->DoMenuUpdates();
    wxMenuItem* item = frame->GetMenuBar()->FindItem(app().mainFrame()->windowIdOf(command));
    EXPECT_NE(item, nullptr) << command;
    return item && item->IsEnabled();
  }

  wxUIActionSimulator input;
  ui::WxProjectFrame* frame = nullptr;
  ui::WxProjectList* list = nullptr;
};

TEST_F(SectionListSelection, TheViewsRecordIsWhatTheListShowsThroughTheUsersAndTheProgramsChanges) {
  frame = startInProjectWindow({"-e", makeEightSections()});
  ASSERT_NE(frame, nullptr);
  list = frame->listView()->list();
  ASSERT_EQ(list->rowCount(), 8);
  // A right click's menu is answered at once.
  frame->listView()->popUpMenu = [](wxWindow&, wxMenu&, const wxPoint&) { return wxID_NONE; };
  list->SetFocus();
  ASSERT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() && list->IsDescendant(wxWindow::FindFocus()); }));

  // Each click, and whether a command on one section may run.
  const struct {
    int row;
    int modifier;
    int button;
    std::vector<int> selected;
  } clicks[] = {
      {1, WXK_NONE, wxMOUSE_BTN_LEFT, {1}},        {3, WXK_CONTROL, wxMOUSE_BTN_LEFT, {1, 3}},
      {5, WXK_SHIFT, wxMOUSE_BTN_LEFT, {3, 4, 5}}, {4, WXK_CONTROL, wxMOUSE_BTN_LEFT, {3, 5}},
      {6, WXK_NONE, wxMOUSE_BTN_RIGHT, {6}},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE("a click on row " + std::to_string(c.row));
    click(c.row, c.modifier, c.button, c.selected);
    EXPECT_EQ(recorded(), shownSelected());
    EXPECT_EQ(enabledInMenu(cmd::kPrintSection), c.selected.size() == 1);
    // The toolbar follows at the idle passes.
    EXPECT_TRUE(toolsFollowTheirCommands());
  }

  // Ctrl+A: the toolkit's own select-all, then the view's, of every section.
  input.Char('a', wxMOD_CONTROL);
  EXPECT_TRUE(pumpUntil([&] { return shownSelected().size() == 8; }));
  EXPECT_EQ(recorded(), shownSelected());
  // A key that moves the selection to one row.
  input.Char(WXK_HOME);
  EXPECT_TRUE(pumpUntil([&] { return shownSelected().size() == 1; }));
  EXPECT_EQ(recorded(), shownSelected());

  // The program's changes: a section picked, a refill without a row, a sort.
  ui::CVantorqPView& core = *frame->listView()->core();
  ui::PFileViewers& filler = *core.filler;
  const SectionHandle fifth = filler.rowKey(4).handleIn(filler.slot);
  filler.selectListItem(fifth);
  EXPECT_EQ(shownSelected(), std::vector<int>{4});
  EXPECT_EQ(recorded(), shownSelected());
  app().context()->store().getSectionRecord(filler.rowKey(0).handleIn(filler.slot))->edit.set(2020, 1, 1, 0, 0, 0);
  core.refreshViewers(0, 0);
  ASSERT_EQ(list->rowCount(), 7);
  EXPECT_EQ(shownSelected(), std::vector<int>{3});
  EXPECT_EQ(recorded(), shownSelected());
  core.selectDivisionRows(-1);
  EXPECT_EQ(shownSelected().size(), 7u);
  EXPECT_EQ(recorded(), shownSelected());
  core.onColumnClick(ui::kTitleColumn);
  EXPECT_EQ(recorded(), shownSelected());
  EXPECT_EQ(recorded().size(), 1u);
}

}  // namespace
}  // namespace zeq::gui_testing
