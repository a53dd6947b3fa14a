#include "app/shell/window_placement.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/registry/registry.hpp"
#include "store/settings_store.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

const Rect kCurrent{100, 200, 900, 700};

TEST(WindowPlacementTest, StoredPositionIsReadFromTheRightValueByValue) {
  struct Case {
    const char* stored;
    Rect expected;
  };
  const Case cases[] = {
      // One comma: the second number is the bottom, the first is never used.
      {"5,600", {100, 200, 900, 600}},
      // Two commas: right and bottom; the first is again not used.
      {"1,2,3", {100, 200, 2, 3}},
      {"10,20,800,600", {10, 20, 800, 600}},
      {"-1280,0,-10,1024", {-1280, 0, -10, 1024}},
      {"", kCurrent},
      {"garbage", kCurrent},
      // Garbage spoils only its own value.
      {"10,x,800,600", {10, 200, 800, 600}},
      {"10,20,800,6oo", {10, 20, 800, 700}},
      {" 10 , 20 , 800 , 600 ", {10, 20, 800, 600}},
      {"10,20,800,", {10, 20, 800, 700}},
      {"99999999999,20,800,600", {100, 20, 800, 600}},
      // More than four: the last three, and the rest is not a number for the left.
      {"1,2,3,4,5", {100, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Rect r = kCurrent;
    applyWindowPos(c.stored, r);
    EXPECT_EQ(r, c.expected);
  }
}

TEST(WindowPlacementTest, MaximisedFlagAndShowCommandDecideTheState) {
  struct Case {
    const char* what;
    std::uint32_t maximised;
    int showCommand;
    int state;
    int flags;
  };
  const Case cases[] = {
      {"never written", kMaximisedAbsent, kShowNormal, kShowNormal, 0},
      {"not maximised", 0, kShowNormal, kShowNormal, 0},
      {"maximised", 1, kShowNormal, kShowMaximised, kRestoreToMaximised},
      {"hidden start keeps the maximised flag", 1, kShowHide, kShowHide, kRestoreToMaximised},
      {"a minimised start", 0, kShowMinimised, kShowMinimised, 0},
      {"another value is not 1", 2, kShowNormal, kShowNormal, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowPlacement now{kShowNormal, 0, kCurrent};
    WindowPlacement p = restoredPlacement(now, c.maximised, "", c.showCommand);
    EXPECT_EQ(p.showState, c.state);
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(p.normal, kCurrent);
  }
}

TEST(WindowPlacementTest, WrittenOnCloseAndReadBackAtTheNextStartEvenOffTheScreen) {
  testing_support::ScratchDir dir;
  registry::Store store(dir / "registry", true);
  std::string message;
  ASSERT_EQ(store.load(message), registry::kOk);
  registry::Profile profile(store);

  // The window was restored from maximised: the normal rectangle is what the tracker saw
  // while the window was normal, not the maximised frame.
  NormalRectTracker tracker;
  tracker.reset(kCurrent);
  tracker.observe({-3000, -3000, -2200, -2400}, false, false);
  tracker.observe({0, 0, 1280, 1024}, true, false);
  tracker.observe({0, 990, 160, 1024}, false, true);
  EXPECT_EQ(saveWindowPlacement(profile, true, tracker.normal()), 1);

  registry::Store reread(dir / "registry", true);
  ASSERT_EQ(reread.load(message), registry::kOk);
  registry::Profile again(reread);
  EXPECT_EQ(again.getString(kSettingsSection, kWindowPosName, ""), "-3000,-3000,-2200,-2400");
  EXPECT_EQ(again.getInt(kSettingsSection, kWindowMaximisedName, 7), 1u);

  WindowPlacement p = restoreWindowPlacement(again, {kShowNormal, 0, kCurrent}, kShowNormal);
  EXPECT_EQ(p.normal, (Rect{-3000, -3000, -2200, -2400}));
  EXPECT_EQ(p.showState, kShowMaximised);

  EXPECT_EQ(saveWindowPlacement(again, false, kCurrent), 1);
  EXPECT_EQ(again.getInt(kSettingsSection, kWindowMaximisedName, 7), 0u);
  EXPECT_EQ(again.getString(kSettingsSection, kWindowPosName, ""), "100,200,900,700");
}

}  // namespace
}  // namespace zeq::ui
