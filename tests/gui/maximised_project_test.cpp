// The preference "OpenProjectMaximised": a project's window, a tab of the main window,
// maximises the main window when it opens; without the preference the main window keeps
// its size. Maximising is the window manager's work, so the run starts one of its own on
// its private display (openbox, which the screenshots use as well).

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/arrstr.h>
#include <wx/utils.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/gui/window_manager.hpp"

namespace zeq::gui_testing {
namespace {

constexpr const char* kProperties = "/usr/bin/xprop";

class MaximisedProject : public ProgramRun, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    if (!WindowManager::available()) GTEST_SKIP() << "no window manager (openbox) or no xprop";
    // A maximise asked for before the manager runs is lost: the run starts once it runs.
    ASSERT_TRUE(manager_.start());
  }
  // The first window the manager lists as its own ("0x..."), empty while none.
  static wxString managedWindow() {
    wxArrayString out;
    wxExecute(wxString(kProperties) + " -root _NET_CLIENT_LIST", out, wxEXEC_SYNC);
    if (out.empty() || !out[0].Contains("# ")) return {};
    return out[0].AfterFirst('#').AfterFirst(' ').BeforeFirst(',').Trim();
  }
  WindowManager manager_;
};

TEST_P(MaximisedProject, TheProjectsTabMaximisesTheMainWindowWhenThePreferenceIsOn) {
  const bool on = GetParam();
  storeBefore("Settings", "OpenProjectMaximised", on ? 1u : 0u);
  ASSERT_EQ(start({"-e", makeNativeProject("tower.spp")}), 0);
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_NE(main, nullptr);
  ui::WxProjectFrame* frame = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    frame = ui::WxProjectFrame::activeIn(main);
    return frame && frame->IsShownOnScreen() && isFrontProjectWindow(*frame);
  }));
  if (on) {
    EXPECT_TRUE(pumpUntil([&] { return main->IsMaximized(); }));
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(pumpUntil([&] { return main->GetSize().x >= area.width - 10; })) << main->GetSize().x;
  } else {
    // Once the manager has the window in its list and has framed it, a maximise asked for
    // before would have been taken: the window's state says none was.
    std::string state;
    ASSERT_TRUE(pumpUntil([&] {
      const wxString window = managedWindow();
      if (window.empty()) return false;
      wxArrayString extents;
      wxExecute(wxString(kProperties) + " -id " + window + " _NET_FRAME_EXTENTS", extents, wxEXEC_SYNC);
      if (extents.empty() || !extents[0].Contains("=")) return false;
      wxArrayString out;
      wxExecute(wxString(kProperties) + " -id " + window + " _NET_WM_STATE", out, wxEXEC_SYNC);
      state = out.empty() ? std::string() : out[0].ToStdString();
      return true;
    }));
    EXPECT_EQ(state.find("MAXIMIZED"), std::string::npos) << state;
    EXPECT_FALSE(main->IsMaximized());
  }
  EXPECT_FALSE(saveScreenShot(std::string("maximised-project-") + (on ? "on" : "off")).empty());
}

INSTANTIATE_TEST_SUITE_P(Preference, MaximisedProject, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return std::string(p.param ? "on" : "off"); });

}  // namespace
}  // namespace zeq::gui_testing
