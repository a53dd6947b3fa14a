/*
 * Builds the main window from the resource bundle and ties its menus, toolbar buttons and keys to
 * the command router. A command gets a window id on first use, kept in two maps that lead from
 * command to id and back. Menu and update events are translated through these maps before they
 * reach the router, and events with no command here go on to wx. The constructor's order matters:
 * recent-file ids, then keys, then menus, and the accelerator table last, as it asks the finished
 * menu bar which keys are covered. Lock indicators and title are refreshed at idle.
 */
#include "app/wx_main_frame.hpp"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "app/wx_interim.hpp"
#include "app/wx_text.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/app_context.hpp"

namespace zeq::ui {

namespace {

constexpr int kProgramIcon = 148;
// Above wx's own ids (wxID_HIGHEST), below its limit of 0x7FFF.
constexpr int kFirstWindowId = 10000;
// Longer recent-file paths show their last folder and name only.
constexpr size_t kRecentLabelLength = 40;

// Files dropped on the window go to its handler.
class FileDrop final : public wxFileDropTarget {
 public:
  explicit FileDrop(WxMainFrame& frame) : frame_(frame) {}
  // The handler may be set after the frame is built, so it is looked up at each drop; without one
  // the drop is refused.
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

// Builds a menu label with a number counted from 1. At index 0 the 43-character path
// /home/user/projects/harbour/office/plan.spp exceeds the limit of 40 and is cut to an ellipsis
// and /office/plan.spp, with "&1 " in front.
wxString recentLabel(size_t index, const std::string& path) {
  wxString shown = fromUtf8(path);
  if (shown.length() > kRecentLabelLength) {
    const wxFileName name(shown);
    const wxArrayString folders = name.GetDirs();
    shown = (folders.empty() ? wxString() : wxString::FromUTF8("\xE2\x80\xA6/") + folders.Last() + "/") +
            name.GetFullName();
  }
  // In a menu label a single & marks the mnemonic, so those of the path are doubled; the number's
  // own & is added afterwards and must stay single.
  shown.Replace("&", "&&");
  return wxString::Format("&%zu %s", index + 1, shown);
}

}  // namespace

WxMainFrame::WxMainFrame(wxDocManager* manager, const Parts& parts, const wxPoint& position, const wxSize& size)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, fromUtf8(parts.programName), position, size),
      parts_(parts),
      recentFiles_(static_cast<size_t>(kRecentFileCount), kFirstWindowId) {
  // The recent files first: their window ids follow each other as their commands do.
  for (int id = strings::ids::kFirstRecentFile; id <= strings::ids::kLastRecentFile; ++id) assignWindowId(id);
  // Needed before the menus, whose labels carry the keys. A command listed twice keeps its first
  // key, as emplace does not overwrite.
  if (const strings::AcceleratorTable* keys = parts_.bundle->accelerators(strings::ids::kMainAccelerators))
    for (const strings::Accelerator& key : keys->keys) keys_.emplace(key.commandId, key.key);
  buildMenus();
  buildToolbar();
  buildStatusBar();
  buildAccelerators();

  wxIcon programIcon;
  programIcon.CopyFromBitmap(icon(kProgramIcon));
  SetIcon(programIcon);

  // The client area (the tabs of the children) covers the frame: both take drops.
  SetDropTarget(new FileDrop(*this));
  // A window owns and deletes its drop target, so the two cannot share one object.
  if (GetClientWindow()) GetClientWindow()->SetDropTarget(new FileDrop(*this));

  Bind(wxEVT_MENU, &WxMainFrame::onCommand, this);
  Bind(wxEVT_UPDATE_UI, &WxMainFrame::onUpdateUi, this);
  Bind(wxEVT_IDLE, &WxMainFrame::onIdle, this);
  Bind(wxEVT_CLOSE_WINDOW, &WxMainFrame::onClose, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { onGeometry(e); });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) { onGeometry(e); });
  normalRect_ = GetRect();
}

WxMainFrame::~WxMainFrame() = default;

// A missing or unreadable file gives wx's missing-image picture, so the caller still has something
// to show.
wxBitmap WxMainFrame::icon(int id) const {
  const wxString path = fromUtf8(parts_.iconFolder + std::to_string(id) + ".png");
  wxBitmap bitmap;
  // Checked first: a failed load would put up wx's own error box.
  if (wxFileName::FileExists(path) && bitmap.LoadFile(path, wxBITMAP_TYPE_PNG)) return bitmap;
  return wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_TOOLBAR, wxSize(16, 16));
}

// Calls itself for submenus. The recent-files marker adds no item: it records this menu and the
// number of items so far, where showRecentFiles later inserts. With three items before the marker,
// the first entry goes in at position 3.
wxMenu* WxMainFrame::buildMenu(const std::vector<strings::MenuItem>& items) {
  auto* menu = new wxMenu;
  for (const strings::MenuItem& item : items) {
    switch (item.kind) {
      case strings::MenuItem::Kind::command: {
        wxString label = fromUtf8(item.text);
        if (auto key = keys_.find(item.id); key != keys_.end()) label += "\t" + fromUtf8(key->second);
        // Only a command whose rule gives a check at build time gets a check mark's room.
        const wxItemKind kind = parts_.router->update(item.id).checked ? wxITEM_CHECK : wxITEM_NORMAL;
        menu->Append(assignWindowId(item.id), label, wxString(), kind);
        break;
      }
      case strings::MenuItem::Kind::separator:
        menu->AppendSeparator();
        break;
      case strings::MenuItem::Kind::popup:
        menu->AppendSubMenu(buildMenu(item.items), fromUtf8(item.text));
        break;
      case strings::MenuItem::Kind::recentFiles:
        recentMenu_ = menu;
        recentPosition_ = menu->GetMenuItemCount();
        break;
    }
  }
  return menu;
}

void WxMainFrame::buildMenus() {
  const strings::Menu* menu = parts_.bundle->menu(strings::ids::kMainMenu);
  if (!menu) return;
  auto* bar = new wxMenuBar;
  for (const strings::MenuItem& popup : menu->items) {
    if (popup.kind == strings::MenuItem::Kind::popup) bar->Append(buildMenu(popup.items), fromUtf8(popup.text));
  }
  SetMenuBar(bar);
}

void WxMainFrame::buildToolbar() {
  const strings::Toolbar* toolbar = parts_.bundle->toolbar(strings::ids::kMainToolbar);
  if (!toolbar) return;
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TOP);
  bar->SetToolBitmapSize(wxSize(16, 16));
  for (const strings::ToolButton& button : toolbar->buttons) {
    // Command 0 stands for a separator. A button whose command is also in a menu shares that
    // item's window id, so one update rule serves both.
    if (button.commandId == 0) {
      bar->AddSeparator();
      continue;
    }
    bar->AddTool(assignWindowId(button.commandId), wxString(), icon(button.iconId), fromUtf8(button.toolTip));
  }
  bar->Realize();
}

void WxMainFrame::buildStatusBar() {
  wxStatusBar* bar = CreateStatusBar(kPaneCount);
  const auto text = [&](int id) {
    const std::string* t = parts_.bundle->strings().text(id);
    return t ? fromUtf8(*t) : wxString();
  };
  lockTexts_[0] = text(strings::ids::kCapsLockIndicator);
  lockTexts_[1] = text(strings::ids::kNumLockIndicator);
  lockTexts_[2] = text(strings::ids::kScrollLockIndicator);
  // Panes 1 and 2 are as wide as their sizing texts, the indicators as their own texts;
  // the field's frame and padding come on top.
  const auto width = [bar](const wxString& s) { return bar->GetTextExtent(s).x + 16; };
  const int widths[kPaneCount] = {-1,
                                  width(text(strings::ids::kPane1Width)),
                                  width(text(strings::ids::kPane2Width)),
                                  width(lockTexts_[0]),
                                  width(lockTexts_[1]),
                                  width(lockTexts_[2])};
  SetStatusWidths(kPaneCount, widths);
}

void WxMainFrame::buildAccelerators() {
  // Keys of menu commands are in the menu items' labels; the table takes the rest.
  std::vector<wxAcceleratorEntry> entries;
  for (const auto& [id, key] : keys_) {
    if (GetMenuBar() && windowIds_.count(id) && GetMenuBar()->FindItem(windowIds_.at(id))) continue;
    wxAcceleratorEntry entry;
    // Key texts wx cannot parse are left out; a command met here for the first time gets its
    // window id now.
    if (entry.FromString(fromUtf8(key))) entries.emplace_back(entry.GetFlags(), entry.GetKeyCode(), assignWindowId(id));
  }
  if (!entries.empty()) SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(entries.size()), entries.data()));
}

// Gives the id a command already has, or the next free one. Entries are never removed, so the
// map's size yields consecutive ids: the first command gets 10000, the second 10001.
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

// Events without a command (0) and commands the router declines are skipped, so that wx's own
// handlers can take them.
void WxMainFrame::onCommand(wxCommandEvent& event) {
  if (const int command = commandOf(event.GetId()); command != 0 && parts_.router->run(command)) return;
  event.Skip();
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
  // SetText replaces the whole label, so the key has to be added again or the item would lose it.
  if (state.text) {
    wxString label = fromUtf8(*state.text);
    if (auto key = keys_.find(id); key != keys_.end()) label += "\t" + fromUtf8(key->second);
    event.SetText(label);
  }
}

void WxMainFrame::onIdle(wxIdleEvent& event) {
  updateLockPanes();
  updateTitle();
  event.Skip();
}

// Runs before the base class's close handling, which may still veto for a document with unsaved
// changes; onClosing can therefore run more than once.
void WxMainFrame::onClose(wxCloseEvent& event) {
  if (onClosing) onClosing();
  event.Skip();
}

// Sizes reported while maximised or minimised are ignored, so the last normal rectangle survives
// them.
void WxMainFrame::onGeometry(wxEvent& event) {
  if (!IsMaximized() && !IsIconized()) normalRect_ = GetRect();
  event.Skip();
}

void WxMainFrame::updateLockPanes() {
  // Where the key states cannot be read (another display system) the panes stay blank.
  const bool readable = wxGetDisplayInfo().type == wxDisplayX11;
  static const wxKeyCode keys[] = {WXK_CAPITAL, WXK_NUMLOCK, WXK_SCROLL};
  for (int i = 0; i < 3; ++i) {
    const wxString text = readable && wxGetKeyState(keys[i]) ? lockTexts_[i] : wxString();
    // This runs at idle, again and again, so a pane is written only when its text changes.
    if (paneText(kCapsPane + i) != text) setPaneText(kCapsPane + i, text);
  }
}

void WxMainFrame::updateTitle() {
  wxString name;
  if (auto* child = dynamic_cast<wxDocMDIChildFrame*>(GetActiveChild()))
    if (wxDocument* document = child->GetDocument()) name = document->GetUserReadableName();
  // At start with no document both names are empty, so the title given at construction stays; an
  // empty title is composed in either case.
  if (name == documentTitle_ && !GetTitle().empty()) return;
  documentTitle_ = name;
  const std::string title = interim::composeTitle(parts_.programName, toUtf8(name));
  if (GetTitle() != fromUtf8(title)) SetTitle(fromUtf8(title));
}

void WxMainFrame::setPaneText(int pane, const wxString& text) {
  if (wxStatusBar* bar = GetStatusBar(); bar && pane >= 0 && pane < bar->GetFieldsCount()) bar->SetStatusText(text, pane);
}

wxString WxMainFrame::paneText(int pane) const {
  if (wxStatusBar* bar = GetStatusBar(); bar && pane >= 0 && pane < bar->GetFieldsCount()) return bar->GetStatusText(pane);
  return {};
}

// Replaces the history, then the menu entries. Adding puts a file in front, so the paths go in
// backwards: A, B, C are added as C, B, A and end up as A, B, C.
void WxMainFrame::showRecentFiles(const std::vector<std::string>& paths) {
  while (recentFiles_.GetCount() > 0) recentFiles_.RemoveFileFromHistory(0);
  // The base class's add: GTK's own would also enter each file in the desktop's list.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) recentFiles_.wxFileHistoryBase::AddFileToHistory(fromUtf8(*it));
  if (!recentMenu_) return;
  // Old entries go by id, last first: with three shown, 10002, 10001, 10000. This relies on the
  // constructor having given the recent-file commands the first ids, which also lets a click on an
  // entry reach the router.
  for (; recentShown_ > 0; --recentShown_)
    recentMenu_->Destroy(kFirstWindowId + static_cast<int>(recentShown_) - 1);
  for (size_t i = 0; i < recentFiles_.GetCount(); ++i) {
    recentMenu_->Insert(recentPosition_ + i, kFirstWindowId + static_cast<int>(i),
                        recentLabel(i, toUtf8(recentFiles_.GetHistoryFile(i))));
    ++recentShown_;
  }
}

}  // namespace zeq::ui
