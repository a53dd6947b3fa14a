// Word documents exported through the project window's menus, in each language, as the
// user exports them: Section > Export > For Word… on the selected section, then Project >
// Export the Project > For Word… through its dialog. The documents are then opened in
// LibreOffice headless and laid out as pages: the section's words are there and each
// line of the page header stays one line.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <wx/radiobut.h>

#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/section_commands/section_export_commands.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/project_export.hpp"
#include "dialogs/wx_dir_select_dialog.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/libreoffice.hpp"

namespace zeq::gui_testing {
namespace {

namespace fs = std::filesystem;

struct Language {
  const char* flag;
  const char* name;
  // The menu path of each command: top menu, submenu, item, as the bundle names them.
  std::vector<std::string> sectionPath;
  std::vector<std::string> projectPath;
  const char* projectExported;
};

// The folder picker of the run: the folder the test names at the time.
struct ChosenFolder final : ui::FolderBrowser {
  bool browse(const char*, const std::string&, std::string& chosen) override {
    chosen = folder;
    ++opened;
    return true;
  }
  std::string folder;
  int opened = 0;
};

std::string line(const std::string& text) { return std::string(1, '\0') + text + "\r\n"; }

// A header line of 72 columns: left part at column 1, middle at 27, right part up to 72.
std::string headerLine(const std::string& left, const std::string& middle, const std::string& right) {
  std::string l = left;
  l.resize(26, ' ');
  l += middle;
  l.resize(72 - right.size(), ' ');
  return l + right;
}

// A native section as the store keeps one: its format line, a header of three full lines
// and its body.
std::string sectionText(const std::string& number, const std::string& title) {
  return zeq::testing::defaultFormatLineText() + line(headerLine("HARBOUR OFFICES", title, "Section " + number)) +
         line(headerLine("TENDER DOCUMENTS", "", "Page  1")) + line(headerLine("ZEQ EDITION 1", "", "2026/12/15")) +
         line("") + line("PART 1 - GENERAL") + line("") + std::string(1, '\x01') + ".1  Work of section " + number +
         ".\r\n";
}

class WordExport : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~WordExport() override { settle(); }

  ChosenFolder picker;
};

INSTANTIATE_TEST_SUITE_P(Languages, WordExport,
                         ::testing::Values(Language{"-e",
                                                    "en",
                                                    {"Section", "Export", "For Word\u2026"},
                                                    {"Project", "Export the Project", "For Word\u2026"},
                                                    "2 section(s) exported."},
                                           Language{"-f",
                                                    "fr",
                                                    {"Section", "Exporter", "Pour Word\u2026"},
                                                    {"Projet", "Exporter le projet", "Pour Word\u2026"},
                                                    "2 section(s) export\u00e9e(s)."}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(WordExport, ASectionAndTheProjectForWordOpenInLibreOfficeWithTheirHeaderLinesWhole) {
  const Language& language = GetParam();
  const std::string project = makeProject("harbour.spp", 0, 0, [](ZEQPIO& store, int slot) {
    for (const auto& [number, shown, title] :
         {std::tuple{"011000", "01 10 00", "SUMMARY OF WORK"}, std::tuple{"033000", "03 30 00", "CAST CONCRETE"}}) {
      SectionHandle h;
      EXPECT_EQ(store.addSectionWithText(slot, zeq::testing::description(number, title, state::kNormal),
                                         sectionText(shown, title), h, nullptr, nullptr),
                0);
    }
  });
  const fs::path words = scratch / "words";
  fs::create_directories(words / "section");
  fs::create_directories(words / "project");
  ui::WxStartOptions o = options({language.flag, project}, false);
  o.folders = &picker;
  ASSERT_EQ(app().startUp(o), 0);
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_NE(main, nullptr);
  ui::WxProjectFrame* frame = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    frame = ui::WxProjectFrame::activeIn(main);
    return frame && frame->IsShownOnScreen() && frame->listView() && frame->listView()->list() &&
           listRowOf(*frame->listView()->list(), "01 10 00") >= 0;
  }));

  // Section > Export > For Word… on the selected section.
  ui::WxProjectList& list = *frame->listView()->list();
  const int row = listRowOf(list, "01 10 00");
  list.setRowSelected(row, true);
  ASSERT_EQ(frame->listView()->core()->selectRow(row, ui::CVantorqPView::kLeftClick), 1);
  picker.folder = (words / "section").string();
  ASSERT_TRUE(runFromMenu(*frame, cmd::kExportForWord, language.sectionPath));
  const fs::path sectionDocument = words / "section" / "ES011000.rtf";
  ASSERT_TRUE(fs::exists(sectionDocument)) << (boxes.shown.empty() ? "no message" : boxes.shown.back());
  ASSERT_FALSE(boxes.shown.empty());
  const std::string* exported = app().bundle()->strings().text(ui::section_export_ids::kSectionExported);
  ASSERT_NE(exported, nullptr);
  EXPECT_EQ(boxes.shown.back().rfind(exported->substr(0, exported->find("%1")), 0), 0u) << boxes.shown.back();
  EXPECT_NE(boxes.shown.back().find("ES011000.rtf"), std::string::npos) << boxes.shown.back();

  // Project > Export the Project > For Word…, every native section.
  picker.folder = (words / "project").string();
  {
    WhenModal steps([&](wxDialog* dialog) {
      EXPECT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
      click(dialog, ui::project_export_ids::kVariantSecond, wxEVT_RADIOBUTTON);
      click(dialog, wxID_OK, wxEVT_BUTTON);
    });
    ASSERT_TRUE(runFromMenu(*frame, cmd::kExportProjectWord, language.projectPath));
    EXPECT_TRUE(steps.ran());
  }
  ASSERT_TRUE(fs::exists(words / "project" / "ES011000.rtf"));
  ASSERT_TRUE(fs::exists(words / "project" / "ES033000.rtf"));
  EXPECT_EQ(boxes.shown.back(), language.projectExported);
  EXPECT_EQ(picker.opened, 2);

  // Read back by LibreOffice, laid out as pages: the three documents in one start (the
  // section's under a name of its own), with a profile kept between runs.
  const std::string soffice = testing_support::findOnPath("soffice");
  if (soffice.empty()) GTEST_SKIP() << "soffice (LibreOffice) is not on PATH: run scripts/setup to install it";
  const fs::path pdfs = scratch / "pdf";
  fs::create_directories(pdfs);
  fs::copy_file(sectionDocument, scratch / "section-ES011000.rtf");
  const std::vector<std::string> documents = {scratch / "section-ES011000.rtf",
                                              (words / "project" / "ES011000.rtf").string(),
                                              (words / "project" / "ES033000.rtf").string()};
  ASSERT_EQ(testing_support::convertWithLibreOffice(soffice, documents, "pdf", pdfs.string(),
                                                    artifactsFolder() + "/libreoffice-profile"),
            "");
  struct Read {
    fs::path pdf;
    const char* number;
    const char* title;
  };
  for (const Read& r : {Read{pdfs / "section-ES011000.pdf", "01 10 00", "SUMMARY OF WORK"},
                        Read{pdfs / "ES011000.pdf", "01 10 00", "SUMMARY OF WORK"},
                        Read{pdfs / "ES033000.pdf", "03 30 00", "CAST CONCRETE"}}) {
    SCOPED_TRACE(r.pdf.string());
    std::string error;
    const std::string text = testing_support::pdfLayoutText(r.pdf.string(), error);
    ASSERT_FALSE(text.empty()) << error;
    const std::vector<std::string> lines = testing_support::squeezedLines(text);
    const auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has(std::string("HARBOUR OFFICES ") + r.title + " Section " + r.number)) << text;
    EXPECT_TRUE(has("TENDER DOCUMENTS Page 1")) << text;
    EXPECT_TRUE(has("ZEQ EDITION 1 2026/12/15")) << text;
    EXPECT_NE(text.find(std::string("Work of section ") + r.number + "."), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace zeq::gui_testing
