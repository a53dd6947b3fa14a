// The three renumbering commands as the user gives them, in each language, against the
// cross-walk the build made (build/data/SectXref.mdb): Renumber to the New Edition on the
// section of the old number, Renumber All Sections, and Convert Section Numbers in a Text
// File. The project holds the demonstration's Gypsum Board and Plumbing Fixtures (15400,
// the old number), whose items cite the old numbers of Gypsum Board and Unit Masonry.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

#ifndef ZEQ_FIXTURES_DIR
#define ZEQ_FIXTURES_DIR "tests/fixtures"
#endif

namespace zeq::gui_testing {
namespace {

using namespace cmd;

struct Language {
  const char* name;
  const char* flag;
  std::uint8_t language;  // of the interface and of the project
  const char* folder;     // of the fixture sections
  const char* plumbing;   // the section titles
  const char* gypsum;
  const char* newPlumbing;        // the new title of 15400 in the project's language
  const char* reportHeading;      // string 187
  const char* renumberedCount;    // string 185 for one section
  const char* nothingToRenumber;  // the start of message 1179
  const char* wantSpaces;         // string 3704
  const char* notFound;           // string 3705 for 09990
  const char* converted;          // string 3706 for 2 numbers on 2 lines
};

const char hardSpace = '\xB0';

class RenumberingCommands : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // The text viewer's file is handed to the recording shell, not opened.
  RenumberingCommands() { shell::setCurrentShell(&shell); }
  ~RenumberingCommands() override {
    settle();
    shell::setCurrentShell(nullptr);
  }

  // The project, made as the program makes one in the language of the run.
  std::string makeDemoProject() {
    const Language& l = GetParam();
    const std::string path = scratch / "demo.spp";
    ZEQPIO store;
    int made = 0;
    EXPECT_EQ(store.createProjectSlot(0, made, l.language, 0, path, true), 0);
    const struct {
      const char* number;
      const char* title;
    } sections[] = {{"092900", l.gypsum}, {"15400", l.plumbing}};
    for (const auto& s : sections) {
      SectionDescription d;
      if (std::string_view(s.number).size() == 6)
        section_number::parseNumber(d, s.number);
      else
        section_number::setShortNumber(d, s.number);
      d.setTitle(codepage::utf8ToCp1252(s.title));
      const std::vector<std::uint8_t> bytes =
          testing_support::readBytes(std::string(ZEQ_FIXTURES_DIR) + "/renumbering/" + l.folder + s.number + ".mas");
      SectionHandle h;
      EXPECT_EQ(store.addSectionWithText(made, d, std::string(bytes.begin(), bytes.end()), h, nullptr, nullptr), 0);
    }
    EXPECT_EQ(store.closeProject(made), 0);
    return path;
  }

  ui::WxProjectFrame* open() {
    ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeDemoProject()});
    main = app().mainFrame();
    if (frame) slot = frame->listView()->core()->slot();
    return frame;
  }
  ZEQPIO& store() { return app().context()->store(); }

  // The user clicks the row of the section and gives the command from the menus.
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
  void command(ui::WxProjectFrame& frame, int id) {
    frame.GetMenuBar()->UpdateMenus();
    if (wxMenuItem* item = frame.GetMenuBar()->FindItem(main->windowIdOf(id))) {
      EXPECT_TRUE(item->IsEnabled()) << id;
    }
    wxCommandEvent e(wxEVT_MENU, main->windowIdOf(id));
    main->ProcessWindowEvent(e);
  }
  std::string numberOf(SectionHandle h) {
    return codepage::cp437ToUtf8(section_number::formatNumber(store().getSectionRecord(h)->desc));
  }
  // The stored text of the live section of that number (as the list shows it).
  std::string textOf(const std::string& number) {
    const DivisionTable& t = *store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[static_cast<std::size_t>(d - 1)]->count; ++s) {
        const SectionHandle h = SectionHandle::make(slot, d, s);
        const SectionEntry& e = *store().getSectionRecord(h);
        if (e.isRetired() || e.edit.isSet() || numberOf(h) != number) continue;
        if (store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0) != 0) continue;
        const SectionTextOut* out = store().getLoadedSectionText(h);
        std::string text = out && out->inMemory() ? out->text() : std::string();
        store().releaseSectionText(h);
        return text;
      }
    return {};
  }
  // The file the text viewer was handed last.
  std::string shownFile() const {
    for (auto r = shell.runs.rbegin(); r != shell.runs.rend(); ++r)
      if (r->first == "execute open" && !r->second.empty()) return r->second[0];
    return {};
  }
  std::string allShown() const {
    std::string all;
    for (const std::string& s : boxes.shown) all += s + "\n---\n";
    return all;
  }

  // Gypsum Board's and Unit Masonry's new numbers stand in Plumbing Fixtures' items.
  void expectCitationsRenumbered(const std::string& text) {
    const std::string gypsum = std::string("Section 09") + hardSpace + "29" + hardSpace + "00";
    const std::string masonry = std::string("[Section 04") + hardSpace + "20" + hardSpace + "00";
    EXPECT_NE(text.find(gypsum), std::string::npos) << text;
    EXPECT_NE(text.find(masonry), std::string::npos) << text;
    EXPECT_EQ(text.find("09250"), std::string::npos) << text;
    EXPECT_EQ(text.find("04200"), std::string::npos) << text;
    EXPECT_NE(text.find("Section 22 40 00"), std::string::npos) << "the header's number: " << text;
  }

  ui::WxMainFrame* main = nullptr;
  int slot = 0;
  wxUIActionSimulator input;
};

TEST_P(RenumberingCommands, RenumberToTheNewEditionRenumbersTheSectionAndWhatItCites) {
  const Language& l = GetParam();
  ui::WxProjectFrame* frame = open();
  ASSERT_NE(frame, nullptr);
  ui::WxProjectList& list = *frame->listView()->list();
  selectRow(*frame, "15400");
  command(*frame, kRenumberSection);

  // The report of the one section, in a box captioned with its old number.
  ASSERT_EQ(boxes.shown.size(), 1u) << allShown();
  EXPECT_EQ(boxes.captions[0], "Section 15400");
  const std::string report = boxes.shown[0];
  EXPECT_NE(report.find("22 40 00"), std::string::npos) << report;
  EXPECT_NE(report.find("09 29 00"), std::string::npos) << report;
  EXPECT_NE(report.find("04 20 00"), std::string::npos) << report;
  EXPECT_NE(report.find(l.newPlumbing), std::string::npos) << report;

  // The list shows the new number in the old one's place.
  EXPECT_TRUE(pumpUntil([&] { return listRowOf(list, "22 40 00") >= 0; }));
  EXPECT_LT(listRowOf(list, "15400"), 0);
  EXPECT_GE(listRowOf(list, "09 29 00"), 0);
  expectCitationsRenumbered(textOf("22 40 00"));
  EXPECT_FALSE(saveWindowShot(main, std::string("renumber-section-") + l.name).empty());

  // A section with a six-digit number is not renumbered again.
  boxes.shown.clear();
  selectRow(*frame, "22 40 00");
  command(*frame, kRenumberSection);
  ASSERT_EQ(boxes.shown.size(), 1u) << allShown();
  EXPECT_NE(boxes.shown[0].find("six"), std::string::npos) << boxes.shown[0];
}

TEST_P(RenumberingCommands, RenumberAllSectionsShowsTheRunsReportAndThenHasNothingLeft) {
  const Language& l = GetParam();
  ui::WxProjectFrame* frame = open();
  ASSERT_NE(frame, nullptr);
  ui::WxProjectList& list = *frame->listView()->list();
  command(*frame, kRenumberProject);

  // The report goes to the text viewer: the heading, the count and the section's block.
  const std::string file = shownFile();
  ASSERT_FALSE(file.empty()) << allShown();
  const std::string report = testing_support::readFile(file);
  EXPECT_NE(report.find(l.reportHeading), std::string::npos) << report;
  EXPECT_NE(report.find(l.renumberedCount), std::string::npos) << report;
  EXPECT_NE(report.find("15400"), std::string::npos) << report;
  EXPECT_NE(report.find("22 40 00"), std::string::npos) << report;
  EXPECT_NE(report.find("09 29 00"), std::string::npos) << report;
  EXPECT_TRUE(boxes.shown.empty()) << allShown();
  EXPECT_TRUE(pumpUntil([&] { return listRowOf(list, "22 40 00") >= 0; }));
  EXPECT_LT(listRowOf(list, "15400"), 0);
  expectCitationsRenumbered(textOf("22 40 00"));

  // Run again: every section has its six-digit number.
  command(*frame, kRenumberProject);
  ASSERT_EQ(boxes.shown.size(), 1u) << allShown();
  EXPECT_EQ(boxes.shown[0].rfind(l.nothingToRenumber, 0), 0u) << boxes.shown[0];
}

TEST_P(RenumberingCommands, ConvertSectionNumbersRewritesATextFileAndKeepsItsBackup) {
  const Language& l = GetParam();
  ui::WxProjectFrame* frame = open();
  ASSERT_NE(frame, nullptr);
  const std::string path = scratch / "numbers.txt";
  const std::string original = "Plumbing: Section 15400 and boards: Section 09250 here.\r\nUnknown: 09990 here.\r\n";
  testing_support::writeFile(path, original);
  boxes.openAnswer = path;
  boxes.answer = RecordingBoxes::Answer::yes;  // the blanks kept
  command(*frame, kConvertNumbersInFile);

  ASSERT_EQ(boxes.openPrompts.size(), 1u);
  EXPECT_EQ(testing_support::readFile(path),
            "Plumbing: Section 22 40 00 and boards: Section 09 29 00 here.\r\nUnknown: 09990 here.\r\n");
  EXPECT_EQ(testing_support::readFile(path + ".bak"), original);
  // Asked, told of the one number the table does not know, then the count.
  EXPECT_EQ(boxes.shown, (std::vector<std::string>{l.wantSpaces, l.notFound, l.converted})) << allShown();
  // The project is not touched.
  EXPECT_GE(listRowOf(*frame->listView()->list(), "15400"), 0);
  EXPECT_FALSE(app().documents()->projectDocuments().at(0)->IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RenumberingCommands,
    ::testing::Values(Language{"en", "-e", 0, "", "Plumbing Fixtures", "Gypsum Board", "Plumbing Fixtures",
                               "Project renumbering to the 2004 numbering", "Sections renumbered: 1",
                               "No section of this project needs renumbering", "Want spaces in new section numbers?",
                               "Section number '09990' not found.", "Converted 2 section numbers on 2 lines."},
                      Language{"fr", "-f", 1, "fr/", "Appareils de plomberie", "Panneaux de gypse",
                               "Appareils sanitaires",
                               "Renum\xC3\xA9rotation du projet selon la num\xC3\xA9rotation 2004",
                               "Sections renum\xC3\xA9rot\xC3\xA9" "es : 1",
                               "Aucune section de ce projet n'est \xC3\xA0 renum\xC3\xA9roter",
                               "Voulez-vous des espaces dans les nouveaux num\xC3\xA9ros de section ?",
                               "Num\xC3\xA9ro de section \xC2\xAB 09990 \xC2\xBB introuvable.",
                               "2 num\xC3\xA9ros de section convertis sur 2 lignes."}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
