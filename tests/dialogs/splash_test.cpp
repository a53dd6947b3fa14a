/*
 * Checks the decisions behind a splash window: whether its time is up, where it is centred and
 * which input closes it. Each is a static function of its arguments, so the tests need no window,
 * clock or order of calls.
 */
#include "dialogs/splash.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace zeq::ui {
namespace {

// The elapsed time is an unsigned 32-bit difference. From 0xFFFFFF00 the counter wraps after 256
// ticks, so a reading of 2244 means 2500 ms have passed, which is not yet enough.
TEST(SplashTest, ClosesStrictlyAfter2500MillisecondsAcrossATickWrap) {
  struct Case {
    const char* what;
    std::uint32_t start;
    std::uint32_t now;
    bool up;
  };
  const Case cases[] = {
      {"at once", 1000, 1000, false},
      {"2500 ms", 1000, 3500, false},
      {"2501 ms", 1000, 3501, true},
      {"long after", 1000, 900000, true},
      {"wrapped, 2500 ms", 0xFFFFFF00u, 2500u - 0x100u, false},
      {"wrapped, 2501 ms", 0xFFFFFF00u, 2501u - 0x100u, true},
      {"started at the top", 0xFFFFFFFFu, 2500u, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Splash::timeIsUp(c.start, c.now), c.up);
  }
}

TEST(SplashTest, CentredByIntegerDivision) {
  EXPECT_EQ(Splash::centredPosition({1280, 1024}, {401, 300}), (Point{439, 362}));
  EXPECT_EQ(Splash::centredPosition({1281, 1025}, {400, 300}), (Point{440, 362}));
  // A window larger than the screen gets a negative position: -101 / 2 truncates toward zero to
  // -50, not -51.
  EXPECT_EQ(Splash::centredPosition({300, 200}, {401, 301}), (Point{-50, -50}));
}

TEST(SplashTest, KeysAndButtonPressesCloseItOtherInputDoesNot) {
  const InputEvent closing[] = {InputEvent::keyDown,
                                InputEvent::systemKeyDown,
                                InputEvent::leftButtonDown,
                                InputEvent::rightButtonDown,
                                InputEvent::middleButtonDown,
                                InputEvent::nonClientLeftButtonDown,
                                InputEvent::nonClientRightButtonDown,
                                InputEvent::nonClientMiddleButtonDown};
  for (InputEvent e : closing) EXPECT_TRUE(Splash::closesOn(e)) << static_cast<int>(e);
  EXPECT_FALSE(Splash::closesOn(InputEvent::other));
}

}  // namespace
}  // namespace zeq::ui
