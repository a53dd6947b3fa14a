// The end of an editing run the program asks for, from end to end: the project is
// closed while the editor (the stand-in, scripted: its typing held unsaved, the user's
// answer given) holds changes. Yes stores the typing as the section's new version before
// the project goes; Cancel keeps the run and the project open.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* name;
  const char* flag;
};

const std::string kTyped = "Typed in the editor, never saved there.";

class EditingRunEnd : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  EditingRunEnd() { shell::setCurrentShell(&shell); }
  ~EditingRunEnd() override {
    settle();
    shell::setCurrentShell(nullptr);
  }
  // The stand-in holds typing in line 3 once the section is open, and answers the
  // question before the end with `answer`.
  void scriptEditor(const std::string& answer) {
    testing_support::writeFile(scratch / "editor.script", "end-answer " + answer +
                                                              "\non execute /FILEOPEN\n  default\n  hold-line 3 1 " +
                                                              kTyped + "\n");
    ::setenv("ZEQ_SECTION_EDITOR_SCRIPT", (scratch / "editor.script").c_str(), 1);
    useStandInEditor("");
  }
  // Opens 01 10 00 for editing and waits for its run: the section's handle.
  SectionHandle openSection(ui::WxProjectFrame& frame) {
    ui::WxProjectList& list = *frame.listView()->list();
    const int row = listRowOf(list, "01 10 00");
    EXPECT_GE(row, 0);
    const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
    const SectionHandle h = frame.core().viewers->rowKey(row).handleIn(slot);
    doubleClickListRow(input, list, row);
    EXPECT_TRUE(pumpUntil([&] { return app().context()->store().openSectionDocument(h) != nullptr; }, 30000));
    return h;
  }
  // The text of the section's newest version in the open project.
  std::string newestText(ui::WxProjectFrame& frame) {
    ZEQPIO& store = app().context()->store();
    const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
    const int row = listRowOf(*frame.listView()->list(), "01 10 00");
    if (row < 0) return {};
    const SectionHandle h = frame.core().viewers->rowKey(row).handleIn(slot);
    std::string text;
    EXPECT_EQ(store.readSectionRecord(slot, store.recordFileOffset(h), nullptr, nullptr, &text, nullptr), 0);
    return text;
  }
  bool closeProject() {
    ui::WxProjectDocument* d = app().documents()->projectDocuments().at(0);
    return app().documents()->manager().CloseDocument(d);
  }

  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT"};
  wxUIActionSimulator input;
};

TEST_P(EditingRunEnd, ClosingTheProjectWithTypingHeldStoresItAfterAYes) {
  const std::string project = makeNativeProject("works.spp");
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, project});
  ASSERT_NE(frame, nullptr);
  scriptEditor("yes");
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  app().context()->store().slot(slot).autoSave = 1;
  openSection(*frame);
  EXPECT_EQ(newestText(*frame).find(kTyped), std::string::npos);

  ASSERT_TRUE(closeProject());
  EXPECT_TRUE(app().documents()->projectDocuments().empty());
  EXPECT_TRUE(pumpUntil([] { return editingRunFiles().empty(); }, 20000)) << editingRunFiles().at(0);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);

  // Opened again: the section's newest version holds what was typed.
  frame = startInProjectWindow({GetParam().flag, project});
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(newestText(*frame).find(kTyped), std::string::npos) << newestText(*frame);
}

TEST_P(EditingRunEnd, CancelInTheEditorKeepsTheRunAndTheProjectOpen) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  scriptEditor("cancel");
  const SectionHandle h = openSection(*frame);

  EXPECT_FALSE(closeProject());
  ASSERT_EQ(app().documents()->projectDocuments().size(), 1u);
  EXPECT_NE(app().context()->store().openSectionDocument(h), nullptr);
  // Leaving the program is refused the same way.
  EXPECT_FALSE(app().documents()->closeAll(true));
  EXPECT_NE(app().context()->store().openSectionDocument(h), nullptr);
  EXPECT_EQ(newestText(*frame).find(kTyped), std::string::npos);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

INSTANTIATE_TEST_SUITE_P(Languages, EditingRunEnd, ::testing::Values(Language{"en", "-e"}, Language{"fr", "-f"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
