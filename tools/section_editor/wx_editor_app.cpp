#include "tools/section_editor/wx_editor_app.hpp"

#include <cstdio>
#include <memory>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "tools/section_editor/wx_batch_dialogs.hpp"
#include "tools/section_editor/wx_editor_window.hpp"

namespace zeq::section_editor {

namespace {

// How often the loop looks at the conversations: well inside every time-out of the
// program's side, and too seldom to cost anything.
constexpr int kPumpMs = 10;

class EditorApp final : public wxApp {
 public:
  explicit EditorApp(EditorService& service) : service_(service) {}

  bool OnInit() override {
    // Sections come and go: the loop ends with the service, not with the last window.
    SetExitOnFrameDelete(false);
    timer_ = std::make_unique<wxTimer>(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      service_.pump();
      // A batch run's message or dialog still open keeps the program for its reader.
      if (service_.finished() && !batchWindowsShowing()) ExitMainLoop();
    });
    timer_->Start(kPumpMs);
    return true;
  }
  int OnExit() override {
    timer_.reset();
    return wxApp::OnExit();
  }

 private:
  EditorService& service_;
  std::unique_ptr<wxTimer> timer_;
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
