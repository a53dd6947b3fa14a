// A project exported twice through the project view's command in the running program, in
// each language: the export dialog driven as a user drives it, the folder chosen, the
// files checked; the second time the files are there and the question before replacing
// them is answered Yes. The export dialog and the folder picker are screenshot into
// build/test-artifacts/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/dirdlg.h>
#include <wx/radiobut.h>

#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/section_commands/section_export_commands.hpp"
#include "app/shell/application.hpp"
#include "app/shell/command_router.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/project_export.hpp"
#include "dialogs/wx_dir_select_dialog.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace fs = std::filesystem;
namespace pe = ui::project_export_ids;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* flag;
  const char* name;
  const char* nativeTitle;  // of the picker
  const char* exported;     // the summary after two files
  const char* replace;      // the question, without its path
};

// The picker of the run: the folder the test names, each opening kept.
struct ChosenFolder final : ui::FolderBrowser {
  bool browse(const char* title, const std::string& initial, std::string& chosen) override {
    opened.push_back({title ? title : "", initial});
    chosen = folder;
    return true;
  }
  std::string folder;
  std::vector<std::pair<std::string, std::string>> opened;
};

class ExportingSections : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~ExportingSections() override { settle(); }
  std::vector<std::string> namesIn(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  ChosenFolder picker;
};

INSTANTIATE_TEST_SUITE_P(Languages, ExportingSections,
                         ::testing::Values(Language{"-e", "en", "Select target folder for ZEQ-Edit/Tarn sections",
                                                    "2 section(s) exported.", "is there already. Replace"},
                                           Language{"-f", "fr", "Choisir le dossier cible des sections ZEQ-Edit/Tarn",
                                                    "2 section(s) exportée(s).", "existe déjà. Remplacer"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(ExportingSections, AProjectExportedTwiceIsReplacedAfterTheQuestion) {
  const Language& language = GetParam();
  const std::string project = makeProject("harbour.spp", 0, 0, [](ZEQPIO& store, int slot) {
    for (const char* number : {"011000", "033000"}) {
      SectionHandle h;
      EXPECT_EQ(store.addSectionWithText(slot, zeq::testing::description(number, "Work", state::kNormal),
                                         std::string("SECTION ") + number + "\r\nTHE WORK\r\n1.1 Text.\r\n", h, nullptr,
                                         nullptr),
                0);
    }
  });
  const fs::path out = scratch / "exported";
  fs::create_directories(out);
  picker.folder = out.string();
  ui::WxStartOptions o = options({language.flag, project}, false);
  o.folders = &picker;
  ASSERT_EQ(app().startUp(o), 0);
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(
      pumpUntil([&] { return main->IsShownOnScreen() && app().router()->update(cmd::kExportProjectNative).enabled; }));
  const std::string documents(app().context()->sysio()->prefs.exportFolderEditor.view());

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    boxes.shown.clear();
    boxes.answer.reset();
    if (round == 1) boxes.answer = ui::DialogShower::Answer::yes;
    bool dialogSeen = false;
    WhenModal steps([&](wxDialog* dialog) {
      dialogSeen = true;
      EXPECT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
      if (round == 0) {
        // No window manager keeps it above the project's window.
        dialog->Raise();
        EXPECT_FALSE(saveWindowShot(dialog, std::string("project_export-") + language.name).empty());
      }
      // Every native section, whatever its class.
      click(dialog, pe::kVariantSecond, wxEVT_RADIOBUTTON);
      click(dialog, wxID_OK, wxEVT_BUTTON);
    });
    ASSERT_TRUE(app().router()->run(cmd::kExportProjectNative));
    // The export ends with its message; nothing else comes after it.
    EXPECT_TRUE(pumpUntil([&] { return !boxes.shown.empty() && boxes.shown.back() == language.exported; }));
    EXPECT_TRUE(settle());
    EXPECT_TRUE(dialogSeen);
    EXPECT_EQ(namesIn(out), (std::vector<std::string>{"ES011000.mas", "ES033000.mas"}));
    ASSERT_EQ(picker.opened.size(), static_cast<std::size_t>(round + 1));
    EXPECT_EQ(picker.opened.back().first, language.nativeTitle);
    // The first opens at the default folder, the second where the first wrote.
    EXPECT_EQ(picker.opened.back().second, round == 0 ? documents : out.string() + "/");
    ASSERT_FALSE(boxes.shown.empty());
    EXPECT_EQ(boxes.shown.back(), language.exported);
    if (round == 1) {
      ASSERT_EQ(boxes.shown.size(), 2u);
      EXPECT_NE(boxes.shown.front().find(language.replace), std::string::npos) << boxes.shown.front();
    } else {
      EXPECT_EQ(boxes.shown.size(), 1u);
      // Something to replace next time.
      testing_support::writeFile(out / "ES011000.mas", "old");
    }
  }
  EXPECT_NE(testing_support::readFile(out / "ES011000.mas"), "old");
  EXPECT_NE(testing_support::readFile(out / "ES011000.mas").find("SECTION 011000"), std::string::npos);
}

TEST_P(ExportingSections, TheFolderPickerShowsItsTitle) {
  const Language& language = GetParam();
  ASSERT_EQ(start({language.flag}), 0);
  ui::WxMainFrame* main = app().mainFrame();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return main->IsShownOnScreen(); }));
  const std::string* title = app().bundle()->strings().text(ui::section_export_ids::kNativeFolderTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(*title, language.nativeTitle);
  // Folders to choose from, so that the picture shows the list filled.
  for (const char* folder : {"Native sections", "Word sections"}) fs::create_directories(scratch / folder);
  ui::WxFolderBrowser browser(main);
  std::string shownTitle;
  WhenModal steps([&](wxDialog* dialog) {
    EXPECT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    // No window manager keeps it above its owner.
    dialog->Raise();
    // The chooser has read the folder: the picture shows it listed.
    EXPECT_TRUE(pumpUntil([&] { return fileChooserRows(*dialog) >= 2; }));
    if (auto* shown = wxDynamicCast(dialog, wxDirDialog)) shownTitle = utf8(shown->GetMessage());
    EXPECT_FALSE(saveScreenShot(std::string("export_folder_picker-") + language.name).empty());
    dialog->EndModal(wxID_CANCEL);
  });
  std::string chosen;
  EXPECT_FALSE(browser.browse(title->c_str(), scratch.path(), chosen));
  EXPECT_TRUE(steps.ran());
  EXPECT_EQ(shownTitle, language.nativeTitle);
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace zeq::gui_testing
