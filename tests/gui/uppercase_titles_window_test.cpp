// Titles in Upper Case… as the user gives it, in each language: on a section whose titles
// are in capitals already it leaves the section alone (no new version, the project not
// changed) and says so; on one with titles to capitalise it checks the new version in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"
#include "text/uppercase_titles.hpp"

#ifndef ZEQ_FIXTURES_DIR
#define ZEQ_FIXTURES_DIR "tests/fixtures"
#endif

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* name;
  const char* flag;
  std::uint8_t language;
  const char* folder;     // of the fixture sections
  const char* unchanged;  // message 3700 for "%1"
};

class UppercaseTitlesWindow : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~UppercaseTitlesWindow() override { settle(); }

  static std::string fixture(const std::string& name) {
    const std::vector<std::uint8_t> bytes = testing_support::readBytes(std::string(ZEQ_FIXTURES_DIR) + "/" + name);
    return std::string(bytes.begin(), bytes.end());
  }
  // 09 29 00 put into capitals by an earlier run and saved; 01 10 00 written in capitals
  // from the start; 15400 with titles to capitalise.
  std::string makeProject() {
    const Language& l = GetParam();
    const std::string path = scratch / "upper.spp";
    ZEQPIO store;
    int made = 0;
    EXPECT_EQ(store.createProjectSlot(0, made, l.language, 0, path, true), 0);
    const struct {
      const char* number;
      std::string text;
    } sections[] = {{"092900", fixture(std::string("renumbering/") + l.folder + "092900.mas")},
                    {"011000", fixture("store/011000.mas")},
                    {"15400", fixture(std::string("renumbering/") + l.folder + "15400.mas")}};
    for (const auto& s : sections) {
      SectionDescription d;
      if (std::string_view(s.number).size() == 6)
        section_number::parseNumber(d, s.number);
      else
        section_number::setShortNumber(d, s.number);
      d.setTitle("Title");
      SectionHandle h;
      EXPECT_EQ(store.addSectionWithText(made, d, s.text, h, nullptr, nullptr), 0);
      if (std::string_view(s.number) == "092900") {
        bool changed = false;
        EXPECT_EQ(uppercaseSectionTitles(store, h, uppercase_scope::kHeaderAndBody, &changed), 0);
        EXPECT_TRUE(changed);
      }
    }
    EXPECT_EQ(store.closeProject(made), 0);
    return path;
  }

  ZEQPIO& store() { return app().context()->store(); }
  int entries() {
    int n = 0;
    const DivisionTable& t = *store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d) n += t.records[static_cast<std::size_t>(d - 1)]->count;
    return n;
  }
  std::string numberOf(SectionHandle h) {
    return codepage::cp437ToUtf8(section_number::formatNumber(store().getSectionRecord(h)->desc));
  }
  void selectRow(ui::WxProjectFrame& frame, const std::string& number) {
    ui::WxProjectList& list = *frame.listView()->list();
    const int row = listRowOf(list, number);
    ASSERT_GE(row, 0) << number;
    // A click that lands while the window is still settling is clicked again.
    bool selected = false;
    for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
      clickListRow(input, list, row);
      selected = pumpUntil([&] {
        const SectionHandle h = frame.listView()->core()->filler->currentSection;
        return !h.isNone() && numberOf(h) == number;
      });
    }
    ASSERT_TRUE(selected) << number;
  }
  // Titles in Upper Case… from the menu, its dialog answered with OK on the first choice.
  void uppercase(ui::WxProjectFrame& frame, const std::string& shot) {
    frame.GetMenuBar()->UpdateMenus();
    wxMenuItem* item = frame.GetMenuBar()->FindItem(main->windowIdOf(cmd::kUppercaseTitles));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsEnabled());
    WhenModal answer([&](wxDialog* d) {
      if (!shot.empty()) {
        EXPECT_FALSE(saveWindowShot(d, shot).empty());
      }
      click(d, wxID_OK, wxEVT_BUTTON);
    });
    wxCommandEvent e(wxEVT_MENU, main->windowIdOf(cmd::kUppercaseTitles));
    main->ProcessWindowEvent(e);
    EXPECT_TRUE(answer.ran());
  }
  bool projectModified() { return app().documents()->projectDocuments().at(0)->IsModified(); }

  ui::WxMainFrame* main = nullptr;
  int slot = 0;
  wxUIActionSimulator input;
};

TEST_P(UppercaseTitlesWindow, TitlesInCapitalsAlreadyLeaveTheSectionAloneAndAreToldSo) {
  const Language& l = GetParam();
  ui::WxProjectFrame* frame = startInProjectWindow({l.flag, makeProject()});
  ASSERT_NE(frame, nullptr);
  main = app().mainFrame();
  slot = frame->listView()->core()->slot();
  const int before = entries();
  const int changeState = store().getProjectChangeState(slot);
  ASSERT_FALSE(projectModified());

  for (const char* number : {"09 29 00", "01 10 00"}) {
    SCOPED_TRACE(number);
    boxes.shown.clear();
    selectRow(*frame, number);
    const SectionHandle h = frame->listView()->core()->filler->currentSection;
    const SectionEntry entry = *store().getSectionRecord(h);
    uppercase(*frame, std::string("uppercase-titles-dialog-") + l.name);
    ASSERT_EQ(boxes.shown.size(), 1u);
    std::string told = l.unchanged;
    told.replace(told.find("%1"), 2, number);
    EXPECT_EQ(boxes.shown[0], told);
    // No new version: the same entry, as it was; nothing to save.
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(*store().getSectionRecord(h) == entry);
    EXPECT_EQ(store().getLoadedSectionText(h), nullptr) << "the text was left out";
    EXPECT_EQ(store().getProjectChangeState(slot), changeState);
    EXPECT_FALSE(projectModified());
  }
  EXPECT_FALSE(saveWindowShot(main, std::string("uppercase-titles-unchanged-") + l.name).empty());

  // Titles to put into capitals: a new version, and nothing said.
  boxes.shown.clear();
  selectRow(*frame, "15400");
  uppercase(*frame, "");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  EXPECT_EQ(entries(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, UppercaseTitlesWindow,
    ::testing::Values(
        Language{
            "en", "-e", 0, "",
            "Section %1: the chosen titles are in capitals already. Nothing was changed, and no new version was " "stored."},
        Language{
            "fr", "-f", 1, "fr/",
            "Section %1 : les titres choisis sont d\xC3\xA9j\xC3\xA0 en majuscules. Rien n'a \xC3\xA9t\xC3\xA9 " "modifi\xC3\xA9 et aucune nouvelle version n'a \xC3\xA9t\xC3\xA9 enregistr\xC3\xA9" "e."}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
