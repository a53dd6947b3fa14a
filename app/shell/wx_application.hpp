#pragma once
// The program's wx application: it builds the ports of start-up over wx (the bundle, the
// main window, the start-up window, the document manager, the message boxes) and runs the
// application core over them, which decides the order of start-up and shutdown; it
// passes on the idle passes and input events that close the start-up window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>

#include "app/shell/command_line.hpp"
#include "app/shell/startup.hpp"
#include "platform/registry/registry.hpp"
#include "platform/strings/resource_bundle.hpp"

namespace zeq {
class AppContext;
namespace printer {
class PrinterMetrics;
class PrintDestinations;
}  // namespace printer
namespace shell {
class Shell;
}
}  // namespace zeq

namespace zeq::ui {

class WxProjectSheetLauncher;
struct PreferenceWindowParts;

class CommandRouter;
class FolderBrowser;
class CVantorqApp;
class WxDocuments;
class WxHelpViewer;
class WxMainFrame;
class WxMessageBoxes;
class WxSplash;

// The whole resource bundle, whose numbered and document strings the cores read.
class WxBundle final : public BundlePort {
 public:
  int load(const std::string& path, std::string* error) override { return bundle_.load(path, error); }
  const strings::StringBundle& strings() const override { return bundle_.strings(); }
  const DocumentStrings* documentStrings(int templateId) const override { return bundle_.documentStrings(templateId); }
  const strings::ResourceBundle& bundle() const { return bundle_; }

 private:
  strings::ResourceBundle bundle_;
};

// What a run starts from. A test gives its own registry, boxes, shell, clock and printers.
struct WxStartOptions {
  std::vector<std::string> args;  // the command line without the program's name
  // The line the program's entry parsed and accepted, in place of `args`.
  std::optional<ZEQCmdLn> commandLine;
  registry::Paths registryPaths;                          // empty: the user's own
  bool splash = true;                                     // the start-up window may show (not when a file is named)
  WxMessageBoxes* boxes = nullptr;                        // null: real message boxes
  shell::Shell* shell = nullptr;                          // null: the system's (the help's opener)
  std::function<std::uint32_t()> clock;                   // null: a millisecond tick of the steady clock
  printer::PrinterMetrics* printer = nullptr;             // null: the machine's default printer
  printer::PrintDestinations* printers = nullptr;         // null: the machine's printing system
  FolderBrowser* folders = nullptr;                       // null: the toolkit's folder picker
  std::function<void(const std::string&)> standardError;  // null: stderr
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

  // Starts a run: 0 when the program goes on (its main window shows; on the installer's
  // road the run has already ended), else the exit status (2 for a refused command line,
  // 1 when no bundle can be read or the shell command failed).
  int startUp(const WxStartOptions& options);
  // Closes the main window as the user does, then ends the run (preferences saved).
  void shutDown();
  // The end nobody can refuse (SIGTERM, a session that ends without asking): every modal
  // dialog ends as if cancelled, then the main window closes, each project keeping what a
  // save would keep.
  void endWithoutAsking();

  WxMainFrame* mainFrame() const;
  WxSplash* splash() const;
  CVantorqApp* core() const;
  AppContext* context() const;
  WxDocuments* documents() const;
  const strings::ResourceBundle* bundle() const;
  CommandRouter* router() const;
  int language() const;  // of the run: 0 English, 1 French
  // The launcher of the project property sheet.
  WxProjectSheetLauncher* projectSheetLauncher() const;
  // The program's own help window's viewer.
  WxHelpViewer* helpViewer() const;

  // How the last OnInit ended the program without a main loop: the exit status; none
  // while it runs one.
  static std::optional<int> endedAtStart();

 private:
  struct Run;
  void onIdle(wxIdleEvent& event);
  // The session's end: wxEVT_QUERY_END_SESSION, wxEVT_END_SESSION.
  void onEndSession(wxCloseEvent& event);
  void onSplashTimer();
  // The division titles window (command 32826), one at a time.
  void openDivisionTitles();
  void showSplashHelp(int topic);
  void endRun();
  // The windows of the project views' section commands, which the core is made with;
  // `folders` null: the toolkit's folder picker.
  void makeSectionCommandPorts(ApplicationPorts& ports, FolderBrowser* folders);
  // The launchers of the preference dialogs.
  void wirePreferences();
  // What the preference and upper-case dialogs open with, looked up as they open: the
  // help path comes with start-up.
  PreferenceWindowParts preferenceWindowParts() const;

  WxStartOptions options_;
  bool startAtInit_;
  std::unique_ptr<Run> run_;
};

}  // namespace zeq::ui
