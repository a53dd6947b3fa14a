#include "app/shell/wx_application.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include <wx/config.h>
#include <wx/docview.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "app/shell/application.hpp"
#include "app/shell/command_router.hpp"
#include "ui/context_help.hpp"
#include "app/shell/application_commands.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/section_commands/section_export_commands.hpp"
#include "app/section_commands/section_copying.hpp"
#include "app/section_commands/section_operations.hpp"
#include "app/section_commands/section_printing.hpp"
#include "app/shell/wx_application_commands.hpp"
#include "app/editing/wx_dde_pump.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/reports/wx_help_window.hpp"
#include "app/shell/wx_interface_language.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "app/shell/wx_message_boxes.hpp"
#include "app/shell/wx_modal_dialogs.hpp"
#include "app/shell/wx_program_service.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/project_window/active_view_effects.hpp"
#include "app/project_window/header_document_launcher.hpp"
#include "app/project_window/wx_header_windows.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_sheet_launcher.hpp"
#include "app/section_commands/wx_section_copying.hpp"
#include "dialogs/content_installer/wx_installer_dialog.hpp"
#include "dialogs/project_sheet/wx_project_property_sheet.hpp"
#include "dialogs/wx_copy_to_project.hpp"
#include "dialogs/wx_division_titles_window.hpp"
#include "dialogs/wx_preference_dialogs.hpp"
#include "dialogs/wx_dir_select_dialog.hpp"
#include "dialogs/wx_print_range.hpp"
#include "dialogs/wx_project_export.hpp"
#include "dialogs/wx_splash.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/settings_store.hpp"

#ifndef ZEQ_VERSION
#define ZEQ_VERSION "0"
#endif

namespace zeq::ui {

namespace {

// A timer that ends a moment early is set again for what is left, never for less.
constexpr std::uint32_t kShortestSplashRetry = 10;

std::optional<int> startEnd;

std::uint32_t steadyTick() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// A request to end (`kill`, a closed terminal or a session that logs out, Ctrl+C) closes
// the main window as the user would, so the placement and the preferences are saved;
// nobody is there to answer, so the projects keep what a save would keep. SIGQUIT keeps
// its default: it is the one that leaves a core to look at.
void closeOnSignal(int) {
  if (auto* app = dynamic_cast<WxApplication*>(wxTheApp)) app->endWithoutAsking();
}

// The toolkit's folder picker over the main window as it is when the picker opens.
class MainWindowFolderBrowser final : public FolderBrowser {
 public:
  explicit MainWindowFolderBrowser(std::function<wxWindow*()> owner) : owner_(std::move(owner)) {}
  bool browse(const char* title, const std::string& initial, std::string& chosen) override {
    return WxFolderBrowser(owner_()).browse(title, initial, chosen);
  }

 private:
  std::function<wxWindow*()> owner_;
};

// The input events that close the start-up window, as the core names them.
InputEvent inputOf(const wxEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_KEY_DOWN) return InputEvent::keyDown;
  if (type == wxEVT_LEFT_DOWN) return InputEvent::leftButtonDown;
  if (type == wxEVT_RIGHT_DOWN) return InputEvent::rightButtonDown;
  if (type == wxEVT_MIDDLE_DOWN) return InputEvent::middleButtonDown;
  return InputEvent::other;
}

}  // namespace

struct WxApplication::Run {
  // The project list views of the run, which the data side's refreshes reach.
  ProjectListViews views;
  WxBundle bundle;
  WxMessageBoxes ownBoxes;
  WxMessageBoxes* boxes = &ownBoxes;
  CommandRouter router;
  std::function<std::uint32_t()> ticks;
  std::unique_ptr<wxDocManager> manager;
  std::unique_ptr<WxDocuments> documents;
  std::unique_ptr<WxFrameLookups> lookups;
  std::unique_ptr<WxMainWindow> window;
  std::unique_ptr<WxSplashWindow> splash;
  std::unique_ptr<WxCommandWindows> commandWindows;
  std::unique_ptr<WxInstallerPort> installer;
  std::unique_ptr<WxProjectSheetLauncher> projectSheet;
  std::unique_ptr<HeaderDocumentLauncher> headerDocuments;
  std::unique_ptr<WxHeaderViewHost> headerViews;
  WxDdePump ddePump;
  // The modal dialogs open, which an end without asking ends before the main window.
  WxModalDialogs modalDialogs;
  // The hand-over of files from a second start.
  std::unique_ptr<WxProgramService> programService;
  std::unique_ptr<WxHelpViewer> helpViewer;
  // The windows of every project view's section commands, and the preference dialogs'
  // launchers.
  std::unique_ptr<ActiveViewEffects> activeViewEffects;
  std::unique_ptr<WxPreferenceLaunchers> preferenceLaunchers;
  std::unique_ptr<DialogSectionOperationsUi> sectionUi;
  std::unique_ptr<PrintingUi> printingUi;
  std::unique_ptr<SectionExportUi> exportUi;
  std::unique_ptr<FolderBrowser> folderBrowser;
  std::unique_ptr<SectionCopyingUi> copyingUi;
  // Last, so that it goes first: its objects point at the ports above.
  std::unique_ptr<CVantorqApp> core;
};

WxApplication::WxApplication(WxStartOptions options, bool startAtInit)
    : options_(std::move(options)), startAtInit_(startAtInit) {
  // Settings live in the registry stand-in only: wx must not make a configuration file.
  wxConfigBase::DontCreateOnDemand();
  // WebKit's accelerated compositing draws nothing on a display without GL (Xvfb, remote
  // X): the page pane then stays blank. A value the user set wins.
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  SetAppName("ZEQ-Edit Varnel");
  SetVendorName("VXO");
  Bind(wxEVT_IDLE, &WxApplication::onIdle, this);
  Bind(wxEVT_QUERY_END_SESSION, &WxApplication::onEndSession, this);
  Bind(wxEVT_END_SESSION, &WxApplication::onEndSession, this);
}

WxApplication::~WxApplication() = default;

bool WxApplication::OnInit() {
  // The icons are PNG files.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  for (const int ending : {SIGTERM, SIGHUP, SIGINT}) SetSignalHandler(ending, closeOnSignal);
  if (!startAtInit_) return true;
  const int status = startUp(options_);
  if (status == 0 && mainFrame()) return true;
  // wx reports a failed start as a failure of its own; the run knows the status.
  startEnd = status;
  return false;
}

int WxApplication::OnExit() {
  endRun();
  return wxApp::OnExit();
}

std::optional<int> WxApplication::endedAtStart() { return startEnd; }

int WxApplication::FilterEvent(wxEvent& event) {
  if (run_ && run_->core && run_->core->splashShowing()) run_->core->filterInput(inputOf(event));
  return Event_Skip;
}

int WxApplication::startUp(const WxStartOptions& options) {
  endRun();
  run_ = std::make_unique<Run>();
  Run& run = *run_;
  if (options.boxes) run.boxes = options.boxes;
  run.boxes->setStrings(&run.bundle.strings());
  run.ticks = options.clock ? options.clock : steadyTick;
  // The program's own recent-file list drives the menu: wx's document manager keeps none.
  run.manager = std::make_unique<wxDocManager>(0, false);
  run.documents = std::make_unique<WxDocuments>(*run.manager, run.bundle.strings());
  run.lookups = std::make_unique<WxFrameLookups>(*run.documents);
  run.window = std::make_unique<WxMainWindow>(WxMainWindow::Setup{run.manager.get(), &run.bundle.bundle(), &run.router,
                                                                  run.documents.get()});
  run.documents->setParentFrame([this]() -> wxDocMDIParentFrame* { return mainFrame(); });
  run.documents->setWindowParts(&run.bundle.bundle(), &run.router);
  run.documents->setViews(&run.views);
  if (options.splash) {
    run.splash = std::make_unique<WxSplashWindow>([this]() -> wxWindow* { return mainFrame(); }, run.bundle.bundle(),
                                                  ZEQ_VERSION);
    run.splash->onTimer = [this] { onSplashTimer(); };
    run.splash->onHelp = [this](int topic) { showSplashHelp(topic); };
  }

  ApplicationPorts ports;
  // ---- The application's commands: what they open on the screen ----
  run.commandWindows = std::make_unique<WxCommandWindows>(
      WxCommandWindows::Parts{[this]() -> wxDocMDIParentFrame* { return mainFrame(); }, &run.bundle.bundle(),
                              ZEQ_VERSION, [this] { openDivisionTitles(); }});
  ports.windows = run.commandWindows.get();
  // ----
  run.installer = std::make_unique<WxInstallerPort>(
      WxInstallerPort::Parts{[this] { return context(); }, [this] { return bundle(); }, [this] { return language(); }});
  ports.installer = run.installer.get();
  ports.bundle = &run.bundle;
  ports.mainWindow = run.window.get();
  ports.splash = run.splash.get();
  ports.documents = run.documents.get();
  ports.dialogs = run.boxes;
  ports.frame = run.lookups.get();
  ports.editorLinkEvents = &run.ddePump;
  ports.views = &run.views;
  ports.printers = options.printers;
  makeSectionCommandPorts(ports, options.folders);
  ports.shell = options.shell;
  run.helpViewer = std::make_unique<WxHelpViewer>([this]() -> wxWindow* { return mainFrame(); },
                                                  [this]() { return &run_->bundle.strings(); });
  ports.helpViewer = run.helpViewer.get();
  ports.interfaceLanguageChosen = [](int language) { useInterfaceLanguage(language); };
  ports.ticks = run.ticks;
  ports.standardError = options.standardError;
  AppOptions contextOptions;
  contextOptions.registryPaths = options.registryPaths;
  contextOptions.printer = options.printer;
  run.core = std::make_unique<CVantorqApp>(ports, contextOptions);
  CVantorqApp& core = *run.core;
  run.projectSheet = std::make_unique<WxProjectSheetLauncher>(
      core, [this]() -> wxWindow* { return mainFrame(); }, &run.bundle.bundle());
  core.applicationCommands().launchers.projectSheet = run.projectSheet.get();
  run.headerViews =
      std::make_unique<WxHeaderViewHost>(WxHeaderViewHost::Parts{[this] { return this->core(); },
                                                                 [this]() -> CChildPFrm* {
                                                                   WxProjectFrame* frame =
                                                                       WxProjectFrame::activeIn(mainFrame());
                                                                   return frame ? &frame->core() : nullptr;
                                                                 }});
  run.headerDocuments =
      std::make_unique<HeaderDocumentLauncher>([this]() -> ProjectViewPort* { return run_->core->currentProjectView; },
                                               run.documents.get(),
                                               [this]() -> messages::MessageBus* {
                                                 AppContext* c = context();
                                                 return c ? &c->messages() : nullptr;
                                               });
  core.applicationCommands().launchers.headerDocuments = run.headerDocuments.get();
  run.window->setApplication(&core);
  run.documents->setApplication(&core);
  // Exit is the framework's command: it closes the main window as the user does.
  core.commands.add(cmd::kExit, [this] {
    if (WxMainFrame* frame = mainFrame()) frame->Close();
  });
  run.router.setTarget(CommandRouter::Level::application, &core.commands);
  wirePreferences();

  if (!(options.commandLine ? core.initInstance(*options.commandLine) : core.initInstance(options.args))) {
    const int status = core.exitCode() != 0 ? core.exitCode() : 1;
    // A start that failed keeps nothing of its window: it goes without its close.
    run.window->destroy();
    endRun();
    return status;
  }
  if (!core.mainFrame()) {
    // The installer's road has ended the program.
    endRun();
    return 0;
  }
  run.boxes->setParent(mainFrame());
  // A posted message wakes the event loop, which drains the queue once; what start-up
  // posted goes at the loop's first turn.
  const auto drainLater = [this] {
    CallAfter([this] {
      if (AppContext* c = context()) c->messages().drain();
    });
  };
  core.context().messages().setWakeUp(drainLater);
  if (core.context().messages().pending() > 0) drainLater();
  // A second start with a file hands it here. When another program serves the hand-over
  // already, this one takes none.
  run.programService = std::make_unique<WxProgramService>([this](const std::string& path) {
    CVantorqApp* app = this->core();
    if (!app) return;
    if (WxMainFrame* frame = mainFrame()) {
      if (frame->IsIconized()) frame->Iconize(false);
      frame->Raise();
    }
    app->openDocumentFile(path);
  });
  run.programService->start();
  return 0;
}

PreferenceWindowParts WxApplication::preferenceWindowParts() const {
  PreferenceWindowParts parts;
  parts.bundle = &run_->bundle.bundle();
  parts.helpFile = run_->core->helpFilePath;
  parts.help = run_->core->helpServices();
  return parts;
}

void WxApplication::makeSectionCommandPorts(ApplicationPorts& ports, FolderBrowser* folders) {
  Run& run = *run_;
  run.sectionUi = std::make_unique<DialogSectionOperationsUi>(DialogSectionOperationsUi::Parts{
      run.boxes, [this] { return language(); },
      [this](std::string& path) { return run_->core->promptOpenAnyFile(path) == 1; },
      [this](int choice) { return chooseUppercaseScope(mainFrame(), choice, preferenceWindowParts()); }});
  ports.sectionOperationsUi = run.sectionUi.get();
  run.printingUi =
      std::make_unique<WxPrintingUi>([this] { return mainFrame(); },
                                     [boxes = run.sectionUi.get()](const std::string& text) { boxes->message(text); },
                                     [this]() { return &run_->bundle.bundle(); });
  ports.printingUi = run.printingUi.get();
  run.exportUi =
      std::make_unique<WxSectionExportUi>([this] { return mainFrame(); }, [this]() { return &run_->bundle.bundle(); });
  ports.exportUi = run.exportUi.get();
  // The picker belongs to the main window as it is when the command runs.
  run.folderBrowser = std::make_unique<MainWindowFolderBrowser>([this]() -> wxWindow* { return mainFrame(); });
  ports.exportFolders = folders ? folders : run.folderBrowser.get();
  const auto listViewOf = [this](CVantorqPView& listCore) { return projectListViewOf(*run_->documents, &listCore); };
  run.copyingUi = std::make_unique<WxSectionCopyingUi>(WxSectionCopyingUi::Parts{
      [this]() -> wxWindow* { return mainFrame(); }, [this]() { return &run_->bundle.bundle(); },
      [this, listViewOf](CVantorqPView& view) -> std::optional<OpenDocument> {
        // A new document of the template the view's own document came from.
        WxProjectListView* shown = listViewOf(view);
        auto* t = shown && shown->GetDocument()
                      ? dynamic_cast<WxDocTemplate*>(shown->GetDocument()->GetDocumentTemplate())
                      : nullptr;
        if (!t) return std::nullopt;
        return run_->documents->newVisibleDocument(t->id());
      },
      [listViewOf](CVantorqPView& view) -> ListPoint {
        WxProjectListView* shown = listViewOf(view);
        if (!shown || !shown->list()) return {};
        const wxPoint at = shown->list()->GetScreenPosition();
        return {at.x, at.y};
      }});
  ports.copyingUi = run.copyingUi.get();
  ports.copyDragImage = &copyDragCursor();
}

void WxApplication::wirePreferences() {
  Run& run = *run_;
  CVantorqApp& core = *run.core;
  run.activeViewEffects = std::make_unique<ActiveViewEffects>(
      [this]() -> ZEQPIO* {
        AppContext* c = context();
        return c ? &c->store() : nullptr;
      },
      [this]() -> CVantorqPView* { return activeProjectListView(run_->commandWindows->activeFrame()); });
  run.preferenceLaunchers = std::make_unique<WxPreferenceLaunchers>(WxPreferenceLaunchers::Parts{
      [this]() -> wxWindow* { return mainFrame(); }, [this] { return preferenceWindowParts(); },
      [this] {
        CVantorqApp& c = *run_->core;
        SYSIO* sysio = c.context().sysio();
        PreferenceSheetServices s;
        s.prefs = &sysio->prefs;
        s.notices = &c.notices();
        s.bus = &c.context().messages();
        s.effects = run_->activeViewEffects.get();
        s.checkSystemDefaults = [sysio] { return sysio->checkSystemDefaults(); };
        return s;
      }});
  core.applicationCommands().launchers.systemSheet = run.preferenceLaunchers.get();
  core.applicationCommands().launchers.resetPreferences = run.preferenceLaunchers.get();
}

void WxApplication::shutDown() { endRun(); }

void WxApplication::endRun() {
  if (!run_) return;
  Run& run = *run_;
  if (run.splash) run.splash->destroy();
  // A copy drag still waiting for its drop goes with the run, and so does its pointer.
  copyDragCursor().endDragImage();
  // No file is handed to a run that is ending.
  run.programService.reset();
  if (WxMainFrame* frame = mainFrame(); frame && !IsScheduledForDestruction(frame)) frame->Close(true);
  // The windows and documents point at the run's objects: they go first.
  run.documents->closeAll(false);
  DeletePendingObjects();
  run.manager->CloseDocuments(true);
  run.boxes->setParent(nullptr);
  if (run.core) {
    run.core->exitInstance();
    if (run.core->hasContext()) run.core->context().messages().setWakeUp({});
    run.core.reset();
  }
  run_.reset();
}

void WxApplication::onIdle(wxIdleEvent& event) {
  // No request for more idle time: the one-shot timer wakes the loop when it is due.
  if (run_ && run_->core) run_->core->onIdle();
  event.Skip();
}

void WxApplication::onEndSession(wxCloseEvent& event) {
  // A session manager that lets the program refuse gets the user's own close, with its
  // questions; one that does not gets the close nobody can refuse.
  if (!event.CanVeto()) {
    endWithoutAsking();
    return;
  }
  WxMainFrame* frame = mainFrame();
  if (!frame || IsScheduledForDestruction(frame)) return;
  if (!frame->Close(false)) event.Veto();
  wxWakeUpIdle();
}

void WxApplication::endWithoutAsking() {
  if (!run_ || !mainFrame()) return;
  // A dialog's parent must outlive the dialog's loop: the loops end first.
  run_->modalDialogs.endAll([this] {
    WxMainFrame* frame = mainFrame();
    if (!frame || IsScheduledForDestruction(frame)) return;
    frame->Close(true);
    // The window goes at the next idle pass, and a signal brings none by itself.
    wxWakeUpIdle();
  });
}

void WxApplication::onSplashTimer() {
  if (!run_ || !run_->core) return;
  CVantorqApp& core = *run_->core;
  core.onIdle();
  if (!core.splashShowing()) return;
  // The clocks of the timer and of the check differ a little: set it for what is left.
  const std::uint32_t passed = run_->ticks() - core.splashStartTick;
  const std::uint32_t left = passed <= Splash::kShowMilliseconds ? Splash::kShowMilliseconds + 1 - passed : 0;
  run_->splash->startTimer(Splash::kTimerId, std::max(left, kShortestSplashRetry));
}

void WxApplication::showSplashHelp(int topic) {
  if (!run_ || !run_->core) return;
  CVantorqApp& core = *run_->core;
  showContextHelp(splash(), core.helpFilePath, kHelpShowTopic, topic, core.helpServices());
}

WxMainFrame* WxApplication::mainFrame() const { return run_ && run_->window ? run_->window->frame() : nullptr; }
WxSplash* WxApplication::splash() const { return run_ && run_->splash ? run_->splash->window() : nullptr; }
CVantorqApp* WxApplication::core() const { return run_ ? run_->core.get() : nullptr; }
AppContext* WxApplication::context() const {
  return run_ && run_->core && run_->core->hasContext() ? &run_->core->context() : nullptr;
}
void WxApplication::openDivisionTitles() {
  WxMainFrame* frame = mainFrame();
  if (!run_ || !frame || !run_->core->mainFrame() || !run_->core->hasContext()) return;
  CVantorqApp& core = *run_->core;
  DivisionTitlesWindowParts parts;
  parts.bundle = &run_->bundle.bundle();
  parts.language = language();
  parts.files = divisionTitlesFiles(*core.context().sysio());
  parts.documentCount = &core.mainFrame()->divisionTitlesDocCount;
  parts.notices = &core.notices();
  parts.parent = frame;
  openDivisionTitlesWindow(*run_->manager, parts);
}

WxDocuments* WxApplication::documents() const { return run_ ? run_->documents.get() : nullptr; }
const strings::ResourceBundle* WxApplication::bundle() const { return run_ ? &run_->bundle.bundle() : nullptr; }
CommandRouter* WxApplication::router() const { return run_ ? &run_->router : nullptr; }
WxProjectSheetLauncher* WxApplication::projectSheetLauncher() const {
  return run_ ? run_->projectSheet.get() : nullptr;
}
WxHelpViewer* WxApplication::helpViewer() const { return run_ ? run_->helpViewer.get() : nullptr; }

int WxApplication::language() const { return run_ && run_->core ? run_->core->interfaceLanguage : 0; }

}  // namespace zeq::ui
