/*
 * Carries out the application's menu commands through the host, the documents port, the windows
 * port and the launchers. Registration pairs handlers with state handlers where a command can be
 * greyed, and both look up windows, context and launchers when they run, not when they are
 * registered. The open commands prompt from a folder kept in the live preferences, store the
 * chosen folder there and pass the path on. Adding and importing files need an active project list
 * view and do their work inside whileBusy. Handlers that need windows, the context or a launcher
 * test for it themselves, so a call that skips the state check still ends quietly.
 */
#include "app/shell/application_commands.hpp"

#include "app/project_window/project_frame.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/section_commands/add_files.hpp"
#include "app/section_commands/add_files_preview.hpp"
#include "app/section_commands/import_documents.hpp"
#include "app/shell/startup.hpp"
#include "app/shell/demo_project.hpp"
#include "app/shell/remembered_folders.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_document.hpp"
#include "store/result_codes.hpp"
#include "store/settings_store.hpp"
#include "ui/context_help.hpp"
#include "ui/file_prompts.hpp"

namespace zeq::ui {

namespace {

constexpr const char* kProjectPattern = "*.spp";
constexpr const char* kOldProjectPattern = "*.prj";
// Two patterns in one string, parted by a semicolon; like the two above, it is joined to the
// remembered folder to make the prompt's starting name.
constexpr const char* kSectionFilePattern = "*.mas;*.doc";

void disable(CommandState& state) { state.enabled = false; }

}  // namespace

// Null covers four cases: no project window in front, another pane active, no project view yet, or
// a view without a list. A window with no active pane gives an empty kind, which compares unequal
// to projectList and so also ends at null.
CVantorqPView* activeProjectListView(const ActiveFrame& frame) {
  if (!frame.project || frame.project->activeViewKind() != PaneKind::projectList) return nullptr;
  ProjectViewPort* port = frame.project->projectView();
  return port ? port->listView() : nullptr;
}

// `windows` may be null; commands that depend on it are then greyed or return early. The host is
// held by reference and must outlive this object.
ApplicationCommands::ApplicationCommands(ApplicationCommandsHost& app, CommandWindowsPort* windows)
    : app_(app), windows_(windows) {}

bool ApplicationCommands::projectViewActive() const {
  return windows_ && activeProjectListView(windows_->activeFrame()) != nullptr;
}

// Not the opposite of projectViewActive: both are false when no frame exists, or when a project
// window has no active pane yet.
bool ApplicationCommands::otherViewActive() const {
  if (!windows_) return false;
  const ActiveFrame frame = windows_->activeFrame();
  if (!frame.exists) return false;
  // Another kind of window shows a view of its own; a project window whose panes have
  // not been activated yet has none.
  if (!frame.project) return true;
  const std::optional<PaneKind> kind = frame.project->activeViewKind();
  return kind && *kind != PaneKind::projectList;
}

// The lambdas keep `this`, so this object must stay at its address for as long as the target can
// call them. Launchers may be set after registration, since they are read at each call.
void ApplicationCommands::registerOn(CommandTarget& target) {
  const auto needsWindows = [this](CommandState& state) { state.enabled = windows_ != nullptr; };
  target.add(cmd::kNewProject, [this] { newProject(); });
  target.add(cmd::kOpenProject, [this] { openProject(); });
  target.add(cmd::kFileOpen, [this] { openProject(); });
  target.add(cmd::kOpenOldProject, [this] { openOldProject(); });
  target.add(
      cmd::kOpenSectionFile, [this] { openSectionFile(); },
      [this](CommandState& state) { state.enabled = app_.hasContext(); });
  // Interface language 1 picks the French template and any other value the English one. The state
  // handler greys the command whenever its state is asked.
  target.add(
      cmd::kNewSectionDocument,
      [this] {
        app_.ports().documents->newDocument(app_.interfaceLanguage() == 1 ? kFrenchSectionTemplate
                                                                          : kEnglishSectionTemplate);
      },
      disable);
  // Greyed only by a missing launcher or another kind of view. With no window open it stays
  // enabled, and the handler then finds no list view and does nothing.
  target.add(
      cmd::kProjectProperties, [this] { projectProperties(); },
      [this](CommandState& state) { state.enabled = launchers.projectSheet != nullptr && !otherViewActive(); });
  target.add(
      cmd::kSystemPreferences,
      [this] {
        if (launchers.systemSheet) launchers.systemSheet->showSystemSheet(kSystemSheetCaption);
      },
      [this](CommandState& state) { state.enabled = launchers.systemSheet != nullptr; });
  target.add(
      cmd::kResetPreferences, [this] { resetPreferences(); },
      [this](CommandState& state) { state.enabled = launchers.resetPreferences != nullptr && app_.hasContext(); });
  target.add(
      cmd::kNewHeader,
      [this] {
        if (launchers.headerDocuments) launchers.headerDocuments->newHeaderDocument();
      },
      [this](CommandState& state) { state.enabled = launchers.headerDocuments != nullptr; });
  // The path is empty: the template's open says it cannot open it.
  target.add(
      cmd::kOpenHeader,
      [this] {
        if (launchers.headerDocuments) launchers.headerDocuments->openHeaderDocument({});
      },
      [this](CommandState& state) { state.enabled = launchers.headerDocuments != nullptr; });
  target.add(
      cmd::kClearRecentFiles, [this] { app_.clearRecentFiles(); },
      [this](CommandState& state) { state.enabled = !app_.recentFilesCleared(); });
  target.add(
      cmd::kImportDocuments, [this] { importDocuments(); },
      [this](CommandState& state) { state.enabled = projectViewActive(); });
  target.add(
      cmd::kAddFiles, [this] { addFiles(); }, [this](CommandState& state) { state.enabled = projectViewActive(); });
  target.add(
      cmd::kDivisionTitles,
      [this] {
        if (windows_) windows_->openDivisionTitles();
      },
      needsWindows);
  target.add(
      cmd::kEnglishContentsHelp, [this] { contentsHelp(0); },
      [this](CommandState& state) { state.enabled = !app_.contentsHelp(0).empty(); });
  target.add(
      cmd::kFrenchContentsHelp, [this] { contentsHelp(1); },
      [this](CommandState& state) { state.enabled = !app_.contentsHelp(1).empty(); });
  target.add(cmd::kDemoProject, [this] { demoProject(); });
  target.add(cmd::kPrintSetup, [this] { printSetup(); }, needsWindows);
  target.add(
      cmd::kAbout,
      [this] {
        if (windows_) windows_->showAbout();
      },
      needsWindows);
}

// `folder` is both input and output: it supplies the starting name and is changed only when the
// prompt returns 1, so a cancelled prompt leaves the preference alone. It is stored before the
// caller opens the file, so it stays changed even if that open fails.
std::optional<std::string> ApplicationCommands::prompt(int templateId, SystemPreferences::Path& folder,
                                                       const char* pattern) {
  std::string name = startingName(folder.view(), pattern);
  if (app_.promptOpen(templateId, name) != 1) return std::nullopt;
  rememberFolderOf(folder, name);
  return name;
}

void ApplicationCommands::newProject() { app_.ports().documents->newDocument(kProjectTemplate); }

void ApplicationCommands::openProject() {
  if (!app_.hasContext()) return;
  if (auto path = prompt(kProjectTemplate, app_.context().sysio()->prefs.OpenProjectPath, kProjectPattern))
    app_.openDocumentFile(*path);
}

void ApplicationCommands::openOldProject() {
  if (!app_.hasContext()) return;
  if (auto path = prompt(kOldProjectTemplate, app_.context().sysio()->prefs.ImportZEQ1ProjectPath, kOldProjectPattern))
    app_.openDocumentFile(*path);
}

// Returns 1 when the section was added, 0 when there is no context, no chosen file or no new
// document, and otherwise the failing result code.
int ApplicationCommands::openSectionFile() {
  if (!app_.hasContext()) return 0;
  const std::optional<std::string> path =
      prompt(kMasterFileTemplate, app_.context().sysio()->prefs.OpenSectionPath, kSectionFilePattern);
  if (!path) return 0;
  DocumentManagerPort& documents = *app_.ports().documents;
  const std::optional<OpenDocument> made = documents.newHiddenDocument(kProjectTemplate);
  if (!made || !made->project) return 0;
  ProjectDocumentController& document = *made->project;
  // A scratch project: the main frame closes it when its section's editing run ends.
  document.persistent = 0;
  ProjectViewPort* port = projectListViewOf(*made);
  CVantorqPView* view = port ? port->listView() : nullptr;
  // Starts as a failure so that a document without a list view takes the closing path below. The
  // name left of `::` is looked up among namespaces and types, so the new variable does not hide
  // the namespace.
  int rc = rc::kBadSlot;
  if (view) {
    // The section's editing run is the hidden project's own, through its view.
    SectionEditorPort& editor = launchers.sectionEditor ? *launchers.sectionEditor : view->editor();
    rc = addNewSection(app_.workspace(), *view, document, *path, editor);
  }
  // A scratch project without its section would hold a slot until the program ends.
  if (rc != 0) {
    documents.closeDocument(document);
    return rc;
  }
  return 1;
}

FileDialogSetup ApplicationCommands::dialogSetup(int titleString, std::string filter, int filterIndex,
                                                 const std::string& folder) {
  FileDialogSetup setup;
  const std::string* title = app_.ports().bundle->strings().text(titleString);
  setup.title = title ? *title : std::string();
  setup.filterIndex = filterIndex;
  // Must come before the move below, because the split still reads `filter`. Only the folder part
  // of the result is kept.
  setup.folder = splitStartingName(folder, filter, app_.promptFolders()).folder;
  setup.filter = std::move(filter);
  return setup;
}

void ApplicationCommands::addFiles() {
  if (!windows_ || !app_.hasContext()) return;
  const ActiveFrame frame = windows_->activeFrame();
  // A non-null view also proves frame.project is set, which the list form box below dereferences.
  // Both are used again after the dialog, so the project window must still be open when it
  // returns.
  CVantorqPView* view = activeProjectListView(frame);
  if (!view) return;
  AppContext& context = app_.context();
  SystemPreferences& prefs = context.sysio()->prefs;
  const int language = app_.interfaceLanguage();
  // Lives outside the dialog call because the choice asks it afterwards whether a structured file
  // was seen.
  AddFilesPreview preview(language);
  const FileDialogResult result =
      windows_->chooseFilesToAdd(dialogSetup(strings::ids::kAddFilesTitle, addFilesFilter(language),
                                             app_.addFilesFilterIndex(), std::string(prefs.AddFilePath.view())),
                                 preview);
  if (!result.ok) {
    reportAddFilesDialogError(app_.notices(), language, result.error);
    return;
  }
  AddFilesChoice choice{result.paths, result.filterIndex, preview.structuredFileSeen()};
  // The lambda holds locals by reference, so whileBusy has to run it before returning.
  windows_->whileBusy([&] {
    ListFormStructuredBox box(*frame.project);
    addChosenMasterFiles(app_.workspace(), view, choice, prefs, app_.addFilesFilterIndex(), &box);
  });
}

void ApplicationCommands::importDocuments() {
  if (!windows_ || !app_.hasContext()) return;
  CVantorqPView* view = activeProjectListView(windows_->activeFrame());
  if (!view) return;
  AppContext& context = app_.context();
  SystemPreferences& prefs = context.sysio()->prefs;
  // The filter index is a fixed 0 here, whereas adding files starts from the index the host keeps.
  const FileDialogResult result = windows_->chooseDocumentsToImport(
      dialogSetup(kImportDocumentsTitleString, importDocumentsFilter(app_.interfaceLanguage()), 0,
                  std::string(prefs.AddMSWordFilePath.view())));
  if (!result.ok) {
    reportImportDialogError(app_.notices(), result.error);
    return;
  }
  // The converters run while the user waits, as they always have.
  windows_->whileBusy([&] {
    StatusPaneProgress progress(context.messages(), &app_.ports().bundle->strings());
    importChosenDocuments(app_.workspace(), view, result.paths, prefs, app_.documentImportServices(), &progress);
  });
}

void ApplicationCommands::printSetup() {
  if (!windows_ || !app_.hasContext()) return;
  AppContext& context = app_.context();
  // The set-up gets a callback rather than the context itself; calling it refreshes the context's
  // printer.
  runPrintSetup(
      app_.printers(), *windows_, [&context] { context.refreshPrinter(); }, app_.notices(), app_.interfaceLanguage());
}

void ApplicationCommands::demoProject() {
  if (!app_.hasContext()) return;
  SYSIO& sysio = *app_.context().sysio();
  // The language comes from the stored preferences here, not from the host as in the dialogs
  // above. The project is opened through the host, like a file chosen in a prompt.
  openDemoProject(
      sysio, sysio.prefs.interfaceLanguage, [this](const std::string& p) { return app_.openDocumentFile(p); },
      app_.notices());
}

void ApplicationCommands::contentsHelp(int language) {
  // An empty path means no contents page was found for that language (0 English, 1 French); the
  // menu state tests the same string.
  const std::string& file = app_.contentsHelp(language);
  if (!file.empty()) showHelpPage(file, {}, app_.helpServices());
}

void ApplicationCommands::projectProperties() {
  if (!launchers.projectSheet || !windows_) return;
  // Without a project list view there is no project to show.
  if (CVantorqPView* view = activeProjectListView(windows_->activeFrame()))
    launchers.projectSheet->showProjectSheet(*view, kProjectSheetCaption);
}

void ApplicationCommands::resetPreferences() {
  if (!launchers.resetPreferences || !app_.hasContext()) return;
  // The question comes first, and a refusal leaves the settings untouched.
  if (launchers.resetPreferences->confirmReset()) app_.context().sysio()->resetToDefaults();
}

}  // namespace zeq::ui
