// The cross-reference report of the demonstration project, in each language, before and
// after its structured master gets a working copy: the master itself is no editable
// section, so at first nothing is cited; the working copy holds the master's text laid out,
// whose paragraph line cites another section of the project, and the report names it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

#ifndef ZEQ_BUILT_DATA_DIR
#define ZEQ_BUILT_DATA_DIR "build/data"
#endif

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* name;
  const char* flag;
  const char* project;         // the demonstration project of the language
  const char* master;          // its structured master
  const char* cited;           // the section the master's text cites
  const char* nothing;         // message 241
  const char* citedBy;         // string 188 for the citation
  const char* citedLine;       // string 195 in the master's block
  const char* missingHeading;  // string 189
};

class CrossReferenceReport : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // The text viewer's file is handed to the recording shell, not opened.
  CrossReferenceReport() { shell::setCurrentShell(&shell); }
  ~CrossReferenceReport() override {
    settle();
    shell::setCurrentShell(nullptr);
  }

  ui::WxProjectFrame* open() {
    const std::string copy = scratch / GetParam().project;
    std::filesystem::copy_file(std::string(ZEQ_BUILT_DATA_DIR) + "/" + GetParam().project, copy);
    ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, copy});
    main = app().mainFrame();
    if (frame) slot = frame->listView()->core()->slot();
    return frame;
  }
  ZEQPIO& store() { return app().context()->store(); }
  void report(ui::WxProjectFrame& frame) {
    frame.GetMenuBar()->UpdateMenus();
    wxMenuItem* item = frame.GetMenuBar()->FindItem(main->windowIdOf(cmd::kCrossReference));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsEnabled());
    wxCommandEvent e(wxEVT_MENU, main->windowIdOf(cmd::kCrossReference));
    main->ProcessWindowEvent(e);
  }
  // The text the viewer was handed last, or empty.
  std::string shownReport() const {
    for (auto r = shell.runs.rbegin(); r != shell.runs.rend(); ++r)
      if (r->first == "execute open" && !r->second.empty()) return testing_support::readFile(r->second[0]);
    return {};
  }
  SectionHandle sectionNumbered(const std::string& number, int type) {
    const DivisionTable& t = *store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[static_cast<std::size_t>(d - 1)]->count; ++s) {
        const SectionHandle h = SectionHandle::make(slot, d, s);
        const SectionEntry& e = *store().getSectionRecord(h);
        if (e.desc.type == type && codepage::cp437ToUtf8(section_number::formatNumber(e.desc)) == number) return h;
      }
    return SectionHandle::none();
  }
  // The master checked out and back in unchanged, as an editing run that saves at once
  // leaves it: its working copy follows it in the list.
  void makeWorkingCopy(ui::WxProjectFrame& frame) {
    const SectionHandle master = sectionNumbered(GetParam().master, texttype::kStructured);
    ASSERT_FALSE(master.isNone());
    std::string dataFile;
    ASSERT_EQ(store().extractSectionToTempFile(master, dataFile, 0), 0);
    SectionHandle copy;
    ASSERT_EQ(store().checkInSectionText(master, copy, 0, 0), 0);
    store().rebuildSectionLinks(slot);
    frame.core().viewers->refreshViewers(0, 0);
    ASSERT_FALSE(sectionNumbered(GetParam().master, texttype::kLinePair).isNone());
  }

  ui::WxMainFrame* main = nullptr;
  int slot = 0;
};

TEST_P(CrossReferenceReport, TheWorkingCopyOfAStructuredMasterIsCompiledWithItsCitations) {
  const Language& l = GetParam();
  ui::WxProjectFrame* frame = open();
  ASSERT_NE(frame, nullptr);

  // Only the native sections are compiled, and they cite nothing.
  report(*frame);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], l.nothing);
  EXPECT_EQ(shownReport(), "");

  makeWorkingCopy(*frame);
  boxes.shown.clear();
  report(*frame);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  const std::string text = shownReport();
  ASSERT_FALSE(text.empty());
  // The paragraph line of the working copy cites the section; the section is in the
  // project, so it is not listed as missing.
  EXPECT_NE(text.find(l.citedBy), std::string::npos) << text;
  EXPECT_NE(text.find(l.citedLine), std::string::npos) << text;
  EXPECT_EQ(text.find(l.missingHeading), std::string::npos) << text;
  // The master's own number in its header is no citation of itself.
  EXPECT_EQ(text.find(std::string(l.master) + "  cited by"), std::string::npos) << text;
  EXPECT_FALSE(saveWindowShot(main, std::string("cross-reference-working-copy-") + l.name).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, CrossReferenceReport,
    ::testing::Values(
        Language{"en", "-e", "ZEQPDemo.spp", "07 92 00", "04 20 00",
                 "There is nothing to report: no editable section of the project cites a section number.",
                 "04 20 00  cited by  07 92 00", "1 x  04 20 00", "Cited sections that are not in the project:"},
        Language{
            "fr", "-f", "PLWPDemo.spp", "06 10 00", "09 29 00",
            "Rien \xC3\xA0 signaler : aucune section \xC3\xA0 r\xC3\xA9viser du projet ne cite un num\xC3\xA9ro de " "section.",
            "09 29 00  cit\xC3\xA9 par  06 10 00", "1 x  09 29 00",
            "Sections cit\xC3\xA9" "es absentes du projet :"}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
