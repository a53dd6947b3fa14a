/*
 * Starts the program on wx and takes it down again. startUp reads the command line and builds one
 * Run: context, bundle, command targets, main frame and perhaps a splash window. endRun removes
 * these in a fixed order, and startUp calls it first, so there is one Run at a time. Callbacks
 * from windows, timers and the message queue test run_ before using it, since they may fire after
 * the run has gone.
 */
#include "app/wx_application.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include <wx/config.h>
#include <wx/docview.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/command_router.hpp"
#include "app/wx_interim.hpp"
#include "app/wx_main_frame.hpp"
#include "app/wx_message_boxes.hpp"
#include "app/wx_text.hpp"
#include "dialogs/wx_splash.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/app_context.hpp"
#include "store/shell_messages.hpp"

#ifndef ZEQ_VERSION
// Used only when the build defines no version; the splash window is given this text.
#define ZEQ_VERSION "0"
#endif

namespace zeq::ui {

namespace {

constexpr int kExitCommand = 57665;
constexpr int kHelpFinderCommand = 57667;
constexpr int kHelpCommand = 57670;
constexpr int kMainWindowTopic = 101;

// OnInit can only answer true or false, so the status from startUp is kept here for startFailure:
// 2 for a refused command line, 1 when neither bundle can be read.
int startFailureStatus = 0;

// Cut to 32 bits, the count wraps after about 49.7 days, so ticks should be compared by unsigned
// subtraction and not by size.
std::uint32_t steadyTick() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Installed, the icons are in the program folder's icons/; in the source tree they sit
// beside the data folder.
std::string iconFolder(const std::string& programFolder) {
  // The parts are joined without a separator, so programFolder must end in a slash. The error_code
  // form makes an unreadable path count as no folder instead of throwing; if neither exists, the
  // first path is still returned.
  for (const char* relative : {"icons/", "../icons/"}) {
    std::error_code ec;
    if (std::filesystem::is_directory(programFolder + relative, ec)) return programFolder + relative;
  }
  return programFolder + "icons/";
}

// Calls a function where wxTimer would send an event. Firing once comes from StartOnce at the
// caller, not from this class.
class OneShotTimer final : public wxTimer {
 public:
  std::function<void()> fire;
  void Notify() override {
    if (fire) fire();
  }
};

// A request to end (the session ends, `kill`) closes the main window as the user would,
// so the placement and the preferences are saved.
void closeOnSignal(int) {
  auto* app = dynamic_cast<WxApplication*>(wxTheApp);
  WxMainFrame* frame = app ? app->mainFrame() : nullptr;
  if (!frame) return;
  frame->Close(true);
  // The window goes at the next idle pass, and a signal brings none by itself.
  wxWakeUpIdle();
}

}  // namespace

// Members are destroyed last to first, so the context goes before the notices it was given, and
// the notices before the bundle and boxes they were built on. Keep that order when adding members.
struct WxApplication::Run {
  strings::ResourceBundle bundle;
  WxMessageBoxes ownBoxes;
  WxMessageBoxes* boxes = &ownBoxes;
  std::unique_ptr<interim::Notices> notices;
  std::unique_ptr<AppContext> context;
  CommandRouter router;
  CommandTarget applicationCommands;
  CommandTarget frameCommands;
  std::unique_ptr<wxDocManager> documents;
  // wx owns and deletes the windows; the weak references turn null when that happens.
  wxWeakRef<WxMainFrame> frame;
  wxWeakRef<WxSplash> splash;
  OneShotTimer splashTimer;
  std::uint32_t splashStart = 0;
  std::function<std::uint32_t()> clock;
  std::function<void(int)> help;
  std::string programFolder;
  std::string programName;
  int language = 0;
};

WxApplication::WxApplication(WxStartOptions options, bool startAtInit)
    : options_(std::move(options)), startAtInit_(startAtInit) {
  // Settings live in the registry stand-in only: wx must not make a configuration file.
  wxConfigBase::DontCreateOnDemand();
  SetAppName("ZEQ-Edit Varnel");
  SetVendorName("VXO");
  Bind(wxEVT_IDLE, &WxApplication::onIdle, this);
}

WxApplication::~WxApplication() = default;

bool WxApplication::OnInit() {
  // The icons are PNG files.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  // wx runs this handler from its event loop, not inside the signal itself, so closeOnSignal may
  // touch windows.
  SetSignalHandler(SIGTERM, closeOnSignal);
  if (!startAtInit_) return true;
  startFailureStatus = startUp(options_);
  return startFailureStatus == 0;
}

int WxApplication::OnExit() {
  // wx does not call OnExit when OnInit returned false. Nothing is left over then, because both
  // failing returns of startUp leave run_ empty.
  endRun();
  return wxApp::OnExit();
}

int WxApplication::startFailure() { return startFailureStatus; }

// Sees events ahead of their handlers. A key or mouse press ends the splash, and Event_Skip lets
// that same press go on to its usual handling.
int WxApplication::FilterEvent(wxEvent& event) {
  if (run_ && run_->splash) {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN)
      closeSplash();
  }
  return Event_Skip;
}

int WxApplication::startUp(const WxStartOptions& options) {
  // Done before the arguments are read, so even a refused command line leaves no earlier run
  // behind.
  endRun();
  const interim::CommandLine line = interim::parseCommandLine(options.args);
  if (!line.refused.empty()) {
    std::fputs(interim::refusalMessage(line.refused).c_str(), stderr);
    return 2;
  }
  run_ = std::make_unique<Run>();
  Run& run = *run_;
  if (options.boxes) run.boxes = options.boxes;
  run.clock = options.clock ? options.clock : steadyTick;
  run.help = options.help;
  run.notices = std::make_unique<interim::Notices>(run.bundle, *run.boxes);

  AppOptions contextOptions;
  contextOptions.settings = true;
  contextOptions.registryPaths = options.registryPaths;
  contextOptions.notices = run.notices.get();
  run.context = std::make_unique<AppContext>(contextOptions);
  SYSIO& sysio = *run.context->sysio();
  // A language switch overrides the setting, and is saved as the setting at the end.
  if (line.language >= 0) {
    run.context->interfaceLanguage = static_cast<std::uint8_t>(line.language);
    sysio.prefs.interfaceLanguage = line.language;
  }
  // Any value but 1 becomes 0, which lets 1 - language name the other bundle below.
  run.language = run.context->interfaceLanguage == 1 ? 1 : 0;
  run.programFolder = std::string(sysio.prefs.programFolder.view());
  run.programName = run.language == 1 ? "PLW-Edit Varnelle" : "ZEQ-Edit Varnel";

  // The bundle of the language, else the other one's with a word to the user.
  std::string missingBundle;
  {
    const std::string wanted = strings::bundlePath(run.programFolder, run.language);
    std::string error, otherError;
    if (run.bundle.load(wanted, &error) != 0) {
      if (run.bundle.load(strings::bundlePath(run.programFolder, 1 - run.language), &otherError) != 0) {
        std::fprintf(stderr, "vantorq: the resource bundles cannot be read (%s; %s)\n", error.c_str(),
                     otherError.c_str());
        // No window exists yet, so dropping the Run is enough. The reference run dangles from here
        // on, hence the immediate return.
        run_.reset();
        return 1;
      }
      // Only remembered here, as the message box has no parent window yet. run.language stays as
      // asked, though the texts now come from the other bundle.
      missingBundle = wanted;
    }
  }
  run.boxes->setCaption(run.programName);

  // Close without force leaves the frame able to refuse.
  run.applicationCommands.add(kExitCommand, [this] {
    if (run_ && run_->frame) run_->frame->Close();
  });
  run.frameCommands.add(kHelpFinderCommand, [this] { showHelp(kMainWindowTopic); });
  run.frameCommands.add(kHelpCommand, [this] { showHelp(kMainWindowTopic); });
  run.router.setTarget(CommandRouter::Level::application, &run.applicationCommands);
  run.router.setTarget(CommandRouter::Level::mainFrame, &run.frameCommands);

  // The window's place: centred on a fresh start, else as it was left.
  registry::Profile profile(*run.context->userRegistry());
  const wxSize display = wxGetDisplaySize();
  // At most 1000 by 720, and at most nine tenths of the display. On 1024 by 600 this gives 921 by
  // 540 with its origin at 51, 30.
  const wxSize size(std::min(1000, display.x * 9 / 10), std::min(720, display.y * 9 / 10));
  const wxPoint origin((display.x - size.x) / 2, (display.y - size.y) / 2);
  interim::Placement placement{origin.x, origin.y, origin.x + size.x, origin.y + size.y, false};
  interim::readPlacement(profile, placement);

  run.documents = std::make_unique<wxDocManager>();
  WxMainFrame::Parts parts;
  parts.bundle = &run.bundle;
  parts.router = &run.router;
  parts.programName = run.programName;
  parts.iconFolder = iconFolder(run.programFolder);
  // The placement holds edges, so the size is a difference. The floor of 100 also covers stored
  // edges in the wrong order: left 500 and right 450 give -50, which becomes 100.
  auto* frame = new WxMainFrame(run.documents.get(), parts, wxPoint(placement.left, placement.top),
                                wxSize(std::max(placement.right - placement.left, 100),
                                       std::max(placement.bottom - placement.top, 100)));
  run.frame = frame;
  SetTopWindow(frame);
  run.boxes->setParent(frame);
  // Runs while the frame and the registry still exist. Edges are written, as startUp expects: a
  // rectangle at 100, 50 of 800 by 600 is stored as 100, 50, 900, 650, with the maximised state
  // beside it.
  frame->onClosing = [this] {
    if (!run_ || !run_->frame) return;
    registry::Profile settings(*run_->context->userRegistry());
    const wxRect normal = run_->frame->normalRect();
    interim::writePlacement(settings, {normal.x, normal.y, normal.x + normal.width, normal.y + normal.height,
                                       run_->frame->IsMaximized()});
  };
  frame->onFilesDropped = [this](const std::vector<std::string>& paths) {
    // No document type opens in this build yet.
    for (const std::string& path : paths)
      if (run_) run_->notices->information(strings::ids::kUnknownFileType, {path});
  };
  frame->showRecentFiles(interim::readRecentFiles(profile));
  if (const std::string* ready = run.bundle.strings().text(strings::ids::kIdleMessage))
    frame->setPaneText(0, fromUtf8(*ready));

  messages::MessageBus& bus = run.context->messages();
  interim::installPaneMessages(bus, run.bundle,
                               [this](int pane, const std::string& bytes, messages::TextKind kind) {
                                 if (run_ && run_->frame)
                                   run_->frame->setPaneText(pane, fromUtf8(interim::screenText(bytes, kind)));
                               });
  // A posted message wakes the event loop, which drains the queue once.
  bus.setWakeUp([this] {
    CallAfter([this] {
      if (run_) run_->context->messages().drain();
    });
  });

  if (placement.maximised) frame->Maximize();
  frame->Show();

  // A file on the command line or a minimised frame means no splash. The frame is painted first so
  // that the splash does not appear over an empty window.
  if (options.splash && line.fileName.empty() && !frame->IsIconized()) {
    frame->Update();
    if (const strings::DialogTexts* texts = run.bundle.dialog(strings::ids::kSplashDialog)) {
      auto* splash = new WxSplash(frame, *texts, ZEQ_VERSION);
      splash->onHelp = [this](int topic) { showHelp(topic); };
      splash->Show();
      splash->Update();
      // Centred once shown: its size is final only then.
      const wxSize splashSize = splash->GetSize();
      const auto [x, y] = interim::splashOrigin(display.x, display.y, splashSize.x, splashSize.y);
      splash->Move(x, y);
      run.splash = splash;
      run.splashTimer.fire = [this] { onSplashTimer(); };
      run.splashTimer.StartOnce(static_cast<int>(interim::kSplashMilliseconds));
    }
    // Read after the timer was started, so the first tick may find slightly less than the full
    // time gone; onSplashTimer then sets the timer again.
    run.splashStart = run.clock();
  }
  if (!missingBundle.empty()) run.notices->information(strings::ids::kBundleMissing, {missingBundle});
  return 0;
}

void WxApplication::shutDown() { endRun(); }

// Does nothing without a run, so shutDown, OnExit and startUp can each call it freely.
void WxApplication::endRun() {
  if (!run_) return;
  if (run_->splash) closeSplash();
  // run_ is still set here, so onClosing can save the placement. A frame already waiting for
  // deletion was closed before and is not closed twice.
  if (WxMainFrame* frame = run_->frame; frame && !IsScheduledForDestruction(frame)) frame->Close(true);
  // The windows point at the run's objects: they go first.
  DeletePendingObjects();
  run_->splashTimer.Stop();
  run_->context->messages().setWakeUp({});
  // The boxes may belong to the caller and outlive this run, so they must not keep a deleted frame
  // as parent.
  run_->boxes->setParent(nullptr);
  run_.reset();
}

void WxApplication::onIdle(wxIdleEvent& event) {
  // No request for more idle time: the one-shot timer wakes the loop when it is due.
  if (run_ && run_->splash && interim::splashTimeIsUp(run_->clock(), run_->splashStart)) closeSplash();
  event.Skip();
}

void WxApplication::onSplashTimer() {
  if (!run_ || !run_->splash) return;
  // Unsigned subtraction stays right across a wrap: a start of 4294967290 and a clock of 10 give
  // 16.
  const std::uint32_t passed = run_->clock() - run_->splashStart;
  if (interim::splashTimeIsUp(run_->clock(), run_->splashStart)) {
    closeSplash();
    return;
  }
  // Early (or exactly on time): once more, just past the time.
  const std::uint32_t left = passed < interim::kSplashMilliseconds ? interim::kSplashMilliseconds - passed : 0;
  // With 30 ms left the wait is 31; with none left it is 1.
  run_->splashTimer.StartOnce(static_cast<int>(left) + 1);
}

// Reached from a press, an idle pass, the timer or endRun, whichever comes first; later calls find
// no splash.
void WxApplication::closeSplash() {
  if (!run_) return;
  if (WxSplash* splash = run_->splash) {
    // Cleared before Destroy, which may put off the deletion and would leave the weak reference
    // set until then.
    run_->splash = nullptr;
    splash->Destroy();
  }
  run_->splashTimer.Stop();
  if (run_->frame) run_->frame->Update();
}

// A help function from the start options replaces all of this. Without one the topic is not used:
// the contents page opens whichever topic was asked for, and a failure is told in pane 0.
void WxApplication::showHelp(int topic) {
  if (!run_) return;
  if (run_->help) {
    run_->help(topic);
    return;
  }
  const std::string page = interim::helpContentsPage(run_->programFolder, run_->language);
  std::string message;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(page, ec))
    message = run_->bundle.strings().format(strings::ids::kHelpFileMissing, {page});
  else
    shellExecuteWithMessage("open", page, "", "", message);
  if (!message.empty() && run_->frame) run_->frame->setPaneText(0, fromUtf8(message));
}

// Without a run these give null, and language gives 0. The pointers must not be kept past endRun.
WxMainFrame* WxApplication::mainFrame() const { return run_ ? run_->frame.get() : nullptr; }
WxSplash* WxApplication::splash() const { return run_ ? run_->splash.get() : nullptr; }
AppContext* WxApplication::context() const { return run_ ? run_->context.get() : nullptr; }
const strings::ResourceBundle* WxApplication::bundle() const { return run_ ? &run_->bundle : nullptr; }
CommandRouter* WxApplication::router() const { return run_ ? &run_->router : nullptr; }
int WxApplication::language() const { return run_ ? run_->language : 0; }

}  // namespace zeq::ui
