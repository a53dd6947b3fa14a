// The batch runs from the project window's Section > Run in the Editor menu, as the user
// takes them, with the section editor's own windows: a spell check in English and in
// French (the dialog shows the misspelt word with its suggestions, the word is changed,
// Done checks the corrected section in as a new version), a replace run and its count, and
// a run the editor does not perform, which says so and leaves the section as it was. The
// editor runs in a process of its own; its dialogs take the test's answers from a file and
// write what they show to a log.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_header.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

using namespace std::string_literals;

struct Language {
  const char* name;
  const char* flag;
  bool frenchProject;
  std::vector<std::string> runPath;  // Section > Run in the Editor, in the interface's words
  std::string spellItem, replaceItem, dropOptionsItem;
  std::string body;       // code page 437, the section's one levelled line
  std::string misspelt;   // UTF-8, as the dialog shows it
  std::string corrected;  // UTF-8
  std::string correctedCp437;
};

class BatchRuns : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  BatchRuns() { shell::setCurrentShell(&shell); }
  ~BatchRuns() override {
    settle();
    shell::setCurrentShell(nullptr);
  }

  // A project of one native section 01 10 00 with the language's line.
  std::string makeProjectWith(const std::string& body) {
    const bool french = GetParam().frenchProject;
    return makeProject("works.spp", 0, 0, [&](ZEQPIO& made, int in) {
      if (french) {
        made.slot(in).header->language = 1;
        made.slot(in).headerDirty = 1;
      }
      const std::string text = "\0SECTION 01 10 00\r\n\0SUMMARY OF WORK\r\n\0\r\n\x01"s + body + "\r\n";
      SectionHandle h;
      EXPECT_EQ(made.addSectionWithText(in, zeq::testing::description("011000", "Summary of Work", state::kNormal),
                                        text, h, nullptr, nullptr),
                0);
    });
  }

  // The editor's dialogs take `answers`; its transcript and dialog log in the scratch folder.
  void useEditorAnswering(const std::string& answers) {
    testing_support::writeFile(scratch / "answers.txt", answers);
    ::setenv("ZEQ_SECTION_EDITOR_DIALOG_ANSWERS", (scratch / "answers.txt").c_str(), 1);
    ::setenv("ZEQ_SECTION_EDITOR_DIALOG_LOG", (scratch / "dialogs.log").c_str(), 1);
    ::unsetenv("ZEQ_SECTION_EDITOR_SCRIPT");
    // The personal word list of this run only.
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    useStandInEditor("--transcript '" + std::string(scratch / "transcript.jsonl") + "'");
  }
  std::string dialogLog() const {
    return testing_support::exists(scratch / "dialogs.log") ? testing_support::readFile(scratch / "dialogs.log")
                                                            : std::string();
  }

  // Opens the project, selects 01 10 00 and runs `command` from the menu, the editor's
  // dialogs taking `answers`.
  void runOn(const std::string& body, int command, const std::string& item, const std::string& answers) {
    frame = startInProjectWindow({GetParam().flag, makeProjectWith(body)});
    ASSERT_NE(frame, nullptr);
    useEditorAnswering(answers);
    store = &app().context()->store();
    slot = app().documents()->projectDocuments().at(0)->controller().slot;
    ui::WxProjectList& list = *frame->listView()->list();
    const int row = listRowOf(list, "01 10 00");
    ASSERT_GE(row, 0);
    first = frame->core().viewers->rowKey(row).handleIn(slot);
    before = sections();
    for (int r = 0; r < list.rowCount(); ++r) list.setRowSelected(r, r == row);
    ASSERT_EQ(frame->listView()->core()->selectRow(row, ui::CVantorqPView::kLeftClick), 1);
    std::vector<std::string> path = GetParam().runPath;
    path.push_back(item);
    ASSERT_TRUE(runFromMenu(*frame, command, path));
  }

  // The run is over: no section document, nothing checked out, no run file behind.
  void waitForTheRunsEnd() {
    EXPECT_TRUE(pumpUntil(
        [&] {
          return store->openSectionDocument(first) == nullptr &&
                 app().documents()->manager().GetDocumentsVector().size() == 1 && editingRunFiles().empty();
        },
        60000))
        << dialogLog();
    for (const std::string& b : boxes.shown) ADD_FAILURE() << "box: " << b;
    for (const std::string& e : standardError) ADD_FAILURE() << "standard error: " << e;
  }

  int sections() const {
    const DivisionTable& t = *store->slot(slot).divisions;
    int n = 0;
    for (int d = 1; d <= t.count; ++d) n += t.records[d - 1]->count;
    return n;
  }

  // The text of the record that followed `h`, or empty.
  std::string nextVersionText(SectionHandle h) {
    const DivisionTable& table = *store->slot(slot).divisions;
    for (int d = 1; d <= table.count; ++d)
      for (int s = 1; s <= table.records[d - 1]->count; ++s) {
        const SectionHandle next = SectionHandle::make(slot, d, s);
        if (store->getSectionRecord(next)->linkWord != (h.position() | 0x8000)) continue;
        std::string text;
        EXPECT_EQ(store->readSectionRecord(slot, store->recordFileOffset(next), nullptr, nullptr, &text, nullptr), 0);
        return text;
      }
    return {};
  }

  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT", "ZEQ_SECTION_EDITOR_DIALOG_ANSWERS",
                                "ZEQ_SECTION_EDITOR_DIALOG_LOG", "XDG_DATA_HOME"};
  wxUIActionSimulator input;
  ui::WxProjectFrame* frame = nullptr;
  ZEQPIO* store = nullptr;
  int slot = 0;
  SectionHandle first;
  int before = 0;
};

TEST_P(BatchRuns, SpellCheckShowsTheWordWithSuggestionsAndChecksTheCorrectionIn) {
  const Language& l = GetParam();
  runOn(l.body, cmd::kSpellCheck, l.spellItem,
        "spelling expect " + l.misspelt + "\nspelling change-to " + l.corrected +
            "\nspelling change\nspelling expect-none\nspelling done\n");
  // The command was answered at once and the run goes on while the user works.
  EXPECT_NE(store->openSectionDocument(first), nullptr);
  EXPECT_TRUE(pumpUntil([&] { return dialogLog().find("spelling word=") != std::string::npos; }, 60000));
  // The program and the editor's dialog together (the dialog may have moved on by now).
  EXPECT_FALSE(saveScreenShot(std::string("batch-runs-spelling-") + l.name).empty());
  waitForTheRunsEnd();

  const std::string log = dialogLog();
  EXPECT_NE(log.find("spelling word=" + l.misspelt + " suggestions="), std::string::npos) << log;
  const std::size_t shown = log.find("spelling word=" + l.misspelt);
  const std::string suggestions = log.substr(shown, log.find('\n', shown) - shown);
  EXPECT_NE(suggestions.find(l.corrected), std::string::npos) << suggestions;
  EXPECT_NE(log.find("spelling none-left corrected=1"), std::string::npos) << log;
  EXPECT_NE(log.find("spelling finished keep"), std::string::npos) << log;

  // One new version, with the correction and nothing else changed.
  EXPECT_EQ(sections(), before + 1);
  const std::string text = nextVersionText(first);
  std::string expected = l.body;
  const std::string misspeltCp437 = codepage::utf8ToCp437(l.misspelt);
  expected.replace(expected.find(misspeltCp437), misspeltCp437.size(), l.correctedCp437);
  EXPECT_NE(text.find("\x01"s + expected + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(misspeltCp437), std::string::npos) << text;
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

TEST_P(BatchRuns, ReplaceRunTellsItsCountAndChecksTheResultIn) {
  const Language& l = GetParam();
  runOn(".1 Paint with paint, not with painters' paint.", cmd::kGlobalReplace, l.replaceItem,
        "replace find paint\nreplace with coat\nreplace whole-words\nreplace all\nreplace done\n");
  EXPECT_NE(store->openSectionDocument(first), nullptr);
  waitForTheRunsEnd();
  EXPECT_NE(dialogLog().find("replace count=3 too-long=0"), std::string::npos) << dialogLog();
  EXPECT_EQ(sections(), before + 1);
  EXPECT_NE(nextVersionText(first).find("\x01.1 coat with coat, not with painters' coat.\r\n"), std::string::npos);
}

TEST_P(BatchRuns, ClosingTheProjectUnderADialogThatHoldsChangesKeepsTheRunUntilTheUserIsDone) {
  const Language& l = GetParam();
  runOn(".1 Paint with paint, not with painters' paint.", cmd::kGlobalReplace, l.replaceItem,
        "replace find paint\nreplace with coat\nreplace whole-words\nreplace all\nmessage ok\nreplace done\n");
  ASSERT_TRUE(pumpUntil([&] { return dialogLog().find("replace count=3") != std::string::npos; }, 60000))
      << dialogLog();
  // The replaced text is only in the dialog: closing the project must not end the run.
  ui::WxProjectDocument* d = app().documents()->projectDocuments().at(0);
  EXPECT_FALSE(app().documents()->manager().CloseDocument(d))
      << testing_support::readFile(scratch / "transcript.jsonl");
  ASSERT_EQ(app().documents()->projectDocuments().size(), 1u);
  EXPECT_TRUE(pumpUntil([&] { return dialogLog().find("message ") != std::string::npos; })) << dialogLog();
  EXPECT_NE(dialogLog().find(l.frenchProject ? "Terminé ou Annuler" : "Done or Cancel"), std::string::npos)
      << dialogLog();
  // Done in the dialog then checks the replacement in.
  waitForTheRunsEnd();
  EXPECT_EQ(sections(), before + 1);
  EXPECT_NE(nextVersionText(first).find("\x01.1 coat with coat, not with painters' coat.\r\n"), std::string::npos);
}

TEST_P(BatchRuns, ARunTheEditorDoesNotPerformSaysSoAndLeavesTheSection) {
  const Language& l = GetParam();
  runOn(".1 Keep this line.", cmd::kDropOptions, l.dropOptionsItem, "message ok\n");
  waitForTheRunsEnd();
  // The editor's message names the operation; nothing was checked in.
  EXPECT_TRUE(pumpUntil([&] { return dialogLog().find("message ") != std::string::npos; })) << dialogLog();
  const std::string log = dialogLog();
  EXPECT_NE(log.find("/DROPOPTIONS"), std::string::npos) << log;
  EXPECT_NE(log.find(l.frenchProject ? "Supprimer les options" : "Drop Options"), std::string::npos) << log;
  EXPECT_EQ(sections(), before);
  EXPECT_EQ(store->getLoadedSectionText(first), nullptr);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Languages, BatchRuns,
    ::testing::Values(Language{"en", "-e", false, {"Section", "Run in the Editor"}, "Spell Check", "Global Replace",
                               "Drop Options", ".1 Recieve the materials and store them.", "Recieve", "Receive",
                               "Receive"},
                      Language{"fr", "-f", true, {"Section", "Passer dans l'\u00e9diteur"},
                               "V\u00e9rification de l'orthographe", "Remplacement global", "Retirer les options",
                               ".1 Couler le b\x82tton sur place."s, "b\u00e9tton", "b\u00e9ton", "b\x82ton"s}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });
// clang-format on

}  // namespace
}  // namespace zeq::gui_testing
