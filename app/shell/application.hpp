#pragma once
// The application without windows: start-up in its order, the process-wide objects and
// members other parts read, File New, the closing of the start-up window, the contents
// help files, the default printer kept across the run, and shutdown.
//
// Start-up, as initInstance runs it:
//   the command line (a refused one ends here with status 2, before any setting is read,
//   any window opens or anything is written); the settings store with its defaults,
//   version class, "UILanguage" and folders (the application context), where the line's
//   language switch takes the place of the setting; the start-up default printer; the
//   help path; the bundle of
//   the language (the other language's when it is missing, said once; neither: a fixed
//   English message and status 1); the templates; the preferences, which take the
//   language; the project store and the writers it exports through
//   (text/section_writers.hpp); the main frame and its placement; the start-up window
//   when no file is named; dropped files; the printer; the editor link client (watched
//   by the event loop until shutdown); the parser; the contents help;
//   the peek at a named project (an installer-kind project runs the installer and ends
//   the program); the shell command (the named file, else File New).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editing/dde_client.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/shell/application_commands.hpp"
#include "app/shell/command_line.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/doc_templates.hpp"
#include "app/shell/main_frame.hpp"
#include "app/shell/recent_files.hpp"
#include "app/shell/startup.hpp"
#include "app/shell/user_dialogs.hpp"
#include "app/workspace.hpp"
#include "dialogs/splash.hpp"
#include "platform/registry/registry.hpp"
#include "store/app_context.hpp"
#include "store/division_titles.hpp"
#include "text/doc_convert.hpp"
#include "text/doc_types.hpp"

namespace zeq::printer {
class PrintDestinations;
}

namespace zeq::ui {

class CVantorqApp;
class ProjectViewPort;
class SectionCopying;
class SectionExportCommands;
class SectionOperations;
class SectionPrinting;

// The program's one WorkspaceCalls: section documents close through the main frame,
// linked projects open through the application, the refreshes go to the views.
class AppWorkspace final : public WorkspaceCalls {
 public:
  int openLinkedProjects(int slot) override { return linker_ ? linker_(slot) : 0; }
  void refreshViewers(int slot, int keepScroll, int mode) override {
    if (views_) views_->refreshViewers(slot, keepScroll, mode);
  }
  int closeSectionDocument(SectionHandle h) override { return frame_ ? frame_->closeSectionDocument(h) : 0; }
  void setViews(WorkspaceViewsPort* views) { views_ = views; }
  void setFrame(CMainFrame* frame) { frame_ = frame; }
  void setLinker(std::function<int(int)> linker) { linker_ = std::move(linker); }

 private:
  std::function<int(int)> linker_;
  WorkspaceViewsPort* views_ = nullptr;
  CMainFrame* frame_ = nullptr;
};

// The application's open prompts for the dialogs.
class AppOpenPrompts final : public OpenPrompts {
 public:
  explicit AppOpenPrompts(CVantorqApp& app) : app_(app) {}
  int promptOpenAnyFile(std::string& name) override;
  int promptOpenTextFile(std::string& name) override;
  int promptOpenProjectFile(std::string& name) override;

 private:
  CVantorqApp& app_;
};

// The application as its command table reaches it.
class AppCommandsHost final : public ApplicationCommandsHost {
 public:
  explicit AppCommandsHost(CVantorqApp& app) : app_(app) {}
  bool hasContext() const override;
  AppContext& context() override;
  Workspace& workspace() override;
  UserNotices& notices() override;
  const ApplicationPorts& ports() const override;
  const HelpServices& helpServices() const override;
  printer::PrintDestinations& printers() override;
  CDocConvert::Services documentImportServices() override;
  PromptFolders promptFolders() override;
  int promptOpen(int templateId, std::string& name) override;
  bool openDocumentFile(const std::string& path) override;
  void clearRecentFiles() override;
  int interfaceLanguage() const override;
  bool recentFilesCleared() const override;
  const std::string& contentsHelp(int language) const override;
  int& addFilesFilterIndex() override;

 private:
  CVantorqApp& app_;
};

// The headings' titles of the project lists, from the program's division title cache. A
// database that cannot be read leaves the cache unloaded and says so once a run: the
// headings then go without titles.
class CacheTitleSource final : public DivisionTitleSource {
 public:
  explicit CacheTitleSource(DivisionTitles* cache = nullptr) : cache_(cache) {}
  void setCache(DivisionTitles* cache) { cache_ = cache; }
  void load(std::uint8_t language) override {
    if (cache_) cache_->load(language);
  }
  void setCurrentCatalog(int catalog) override {
    if (cache_) cache_->currentCatalog = catalog;
  }
  std::string upperTitleOf(std::string_view number) override {
    return cache_ ? cache_->upperTitleOf(number) : std::string();
  }

 private:
  DivisionTitles* cache_;
};

// The fixed text of a start without any bundle.
inline constexpr const char* kNoBundleMessage =
    "vantorq: neither resource bundle (ZEQResE.strings, ZEQResF.strings) could be read from the " "program folder; the program cannot start.";
inline constexpr int kNoBundleStatus = 1;
inline constexpr int kNoMainWindowStatus = 1;

// Menu commands that do nothing in this program: always greyed.
inline constexpr int kInertCommands[] = {32782, 32783, 32784, 32786};

class CVantorqApp {
 public:
  // `contextOptions` gives the registry paths, the machine and the printer metrics
  // (tests); the settings store is always run.
  CVantorqApp(const ApplicationPorts& ports, AppOptions contextOptions = {});
  // Shuts the editor link client down, saves the preferences (the context goes), then
  // puts back the default printer.
  ~CVantorqApp();
  CVantorqApp(const CVantorqApp&) = delete;
  CVantorqApp& operator=(const CVantorqApp&) = delete;

  // Start-up with the arguments after the program name. True: run the event loop (also
  // after the installer road, whose main window is already gone). False: end at once
  // with exitCode().
  bool initInstance(const std::vector<std::string>& args);
  // The same with a command line that was parsed and accepted already.
  bool initInstance(const ZEQCmdLn& commandLine);
  // The recent-file list is saved unless it was cleared in this run; the filter-only
  // templates go. Returns the exit code.
  int exitInstance();
  int exitCode() const { return exitCode_; }

  // File New (57600): at start-up with "OpenLastProject", the first recent entry that
  // names a project is tried (only that one); else a new project.
  bool onFileNew();
  // Opens a file through its template (the shell command, dropped files, the recent
  // files); a successful open goes to the front of the recent-file list.
  bool openDocumentFile(const std::string& path);
  // Opens the projects the project in `slot` links to, read-only beside it
  // (ui/linked_projects.hpp): how many were opened.
  int openLinkedProjects(int slot);
  // The clear-recent-files command's part here: the list goes, and is not saved at exit.
  void clearRecentFiles();
  // The file prompts other parts open (title string 61440, the filter of template 133,
  // 129 or 135), starting at the starting name in `name` (ui/file_prompts.hpp): 1 when the
  // user chose a file (its host path in `name`), else 0.
  int promptOpenTextFile(std::string& name);
  int promptOpenProjectFile(std::string& name);
  int promptOpenAnyFile(std::string& name);

  // The open prompt with a template's filter, from the starting name in `name`.
  int promptOpen(int templateId, std::string& name);
  // What the prompts fall back on: the documents folder, else the home folder.
  PromptFolders promptFolders();
  // The project list view of the project open in `slot` (app/shell/doc_templates.hpp), or null.
  ProjectViewPort* findProjectView(int slot);

  // The application's commands: File New (57600), the recent files (57616-57623) and
  // the table of app/shell/application_commands.hpp, for the router's application place.
  CommandTarget commands;
  ApplicationCommands& applicationCommands() { return *applicationCommands_; }

  // The start-up window's closers, and the first pass's printer. Idle never asks for more
  // idle time: the window's one-shot timer brings the pass at which its time is up.
  void onIdle();
  // Every input event before it is handled; it still goes on to its target.
  void filterInput(InputEvent e);
  bool splashShowing() const;
  // The main window became the active one: the start-up window is raised above it.
  void onMainWindowActivated();

  void findContentsHelpFiles();
  // The default printer the run started with (at most 127 characters; empty below class 4):
  // read at the first idle pass, or earlier when something reaches the printers first.
  const std::string& startupDefaultPrinter();
  // The first idle pass after the start: the start-up default and the printer's metrics,
  // read there rather than before the first window because the printing system's library
  // and scheduler take tens of milliseconds to answer.
  void meetThePrinter();
  // At exit, on class 4: the start-up default again when the current one differs; nothing
  // when the run ended before it read it.
  void restoreDefaultPrinter();

  // ---- Process-wide objects and members ----
  AppContext& context() { return *context_; }
  bool hasContext() const { return context_ != nullptr; }
  CMainFrame* mainFrame() { return mainFrame_.get(); }
  DocTemplates& templates() { return templates_; }
  RecentFileList* recentFiles() { return recentFiles_.get(); }
  UserNotices& notices() { return notices_; }
  UserQuestions& questions() { return *questions_; }
  // What the window side's cores reach the process-wide services through; made with the
  // context at start-up.
  Workspace& workspace() { return *workspace_; }
  // The division title cache, made at start-up with the parser; null before.
  DivisionTitles* divisionTitles() { return divisionTitles_.get(); }
  // The editor link's one DDE client ("VAZI2000"), made at start-up with the parser; null
  // before and after shutdown.
  TDDEClient* editorLinkClient() { return ddeClient_.get(); }
  // What every project list of the run reads: the store, the preferences, the notices, the
  // headings' titles from the cache and the user on this computer. Needs the context.
  ListServices listServices();
  // "USER on COMPUTER" (code page 437), read from the system once in a run: the account
  // and the host cannot change under it, and every dated tree item shows it.
  const std::string& userOnComputer();
  const ZEQCmdLn& commandLine() const { return commandLine_; }
  // What every window's help goes through (with helpFilePath), once the main frame is made.
  const HelpServices& helpServices() const { return help_; }
  const ApplicationPorts& ports() const { return ports_; }
  // The printing system's destinations: the port's, else the system's. The start-up
  // default is read before anything else of them.
  printer::PrintDestinations& printers();
  // What the import of documents converts with, for the whole run: the converter modules
  // of the context's converter folders and the document types, adjusted to them once on
  // first use. Needs the context.
  CDocConvert::Services documentImportServices();

  std::uint8_t interfaceLanguage = 0;
  std::string helpFilePath;
  std::string englishContentsHelp;
  std::string frenchContentsHelp;
  int addFilesFilterIndex = 0;
  std::uint32_t splashStartTick = 0;
  ProjectViewPort* currentProjectView = nullptr;
  // The command handlers given once for every project view (the section commands and
  // reports), which every project list view of the run takes when it is made.
  ProjectViewHandlerSet projectViewHandlers;
  int openLastProjectOnNew = 0;
  // Set at start; cleared by each print command once it handed its sections over.
  bool firstPrint = true;
  std::uint8_t recentFileListCleared = 0;

 private:
  int beforeLoadSettings(SYSIO& sysio, std::uint8_t& language);
  int loadBundle(const SYSIO& sysio, std::uint8_t language);
  bool peekAtNamedProject();
  void keepSplashAbove();
  void runInstaller(int slot);
  void tellError(const std::string& text);
  void registerCommands();
  // The project views' section commands over the workspace, for the ports that are there.
  void makeSectionCommands();
  void shutDownEditorLink();
  std::uint32_t ticks() const;
  printer::PrintDestinations& destinations();

  ApplicationPorts ports_;
  AppOptions contextOptions_;
  AppCommandsHost commandsHost_{*this};
  std::unique_ptr<ApplicationCommands> applicationCommands_;
  std::unique_ptr<printer::PrintDestinations> systemPrinters_;
  std::optional<std::string> startupDefaultPrinter_;
  bool printerDue_ = false;
  std::unique_ptr<AppContext> context_;
  std::unique_ptr<registry::Profile> profile_;
  std::unique_ptr<RecentFileList> recentFiles_;
  DialogNotices notices_;
  std::unique_ptr<DialogQuestions> questions_;
  AppWorkspace workspaceCalls_;
  std::unique_ptr<Workspace> workspace_;
  // After the workspace, which they point at.
  std::unique_ptr<SectionOperations> sectionOperations_;
  std::unique_ptr<SectionPrinting> sectionPrinting_;
  std::unique_ptr<SectionExportCommands> sectionExport_;
  std::unique_ptr<SectionCopying> sectionCopying_;
  MainFramePorts noFramePorts_;
  DocTemplates templates_;
  ZEQCmdLn commandLine_;
  std::unique_ptr<CMainFrame> mainFrame_;
  std::unique_ptr<DivisionTitles> divisionTitles_;
  std::unique_ptr<TDDEClient> ddeClient_;
  CacheTitleSource headingTitles_;
  std::optional<std::string> userOnComputer_;
  std::unique_ptr<converters::ConverterLoader> converterLoader_;
  DocTypeTable docTypes_;
  HelpServices help_;
  int windowsClass_ = 0;
  int exitCode_ = 0;
};

// The arguments after the program name, parsed as start-up takes them ("/f" is a file
// when one of that name exists). A refused line is told once on standard error
// (`standardError`; empty: stderr) and none is returned. It is told in the language of its
// own switch, English without one, since no setting is read for a line the program
// refuses; in the words of the bundle in `programFolder` when it has them, else in fixed
// English ones.
std::optional<ZEQCmdLn> acceptCommandLine(const std::vector<std::string>& args, const std::string& programFolder,
                                          const std::function<void(const std::string&)>& standardError = {});

// The contents pages an installed master brings, by language.
inline constexpr const char* kEnglishContentsPage = "ZEQ_Contents.htm";
inline constexpr const char* kFrenchContentsPage = "PLW_Contents.htm";
// The installed master's contents page `name`: the first of the folders the content
// installer puts the structured masters into (structuredMasterFolders) that holds it,
// else empty (no master is installed).
std::string findContentsHelpFile(SYSIO& settings, const std::string& name);

}  // namespace zeq::ui
