/*
 * Starts, runs and ends the program: the command line is checked, the context reads the settings,
 * and the workspace, main frame, editor link and first project are built on top of it in that
 * order. The constructor only registers commands, so their handlers look up the application's
 * state when they run, not when they are registered. Start-up failures leave a status in
 * exitCode_, which exitInstance hands back. Idle passes do the work put off from start-up, the
 * first look at the printer and the closing of the start-up window. The destructor takes the parts
 * down before the context they refer to and puts the default printer back last.
 */
#include "app/shell/application.hpp"

#include <chrono>
#include <cstdio>

#include "ui/context_help.hpp"
#include "app/editing/editor_link.hpp"
#include "app/section_commands/section_copying.hpp"
#include "app/section_commands/section_export_commands.hpp"
#include "app/section_commands/section_operations.hpp"
#include "app/section_commands/section_printing.hpp"
#include "dialogs/content_installer/installer_core.hpp"
#include "store/division_titles_set.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/file_codes.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/printer/print_destinations.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/folder_layout.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "text/section_writers.hpp"
#include "ui/linked_projects.hpp"

namespace zeq::ui {

bool AppCommandsHost::hasContext() const { return app_.hasContext(); }
AppContext& AppCommandsHost::context() { return app_.context(); }
Workspace& AppCommandsHost::workspace() { return app_.workspace(); }
UserNotices& AppCommandsHost::notices() { return app_.notices(); }
const ApplicationPorts& AppCommandsHost::ports() const { return app_.ports(); }
const HelpServices& AppCommandsHost::helpServices() const { return app_.helpServices(); }
printer::PrintDestinations& AppCommandsHost::printers() { return app_.printers(); }
CDocConvert::Services AppCommandsHost::documentImportServices() { return app_.documentImportServices(); }
PromptFolders AppCommandsHost::promptFolders() { return app_.promptFolders(); }
int AppCommandsHost::promptOpen(int templateId, std::string& name) { return app_.promptOpen(templateId, name); }
bool AppCommandsHost::openDocumentFile(const std::string& path) { return app_.openDocumentFile(path); }
void AppCommandsHost::clearRecentFiles() { app_.clearRecentFiles(); }
int AppCommandsHost::interfaceLanguage() const { return app_.interfaceLanguage; }
bool AppCommandsHost::recentFilesCleared() const { return app_.recentFileListCleared != 0; }
// Language 0 gives the English page and any other number the French one. The path is empty until
// findContentsHelpFiles has run, and stays empty when no folder holds the page.
const std::string& AppCommandsHost::contentsHelp(int language) const {
  return language == 0 ? app_.englishContentsHelp : app_.frenchContentsHelp;
}
int& AppCommandsHost::addFilesFilterIndex() { return app_.addFilesFilterIndex; }

namespace {

constexpr std::size_t kPrinterNameLength = 127;
constexpr std::int32_t kInstallerProjectKind = 6;

// Only a result of 1 counts as an existing file; any other result reads as no file.
bool fileExists(const std::string& path) { return files::fileExistsWithSize(path) == 1; }

// The callback gets the bare text; the line end is added only when writing to stderr.
void writeError(const std::function<void(const std::string&)>& standardError, const std::string& text) {
  if (standardError)
    standardError(text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

// Gives the parsed line, or nothing once the refusal has been written out. The settings are not
// read yet at this point, so the message comes from a bundle loaded just for it, in the line's own
// language or in language 0 when the line names none. Without a program folder, a loadable bundle
// or the text in it, the built-in English message is used.
std::optional<ZEQCmdLn> acceptCommandLine(const std::vector<std::string>& args, const std::string& programFolder,
                                          const std::function<void(const std::string&)>& standardError) {
  ZEQCmdLn line(fileExists);
  if (line.parse(args)) return line;
  strings::StringBundle bundle;
  const int language = line.language.value_or(0);
  if (!programFolder.empty() && bundle.load(strings::bundlePath(programFolder, language)) == 0 &&
      bundle.text(strings::ids::kRefusedCommandLine))
    writeError(standardError, bundle.format(strings::ids::kRefusedCommandLine, {line.refused}));
  else
    writeError(standardError, "vantorq: the command-line argument \"" + line.refused +
                                  "\" is not accepted.\nUsage: vantorq [-e | -f] [PROJECT-FILE]");
  return std::nullopt;
}

// The first folder that holds the page wins, so the order of structuredMasterFolders decides
// between copies. Folder and name are joined with no separator, so each folder has to end in one.
// No match gives an empty string.
std::string findContentsHelpFile(SYSIO& settings, const std::string& name) {
  for (const std::string& folder : structuredMasterFolders(settings))
    if (const std::string page = folder + name; fileExists(page)) return page;
  return {};
}

// The notices start with no strings and language 0, because no bundle is loaded yet;
// beforeLoadSettings gives them both. The dialogs port is dereferenced here, so it must be set.
CVantorqApp::CVantorqApp(const ApplicationPorts& ports, AppOptions contextOptions)
    : ports_(ports), contextOptions_(std::move(contextOptions)), notices_(*ports.dialogs, nullptr, 0) {
  registerCommands();
}

// Runs from the constructor, before the context, the workspace and the recent files exist. That is
// why the handlers capture this and test the pointers at each call.
void CVantorqApp::registerCommands() {
  applicationCommands_ = std::make_unique<ApplicationCommands>(commandsHost_, ports_.windows);
  applicationCommands_->registerOn(commands);
  commands.add(cmd::kFileNew, [this] { onFileNew(); });
  // These commands are known but do nothing, and their state handler keeps them disabled.
  for (int id : kInertCommands) commands.add(id, [] {}, [](CommandState& state) { state.enabled = false; });
  for (int i = 0; i < kRecentFileCount; ++i) {
    const auto index = static_cast<std::size_t>(i);
    commands.add(
        cmd::kFirstRecentFile + i,
        [this, index] {
          // The list can be missing or shorter than when the menu was last updated, so the index
          // is tested again here: with two entries left, index 2 does nothing.
          if (!recentFiles_ || index >= recentFiles_->entries().size()) return;
          // A copy, not a reference: a successful open calls add on this same list, which may move
          // the entries while the path is still in use.
          const std::string path = recentFiles_->entries()[index];
          // An entry that no longer opens leaves the list, as the user would expect.
          if (!openDocumentFile(path)) recentFiles_->remove(index);
        },
        [this, index](CommandState& state) { state.enabled = recentFiles_ && index < recentFiles_->entries().size(); });
  }
}

// Each command set is made only if its ports were supplied; otherwise its commands get no handler
// from here. The sets keep a reference to the workspace, so workspace_ must exist first and
// outlive their use.
void CVantorqApp::makeSectionCommands() {
  Workspace& ws = *workspace_;
  if (ports_.sectionOperationsUi) {
    // The cross-walk the build made, for a program run from its build tree; else the
    // program folder's.
    sectionOperations_ = std::make_unique<SectionOperations>(
        ws, *ports_.sectionOperationsUi, context_->sysio()->builtDataFile(folder_layout::kSectionCrossReferences));
    sectionOperations_->registerOn(projectViewHandlers);
  }
  if (ports_.printingUi) {
    sectionPrinting_ = std::make_unique<SectionPrinting>(ws, *ports_.printingUi);
    sectionPrinting_->registerOn(projectViewHandlers);
  }
  if (ports_.exportFolders && ports_.exportUi) {
    sectionExport_ = std::make_unique<SectionExportCommands>(ws, *ports_.exportFolders, *ports_.exportUi);
    sectionExport_->registerOn(projectViewHandlers);
  }
  if (ports_.copyingUi) {
    sectionCopying_ =
        std::make_unique<SectionCopying>(ws, *ports_.copyingUi, [this] { return mainFrame(); }, ports_.copyDragImage);
    sectionCopying_->registerOn(projectViewHandlers);
  }
}

// Before the context is up, the documents folder stays empty and only the home folder is filled
// in.
PromptFolders CVantorqApp::promptFolders() {
  PromptFolders folders;
  if (context_ && context_->sysio()) folders.documents = std::string(context_->sysio()->prefs.documentsFolder.view());
  environment::Environment& env =
      contextOptions_.environment ? *contextOptions_.environment : environment::systemEnvironment();
  folders.home = env.homeFolder();
  return folders;
}

// The name goes both ways: on entry it is split into the folder and name the dialog starts with,
// and on return it holds the dialog's choice. The result is 1 for a choice and 0 otherwise.
int CVantorqApp::promptOpen(int templateId, std::string& name) {
  const std::string* title = ports_.bundle->strings().text(strings::ids::kOpenTitle);
  const std::string filter = templates_.filter(templateId);
  const PromptStart start = splitStartingName(name, filter, promptFolders());
  return ports_.dialogs->promptOpen(title ? *title : std::string("Open"), filter, start, name) ? 1 : 0;
}

ProjectViewPort* CVantorqApp::findProjectView(int slot) {
  return ui::findProjectView(templates_, *ports_.documents, slot);
}

int AppOpenPrompts::promptOpenAnyFile(std::string& name) { return app_.promptOpenAnyFile(name); }
int AppOpenPrompts::promptOpenTextFile(std::string& name) { return app_.promptOpenTextFile(name); }
int AppOpenPrompts::promptOpenProjectFile(std::string& name) { return app_.promptOpenProjectFile(name); }

int CVantorqApp::promptOpenTextFile(std::string& name) { return promptOpen(kDivisionTitlesTemplate, name); }
int CVantorqApp::promptOpenProjectFile(std::string& name) { return promptOpen(kProjectTemplate, name); }
int CVantorqApp::promptOpenAnyFile(std::string& name) { return promptOpen(kAnyFileTemplate, name); }

// Goes against the order of initInstance, since the later parts refer to the earlier ones: the
// frame was given the context, the recent files the profile, and the profile the context's
// registry.
CVantorqApp::~CVantorqApp() {
  // The calls object holds a plain pointer to the frame, so it is cleared before the frame goes.
  workspaceCalls_.setFrame(nullptr);
  mainFrame_.reset();
  recentFiles_.reset();
  profile_.reset();
  // Its callbacks reach the context's bus: it goes before the context.
  shutDownEditorLink();
  // The context saves the preferences and deletes the data side in reverse order.
  context_.reset();
  // Needs neither the context nor its settings: the printer name and windowsClass_ were kept in
  // the application for this moment.
  restoreDefaultPrinter();
}

// The event source was given a reference to the client, so it lets go before the client is shut
// down and destroyed. A second call finds no client and returns.
void CVantorqApp::shutDownEditorLink() {
  if (!ddeClient_) return;
  if (ports_.editorLinkEvents) ports_.editorLinkEvents->unwatch();
  ddeClient_->shutdown();
  ddeClient_.reset();
}

// Keeps the low 32 bits of a millisecond count, so the value wraps to 0 after about 49.7 days; it
// serves for differences, not as a time of day.
std::uint32_t CVantorqApp::ticks() const {
  if (ports_.ticks) return ports_.ticks();
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() &
                                    0xFFFFFFFFu);
}

void CVantorqApp::tellError(const std::string& text) { writeError(ports_.standardError, text); }

// A supplied port wins; otherwise the system's destinations are made at the first call and kept
// for the later ones.
printer::PrintDestinations& CVantorqApp::destinations() {
  if (ports_.printers) return *ports_.printers;
  if (!systemPrinters_) systemPrinters_ = printer::systemPrintDestinations();
  return *systemPrinters_;
}

// The way for commands to reach the printers. The default's name is noted before they are handed
// out, so a change made through them can still be undone at the end. Code that only reads or
// restores uses destinations instead.
printer::PrintDestinations& CVantorqApp::printers() {
  (void)startupDefaultPrinter();
  return destinations();
}

// Asked once and then remembered, so later changes of the default do not alter the answer. An
// unset optional means not asked yet; an empty string means there is nothing to restore, which is
// also the answer for windowsClass_ 3 or lower.
const std::string& CVantorqApp::startupDefaultPrinter() {
  if (!startupDefaultPrinter_)
    startupDefaultPrinter_ =
        windowsClass_ <= 3 ? std::string() : destinations().defaultName().substr(0, kPrinterNameLength);
  return *startupDefaultPrinter_;
}

// Called at every idle pass, but works only once after start-up. The flag drops before the printer
// is asked, so a nested idle pass would not begin again. The default's name is noted first, ahead
// of the context's own look at the printer.
void CVantorqApp::meetThePrinter() {
  if (!printerDue_ || !context_) return;
  printerDue_ = false;
  (void)startupDefaultPrinter();
  (void)context_->printer().hasPrinter();
}

// Does nothing if the starting default was not noted or was empty, so a run that left the printers
// alone changes nothing. The system's setting is written only when the current name differs.
void CVantorqApp::restoreDefaultPrinter() {
  if (windowsClass_ <= 3 || !startupDefaultPrinter_ || startupDefaultPrinter_->empty()) return;
  if (destinations().defaultName() != *startupDefaultPrinter_) destinations().setDefault(*startupDefaultPrinter_);
}

void CVantorqApp::findContentsHelpFiles() {
  if (!context_ || !context_->sysio()) return;
  englishContentsHelp = findContentsHelpFile(*context_->sysio(), kEnglishContentsPage);
  frenchContentsHelp = findContentsHelpFile(*context_->sysio(), kFrenchContentsPage);
}

// Loads the texts in the wanted language or, failing that, in the other one: 1 falls back to 0,
// and 0 or any other value falls back to 1 or 0 by the same test, so 2 falls back to 0. Both
// successes return 0; kNoBundleStatus means neither file loaded, and it ends the start-up.
int CVantorqApp::loadBundle(const SYSIO& sysio, std::uint8_t language) {
  const std::string folder(sysio.prefs.programFolder.view());
  const std::string wanted = strings::bundlePath(folder, language);
  std::string error;
  const int wantedResult = ports_.bundle->load(wanted, &error);
  if (wantedResult == 0) return 0;
  // A missing file is said by the message below; a damaged one also by where it is.
  if (wantedResult == files::kNoSuchFile) error.clear();
  // Set before either message below, so a notice follows the language asked for even when the
  // texts come in the other one.
  notices_.setLanguage(language);
  const std::string other = strings::bundlePath(folder, language == 1 ? 0 : 1);
  std::string otherError;
  const int otherResult = ports_.bundle->load(other, &otherError);
  if (otherResult == files::kNoSuchFile) otherError.clear();
  // The strings go to the notices before the warning, which is worded from the bundle just loaded.
  if (otherResult == 0) {
    // The texts come in the other language: said once, on the screen and on stderr.
    notices_.setStrings(&ports_.bundle->strings());
    const std::string text =
        ports_.bundle->strings().format(strings::ids::kBundleMissing, {codepage::hostToUtf8(wanted)});
    if (!error.empty()) tellError(error);
    tellError(text);
    notices_.warning(text, programName(language), NoticeIcon::Warning);
    return 0;
  }
  // Details of damaged files come first, one for each file that was there but did not load. The
  // general message has to be built in, as there is no bundle to take it from.
  if (!error.empty()) tellError(error);
  if (!otherError.empty()) tellError(otherError);
  tellError(kNoBundleMessage);
  notices_.warning(kNoBundleMessage, programName(language), NoticeIcon::Error);
  return kNoBundleStatus;
}

// The context calls this while it starts, so everything is taken from the SYSIO handed in and not
// from context_. A result other than 0 comes from loadBundle and stops before the templates are
// made.
int CVantorqApp::beforeLoadSettings(SYSIO& sysio, std::uint8_t& language) {
  // Kept here because restoreDefaultPrinter still needs it after the context is gone.
  windowsClass_ = sysio.prefs.windowsClass;
  // The line's switch takes the place of "UILanguage", and is saved as it.
  if (commandLine_.language) language = *commandLine_.language;
  interfaceLanguage = language;
  if (ports_.interfaceLanguageChosen) ports_.interfaceLanguageChosen(language);
  // After the switches, so that the help follows the language they chose.
  helpFilePath = ui::helpFilePath(sysio.prefs, language);
  if (int rc = loadBundle(sysio, language); rc != 0) return rc;
  notices_.setStrings(&ports_.bundle->strings());
  notices_.setLanguage(language);
  // The templates take their texts from the bundle, so they are created after it has loaded and
  // only then registered with the documents.
  templates_.create(*ports_.bundle);
  ports_.documents->registerTemplates(templates_.templates());
  return 0;
}

// The arguments are judged before a context or window is made, so a refused line leaves nothing to
// undo but the exit code.
bool CVantorqApp::initInstance(const std::vector<std::string>& args) {
  environment::Environment& env =
      contextOptions_.environment ? *contextOptions_.environment : environment::systemEnvironment();
  const std::optional<ZEQCmdLn> line = acceptCommandLine(args, programFolderOf(env), ports_.standardError);
  if (!line) {
    exitCode_ = kRefusedCommandLineStatus;
    return false;
  }
  return initInstance(*line);
}

// Builds the program in the order its parts depend on each other. False means that exitCode_ holds
// the reason. True also covers the installer case, where the main window is already gone on
// return.
bool CVantorqApp::initInstance(const ZEQCmdLn& commandLine) {
  commandLine_ = commandLine;
  // A copy, so that the hooks added here stay out of the stored options.
  AppOptions o = contextOptions_;
  o.settings = true;
  o.notices = &notices_;
  o.beforeLoadSettings = [this](SYSIO& s, std::uint8_t& language) { return beforeLoadSettings(s, language); };
  context_ = std::make_unique<AppContext>(o);
  if (context_->startResult() != 0) {
    exitCode_ = context_->startResult();
    return false;
  }
  // With the project store: the writers it exports through, before anything can export.
  registerSectionWriters(*context_);
  // The context's final language replaces the value noted in beforeLoadSettings; the questions,
  // workspace and frame below are built with it.
  interfaceLanguage = context_->interfaceLanguage;
  // A relative name is resolved against the working folder in the settings, so this has to wait
  // for the context. The later steps use the name as a full path.
  commandLine_.makeFileNameAbsolute(std::string(context_->sysio()->prefs.workingFolder.view()));
  questions_ =
      std::make_unique<DialogQuestions>(*ports_.dialogs, interfaceLanguage, templates_.filter(kProjectTemplate));
  workspaceCalls_.setViews(ports_.views);
  workspaceCalls_.setLinker([this](int slot) { return openLinkedProjects(slot); });
  context_->setWorkspace(&workspaceCalls_);
  Workspace::Parts parts;
  parts.store = &context_->store();
  parts.preferences = &context_->sysio()->prefs;
  parts.transactions = &context_->transactions();
  parts.notices = &notices_;
  parts.questions = questions_.get();
  parts.bus = &context_->messages();
  parts.strings = &ports_.bundle->strings();
  parts.calls = &workspaceCalls_;
  // A callable, not a pointer, so that building the workspace does not yet ask the context for its
  // printer.
  parts.printer = [this] { return &context_->printer(); };
  parts.helpFile = &helpFilePath;
  // Only the address is passed on; the fields of help_ are filled further down, once the main
  // window exists, and the workspace sees them then.
  parts.help = &help_;
  // Shared by address, so a print that clears the flag clears it for the whole program.
  parts.firstPrint = &firstPrint;
  parts.interfaceLanguage = interfaceLanguage;
  // The windows' wait cursor; without windows the work just runs.
  if (CommandWindowsPort* windows = ports_.windows)
    parts.whileBusy = [windows](const std::function<void()>& work) { windows->whileBusy(work); };
  workspace_ = std::make_unique<Workspace>(std::move(parts));
  // Before any project view is made: every one takes the handlers.
  makeSectionCommands();
  profile_ = std::make_unique<registry::Profile>(*context_->userRegistry());
  recentFiles_ = std::make_unique<RecentFileList>(*profile_);
  recentFiles_->load();

  // The main frame.
  mainFrame_ = std::make_unique<CMainFrame>(*context_, ports_.frame ? *ports_.frame : noFramePorts_,
                                            &ports_.bundle->strings(), interfaceLanguage);
  mainFrame_->setProjectViews(*workspace_, [this](int slot) { return findProjectView(slot); });
  mainFrame_->preCreateWindow();
  // The frame has not been given to workspaceCalls_ yet, so a failure here only has to drop it.
  if (!ports_.mainWindow->create(*mainFrame_)) {
    mainFrame_.reset();
    exitCode_ = kNoMainWindowStatus;
    return false;
  }
  workspaceCalls_.setFrame(mainFrame_.get());
  help_.shell = ports_.shell;
  help_.strings = &ports_.bundle->strings();
  help_.bus = &context_->messages();
  help_.notices = &notices_;
  help_.viewer = ports_.helpViewer;
  mainFrame_->setHelp(helpFilePath, help_);
  const WindowPlacement placement = restoreWindowPlacement(*profile_, ports_.mainWindow->placement(), kShowNormal);
  mainFrame_->normalRect.reset(placement.normal);
  ports_.mainWindow->setPlacement(placement);

  // The start-up window, only when no file is named.
  if (commandLine_.fileName.empty()) {
    // Lets the main window draw itself before the start-up window covers part of it.
    ports_.mainWindow->update();
    if (!ports_.mainWindow->isMinimised() && ports_.splash && ports_.splash->create()) {
      // Centred before it shows, so that it never flashes anywhere else; again when the
      // window system settled its size only as it showed it.
      const Point centre = Splash::centredPosition(ports_.splash->screenSize(), ports_.splash->size());
      ports_.splash->moveTo(centre);
      ports_.splash->show();
      if (const Point settled = Splash::centredPosition(ports_.splash->screenSize(), ports_.splash->size());
          !(settled == centre))
        ports_.splash->moveTo(settled);
      ports_.splash->startTimer(Splash::kTimerId, Splash::kShowMilliseconds);
    }
    // Noted even if the start-up window could not be made; onIdle tests that it is showing before
    // it looks at the time.
    splashStartTick = ticks();
  }
  ports_.mainWindow->acceptDroppedFiles();

  // The printer at the first idle pass, once the first window is up; the editor link
  // client; the parser, made by its first use.
  printerDue_ = true;
  ddeClient_ = std::make_unique<TDDEClient>(kEditorService, editorLinkCallbacks(context_->messages()), &notices_);
  // The namer holds the store by reference, so the client must be gone before the context that
  // owns the store.
  ddeClient_->setTopicNamer([&store = context_->store()](const std::string& topic) {
    return editorTopicSection(store, topic);
  });
  if (ports_.editorLinkEvents) ports_.editorLinkEvents->watch(*ddeClient_);
  // The workspace was built without a parser and division titles. Both are added here, before the
  // first project is opened.
  workspace_->parts().parser = &context_->sgmlParser();
  divisionTitles_ = std::make_unique<DivisionTitles>(divisionTitlesFiles(*context_->sysio()), &notices_);
  headingTitles_.setCache(divisionTitles_.get());
  workspace_->parts().divisionTitles = divisionTitles_.get();
  findContentsHelpFiles();

  // Comes before the normal opening, so an installer project does not get a project window.
  if (peekAtNamedProject()) {
    // The installer ran: its program ends without the workspace.
    ports_.mainWindow->destroy();
    workspaceCalls_.setFrame(nullptr);
    mainFrame_.reset();
    return true;
  }

  // The preference counts only for this one call of onFileNew. It is set back to 0 straight after,
  // so the New command later makes a new project instead of opening the last one.
  openLastProjectOnNew = context_->sysio()->prefs.OpenLastProject;
  const bool shellCommandDone = commandLine_.fileName.empty() ? onFileNew() : openDocumentFile(commandLine_.fileName);
  openLastProjectOnNew = 0;
  if (!shellCommandDone) {
    exitCode_ = 1;
    return false;
  }
  // The shell command's project window may have brought the main window to the front.
  keepSplashAbove();
  ports_.mainWindow->update();
  return true;
}

// Opens the named project briefly, without a window, to see whether it is an installer project,
// then closes it. Any other kind is opened again in the usual way by initInstance. A missing file
// or a failed open answers false, which leaves the reporting to that second opening.
bool CVantorqApp::peekAtNamedProject() {
  const std::string& path = commandLine_.fileName;
  if (path.empty() || !fileExists(path)) return false;
  ZEQPIO& store = context_->store();
  int slot = 0;
  const int rc = store.openProjectFile(path, 1, slot);
  // A read-only opening is good enough for a look. Slot 0 stands for no slot, whatever the result
  // code says.
  if ((rc != 0 && rc != rc::kOpenedReadOnly) || slot == 0) return false;
  bool installerRan = false;
  // The tests run left to right: the header is read only after the tables have loaded, and its
  // kind only if there is a header.
  if (store.loadProjectTables(slot) == 0 && store.slot(slot).header &&
      store.slot(slot).header->kind == kInstallerProjectKind) {
    // The linked projects are open for as long as the installer runs and are released before the
    // project itself is closed.
    context_->workspace().openLinkedProjects(slot);
    runInstaller(slot);
    store.releaseLinkedProjects(slot);
    installerRan = true;
  }
  // A failed load has freed the slot already; an opened project holds its file's read
  // lock until it is closed.
  if (store.checkSlot(slot) == 0) store.closeProject(slot);
  return installerRan;
}

// Without an installer port the user gets a notice instead. The caller counts both cases as run,
// so the program ends either way.
void CVantorqApp::runInstaller(int slot) {
  if (ports_.installer)
    ports_.installer->run(slot);
  else
    notices_.notice(strings::ids::kNoInstaller, {}, NoticeIcon::Warning);
}

// Only a file that opened enters the recent list. The list is tested because it does not exist
// until initInstance has loaded it.
bool CVantorqApp::openDocumentFile(const std::string& path) {
  if (!ui::openDocumentFile(templates_, *ports_.documents, notices_, path)) return false;
  if (recentFiles_) recentFiles_->add(path);
  return true;
}

int CVantorqApp::openLinkedProjects(int slot) { return context_ ? ui::openLinkedProjects(context_->store(), slot) : 0; }

// Makes an empty project, unless start-up asked for the last one and it can be opened. A failed
// attempt falls through to the empty project.
bool CVantorqApp::onFileNew() {
  if (openLastProjectOnNew != 0 && profile_) {
    // The list as the registry holds it, not as this run has changed it.
    RecentFileList stored(*profile_);
    stored.load();
    for (const std::string& entry : stored.entries()) {
      std::string upper = entry;
      // Raises ASCII letters only, so the test for the extension ignores case: "plan.spp" and
      // "Plan.Spp" both match. The entry itself is opened with its own spelling.
      for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (upper.find(".SPP") == std::string::npos) continue;
      std::uint64_t size = 0;
      // An entry whose file is missing or has 0 bytes is not opened, and the loop then ends with a
      // new project.
      if (files::fileExistsWithSize(entry, &size) == 1 && size > 0 && openDocumentFile(entry)) return true;
      break;  // only the first project entry is ever tried
    }
  }
  return ports_.documents->newDocument(kProjectTemplate);
}

// Saves the empty list at once and sets the flag that makes exitInstance skip its own save.
void CVantorqApp::clearRecentFiles() {
  if (recentFiles_) {
    recentFiles_->clear();
    recentFiles_->save();
  }
  recentFileListCleared = 1;
}

// Needs a context. The pointers lead to objects the application owns, so the services are good
// only as long as those live.
ListServices CVantorqApp::listServices() {
  ListServices s;
  s.store = &context_->store();
  s.preferences = &context_->sysio()->prefs;
  s.notices = &notices_;
  s.titles = &headingTitles_;
  s.userOnComputer = [this] { return userOnComputer(); };
  return s;
}

// Asked of the system once, at first use; an empty answer is remembered too, since the optional is
// set either way.
const std::string& CVantorqApp::userOnComputer() {
  if (!userOnComputer_) {
    std::string text;
    context_->sysio()->getUserOnComputer(text);
    userOnComputer_ = std::move(text);
  }
  return *userOnComputer_;
}

// The converters are looked up at the first import, not at start-up. The document types are filled
// in the same step, so a loader that exists means that they are ready. The result points into the
// application and must not outlive it.
CDocConvert::Services CVantorqApp::documentImportServices() {
  if (!converterLoader_) {
    converterLoader_ = std::make_unique<converters::ConverterLoader>(context().converterFolders());
    LoaderConverterCatalog catalog(*converterLoader_);
    docTypes_.initDocTypes(catalog);
  }
  CDocConvert::Services s;
  s.loader = converterLoader_.get();
  s.types = &docTypes_;
  s.notices = &notices_;
  s.bundle = &ports_.bundle->strings();
  return s;
}

bool CVantorqApp::splashShowing() const { return ports_.splash && ports_.splash->exists(); }

void CVantorqApp::keepSplashAbove() {
  if (splashShowing()) ports_.splash->raise();
}

void CVantorqApp::onMainWindowActivated() {
  // A focus given to one of its panes brings the main window to the front; the start-up
  // window stays above its owner until it closes.
  keepSplashAbove();
}

// The printer comes first, ahead of the return for a start-up window that is absent or not yet due
// to close.
void CVantorqApp::onIdle() {
  meetThePrinter();
  if (!splashShowing() || !Splash::timeIsUp(splashStartTick, ticks())) return;
  ports_.splash->destroy();
  ports_.mainWindow->update();
}

// Input that Splash::closesOn accepts ends the start-up window at once, without waiting for its
// time. Other input has no effect here.
void CVantorqApp::filterInput(InputEvent e) {
  if (!splashShowing() || !Splash::closesOn(e)) return;
  ports_.splash->destroy();
  ports_.mainWindow->update();
}

// Saves the recent files while the list still exists, as the destructor drops it without saving.
// After a start that failed early there is no list, and only the exit code matters.
int CVantorqApp::exitInstance() {
  if (recentFiles_ && recentFileListCleared == 0) recentFiles_->save();
  templates_.releaseFilterSources();
  return exitCode_;
}

}  // namespace zeq::ui
