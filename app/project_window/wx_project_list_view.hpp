#pragma once
// The project document's view: the section list pane of its project window. It owns the
// list view's core (CVantorqPView) with its services and ports, and the opening of its
// sections for editing (the filter dialog over the parser's last master) registered as the
// core's editor port; it passes the list control's mouse, key, header, menu and help
// events to the core, and is the section list the project frame sizes and activates. The
// main frame hands the editing runs' reports to the core; the view only draws what they
// change (the document's modified mark) and closes the scratch project's document.
//
// The view and its window can go in either order: the document may delete its view
// before the frame is destroyed, or the frame go with the main window before its view.
// Whichever goes first tells the other.

#include <functional>
#include <memory>
#include <string>

#include <wx/docview.h>
#include <wx/timer.h>

#include "app/project_window/project_frame.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/section_commands/add_sections.hpp"
#include "app/section_commands/external_section_properties.hpp"
#include "app/shell/main_frame.hpp"

class wxDocMDIChildFrame;
class wxDocMDIParentFrame;
class wxMenu;
class wxDataViewEvent;

namespace zeq::ui {

class AppOpenPrompts;
class ProjectViewOpening;
class WxDocumentsPort;
class WxViewHeaderWindows;
class WxProjectList;
class WxProjectListView;
class WxSectionFilterDialogs;

// The project window as its list view reaches it: the frame that holds the list and is
// told when the view goes first. The project frame implements it.
class WxListViewFrame {
 public:
  virtual ~WxListViewFrame() = default;
  // The frame's own window, a tab of the main window.
  virtual wxDocMDIChildFrame& window() = 0;
  virtual CChildPFrm& core() = 0;
  // The section list's view while both exist.
  virtual WxProjectListView* listView() const = 0;
  virtual void listViewGoing(WxProjectListView& view) = 0;
};

// The project window that is the active child of `main`; null when the active child is
// another kind of window.
WxListViewFrame* activeListViewFrame(wxDocMDIParentFrame* main);

// The copy drag's image on this desktop: the pointer itself, which the drag's shape
// follows into every project window and tab, as a drag image drawn over one window
// could not. One for the program, as the drag is the main frame's.
class WxCopyDragCursor final : public DragImagePort {
 public:
  void beginDragImage(ListPoint screen) override;
  void endDragImage() override;
  void moveDragImage(ListPoint) override {}
  bool shown() const { return shown_; }

 private:
  bool shown_ = false;
};
WxCopyDragCursor& copyDragCursor();

class WxProjectListView final : public wxView, private ProjectViewHost, private SectionAddingPort {
 public:
  explicit WxProjectListView(WxDocumentsPort& documents);
  ~WxProjectListView() override;

  // The project window, which makes the list through createListWindow.
  bool OnCreate(wxDocument* document, long flags) override;
  void OnDraw(wxDC*) override {}

  // The list control in the pane `parent` at its initial size, with the core over it;
  // null when the view's document is no project document of a running program.
  WxProjectList* createListWindow(wxWindow* parent, const wxSize& size, WxListViewFrame& frame,
                                  const std::string& iconFolder);
  // The framework's first update: the columns and the first fill, with the wait cursor.
  void initialUpdate();
  // The frame goes before the view: the list and the core go with it.
  void frameGoing();

  CVantorqPView* core() { return core_.get(); }
  ProjectViewOpening* opening() { return opening_.get(); }
  WxProjectList* list() { return list_; }
  WxListViewFrame* frame() { return frame_; }
  // The view whose core is `core` among the project documents' views, or null.
  WxProjectListView* viewOf(CVantorqPView* core) const;

  // ---- For the project frame ----
  void sizeListColumns(int width);
  void reapplyColumnWidths();
  void saveColumnOrder();
  void restoreColumnOrder();

  // ---- The view's commands of adding sections ----
  // 32775: the add-external-section dialog, then the section or the batch it asks for.
  int addExternalSections() override;
  // 32877: the link dialog, then the link.
  int linkToProject() override;
  // What the additions and the scratch save work with; null once the program's context
  // is gone.
  Workspace* workspace();
  // The dialogs the commands and the edit of an external section run.
  SectionPropertyDialogs* propertyDialogs() { return dialogs_.get(); }

  // Shows a context menu and gives back the window id chosen (wxID_NONE for none); the
  // tests answer in its place.
  std::function<int(wxWindow& owner, wxMenu& menu, const wxPoint& at)> popUpMenu;

 private:
  // ---- ProjectViewHost ----
  CVantorqPView* activeView() override;
  void setCurrentProjectView(CVantorqPView* view) override;
  bool hasActiveProjectFrame() override;
  void activateProjectFrame(CVantorqPView& view) override;
  void notifyViewActivated(CVantorqPView& view) override;
  void markProjectModified() override;
  void closeProjectDocument() override;

  // The project the view's document holds; null for any other document.
  ProjectDocumentController* project() const;
  void onLeftUp(wxMouseEvent& event);
  void onDoubleClick(wxMouseEvent& event);
  void onMotion(wxMouseEvent& event);
  void onItemContextMenu(wxDataViewEvent& event);
  void onContextMenu(wxContextMenuEvent& event);
  void onHeaderClick(wxDataViewEvent& event);
  void onHeaderTimer(wxTimerEvent& event);
  void onKeyDown(wxKeyEvent& event);
  void onKeyUp(wxKeyEvent& event);
  void onCharHook(wxKeyEvent& event);
  // Menu 140 as the selection record tailors it, at a point of the list.
  void showContextMenu(const wxPoint& at);

  WxDocumentsPort& documents_;
  WxListViewFrame* frame_ = nullptr;
  WxProjectList* list_ = nullptr;
  std::unique_ptr<MainFrameCopyDrag> drag_;
  // The section header editor's windows of this view.
  std::unique_ptr<WxViewHeaderWindows> header_;
  std::unique_ptr<AppOpenPrompts> prompts_;
  std::unique_ptr<SectionPropertyDialogs> dialogs_;
  std::unique_ptr<ExternalSectionEditor> externalSections_;
  std::unique_ptr<CVantorqPView> core_;
  // Registered on the core: both go before it.
  std::unique_ptr<WxSectionFilterDialogs> filterDialogs_;
  std::unique_ptr<ProjectViewOpening> opening_;
  wxTimer headerTimer_;
  int pendingHeaderColumn_ = -1;
};

// The command table of the list view of the main window's active project window, or null.
ProjectViewCommands* activeProjectViewCommands(wxDocMDIParentFrame* main);

// The list view whose core is `core` among the project documents' views, or null.
WxProjectListView* projectListViewOf(WxDocumentsPort& documents, const CVantorqPView* core);

}  // namespace zeq::ui
