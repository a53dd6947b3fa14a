#include "tools/section_editor/wx_editor_app.hpp"

#include <cstdio>
#include <map>
#include <memory>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "tools/section_editor/wx_batch_dialogs.hpp"
#include "tools/section_editor/wx_editor_window.hpp"

namespace zeq::section_editor {

namespace {

// How often the loop looks at the conversations besides their sockets' readiness (for
// the service's timed work): well inside every time-out of the program's side, and too
// seldom to cost anything.
constexpr int kPumpMs = 10;

class EditorApp final : public wxApp, private wxEventLoopSourceHandler {
 public:
  explicit EditorApp(EditorService& service) : service_(service) {}

  bool OnInit() override {
    // Sections come and go: the loop ends with the service, not with the last window.
    SetExitOnFrameDelete(false);
    timer_ = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { pump(); });
    timer_->Start(kPumpMs);
    watchDescriptors();
    return true;
  }
  int OnExit() override {
    timer_.reset();
    watched_.clear();
    return wxApp::OnExit();
  }

 private:
  // A request is served as soon as it arrives: each of a conversation's transactions
  // waits for its answer, and the timer alone would add up to its period to each.
  void OnReadWaiting() override { pump(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override { pump(); }

  void pump() {
    service_.pump();
    watchDescriptors();
    // A batch run's message or dialog still open keeps the program for its reader, unless
    // a signal ends it.
    if (service_.finished() && (service_.endingSignal() != 0 || !batchWindowsShowing())) ExitMainLoop();
  }

  // The loop watches exactly the service's descriptors of the moment.
  void watchDescriptors() {
    std::map<int, std::unique_ptr<wxEventLoopSource>> now;
    for (const int fd : service_.descriptors()) {
      if (now.count(fd)) continue;
      if (auto kept = watched_.find(fd); kept != watched_.end()) {
        now[fd] = std::move(kept->second);
      } else if (wxEventLoopSource* source =
                     wxEventLoopBase::AddSourceForFD(fd, this, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION)) {
        now[fd] = std::unique_ptr<wxEventLoopSource>(source);
      }
    }
    watched_ = std::move(now);
  }

  EditorService& service_;
  std::unique_ptr<wxTimer> timer_;
  std::map<int, std::unique_ptr<wxEventLoopSource>> watched_;
};

}  // namespace

WindowFactory wxWindowFactory() {
  return [](EditorSession& session) -> std::unique_ptr<SessionWindow> {
    return std::make_unique<WxSessionWindow>(session);
  };
}

int runWithWindows(EditorService& service, const char* programName) {
  wxApp::SetInstance(new EditorApp(service));
  int argc = 1;
  char* argv[] = {const_cast<char*>(programName), nullptr};
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "zeq-section-editor: the windows cannot start (no display?); --script runs without\n");
    service.endAll();
    return 1;
  }
  if (wxTheApp->CallOnInit()) wxTheApp->OnRun();
  // The windows go before the toolkit does.
  service.endAll();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return service.exitStatus();
}

}  // namespace zeq::section_editor
