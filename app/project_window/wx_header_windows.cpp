/*
 * Registers the host that serves the header views for as long as it lives, and passes their help
 * requests and activations to the running program, whose core and active frame it looks up afresh
 * at each call.
 */
#include "app/project_window/wx_header_windows.hpp"

#include "app/project_window/project_frame.hpp"
#include "app/shell/application.hpp"
#include "ui/context_help.hpp"

namespace zeq::ui {

WxHeaderViewHost::WxHeaderViewHost(Parts parts) : parts_(std::move(parts)) { setHeaderViewHost(this); }

WxHeaderViewHost::~WxHeaderViewHost() {
  // A host registered after this one stays in place.
  if (headerViewHost() == this) setHeaderViewHost(nullptr);
}

bool WxHeaderViewHost::showHelp(wxWindow* view) {
  CVantorqApp* core = parts_.core ? parts_.core() : nullptr;
  if (!core) return false;
  showContextHelp(view, core->helpFilePath, kHelpShowTopic, kHeaderHelpTopic, core->helpServices());
  return true;
}

void WxHeaderViewHost::viewActivated(const void* view) {
  if (CChildPFrm* frame = parts_.activeProjectFrame ? parts_.activeProjectFrame() : nullptr)
    frame->notifyViewActivated(view);
}

}  // namespace zeq::ui
