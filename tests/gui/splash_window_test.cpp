// The start-up window's closers: its time, a key or button pressed anywhere, F1, and a
// start with a file named.

#include <gtest/gtest.h>

#include <functional>

#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "dialogs/wx_splash.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

class SplashWindow : public ProgramRun {
 protected:
  ui::WxSplash* startWithSplash() {
    EXPECT_EQ(app().startUp(options), 0);
    ui::WxSplash* splash = app().splash();
    if (splash) {
      EXPECT_TRUE(pumpUntil([&] { return splash->IsShownOnScreen(); }));
    }
    return splash;
  }
  void SetUp() override {
    options = ProgramRun::options({"-e"}, true);
    options.clock = [this] {
      ++looks;
      return now;
    };
  }
  ui::WxStartOptions options;
  std::uint32_t now = 1000;
  int looks = 0;  // how often the run read the clock
};

TEST_F(SplashWindow, ClosesOnlyOnceMoreThanItsTimePassedAtIdle) {
  for (const std::uint32_t start : {1000u, 0xFFFFF000u}) {
    now = start;
    ASSERT_NE(startWithSplash(), nullptr) << start;
    now = start + 2500;  // exactly its time: it stays once the run has looked at the clock
    // (the look and the close are one step; its retry timer keeps the loop from running dry)
    const int looked = looks;
    EXPECT_TRUE(pumpUntil([&] { return looks > looked; })) << start;
    EXPECT_NE(app().splash(), nullptr) << start;
    now = start + 2501;  // wraps around for the second start
    EXPECT_TRUE(pumpUntil([] { return app().splash() == nullptr; }, 20000)) << start;
    EXPECT_NE(app().mainFrame(), nullptr);
    app().shutDown();
  }
}

TEST_F(SplashWindow, ClosesAfterItsTimeWithoutAnyEvent) {
  options.clock = {};  // the real clock
  ASSERT_NE(startWithSplash(), nullptr);
  // A real event loop, which (unlike the tests' pumping) has an idle pass only after
  // events: nothing else happens, so only the one-shot timer can bring the pass that
  // closes the window. A later timer ends the loop and looks before its own idle pass.
  wxGUIEventLoop loop;
  bool closedInTime = false;
  struct EndTimer final : wxTimer {
    std::function<void()> fire;
    void Notify() override { fire(); }
  } end;
  end.fire = [&] {
    closedInTime = app().splash() == nullptr;
    loop.Exit();
  };
  end.StartOnce(4500);
  loop.Run();
  EXPECT_TRUE(closedInTime);
}

TEST_F(SplashWindow, AKeyOrButtonPressClosesItAndTheEventGoesOn) {
  const wxEventType presses[] = {wxEVT_KEY_DOWN, wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN};
  for (const wxEventType type : presses) {
    ASSERT_NE(startWithSplash(), nullptr);
    wxEvent* event = nullptr;
    wxKeyEvent key(type);
    wxMouseEvent mouse(type);
    event = type == wxEVT_KEY_DOWN ? static_cast<wxEvent*>(&key) : &mouse;
    EXPECT_EQ(app().FilterEvent(*event), wxApp::Event_Skip);
    EXPECT_EQ(app().splash(), nullptr);
    app().shutDown();
  }
  // Other events leave it.
  ASSERT_NE(startWithSplash(), nullptr);
  wxMouseEvent motion(wxEVT_MOTION);
  EXPECT_EQ(app().FilterEvent(motion), wxApp::Event_Skip);
  wxKeyEvent release(wxEVT_KEY_UP);
  EXPECT_EQ(app().FilterEvent(release), wxApp::Event_Skip);
  EXPECT_NE(app().splash(), nullptr);
}

TEST_F(SplashWindow, F1ShowsItsHelpTopicAndClosesIt) {
  ui::WxSplash* splash = startWithSplash();
  ASSERT_NE(splash, nullptr);
  // Without a window manager the keyboard follows the pointer.
  wxUIActionSimulator input;
  const wxRect place = splash->GetScreenRect();
  // Shown over the main window, it takes the keyboard as a window manager gives it: the
  // project window's list behind it answers F1 with its own topic.
  splash->Raise();
  splash->SetFocus();
  EXPECT_TRUE(movePointer(input, *splash, {place.x + place.width / 2, place.y + place.height / 2}));
  ASSERT_NE(app().splash(), nullptr);
  input.Char(WXK_F1);
  EXPECT_TRUE(pumpUntil([&] { return !helpTopics().empty() && app().splash() == nullptr; }));
  EXPECT_EQ(helpTopics(), std::vector<int>{ui::WxSplash::kHelpTopic});
}

TEST_F(SplashWindow, IsNotShownWhenAFileIsNamed) {
  options.args = {"-e", makeProject("named.spp")};
  ASSERT_EQ(app().startUp(options), 0);
  EXPECT_NE(app().mainFrame(), nullptr);
  EXPECT_EQ(app().splash(), nullptr);
}

}  // namespace
}  // namespace zeq::gui_testing
