#pragma once
// The start-up window (dialog 155): where it goes, when it closes, and the window it
// needs from the adapter. Its texts and picture come from the bundle's dialog 155.

#include <cstdint>

namespace zeq::ui {

struct Size {
  int width = 0;
  int height = 0;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// The input events that can reach the program while the window shows.
enum class InputEvent {
  keyDown,
  systemKeyDown,
  leftButtonDown,
  rightButtonDown,
  middleButtonDown,
  nonClientLeftButtonDown,
  nonClientRightButtonDown,
  nonClientMiddleButtonDown,
  other,  // moves, button releases, key releases, paints ...
};

// The window the adapter shows: modeless, a child of the main frame, undecorated.
class SplashWindow {
 public:
  virtual ~SplashWindow() = default;
  // Makes the window without showing it; false when it cannot be made.
  virtual bool create() = 0;
  virtual bool exists() const = 0;
  virtual void destroy() = 0;
  virtual Size size() const = 0;
  virtual Size screenSize() const = 0;
  virtual void moveTo(Point topLeft) = 0;
  // Shows it where it was put.
  virtual void show() = 0;
  // Brings it above the program's other windows.
  virtual void raise() = 0;
  // A one-shot timer whose only work is to bring an idle pass after `milliseconds`.
  virtual void startTimer(int id, std::uint32_t milliseconds) = 0;
};

class Splash {
 public:
  static constexpr int kTemplateId = 155;
  static constexpr int kHelpTopic = 101;
  static constexpr int kTimerId = 1;
  static constexpr std::uint32_t kShowMilliseconds = 2500;

  // Centred on the screen by integer division; a window larger than the screen goes to
  // negative coordinates, as the division gives.
  static Point centredPosition(Size screen, Size window) {
    return {(screen.width - window.width) / 2, (screen.height - window.height) / 2};
  }

  // Whether the window has shown long enough: the unsigned 32-bit difference of the
  // tick counts strictly above 2500 ms, so a wrap of the counter does not keep it open.
  static bool timeIsUp(std::uint32_t startTick, std::uint32_t now) {
    return static_cast<std::uint32_t>(now - startTick) > kShowMilliseconds;
  }

  // A key or a button press closes the window; the event still goes on to its target.
  static bool closesOn(InputEvent e) { return e != InputEvent::other; }
};

}  // namespace zeq::ui
