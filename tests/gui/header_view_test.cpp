// The header editor's preview view made by its class name, as the framework makes a view
// of a registered class: its fixed-pitch default format at 11 points, its background and
// its activation reaching the active project frame. And the new header command without a
// project view, which says so on the status bar in the program's language.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/statusbr.h>

#include "app/project_window/project_frame.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/shell/application_commands.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/header_editor/wx_header_view.hpp"
#include "platform/strings/command_ids.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* name;
  const char* flag;
  const char* noProject;  // the status text of the new header command without a project
};

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

class HeaderView : public ProgramRun, public ::testing::WithParamInterface<Language> {};

TEST_P(HeaderView, MadeByItsClassNameItShowsTheFixedFormatAndReportsItsActivation) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeNativeProject("view.spp")});
  ASSERT_NE(frame, nullptr);

  std::unique_ptr<wxObject> made(wxCreateDynamicObject("ZEQHeaderView"));
  auto* view = dynamic_cast<ui::ZEQHeaderView*>(made.get());
  ASSERT_NE(view, nullptr);
  made.release();  // the window belongs to its parent once it is made
  ASSERT_TRUE(view->Create(frame));
  view->SetSize(10, 10, 400, 120);
  view->Show();

  const wxTextAttr& format = view->GetDefaultStyle();
  ASSERT_TRUE(format.HasFont());
  const wxFont font = format.GetFont();
  EXPECT_EQ(font.GetPointSize(), ui::kHeaderViewPoints);
  EXPECT_TRUE(font.IsFixedWidth()) << utf8(font.GetFaceName());
  EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
  EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
  EXPECT_FALSE(font.GetUnderlined());
  EXPECT_EQ(view->GetBackgroundColour(), wxColour(224, 224, 192));
  // What is typed takes the format.
  view->AppendText("Section 01 10 00");
  wxTextAttr typed;
  ASSERT_TRUE(view->GetStyle(2, typed));
  EXPECT_EQ(typed.GetFont().GetPointSize(), ui::kHeaderViewPoints);

  // Activated, it reports itself to the active project frame and to no other.
  EXPECT_EQ(frame->core().lastForeignViewActivated(), nullptr);
  view->SetFocus();
  EXPECT_TRUE(pumpUntil([&] { return frame->core().lastForeignViewActivated() == view; }));
  // F1 shows the header editor's topic.
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = WXK_F1;
  key.SetEventObject(view);
  view->ProcessWindowEvent(key);
  EXPECT_TRUE(pumpUntil([&] { return !helpTopics().empty(); }));
  EXPECT_EQ(helpTopics(), std::vector<int>{101});
  view->Destroy();
  EXPECT_TRUE(settle());
}

TEST_P(HeaderView, TheNewHeaderCommandWithoutAProjectViewSaysSoInTheProgramsLanguage) {
  ASSERT_NE(startInProjectWindow({GetParam().flag, makeNativeProject("none.spp")}), nullptr);
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_TRUE(app().documents()->manager().CloseDocuments(true));
  ASSERT_TRUE(pumpUntil([&] { return ui::WxProjectFrame::activeIn(main) == nullptr; }));

  wxCommandEvent newHeader(wxEVT_MENU, main->windowIdOf(cmd::kNewHeader));
  main->ProcessWindowEvent(newHeader);
  ASSERT_NE(main->GetStatusBar(), nullptr);
  pumpUntil([&] { return utf8(main->GetStatusBar()->GetStatusText(0)) == GetParam().noProject; });
  EXPECT_EQ(utf8(main->GetStatusBar()->GetStatusText(0)), GetParam().noProject);
  EXPECT_FALSE(saveWindowShot(main, std::string("new-header-without-project-") + GetParam().name).empty());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, HeaderView,
    ::testing::Values(
        Language{"en", "-e", "There is no project view to open the section header editor for."},
        Language{"fr", "-f",
                 "Aucune vue de projet n'est active pour l'\xC3\xA9" "diteur d'en-t\xC3\xAA" "te de sections."}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
