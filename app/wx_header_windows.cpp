/*
 * Passes a header editor's requests on to the project view that it edits, and connects the shared
 * header-view code to the running application. The view's filler may be null, so requests that
 * need it then do nothing. Help and view activation go through the application instead, which
 * finds the core and the active project frame at the time of the call.
 */
#include "app/wx_header_windows.hpp"

#include "app/application.hpp"
#include "app/context_help.hpp"
#include "app/header_apply.hpp"
#include "app/header_preview.hpp"
#include "app/project_frame.hpp"
#include "app/project_list_filler.hpp"
#include "app/wx_application.hpp"
#include "app/wx_main_frame.hpp"
#include "app/wx_project_frame.hpp"

namespace zeq::ui {

SectionHandle ViewHeaderEditorHost::currentSection() const {
  return view_.filler ? view_.filler->currentSection : SectionHandle::none();
}

void ViewHeaderEditorHost::attachEditor(HeaderPreviewPort* editor) {
  if (view_.filler) view_.filler->headerEditor = editor;
}

// Clears each pointer only if it still names the caller's object, so an editor that closes late
// cannot disconnect the one that replaced it.
void ViewHeaderEditorHost::detach(HeaderPreviewPort* editor, HeaderDocument* document) {
  if (view_.filler && view_.filler->headerEditor == editor) view_.filler->headerEditor = nullptr;
  if (view_.headerDocument == document) view_.headerDocument = nullptr;
}

void ViewHeaderEditorHost::headerCommand(const HeaderApplyServices& services, std::string_view text,
                                         std::uint32_t command) {
  if (view_.filler) onHeaderCommand(*view_.filler, services, text, command);
}

void ViewHeaderEditorHost::drawHeader(SectionHandle h) {
  if (view_.filler) drawAHeader(*view_.filler, h);
}

WxHeaderViewHost::WxHeaderViewHost(WxApplication& app) : app_(app) { setHeaderViewHost(this); }

// A host made later may have registered itself in the meantime; its registration is left alone.
WxHeaderViewHost::~WxHeaderViewHost() {
  if (headerViewHost() == this) setHeaderViewHost(nullptr);
}

// False tells the caller that no help was shown, because the application has no core at the
// moment.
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
