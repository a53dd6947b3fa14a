#include "app/project_window/wx_header_windows.hpp"

#include "app/project_window/project_frame.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_application.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "ui/context_help.hpp"

namespace zeq::ui {

WxHeaderViewHost::WxHeaderViewHost(WxApplication& app) : app_(app) { setHeaderViewHost(this); }

WxHeaderViewHost::~WxHeaderViewHost() {
  if (headerViewHost() == this) setHeaderViewHost(nullptr);
}

bool WxHeaderViewHost::showHelp(wxWindow* view) {
  CVantorqApp* core = app_.core();
  if (!core) return false;
  showContextHelp(view, core->helpFilePath, kHelpShowTopic, kHeaderHelpTopic, core->helpServices());
  return true;
}

void WxHeaderViewHost::viewActivated(const void* view) {
  if (WxProjectFrame* frame = WxProjectFrame::activeIn(app_.mainFrame())) frame->core().notifyViewActivated(view);
}

}  // namespace zeq::ui
