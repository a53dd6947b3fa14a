#pragma once
// The project window: a document MDI child frame (a tab on GTK) over `CChildPFrm`. Its
// client area is the main splitter "MainCFHz" of three columns; columns 0 and 1 are the
// fixed-rows splitters "ViewCFVt" and "TreeCFVt", each with its form above the pane it
// serves: the section list of the document's view at pane (1, 0) of "ViewCFVt", the
// division tree below its form, and the section viewer's page pane in the third column;
// the tree's view renders the selected section into this window's own page pane.
//
// The forms' texts come from the bundle's dialogs 269 and 349. Focus and clicks in a pane
// activate it, and the frame's size changes and tab activations go to the core.

#include <array>
#include <functional>
#include <map>
#include <memory>

#include <wx/docmdi.h>
#include <wx/panel.h>

#include "app/project_window/list_form.hpp"
#include "app/project_window/project_frame.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/reports/section_viewer.hpp"
#include "app/workspace.hpp"
#include "ui/context_help.hpp"

namespace zeq {
class ZEQPIO;
namespace strings {
class ResourceBundle;
}
namespace messages {
class MessageBus;
}
}  // namespace zeq

class wxCheckBox;
class wxTextCtrl;
class wxStaticText;

namespace zeq::ui {

class WxZEQSplit;
class WxListForm;
class WxDivisionTree;
class WxHTMLFormView;

// The framework's document commands of the project window's File menu.

class WxProjectFrame final : public wxDocMDIChildFrame,
                             public WxListViewFrame,
                             private ProjectFrameWindow,
                             private ProjectPaneFactory {
 public:
  // What the frame reads beyond its document.
  struct Services {
    // The program's services; null: the default preferences, no tree view, no help.
    Workspace* workspace = nullptr;
    // The slot of the project the document holds (0xFFFF for none).
    std::function<int()> projectSlot;
    // Whether the document's project is still open; empty when the document is no project
    // document, whose File Save and Save As the frame then leaves alone.
    std::function<bool()> projectOpen;
    CommandRouter* router = nullptr;
    // What the list and tree filler reads.
    ListServices list;
    std::string iconFolder;  // <id>.png files; ends with "/"
  };

  // The document template's frame for `document` and its list view, a tab of `parent`;
  // the status panes are written through `bus`. When the client area cannot be built (a
  // view that is no list view makes none), created() is false and the caller closes the
  // frame.
  WxProjectFrame(wxDocument* document, wxView* view, wxDocMDIParentFrame* parent, const strings::ResourceBundle& bundle,
                 messages::MessageBus& bus, const Services& services, const wxString& title = wxString());
  ~WxProjectFrame() override;

  // The project window that is the active child of `main`; null when the active child is
  // another kind of window, for which a pane's activation report does nothing.
  static WxProjectFrame* activeIn(wxDocMDIParentFrame* main);

  bool created() const { return created_; }
  wxDocMDIChildFrame& window() override { return *this; }
  CChildPFrm& core() override { return *core_; }
  // The framework's first update of the frame: the list view's, then the first
  // activation.
  void initialUpdate();
  // The section list's view while both exist, and what it tells when it goes first.
  WxProjectListView* listView() const override { return listView_; }
  void listViewGoing(WxProjectListView& view) override;
  WxDivisionTree* treeWindow() const { return tree_; }
  // The section viewer: the tree's view and the page pane.
  ZEQTreeView* treeView() const { return treeView_.get(); }
  WxHTMLFormView* pageWindow() const { return htmlForm_; }

  // The window in a pane's place, and the splitters' windows.
  wxWindow* paneWindow(PaneKind kind) const { return windows_[static_cast<std::size_t>(kind)]; }
  WxZEQSplit* splitterWindow(const ZEQSplit& splitter) const;
  WxListForm* listFormWindow() const { return listForm_; }
  // The width the section list was last told to size its columns to (-1: not yet).
  int listColumnsWidth() const;

  bool Destroy() override;
  // The update of the menus (or of one opened) is one update pass of the router.
  void DoMenuUpdates(wxMenu* menu = nullptr) override;

 private:
  // ---- ProjectFrameWindow ----
  int width() const override;
  WindowPlacement placement() const override;
  void focusPane(PaneKind kind) override;
  // ---- ProjectPaneFactory ----
  SplitterBackend* createSplitter(ZEQSplit& splitter, int rows, int columns, ZEQSplit* parent, int row,
                                  int column) override;
  FramePane* createPane(PaneKind kind, ZEQSplit& splitter, int row, int column, PaneSize& size) override;

  const SystemPreferences& preferences() const {
    return services_.workspace ? services_.workspace->preferences() : defaults_;
  }
  void watch(wxWindow* window, PaneKind kind);
  void forgetListView();
  void onSize(wxSizeEvent& event);
  void onActivate(wxActivateEvent& event);
  void onIdle(wxIdleEvent& event);
  // File Save, Save As and Close over the project document.
  void addDocumentCommands();
  void close();

  const strings::ResourceBundle& bundle_;
  messages::MessageBus& bus_;
  Services services_;
  SystemPreferences defaults_;
  std::unique_ptr<CChildPFrm> core_;
  std::array<std::unique_ptr<FramePane>, 5> panes_;
  std::array<wxWindow*, 5> windows_{};
  std::map<const ZEQSplit*, std::unique_ptr<WxZEQSplit>> splitters_;
  WxListForm* listForm_ = nullptr;
  WxProjectListView* listView_ = nullptr;
  WxDivisionTree* tree_ = nullptr;
  WxHTMLFormView* htmlForm_ = nullptr;
  std::unique_ptr<ZEQTreeView> treeView_;
  bool created_ = false;
  bool closing_ = false;
};

// The list form (dialog 269): the two check boxes, the count field and the capacity text.
class WxListForm final : public wxPanel, public ListFormControls {
 public:
  WxListForm(wxWindow* parent, const strings::ResourceBundle& bundle, messages::MessageBus& bus,
             const SystemPreferences& preferences);
  CListFormView& form() { return *form_; }

  void setText(int control, const std::string& text) override;
  bool isChecked(int control) const override;
  void setChecked(int control, bool checked) override;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void placeControls();
  void showCountGroup(bool show);

  std::unique_ptr<CListFormView> form_;
  wxPanel* inner_ = nullptr;
  wxCheckBox* byDivision_ = nullptr;
  wxCheckBox* structured_ = nullptr;
  wxTextCtrl* count_ = nullptr;
  wxStaticText* label_ = nullptr;
  wxStaticText* capacity_ = nullptr;
  wxSize best_;  // with every control shown
};

}  // namespace zeq::ui
