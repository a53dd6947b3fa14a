// A division printed as one series, as the user does it: a click on the division's heading
// row selects its sections, Print Selected Sections asks for the print range (one series,
// the dialog's first choice) and the stand-in section editor, scripted and given a print
// program that records what it is handed, prints the sections' texts one by one in
// section-number order. Afterwards no series file is left in the private folder, and the
// temporary section that stood for it is gone from the project, before and after the
// auto-saved project is closed and opened again.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/uiaction.h>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/strings/command_ids.hpp"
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

constexpr std::int32_t kSeriesKind = ZEQPIO::kTemporarySectionKind;
// What the recording print program puts between two print calls.
constexpr const char* kCallMark = "=== print call\n";

class SeriesPrint : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // The section editor is started as well as recorded.
  SeriesPrint() { shell::setCurrentShell(&shell); }
  ~SeriesPrint() override {
    settle();
    shell::setCurrentShell(nullptr);
  }

  // A native text of two line pairs: the number at level 0, the title at level 1.
  static std::string nativeText(const std::string& number, const std::string& title) {
    const std::string none(1, '\0');
    return none + "SECTION " + number + "\r\n" + none + "\r\n" + "\x01" + title + "\r\n" + none + "\r\n";
  }
  // Division 01 with three sections (added out of number order) and division 02 with one
  // that the division print must leave alone.
  std::string makeSeriesProject() {
    return makeProject("series.spp", 0, 0, [](ZEQPIO& store, int slot) {
      struct Section {
        const char* number;
        const char* shown;
        const char* title;
      };
      for (const Section& s :
           {Section{"013000", "01 30 00", "Administrative Requirements"},
            Section{"011000", "01 10 00", "Summary of Work"}, Section{"012000", "01 20 00", "Price and Payment"},
            Section{"024100", "02 41 00", "Demolition"}}) {
        SectionHandle h;
        EXPECT_EQ(store.addSectionWithText(slot, zeq::testing::description(s.number, s.title, state::kNormal),
                                           nativeText(s.shown, s.title), h, nullptr, nullptr),
                  0);
      }
    });
  }

  // The stand-in in scripted mode (the empty script: every command handled as without
  // one), printing through a program that appends the text of each PDF it is given to a
  // record.
  void usePrintingStandIn() {
    testing_support::writeFile(scratch / "editor.script", "# every command as the editor handles it\n");
    ::setenv("ZEQ_SECTION_EDITOR_SCRIPT", (scratch / "editor.script").c_str(), 1);
    const std::string printProgram = scratch / "print.sh";
    testing_support::writeFile(printProgram, std::string("#!/bin/sh\nprintf '") + kCallMark + "' >> '" + printedPath() +
                                                 "'\npdftotext -layout \"$2\" - >> '" + printedPath() + "'\n");
    ::chmod(printProgram.c_str(), 0700);
    useStandInEditor("--print-program '" + printProgram + "'");
  }
  std::string printedPath() const { return scratch / "printed.txt"; }
  // What each print call was given, in order.
  std::vector<std::string> printCalls() const {
    std::vector<std::string> calls;
    const std::string all = testing_support::exists(printedPath()) ? testing_support::readFile(printedPath()) : "";
    const std::string mark = kCallMark;
    for (std::size_t at = all.find(mark); at != std::string::npos;) {
      const std::size_t from = at + mark.size();
      const std::size_t next = all.find(mark, from);
      calls.push_back(all.substr(from, next == std::string::npos ? std::string::npos : next - from));
      at = next;
    }
    return calls;
  }
  static std::vector<std::string> seriesFiles() {
    std::vector<std::string> out;
    for (const std::string& name : editingRunFiles())
      if (name.rfind("XKB", 0) == 0) out.push_back(name);
    return out;
  }
  static int entriesOfKind(ZEQPIO& store, int slot, std::int32_t kind) {
    int n = 0;
    const DivisionTable& t = *store.slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[d - 1]->count; ++s)
        if (t.records[d - 1]->entries[static_cast<std::size_t>(s - 1)].desc.kind == kind) ++n;
    return n;
  }
  static int entries(ZEQPIO& store, int slot) {
    int n = 0;
    const DivisionTable& t = *store.slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d) n += t.records[d - 1]->count;
    return n;
  }

  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT"};
  wxUIActionSimulator input;
};

TEST_P(SeriesPrint, ADivisionGoesToTheEditorAsOneSeriesAndLeavesNothingBehind) {
  storeBefore("Settings", "ViewSectionListByDivision", 1u);
  const std::string path = makeSeriesProject();
  ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, path});
  ASSERT_NE(frame, nullptr);
  usePrintingStandIn();
  ZEQPIO& store = app().context()->store();
  const int slot = frame->listView()->core()->slot();
  store.slot(slot).autoSave = 1;
  const int before = entries(store, slot);
  ui::WxProjectList& list = *frame->listView()->list();
  ui::PFileViewers& viewers = *frame->core().viewers;
  ASSERT_NE(viewers.listByDivision, 0);

  // The first division's heading row, clicked: its three sections are selected.
  int heading = -1;
  for (int row = 0; row < list.rowCount() && heading < 0; ++row)
    if (viewers.rowKey(row).isHeading()) heading = row;
  ASSERT_GE(heading, 0);
  clickListRow(input, list, heading);
  ASSERT_TRUE(pumpUntil([&] { return frame->listView()->core()->isSectionSelectable(false, nullptr) == 3; }));
  ASSERT_TRUE(frame->listView()->core()->headingRowSelected());

  // Print Selected Sections; the print range dialog's OK keeps its first choice, one series.
  WhenModal answer([&](wxDialog* dialog) {
    EXPECT_FALSE(saveWindowShot(dialog, std::string("series-print-range-") + GetParam().name).empty());
    wxWindow* ok = dialog->FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    wxCommandEvent e(wxEVT_BUTTON, wxID_OK);
    e.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(e);
  });
  ui::WxMainFrame* main = app().mainFrame();
  wxCommandEvent print(wxEVT_MENU, main->windowIdOf(cmd::kPrintSelected));
  main->ProcessWindowEvent(print);
  EXPECT_TRUE(answer.ran());

  // The editor prints the three texts, in section-number order; a backstop, not a timing.
  EXPECT_TRUE(pumpUntil([&] { return printCalls().size() >= 3; }, 60000)) << printCalls().size();
  EXPECT_TRUE(pumpUntil([&] { return entriesOfKind(store, slot, kSeriesKind) == 0 && seriesFiles().empty(); }, 30000));
  // The editor has ended, and whatever came from it is handled: no print after these.
  EXPECT_TRUE(pumpUntil([&] { return shell.startedProgramsEnded(); }, 60000));
  EXPECT_TRUE(settle());
  const std::vector<std::string> calls = printCalls();
  ASSERT_EQ(calls.size(), 3u);
  const char* const order[][2] = {{"SECTION 01 10 00", "Summary of Work"},
                                  {"SECTION 01 20 00", "Price and Payment"},
                                  {"SECTION 01 30 00", "Administrative Requirements"}};
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_NE(calls[i].find(order[i][0]), std::string::npos) << i << ": " << calls[i];
    EXPECT_NE(calls[i].find(order[i][1]), std::string::npos) << i << ": " << calls[i];
    EXPECT_EQ(calls[i].find("Demolition"), std::string::npos) << i << ": " << calls[i];
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);

  // Nothing behind: no series or index file, no temporary section, no section out.
  EXPECT_TRUE(seriesFiles().empty()) << seriesFiles().at(0);
  EXPECT_EQ(entriesOfKind(store, slot, kSeriesKind), 0);
  EXPECT_EQ(entries(store, slot), before);
  const DivisionTable& t = *store.slot(slot).divisions;
  for (int d = 1; d <= t.count; ++d)
    for (int s = 1; s <= t.records[d - 1]->count; ++s)
      EXPECT_EQ(store.getLoadedSectionText(SectionHandle::make(slot, d, s)), nullptr) << d << "/" << s;

  // Saved, closed and opened again: the project holds its four sections and nothing else.
  ASSERT_EQ(store.commitProject(slot), 0);
  app().shutDown();
  ZEQPIO again;
  int reopened = 0;
  ASSERT_EQ(again.openProjectFile(path, 1, reopened), 0);
  ASSERT_EQ(again.loadProjectTables(reopened), 0);
  EXPECT_EQ(entriesOfKind(again, reopened, kSeriesKind), 0);
  EXPECT_EQ(entries(again, reopened), before);
  EXPECT_EQ(again.closeProject(reopened), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, SeriesPrint, ::testing::Values(Language{"en", "-e"}, Language{"fr", "-f"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
