// The copy command over small projects in the store: what is marked, the copy into a new
// project with its list and status, the store's refusals, and the drag into an open
// project that the other project's list ends with a click.

#include "app/section_commands/section_copying.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/project_window/project_view_commands.hpp"
#include "app/shell/main_frame.hpp"
#include "dialogs/copy_to_project.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/project_document.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/app/workspace_parts.hpp"

namespace zeq::ui {
namespace {

using namespace cmd;

// The dialog answered as the test sets it; the new project made in the store and shown by
// a list of its own.
struct ScriptedCopyUi final : SectionCopyingUi {
  bool runCopyToProject(CopyToProject& d) override {
    ++dialogs;
    d.onInitDialog();
    if (answer) answer(d);
    if (!ok) return false;
    d.onOk();
    return true;
  }
  std::optional<OpenDocument> openNewProject(CVantorqPView&) override {
    ++newProjects;
    if (!makeProject) return std::nullopt;
    return makeProject();
  }
  ListPoint listOrigin(CVantorqPView&) override { return origin; }

  std::function<void(CopyToProject&)> answer;
  std::function<std::optional<OpenDocument>()> makeProject;
  bool ok = true;
  int dialogs = 0;
  int newProjects = 0;
  ListPoint origin{100, 200};
};

struct RecordingImage final : DragImagePort {
  void beginDragImage(ListPoint p) override { begun.push_back(p); }
  void endDragImage() override { ++ended; }
  void moveDragImage(ListPoint) override {}
  std::vector<ListPoint> begun;
  int ended = 0;
};

// A second project's list as its project view reaches it.
struct OtherList {
  testing::RecordingListControl list;
  testing::RecordingTree tree;
  testing::FakeFrame frame;
  std::unique_ptr<PFileViewers> filler;
};

class Copying : public testing::StatusListViewProject {
 protected:
  Copying() {
    copying.registerOn(set);
    handlers = &set;
  }
  ~Copying() override {
    view.reset();
    other.filler.reset();
  }
  SectionHandle addText(const std::string& number, std::int32_t format = texttype::kLinePair) {
    SectionDescription d;
    section_number::setShortNumber(d, number);
    d.type = format;
    d.state = 3;
    SectionHandle h;
    EXPECT_EQ(store().addSectionWithText(slot, d, "SECTION " + number + "\r\n", h, nullptr, nullptr), 0);
    return h;
  }
  void select(std::initializer_list<std::string> numbers) {
    std::vector<int> rows;
    for (const std::string& n : numbers) rows.push_back(rowOf(n));
    list.selectOnly(rows);
  }
  bool marked(SectionHandle h) { return store().isSectionMarked(h) != 0; }
  // The new project's document as the template opens it, shown by the other list.
  std::optional<OpenDocument> newProject() {
    int made = 0;
    EXPECT_EQ(store().createProjectSlot(0, made, 0, 0, dir / "new.spp", true), 0);
    document = std::make_unique<ProjectDocumentController>(DocumentServices{&store(), nullptr, &context.transactions(),
                                                                            &questions, &workspace, nullptr});
    document->slot = made;
    other.filler = makeFiller(other.list, other.tree, other.frame);
    other.filler->slot = made;
    port.filler = other.filler.get();
    OpenDocument d;
    d.project = document.get();
    d.views = {&port};
    return d;
  }
  void run() {
    router.setTarget(CommandRouter::Level::view, &view->commands);
    ASSERT_TRUE(router.run(kCopyToProject));
  }
  // The copy of the sections toward an open project: the drag starts.
  void dragToAnOpenProject(std::initializer_list<std::string> numbers) {
    select(numbers);
    ui.answer = [](CopyToProject& d) { d.onOpenProjectClicked(); };
    run();
  }

  ScriptedCopyUi ui;
  RecordingImage image;
  MainFramePorts framePorts;
  CMainFrame mainFrame{context, framePorts, nullptr, 0};
  Workspace ws{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    return p;
  }()};
  SectionCopying copying{ws, ui, [this] { return &mainFrame; }, &image};
  ProjectViewHandlerSet set;
  testing::QuietQuestions questions;
  HeadlessWorkspace workspace;
  std::unique_ptr<ProjectDocumentController> document;
  OtherList other;
  testing::ListViewPort port;
};

TEST_F(Copying, TheCommandHasItsHandler) {
  CVantorqPView& v = make();
  EXPECT_TRUE(v.commandTable().hasHandler(kCopyToProject));
}

TEST_F(Copying, CancelLeavesEverythingAsItWas) {
  const SectionHandle h = addText("05100");
  store().sideTable(h).marks[0] = 1;  // a mark left by an earlier command
  shown();
  select({"05100"});
  ui.ok = false;
  run();
  EXPECT_EQ(ui.dialogs, 1);
  EXPECT_TRUE(marked(h));
  EXPECT_EQ(ui.newProjects, 0);
  EXPECT_EQ(mainFrame.dragInProgress, 0);
  bus.drain();
  EXPECT_TRUE(status.empty());
}

TEST_F(Copying, MarkingSkipsDivisionRowsAndEntriesWithByte46AndFollowsTheModeAndStructuredFlag) {
  frame.settings[1] = 1;  // the list by division, with its heading rows
  const SectionHandle plain = addText("05100");
  const SectionHandle kept = addText("05200");
  store().getSectionRecord(kept)->desc.mustHave = 1;
  const SectionHandle structured = addText("05300", texttype::kStructured);
  const SectionHandle older = addText("06100");
  const SectionHandle newer = addText("06200");
  chain(older, newer);
  store().rebuildSectionLinks(slot);
  CVantorqPView& v = shown();

  // A heading row alone: nothing.
  std::vector<int> headings;
  for (int r = 0; r < filler->rowCount(); ++r)
    if (filler->rowKey(r).isHeading()) headings.push_back(r);
  list.selectOnly(headings);
  store().sideTable(plain).marks[0] = 1;
  EXPECT_EQ(markSelectedSectionsForCopy(store(), v, 0, true), 0);
  EXPECT_FALSE(marked(plain));  // the old marks went first

  select({"05100", "05200", "05300"});
  EXPECT_EQ(markSelectedSectionsForCopy(store(), v, 0, false), 1);
  EXPECT_TRUE(marked(plain));
  EXPECT_FALSE(marked(kept));
  EXPECT_FALSE(marked(structured));
  EXPECT_EQ(markSelectedSectionsForCopy(store(), v, 0, true), 2);
  EXPECT_TRUE(marked(structured));
  EXPECT_FALSE(marked(kept));

  // Mode 1 takes the section a version was made from along.
  select({"06200"});
  EXPECT_EQ(markSelectedSectionsForCopy(store(), v, 1, false), 2);
  EXPECT_TRUE(marked(older));
  EXPECT_TRUE(marked(newer));
  EXPECT_FALSE(marked(plain));
}

TEST_F(Copying, NothingMarkedCopiesNothingAndShowsTheSelection) {
  const SectionHandle h = addText("05100");
  store().getSectionRecord(h)->desc.mustHave = 1;
  shown();
  select({"05100"});
  ui.makeProject = [this] { return newProject(); };
  run();
  EXPECT_EQ(ui.newProjects, 0);
  EXPECT_EQ(mainFrame.dragInProgress, 0);
  bus.drain();
  EXPECT_EQ(status, std::vector<std::string>{"1 section(s) selected"});
}

TEST_F(Copying, ANewProjectGetsTheSectionsItsListIsFilledAndTheStatusCountsThem) {
  addText("05100");
  addText("05200");
  addText("06100");
  store().slot(slot).header->margins[0] = 1234;
  shown();
  select({"05100", "06100"});
  ui.makeProject = [this] { return newProject(); };
  run();
  ASSERT_EQ(ui.newProjects, 1);
  const int made = document->slot;
  EXPECT_EQ(other.list.column(kSectionColumn), (std::vector<std::string>{"05100", "06100"}));
  EXPECT_EQ(port.refreshes, 1);
  // A new project takes the page layout along (flag bit 2).
  EXPECT_EQ(store().slot(made).header->margins[0], 1234);
  EXPECT_EQ(context.transactions().kind, 0);
  EXPECT_EQ(mainFrame.dragInProgress, 0);
  EXPECT_TRUE(notices.shown.empty());
  // Posted, so it comes after the refresh; the selection status does not follow.
  EXPECT_TRUE(status.empty());
  bus.drain();
  EXPECT_EQ(status, std::vector<std::string>{"2 section(s) copied"});
}

TEST_F(Copying, ANewProjectThatIsFullOrCannotBeMadeIsToldAndShowsTheSelection) {
  addText("05100");
  shown();
  select({"05100"});
  run();  // no new project could be made
  EXPECT_EQ(ui.newProjects, 1);
  EXPECT_TRUE(notices.shown.empty());
  bus.drain();
  EXPECT_EQ(status, std::vector<std::string>{"1 section(s) selected"});

  status.clear();
  ui.makeProject = [this] {
    std::optional<OpenDocument> d = newProject();
    for (int i = 0; i < kMaxDivisions; ++i) {
      EXPECT_EQ(store().addDivision(document->slot), 0);
      DivisionTable& t = *store().slot(document->slot).divisions;
      t.record(t.count).count = kSectionsPerDivision;
    }
    return d;
  };
  run();
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, CVantorqPView::kProjectFullString);
  EXPECT_EQ(port.refreshes, 0);
  EXPECT_EQ(context.transactions().kind, 0);
  bus.drain();
  EXPECT_EQ(status, std::vector<std::string>{"1 section(s) selected"});
}

TEST_F(Copying, AnOpenProjectStartsTheDragAndASecondCopyEndsTheFirst) {
  addText("05100");
  CVantorqPView& v = shown();
  select({"05100"});
  v.lastRightClick = {7, 9};
  ui.answer = [](CopyToProject& d) {
    d.onOpenProjectClicked();
    d.formatButton = 0;
  };
  run();
  EXPECT_EQ(ui.newProjects, 0);
  EXPECT_EQ(mainFrame.dragInProgress, 1);
  EXPECT_EQ(mainFrame.dragSourceKind, copyflag::kFormatCheck);
  EXPECT_EQ(mainFrame.dragSectionHandle.value, slot);
  EXPECT_EQ(image.begun, (std::vector<ListPoint>{{107, 209}}));
  EXPECT_EQ(image.ended, 0);
  bus.drain();
  EXPECT_EQ(status, std::vector<std::string>{"1 section(s) selected"});

  // Both options off this time: the running drag ends before the new one starts.
  ui.answer = [](CopyToProject& d) { d.onOpenProjectClicked(); };
  run();
  EXPECT_EQ(image.ended, 1);
  EXPECT_EQ(image.begun.size(), 2u);
  EXPECT_EQ(mainFrame.dragInProgress, 1);
  EXPECT_EQ(mainFrame.dragSourceKind, 0);
}

// The whole road: the copy starts the drag here, and a click in the other project's list,
// which reads the same main frame, copies and refreshes it.
TEST_F(Copying, AClickInTheOtherProjectsListEndsTheDragWithTheCopy) {
  addText("05100");
  addText("05200");
  CVantorqPView& v = shown();
  dragToAnOpenProject({"05200"});
  ASSERT_EQ(mainFrame.dragInProgress, 1);

  ASSERT_TRUE(newProject());
  const int target = document->slot;
  MainFrameCopyDrag targetDrag(mainFrame, &image);
  Workspace targetWorkspace(workspaceParts());
  targetWorkspace.parts().bus = &bus;
  targetWorkspace.parts().strings = &bundle;
  testing::FakeHost targetHost;
  CVantorqPView targetView(targetWorkspace, ProjectViewPorts{&other.list, &targetHost, &targetDrag});
  targetView.setFiller(other.filler.get());
  targetHost.active = &targetView;
  targetView.onInitialUpdate();
  ASSERT_EQ(other.list.rows.size(), 0u);

  targetView.onLeftButtonDown({5, 10000});
  targetView.afterLeftButtonDefault();
  EXPECT_EQ(other.list.column(kSectionColumn), std::vector<std::string>{"05200"});
  EXPECT_EQ(store().slot(target).divisions->record(1).count, 1);
  EXPECT_EQ(mainFrame.dragInProgress, 0);
  EXPECT_TRUE(mainFrame.dragSectionHandle.isNone());
  EXPECT_EQ(image.ended, 1);
  EXPECT_EQ(status.back(), "1 section(s) copied");
  // The source keeps its sections.
  EXPECT_EQ(list.rows.size(), 2u);
  (void)v;
}

// The drag copies the marks of its source project: when that project's view goes (its
// window closed), the drag and its pointer go too, and a later click elsewhere copies
// nothing.
TEST_F(Copying, TheDragEndsWithTheViewOfItsSourceProject) {
  addText("05100");
  shown();
  dragToAnOpenProject({"05100"});
  ASSERT_EQ(mainFrame.dragInProgress, 1);
  ASSERT_TRUE(newProject());
  const int target = document->slot;
  const int targetDivisions = store().slot(target).divisions->count;
  MainFrameCopyDrag frameDrag(mainFrame, &image);
  Workspace bare(workspaceParts());
  testing::FakeHost host2;

  // A view of another project going leaves the drag waiting.
  {
    CVantorqPView elsewhere(bare, ProjectViewPorts{&other.list, &host2, &frameDrag});
    elsewhere.setFiller(other.filler.get());
  }
  EXPECT_EQ(mainFrame.dragInProgress, 1);
  EXPECT_EQ(image.ended, 0);

  // The source project's view as the window side keeps it, over the main frame's drag.
  {
    CVantorqPView source(bare, ProjectViewPorts{&list, &host2, &frameDrag});
    source.setFiller(filler.get());
  }
  EXPECT_EQ(mainFrame.dragInProgress, 0);
  EXPECT_TRUE(mainFrame.dragSectionHandle.isNone());
  EXPECT_EQ(image.ended, 1);

  CVantorqPView targetView(bare, ProjectViewPorts{&other.list, &host2, &frameDrag});
  targetView.setFiller(other.filler.get());
  host2.active = &targetView;
  targetView.onInitialUpdate();
  targetView.onLeftButtonDown({5, 10000});
  targetView.afterLeftButtonDefault();
  EXPECT_EQ(other.list.rows.size(), 0u);
  EXPECT_EQ(store().slot(target).divisions->count, targetDivisions);
  EXPECT_TRUE(notices.shown.empty());
}

}  // namespace
}  // namespace zeq::ui
