// The program's first start on a screen of 1280 x 1024, in each language: the main window
// takes most of the screen and fits it, the section list's columns are wide enough for
// their texts in the running font, and widths the user drags stay until the window is
// resized. Screenshots go to build/test-artifacts/.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>
#include <string>

#include <wx/display.h>
#include <wx/uiaction.h>

#include "app/project_window/project_frame.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/wx_division_tree.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/wx_font_scale.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "ui/wx_zeq_split.hpp"

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* flag;
  const char* name;
};

class FirstStart : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // Three sections whose titles are of the usual length; the project's path.
  std::string makeSections() {
    return makeProject("office.spp", 0, 0, [](ZEQPIO& store, int slot) {
      store.slot(slot).header->setTitle("Office Building");
      store.slot(slot).headerDirty = 1;
      const std::array<std::array<const char*, 2>, 3> sections{
          {{"011000", "Summary of Work"}, {"033000", "Cast-in-Place Concrete"}, {"092900", "Gypsum Board"}}};
      for (const auto& [number, title] : sections) {
        SectionHandle h;
        EXPECT_EQ(store.addSectionWithText(slot, zeq::testing::description(number, title, state::kNormal),
                                           std::string("SECTION ") + number + "\r\n" + title + "\r\n1.1 Text.\r\n", h,
                                           nullptr, nullptr),
                  0);
      }
    });
  }
  // The project's window as the program opens it, at the size it chose itself.
  ui::WxProjectFrame* openAsIs() {
    if (start({GetParam().flag, makeSections()}) != 0) return nullptr;
    main = app().mainFrame();
    if (!main) return nullptr;
    ui::WxProjectFrame* frame = nullptr;
    EXPECT_TRUE(pumpUntil([&] {
      frame = ui::WxProjectFrame::activeIn(main);
      return frame && frame->IsShownOnScreen() && isFrontProjectWindow(*frame) &&
             frame->listView()->list()->rowCount() == 3;
    }));
    return frame;
  }
  std::array<int, 3> columnWidths(ui::WxProjectFrame& frame) {
    ui::WxZEQSplit& s = *frame.splitterWindow(*frame.core().mainSplitter);
    return {s.pane(0, 0)->GetSize().x, s.pane(0, 1)->GetSize().x, s.pane(0, 2)->GetSize().x};
  }
  static std::array<int, ui::kListColumns> listWidths(ui::WxProjectList& list) {
    std::array<int, ui::kListColumns> out{};
    for (int c = 0; c < ui::kListColumns; ++c) out[static_cast<std::size_t>(c)] = list.shownWidth(c);
    return out;
  }
  void clickOn(wxWindow* w) {
    const wxRect r = w->GetScreenRect();
    EXPECT_TRUE(movePointer(input, *w, wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
    input.MouseClick();
  }
  // Drags from a point of `w` (its own coordinates) by `dx`, as the user does, each step
  // of the pointer handled before the next; true once the drag came through (`done`).
  bool dragBy(wxWindow* w, wxPoint from, int dx, const std::function<bool()>& done) {
    const wxPoint at = w->ClientToScreen(from);
    EXPECT_TRUE(movePointer(input, *w, at));
    input.MouseDown();
    for (int step = 1; step <= 4; ++step) EXPECT_TRUE(movePointer(input, wxPoint(at.x + dx * step / 4, at.y))) << step;
    input.MouseUp();
    EXPECT_TRUE(inputHandled(input));
    return pumpUntil(done);
  }

  ui::WxMainFrame* main = nullptr;
  wxUIActionSimulator input;
};

TEST_P(FirstStart, TheWindowTakesMostOfTheScreenAndTheColumnsShowTheirTexts) {
  ui::WxProjectFrame* frame = openAsIs();
  ASSERT_NE(frame, nullptr);
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxRect window = main->GetRect();
  // Inside the screen, and most of it.
  EXPECT_TRUE(area.Contains(window)) << window.x << "," << window.y << " " << window.width << "x" << window.height;
  EXPECT_GE(window.width, area.width * 8 / 10);
  EXPECT_GE(window.height, area.height * 8 / 10);

  // Every column of the list wide enough for what it shows, the titles included.
  ui::WxProjectList& list = *frame->listView()->list();
  for (int row = 0; row < list.rowCount(); ++row)
    for (int c = 0; c < ui::kListColumns; ++c) {
      const wxString text = list.shownText(row, c);
      const int needs = list.GetTextExtent(text).x + (c == ui::kSectionColumn ? 16 : 0);
      EXPECT_GT(list.shownWidth(c), needs) << "row " << row << " column " << c << " \"" << text.utf8_string() << "\"";
    }
  // The widths are the layout font's, scaled to the running one.
  const ui::FontScale scale = ui::measuredFontScale(&list);
  const std::array<int, 3> columns = columnWidths(*frame);
  EXPECT_EQ(columns[0], std::min(frame->GetClientSize().x - 5, scale(ui::kMaximumListColumn)));
  EXPECT_EQ(frame->listColumnsWidth(), columns[0]);
  EXPECT_FALSE(saveWindowShot(main, std::string("first-start-") + GetParam().name).empty());

  // The tree, once it is the active pane, shows its sections' numbers whole.
  ui::WxDivisionTree* tree = frame->treeWindow();
  ASSERT_NE(tree, nullptr);
  clickOn(tree);
  ASSERT_TRUE(pumpUntil([&] { return frame->core().activeViewKind() == ui::PaneKind::divisionTree; }));
  EXPECT_TRUE(pumpUntil([&] { return columnWidths(*frame)[1] >= scale(ui::kTreeColumnWidth); }))
      << columnWidths(*frame)[1];
  // The group items, wherever the tree's root puts them.
  std::vector<wxTreeItemId> groups;
  const std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId i = tree->GetFirstChild(parent, cookie); i.IsOk(); i = tree->GetNextChild(parent, cookie)) {
      if (tree->GetItemText(i).Contains(") - ")) groups.push_back(i);
      walk(i);
    }
  };
  ASSERT_TRUE(tree->GetRootItem().IsOk());
  walk(tree->GetRootItem());
  for (const wxTreeItemId& group : groups) {
    const wxString text = tree->GetItemText(group);
    const wxString number = text.BeforeFirst(')') + ")";
    wxRect r;
    ASSERT_TRUE(tree->GetBoundingRect(group, r, true));
    EXPECT_LE(r.x + tree->GetTextExtent(number).x, tree->GetClientSize().x) << text.utf8_string();
  }
  EXPECT_EQ(groups.size(), 3u);
  EXPECT_FALSE(saveWindowShot(main, std::string("first-start-tree-") + GetParam().name).empty());
}

TEST_P(FirstStart, DraggedWidthsStayUntilTheWindowIsResized) {
  ui::WxProjectFrame* frame = openAsIs();
  ASSERT_NE(frame, nullptr);
  ui::WxProjectList& list = *frame->listView()->list();
  ui::WxZEQSplit& mainSplit = *frame->splitterWindow(*frame->core().mainSplitter);
  const int sash = mainSplit.sashSize();

  // The user narrows the list's column.
  const int before = columnWidths(*frame)[0];
  ASSERT_TRUE(dragBy(mainSplit.window(), wxPoint(before + sash / 2, 200), -100, [&] {
    return columnWidths(*frame)[0] < before - 50;
  })) << columnWidths(*frame)[0];
  ASSERT_TRUE(pumpUntil([&] { return frame->listColumnsWidth() == columnWidths(*frame)[0]; }));
  // The list shows its columns at the widths it was given at its next layout.
  EXPECT_TRUE(drawn());
  const std::array<int, 3> dragged = columnWidths(*frame);
  const std::array<int, ui::kListColumns> draggedList = listWidths(list);

  // The tree and the list made active in turn keep them.
  clickOn(frame->treeWindow());
  ASSERT_TRUE(pumpUntil([&] { return frame->core().activeViewKind() == ui::PaneKind::divisionTree; }));
  clickOn(&list);
  ASSERT_TRUE(pumpUntil([&] { return frame->core().activeViewKind() == ui::PaneKind::projectList; }));
  clickOn(frame->treeWindow());
  ASSERT_TRUE(pumpUntil([&] { return frame->core().activeViewKind() == ui::PaneKind::divisionTree; }));
  EXPECT_EQ(columnWidths(*frame), dragged);
  EXPECT_EQ(listWidths(list), draggedList);
  EXPECT_EQ(frame->listColumnsWidth(), dragged[0]);

  // A resize of the window lays the columns out again.
  const ui::FontScale scale = ui::measuredFontScale(&list);
  main->SetSize(main->GetSize().x - 40, main->GetSize().y);
  const int widest = scale(ui::kMaximumListColumn);
  EXPECT_TRUE(pumpUntil([&] {
    return columnWidths(*frame)[0] == std::min(frame->GetClientSize().x - 5, widest) &&
           frame->listColumnsWidth() == columnWidths(*frame)[0];
  })) << columnWidths(*frame)[0];
}

// A list column the user widens by its header's edge keeps its width when the tree and the
// list are clicked; the next resize lets the window's columns follow the panes again.
TEST_P(FirstStart, AListColumnDraggedWiderStaysThroughClicksOnTheTreeAndTheList) {
  ui::WxProjectFrame* frame = openAsIs();
  ASSERT_NE(frame, nullptr);
  ui::WxProjectList& list = *frame->listView()->list();
  ASSERT_GT(list.rowCount(), 0);
  // The edge between Hdr Date and Title, in the header above the first row.
  int edge = 0;
  for (int c : list.columnOrder()) {
    edge += list.shownWidth(c);
    if (c == ui::kTitleColumn - 1) break;
  }
  const int top = list.ScreenToClient(list.rowScreenRect(0).GetPosition()).y;
  const int before = list.shownWidth(ui::kTitleColumn - 1);
  ASSERT_TRUE(
      dragBy(&list, wxPoint(edge - 1, top / 2), 60,
             [&] { return list.shownWidth(ui::kTitleColumn - 1) > before + 30 && frame->core().keepsUserWidths(); }))
      << list.shownWidth(ui::kTitleColumn - 1) << " from " << before;
  const std::array<int, ui::kListColumns> dragged = listWidths(list);

  clickOn(frame->treeWindow());
  ASSERT_TRUE(pumpUntil([&] { return frame->core().activeViewKind() == ui::PaneKind::divisionTree; }));
  clickListRow(input, list, 0);
  ASSERT_TRUE(pumpUntil([&] { return frame->core().activeViewKind() == ui::PaneKind::projectList; }));
  EXPECT_EQ(list.shownWidth(ui::kTitleColumn - 1), dragged[ui::kTitleColumn - 1]);

  // The next resize lays the window's columns out again, and a click on the tree widens
  // the viewer once more.
  main->SetSize(main->GetSize().x - 40, main->GetSize().y);
  EXPECT_TRUE(pumpUntil([&] { return !frame->core().keepsUserWidths(); }));
  const int viewer = columnWidths(*frame)[2];
  clickOn(frame->treeWindow());
  ASSERT_TRUE(pumpUntil([&] { return frame->core().activeViewKind() == ui::PaneKind::divisionTree; }));
  EXPECT_TRUE(pumpUntil([&] { return columnWidths(*frame)[2] > viewer; })) << columnWidths(*frame)[2];
  EXPECT_FALSE(frame->core().keepsUserWidths());
}

INSTANTIATE_TEST_SUITE_P(Languages, FirstStart, ::testing::Values(Language{"-e", "en"}, Language{"-f", "fr"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
