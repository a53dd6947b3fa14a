#include "app/project_window/wx_project_list_view.hpp"

#include <map>

#include <wx/cursor.h>
#include <wx/docmdi.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/shell/application.hpp"
#include "app/editing/section_opening.hpp"
#include "app/shell/wx_documents_port.hpp"
#include "app/project_window/wx_icons.hpp"
#include "app/shell/wx_font_scale.hpp"
#include "app/project_window/wx_header_windows.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_view_menus.hpp"
#include "ui/wx_text.hpp"
#include "dialogs/wx_section_filter.hpp"
#include "dialogs/wx_section_property_dialogs.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/app_context.hpp"
#include "store/settings_store.hpp"

namespace zeq::ui {

namespace {

// The window ids of a context menu's items, and their commands.
constexpr int kFirstMenuId = wxID_HIGHEST + 1;
// How often a pressed header looks whether the button is up.
constexpr int kHeaderPollMs = 25;

ListKey keyOf(int code) {
  switch (code) {
    case WXK_CONTROL: return ListKey::control;
    case 'A': return ListKey::letterA;
    case WXK_UP: return ListKey::up;
    case WXK_DOWN: return ListKey::down;
    case WXK_NUMPAD_UP: return ListKey::keypadUp;
    case WXK_NUMPAD_DOWN: return ListKey::keypadDown;
    default: return ListKey::other;
  }
}

}  // namespace

void WxCopyDragCursor::beginDragImage(ListPoint) {
  wxSetCursor(wxCursor(wxCURSOR_HAND));
  shown_ = true;
}

void WxCopyDragCursor::endDragImage() {
  if (!shown_) return;
  wxSetCursor(wxNullCursor);
  shown_ = false;
}

WxCopyDragCursor& copyDragCursor() {
  static WxCopyDragCursor cursor;
  return cursor;
}

WxProjectListView::WxProjectListView(WxDocumentsPort& documents) : documents_(documents) {
  headerTimer_.SetOwner(this);
  Bind(wxEVT_TIMER, &WxProjectListView::onHeaderTimer, this, headerTimer_.GetId());
  popUpMenu = [](wxWindow& owner, wxMenu& menu, const wxPoint& at) {
    return owner.GetPopupMenuSelectionFromUser(menu, at);
  };
}

WxProjectListView::~WxProjectListView() {
  if (CVantorqApp* app = documents_.application(); app && core_ && app->currentProjectView == core_.get())
    app->currentProjectView = nullptr;
  // The window's last acts (the column order saved) still reach the core.
  if (frame_) frame_->listViewGoing(*this);
  frame_ = nullptr;
  frameGoing();
}

bool WxProjectListView::OnCreate(wxDocument* document, long) {
  return documents_.makeProjectWindow(document, this) != nullptr;
}

ProjectDocumentController* WxProjectListView::project() const { return documents_.projectOf(GetDocument()); }

WxProjectList* WxProjectListView::createListWindow(wxWindow* parent, const wxSize& size, WxListViewFrame& frame,
                                                   const std::string& iconFolder) {
  CVantorqApp* app = documents_.application();
  ProjectDocumentController* document = project();
  if (!app || !app->hasContext() || !document || list_) return nullptr;
  AppContext& context = app->context();

  ImageLst icons;
  icons.loadProjectIcons();
  list_ = new WxProjectList(parent, size, iconImages(icons, iconFolder));
  frame_ = &frame;

  Workspace& workspace = app->workspace();
  ProjectViewOptions options;
  options.router = documents_.router();
  options.document = document;
  options.views = documents_.views();
  options.fontScale = measuredFontScale(list_);
  if (app->mainFrame()) drag_ = std::make_unique<MainFrameCopyDrag>(*app->mainFrame(), &copyDragCursor());
  // The property dialogs of external sections and links, over the main window.
  prompts_ = std::make_unique<AppOpenPrompts>(*app);
  SectionDialogServices dialogServices;
  dialogServices.notices = &app->notices();
  dialogServices.questions = &app->questions();
  dialogServices.prompts = prompts_.get();
  dialogServices.store = &context.store();
  dialogServices.helpFile = app->helpFilePath;
  dialogServices.help = app->helpServices();
  wxWindow* owner = documents_.parentFrame() ? static_cast<wxWindow*>(documents_.parentFrame()) : parent;
  dialogs_ = std::make_unique<WxSectionPropertyDialogs>(owner, dialogServices, documents_.bundle());
  externalSections_ = std::make_unique<ExternalSectionEditor>(
      ExternalEditServices{&context.store(), &context.messages(), dialogs_.get(), &app->notices()});
  ProjectViewPorts ports;
  ports.list = list_;
  ports.host = this;
  ports.drag = drag_.get();
  HeaderWindowParts headerParts;
  headerParts.bundle = documents_.bundle();
  headerParts.parent = [this, parent]() -> wxWindow* {
    return documents_.parentFrame() ? static_cast<wxWindow*>(documents_.parentFrame()) : parent;
  };
  header_ = std::make_unique<WxViewHeaderWindows>(workspace, std::move(headerParts));
  ports.header = header_.get();
  options.handlers = &app->projectViewHandlers;
  // A double-click on an external section edits its properties.
  ports.editor = externalSections_.get();
  ports.adding = this;
  core_ = std::make_unique<CVantorqPView>(workspace, ports, options);
  externalSections_->setView(core_.get());

  // A double-click and the open commands open a section for editing; a master shows its
  // filter over the frame.
  filterDialogs_ = std::make_unique<WxSectionFilterDialogs>(
      &frame.window(), context.sysio()->prefs, context.sgmlParser(),
      SectionFilterParts{documents_.bundle(), app->helpFilePath, app->helpServices()});
  opening_ = std::make_unique<ProjectViewOpening>(*core_, app->workspace(), *filterDialogs_,
                                                  documents_.sectionDocuments(), document);

  // The control selects on a press and tells the view of the release only: the view's
  // press comes after the control's own selection, which it does not depend on.
  list_->Bind(wxEVT_LEFT_UP, &WxProjectListView::onLeftUp, this);
  list_->Bind(wxEVT_LEFT_DCLICK, &WxProjectListView::onDoubleClick, this);
  list_->Bind(wxEVT_MOTION, &WxProjectListView::onMotion, this);
  list_->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &WxProjectListView::onItemContextMenu, this);
  list_->Bind(wxEVT_CONTEXT_MENU, &WxProjectListView::onContextMenu, this);
  list_->Bind(wxEVT_DATAVIEW_COLUMN_HEADER_CLICK, &WxProjectListView::onHeaderClick, this);
  list_->Bind(wxEVT_KEY_DOWN, &WxProjectListView::onKeyDown, this);
  list_->Bind(wxEVT_KEY_UP, &WxProjectListView::onKeyUp, this);
  list_->Bind(wxEVT_CHAR_HOOK, &WxProjectListView::onCharHook, this);
  return list_;
}

void WxProjectListView::frameGoing() {
  // The core's rows and controls are the frame's; the opening reads the core.
  opening_.reset();
  filterDialogs_.reset();
  core_.reset();
  externalSections_.reset();
  dialogs_.reset();
  prompts_.reset();
  drag_.reset();
  list_ = nullptr;
  frame_ = nullptr;
}

void WxProjectListView::initialUpdate() {
  if (!core_) return;
  wxBusyCursor wait;
  core_->onInitialUpdate();
}

WxProjectListView* projectListViewOf(WxDocumentsPort& documents, const CVantorqPView* core) {
  if (!core) return nullptr;
  for (wxDocument* d : documents.manager().GetDocumentsVector())
    if (documents.projectOf(d))
      for (wxView* v : d->GetViewsVector())
        if (auto* view = dynamic_cast<WxProjectListView*>(v); view && view->core() == core) return view;
  return nullptr;
}

WxListViewFrame* activeListViewFrame(wxDocMDIParentFrame* main) {
  return main ? dynamic_cast<WxListViewFrame*>(main->GetActiveChild()) : nullptr;
}

ProjectViewCommands* activeProjectViewCommands(wxDocMDIParentFrame* main) {
  WxListViewFrame* frame = activeListViewFrame(main);
  WxProjectListView* view = frame ? frame->listView() : nullptr;
  CVantorqPView* core = view ? view->core() : nullptr;
  return core ? &core->commandTable() : nullptr;
}

WxProjectListView* WxProjectListView::viewOf(CVantorqPView* core) const {
  if (core && core == core_.get()) return const_cast<WxProjectListView*>(this);
  return projectListViewOf(documents_, core);
}

// ---- For the project frame ----

void WxProjectListView::sizeListColumns(int width) {
  if (core_) core_->sizeListColumns(width);
}
void WxProjectListView::reapplyColumnWidths() {
  if (core_) core_->reapplyColumnWidths();
}
void WxProjectListView::saveColumnOrder() {
  if (core_) core_->saveColumnOrder();
}
void WxProjectListView::restoreColumnOrder() {
  if (core_) core_->restoreColumnOrder();
}

// ---- The view's commands of adding sections ----

Workspace* WxProjectListView::workspace() {
  CVantorqApp* app = documents_.application();
  return app && app->hasContext() ? &app->workspace() : nullptr;
}

int WxProjectListView::addExternalSections() {
  Workspace* ws = workspace();
  if (!core_ || !dialogs_ || !ws) return 0;
  return ui::addExternalSections(*ws, *core_, *dialogs_);
}

int WxProjectListView::linkToProject() {
  Workspace* ws = workspace();
  if (!core_ || !dialogs_ || !ws) return 0;
  return ui::linkToProject(*ws, *core_, *dialogs_);
}

// ---- ProjectViewHost ----

void WxProjectListView::markProjectModified() {
  if (project()) GetDocument()->Modify(true);
}

void WxProjectListView::closeProjectDocument() {
  // Later: the call may come from inside this view's own handlers.
  wxWeakRef<wxDocument> document(GetDocument());
  wxTheApp->CallAfter([document] {
    if (document && document->GetDocumentManager()) document->GetDocumentManager()->CloseDocument(document.get());
  });
}

CVantorqPView* WxProjectListView::activeView() {
  WxListViewFrame* active = activeListViewFrame(documents_.parentFrame());
  WxProjectListView* view = active ? active->listView() : nullptr;
  return view ? view->core() : nullptr;
}

void WxProjectListView::setCurrentProjectView(CVantorqPView* view) {
  if (CVantorqApp* app = documents_.application()) {
    WxProjectListView* shown = viewOf(view);
    app->currentProjectView = shown ? shown->core() : nullptr;
  }
}

bool WxProjectListView::hasActiveProjectFrame() { return activeListViewFrame(documents_.parentFrame()) != nullptr; }

void WxProjectListView::activateProjectFrame(CVantorqPView& view) {
  WxProjectListView* owner = viewOf(&view);
  WxListViewFrame* frame = owner ? owner->frame() : nullptr;
  if (frame && activeListViewFrame(documents_.parentFrame()) != frame) frame->window().Activate();
}

void WxProjectListView::notifyViewActivated(CVantorqPView& view) {
  // Nothing when the frame's own activation of the list brought the view here.
  WxProjectListView* owner = viewOf(&view);
  if (owner && owner->frame()) owner->frame()->core().setActiveView(PaneKind::projectList);
}

// ---- Events ----

void WxProjectListView::onLeftUp(wxMouseEvent& event) {
  event.Skip();
  if (!core_) return;
  core_->onLeftButtonDown(list_->pointerPoint());
  core_->afterLeftButtonDefault();
}

void WxProjectListView::onDoubleClick(wxMouseEvent& event) {
  event.Skip();
  // Once the control has had the click: the opening may show a modal dialog. A view that
  // goes first takes the call with it.
  CallAfter([this] {
    if (core_) core_->onDoubleClick();
  });
}

void WxProjectListView::onMotion(wxMouseEvent& event) {
  event.Skip();
  // The pointer's place costs two questions to the X server: asked only for a drag.
  if (!core_ || !core_->copyDragInProgress()) return;
  const wxPoint origin = list_->GetScreenPosition();
  core_->onMouseMove(list_->pointerPoint(), {origin.x, origin.y});
}

void WxProjectListView::onItemContextMenu(wxDataViewEvent& event) {
  if (!core_) return;
  // The toolkit has selected a row that was hit; a press beside the rows changes nothing.
  const wxPoint at = event.GetPosition();
  core_->onRightButtonDown({at.x, at.y});
  showContextMenu(at);
}

void WxProjectListView::onContextMenu(wxContextMenuEvent& event) {
  if (!core_) return;
  // From the keyboard: at the first selected row.
  wxPoint at = event.GetPosition();
  if (at == wxDefaultPosition) {
    const wxRect r = list_->rowScreenRect(core_->selection().first());
    at = list_->ScreenToClient(wxPoint(r.x + 8, r.y + r.height / 2));
  } else {
    at = list_->ScreenToClient(at);
  }
  showContextMenu(at);
}

void WxProjectListView::showContextMenu(const wxPoint& at) {
  const ContextMenuPlan plan = core_->onContextMenu();
  const strings::ResourceBundle* bundle = documents_.bundle();
  const strings::Menu* menu = bundle ? bundle->menu(CVantorqPView::kContextMenuId) : nullptr;
  if (!plan.show || !menu) return;
  const strings::MenuItem popup = tailoredContextMenu(*menu, plan, bundle->strings());
  wxMenu shown;
  std::map<int, int> commands;
  fillContextMenu(shown, popup.items, documents_.router(), commands, kFirstMenuId,
                  [this] { return core_ ? &core_->commandTable() : nullptr; });
  const int chosen = popUpMenu(*list_, shown, at);
  auto it = commands.find(chosen);
  if (it != commands.end() && documents_.router()) documents_.router()->run(it->second);
}

void WxProjectListView::onHeaderClick(wxDataViewEvent& event) {
  // The toolkit reports the press on a header, which may begin a drag of the column: the
  // click counts once the button is up, and only when the columns kept their order. The
  // control sorts nothing itself: the rows come sorted from the filler.
  pendingHeaderColumn_ = WxProjectList::listColumnOf(event.GetDataViewColumn());
  if (!headerTimer_.IsRunning()) headerTimer_.Start(kHeaderPollMs);
}

void WxProjectListView::onHeaderTimer(wxTimerEvent&) {
  if (wxGetMouseState().LeftIsDown()) return;
  headerTimer_.Stop();
  const int column = pendingHeaderColumn_;
  pendingHeaderColumn_ = -1;
  if (core_ && list_ && !list_->takeColumnOrderChange() && column >= 0) core_->onColumnClick(column);
}

void WxProjectListView::onKeyDown(wxKeyEvent& event) {
  event.Skip();
  if (core_) core_->onKeyDown(keyOf(event.GetKeyCode()));
}

void WxProjectListView::onKeyUp(wxKeyEvent& event) {
  event.Skip();
  if (core_) core_->onKeyUp(keyOf(event.GetKeyCode()));
}

void WxProjectListView::onCharHook(wxKeyEvent& event) {
  // F1 asks for the list's own help before the main window's key takes it.
  if (core_ && event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE) {
    core_->onHelp();
    return;
  }
  event.Skip();
}

}  // namespace zeq::ui
