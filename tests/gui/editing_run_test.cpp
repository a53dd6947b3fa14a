// The editing road from end to end, as the user takes it: a double-click on a native
// section of the project window starts the stand-in section editor (scripted, no window)
// on the run's index file; each save it reports becomes a new dated record of the
// section, and its end leaves nothing checked out and no file behind, with the list
// standing for the newest version. Screenshots of the project window at the end, in
// English and French.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/uiaction.h>

#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/editing/section_opening.hpp"
#include "app/editing/run_modes.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/settings_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* name;
  const char* flag;
};

const char* const kSaves[] = {"The first saved text.", "The second saved text.", "The third saved text.",
                              "The last text."};

class EditingRun : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // The section editor is started as well as recorded.
  EditingRun() { shell::setCurrentShell(&shell); }
  ~EditingRun() override {
    settle();
    shell::setCurrentShell(nullptr);
  }

  // The stand-in, scripted: three saves, each acknowledged, then the last one and its end.
  void scriptEditor() {
    std::string script = "on execute /FILEOPEN\n  default\n";
    for (int i = 0; i < 3; ++i)
      script += std::string("  set-line 3 1 ") + kSaves[i] + "\n  report /DOSAVE\n  wait-ack\n";
    script += std::string("  set-line 3 1 ") + kSaves[3] + "\n  report /DOSAVEEXIT 0003065011\n  wait-ack\n" +
              "  disconnect\n";
    testing_support::writeFile(scratch / "editor.script", script);
    ::setenv("ZEQ_SECTION_EDITOR_SCRIPT", (scratch / "editor.script").c_str(), 1);
    // The program is the stand-in with its transcript.
    useStandInEditor("--transcript '" + transcriptPath() + "'");
  }
  std::string transcriptPath() const { return scratch / "transcript.jsonl"; }
  std::vector<std::string> transcript() const {
    std::vector<std::string> lines;
    std::string all = testing_support::readFile(transcriptPath());
    std::size_t at = 0;
    while (at < all.size()) {
      const std::size_t end = all.find('\n', at);
      lines.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return lines;
  }
  static std::string itemOf(const std::string& line) {
    const std::string key = "\"item\":\"";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return {};
    return line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size());
  }
  static std::vector<std::string> runFiles() { return editingRunFiles(); }
  static int rowOf(ui::WxProjectList& list, const std::string& number) { return listRowOf(list, number); }
  void doubleClickRow(ui::WxProjectList& list, int row) { doubleClickListRow(input, list, row); }

  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT"};
  wxUIActionSimulator input;
};

TEST_P(EditingRun, EachSaveInTheEditorBecomesANewRecordAndItsEndLeavesNothingOut) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  scriptEditor();
  ZEQPIO& store = app().context()->store();
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  store.slot(slot).autoSave = 1;
  ui::WxProjectList& list = *frame->listView()->list();
  const int row = rowOf(list, "01 10 00");
  ASSERT_GE(row, 0);
  const SectionHandle first = frame->core().viewers->rowKey(row).handleIn(slot);
  const std::size_t recent = app().mainFrame()->recentFiles().GetCount();

  doubleClickRow(list, row);
  // The run: opened, then ended by the editor's disconnect; a backstop, not a timing.
  EXPECT_TRUE(pumpUntil([&] { return store.openSectionDocument(first) != nullptr; }, 30000));
  EXPECT_TRUE(pumpUntil(
      [&] {
        return store.openSectionDocument(first) == nullptr &&
               app().documents()->manager().GetDocumentsVector().size() == 1;
      },
      60000));
  // The editor has ended and whatever its end queued (a message) is handled.
  EXPECT_TRUE(pumpUntil([&] { return shell.startedProgramsEnded(); }, 60000));
  EXPECT_TRUE(settle());
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  ASSERT_EQ(shell.runs.size(), 1u);
  ASSERT_EQ(shell.runs[0].second.size(), 1u);
  EXPECT_NE(shell.runs[0].second[0].find("/XKB"), std::string::npos) << shell.runs[0].second[0];

  // Four new records, each the successor of the one before, with the texts in order.
  std::vector<SectionHandle> versions{first};
  const DivisionTable& table = *store.slot(slot).divisions;
  for (int round = 0; round < 4; ++round) {
    SectionHandle next;
    for (int d = 1; d <= table.count && next.isNone(); ++d)
      for (int s = 1; s <= table.records[d - 1]->count; ++s) {
        const SectionHandle h = SectionHandle::make(slot, d, s);
        if (store.getSectionRecord(h)->linkWord == (versions.back().position() | 0x8000)) next = h;
      }
    ASSERT_FALSE(next.isNone()) << "no record after save " << round;
    versions.push_back(next);
  }
  for (std::size_t i = 1; i < versions.size(); ++i) {
    std::string text;
    ASSERT_EQ(store.readSectionRecord(slot, store.recordFileOffset(versions[i]), nullptr, nullptr, &text, nullptr), 0);
    EXPECT_NE(text.find(kSaves[i - 1]), std::string::npos) << i << ": " << text;
    EXPECT_TRUE(store.getSectionRecord(versions[i - 1])->edit.isSet()) << "version " << i - 1 << " is stamped";
  }
  const SectionHandle last = versions.back();
  EXPECT_FALSE(store.getSectionRecord(last)->edit.isSet());
  EXPECT_EQ(store.getSectionRecord(last)->desc.pageCount, 3);
  // Nothing out, nothing behind, the list on the newest version.
  for (SectionHandle h : versions) EXPECT_EQ(store.getLoadedSectionText(h), nullptr);
  EXPECT_TRUE(runFiles().empty()) << runFiles().at(0);
  const int shown = rowOf(list, "01 10 00");
  ASSERT_GE(shown, 0);
  EXPECT_EQ(frame->core().viewers->rowKey(shown).handleIn(slot), last);
  EXPECT_NE(list.shownImage(shown), 2);
  // The run's index file never entered the recent files.
  EXPECT_EQ(app().mainFrame()->recentFiles().GetCount(), recent);
  for (std::size_t i = 0; i < app().mainFrame()->recentFiles().GetCount(); ++i)
    EXPECT_EQ(app().mainFrame()->recentFiles().GetHistoryFile(i).Find("XKB"), wxNOT_FOUND);
  // Committed by the auto-save: the project has no changes left.
  EXPECT_EQ(store.getProjectChangeState(slot), 0);

  // The editor was set up and given the section; after its disconnect it heard nothing.
  const std::vector<std::string> lines = transcript();
  ASSERT_FALSE(lines.empty());
  std::vector<std::string> pokes;
  std::size_t command = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("\"type\":\"poke\"") != std::string::npos && command == lines.size())
      pokes.push_back(itemOf(lines[i]));
    if (lines[i].find("\"type\":\"execute\"") != std::string::npos && lines[i].find("/FILEOPEN") != std::string::npos)
      command = std::min(command, i);
  }
  EXPECT_LT(command, lines.size());
  const std::vector<std::string> setUp = {"/SETSYSTEMFLAGS", "/SETPROJECTFLAGS", "/SETPRINTMARGINS",
                                          "/SETPROJNAME",    "/SETFILESPEC",     "/SETSECTIONNAME"};
  ASSERT_GE(pokes.size(), setUp.size());
  EXPECT_EQ(std::vector<std::string>(pokes.begin(), pokes.begin() + static_cast<std::ptrdiff_t>(setUp.size())), setUp);
  // The editor ended the conversation after its last report was acknowledged: the run's
  // close found it gone, and neither stopped its loops nor shut it down.
  EXPECT_NE(lines.back().find("\"type\":\"advise-ack\""), std::string::npos) << lines.back();
  EXPECT_EQ(itemOf(lines.back()), "/DOSAVEEXIT");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("\"type\":\"advise-stop\""), std::string::npos) << line;
    EXPECT_EQ(line.find("/CMDSHUTDOWN"), std::string::npos) << line;
  }

  EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("editing-run-end-") + GetParam().name).empty());
}

// A batch command done at once: what the editor reports before it answers the command is
// checked in before the opening returns; a report after the answer finds the run over,
// and the window's close has thrown the check-out away. (The runs that wait for the user
// are kept: tests/gui/batch_runs_test.cpp.)
TEST_P(EditingRun, ABatchCommandKeepsWhatTheEditorReportedBeforeItsAnswerOnly) {
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeNativeProject("works.spp")});
  ASSERT_NE(frame, nullptr);
  ZEQPIO& store = app().context()->store();
  const int slot = app().documents()->projectDocuments().at(0)->controller().slot;
  ui::WxProjectList& list = *frame->listView()->list();
  ui::SectionOpening& opening = frame->listView()->opening()->opening();
  const auto sections = [&] {
    const DivisionTable& t = *store.slot(slot).divisions;
    int n = 0;
    for (int d = 1; d <= t.count; ++d) n += t.records[d - 1]->count;
    return n;
  };
  const auto sectionRuns = [] {
    int n = 0;
    for (wxDocument* d : app().documents()->manager().GetDocumentsVector())
      if (d->GetFirstView() && !dynamic_cast<ui::WxProjectListView*>(d->GetFirstView())) ++n;
    return n;
  };
  struct Case {
    const char* script;
    int newRecords;
  };
  const Case cases[] = {
      {"on execute /RENUMBER\n  set-line 3 1 Checked before the answer.\n  report /DOSAVEEXIT\n  wait-ack\n" "  answer done\n",
       1},
      {"on execute /RENUMBER\n  answer done\n  pause 300\n  report /DODISCARD 0002\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    testing_support::writeFile(scratch / "editor.script", c.script);
    ::setenv("ZEQ_SECTION_EDITOR_SCRIPT", (scratch / "editor.script").c_str(), 1);
    useStandInEditor("");
    const int row = rowOf(list, "01 10 00");
    ASSERT_GE(row, 0);
    const SectionHandle h = frame->core().viewers->rowKey(row).handleIn(slot);
    const int before = sections();
    opening.openSectionForOperation(h, ui::kRunRenumber, 2);
    // The run is over when the opening returns.
    EXPECT_EQ(sectionRuns(), 0);
    EXPECT_EQ(store.openSectionDocument(h), nullptr);
    EXPECT_EQ(sections(), before + c.newRecords);
    // Whatever comes from the editor afterwards changes nothing.
    EXPECT_TRUE(pumpUntil([&] { return runFiles().empty(); }, 20000)) << runFiles().at(0);
    EXPECT_TRUE(pumpUntil([&] { return shell.startedProgramsEnded(); }, 60000));
    EXPECT_TRUE(settle());
    EXPECT_EQ(sections(), before + c.newRecords);
    EXPECT_EQ(store.getLoadedSectionText(h), nullptr);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, EditingRun, ::testing::Values(Language{"en", "-e"}, Language{"fr", "-f"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
