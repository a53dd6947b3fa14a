/*
 * Checks how a project window shares its width between section list, tree and viewer, and how it
 * passes activation, status text, settings and column order between its panes. The column rules
 * are first tested as a plain function, from width, current columns and event to a plan. The
 * fixture then builds a real frame over recording panes and simulated splitters, with a real main
 * frame, message bus and store behind it. Tests drive the frame through resizes, drags and
 * activations and read the results from the splitters, the list's log and status pane 2. A frame
 * has to be built before the fixture's helpers can reach its splitters or forms.
 */
#include "app/project_window/project_frame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/project_window/list_form.hpp"
#include "app/shell/main_frame.hpp"
#include "platform/printer/fake_printer_metrics.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/app/project_frame_doubles.hpp"
#include "tests/dialogs/simulated_splitter.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

using testing::SimulatedSplitter;

// ---- The rules alone ----

TEST(ColumnRulesTest, EachEventGivesItsWidthsListSizeAndFit) {
  using E = ColumnEvent;
  // An empty width in a plan means that the column is left as it is, which is different from
  // setting it to its current width.
  const std::optional<int> keep;
  struct Case {
    const char* what;
    int width;
    std::array<int, 3> current;
    ColumnEvent event;
    std::array<std::optional<int>, 3> widths;
    std::optional<int> list;
    bool fit;
  };
  // Up to 596 the first two columns take two fifths and one fifth: 596 gives 238 and 119. From 597
  // the list takes 581 and the tree a fifth of what is left, at least 5: 1000 leaves 419, so 83.
  // For the viewer's 588 the tree keeps 190 or its own larger width and the list gets the
  // remainder: 900 - 588 - 190 = 122. At 777 only 189 is left for the tree, so the list falls to
  // 5.
  const Case cases[] = {
      {"frame 596 shares by fifths", 596, {581, 5, 10}, {E::frameSized, 0}, {238, 119, keep}, 238, true},
      {"frame 597 widens the list", 597, {238, 119, 239}, {E::frameSized, 0}, {581, 5, keep}, 581, true},
      {"frame 597, list already 581", 597, {581, 5, 11}, {E::frameSized, 0}, {keep, 5, keep}, std::nullopt, true},
      {"frame 1000", 1000, {-1, -1, -1}, {E::frameSized, 0}, {581, 83, keep}, 581, true},
      {"frame 10, every column at least 5", 10, {4, 2, 4}, {E::frameSized, 0}, {5, 5, keep}, 5, true},
      {"list activated in 800", 800, {100, 300, 400}, {E::widenList, 0}, {581, 43, keep}, 581, true},
      {"list activated in 300", 300, {100, 60, 140}, {E::widenList, 0}, {295, 5, keep}, 295, true},
      {"tree at 700, viewer narrow", 700, {581, 23, 96}, {E::widenViewer, 0}, {5, 112, 588}, std::nullopt, true},
      {"tree at 900, tree column 150", 900, {581, 150, 169}, {E::widenViewer, 0}, {122, 190, 588}, 122, true},
      {"tree at 900, tree column 500", 900, {100, 500, 300}, {E::widenViewer, 0}, {5, 500, 588}, 5, true},
      {"tree at 778", 778, {400, 100, 278}, {E::widenViewer, 0}, {5, 190, 588}, 5, true},
      {"tree at 777", 777, {400, 100, 277}, {E::widenViewer, 0}, {5, 189, 588}, std::nullopt, true},
      {"tree at 588", 588, {400, 100, 88}, {E::widenViewer, 0}, {5, 5, 588}, std::nullopt, true},
      {"tree at 500", 500, {200, 100, 200}, {E::widenViewer, 0}, {5, 200, keep}, std::nullopt, true},
      {"column 0 dragged", 900, {581, 63, 256}, {E::column0Dragged, 420}, {keep, keep, keep}, 420, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColumnPlan expected;
    // The whole plan is compared, so an unexpected list width or fit flag fails the case as surely
    // as a wrong column.
    expected.widths = c.widths;
    expected.listWidth = c.list;
    expected.fit = c.fit;
    const ColumnPlan plan = computeColumns(c.width, c.current, c.event);
    EXPECT_EQ(plan, expected);
    for (const auto& w : plan.widths) {
      // Only widths that the plan sets are held to the minimum; a column left alone has no value
      // to check.
      if (w) {
        EXPECT_GE(*w, kMinimumColumn);
      }
    }
  }
}

TEST(ListFormTest, CapacityShowsFrom85PerCentInTheInterfaceLanguage) {
  struct Case {
    int count;
    int language;
    int percent;
    const char* text;  // null: unchanged
  };
  // The percentage is the count against 4096, cut to a whole number. 3481 gives 84.98, below the
  // limit, so the result is 0 and no text is written; 3482 gives 85.01 and shows 85. 4200 gives
  // 102.5 and shows 102, so the figure is not capped at 100. Zero and negative counts also return
  // 0.
  const Case cases[] = {
      {3481, 0, 0, nullptr},           {3482, 0, 85, "85% capacity"},           {3482, 1, 85, "capacit\xC3\xA9 % 85"},
      {4096, 0, 100, "100% capacity"}, {4200, 1, 102, "capacit\xC3\xA9 % 102"}, {0, 0, 0, nullptr},
      {-4096, 0, 0, nullptr},
  };
  messages::MessageBus bus;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SystemPreferences prefs;
    prefs.interfaceLanguage = c.language;
    // Form and controls are new for each case, so an empty text map proves that this count wrote
    // nothing.
    CListFormView form(bus, prefs);
    struct Controls final : ListFormControls {
      void setText(int control, const std::string& t) override { texts[control] = t; }
      bool isChecked(int) const override { return false; }
      void setChecked(int, bool) override {}
      std::map<int, std::string> texts;
    } controls;
    form.attach(&controls);
    EXPECT_EQ(form.setCapacityText(c.count), c.percent);
    if (c.text) {
      EXPECT_EQ(controls.texts, (std::map<int, std::string>{{CListFormView::kCapacityText, c.text}}));
    } else {
      EXPECT_TRUE(controls.texts.empty());
    }
  }
}

// ---- The frame over recording panes and simulated splitters ----

using testing::Factory;
using testing::FormPane;
using testing::kindName;
using testing::ListPane;
using testing::TreePane;
using testing::Window;

// The main frame's side: the refreshes of the project's view, with the frame's settings
// as they were when each came.
struct RefreshedView final : ProjectViewPort {
  int closeEditingRun(int, SectionHandle, SectionDocument*, std::uint32_t) override { return 0; }
  void editorDone(SectionHandle) override {}
  void saveSectionAs(SectionHandle) override {}
  void updateMovedSection() override {}
  void refreshViewers(int keep, int mode) override {
    // The settings are read at the moment of the call, not after the click, so the recorded string
    // shows whether they were stored before the refresh began.
    refreshes.push_back("refresh " + std::to_string(keep) + " " + std::to_string(mode) + " with " +
                        std::to_string(frame->projectSetting(1)) + "," + std::to_string(frame->projectSetting(2)));
  }
  bool scratchProject() const override { return false; }
  void closeProjectDocument() override {}
  // Must be set before a refresh arrives, because refreshViewers reads through it without a check.
  const CChildPFrm* frame = nullptr;
  std::vector<std::string> refreshes;
};

struct FramePorts final : MainFramePorts {
  ProjectFramePort* activeProjectFrame() override { return frame; }
  // Null until a test sets it, so the main frame finds no active project frame in the tests that
  // leave it alone.
  ProjectFramePort* frame = nullptr;
};

class ProjectFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(context.store().createProjectSlot(0, slot, 0, 0, dir / "a.spp", true), 0);
    // Texts set in pane 2 are collected in order, so a test can see an intermediate text that the
    // next one replaces at once.
    mainFrame.statusBar.setListener([this](int pane) {
      if (pane == ZEQStatusBar::kPane2) pane2.push_back(mainFrame.statusBar.text(pane));
    });
  }
  void TearDown() override {
    // The frame is destroyed here and not left to the members' own order: pane2 is declared after
    // it and would be gone first, while the status bar's listener still writes to it. The frame
    // also goes before the projects it shows are closed.
    frame.reset();
    context.store().closeAllProjects();
  }

  ProjectFrameServices services() {
    ProjectFrameServices s;
    s.preferences = &prefs;
    s.store = &context.store();
    s.bus = &context.messages();
    // The slot is looked up at each call, so a test can change shownSlot without building new
    // services.
    s.projectSlot = [this] { return shownSlot ? shownSlot : slot; };
    s.router = &router;
    // Copied when the frame is built. A test that wants a filler has to fill in listServices
    // before it calls build.
    s.list = listServices;
    return s;
  }
  CChildPFrm& build(int width) {
    frame = std::make_unique<CChildPFrm>(window, services());
    // Window and factory get the width before the client area is made, because the main splitter's
    // simulation takes its starting width from the factory. The resize at the end then applies the
    // column rule once, so tests start from settled widths. Building again replaces the frame but
    // keeps the factory's list, tree and log.
    window.frameWidth = width;
    factory.width = width;
    EXPECT_TRUE(frame->OnCreateClient(factory));
    resize(width);
    return *frame;
  }
  // The frame's size changes: the main splitter's own pass, then the frame's rule.
  void resize(int width) {
    // The window and the simulated splitter each hold their own width, so both are changed before
    // the layout runs.
    window.frameWidth = width;
    main().width = width;
    frame->mainSplitter->RecalcLayout();
    frame->OnSize();
  }
  SimulatedSplitter& main() { return factory.of(*frame->mainSplitter); }
  std::array<int, 3> widths() { return {main().columnWidth(0), main().columnWidth(1), main().columnWidth(2)}; }
  // The cast holds because the factory makes a FormPane for this kind.
  FormPane& form() { return static_cast<FormPane&>(*frame->pane(PaneKind::listForm)); }
  ListPane& list() { return factory.list; }

  testing_support::ScratchDir dir;
  printer::FakePrinterMetrics printer;
  testing::RecordingNotices notices;
  // Built after the printer and the notices whose addresses it receives, and before the main frame
  // and the factory, which take references into it.
  AppContext context{[this] {
    AppOptions o;
    o.printer = &printer;
    o.notices = &notices;
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  SystemPreferences prefs;
  FramePorts ports;
  CMainFrame mainFrame{context, ports, nullptr, 0};
  CommandRouter router;
  Window window;
  Factory factory{context.messages(), prefs};
  ListServices listServices;
  // Declared after the window, router and factory it works with, so those exist before a frame can
  // be built.
  std::unique_ptr<CChildPFrm> frame;
  std::vector<std::string> pane2;
  int slot = 0;
  // 0 means the project's own slot; another value makes the frame look at that slot instead.
  int shownSlot = 0;
};

TEST_F(ProjectFrameTest, BuildsItsNamedSplittersAndFivePanesInTheirPlaces) {
  // The two preferences differ so that a swap of the two settings, or of their check boxes, would
  // show.
  prefs.ViewSectionListByDivision = 1;
  prefs.ViewStructuredSections = 0;
  mainFrame.statusBar.setText(1, "old");
  mainFrame.statusBar.setText(3, "old");
  build(900);
  // The order is part of the check: a splitter is made before what it holds, and the list side is
  // finished before the tree side. Both forms ask for a height of 19, and the viewer for its full
  // 588.
  EXPECT_EQ(factory.made, (std::vector<std::string>{
                              "MainCFHz 1x3",
                              "ViewCFVt 2x1 in MainCFHz 0 0",
                              "listForm in ViewCFVt 0 0 576x19",
                              "projectList in ViewCFVt 1 0 576x200",
                              "TreeCFVt 2x1 in MainCFHz 0 1",
                              "treeForm in TreeCFVt 0 0 576x19",
                              "divisionTree in TreeCFVt 1 0 190x200",
                              "viewer in MainCFHz 0 2 588x200",
                          }));
  EXPECT_EQ(frame->splitterCreated, 1);
  // Settings 1 and 2 come from the division and structured preferences set above.
  EXPECT_EQ(frame->projectSettings, (std::array<int, 4>{1, 1, 0, 0}));
  EXPECT_FALSE(frame->mainSplitter->fixedRows);
  EXPECT_TRUE(frame->listColumnSplitter->fixedRows);
  EXPECT_TRUE(frame->treeColumnSplitter->fixedRows);
  // Status panes 1 and 3 get a blank.
  EXPECT_EQ(mainFrame.statusBar.text(1), " ");
  EXPECT_EQ(mainFrame.statusBar.text(3), " ");

  // The section list is found where other parts look for it.
  EXPECT_EQ(frame->paneAt(*frame->listColumnSplitter, 1, 0), &list());
  EXPECT_EQ(frame->projectList(), &list());
  EXPECT_EQ(frame->listForm(), &form().form);
  // Each pane's initial size is the ideal size of its row and column; the forms keep 19
  // pixels through the layout passes.
  EXPECT_EQ(factory.of(*frame->listColumnSplitter).rows[0].ideal, 19);
  EXPECT_EQ(factory.of(*frame->treeColumnSplitter).columns[0].ideal, kTreeColumnWidth);
  SimulatedSplitter& listColumn = factory.of(*frame->listColumnSplitter);
  listColumn.resize(*frame->listColumnSplitter, 581, 600);
  // The drag asks for 70 pixels, but the row stays at 19 because this splitter's rows are fixed.
  listColumn.dragRow(*frame->listColumnSplitter, 0, 70);
  EXPECT_EQ(listColumn.rowHeight(0), 19);
  // The check boxes start from the preferences.
  EXPECT_EQ(form().controls.checks, (std::map<int, bool>{{1313, false}, {1314, true}}));
}

TEST_F(ProjectFrameTest, AFrameWithAPaneMissingIsRefusedAndSizesBeforeTheClientAreaAreIgnored) {
  // Before the client area exists.
  CChildPFrm early(window, services());
  // Both calls can arrive while the window is still being made. They must do nothing, as there are
  // no splitters or panes to work on yet.
  early.OnSize();
  early.notifyViewActivated(PaneKind::projectList);
  EXPECT_EQ(early.splitterCreated, 0);

  for (const char* failing : {"MainCFHz", "ViewCFVt", "TreeCFVt", "listForm", "projectList", "viewer"}) {
    SCOPED_TRACE(failing);
    // A new factory for each round keeps the refusals and the list's record apart. It is declared
    // before the frame that uses it, so it is destroyed after it.
    Factory f(context.messages(), prefs);
    f.failing.insert(failing);
    CChildPFrm refused(window, services());
    EXPECT_FALSE(refused.OnCreateClient(f));
    // The mark tells only that the main splitter exists, not that the frame is complete. A failure
    // further on is refused with the mark already at 1.
    EXPECT_EQ(refused.splitterCreated, std::string(failing) == "MainCFHz" ? 0 : 1);
    // A refused frame may still be told of a size change, with some of its panes absent, and must
    // survive it. Without a main splitter it must not touch the list's columns either.
    refused.OnSize();
    if (refused.splitterCreated == 0) {
      EXPECT_TRUE(f.list.widths.empty());
    }
  }
}

TEST_F(ProjectFrameTest, ColumnsFollowTheFrameWidthAcrossTheNarrowLimit) {
  build(900);
  // At 900 the list takes 581, which leaves 319; a fifth of that is 63 for the tree, and the
  // viewer has the remaining 256.
  EXPECT_EQ(widths(), (std::array<int, 3>{581, 63, 256}));
  struct Step {
    int width;
    std::array<int, 3> columns;
  };
  // The steps run on one frame and cross the limit between 596 and 597 both ways, so each result
  // must depend on the new width and not on the columns left by the step before.
  const Step steps[] = {{596, {238, 119, 239}}, {597, {581, 5, 11}}, {400, {160, 80, 160}}, {1000, {581, 83, 336}}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.width);
    resize(s.width);
    EXPECT_EQ(widths(), s.columns);
    // The list's columns follow the width of column 0.
    ASSERT_FALSE(list().widths.empty());
    EXPECT_EQ(list().widths.back(), s.columns[0]);
  }
  // A drag of column 0 sizes the list's columns; one between the other two does not.
  const std::size_t sized = list().widths.size();
  main().dragColumn(*frame->mainSplitter, 0, 450);
  EXPECT_EQ(list().widths.back(), 450);
  main().dragColumn(*frame->mainSplitter, 1, 300);
  // One entry more, from the drag of column 0 alone; the drag of column 1 added none.
  EXPECT_EQ(list().widths.size(), sized + 1);
}

TEST_F(ProjectFrameTest, ActivatingTheTreeGivesTheViewerItsWidth) {
  struct Case {
    const char* what;
    int width;
    int column0Drag;  // 0: none
    int column1Drag;
    std::array<int, 2> columns;  // 0 and 1 afterwards
    bool viewerSet;
    int lastListWidth;
    bool byUser = false;  // the adapter told the frame of the drags
  };
  // The list ends at the width of column 0 in each case, also at 700, where the rule alone gives
  // no list width. At 500 the viewer's 588 does not fit, so its column is not set.
  const Case cases[] = {
      {"700, viewer narrow", 700, 0, 0, {5, 112}, true, 5},
      {"900, tree column 150", 900, 0, 150, {122, 190}, true, 122},
      {"900, tree column 500", 900, 100, 500, {5, 500}, true, 5},
      // The same widths dragged by the user stay.
      {"900, tree column 500 dragged by the user", 900, 100, 500, {100, 500}, false, 100, true},
      {"500", 500, 0, 0, {5, 200}, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list belongs to the factory and outlives each frame, so widths from the case before are
    // removed first.
    list().widths.clear();
    build(c.width);
    if (c.column0Drag) main().dragColumn(*frame->mainSplitter, 0, c.column0Drag);
    if (c.column1Drag) main().dragColumn(*frame->mainSplitter, 1, c.column1Drag);
    // Moving a splitter in the simulation does not count as the user's doing; the frame knows of
    // it only through this call.
    if (c.byUser) frame->userDraggedWidths();
    // Calls made while building and dragging are dropped, so a match below can come only from the
    // activation.
    main().calls.clear();
    frame->setActiveView(PaneKind::divisionTree);
    EXPECT_EQ(main().columnWidth(0), c.columns[0]);
    EXPECT_EQ(main().columnWidth(1), c.columns[1]);
    const bool set = std::find(main().calls.begin(), main().calls.end(), "column 2 588 5") != main().calls.end();
    EXPECT_EQ(set, c.viewerSet);
    // A negative width must not reach the list, not even in a passing layout step before the final
    // one.
    for (int w : list().widths) EXPECT_GE(w, 0);
    EXPECT_EQ(list().widths.back(), c.lastListWidth);
    // Activating the tree shows the auto-save state, just as activating the list does.
    EXPECT_EQ(pane2.back(), "AutoSave off");
  }
}

// A width the user dragged stays through the activations of the list and the tree, and
// goes with the next change of the window's width; sizes of the same width keep it.
TEST_F(ProjectFrameTest, DraggedWidthsStayUntilTheWidthChanges) {
  build(900);
  main().dragColumn(*frame->mainSplitter, 0, 300);
  frame->userDraggedWidths();
  ASSERT_EQ(widths()[0], 300);
  // From here on the activation rules are held back, though the same activations would otherwise
  // move column 0.
  EXPECT_TRUE(frame->keepsUserWidths());
  struct Step {
    const char* what;
    std::function<void()> act;
    int column0;
    int listWidth;
  };
  // The steps share one frame and depend on their order. A resize to the same 900 keeps the
  // dragged 300, while 1000 drops it and brings back 581. After that the tree's activation sizes
  // the columns again: 1000 - 190 - 588 = 222.
  const Step steps[] = {
      {"tree", [&] { frame->setActiveView(PaneKind::divisionTree); }, 300, 300},
      {"list", [&] { frame->setActiveView(PaneKind::projectList); }, 300, 300},
      {"the same width again", [&] { resize(900); }, 300, 300},
      {"tree again", [&] { frame->setActiveView(PaneKind::divisionTree); }, 300, 300},
      {"a new width", [&] { resize(1000); }, 581, 581},
      {"list and tree after the resize",
       [&] {
         frame->setActiveView(PaneKind::projectList);
         frame->setActiveView(PaneKind::divisionTree);
       },
       1000 - 190 - 588, 1000 - 190 - 588},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_EQ(widths()[0], step.column0);
    ASSERT_FALSE(list().widths.empty());
    EXPECT_EQ(list().widths.back(), step.listWidth);
  }
  EXPECT_FALSE(frame->keepsUserWidths());
}

// With a running font wider than the layout font every width grows by the same ratio.
TEST(ColumnRulesTest, WidthsFollowTheRunningFont) {
  using E = ColumnEvent;
  const std::optional<int> keep;
  // 9 pixels against 6 is a ratio of 1.5, which applies to the limits as well as to the widths.
  const FontScale wider{kAverageSampleLetters * 9};  // 9 pixels a character against 6
  struct Case {
    const char* what;
    int width;
    std::array<int, 3> current;
    ColumnEvent event;
    std::array<std::optional<int>, 3> widths;
    std::optional<int> list;
  };
  // 894 is 596 x 1.5, so it still shares by fifths: 357 and 178. At 1200 the list takes 581 x 1.5
  // = 871.5, rounded to 872, and a fifth of the remaining 328 is 65. At 1500 the viewer takes 882
  // and the tree 285, which leaves 333.
  const Case cases[] = {
      {"frame 894 still shares by fifths", 894, {-1, -1, -1}, {E::frameSized, 0}, {357, 178, keep}, 357},
      {"frame 1200 widens the list to 1.5 x 581", 1200, {-1, -1, -1}, {E::frameSized, 0}, {872, 65, keep}, 872},
      {"tree at 1500", 1500, {872, 65, 557}, {E::widenViewer, 0}, {333, 285, 882}, 333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ColumnPlan plan = computeColumns(c.width, c.current, c.event, wider);
    EXPECT_EQ(plan.widths, c.widths);
    EXPECT_EQ(plan.listWidth, c.list);
  }
  EXPECT_EQ(wider(190), 285);
  // A scale made without a measurement changes nothing.
  EXPECT_EQ(FontScale{}(581), 581);
  // 7.5 pixels a character: halves round up.
  EXPECT_EQ(FontScale{390}(1), 1);
  // The ratio is 7.5 / 6 = 1.25, so 1 becomes 1.25 and rounds down to 1, while 2 becomes 2.5 and
  // rounds up to 3.
  EXPECT_EQ(FontScale{390}(2), 3);
}

TEST_F(ProjectFrameTest, ActivationMovesToTheViewBelowAFormAndSetsPane2) {
  // 596 is the widest frame that still shares by fifths, so the list starts narrow and its
  // activation has something to widen.
  build(596);
  ASSERT_EQ(widths()[0], 238);

  // The list, with column 0 narrower than 576: widened, and the project's auto-save state.
  frame->setActiveView(PaneKind::projectList);
  EXPECT_EQ(widths()[0], 581);
  EXPECT_EQ(pane2, (std::vector<std::string>{"AutoSave off"}));
  // Active already: nothing happens again.
  frame->setActiveView(PaneKind::projectList);
  // Still one text: the second activation of the same view did not write to the pane again.
  EXPECT_EQ(pane2.size(), 1u);

  frame->setActiveView(PaneKind::viewer);
  // The viewer has no auto-save state to show, so the pane is emptied, not left with the list's
  // text.
  EXPECT_EQ(pane2.back(), "");
  EXPECT_EQ(frame->activeViewKind(), PaneKind::viewer);

  // A click on the list form makes the list active; the list's own activation shows the
  // state, the form's empties the pane after it.
  pane2.clear();
  window.focused.clear();
  frame->setActiveView(PaneKind::listForm);
  // A form is never left as the active view here: the list form hands over to the list, and
  // further down the tree form to the tree.
  EXPECT_EQ(frame->activeViewKind(), PaneKind::projectList);
  EXPECT_EQ(frame->activeView(), &list());
  EXPECT_EQ(window.focused, (std::vector<PaneKind>{PaneKind::projectList}));
  EXPECT_EQ(pane2, (std::vector<std::string>{"AutoSave off", ""}));

  frame->setActiveView(PaneKind::treeForm);
  EXPECT_EQ(frame->activeViewKind(), PaneKind::divisionTree);
  EXPECT_EQ(pane2.back(), "");
  // Two activations reached the list, the first direct one and the one through its form. The
  // repeated one and those of the viewer and the tree added nothing.
  EXPECT_EQ(list().calls, (std::vector<std::string>{"activated", "activated"}));
}

TEST_F(ProjectFrameTest, Pane2ShowsTheSlotsAutoSaveInTheInterfaceLanguage) {
  struct Case {
    int language;
    int shown;  // 0: the project's slot
    bool autoSave;
    const char* text;
  };
  // The last two cases turn auto-save on in the project's slot but make the frame look at 0xFFFF
  // or 5. The empty text shows that the state is read from the slot reported and not from the
  // project the test opened.
  const Case cases[] = {
      {0, 0, true, "AutoSave ON"},        {0, 0, false, "AutoSave off"}, {1, 0, true, "AutoSave ACTIVE"},
      {1, 0, false, "AutoSave inactive"}, {0, 0xFFFF, true, ""},         {1, 5, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.language) + " " + c.text);
    // Language, slot and state are set before the build and the activations, as the text is made
    // when a view becomes active.
    prefs.interfaceLanguage = c.language;
    shownSlot = c.shown;
    context.store().slot(slot).autoSave = c.autoSave ? 1 : 0;
    build(900);
    // A marker text, so that an empty result proves the pane was written and not merely left
    // empty.
    mainFrame.statusBar.setText(2, "before");
    frame->setActiveView(PaneKind::divisionTree);
    EXPECT_EQ(mainFrame.statusBar.text(2), c.text);
    frame->setActiveView(PaneKind::projectList);
    EXPECT_EQ(mainFrame.statusBar.text(2), c.text);
  }
}

TEST_F(ProjectFrameTest, TheRouterReadsTheActiveViewWhileTheFrameIsActive) {
  build(900);
  int ran = 0;
  // The command exists only in the list's own target, so it runs only when the router can reach
  // the list as the active view.
  list().listCommands.add(32839, [&] { ++ran; });
  frame->setActiveView(PaneKind::projectList);
  // Choosing a view inside an inactive frame must not take over the router, which may be serving
  // another project's frame.
  EXPECT_FALSE(router.run(32839)) << "not active yet";

  frame->frameActivated(true);
  EXPECT_TRUE(router.run(32839));
  frame->setActiveView(PaneKind::viewer);
  // The viewer's pane offers no commands, so the router must have let go of the list when the
  // viewer became active.
  EXPECT_FALSE(router.run(32839));
  frame->setActiveView(PaneKind::listForm);
  EXPECT_TRUE(router.run(32839));
  // The two refused runs did not reach the handler.
  EXPECT_EQ(ran, 2);

  // Another frame's tab: the router forgets this one; back again, the active view is
  // activated with the frame and shows its state.
  frame->frameActivated(false);
  // Both levels are cleared, so a command cannot run in a frame whose tab is no longer in front.
  EXPECT_EQ(router.target(CommandRouter::Level::view), nullptr);
  EXPECT_EQ(router.target(CommandRouter::Level::childFrame), nullptr);
  pane2.clear();
  mainFrame.statusBar.setText(2, "another project");
  frame->frameActivated(true);
  // No view was chosen again: the frame remembered the list and gave it back to the router,
  // replacing the other project's text in the pane.
  EXPECT_TRUE(router.run(32839));
  EXPECT_EQ(mainFrame.statusBar.text(2), "AutoSave off");
}

TEST_F(ProjectFrameTest, ActivationRestoresAndDestructionSavesTheColumnOrder) {
  build(900);
  for (int maximised : {0, 1}) {
    SCOPED_TRACE(maximised);
    prefs.OpenProjectMaximised = maximised;
    // The frame returns the window's own placement and changes only its show state when the
    // preference asks for maximised, so the rectangle is kept.
    WindowPlacement expected = window.place;
    if (maximised) expected.showState = kShowMaximised;
    EXPECT_EQ(frame->ActivateFrame(), expected);
  }
  list().calls.clear();
  pane2.clear();
  // The first update activates the list form, which passes it on to the list.
  frame->initialUpdate();
  // The column order is restored before the list becomes active.
  EXPECT_EQ(list().calls, (std::vector<std::string>{"restore order", "activated"}));
  EXPECT_EQ(frame->activeViewKind(), PaneKind::projectList);
  EXPECT_EQ(pane2, (std::vector<std::string>{"AutoSave off", ""}));

  frame->getSplitterViewPane();
  mainFrame.statusBar.setText(2, "AutoSave off");
  frame->DestroyWindow();
  // A second call must be harmless: the log below holds a single "save order".
  frame->DestroyWindow();
  EXPECT_EQ(list().calls, (std::vector<std::string>{"restore order", "activated", "reapply", "save order"}));
  // The pane is emptied with the window, so the state of a closed project does not stay on show.
  EXPECT_EQ(mainFrame.statusBar.text(2), "");
}

TEST_F(ProjectFrameTest, MakesTheFillerOverTheListAndTheTreeAndServesItAsItsFrame) {
  // Without what the filler reads the frame makes none.
  build(900);
  EXPECT_EQ(frame->viewers, nullptr);
  EXPECT_EQ(factory.list.filler, nullptr);
  // The first frame goes before the services change, since services are copied into a frame when
  // it is built and would not reach this one.
  frame.reset();

  // The filler keeps nine positions, one more than the list's header shows; the last assertion of
  // this test relies on the difference.
  prefs.FileListColumnOrderIndices = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  listServices.store = &context.store();
  listServices.preferences = &prefs;
  listServices.notices = &notices;
  build(900);
  ASSERT_NE(frame->viewers, nullptr);
  PFileViewers& viewers = *frame->viewers;
  EXPECT_EQ(viewers.list(), &list().rows);
  EXPECT_EQ(viewers.tree(), &factory.tree.control);
  EXPECT_EQ(list().filler, &viewers);
  EXPECT_EQ(factory.tree.filler, &viewers);

  // The frame the filler reads and writes.
  ListFrameHost& host = *viewers.frame();
  // The filler sees the frame only through this interface, so each answer is compared with the
  // frame or the pane behind it.
  EXPECT_TRUE(host.hasWindow());
  EXPECT_TRUE(host.hasListForm());
  EXPECT_TRUE(host.hasListPane());
  frame->setProjectSetting(1, 1);
  EXPECT_EQ(host.projectSetting(1), 1);
  // Settings are shared, not copied: a value set through the frame is read through the host, and
  // the other way round.
  host.setProjectSetting(3, 12);
  EXPECT_EQ(frame->projectSettings[3], 12);
  // 3482 is the lowest count that reaches 85 percent, so it both returns a figure and writes the
  // text.
  EXPECT_EQ(host.setCapacityText(3482), 85);
  EXPECT_EQ(form().controls.texts[CListFormView::kCapacityText], "85% capacity");
  host.showCountText("****");
  EXPECT_EQ(form().controls.texts[CListFormView::kCountField], "****");
  list().calls.clear();
  host.reapplyColumnWidths();
  EXPECT_EQ(list().calls, std::vector<std::string>{"reapply"});

  // A refresh fills the list and the tree by the frame's settings.
  SectionDescription d;
  // The refresh reads the store, so the section is added and the filler pointed at its slot before
  // the refresh is asked for.
  section_number::setShortNumber(d, "05100");
  d.setTitle("Concrete");
  SectionHandle h;
  ASSERT_EQ(context.store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
  viewers.slot = slot;
  viewers.refreshViewers(0, 0);
  EXPECT_EQ(
      list().rows.column(kSectionColumn),
      (std::vector<std::string>{
          "05 \xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2" "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2",
          "05100"}));
  EXPECT_EQ(factory.tree.control.items.size(), 3u);  // the project, the section's group, its version
  // The 12 stored above is gone, so the refresh has counted anew.
  EXPECT_EQ(frame->projectSettings[3], 0);           // no structured section hidden

  // The order the list's header shows when the window goes is written back with the
  // filler, which goes with the frame.
  list().savedOrder = std::array<int, kListColumns>{7, 0, 1, 2, 3, 4, 5, 6};
  frame->DestroyWindow();
  // Destroying the window only hands the order to the filler. The preferences still hold the old
  // one and change when the filler goes with the frame.
  EXPECT_EQ(prefs.FileListColumnOrderIndices[0], 0);
  frame.reset();
  // The eight shown columns replace the first eight positions, and the ninth keeps its 8.
  EXPECT_EQ(prefs.FileListColumnOrderIndices, (std::array<int, 9>{7, 0, 1, 2, 3, 4, 5, 6, 8}));
}

TEST_F(ProjectFrameTest, CheckBoxesSendTheirSettingWhichTheMainFrameStoresBeforeTheRefresh) {
  build(900);
  RefreshedView view;
  view.frame = frame.get();
  // Two links are needed: the list pane leads to the view that is refreshed, and the port leads
  // the main frame to the project frame whose settings it stores.
  list().view = &view;
  ports.frame = frame.get();
  struct Case {
    int control;
    bool checked;
    const char* refresh;
  };
  // The settings carry over from case to case, so each click changes one of the two numbers and
  // keeps the other. Box 1314 drives the first and box 1313 the second.
  const Case cases[] = {
      {1314, true, "refresh 0 0 with 1,1"},
      {1313, false, "refresh 0 0 with 1,0"},
      {1314, false, "refresh 0 0 with 0,0"},
      {1313, true, "refresh 0 0 with 0,1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refresh);
    view.refreshes.clear();
    // The box gets its new state before the handler runs, because the handler reads the state from
    // the control.
    form().controls.checks[c.control] = c.checked;
    if (c.control == 1314)
      form().form.OnListByDivisionClicked();
    else
      form().form.OnShowStructuredClicked();
    // Sent: the refresh ran before the click returned, with the setting already stored.
    EXPECT_EQ(view.refreshes, (std::vector<std::string>{c.refresh}));
  }

  // The count field: the number up to 999, stars from 1000 on.
  messages::Message m;
  m.id = messages::kProjectSettingChanged;
  // Only the shown text switches to stars at 1000; the setting itself keeps the exact count.
  for (const auto& [count, text] : {std::pair{999, "999"}, std::pair{1000, "****"}}) {
    m.payload = messages::SettingChange{3, count};
    context.messages().send(m);
    EXPECT_EQ(form().controls.texts.at(CListFormView::kCountField), text);
    EXPECT_EQ(frame->projectSetting(3), count);
  }
}

}  // namespace
}  // namespace zeq::ui
