// The opening as the project list view runs it: a double-click on a section's row opens
// it through the opening registered as the view's editor port, on the real store, with a
// recording document opener; a second double-click finds it open; an external section
// still goes to the port the view was made with.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/editing/section_opening.hpp"
#include "app/workspace.hpp"
#include "platform/files/temp_folder.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/app/workspace_parts.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::ui::testing {
namespace {

using testing_support::EnvGuard;
using testing_support::readFile;

// Stands in for the document of an opened section. The handles are none and there is no view, so
// the title is the one thing a test can read back from it.
struct Document final : SectionRunDocument {
  SectionHandle sectionHandle() const override { return SectionHandle::none(); }
  SectionHandle reportHandle() const override { return SectionHandle::none(); }
  SectionHandle editorTopicHandle() const override { return SectionHandle::none(); }
  void closeDocument() override {}
  SectionDocumentView* firstView() override { return nullptr; }
  void setTitle(const std::string& t) override { title = t; }
  std::string title;
};

// Each open returns the address of the same Document, which lets a test compare the store's record
// of the open document with &opener.document.
struct Opener final : SectionDocumentOpener {
  SectionRunDocument* openDocument(const std::string& path, const DocumentRead& read) override {
    paths.push_back(path);
    // The content is taken at the moment of opening, so later changes to the file do not alter
    // what the test compares.
    lines.push_back(readFile(path));
    read(document);
    ++hooks;
    return &document;
  }
  Document document;
  std::vector<std::string> paths, lines;
  int hooks = 0;
};

// Returns false and leaves the caller's filter value untouched.
struct NoFilter final : SectionFilterPort {
  bool showSectionFilter(std::uint8_t&) override { return false; }
};

class ProjectViewOpeningTest : public ListProject {
 protected:
  ProjectViewOpeningTest() {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    // Keeps the string id of each status message in order of arrival. std::get throws if a message
    // of this kind carries another payload.
    bus.setHandler(messages::kSetMessageText, [this](const messages::Message& m) -> std::intptr_t {
      statuses.push_back(std::get<messages::StatusText>(m.payload).stringId);
      return 0;
    });
  }
  // The opening refers to the view and the view to the filler, so they go in that order. Ending
  // the opening also puts the view's earlier port back, which needs a live view.
  ~ProjectViewOpeningTest() override {
    opening.reset();
    view.reset();
    filler.reset();
  }
  // Call this once the sections are in the store, as the tests expect their rows as soon as it
  // returns.
  void show() {
    filler = makeFiller(list, tree, frame);
    // The view works on ws and the opening on workspace. Both get the same bus, so a status from
    // either side lands in statuses.
    ws.parts().bus = &bus;
    view = std::make_unique<CVantorqPView>(ws, ProjectViewPorts{&list, &host, nullptr, nullptr, &madeWith});
    view->setFiller(filler.get());
    filler->slot = slot;
    host.active = view.get();
    // Constructing the opening is what puts it in place of madeWith as the view's editor port.
    opening = std::make_unique<ProjectViewOpening>(*view, workspace, filter, opener, nullptr);
    view->onInitialUpdate();
  }

  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  messages::MessageBus bus;
  // The lambda runs during member initialization and takes the address of bus, so bus has to stay
  // declared above workspace.
  Workspace workspace{[this] {
    Workspace::Parts p = coreWorkspaceParts(context, prefs, notices);
    p.bus = &bus;
    return p;
  }()};
  std::vector<int> statuses;
  RecordingListControl list;
  RecordingTree tree;
  FakeHost host;
  FakeFrame frame;
  NoFilter filter;
  Opener opener;
  // The port the view was made with: the edit of an external section.
  FakeEditor madeWith;
  std::unique_ptr<PFileViewers> filler;
  std::unique_ptr<CVantorqPView> view;
  std::unique_ptr<ProjectViewOpening> opening;
};

TEST_F(ProjectViewOpeningTest, ADoubleClickOpensTheSectionAndASecondFindsItOpen) {
  SectionHandle h;
  ASSERT_EQ(store().addSectionWithText(slot, zeq::testing::description("01 10 00", "Summary of Work", 4),
                                       "SECTION 01 10 00\r\n1.1 The work of this contract.\r\n", h, nullptr, nullptr),
            0);
  show();
  ASSERT_EQ(list.rows.size(), 1u);
  ASSERT_EQ(view->selectRow(0, 1), 1);
  view->onDoubleClick();

  ASSERT_EQ(opener.paths.size(), 1u);
  EXPECT_EQ(opener.hooks, 1);
  // The double-click has checked the section out: the store now holds a loaded text that lives in
  // a data file.
  const SectionTextOut* out = store().getLoadedSectionText(h);
  ASSERT_TRUE(out && out->inDataFile());
  std::string folder;
  ASSERT_EQ(files::privateTempFolder(folder), 0);
  EXPECT_EQ(std::filesystem::path(out->path()).parent_path().string(), folder);
  EXPECT_NE(readFile(out->path()).find("1.1 The work of this contract."), std::string::npos);
  EXPECT_EQ(std::filesystem::path(opener.paths[0]).parent_path().string(), folder);
  // The opener is not handed the data file itself but a second file in the same folder. Its single
  // line starts with the section's handle and ends with the data file's path.
  EXPECT_EQ(opener.lines[0], formatHandle(h) + " 1 01 01 ZEQEDIT EDITOR ENG 0 " + out->path() + "\r\n");
  EXPECT_EQ(opener.document.title, "01 10 00 of Project " + store().slot(slot).path);
  EXPECT_EQ(store().openSectionDocument(h), &opener.document);
  EXPECT_EQ(filler->listRow(0).image, kOpenImage);
  EXPECT_EQ(list.rows[0].row.image, kOpenImage);

  // No second document is opened. The exact comparison of statuses also proves that the first
  // double-click sent no status.
  view->onDoubleClick();
  EXPECT_EQ(opener.paths.size(), 1u);
  EXPECT_EQ(statuses, std::vector<int>{kAlreadyOpenStatus});
}

TEST_F(ProjectViewOpeningTest, AnExternalSectionStillGoesToThePortTheViewWasMadeWith) {
  SectionHandle external, native;
  SectionDescription d = zeq::testing::description("00 00 10", "Surveys by Others", 4);
  d.state = state::kExternal;
  ASSERT_EQ(store().addSectionRecord(slot, d, nullptr, external, nullptr, nullptr), 0);
  ASSERT_EQ(store().addSectionWithText(slot, zeq::testing::description("01 10 00", "Summary of Work", 4),
                                       "SECTION 01 10 00\r\n1.1 The work of this contract.\r\n", native, nullptr,
                                       nullptr),
            0);
  show();
  ASSERT_EQ(list.rows.size(), 2u);
  // Each row is double-clicked once and each port is expected to see one section, so the checks
  // hold whichever row comes first.
  for (int row = 0; row < 2; ++row) {
    ASSERT_EQ(view->selectRow(row, 1), 1);
    view->onDoubleClick();
  }
  EXPECT_EQ(madeWith.log, std::vector<std::string>{"external " + std::to_string(external.value)});
  EXPECT_EQ(opener.paths.size(), 1u);
  EXPECT_TRUE(store().getLoadedSectionText(native) != nullptr);
  EXPECT_EQ(&view->editor(), &opening->opening());

  // Without the opening the view has its own port back.
  opening.reset();
  EXPECT_EQ(&view->editor(), &madeWith);
  // The native section is still checked out from its double-click, so its temp file is discarded
  // here.
  ASSERT_EQ(store().discardSectionTempFile(native), 0);
}

}  // namespace
}  // namespace zeq::ui::testing
