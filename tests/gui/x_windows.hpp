#pragma once
// Windows of other programs on the display the tests run on (the section editor runs as a
// program of its own): found by their title through the X server.

#include <cstdint>
#include <optional>
#include <string>

namespace zeq::gui_testing {

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The screen rectangle of a shown top-level window whose title holds `part` (UTF-8), and
// its whole title in `title`; none when no such window is shown.
std::optional<ScreenRect> shownWindowTitled(const std::string& part, std::string* title = nullptr);

// The screen rectangle of a shown dialog (a message box, a dialog of a program) whose
// title is exactly `title`; none when no such dialog is shown.
std::optional<ScreenRect> shownDialogTitled(const std::string& title);

// The titles of the shown top-level windows, for a failure's message.
std::string shownWindowTitles();

// What the screen shows in a rectangle: a digest of its pixels, and how many colours they
// have (counted up to 256).
struct ScreenLook {
  std::uint64_t digest = 0;
  int colours = 0;
};
ScreenLook screenLook(const ScreenRect& place);

}  // namespace zeq::gui_testing
