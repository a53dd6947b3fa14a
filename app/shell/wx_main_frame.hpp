#pragma once
// The main window: an MDI parent frame of the document manager (its children are tabs on
// GTK) over the main frame's core, which titles it, keeps its placement and serves its
// messages. Its menu, toolbar and keys come from the resource bundle and go through the
// command router, update rules included; its status bar shows the core's six panes.
//
// WxMainWindow is the window as start-up drives it (app/shell/startup.hpp): it makes the frame
// over the core and applies the placement the core reads.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/docmdi.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/weakref.h>

#include "app/project_window/wx_project_view_menus.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/startup.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxMenu;
class wxMenuBar;

namespace zeq::ui {

class CMainFrame;
class CVantorqApp;
class WxDocuments;

class WxMainFrame : public wxDocMDIParentFrame, public ProjectMenuBarSource {
 public:
  struct Parts {
    CMainFrame* core = nullptr;
    const strings::ResourceBundle* bundle = nullptr;
    CommandRouter* router = nullptr;
    std::string iconFolder;  // <id>.png files; ends with "/"
  };
  WxMainFrame(wxDocManager* manager, const Parts& parts, const wxPoint& position, const wxSize& size);
  ~WxMainFrame() override;

  static constexpr int kPaneCount = 6;
  // The lock indicator panes.
  static constexpr int kCapsPane = 3, kNumPane = 4, kScrollPane = 5;

  wxString paneText(int pane) const;

  // The status bar: a new text is drawn at once, as wx's is, once the window system has
  // drawn the frame; before that it waits for the frame's first draw.
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

  // The normal rectangle (the one a restore goes back to) as the core tracks it.
  wxRect normalRect() const;

  // The recent-file entries of the File menus, from the first.
  void showRecentFiles(const std::vector<std::string>& paths);
  // A menu bar of the bundle's menu `menuId` (the project window's, 129) with the
  // frame's window ids, its recent files and its menus' opening; null when the bundle
  // lacks the menu.
  wxMenuBar* buildMenuBar(int menuId) override;
  const wxFileHistory& recentFiles() const { return recentFiles_; }

  // Takes files dropped on the frame and on its client area.
  void acceptDroppedFiles();

  // Called when the window is about to close (whether the close may be refused): false
  // keeps it open. And with the paths of files dropped on it.
  std::function<bool(bool canVeto)> onClosing;
  std::function<void(const std::vector<std::string>&)> onFilesDropped;

  // The core goes first on the installer's road: the window then only goes away.
  void detachCore();

  // Whether the window system has had the frame drawn on the screen yet.
  bool drawn() const { return drawn_; }

  // wx takes item ids below 0x7FFF only, and the commands' own ids are 0x8000 and up:
  // each command gets a window id of its own. wxID_NONE, or 0, where there is none.
  int windowIdOf(int command) const;
  int commandOf(int windowId) const override;

  // The update of the menus (or of one opened) is one update pass of the router.
  void DoMenuUpdates(wxMenu* menu = nullptr) override;

 protected:
  // The toolbar's update of its tools is one update pass of the router.
  wxToolBar* OnCreateToolBar(long style, wxWindowID id, const wxString& name) override;

 private:
  void buildMenus();
  wxMenu* buildMenu(const std::vector<strings::MenuItem>& items);
  struct RecentPlace;
  void showRecentFilesIn(RecentPlace& place);
  void buildToolbar();
  void buildStatusBar();
  void buildAccelerators();
  wxBitmap icon(int id) const;

  void onCommand(wxCommandEvent& event);
  void onUpdateUi(wxUpdateUIEvent& event);
  void onIdle(wxIdleEvent& event);
  void onClose(wxCloseEvent& event);
  void onGeometry(wxEvent& event, bool moved);
  void showPane(int pane);
  void updateLockPanes();
  void updateTitle();

  Parts parts_;
  int assignWindowId(int command);

  // The commands of the menu, toolbar, keys and recent files by their window ids, and the
  // other way; the key of a command.
  std::map<int, int> commands_;
  std::map<int, int> windowIds_;
  std::map<int, std::string> keys_;
  // Where each File menu shows the recent files (the main window's, the project
  // windows'), and how many it shows.
  struct RecentPlace {
    wxWeakRef<wxMenu> menu;
    size_t position = 0;
    size_t shown = 0;
  };
  std::vector<RecentPlace> recentPlaces_;
  wxFileHistory recentFiles_;
  wxString documentTitle_;
  bool drawn_ = false;
};

class WxMainWindow final : public MainWindowPort {
 public:
  struct Setup {
    wxDocManager* manager = nullptr;
    const strings::ResourceBundle* bundle = nullptr;
    CommandRouter* router = nullptr;
    WxDocuments* documents = nullptr;  // closed with the window
  };
  explicit WxMainWindow(const Setup& setup) : setup_(setup) {}
  // The application the window belongs to: its registry, recent files and documents.
  void setApplication(CVantorqApp* app) { app_ = app; }

  bool create(CMainFrame& core) override;
  WindowPlacement placement() const override;
  void setPlacement(const WindowPlacement& placement) override;
  bool isMinimised() const override;
  void update() override;
  void acceptDroppedFiles() override;
  void destroy() override;

  WxMainFrame* frame() const { return frame_.get(); }

 private:
  Setup setup_;
  CVantorqApp* app_ = nullptr;
  wxWeakRef<WxMainFrame> frame_;
};

}  // namespace zeq::ui
