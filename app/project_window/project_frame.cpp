/*
 * Lays out a project window as three splitter columns and passes activation, commands and settings
 * between its panes. Once the panes exist, changes of the column widths go one way: an event and
 * the current widths enter computeColumns, which only calculates a ColumnPlan, and apply carries
 * that plan out. Activation runs through setActiveView and notifyViewActivated, which call each
 * other until a pane that is not a form holds it. OnCreateClient comes before sizes have any
 * effect, and DestroyWindow has to run while the list pane still exists. Most outside services may
 * be null, which switches off their part.
 */
#include "app/project_window/project_frame.hpp"

#include <algorithm>

#include "app/project_window/list_form.hpp"
#include "store/project_store.hpp"

namespace zeq::ui {
namespace {

int atLeastMinimum(int width) { return std::max(width, kMinimumColumn); }

bool isForm(PaneKind kind) { return kind == PaneKind::listForm || kind == PaneKind::treeForm; }

std::size_t indexOf(PaneKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace

// Pure calculation; a width left unset keeps its column as it is. At an unscaled font, a frame of
// 1000 whose list is activated gives the list min(995, 581) = 581 and the tree (1000 - 581) / 5 =
// 83.
ColumnPlan computeColumns(int frameWidth, const std::array<int, 3>& current, const ColumnEvent& event,
                          const FontScale& scale) {
  ColumnPlan plan;
  const int w = frameWidth;
  const int narrowFrame = scale(kNarrowFrame);
  const int maximumList = scale(kMaximumListColumn);
  const int viewerColumn = scale(kViewerColumnWidth);
  const int treeColumn = scale(kTreeColumnWidth);
  // Above this width the viewer gets its own width and the tree at least its own.
  const int viewerAndTree = viewerColumn + treeColumn;
  switch (event.kind) {
    case ColumnEvent::frameSized:
      // The kind changes to widenList, so this nests once only. Below it the frame is narrow: 500
      // gives 200 and 100.
      if (w > narrowFrame) return computeColumns(w, current, {ColumnEvent::widenList, 0}, scale);
      plan.widths[0] = atLeastMinimum(2 * w / 5);
      plan.widths[1] = atLeastMinimum(w / 5);
      plan.listWidth = plan.widths[0];
      plan.fit = true;
      break;
    case ColumnEvent::widenList: {
      const int list = atLeastMinimum(std::min(w - kMinimumColumn, maximumList));
      // A list that already has this width is left out of the plan, so its own columns are not
      // sized again; the tree's share and the fit still apply.
      if (current[0] != list) {
        plan.widths[0] = list;
        plan.listWidth = list;
      }
      plan.widths[1] = atLeastMinimum((w - list) / 5);
      plan.fit = true;
      break;
    }
    case ColumnEvent::widenViewer:
      if (w >= viewerAndTree) {
        // At 1000 with a tree of 150, the tree grows to 190, the viewer gets 588 and the list the
        // remaining 222.
        const int tree = std::max(current[1], treeColumn);
        // A tree column wider than the rest leaves the list its minimum, never less.
        const int list = atLeastMinimum(w - tree - viewerColumn);
        plan.widths = {list, tree, viewerColumn};
        plan.listWidth = list;
      } else if (w >= viewerColumn) {
        // Too narrow for all three: at 700 the list drops to 5 and the tree gets 112. listWidth
        // stays unset here and below, so the list's columns keep their widths while its pane is
        // squeezed.
        plan.widths = {kMinimumColumn, atLeastMinimum(w - viewerColumn), viewerColumn};
      } else {
        plan.widths[0] = kMinimumColumn;
        plan.widths[1] = atLeastMinimum(2 * w / 5);
      }
      plan.fit = true;
      break;
    // The splitter reports the window's own resizes too, so this plan can arise inside apply. It
    // sets no pane width and asks for no fit, which keeps the reports from feeding themselves.
    case ColumnEvent::column0Dragged: plan.listWidth = atLeastMinimum(event.draggedWidth); break;
  }
  return plan;
}

// prefs_ is a reference to the caller's preferences, which must outlive the frame, or to
// defaults_, which is declared earlier and so already built.
CChildPFrm::CChildPFrm(ProjectFrameWindow& window, const ProjectFrameServices& services)
    : window_(window), services_(services), prefs_(services.preferences ? *services.preferences : defaults_) {
  mainSplitter = std::make_unique<ZEQSplit>(this, &CChildPFrm::column0Changed, 0, "MainCFHz");
  projectSettings[1] = prefs_.ViewSectionListByDivision;
  projectSettings[2] = prefs_.ViewStructuredSections;
  setPaneText(messages::kSetPane1Text, " ");
  setPaneText(messages::kSetPane3Text, " ");
}

// Left to the members' own order, fillerHost_ would go before viewers, which was given a pointer
// to it; the resets end the filler first.
CChildPFrm::~CChildPFrm() {
  // The adapter's windows are gone by now; the filler and the splitters go in the frame's
  // order.
  viewers.reset();
  listColumnSplitter.reset();
  treeColumnSplitter.reset();
  mainSplitter.reset();
}

bool CChildPFrm::OnCreateClient(ProjectPaneFactory& factory) {
  SplitterBackend* main = factory.createSplitter(*mainSplitter, 1, 3, nullptr, 0, 0);
  splitterCreated = main ? 1 : 0;
  projectSettings[0] = 1;
  if (!main) return false;
  mainSplitter->attach(main);

  // A pane's initial size becomes the ideal size of its row and its column.
  const FontScale& scale = services_.fontScale;
  const auto makePane = [&](PaneKind kind, ZEQSplit& splitter, int row, int column, PaneSize size) {
    // The factory may raise size, so the ideal sizes stored below are the raised ones; the
    // minimums are read only to be written back unchanged.
    FramePane* p = factory.createPane(kind, splitter, row, column, size);
    if (!p) return false;
    panes_[indexOf(kind)] = p;
    places_[indexOf(kind)] = {&splitter, row, column};
    if (SplitterBackend* b = splitter.backend()) {
      int current = 0, minimum = 0;
      b->getRowInfo(row, current, minimum);
      b->setRowInfo(row, size.height, minimum);
      b->getColumnInfo(column, current, minimum);
      b->setColumnInfo(column, size.width, minimum);
    }
    return true;
  };
  const auto makeColumn = [&](std::unique_ptr<ZEQSplit>& splitter, const char* name, int column, PaneKind form,
                              PaneKind below, PaneSize belowSize) {
    // The inner splitter fills cell (0, column) of the main one. It is attached before its panes
    // are made because makePane sets their sizes through its backend.
    splitter = ZEQSplit::ZEQSplitWithCallback(this, &CChildPFrm::column0Changed, name);
    SplitterBackend* b = factory.createSplitter(*splitter, 2, 1, mainSplitter.get(), 0, column);
    if (!b) return false;
    splitter->attach(b);
    return makePane(form, *splitter, 0, 0, {scale(kListColumnWidth), 19}) &&
           makePane(below, *splitter, 1, 0, belowSize);
  };

  // A frame with a pane missing is closed: other parts find the panes by their places.
  const bool made = makeColumn(listColumnSplitter, "ViewCFVt", 0, PaneKind::listForm, PaneKind::projectList,
                               {scale(kListColumnWidth), 200}) &&
                    makeColumn(treeColumnSplitter, "TreeCFVt", 1, PaneKind::treeForm, PaneKind::divisionTree,
                               {scale(kTreeColumnWidth), 200}) &&
                    makePane(PaneKind::viewer, *mainSplitter, 0, 2, {scale(kViewerColumnWidth), 200});
  if (made) makeViewers();
  return made;
}

void CChildPFrm::makeViewers() {
  const ListServices& list = services_.list;
  // PFileViewers uses these three without testing them, so if one is missing viewers stays null.
  // The panes need no test: this runs only after all five were made.
  if (!list.store || !list.preferences || !list.notices) return;
  FramePane* listPane = pane(PaneKind::projectList);
  FramePane* treePane = pane(PaneKind::divisionTree);
  viewers = std::make_unique<PFileViewers>(list, listPane->listSink(), treePane->treeSink());
  viewers->setFrame(&fillerHost_);
  listPane->setFiller(viewers.get());
  treePane->setFiller(viewers.get());
}

int CChildPFrm::FillerHost::setCapacityText(int count) {
  CListFormView* form = frame_.listForm();
  return form ? form->setCapacityText(count) : 0;
}

std::array<int, 3> CChildPFrm::currentColumns() const {
  // An unknown width stays -1, which is below both thresholds in notifyViewActivated and loses to
  // the tree's own width in computeColumns.
  std::array<int, 3> widths{-1, -1, -1};
  SplitterBackend* b = mainSplitter ? mainSplitter->backend() : nullptr;
  if (!b) return widths;
  for (int c = 0; c < 3 && c < b->columnCount(); ++c) {
    int minimum = 0;
    b->getColumnInfo(c, widths[static_cast<std::size_t>(c)], minimum);
  }
  return widths;
}

void CChildPFrm::apply(const ColumnPlan& plan) {
  SplitterBackend* b = mainSplitter ? mainSplitter->backend() : nullptr;
  if (!b) return;
  for (int c = 0; c < 3; ++c)
    if (const auto& w = plan.widths[static_cast<std::size_t>(c)]) b->setColumnInfo(c, *w, kMinimumColumn);
  if (plan.listWidth)
    if (ProjectListPane* list = projectList()) list->sizeListColumns(*plan.listWidth);
  if (plan.fit) mainSplitter->fitPanes(1);
}

void CChildPFrm::column0Changed(void* owner, int width) {
  auto* frame = static_cast<CChildPFrm*>(owner);
  frame->apply(computeColumns(frame->window_.width(), frame->currentColumns(), {ColumnEvent::column0Dragged, width},
                              frame->services_.fontScale));
}

void CChildPFrm::OnSize() {
  if (!splitterCreated) return;
  // The toolkit reports sizes that change nothing too (a tab shown again): those leave
  // the user's widths alone.
  const int w = window_.width();
  // An equal width is ignored only while dragged widths are kept; otherwise the same width is laid
  // out again.
  if (userWidths_ && w == sizedWidth_) return;
  userWidths_ = false;
  sizedWidth_ = w;
  apply(computeColumns(w, currentColumns(), {ColumnEvent::frameSized, 0}, services_.fontScale));
}

WindowPlacement CChildPFrm::ActivateFrame() {
  WindowPlacement placement = window_.placement();
  if (prefs_.OpenProjectMaximised) placement.showState = kShowMaximised;
  if (ProjectListPane* list = projectList()) list->restoreColumnOrder();
  return placement;
}

void CChildPFrm::initialUpdate() {
  ActivateFrame();
  setActiveView(PaneKind::listForm);
}

void CChildPFrm::frameActivated(bool active) {
  // Recorded first, because routeCommands does nothing while the frame counts as inactive.
  frameActive_ = active;
  if (!services_.router) {
    // Nothing to route.
  } else if (active) {
    routeCommands();
  } else {
    CommandRouter& r = *services_.router;
    // Another frame may have taken the router before this one hears of its deactivation; the test
    // leaves the newcomer's targets alone.
    if (r.target(CommandRouter::Level::childFrame) == &frameCommands_) {
      r.setTarget(CommandRouter::Level::childFrame, nullptr);
      r.setTarget(CommandRouter::Level::view, nullptr);
    }
  }
  if (active)
    if (ProjectListPane* list = projectList()) list->frameActivated();
  // A frame that becomes active activates its active view again.
  if (active && active_) {
    pane(*active_)->activated();
    notifyViewActivated(*active_);
  }
}

void CChildPFrm::DestroyWindow() {
  if (destroyed_) return;
  destroyed_ = true;
  if (ProjectListPane* list = projectList()) list->saveColumnOrder();
  setPane2("");
  // Takes frameCommands_ out of the router, if it is there, before the frame that owns it goes.
  frameActivated(false);
}

void CChildPFrm::routeCommands() {
  // A pane activated in a frame that is not in front must not draw commands to itself;
  // frameActivated routes them later.
  if (!services_.router || !frameActive_) return;
  FramePane* view = activeView();
  services_.router->setTarget(CommandRouter::Level::view, view ? view->commands() : nullptr);
  services_.router->setTarget(CommandRouter::Level::childFrame, &frameCommands_);
}

void CChildPFrm::setActiveView(PaneKind kind) {
  FramePane* p = pane(kind);
  if (!p || active_ == kind) return;
  // Stored before the calls out, so a nested request for the same pane returns at once. From the
  // list form the path runs through notifyViewActivated back here with projectList, where active_
  // ends.
  active_ = kind;
  // A form holds the activation only until it passes it on.
  if (!isForm(kind)) {
    routeCommands();
    window_.focusPane(kind);
  }
  p->activated();
  notifyViewActivated(kind);
}

void CChildPFrm::notifyViewActivated(PaneKind view) {
  switch (view) {
    case PaneKind::projectList:
    case PaneKind::divisionTree: {
      // Widths the user dragged stay until the window is resized.
      const std::array<int, 3> current = currentColumns();
      const FontScale& scale = services_.fontScale;
      if (!userWidths_ && view == PaneKind::projectList && current[0] < scale(kListColumnWidth))
        apply(computeColumns(window_.width(), current, {ColumnEvent::widenList, 0}, scale));
      if (!userWidths_ && view == PaneKind::divisionTree && current[2] < scale(kViewerColumnWidth))
        apply(computeColumns(window_.width(), current, {ColumnEvent::widenViewer, 0}, scale));
      const int n = slot();
      const ZEQPIO* store = services_.store;
      // slot(n) is read only after checkSlot answers 0; otherwise pane 2 is emptied, so no other
      // project's text stays in it.
      if (n == kNoProject || !store || store->checkSlot(n) != 0)
        setPane2("");
      else
        setPane2(autoSaveText(store->slot(n).autoSave != 0, prefs_.interfaceLanguage));
      break;
    }
    case PaneKind::viewer: setPane2(""); break;
    case PaneKind::listForm:
      setActiveView(PaneKind::projectList);
      setPane2("");
      break;
    case PaneKind::treeForm:
      setActiveView(PaneKind::divisionTree);
      setPane2("");
      break;
  }
}

FramePane* CChildPFrm::paneAt(const ZEQSplit& splitter, int row, int column) const {
  // A place not yet filled has a null splitter and matches nothing, so the lookup also works
  // before the panes exist.
  for (std::size_t i = 0; i < places_.size(); ++i)
    if (places_[i].splitter == &splitter && places_[i].row == row && places_[i].column == column) return panes_[i];
  return nullptr;
}

ProjectListPane* CChildPFrm::projectList() const {
  FramePane* p = listColumnSplitter ? paneAt(*listColumnSplitter, 1, 0) : nullptr;
  return p ? p->asProjectList() : nullptr;
}

CListFormView* CChildPFrm::listForm() const {
  FramePane* p = listColumnSplitter ? paneAt(*listColumnSplitter, 0, 0) : nullptr;
  return p ? p->asListForm() : nullptr;
}

void CChildPFrm::getSplitterViewPane() {
  if (ProjectListPane* list = projectList()) list->reapplyColumnWidths();
}

ProjectViewPort* CChildPFrm::projectView() {
  ProjectListPane* list = projectList();
  return list ? list->projectView() : nullptr;
}

void CChildPFrm::setProjectSetting(int index, std::intptr_t value) {
  // An index outside the array is ignored here and read as 0 by projectSetting.
  if (index < 0 || index >= static_cast<int>(projectSettings.size())) return;
  projectSettings[static_cast<std::size_t>(index)] = static_cast<int>(value);
}

int CChildPFrm::projectSetting(int index) const {
  if (index < 0 || index >= static_cast<int>(projectSettings.size())) return 0;
  return projectSettings[static_cast<std::size_t>(index)];
}

void CChildPFrm::showCountText(const std::string& text) {
  if (CListFormView* form = listForm()) form->showCount(text);
}

std::string CChildPFrm::autoSaveText(bool on, int interfaceLanguage) {
  if (interfaceLanguage == 0) return on ? "AutoSave ON" : "AutoSave off";
  return on ? "AutoSave ACTIVE" : "AutoSave inactive";
}

int CChildPFrm::slot() const { return services_.projectSlot ? services_.projectSlot() : kNoProject; }

void CChildPFrm::setPaneText(int message, const std::string& text) {
  if (!services_.bus) return;
  messages::Message m;
  m.id = message;
  m.payload = messages::PaneText{text, messages::TextKind::utf8};
  services_.bus->send(m);
}

void CChildPFrm::setPane2(const std::string& text) { setPaneText(messages::kSetPane2Text, text); }

}  // namespace zeq::ui
