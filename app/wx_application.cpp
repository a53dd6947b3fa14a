#include "app/wx_application.hpp"

#include <wx/config.h>
#include <wx/docview.h>
#include <wx/image.h>

#include "app/wx_main_frame.hpp"

namespace zeq::ui {

struct WxApplication::Run {
  std::unique_ptr<wxDocManager> documents;
  WxMainFrame* frame = nullptr;
};

WxApplication::WxApplication(WxStartOptions options, bool startAtInit)
    : options_(std::move(options)), startAtInit_(startAtInit) {
  // Settings live in the registry stand-in only: wx must not make a configuration file.
  wxConfigBase::DontCreateOnDemand();
}

WxApplication::~WxApplication() = default;

bool WxApplication::OnInit() {
  // The icons are PNG files.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!startAtInit_) return true;
  startFailure_ = startUp(options_);
  return startFailure_ == 0;
}

int WxApplication::OnExit() {
  run_.reset();
  return wxApp::OnExit();
}

int WxApplication::startUp(const WxStartOptions& options) {
  int language = 0;
  for (const std::string& a : options.args)
    if (a == "-f" || a == "-F") language = 1;
  run_ = std::make_unique<Run>();
  run_->documents = std::make_unique<wxDocManager>();
  run_->frame = new WxMainFrame(run_->documents.get(), language, wxDefaultPosition, wxSize(1000, 700));
  SetTopWindow(run_->frame);
  run_->frame->Show();
  return 0;
}

void WxApplication::shutDown() {
  if (!run_) return;
  if (run_->frame) run_->frame->Close(true);
  DeletePendingObjects();
  run_.reset();
}

WxMainFrame* WxApplication::mainFrame() const { return run_ ? run_->frame : nullptr; }

}  // namespace zeq::ui
