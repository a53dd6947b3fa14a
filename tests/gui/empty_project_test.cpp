// A new, empty project's window beside one with a section selected, in each language: the
// status bar tells the selection of the project in front, not the other's, and the print
// of the selected sections is greyed while nothing is selected to print.

#include <gtest/gtest.h>

#include <string>

#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "app/project_window/list_order.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* flag;
  const char* name;  // of the screenshots
};

class EmptyProject : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~EmptyProject() override { settle(); }

  std::string statusText() {
    wxStatusBar* bar = app().mainFrame()->GetStatusBar();
    return bar ? utf8(bar->GetStatusText(0)) : std::string();
  }
  std::string text(int id, const std::string& count = {}) {
    const strings::StringBundle& b = app().bundle()->strings();
    return count.empty() ? *b.text(id) : b.format(id, {count});
  }
  // The item as the window's Section menu shows it when opened: the main window answers
  // the menu's update, as it does for the toolkit's menu-open.
  bool printSelectedEnabled(ui::WxProjectFrame& frame) {
    wxMenuItem* item = frame.GetMenuBar()->FindItem(app().mainFrame()->windowIdOf(cmd::kPrintSelected));
    EXPECT_NE(item, nullptr);
    if (!item) return false;
    item->GetMenu()->UpdateUI(app().mainFrame()->GetEventHandler());
    return item->IsEnabled();
  }

  wxUIActionSimulator input;
};

INSTANTIATE_TEST_SUITE_P(Languages, EmptyProject, ::testing::Values(Language{"-e", "en"}, Language{"-f", "fr"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(EmptyProject, TheStatusBarTellsTheProjectInFrontAndNothingIsThereToPrint) {
  constexpr int kSelectionStatus = 153;  // "%1 section(s) selected"
  ui::WxProjectFrame* harbour = startInProjectWindow({GetParam().flag, makeNativeProject("harbour.spp")});
  ASSERT_NE(harbour, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return harbour->listView() && harbour->listView()->list()->rowCount() == 1; }));
  ui::WxProjectList& list = *harbour->listView()->list();
  clickListRow(input, list, 0);
  const std::string oneSelected = text(kSelectionStatus, "1");
  ASSERT_TRUE(pumpUntil([&] { return statusText() == oneSelected; })) << statusText();
  EXPECT_TRUE(printSelectedEnabled(*harbour));

  // File New: the new project's window comes to the front with nothing selected.
  ASSERT_TRUE(app().router()->run(cmd::kFileNew));
  ui::WxProjectFrame* empty = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    empty = ui::WxProjectFrame::activeIn(app().mainFrame());
    return empty && empty != harbour && empty->IsShownOnScreen();
  }));
  const std::string ready = text(strings::ids::kIdleMessage);
  EXPECT_TRUE(pumpUntil([&] { return statusText() == ready; })) << statusText();
  EXPECT_FALSE(printSelectedEnabled(*empty));
  EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("empty_project-") + GetParam().name).empty());

  // Back to the first project: its own selection again.
  harbour->Activate();
  EXPECT_TRUE(pumpUntil([&] { return statusText() == oneSelected; })) << statusText();
}

}  // namespace
}  // namespace zeq::gui_testing
