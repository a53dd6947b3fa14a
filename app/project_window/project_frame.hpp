#pragma once
// The project window without windows: three side-by-side columns of named splitters (the
// section list under its form, the division tree under its form, the section viewer), the
// rules that keep the column widths sensible as the window and its active pane change, the
// auto-save state in status pane 2, and the per-window list settings that the list form's
// check boxes switch.
//
// The adapter (a document MDI child frame) makes the splitter windows and the panes through
// `ProjectPaneFactory`, reports sizes, focus and activation, and moves the focus where the
// frame asks. The panes of the section list, the tree and the viewer sit behind
// `FramePane`; the calls into the section list behind `ProjectListPane`.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/project_window/project_list_filler.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/font_scale.hpp"
#include "app/shell/main_frame.hpp"
#include "app/shell/window_placement.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/system_preferences.hpp"
#include "ui/zeq_split.hpp"

namespace zeq {
class ZEQPIO;
}

namespace zeq::ui {

class CListFormView;

// The five panes of a project window.
enum class PaneKind { listForm, projectList, treeForm, divisionTree, viewer };

// The section list as the frame calls it.
class ProjectListPane {
 public:
  virtual ~ProjectListPane() = default;
  // Sets the list's column widths from a total width.
  virtual void sizeListColumns(int width) = 0;
  virtual void reapplyColumnWidths() = 0;
  virtual void saveColumnOrder() = 0;
  virtual void restoreColumnOrder() = 0;
  // The view the main frame hands its reports and refreshes; null while there is none.
  virtual ProjectViewPort* projectView() { return nullptr; }
  // The window came to the front, whichever of its panes is active.
  virtual void frameActivated() {}
};

// A pane of the window.
class FramePane {
 public:
  virtual ~FramePane() = default;
  // The commands the pane handles while it is the active view; null for none.
  virtual CommandTarget* commands() { return nullptr; }
  // The pane became the frame's active view (the view's own activation).
  virtual void activated() {}
  virtual ProjectListPane* asProjectList() { return nullptr; }
  virtual CListFormView* asListForm() { return nullptr; }
  // The controls the frame's list and tree filler fills (the section list's, the
  // division tree's), and the filler given to the pane once it exists; null for none.
  virtual ListSink* listSink() { return nullptr; }
  virtual TreeSink* treeSink() { return nullptr; }
  virtual void setFiller(PFileViewers* /*filler*/) {}
};

struct PaneSize {
  int width = 0;
  int height = 0;
};

// What the adapter makes for the frame's client area.
class ProjectPaneFactory {
 public:
  virtual ~ProjectPaneFactory() = default;
  // The splitter window of `splitter`, `rows` x `columns`: in the frame when `parent` is
  // null, else in the pane (`row`, `column`) of `parent`. Null when it cannot be made.
  virtual SplitterBackend* createSplitter(ZEQSplit& splitter, int rows, int columns, ZEQSplit* parent, int row,
                                          int column) = 0;
  // The pane of a kind at (`row`, `column`) of `splitter`. `size` is the pane's initial
  // size, which the adapter may raise to what the pane needs on this toolkit. Null when it
  // cannot be made.
  virtual FramePane* createPane(PaneKind kind, ZEQSplit& splitter, int row, int column, PaneSize& size) = 0;
};

// The frame's own window.
class ProjectFrameWindow {
 public:
  virtual ~ProjectFrameWindow() = default;
  // The frame window's width in pixels.
  virtual int width() const = 0;
  virtual WindowPlacement placement() const = 0;
  // Gives the keyboard focus to a pane (the frame's active view changed).
  virtual void focusPane(PaneKind kind) = 0;
};

// What the frame reads and tells beyond itself.
struct ProjectFrameServices {
  const SystemPreferences* preferences = nullptr;  // null: the defaults
  const ZEQPIO* store = nullptr;                   // the auto-save flags of the slots
  messages::MessageBus* bus = nullptr;             // the main window's status panes
  // The project slot the window shows; 0xFFFF while it has none.
  std::function<int()> projectSlot;
  // Where the active view's commands go while the frame is active; null: nowhere.
  CommandRouter* router = nullptr;
  // What the frame's list and tree filler reads; without a store the frame makes none.
  ListServices list;
  // The running font against the layout font: every column width below is scaled by it.
  FontScale fontScale;
};

// The column widths of the main splitter as one event changes them.
struct ColumnEvent {
  enum Kind {
    frameSized,     // the frame's size changed
    widenList,      // the section list was activated
    widenViewer,    // the division tree was activated
    column0Dragged  // the user dragged column 0 to `draggedWidth`
  };
  Kind kind = frameSized;
  int draggedWidth = 0;
};

struct ColumnPlan {
  // The widths to set (each at least kMinimumColumn); unset: the column keeps its width.
  std::array<std::optional<int>, 3> widths;
  // sizeListColumns with this width; unset: not called.
  std::optional<int> listWidth;
  // fitPanes(1) on the main splitter afterwards.
  bool fit = false;
  friend bool operator==(const ColumnPlan&, const ColumnPlan&) = default;
};

inline constexpr int kMinimumColumn = 5;
inline constexpr int kListColumnWidth = 576;  // wider than this, the list needs no widening
inline constexpr int kMaximumListColumn = 581;
inline constexpr int kViewerColumnWidth = 588;
inline constexpr int kTreeColumnWidth = 190;
inline constexpr int kNarrowFrame = 596;  // up to this width the columns share by fifths

// The widths for an event, from the frame window's width and the columns' current widths
// (-1 where not yet known); the widths above are those of the layout font, `scale` makes
// them the running font's (the minimum of 5 stays a minimum).
ColumnPlan computeColumns(int frameWidth, const std::array<int, 3>& current, const ColumnEvent& event,
                          const FontScale& scale = {});

class CChildPFrm final : public ProjectFramePort {
 public:
  static constexpr int kNoProject = 0xFFFF;

  // Makes the main splitter ("MainCFHz", columns, the column-0 callback), takes settings 1
  // and 2 from the preferences and blanks status panes 1 and 3.
  CChildPFrm(ProjectFrameWindow& window, const ProjectFrameServices& services);
  ~CChildPFrm() override;
  CChildPFrm(const CChildPFrm&) = delete;
  CChildPFrm& operator=(const CChildPFrm&) = delete;

  // ---- Members ----
  // The filler of the section list and the division tree, made with the panes.
  std::unique_ptr<PFileViewers> viewers;
  int splitterCreated = 0;
  // 0: 1 once the client area is built; 1: list by division; 2: show structured sections;
  // 3: the count the list filler writes.
  std::array<int, 4> projectSettings{};
  std::unique_ptr<ZEQSplit> mainSplitter;
  std::unique_ptr<ZEQSplit> listColumnSplitter;
  std::unique_ptr<ZEQSplit> treeColumnSplitter;

  // ---- The framework's calls ----
  // Builds the splitters and the five panes, then the filler over the list's and the
  // tree's controls, which both panes are given; false when any of them cannot be made
  // (the adapter then closes the new frame).
  bool OnCreateClient(ProjectPaneFactory& factory);
  // The frame's size changed; ignored until the client area exists. A change of width
  // lays the columns out again, the widths the user dragged included.
  void OnSize();
  // The user dragged a bar between the window's columns or the edge of a list column's
  // header (the splitter reports every change of column 0, the window's own resizes
  // included; the adapter tells the user's drags): the widths are kept until the window's
  // width changes.
  void userDraggedWidths() { userWidths_ = true; }
  bool keepsUserWidths() const { return userWidths_; }
  // The first activation: reads the placement and "OpenProjectMaximised" (the placement it
  // would set is returned: on tabbed MDI a child always fills the client area, so the
  // adapter maximises the main window instead) and restores the list's column order.
  WindowPlacement ActivateFrame();
  // The framework's first update: the first pane (the list form) is activated, which
  // passes the activation to the section list.
  void initialUpdate();
  // The frame's tab became active or inactive: the router follows, and the active view is
  // activated again.
  void frameActivated(bool active);
  // Before the window goes: the list's column order is saved and pane 2 emptied.
  void DestroyWindow();

  // ---- Panes and views ----
  // A pane reports that it became active (focus, a click); a form passes it on.
  void notifyViewActivated(PaneKind view);
  // A view that is none of the frame's panes (the header editor's preview view) reports
  // its activation: the frame keeps which one, and nothing else follows.
  void notifyViewActivated(const void* foreignView) { lastForeignView_ = foreignView; }
  // The view of another window that last reported its activation; null before the first.
  const void* lastForeignViewActivated() const { return lastForeignView_; }
  // Makes a pane the frame's active view; a form is never the active view and passes
  // the activation to the pane below it.
  void setActiveView(PaneKind kind);
  // The pane that last received the activation among the section list, the tree and the
  // viewer; null before the first.
  FramePane* activeView() const { return active_ ? pane(*active_) : nullptr; }
  std::optional<PaneKind> activeViewKind() const { return active_; }
  FramePane* pane(PaneKind kind) const { return panes_[static_cast<std::size_t>(kind)]; }
  // The pane at a place of a splitter, as other parts of the program find the panes (the
  // section list is (1, 0) of the splitter in column 0).
  FramePane* paneAt(const ZEQSplit& splitter, int row, int column) const;
  ProjectListPane* projectList() const;
  CListFormView* listForm() const;
  // Re-applies the section list's column widths.
  void getSplitterViewPane();

  // The commands of the frame and of its document, which the active view's come before.
  CommandTarget& frameCommands() { return frameCommands_; }

  // ---- ProjectFramePort ----
  ProjectViewPort* projectView() override;
  void setProjectSetting(int index, std::intptr_t value) override;
  void showCountText(const std::string& text) override;
  int projectSetting(int index) const;

  // The auto-save text of status pane 2 for a slot's flag.
  static std::string autoSaveText(bool on, int interfaceLanguage);

 private:
  // The frame as its filler sees it.
  class FillerHost final : public ListFrameHost {
   public:
    explicit FillerHost(CChildPFrm& frame) : frame_(frame) {}
    bool hasWindow() const override { return frame_.splitterCreated != 0; }
    int projectSetting(int index) const override { return frame_.projectSetting(index); }
    void setProjectSetting(int index, int value) override { frame_.setProjectSetting(index, value); }
    bool hasListForm() const override { return frame_.listForm() != nullptr; }
    int setCapacityText(int count) override;
    void showCountText(const std::string& text) override { frame_.showCountText(text); }
    bool hasListPane() const override { return frame_.projectList() != nullptr; }
    void reapplyColumnWidths() override { frame_.getSplitterViewPane(); }

   private:
    CChildPFrm& frame_;
  };

  void makeViewers();
  static void column0Changed(void* owner, int width);
  void apply(const ColumnPlan& plan);
  std::array<int, 3> currentColumns() const;
  void setPane2(const std::string& text);
  void setPaneText(int message, const std::string& text);
  int slot() const;
  void routeCommands();

  ProjectFrameWindow& window_;
  ProjectFrameServices services_;
  SystemPreferences defaults_;
  const SystemPreferences& prefs_;
  std::array<FramePane*, 5> panes_{};
  struct Place {
    const ZEQSplit* splitter = nullptr;
    int row = 0;
    int column = 0;
  };
  std::array<Place, 5> places_{};
  std::optional<PaneKind> active_;
  const void* lastForeignView_ = nullptr;
  bool frameActive_ = false;
  bool destroyed_ = false;
  // Set by a drag of a column or of a list column, cleared by a change of the width.
  bool userWidths_ = false;
  int sizedWidth_ = -1;
  CommandTarget frameCommands_;
  FillerHost fillerHost_{*this};
};

}  // namespace zeq::ui
