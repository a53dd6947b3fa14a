#pragma once
// What the GUI tests share: letting the event loop run, and screenshots for the eye.

#include <functional>
#include <string>

class wxWindow;

namespace zeq::gui_testing {

// Runs the event loop (window events, timers, idle handlers, CallAfter) until `done`
// holds or `timeoutMs` passed; whether it held.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the event loop for `ms`.
void pumpFor(int ms);

// The folder screenshots go to (build/test-artifacts/), made when missing.
std::string artifactsFolder();
// Saves what `window` shows as <artifacts>/<name>.png; the path, or empty when it failed.
std::string saveWindowShot(wxWindow* window, const std::string& name);
// The whole screen of the display the tests run on (other programs' windows too).
std::string saveScreenShot(const std::string& name);

}  // namespace zeq::gui_testing
