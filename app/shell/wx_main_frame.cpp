#include "app/shell/wx_main_frame.hpp"

#include <gtk/gtk.h>

#include <wx/accel.h>
#include <wx/display.h>
#include <wx/dnd.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <gdk/gdk.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/project_window/wx_icons.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/project_window/wx_project_view_menus.hpp"
#include "app/shell/application.hpp"
#include "app/shell/main_frame.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_toolkit_sizes.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/app_context.hpp"
#include "store/settings_store.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

constexpr int kProgramIcon = 148;
// Above wx's own ids (wxID_HIGHEST), below its limit of 0x7FFF.
constexpr int kFirstWindowId = 10000;
// The share of the work area, in per cent, a main window opened for the first time gets.
constexpr int kFirstPlacementShare = 90;
// Longer recent-file paths show their last folder and name only.
constexpr size_t kRecentLabelLength = 40;
// How long an update waits for the window system to draw a frame just shown: a moment on
// any display; a window system that keeps it off the screen longer is not waited for.
constexpr std::chrono::milliseconds kFirstDrawWait{500};
// The children's notebook's note that its tab row shows.
constexpr const char* kTabRowShown = "zeq-tab-row-shown";

// GTK gives a notebook's page area its look (the theme's page background) by whether its
// tab row shows, and does not look again when the row comes with the first shown page or
// goes with the last page: a frame drawn before its first child came would keep an empty
// notebook's look. The children's notebook is restyled when its row comes or goes.
void restyleForTabRow(GtkNotebook* notebook, bool tabRowShown) {
  if ((g_object_get_data(G_OBJECT(notebook), kTabRowShown) != nullptr) == tabRowShown) return;
  g_object_set_data(G_OBJECT(notebook), kTabRowShown, tabRowShown ? GINT_TO_POINTER(1) : nullptr);
  gtk_widget_reset_style(GTK_WIDGET(notebook));
}
void onChildPageSwitched(GtkNotebook* notebook, GtkWidget* page, guint, gpointer) {
  restyleForTabRow(notebook, gtk_notebook_get_show_tabs(notebook) && gtk_widget_get_visible(page));
}
void onChildPageRemoved(GtkNotebook* notebook, GtkWidget*, guint, gpointer) {
  if (gtk_notebook_get_n_pages(notebook) == 0) restyleForTabRow(notebook, false);
}

// Files dropped on the window go to its handler.
class FileDrop final : public wxFileDropTarget {
 public:
  explicit FileDrop(WxMainFrame& frame) : frame_(frame) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    if (!frame_.onFilesDropped) return false;
    std::vector<std::string> paths;
    for (const wxString& name : names) paths.push_back(toUtf8(name));
    frame_.onFilesDropped(paths);
    return true;
  }

 private:
  WxMainFrame& frame_;
};

Rect rectOf(const wxRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// A stored rectangle is used as it is, except that a window cannot be smaller than this.
constexpr int kSmallestSide = 100;

wxString recentLabel(size_t index, const std::string& path) {
  wxString shown = fromUtf8(path);
  if (shown.length() > kRecentLabelLength) {
    const wxFileName name(shown);
    const wxArrayString folders = name.GetDirs();
    shown = (folders.empty() ? wxString() : wxString::FromUTF8("\xE2\x80\xA6/") + folders.Last() + "/") +
            name.GetFullName();
  }
  shown.Replace("&", "&&");
  return wxString::Format("&%zu %s", index + 1, shown);
}

// The main toolbar: the toolkit asks each tool's state at every idle pass, the tools one
// after another with nothing between them.
class PassToolBar final : public wxToolBar {
 public:
  PassToolBar(wxWindow* parent, wxWindowID id, long style, const wxString& name, const CommandRouter& router)
      : wxToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style, name), router_(router) {}
  void UpdateWindowUI(long flags) override {
    const CommandRouter::UpdatePass pass(router_);
    wxToolBar::UpdateWindowUI(flags);
  }

 private:
  const CommandRouter& router_;
};

}  // namespace

WxMainFrame::WxMainFrame(wxDocManager* manager, const Parts& parts, const wxPoint& position, const wxSize& size)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, fromUtf8(parts.core->windowTitle({})), position, size),
      parts_(parts),
      recentFiles_(static_cast<size_t>(kRecentFileCount), kFirstWindowId) {
  // The recent files first: their window ids follow each other as their commands do.
  for (int id = cmd::kFirstRecentFile; id <= cmd::kLastRecentFile; ++id) assignWindowId(id);
  if (const strings::AcceleratorTable* keys = parts_.bundle->accelerators(strings::ids::kMainAccelerators))
    for (const strings::Accelerator& key : keys->keys) keys_.emplace(key.commandId, key.key);
  // At every idle pass the toolkit sends an update event for every window, and each
  // travels up to this frame, which answers only its menu items' and tools': only this
  // frame (its own update includes the toolbar's) takes part. Where the menus are updated
  // at idle passes (a global menu bar) every window stays in.
  if (!wxApp::GTKIsUsingGlobalMenu()) {
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
  }
  // The tabs of the children cover it: the toolkit's erase pass at every redraw inside
  // (a list row under the pointer) has nothing to erase.
  SetBackgroundStyle(wxBG_STYLE_SYSTEM);
  buildMenus();
  buildToolbar();
  buildStatusBar();
  buildAccelerators();

  wxIcon programIcon;
  programIcon.CopyFromBitmap(icon(kProgramIcon));
  SetIcon(programIcon);

  Bind(wxEVT_MENU, &WxMainFrame::onCommand, this);
  Bind(wxEVT_UPDATE_UI, &WxMainFrame::onUpdateUi, this);
  Bind(wxEVT_IDLE, &WxMainFrame::onIdle, this);
  Bind(wxEVT_CLOSE_WINDOW, &WxMainFrame::onClose, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { onGeometry(e, false); });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) { onGeometry(e, true); });
  if (parts_.core) parts_.core->normalRect.observe(rectOf(GetRect()), false, false);
  // The toolkit's drawing of the whole window, after its parts have drawn.
  g_signal_connect_after(GetHandle(), "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer frame) -> gboolean {
                           static_cast<WxMainFrame*>(frame)->drawn_ = true;
                           return FALSE;
                         }),
                         this);
  if (wxWindow* client = GetClientWindow(); client && GTK_IS_NOTEBOOK(client->GetHandle())) {
    g_signal_connect_after(client->GetHandle(), "switch-page", G_CALLBACK(onChildPageSwitched), nullptr);
    g_signal_connect_after(client->GetHandle(), "page-removed", G_CALLBACK(onChildPageRemoved), nullptr);
  }
}

WxMainFrame::~WxMainFrame() {
  g_signal_handlers_disconnect_by_data(GetHandle(), this);
  detachCore();
}

void WxMainFrame::detachCore() {
  if (parts_.core) parts_.core->statusBar.setListener({});
  parts_.core = nullptr;
}

void WxMainFrame::acceptDroppedFiles() {
  // The client area (the tabs of the children) covers the frame: both take drops.
  SetDropTarget(new FileDrop(*this));
  if (GetClientWindow()) GetClientWindow()->SetDropTarget(new FileDrop(*this));
}

wxRect WxMainFrame::normalRect() const {
  if (!parts_.core) return GetRect();
  const Rect& r = parts_.core->normalRect.normal();
  return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

wxBitmap WxMainFrame::icon(int id) const { return loadIcon(parts_.iconFolder, id); }

wxMenu* WxMainFrame::buildMenu(const std::vector<strings::MenuItem>& items) {
  auto* menu = new wxMenu;
  for (const strings::MenuItem& item : items) {
    switch (item.kind) {
      case strings::MenuItem::Kind::command: {
        wxString label = fromUtf8(item.text);
        if (auto key = keys_.find(item.id); key != keys_.end() && showsKeyInMenu(item.id))
          label += "\t" + fromUtf8(key->second);
        menu->Append(assignWindowId(item.id), label, wxString(), menuItemKind(item.id, *parts_.router));
        break;
      }
      case strings::MenuItem::Kind::separator: menu->AppendSeparator(); break;
      case strings::MenuItem::Kind::popup: menu->AppendSubMenu(buildMenu(item.items), fromUtf8(item.text)); break;
      case strings::MenuItem::Kind::recentFiles: {
        RecentPlace place;
        place.menu = menu;
        place.position = menu->GetMenuItemCount();
        recentPlaces_.push_back(place);
        break;
      }
    }
  }
  watchMenuOpening(
      *menu, [this](int windowId) { return commandOf(windowId); }, *parts_.router,
      [this] { return activeProjectViewCommands(this); });
  return menu;
}

wxMenuBar* WxMainFrame::buildMenuBar(int menuId) {
  const strings::Menu* menu = parts_.bundle->menu(menuId);
  if (!menu) return nullptr;
  // Each item asks whether its command has a check.
  const CommandRouter::UpdatePass pass(*parts_.router);
  auto* bar = new wxMenuBar;
  const size_t places = recentPlaces_.size();
  for (const strings::MenuItem& popup : menu->items) {
    if (popup.kind == strings::MenuItem::Kind::popup) bar->Append(buildMenu(popup.items), fromUtf8(popup.text));
  }
  // A menu bar made later shows the files the others show.
  for (size_t i = places; i < recentPlaces_.size(); ++i) showRecentFilesIn(recentPlaces_[i]);
  return bar;
}

void WxMainFrame::buildMenus() {
  if (wxMenuBar* bar = buildMenuBar(strings::ids::kMainMenu)) SetMenuBar(bar);
}

void WxMainFrame::buildToolbar() {
  const strings::Toolbar* toolbar = parts_.bundle->toolbar(strings::ids::kMainToolbar);
  if (!toolbar) return;
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TOP);
  bar->SetToolBitmapSize(wxSize(16, 16));
  for (const strings::ToolButton& button : toolbar->buttons) {
    if (button.commandId == 0) {
      bar->AddSeparator();
      continue;
    }
    bar->AddTool(assignWindowId(button.commandId), wxString(), icon(button.iconId), fromUtf8(button.toolTip));
  }
  bar->Realize();
}

namespace {
// wx's status bar draws a new text at once, the whole top-level window with it: before
// the frame's first draw (during a start, while a project window is built) that is a
// draw of everything made so far, drawn again by the first real one.
class MainStatusBar final : public wxStatusBar {
 public:
  MainStatusBar(WxMainFrame* frame, wxWindowID id, long style, const wxString& name)
      : wxStatusBar(frame, id, style, name), frame_(frame) {}

 protected:
  void DoUpdateStatusText(int number) override {
    if (frame_->drawn()) {
      layOutBeforeDrawing(*this);
      wxStatusBar::DoUpdateStatusText(number);
      return;
    }
    wxRect field;
    if (GetFieldRect(number, field)) RefreshRect(field);
  }

 private:
  WxMainFrame* frame_;
};
}  // namespace

wxStatusBar* WxMainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
  auto* bar = new MainStatusBar(this, id, style, name);
  bar->SetFieldsCount(number);
  return bar;
}

void WxMainFrame::buildStatusBar() {
  ZEQStatusBar& model = parts_.core->statusBar;
  wxStatusBar* bar = CreateStatusBar(kPaneCount);
  // Panes 1 and 2 are as wide as their sizing texts, the indicators as their own texts;
  // the field's frame and padding come on top.
  const auto width = [bar](const std::string& s) { return bar->GetTextExtent(fromUtf8(s)).x + 16; };
  int widths[kPaneCount] = {-1};
  for (int pane = 1; pane < kPaneCount; ++pane) widths[pane] = width(model.sizingText(pane));
  SetStatusWidths(kPaneCount, widths);
  // wx's own status bar draws no border around a normal field, so that empty panes would
  // not show at all: each field gets the sunken border of a status pane.
  const int styles[kPaneCount] = {wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN, wxSB_SUNKEN};
  bar->SetStatusStyles(kPaneCount, styles);
  // The message pane waits with the idle message until a message comes.
  if (model.text(ZEQStatusBar::kMessagePane).empty())
    if (const std::string* ready = parts_.bundle->strings().text(strings::ids::kIdleMessage))
      model.setText(ZEQStatusBar::kMessagePane, *ready);
  for (int pane = 0; pane < kPaneCount; ++pane) showPane(pane);
  model.setListener([this](int pane) { showPane(pane); });
}

void WxMainFrame::showPane(int pane) {
  if (!parts_.core) return;
  if (wxStatusBar* bar = GetStatusBar(); bar && pane >= 0 && pane < bar->GetFieldsCount()) {
    bar->SetStatusText(fromUtf8(parts_.core->statusBar.text(pane)), pane);
  }
}

void WxMainFrame::buildAccelerators() {
  // Keys of menu commands are in the menu items' labels; the table takes the rest.
  std::vector<wxAcceleratorEntry> entries;
  for (const auto& [id, key] : keys_) {
    if (GetMenuBar() && windowIds_.count(id) && GetMenuBar()->FindItem(windowIds_.at(id))) continue;
    wxAcceleratorEntry entry;
    if (entry.FromString(fromUtf8(key))) entries.emplace_back(entry.GetFlags(), entry.GetKeyCode(), assignWindowId(id));
  }
  if (!entries.empty()) SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

int WxMainFrame::assignWindowId(int command) {
  if (auto it = windowIds_.find(command); it != windowIds_.end()) return it->second;
  const int id = kFirstWindowId + static_cast<int>(windowIds_.size());
  windowIds_.emplace(command, id);
  commands_.emplace(id, command);
  return id;
}

int WxMainFrame::windowIdOf(int command) const {
  auto it = windowIds_.find(command);
  return it == windowIds_.end() ? wxID_NONE : it->second;
}

int WxMainFrame::commandOf(int windowId) const {
  auto it = commands_.find(windowId);
  return it == commands_.end() ? 0 : it->second;
}

void WxMainFrame::onCommand(wxCommandEvent& event) {
  if (const int command = commandOf(event.GetId()); command != 0 && parts_.router->run(command)) return;
  event.Skip();
}

void WxMainFrame::DoMenuUpdates(wxMenu* menu) {
  const CommandRouter::UpdatePass pass(*parts_.router);
  wxDocMDIParentFrame::DoMenuUpdates(menu);
}

wxToolBar* WxMainFrame::OnCreateToolBar(long style, wxWindowID id, const wxString& name) {
  return new PassToolBar(this, id, style, name, *parts_.router);
}

void WxMainFrame::onUpdateUi(wxUpdateUIEvent& event) {
  const int id = commandOf(event.GetId());
  if (id == 0) {
    event.Skip();
    return;
  }
  const CommandState state = parts_.router->update(id);
  event.Enable(state.enabled);
  if (state.checked && event.IsCheckable()) event.Check(*state.checked);
  if (state.text) {
    wxString label = fromUtf8(*state.text);
    if (auto key = keys_.find(id); key != keys_.end()) label += "\t" + fromUtf8(key->second);
    event.SetText(label);
  }
}

void WxMainFrame::onIdle(wxIdleEvent& event) {
  if (parts_.core) {
    updateLockPanes();
    updateTitle();
    // Closes that waited for their document to leave one of its own operations.
    if (parts_.core->deferredCloses() > 0) parts_.core->retryDeferredCloses();
  }
  event.Skip();
}

void WxMainFrame::onClose(wxCloseEvent& event) {
  if (onClosing && !onClosing(event.CanVeto())) {
    event.Veto();
    return;
  }
  event.Skip();
}

void WxMainFrame::onGeometry(wxEvent& event, bool moved) {
  if (parts_.core) {
    parts_.core->normalRect.observe(rectOf(GetRect()), IsMaximized(), IsIconized());
    if (moved) parts_.core->onMove();
  }
  event.Skip();
}

void WxMainFrame::updateLockPanes() {
  // Where the key states cannot be read (another display system) the panes stay blank.
  // The toolkit's keymap follows the lock states from the server's own notices, so reading
  // it asks the server nothing: this runs at every idle pass, where wxGetKeyState made up
  // to two round trips to the server a key.
  std::optional<bool> states[3];
  if (wxGetDisplayInfo().type == wxDisplayX11) {
    if (GdkKeymap* keys = gdk_keymap_get_for_display(gdk_display_get_default())) {
      states[0] = gdk_keymap_get_caps_lock_state(keys) != FALSE;
      states[1] = gdk_keymap_get_num_lock_state(keys) != FALSE;
      states[2] = gdk_keymap_get_scroll_lock_state(keys) != FALSE;
    }
  }
  parts_.core->statusBar.updateLocks(states[0], states[1], states[2]);
}

void WxMainFrame::updateTitle() {
  wxString name;
  if (auto* child = dynamic_cast<wxDocMDIChildFrame*>(GetActiveChild()))
    if (wxDocument* document = child->GetDocument()) name = document->GetUserReadableName();
  if (name == documentTitle_ && !GetTitle().empty()) return;
  documentTitle_ = name;
  const wxString title = fromUtf8(parts_.core->windowTitle(toUtf8(name)));
  if (GetTitle() != title) SetTitle(title);
}

wxString WxMainFrame::paneText(int pane) const {
  if (wxStatusBar* bar = GetStatusBar(); bar && pane >= 0 && pane < bar->GetFieldsCount())
    return bar->GetStatusText(pane);
  return {};
}

void WxMainFrame::showRecentFiles(const std::vector<std::string>& paths) {
  while (recentFiles_.GetCount() > 0) recentFiles_.RemoveFileFromHistory(0);
  // The base class's add: GTK's own would also enter each file in the desktop's list.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it)
    recentFiles_.wxFileHistoryBase::AddFileToHistory(fromUtf8(*it));
  // The menus of closed project windows are gone.
  std::erase_if(recentPlaces_, [](const RecentPlace& place) { return !place.menu; });
  for (RecentPlace& place : recentPlaces_) showRecentFilesIn(place);
}

void WxMainFrame::showRecentFilesIn(RecentPlace& place) {
  wxMenu* menu = place.menu.get();
  if (!menu) return;
  for (; place.shown > 0; --place.shown) menu->Destroy(kFirstWindowId + static_cast<int>(place.shown) - 1);
  for (size_t i = 0; i < recentFiles_.GetCount(); ++i) {
    menu->Insert(place.position + i, kFirstWindowId + static_cast<int>(i),
                 recentLabel(i, toUtf8(recentFiles_.GetHistoryFile(i))));
    ++place.shown;
  }
}

// ---- WxMainWindow ----

bool WxMainWindow::create(CMainFrame& core) {
  if (!app_ || !app_->hasContext()) return false;
  AppContext& context = app_->context();
  WxMainFrame::Parts parts;
  parts.core = &core;
  parts.bundle = setup_.bundle;
  parts.router = setup_.router;
  parts.iconFolder = iconFolder(context.sysio() ? std::string(context.sysio()->prefs.programFolder.view()) : "");
  // A fresh start gives the window most of the screen's work area, in its middle, as the
  // old desktop's first placement of a main window did; a stored placement replaces this
  // once the frame is made.
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxSize size(area.width * kFirstPlacementShare / 100, area.height * kFirstPlacementShare / 100);
  const wxPoint origin(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
  auto* frame = new WxMainFrame(setup_.manager, parts, origin, size);
  frame_ = frame;
  wxTheApp->SetTopWindow(frame);
  setup_.router->setTarget(CommandRouter::Level::mainFrame, &core.commands);

  CVantorqApp* app = app_;
  WxDocuments* documents = setup_.documents;
  frame->onClosing = [this, app, documents, &core](bool canVeto) {
    if (app->hasContext()) {
      registry::Profile profile(*app->context().userRegistry());
      core.onClose(profile, frame_ && frame_->IsMaximized());
    }
    return !documents || documents->closeAll(canVeto);
  };
  frame->Bind(wxEVT_ACTIVATE, [app](wxActivateEvent& event) {
    event.Skip();
    if (event.GetActive()) app->onMainWindowActivated();
  });
  frame->onFilesDropped = [app](const std::vector<std::string>& paths) {
    for (const std::string& path : paths) app->openDocumentFile(path);
  };
  if (RecentFileList* recent = app->recentFiles()) {
    frame->showRecentFiles(recent->entries());
    recent->setListener([this, recent] {
      if (frame_) frame_->showRecentFiles(recent->entries());
    });
  }
  return true;
}

WindowPlacement WxMainWindow::placement() const {
  WindowPlacement p;
  if (!frame_) return p;
  p.showState = frame_->IsIconized() ? kShowMinimised : frame_->IsMaximized() ? kShowMaximised : kShowNormal;
  const wxRect r = frame_->normalRect();
  p.normal = {r.x, r.y, r.x + r.width, r.y + r.height};
  return p;
}

void WxMainWindow::setPlacement(const WindowPlacement& placement) {
  if (!frame_) return;
  const Rect& r = placement.normal;
  frame_->SetSize(r.left, r.top, std::max(r.right - r.left, kSmallestSide), std::max(r.bottom - r.top, kSmallestSide));
  if (placement.showState == kShowMaximised) frame_->Maximize(true);
  if (placement.showState == kShowMinimised) frame_->Iconize(true);
  if (placement.showState == kShowHide) return;
  sizeBeforeFirstShow(*frame_);
  frame_->Show(true);
}

bool WxMainWindow::isMinimised() const { return frame_ && frame_->IsIconized(); }

void WxMainWindow::update() {
  if (!frame_) return;
  // An update draws the window now, as the start expects of it. A frame just shown is
  // drawn once the window system has mapped it: its drawing events are handled here (the
  // toolkit's own, no input, no timer, no conversation), so that the project window the
  // start makes next comes after the window is on the screen. Once a child window is in
  // it, the frame waits for the main loop as any window does: a child's activation is
  // not among the events handled here.
  const wxWindow* client = frame_->GetClientWindow();
  const bool childless = !client || client->GetChildren().empty();
  if (childless && frame_->IsShown() && !frame_->IsIconized() && !frame_->drawn()) {
    // The start runs before the main loop does.
    wxEventLoopGuarantor loop;
    const auto end = std::chrono::steady_clock::now() + kFirstDrawWait;
    while (frame_ && !frame_->drawn() && std::chrono::steady_clock::now() < end) {
      wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_UI);
      if (frame_ && !frame_->drawn()) wxMilliSleep(1);
    }
  }
  if (!frame_) return;
  layOutBeforeDrawing(*frame_);
  frame_->Update();
}

void WxMainWindow::acceptDroppedFiles() {
  if (frame_) frame_->acceptDroppedFiles();
}

void WxMainWindow::destroy() {
  if (!frame_) return;
  if (app_ && app_->recentFiles()) app_->recentFiles()->setListener({});
  setup_.router->setTarget(CommandRouter::Level::mainFrame, nullptr);
  frame_->detachCore();
  frame_->onClosing = nullptr;
  frame_->Destroy();
}

}  // namespace zeq::ui
