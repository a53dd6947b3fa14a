#pragma once
// The program's wx application: start-up, the event filter and idle work, shutdown.

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

namespace zeq::ui {

class WxMainFrame;

// What a run starts from.
struct WxStartOptions {
  std::vector<std::string> args;  // the command line without the program's name
};

class WxApplication : public wxApp {
 public:
  // With `startAtInit` false OnInit starts nothing: the GUI tests start and end runs
  // themselves, several in one process.
  explicit WxApplication(WxStartOptions options = {}, bool startAtInit = true);
  ~WxApplication() override;

  bool OnInit() override;
  int OnExit() override;

  // Builds the main window: 0, or the exit status of a start that failed.
  int startUp(const WxStartOptions& options);
  // Closes the main window as the user does and ends the run.
  void shutDown();

  WxMainFrame* mainFrame() const;

  // The status OnInit's failure stands for (wx itself only knows "failed").
  int startFailure() const { return startFailure_; }

 private:
  struct Run;
  WxStartOptions options_;
  bool startAtInit_;
  int startFailure_ = 0;
  std::unique_ptr<Run> run_;
};

}  // namespace zeq::ui
