#pragma once
// The main window's placement as the registry keeps it: "WindowPos" (the normal
// rectangle, "%d,%d,%d,%d") and "WindowMaximised" under "Settings". Pure functions over a
// placement record; the window adapter reads and applies the record.

#include <cstdint>
#include <string>
#include <string_view>

namespace zeq::registry {
class Profile;
}

namespace zeq::ui {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Show states, as a placement record holds them.
inline constexpr int kShowHide = 0;
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimised = 2;
inline constexpr int kShowMaximised = 3;
// The flag of a minimised window that comes back maximised.
inline constexpr int kRestoreToMaximised = 2;

struct WindowPlacement {
  int showState = kShowNormal;
  int flags = 0;
  Rect normal;  // the rectangle the window has when neither maximised nor minimised
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

inline constexpr const char* kWindowPosName = "WindowPos";
inline constexpr const char* kWindowMaximisedName = "WindowMaximised";
// "WindowMaximised" when it was never written.
inline constexpr std::uint32_t kMaximisedAbsent = 0xFFFF;

// Reads a stored "WindowPos" into `normal` from the right, in three independent steps:
// the number after the last comma is the bottom; of what is left, the number after the
// last comma is the right; of what is left then, the number after the last comma is the
// top and the text before it the left. A step that finds no comma sets nothing, and a
// value that is not a whole number (blanks around it allowed) leaves its coordinate as
// it was, so garbage costs only the values it spoils.
void applyWindowPos(std::string_view windowPos, Rect& normal);

// The placement to give the window at start-up, from the one it has now, the stored
// values and the show command start-up passes (kShowNormal: the stored state decides).
// A stored rectangle is used as it is, even when it lies off every screen.
WindowPlacement restoredPlacement(WindowPlacement current, std::uint32_t windowMaximised, std::string_view windowPos,
                                  int showCommand);

// The same, reading the two values from the profile ("Settings").
WindowPlacement restoreWindowPlacement(const registry::Profile& profile, const WindowPlacement& current,
                                       int showCommand);

// "%d,%d,%d,%d" of left, top, right and bottom.
std::string formatWindowPos(const Rect& normal);

// What the frame writes when it closes: "WindowMaximised" 1 or 0 and "WindowPos" of the
// normal rectangle. 1 when both were written, else 0.
int saveWindowPlacement(registry::Profile& profile, bool maximised, const Rect& normal);

// The normal rectangle, which the window system does not keep for a maximised or
// minimised window: the adapter reports every move and size, and only those made in the
// normal state count.
class NormalRectTracker {
 public:
  void observe(const Rect& frame, bool maximised, bool minimised) {
    if (!maximised && !minimised) normal_ = frame;
  }
  void reset(const Rect& normal) { normal_ = normal; }
  const Rect& normal() const { return normal_; }

 private:
  Rect normal_;
};

}  // namespace zeq::ui
