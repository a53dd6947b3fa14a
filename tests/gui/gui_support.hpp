#pragma once
// What the GUI tests share: runs of the program's application object, letting the event
// loop run, and screenshots for the eye.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/event.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "app/shell/wx_application.hpp"
#include "app/shell/wx_message_boxes.hpp"
#include "platform/printer/fake_print_destinations.hpp"
#include "platform/printer/fake_printer_metrics.hpp"
#include "platform/shell/shell.hpp"
#include "tests/gui/waiting.hpp"
#include "tests/support/scratch.hpp"

class wxWindow;
class wxUIActionSimulator;

namespace zeq {
class ZEQPIO;
namespace ui {
class WxProjectFrame;
class WxProjectList;
}  // namespace ui
}  // namespace zeq

namespace zeq::gui_testing {

// The process's application object (the program's own, started by the test main).
ui::WxApplication& app();

// Message boxes answered by the test: every text shown is kept. The answer is the one
// set, else the one that changes nothing (OK, No, Ignore); prompts are cancelled, but for
// an open prompt given a file to choose.
class RecordingBoxes final : public ui::WxMessageBoxes {
 public:
  Answer show(const std::string& text, const std::string& caption, MessageIcon, Buttons buttons, int) override {
    shown.push_back(text);
    captions.push_back(caption);
    if (answer) return *answer;
    switch (buttons) {
      case Buttons::ok:
      case Buttons::okCancel: return Answer::ok;
      case Buttons::yesNo:
      case Buttons::yesNoCancel: return Answer::no;
      case Buttons::abortRetryIgnore: return Answer::ignore;
    }
    return Answer::ok;
  }
  bool promptSave(const std::string& proposed, const std::string&, std::string& chosen) override {
    savePrompts.push_back(proposed);
    if (!saveAs) return false;
    chosen = *saveAs;
    return true;
  }
  bool promptOpen(const std::string& title, const std::string&, const ui::PromptStart& start,
                  std::string& chosen) override {
    openPrompts.push_back({title, start});
    if (!openAnswer) return false;
    chosen = *openAnswer;
    return true;
  }
  std::vector<std::string> shown;
  std::vector<std::string> captions;
  std::vector<std::pair<std::string, ui::PromptStart>> openPrompts;  // title, start
  std::optional<Answer> answer;
  // The file an open prompt chooses; none: it is cancelled.
  std::optional<std::string> openAnswer;
  // What the Save As prompts proposed; the file they answer with, unset: cancelled.
  std::vector<std::string> savePrompts;
  std::optional<std::string> saveAs;
};

// The programs a run starts (the help's opener), recorded instead of started.
class RecordingShell final : public shell::Shell {
 public:
  shell::RunResult run(const std::string& program, const std::vector<std::string>& args, bool wait,
                       const std::string& folder) override {
    runs.push_back({program, args});
    if (startPrograms) return kept(shell::systemShell().run(program, args, wait, folder));
    return {};
  }
  shell::RunResult start(const std::string& program, const std::vector<std::string>& args,
                         std::function<void(int)> ended) override {
    runs.push_back({program, args});
    if (startPrograms) return kept(shell::systemShell().start(program, args, std::move(ended)));
    return {};
  }
  int execute(const std::string& verb, const std::string& file, const std::string&, const std::string&) override {
    runs.push_back({"execute " + verb, {file}});
    return 42;
  }
  // The help topics the opener was given pages of ("...#topic-101"), in order.
  std::vector<int> helpTopics() const;
  // Whether every program started (not waited for) has ended: whatever it sent has been
  // sent.
  bool startedProgramsEnded() const;
  std::vector<std::pair<std::string, std::vector<std::string>>> runs;
  // Programs run (the section editor a test starts, the help's opener) are started as well
  // as recorded.
  bool startPrograms = false;
  std::vector<pid_t> started;  // of the programs started and not waited for

 private:
  shell::RunResult kept(shell::RunResult r) {
    if (r.error == 0 && r.pid > 0) started.push_back(r.pid);
    return r;
  }
};

// A run of the program with its registry in a folder of its own, its boxes, help pages
// and printers recorded; the run ends with the fixture.
class ProgramRun : public ::testing::Test {
 protected:
  ~ProgramRun() override { app().shutDown(); }
  // Starts a run with `args`; 0 or the start's exit status.
  int start(std::vector<std::string> args, bool splash = false);
  ui::WxStartOptions options(std::vector<std::string> args, bool splash);
  std::string registryFile() const { return scratch / "registry"; }
  // A value of the run's registry file as it is on the disk now.
  std::string storedString(const std::string& key, const std::string& name) const;
  // Values written before the run, as an earlier run would have left them.
  void storeBefore(const std::string& key, const std::string& name, const std::string& text);
  void storeBefore(const std::string& key, const std::string& name, std::uint32_t dword);
  // A project file in the scratch folder, made as the program makes one (of the project
  // kind given, 6 an installer's), with what `fill` adds to its slot; its path.
  std::string makeProject(const std::string& name, std::uint8_t readOnly = 0, std::int32_t kind = 0,
                          const std::function<void(ZEQPIO&, int)>& fill = {});
  // Starts a run with `args` that opens a project, in a main window of 1100 x 700: the
  // project's window once it is active and shown, or null.
  ui::WxProjectFrame* startInProjectWindow(std::vector<std::string> args);
  // A project of the one native section 01 10 00, "Summary of Work"; its path.
  std::string makeNativeProject(const std::string& name);
  std::vector<int> helpTopics() const { return shell.helpTopics(); }
  // Makes the stand-in section editor, run with `options` before the index file, the
  // program the setting "SectionEditorProgram" names, and lets the run start it.
  void useStandInEditor(const std::string& options);

  testing_support::ScratchDir scratch{"zeq-gui"};
  RecordingBoxes boxes;
  RecordingShell shell;
  printer::FakePrinterMetrics printer;
  printer::FakePrintDestinations printers;
  std::vector<std::string> standardError;  // what the run wrote there
};

// Runs a test's steps on the next modal dialog once its loop runs, and ends any dialog
// still open after a minute, so that a failing test does not wait for a user.
class WhenModal final : public wxModalDialogHook {
 public:
  explicit WhenModal(std::function<void(wxDialog*)> steps);
  ~WhenModal() override;
  bool ran() const { return ran_; }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog*) override { current_ = nullptr; }

 private:
  std::function<void(wxDialog*)> steps_;
  wxDialog* current_ = nullptr;
  bool ran_ = false;
  wxTimer backstop_;
};

// Runs the event loop (window events, timers, idle handlers, CallAfter) until `done`
// holds or `timeoutMs` passed; whether it held.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20000);
// True once the project window is the front tab, its list on the screen, its view the one
// the commands go to (the view's activation comes after the tab's own) and its menus the
// main window's.
bool isFrontProjectWindow(ui::WxProjectFrame& frame);
// Runs the event loop for `ms`: never before a check, which waits for its own condition
// (pumpUntil, settle, drawn), so that a loaded machine only makes the waits longer.
void pumpFor(int ms);

// Sends a control of `dialog` the event of a user's click on it (a radio button is set
// first, as the click would).
void click(wxWindow* dialog, int id, wxEventType type);

// The labels from the window's menu bar down to the command's item (top menu, submenus,
// item), without their mnemonics; empty when the bar has no such item.
std::vector<std::string> menuPath(wxWindow& frame, int command);
// The command's item of the window's menu bar after the update pass, clicked as the user
// clicks it: false (with a failure) when the item is missing, on another path or greyed.
bool runFromMenu(wxWindow& frame, int command, const std::vector<std::string>& expectedPath);

// The section list's row whose number reads `number`, whatever its indent; -1 for none.
int listRowOf(ui::WxProjectList& list, const std::string& number);
// Double-clicks a row of the section list as the user does.
void doubleClickListRow(wxUIActionSimulator& input, ui::WxProjectList& list, int row);
// Clicks a row of the section list once, as the user does.
void clickListRow(wxUIActionSimulator& input, ui::WxProjectList& list, int row);
// The files editing runs leave in the private folder (index and data files).
std::vector<std::string> editingRunFiles();

// The folder screenshots go to (build/test-artifacts/), made when missing.
std::string artifactsFolder();
// Saves what `window` shows as <artifacts>/<name>.png once the windows are drawn; the
// path, or empty when it failed.
std::string saveWindowShot(wxWindow* window, const std::string& name);
// The same at once, as the X server has it now: from inside a paint, where no frame can
// be drawn before the paint ends.
std::string saveWindowShotAsIs(wxWindow* window, const std::string& name);
// The whole screen of the display the tests run on (other programs' windows too).
std::string saveScreenShot(const std::string& name);

}  // namespace zeq::gui_testing
