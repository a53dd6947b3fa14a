// An editor's report travels from the main frame through the project's core view to the
// store and back to the list, with no window in between: the frame finds the view of the
// report's project, the view checks the run in over the workspace and has its list drawn
// again and its document marked modified.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell/main_frame.hpp"
#include "app/workspace.hpp"
#include "store/project_store.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/app/workspace_parts.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

const char* const kText = "SECTION 01 10 00\r\nSUMMARY OF WORK\r\n1.1 The work of this contract.\r\n";

class EditingRunRoute : public testing::ListViewProject {
 protected:
  EditingRunRoute() {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    viewWorkspace = &ws;
    shown();
    frameCore.setProjectViews(ws, [this](int s) -> ProjectViewPort* { return views.findProjectView(s); });
  }

  // A committed section whose data file the editor got, with `body` written under its
  // format line (empty: saved unchanged): the data file's path.
  std::string editedSection(const std::string& number, const std::string& body) {
    EXPECT_EQ(store().addSectionWithText(slot, zeq::testing::description(number, "Summary of Work", 4), kText, section,
                                         nullptr, nullptr),
              0);
    EXPECT_EQ(store().commitProject(slot), 0);
    std::string path;
    EXPECT_EQ(store().extractSectionToTempFile(section, path, 0), 0);
    if (!body.empty()) {
      const std::string bytes = testing_support::readFile(path);
      testing_support::writeFile(path, bytes.substr(0, bytes.find("\r\n") + 2) + body);
    }
    return path;
  }
  int sectionCount() {
    return static_cast<int>(context.store().slot(slot).divisions->records[section.division() - 1]->count);
  }
  void report(int code) {
    messages::Message m;
    m.id = messages::kEditorReport;
    m.payload = messages::EditorReport::pack(660, 3, code, section.value, 66);
    context.messages().send(m);
  }

  testing_support::EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  Workspace ws{[this] {
    Workspace::Parts p = testing::coreWorkspaceParts(context, prefs, notices);
    p.bus = &context.messages();
    return p;
  }()};
  MainFramePorts framePorts;
  CMainFrame frameCore{context, framePorts, nullptr, 0};
  SectionHandle section;
};

TEST_F(EditingRunRoute, AReportIsCheckedInThroughTheCoreViewAndRedrawsItsList) {
  struct Case {
    const char* number;
    int code;
    const char* body;  // empty: the editor saved the file unchanged
    bool newRecord;
    bool runGoesOn;
    bool changed;  // the list redrawn and the document marked modified
  };
  const Case cases[] = {
      {"011000", CMainFrame::kSave, "1.1 Edited.\r\n", true, true, true},
      {"012000", CMainFrame::kSave, "", false, true, false},  // a save of an unchanged file
      {"013000", CMainFrame::kSaveAndExit, "1.1 Edited.\r\n", true, false, true},
      {"014000", CMainFrame::kDiscard, "1.1 Edited.\r\n", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string path = editedSection(c.number, c.body);
    const int sections = sectionCount();
    const int cleared = list.cleared;
    const int modified = host.modified;

    report(c.code);

    EXPECT_EQ(sectionCount() - sections, c.newRecord ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(path), c.runGoesOn);
    EXPECT_EQ(list.cleared > cleared, c.changed);
    // The committed project has unsaved changes again: its document shows them.
    EXPECT_EQ(host.modified > modified, c.changed);
    EXPECT_EQ(store().getProjectChangeState(slot) != 0, c.changed);
    EXPECT_TRUE(notices.shown.empty());
  }
}

// A report for a project that shows no view reaches nothing: no check-in runs.
TEST_F(EditingRunRoute, AReportForAProjectWithoutAViewChecksNothingIn) {
  const std::string path = editedSection("011000", "1.1 Edited.\r\n");
  const int sections = sectionCount();
  view.reset();
  report(CMainFrame::kSaveAndExit);
  EXPECT_EQ(sectionCount(), sections);
  EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace zeq::ui
