#pragma once
// A window manager of the test's own on its private display (openbox), for the tests
// whose subject is the manager's work: framing, maximising, first shows that wait for the
// frame's extents. A manager asked to start while the one before it still holds the
// display ends at once, and the root window keeps a gone manager's announcement: so a
// stop waits until the process has gone, and a start until a live manager answers.

#include <string>

namespace zeq::gui_testing {

class WindowManager {
 public:
  // Whether openbox, and xprop to see it start, are installed.
  static bool available();

  WindowManager() = default;
  ~WindowManager() { stop(); }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Starts it and waits until the manager the root window names is alive; false when
  // none is within the wait.
  bool start();
  // Ends it and waits until its process has gone.
  void stop();

 private:
  long pid_ = 0;
};

// The window the root window names as its manager's ("0x..."), empty when none does.
std::string managerCheckWindow();

}  // namespace zeq::gui_testing
