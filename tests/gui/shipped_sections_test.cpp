// The shipped demonstration sections on the user's roads, in each language: every section
// file of the language (native and structured) added through Add Master Files… (the
// command and its file dialog) shows in the list with the number and title of its header
// and the header's date; one native section checked in after an editing run and one put
// into capitals by Titles in Upper Case… still show their number and title. Screenshots
// go to build/test-artifacts/.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/project_window/list_order.hpp"
#include "app/project_window/project_frame.hpp"
#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/section_commands/add_files.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"
#include "tools/section_editor/section_rows.hpp"

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Shipped {
  const char* file;    // below resources/data/demo/
  const char* number;  // as the list shows it
  const char* title;   // UTF-8
  const char* upper;   // the title in capitals
};

struct Language {
  const char* name;
  const char* flag;
  std::uint8_t language;
  std::vector<Shipped> files;
};

const Shipped* find(const Language& l, const char* number) {
  for (const Shipped& s : l.files)
    if (std::string(s.number) == number) return &s;
  return nullptr;
}

class ShippedSections : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ShippedSections() { shell::setCurrentShell(&shell); }
  ~ShippedSections() override {
    settle();
    shell::setCurrentShell(nullptr);
  }

  ZEQPIO& store() { return app().context()->store(); }
  ui::WxProjectList& list() { return *frame->listView()->list(); }
  // The row's text in a column; empty when no row shows the number.
  std::string shown(const std::string& number, int column) {
    const int row = listRowOf(list(), number);
    return row < 0 ? std::string() : utf8(list().shownText(row, column));
  }
  SectionHandle rowSection(const std::string& number) {
    const int row = listRowOf(list(), number);
    return row < 0 ? SectionHandle::none() : frame->core().viewers->rowKey(row).handleIn(slot);
  }
  // Each row of the language's files shows its number, the title given and the date.
  void expectListed(const char* when, const std::string& capitalsOf = "") {
    SCOPED_TRACE(when);
    for (const Shipped& s : GetParam().files) {
      SCOPED_TRACE(s.file);
      ASSERT_GE(listRowOf(list(), s.number), 0);
      EXPECT_EQ(shown(s.number, ui::kTitleColumn), s.number == capitalsOf ? s.upper : s.title);
      EXPECT_EQ(shown(s.number, ui::kHeaderDateColumn), "2006-06-30");
    }
  }
  // Add Master Files… with the one file chosen in its dialog.
  void addThroughTheDialog(const std::string& path) {
    WhenModal steps([&](wxDialog* shownDialog) {
      auto* dialog = dynamic_cast<wxFileDialog*>(shownDialog);
      ASSERT_NE(dialog, nullptr);
      // The chooser takes a path once it has read the folder; it is given again until it shows it.
      wxArrayString chosen;
      bool taken = false;
      for (int attempt = 0; attempt < 4 && !taken; ++attempt) {
        dialog->SetPath(wxString::FromUTF8(path.c_str()));
        taken = pumpUntil(
            [&] {
              chosen.clear();
              dialog->GetPaths(chosen);
              return chosen.size() == 1 && utf8(chosen[0]) == path;
            },
            5000);
      }
      EXPECT_TRUE(taken) << path << " chosen: " << (chosen.empty() ? std::string("nothing") : utf8(chosen[0]));
      dialog->EndModal(wxID_OK);
    });
    ASSERT_TRUE(app().router()->run(cmd::kAddFiles));
    EXPECT_TRUE(steps.ran());
  }
  // The section's editing run in the stand-in editor: one line added at the end, saved,
  // and the run ended; the list then stands for the new version.
  void editAndCheckIn(const std::string& number) {
    const SectionHandle before = rowSection(number);
    ASSERT_FALSE(before.isNone());
    std::string text;
    ASSERT_EQ(store().readSectionText(slot, store().recordFileOffset(before), nullptr, nullptr, text, nullptr, 0,
                                      nullptr, 0),
              0);
    section_editor::SectionRows rows;
    rows.load(text);
    testing_support::writeFile(
        scratch / "editor.script",
        "on execute /FILEOPEN\n  default\n  set-line " + std::to_string(rows.size() + 1) +
            " 1 .9  A line added in the editor.\n  report /DOSAVEEXIT\n  wait-ack\n" "  disconnect\n");
    ::setenv("ZEQ_SECTION_EDITOR_SCRIPT", (scratch / "editor.script").c_str(), 1);
    useStandInEditor("");
    doubleClickListRow(input, list(), listRowOf(list(), number));
    EXPECT_TRUE(pumpUntil([&] { return store().openSectionDocument(before) != nullptr; }, 30000));
    EXPECT_TRUE(pumpUntil([&] { return store().openSectionDocument(before) == nullptr; }, 60000));
    EXPECT_TRUE(pumpUntil([&] {
      const SectionHandle now = rowSection(number);
      return !now.isNone() && now != before;
    })) << "no new version of "
        << number << " in the list";
  }
  void selectRow(const std::string& number) {
    bool selected = false;
    for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
      clickListRow(input, list(), listRowOf(list(), number));
      selected = pumpUntil([&] {
        const SectionHandle h = frame->listView()->core()->filler->currentSection;
        return !h.isNone() && h == rowSection(number);
      });
    }
    ASSERT_TRUE(selected) << number;
  }
  void uppercase() {
    ui::WxMainFrame* main = app().mainFrame();
    WhenModal answer([&](wxDialog* d) { click(d, wxID_OK, wxEVT_BUTTON); });
    wxCommandEvent e(wxEVT_MENU, main->windowIdOf(cmd::kUppercaseTitles));
    main->ProcessWindowEvent(e);
    EXPECT_TRUE(answer.ran());
  }

  ui::WxProjectFrame* frame = nullptr;
  int slot = 0;
  testing_support::EnvGuard env{"ZEQ_SECTION_EDITOR_SCRIPT"};
  wxUIActionSimulator input;
};

TEST_P(ShippedSections, AddMasterFilesReadsNumberTitleAndDateAndTheyStayThroughACheckInAndCapitals) {
  const Language& l = GetParam();
  const std::string path = makeProject("shipped.spp", 0, 0, [&l](ZEQPIO& s, int made) {
    s.slot(made).header->language = l.language;
    s.slot(made).headerDirty = 1;
  });
  frame = startInProjectWindow({l.flag, path});
  ASSERT_NE(frame, nullptr);
  slot = frame->listView()->core()->slot();
  store().slot(slot).autoSave = 1;

  for (const Shipped& s : l.files) addThroughTheDialog(std::string(ZEQ_DEMO_SOURCE_DIR) + "/" + s.file);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  expectListed("added");
  EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("shipped-sections-added-") + l.name).empty());

  editAndCheckIn("03 30 00");
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  expectListed("after the check-in");

  selectRow("01 10 00");
  uppercase();
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  ASSERT_NE(find(l, "01 10 00"), nullptr);
  expectListed("after the capitals", "01 10 00");
  EXPECT_EQ(codepage::cp1252ToUtf8(store().getSectionRecord(rowSection("01 10 00"))->desc.title.view()),
            find(l, "01 10 00")->upper);
  EXPECT_FALSE(saveWindowShot(app().mainFrame(), std::string("shipped-sections-checked-in-") + l.name).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ShippedSections,
    ::testing::Values(
        Language{"en",
                 "-e",
                 0,
                 {{"011000.mas", "01 10 00", "Summary of Work", "SUMMARY OF WORK"},
                  {"033000.mas", "03 30 00", "Cast-in-Place Concrete", "CAST-IN-PLACE CONCRETE"},
                  {"042000.mas", "04 20 00", "Unit Masonry", "UNIT MASONRY"},
                  {"079200.sgm", "07 92 00", "Joint Sealants", "JOINT SEALANTS"},
                  {"092900.mas", "09 29 00", "Gypsum Board", "GYPSUM BOARD"},
                  {"15400.mas", "15400", "Plumbing Fixtures", "PLUMBING FIXTURES"}}},
        Language{
            "fr",
            "-f",
            1,
            {{"fr/011000.mas", "01 10 00", "R\xC3\xA9sum\xC3\xA9 des travaux", "R\xC3\x89SUM\xC3\x89 DES TRAVAUX"},
             {"fr/033000.mas", "03 30 00", "B\xC3\xA9ton coul\xC3\xA9 en place", "B\xC3\x89TON COUL\xC3\x89 EN PLACE"},
             {"fr/061000.sgm", "06 10 00", "Charpenterie", "CHARPENTERIE"},
             {"fr/092900.mas", "09 29 00", "Panneaux de gypse", "PANNEAUX DE GYPSE"}}}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
