#pragma once
// What the GUI tests share: runs of the program's application object, letting the event
// loop run, and screenshots for the eye.

#include <functional>
#include <string>
#include <vector>

#include "app/wx_application.hpp"
#include "app/wx_message_boxes.hpp"
#include "tests/support/scratch.hpp"

class wxWindow;

namespace zeq::gui_testing {

// The process's application object (the program's own, started by the test main).
ui::WxApplication& app();

// Message boxes answered by the test: every text shown is kept.
class RecordingBoxes final : public ui::WxMessageBoxes {
 public:
  void message(const std::string& text, const std::string&, MessageIcon) override { shown.push_back(text); }
  bool okCancel(const std::string& text, MessageIcon) override {
    shown.push_back(text);
    return true;
  }
  SaveAnswer yesNoCancel(const std::string& text) override {
    shown.push_back(text);
    return SaveAnswer::No;
  }
  RetryAnswer abortRetryIgnore(const std::string& text, MessageIcon, int) override {
    shown.push_back(text);
    return RetryAnswer::Ignore;
  }
  bool saveAs(const std::string&, const std::string&, const std::string&, std::string&) override { return false; }
  std::vector<std::string> shown;
};

// A run of the program with its registry in a folder of its own, its boxes and help
// calls recorded; the run ends with the fixture.
class ProgramRun : public ::testing::Test {
 protected:
  ~ProgramRun() override { app().shutDown(); }
  // Starts a run with `args`; 0 or the start's exit status.
  int start(std::vector<std::string> args, bool splash = false);
  ui::WxStartOptions options(std::vector<std::string> args, bool splash);
  std::string registryFile() const { return scratch / "registry"; }
  // A value of the run's registry file as it is on the disk now.
  std::string storedString(const std::string& key, const std::string& name) const;

  testing_support::ScratchDir scratch{"zeq-gui"};
  RecordingBoxes boxes;
  std::vector<int> helpTopics;
};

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
