#pragma once
// The commands the application handles itself, whatever window is active: new and open
// project, old-generation project, a master or section file by itself, adding master
// files and importing documents into the active project, print setup, the recent files,
// the demonstration project, the contents help, the About box, the division titles, and
// the sheets and documents whose windows live elsewhere. Each is registered with its handler and its
// update rule on the application's place of the command router.
//
// What the commands open on the screen sits behind CommandWindowsPort (the adapter's
// dialogs and windows); the windows that live elsewhere sit behind launchers, which their
// own folders register: until one is there its commands are greyed, so that the table
// runs and is tested without those windows.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/command_router.hpp"
#include "app/shell/print_setup.hpp"
#include "dialogs/preference_dialogs.hpp"
#include "store/system_preferences.hpp"
#include "text/doc_convert.hpp"
#include "ui/context_help.hpp"
#include "ui/file_prompts.hpp"

namespace zeq {
class AppContext;
class UserNotices;
namespace printer {
class PrintDestinations;
}
}  // namespace zeq

namespace zeq::ui {

class AddFilesPreview;
class CChildPFrm;
class CVantorqPView;
class SectionEditorPort;
class Workspace;
struct ApplicationPorts;

// The captions the two sheets are built with; each sheet puts its own.
inline constexpr const char* kProjectSheetCaption = "Override in PPSheet";
inline constexpr const char* kSystemSheetCaption = "Override in SPSheet";

// The active child frame, as the update rules read it.
struct ActiveFrame {
  bool exists = false;            // a child frame is active
  CChildPFrm* project = nullptr;  // it is a project window: its core
};

// How a file dialog of the add and import commands starts.
struct FileDialogSetup {
  std::string title;   // UTF-8
  std::string filter;  // "NAME|*.a;*.b|NAME|*.c"
  int filterIndex = 0;
  std::string folder;  // an existing host folder, or empty
};

// What a file dialog of the add and import commands gave.
struct FileDialogResult {
  bool ok = false;
  std::vector<std::string> paths;  // host paths, in the dialog's order
  int filterIndex = 0;
  int error = 0;  // when not OK: 0 cancelled, else the dialog's error
};

// The windows the commands look at and open.
class CommandWindowsPort : public PrinterChoicePort {
 public:
  virtual ActiveFrame activeFrame() = 0;
  // The add-files dialog: several files, with the preview beside the list, whose events
  // go to `preview`.
  virtual FileDialogResult chooseFilesToAdd(const FileDialogSetup& setup, AddFilesPreview& preview) = 0;
  // The import dialog: several documents.
  virtual FileDialogResult chooseDocumentsToImport(const FileDialogSetup& setup) = 0;
  // Runs `work` under a busy cursor.
  virtual void whileBusy(const std::function<void()>& work) { work(); }
  // The About box (dialog 100), modal.
  virtual void showAbout() = 0;
  // The division titles window, one at a time.
  virtual void openDivisionTitles() = 0;
};

// The windows that live outside the application's core, each behind the launcher its
// folder registers; until it is registered its commands are greyed.
class ProjectSheetPort {
 public:
  virtual ~ProjectSheetPort() = default;
  // The project property sheet of the view's project, modal.
  virtual void showProjectSheet(CVantorqPView& view, const std::string& caption) = 0;
};
class HeaderDocumentsPort {
 public:
  virtual ~HeaderDocumentsPort() = default;
  // A new section header document (template 134), visible.
  virtual void newHeaderDocument() = 0;
  // Asks template 134 to open the document at `path`.
  virtual void openHeaderDocument(const std::string& path) = 0;
};

struct CommandLaunchers {
  ProjectSheetPort* projectSheet = nullptr;          // 32779
  SystemSheetPort* systemSheet = nullptr;            // 32810
  ResetPreferencesPort* resetPreferences = nullptr;  // 32827
  HeaderDocumentsPort* headerDocuments = nullptr;    // 32828, 32829
  SectionEditorPort* sectionEditor = nullptr;        // 32791: else the hidden project's view's own
};

// The project list view of the active frame when it is its active view, or null.
CVantorqPView* activeProjectListView(const ActiveFrame& frame);

// What the commands reach of the application that registers them.
class ApplicationCommandsHost {
 public:
  virtual bool hasContext() const = 0;
  virtual AppContext& context() = 0;
  virtual Workspace& workspace() = 0;
  virtual UserNotices& notices() = 0;
  virtual const ApplicationPorts& ports() const = 0;
  virtual const HelpServices& helpServices() const = 0;
  virtual printer::PrintDestinations& printers() = 0;
  virtual CDocConvert::Services documentImportServices() = 0;
  virtual PromptFolders promptFolders() = 0;
  // The open prompt with a template's filter: 1 when the user chose a file.
  virtual int promptOpen(int templateId, std::string& name) = 0;
  virtual bool openDocumentFile(const std::string& path) = 0;
  virtual void clearRecentFiles() = 0;
  // 0 English, 1 French.
  virtual int interfaceLanguage() const = 0;
  virtual bool recentFilesCleared() const = 0;
  // The contents help page of a language (0 English); empty when no master brings one.
  virtual const std::string& contentsHelp(int language) const = 0;
  // The filter the add-files dialog last ended on, kept for the run.
  virtual int& addFilesFilterIndex() = 0;

 protected:
  ~ApplicationCommandsHost() = default;
};

class ApplicationCommands {
 public:
  // The commands work on the application's context, documents and dialogs; `windows`
  // null greys the commands that need a window.
  ApplicationCommands(ApplicationCommandsHost& app, CommandWindowsPort* windows);
  // Registers every command of the table on `target`.
  void registerOn(CommandTarget& target);

  CommandLaunchers launchers;

  // ---- The handlers ----
  void newProject();
  void openProject();
  void openOldProject();
  // 1 when the file became the only section of a scratch project, 0 when nothing was
  // opened (cancelled), else the addition's code (the scratch project is closed again).
  int openSectionFile();
  void addFiles();
  void importDocuments();
  void printSetup();
  void demoProject();
  void contentsHelp(int language);
  void projectProperties();
  void resetPreferences();

  // ---- The update rules' conditions ----
  // The active frame's active view is a project list view.
  bool projectViewActive() const;
  // The active frame has an active view that is not a project list view.
  bool otherViewActive() const;

 private:
  // The open prompt of a template from a remembered folder and a pattern; the chosen
  // path, whose folder goes back into the field.
  std::optional<std::string> prompt(int templateId, SystemPreferences::Path& folder, const char* pattern);
  FileDialogSetup dialogSetup(int titleString, std::string filter, int filterIndex, const std::string& folder);

  ApplicationCommandsHost& app_;
  CommandWindowsPort* windows_;
};

}  // namespace zeq::ui
