#pragma once
// The program's wx application: start-up (the process-wide objects, the bundle, the main
// window and the start-up window), the event filter and idle check that close the start-up
// window, and the end of a run.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "platform/registry/registry.hpp"

namespace zeq {
class AppContext;
namespace strings {
class ResourceBundle;
}
}  // namespace zeq

namespace zeq::ui {

class CommandRouter;
class WxMainFrame;
class WxMessageBoxes;
class WxSplash;

// What a run starts from. A test gives its own registry, message boxes, help and clock.
struct WxStartOptions {
  std::vector<std::string> args;  // the command line without the program's name
  registry::Paths registryPaths;  // empty: the user's own
  bool splash = true;             // show the start-up window (not when a file is named)
  WxMessageBoxes* boxes = nullptr;           // null: real message boxes
  std::function<void(int topic)> help;       // null: the help pages with the desktop's opener
  std::function<std::uint32_t()> clock;      // null: a millisecond tick of the steady clock
};

class WxApplication : public wxApp {
 public:
  // With `startAtInit` false OnInit starts nothing: the GUI tests start and end runs
  // themselves, several in one process.
  explicit WxApplication(WxStartOptions options = {}, bool startAtInit = true);
  ~WxApplication() override;

  bool OnInit() override;
  int OnExit() override;
  // A key or mouse button pressed anywhere closes the start-up window; the event goes on.
  int FilterEvent(wxEvent& event) override;

  // Builds a run: 0 when the main window shows, else the exit status (2 for a refused
  // command line, 1 when no bundle can be read).
  int startUp(const WxStartOptions& options);
  // Closes the main window as the user does, then ends the run (preferences saved).
  void shutDown();

  WxMainFrame* mainFrame() const;
  WxSplash* splash() const;
  AppContext* context() const;
  const strings::ResourceBundle* bundle() const;
  CommandRouter* router() const;
  int language() const;  // of the run: 0 English, 1 French

  // Shows the help topic of a window.
  void showHelp(int topic);

  // The exit status that OnInit's failure stands for (wx only knows that it failed).
  static int startFailure();

 private:
  struct Run;
  void onIdle(wxIdleEvent& event);
  void onSplashTimer();
  void closeSplash();
  void endRun();

  WxStartOptions options_;
  bool startAtInit_;
  std::unique_ptr<Run> run_;
};

}  // namespace zeq::ui
