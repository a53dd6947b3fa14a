#pragma once
// CVantorqPView without windows: the section list pane of a project frame. It formats the
// list's columns and sizes them, turns a selected row into the current section and the
// selection record, selects whole divisions, and decides what the mouse, the keys, the
// context menu and a column header click do. The rows themselves come from its
// PFileViewers. The adapter (a wx view over the list control) passes the window events on
// and does the default handling where a method says so.
//
// What lies beyond the list sits behind ports: the windows around it (active view, project
// frame), the main frame's copy drag, the section header window and the section editor.
// Their defaults do nothing until the parts of the workspace that own them are in.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/project_window/header_window_port.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/font_scale.hpp"
#include "app/shell/main_frame.hpp"
#include "app/shell/startup.hpp"
#include "dialogs/header_editor/header_document.hpp"
#include "platform/files/lines.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/section_handle.hpp"
#include "ui/context_help.hpp"

namespace zeq {
class ZEQPIO;
class TransactionRecord;
class ProjectDocumentController;
struct SystemPreferences;
namespace messages {
class MessageBus;
}
}  // namespace zeq

namespace zeq::ui {

class CMainFrame;
class CVantorqPView;
class ProjectListViews;
class ProjectViewCommands;
class ProjectViewHandlerSet;
class Workspace;

struct ListPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(ListPoint, ListPoint) = default;
};

enum class ColumnAlignment { left, centre, right };

// The list control as the view drives it: its columns and the row under a point, besides
// the rows the filler fills.
class ListControlPort : public ListSink {
 public:
  virtual bool insertColumn(int column, const std::string& caption, ColumnAlignment alignment) = 0;
  virtual int columnCount() const = 0;
  virtual void setColumnWidth(int column, int width) = 0;
  // The columns in the order the user sees them.
  virtual std::array<int, kListColumns> columnOrder() const = 0;
  virtual void setColumnOrder(const std::array<int, kListColumns>& order) = 0;
  // The row under a client point, in any column; -1 for none.
  virtual int hitTest(ListPoint point) const = 0;
};

// A drag of sections toward another project's list, as the main frame keeps it.
class CopyDragPort {
 public:
  virtual ~CopyDragPort() = default;
  virtual bool dragInProgress() const = 0;
  // The project the sections come from, and the copy flags.
  virtual int sourceSlot() const = 0;
  virtual std::uint8_t copyFlags() const = 0;
  // Releases the drag image and clears the drag state.
  virtual void endDrag() = 0;
  // Moves the drag image to a screen point.
  virtual void moveDragImage(ListPoint screen) = 0;
};

// The image of a drag, which the window side draws.
class DragImagePort {
 public:
  virtual ~DragImagePort() = default;
  // Shows the image (or the drag's pointer) at a screen point.
  virtual void beginDragImage(ListPoint screen) = 0;
  virtual void endDragImage() = 0;
  virtual void moveDragImage(ListPoint screen) = 0;
};

// The copy drag over the main frame's three drag members (the source slot travels in the
// value of dragSectionHandle).
class MainFrameCopyDrag final : public CopyDragPort {
 public:
  MainFrameCopyDrag(CMainFrame& frame, DragImagePort* image) : frame_(frame), image_(image) {}
  bool dragInProgress() const override;
  int sourceSlot() const override;
  std::uint8_t copyFlags() const override;
  void endDrag() override;
  void moveDragImage(ListPoint screen) override;
  // Starts a drag of the sections marked in `sourceSlot` with the copy flags, its image
  // at a screen point.
  void beginDrag(std::uint8_t flags, int sourceSlot, ListPoint screen);

 private:
  CMainFrame& frame_;
  DragImagePort* image_;
};

// The editing runs of sections.
class SectionEditorPort {
 public:
  virtual ~SectionEditorPort() = default;
  // languageChoice 0 English, 1 French, 2 the project's language; 1 opened.
  virtual int openSectionForOperation(SectionHandle /*h*/, int /*runMode*/, int /*languageChoice*/) { return 0; }
  virtual int editExternalSection(SectionHandle /*h*/) { return 0; }
};

// Adding external sections and links: their dialogs are the window side's.
class SectionAddingPort {
 public:
  virtual ~SectionAddingPort() = default;
  // How many entries were added.
  virtual int addExternalSections() = 0;
  virtual int linkToProject() = 0;
};

// The windows around the view.
class ProjectViewHost {
 public:
  virtual ~ProjectViewHost() = default;
  // The project list view of the main window's active frame, or null.
  virtual CVantorqPView* activeView() { return nullptr; }
  // The application's current project view.
  virtual void setCurrentProjectView(CVantorqPView* /*view*/) {}
  virtual bool hasActiveProjectFrame() { return false; }
  // Brings the view's project frame to the front (its tab).
  virtual void activateProjectFrame(CVantorqPView& /*view*/) {}
  // The project frame learns that the view became active.
  virtual void notifyViewActivated(CVantorqPView& /*view*/) {}
  // The project's document shows that it holds unsaved changes.
  virtual void markProjectModified() {}
  // Closes the project's document and its windows, once the call that asked has returned
  // (it may come from inside the view's own handlers).
  virtual void closeProjectDocument() {}
};

// What a view is made with beside the workspace and its ports.
struct ProjectViewOptions {
  CommandRouter* router = nullptr;                  // null: the commands are not offered
  ProjectDocumentController* document = nullptr;    // the project document whose slot is shown
  ProjectListViews* views = nullptr;                // the workspace's views, which this one joins
  const ProjectViewHandlerSet* handlers = nullptr;  // the command handlers every view shares
  // Shows a report's lines under a name; empty: the text viewer (showLinesInNotepad).
  std::function<int(const files::Lines&, const std::string&)> showReport;
  // The running font against the layout font, for the columns' widths.
  FontScale fontScale;
  // What the editing runs' check-in and the scratch save work with; null: the view's
  // own, over the services above (no questions).
  Workspace* workspace = nullptr;
};

struct ProjectViewPorts {
  ListControlPort* list = nullptr;  // required
  ProjectViewHost* host = nullptr;
  CopyDragPort* drag = nullptr;
  HeaderWindowPort* header = nullptr;
  SectionEditorPort* editor = nullptr;
  SectionAddingPort* adding = nullptr;
};

// The keys the view acts on; every other key is `other`.
enum class ListKey { control, letterA, up, down, keypadUp, keypadDown, other };

// What the context menu shows: nothing, or menu 140's first popup with items retitled by
// numbered strings and items deleted.
struct ContextMenuPlan {
  bool show = false;
  std::vector<std::pair<int, int>> retitled;  // command id, string id
  std::vector<int> deleted;
  friend bool operator==(const ContextMenuPlan&, const ContextMenuPlan&) = default;
};

// The context menu for the selection record; projectLanguage 0 English.
ContextMenuPlan tailorContextMenu(int selectedImage, int sectionAvailable, int notRetired, int projectLanguage);
// The first popup of `menu` as the plan tailors it; the retitled items take the strings'
// texts (an item keeps its text when the bundle lacks the string).
strings::MenuItem tailoredContextMenu(const strings::Menu& menu, const ContextMenuPlan& plan,
                                      const strings::StringBundle& texts);

// The eight column widths for a total width: the Section column by the number form (and
// the headings' indent), the rest in turn from what is left, never below 0; each column's
// share is a width of the layout font, which `scale` makes the running font's.
std::array<int, kListColumns> listColumnWidths(int width, int numberForm, bool byDivision, int windowsClass,
                                               const FontScale& scale = {});

// Adds to `filter` the criterion of the external sections whose file prints: the mark
// byte sharing a bit with `markMask`, the flag bits `flag` set.
void addPrintableExternals(SectionFilter& filter, std::uint8_t markMask, std::uint8_t flag);

// The title of the project in the slot, in UTF-8; empty for a slot that is not open.
std::string projectTitleOf(ZEQPIO& store, int slot);

// What the user learns of a store call that failed to add to a project: a full project
// has its notice, any other code a warning "`what`, rc=N".
void reportAddFailure(UserNotices& notices, int rc, const std::string& what);

// The view is the project view the main frame hands an editing run's reports: it checks
// the run in over the workspace and has its list and tree drawn again.
class CVantorqPView : public ProjectViewPort, private ProjectCommandsView {
 public:
  static constexpr int kContextMenuId = 140;
  static constexpr int kEditString = 32788;
  static constexpr int kEditEnglishString = 32789;
  static constexpr int kEditFrenchString = 32790;
  static constexpr int kRestoreString = 32793;
  static constexpr int kSelectionStatusString = 153;  // %1 the count
  static constexpr int kCopyStatusString = 154;       // %1 the count
  static constexpr int kTwinInProjectLanguageString = 177;
  static constexpr int kProjectFullString = 213;
  static constexpr int kProjectReadOnlyString = 1146;  // %1 the project's title
  static constexpr int kHelpTopic = 135;
  static constexpr int kInitialListWidth = 576;
  static constexpr int kLeftClick = 1;
  static constexpr int kRightClick = 2;
  static constexpr std::uint16_t kCopyToProjectTransaction = 13;  // "COPYToProj"

  CVantorqPView(Workspace& workspace, const ProjectViewPorts& ports, const ProjectViewOptions& options = {});
  // Closes the header window, leaves the workspace's views and the router.
  ~CVantorqPView() override;
  CVantorqPView(const CVantorqPView&) = delete;
  CVantorqPView& operator=(const CVantorqPView&) = delete;

  // ---- Fields ----
  int execFileCount = 0;
  PFileViewers* filler = nullptr;
  ListPoint lastRightClick;
  int ctrlDown = 0;
  HeaderDocument* headerDocument = nullptr;
  int headerWindowReopened = 0;
  WindowSnapshot headerWindowPlace;
  int lastListWidth = 0;
  int languageByte = 0;
  int filterMode = 0;
  // The view's commands, for the router's view place while the view is active.
  CommandTarget commands;

  // The command table registered on `commands`.
  ProjectViewCommands& commandTable() { return *table_; }

  // The project frame gives the view its filler; the project document learns which rows
  // it lists.
  void setFiller(PFileViewers* f);
  // The port of the editing runs, for an opening made after the view (it reads the view);
  // null goes back to the one the view was made with.
  void setEditor(SectionEditorPort* editor);
  SectionEditorPort& editor() const { return *editor_; }
  // The slot shown, -1 before the initial update.
  int slot() const override { return filler ? filler->slot : -1; }

  // ---- Framework overrides ----
  void onInitialUpdate();
  void onActivateView(bool activating);
  // The view's project window came to the front: the status bar tells this project's
  // selection, not another's.
  void onFrameActivated();

  // ---- Columns ----
  void formatListColumns(int slot);
  void sizeListColumns(int width);
  void reapplyColumnWidths();
  void saveColumnOrder();
  void restoreColumnOrder();

  // ---- Selection ----
  // Makes a row the current selection (clickKind 1 left or keyboard, 2 right): 1 when
  // the row was read and there is an active view.
  int selectRow(int row, int clickKind);
  // Ends a drag, then selects the row under the point: 0 when there is none.
  int hitTestRow(ListPoint point, int clickKind);
  // The rows of a division index, -1 every ordinary section.
  void selectDivisionRows(int index);
  // `queued`: the text goes through the event loop, after what the command still does
  // (a refill of the lists).
  int showSelectionStatus(bool queued = false);
  int showCopyStatus(int count, bool queued = false);
  // The rows the list shows selected, as the list reports them.
  const ListSelection& selection() const { return selection_; }
  bool hasSeveralSelected() const override;
  // A division's heading row is the selection.
  bool headingRowSelected() const override;
  // Selects the first row of the section (the none handle clears every row): 1, or 0
  // when the section has no row.
  int selectSectionRow(SectionHandle h);
  // The selected section rows, with onlyAvailable those whose text is not out and whose
  // class is not 6; their handles go to `out` when given. The count stops at `enough`.
  int isSectionSelectable(bool onlyAvailable, std::vector<SectionHandle>* out, int enough = -1) const override;
  // Command 32839.
  void rebuildSectionLinks();
  // Command 32780: the list of contents of the project in `slot`, numbered by the
  // filler's number form; the list refreshed after a run that reached the store.
  void buildLOC(int slot);
  // Command 32781: the cross-reference report of the project in `slot`.
  void buildProjectCrossReference(int slot);

  // ---- Mouse ----
  // Left button: the drop of a copy drag, or the start of the list's own selection. The
  // adapter then does the default handling and calls afterLeftButtonDefault.
  void onLeftButtonDown(ListPoint point);
  void afterLeftButtonDefault();
  // Right button: true when it hit a row, and only then the adapter does the default.
  bool onRightButtonDown(ListPoint point);
  // After the default handling of a double-click.
  void onDoubleClick();
  // A copy drag waits for its drop: only then does a move of the pointer matter.
  bool copyDragInProgress() const { return drag_ && drag_->dragInProgress(); }
  // `windowOrigin`: the list window's top-left corner on the screen.
  void onMouseMove(ListPoint client, ListPoint windowOrigin);
  ContextMenuPlan onContextMenu();

  // ---- Keys, header, help ----
  void onKeyDown(ListKey key);
  void onKeyUp(ListKey key);
  void onColumnClick(int column);
  int onHelp();
  // Closes the view's section header document when one is open: the preference sheet and
  // the project sheet call it before they change what the header shows. An edit the user
  // has not confirmed is offered for saving first.
  void closeHeaderDocument();
  // Opens the view's section header window unless it is open already; false when none
  // could be opened.
  bool openHeaderDocument() override;

  // ---- ProjectViewPort: the editing runs' reports ----
  // The check-in (closeEditingRun of section_checkin), then the project marked modified
  // and the list and tree refreshed.
  int closeEditingRun(int code, SectionHandle handle, SectionDocument* document, std::uint32_t details) override;
  // The editor's "save as" report.
  void editorDone(SectionHandle handle) override;
  // The scratch project's edited section written back beside its file.
  void saveSectionAs(SectionHandle handle) override;
  void updateMovedSection() override;
  void refreshViewers(int keepScroll, int sortMode) override;
  bool scratchProject() const override;
  // A scratch project whose edited text reached no file asks before it goes; then the
  // window side closes the document.
  void closeProjectDocument() override;
  HeaderEditorPort* headerEditor() override { return header_.editorPort(headerDocument); }
  CVantorqPView* listView() override { return this; }

 private:
  // ---- ProjectCommandsView: what the command table reads and does ----
  CVantorqPView& handlerView() override { return *this; }
  CommandTarget& commandTarget() override { return commands; }
  ZEQPIO& commandStore() const override { return store_; }
  const SystemPreferences& commandPreferences() const override { return prefs_; }
  const strings::StringBundle* commandStrings() const override { return strings_; }
  std::uint64_t commandUpdatePass() const override { return router_ ? router_->updatePass() : 0; }
  PFileViewers* listFiller() const override { return filler; }
  HeaderWindowPort& headerWindow() const override { return header_; }
  HeaderDocument* shownHeaderDocument() const override { return headerDocument; }
  void setShownHeaderDocument(HeaderDocument* document) override { headerDocument = document; }
  void setExportChoice(int filter, int language) override {
    filterMode = filter;
    languageByte = language;
  }

  void reopenHeaderWindow();
  int firstSelectedRow() const;
  void sendStatus(int stringId, const std::string& text, bool queued = false);
  template <typename Visit>
  void walk(const SectionFilter& filter, Visit visit);

  Workspace& workspace_;
  ZEQPIO& store_;
  SystemPreferences& prefs_;
  FontScale fontScale_;
  TransactionRecord& transactions_;
  UserNotices& notices_;
  messages::MessageBus* bus_;
  const strings::StringBundle* strings_;
  CommandRouter* router_;
  ProjectDocumentController* document_;
  ProjectListViews* views_;
  std::function<int(const files::Lines&, const std::string&)> showReport_;
  ListControlPort& list_;
  ListSelection selection_;
  ProjectViewHost noHost_;
  HeaderWindowPort noHeader_;
  SectionEditorPort noEditor_;
  ProjectViewHost& host_;
  CopyDragPort* drag_;
  HeaderWindowPort& header_;
  SectionEditorPort* madeWithEditor_;
  SectionEditorPort* editor_;
  std::unique_ptr<ProjectViewCommands> table_;
  // Between a left click and its default handling.
  int hitRow_ = -1;
  bool dropped_ = false;
  bool dropOnSource_ = false;
  int copied_ = 0;
};

// The workspace's project list views: the data side's refresh of a slot reaches the view
// that shows it.
class ProjectListViews final : public WorkspaceViewsPort {
 public:
  void add(CVantorqPView* view);
  void remove(CVantorqPView* view);
  // The view that shows the slot, or null.
  CVantorqPView* findProjectView(int slot) const;
  void refreshViewers(int slot, int keepScroll, int mode) override;
  // The status bar tells `view`'s selection from now on: true when it told another
  // view's (or a closed one's) before, so that `view` must say its own.
  bool takeStatus(CVantorqPView* view);

 private:
  std::vector<CVantorqPView*> views_;
  CVantorqPView* statusOwner_ = nullptr;
  bool statusTold_ = false;
};

}  // namespace zeq::ui
