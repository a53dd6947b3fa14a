#pragma once
// The main window: an MDI parent frame of the document manager (its children are tabs on
// GTK), titled with the program's name and the active document's. Its menu, toolbar and
// keys come from the resource bundle and go through the command router, update rules
// included; the status bar has the message pane, two panes the project frame writes and
// the three lock indicators.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/docmdi.h>
#include <wx/filehistory.h>

#include "app/command_router.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxMenu;

namespace zeq::ui {

class WxMainFrame : public wxDocMDIParentFrame {
 public:
  struct Parts {
    const strings::ResourceBundle* bundle = nullptr;
    CommandRouter* router = nullptr;
    std::string programName;  // the title's first part
    std::string iconFolder;   // <id>.png files; ends with "/"
  };
  WxMainFrame(wxDocManager* manager, const Parts& parts, const wxPoint& position, const wxSize& size);
  ~WxMainFrame() override;

  static constexpr int kPaneCount = 6;
  // The lock indicator panes.
  static constexpr int kCapsPane = 3, kNumPane = 4, kScrollPane = 5;

  void setPaneText(int pane, const wxString& text);
  wxString paneText(int pane) const;

  // The normal rectangle (the one a restore goes back to) as wx gives it, kept while the
  // window is neither maximised nor minimised; wx itself keeps none.
  wxRect normalRect() const { return normalRect_; }

  // The recent-file entries of the File menu, from the first.
  void showRecentFiles(const std::vector<std::string>& paths);
  const wxFileHistory& recentFiles() const { return recentFiles_; }

  // Called when the window is about to close (its placement is saved there), and with the
  // paths of files dropped on it.
  std::function<void()> onClosing;
  std::function<void(const std::vector<std::string>&)> onFilesDropped;

  // The title's document part (empty: none); kept up to date at idle from the active child.
  wxString documentTitle() const { return documentTitle_; }

  // wx takes item ids below 0x7FFF only, and the commands' own ids are 0x8000 and up:
  // each command gets a window id of its own. wxID_NONE, or 0, where there is none.
  int windowIdOf(int command) const;
  int commandOf(int windowId) const;

 private:
  void buildMenus();
  wxMenu* buildMenu(const std::vector<strings::MenuItem>& items);
  void buildToolbar();
  void buildStatusBar();
  void buildAccelerators();
  wxBitmap icon(int id) const;

  void onCommand(wxCommandEvent& event);
  void onUpdateUi(wxUpdateUIEvent& event);
  void onIdle(wxIdleEvent& event);
  void onClose(wxCloseEvent& event);
  void onGeometry(wxEvent& event);
  void updateLockPanes();
  void updateTitle();

  Parts parts_;
  int assignWindowId(int command);

  // The commands of the menu, toolbar, keys and recent files by their window ids, and the
  // other way; the key of a command.
  std::map<int, int> commands_;
  std::map<int, int> windowIds_;
  std::map<int, std::string> keys_;
  wxMenu* recentMenu_ = nullptr;
  size_t recentPosition_ = 0;
  size_t recentShown_ = 0;
  wxFileHistory recentFiles_;
  wxRect normalRect_;
  wxString documentTitle_;
  wxString lockTexts_[3];
};

}  // namespace zeq::ui
