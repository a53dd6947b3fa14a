// The system preference sheet and the preference dialogs on the screen, in English and
// French: the sheet's title and buttons, its five pages with nothing cut, controls
// toggled and OK applying them to a fixture block with the messages sent, Cancel keeping
// it; the upper-case titles choice and the reset confirmation. Screenshots of each page
// and dialog go to build/test-artifacts/.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "app/shell/application.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/wx_preference_dialogs.hpp"
#include "platform/messages/message_bus.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* flag;
  int interfaceLanguage;
  const char* title;
  const char* cancel;
  const char* firstTab;
  const char* name;
};

struct Notices final : UserNotices {
  void information(int id, const std::vector<std::string>&) override { ids.push_back(id); }
  void notice(int id, const std::vector<std::string>&, NoticeIcon) override { ids.push_back(id); }
  void warning(const std::string&, const std::string&, NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
  std::vector<int> ids;
};

class SystemPreferenceSheet : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    ASSERT_EQ(start({GetParam().flag}), 0);
    frame = app().mainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
    // The main window settles first, so the windows shown after it stay above it.
    EXPECT_TRUE(settle());
    EXPECT_TRUE(drawn());
    prefs.setDefaults("/home/u/");
    prefs.interfaceLanguage = GetParam().interfaceLanguage;
    parts.bundle = app().bundle();
    bus.setHandler(messages::kProjectSettingChanged, [this](const messages::Message&) {
      ++refreshes;
      return std::intptr_t{0};
    });
  }
  ui::PreferenceSheetServices services() {
    ui::PreferenceSheetServices s;
    s.prefs = &prefs;
    s.notices = &notices;
    s.bus = &bus;
    s.checkSystemDefaults = [] { return 0; };
    return s;
  }
  // Every label of the window shows its whole text, and none is empty.
  static void expectLabelsWhole(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
      if (!child->IsShown()) continue;
      if (dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child) ||
          dynamic_cast<wxStaticText*>(child)) {
        SCOPED_TRACE(utf8(child->GetLabel()));
        EXPECT_FALSE(child->GetLabel().empty()) << child->GetId();
        EXPECT_GE(child->GetSize().x, child->GetBestSize().x) << child->GetId();
      }
      expectLabelsWhole(child);
    }
  }

  ui::WxMainFrame* frame = nullptr;
  SystemPreferences prefs;
  Notices notices;
  messages::MessageBus bus;
  int refreshes = 0;
  ui::PreferenceWindowParts parts;
};

TEST_P(SystemPreferenceSheet, TheSheetShowsItsPagesAndOkAppliesWhatWasToggled) {
  const Language& language = GetParam();
  prefs.DefaultNewProjectHeaderLayout = 0;
  ui::SystemPropertySheet core(services());
  ui::WxSystemPropertySheet sheet(frame, core, parts);
  sheet.Show();
  ASSERT_TRUE(pumpUntil([&] { return sheet.IsShownOnScreen(); }));
  EXPECT_EQ(utf8(sheet.GetTitle()), language.title);
  ASSERT_NE(sheet.FindWindow(wxID_CANCEL), nullptr);
  ASSERT_NE(sheet.FindWindow(wxID_HELP), nullptr);
  EXPECT_EQ(sheet.FindWindow(wxID_APPLY), nullptr);
  // OK as the program's other dialogs and boxes say it, whatever the toolkit's word.
  ASSERT_NE(sheet.FindWindow(wxID_OK), nullptr);
  EXPECT_EQ(utf8(wxStripMenuCodes(sheet.FindWindow(wxID_OK)->GetLabel())), "OK");
  // With a French interface the toolkit's own labels are replaced.
  if (language.interfaceLanguage == 1) {
    EXPECT_EQ(utf8(sheet.FindWindow(wxID_CANCEL)->GetLabel()), language.cancel);
    EXPECT_EQ(utf8(sheet.FindWindow(wxID_HELP)->GetLabel()), "Aide");
  }
  ASSERT_EQ(sheet.GetBookCtrl()->GetPageCount(), 5u);
  EXPECT_EQ(utf8(sheet.GetBookCtrl()->GetPageText(0)), language.firstTab);
  // No data source: the third way of taking settings is not offered.
  EXPECT_FALSE(sheet.page(0)->radioButton(1247)->IsEnabled());
  // A stored 0 turns on no button of the new-project layout.
  EXPECT_FALSE(sheet.page(1)->radioButton(1088)->GetValue());
  EXPECT_FALSE(sheet.page(1)->radioButton(1089)->GetValue());
  // Beside the Word choice: what that road shows, and that it stores nothing back.
  wxWindow* wordNote = sheet.page(1)->FindWindow(3178);
  ASSERT_NE(wordNote, nullptr);
  EXPECT_EQ(utf8(wordNote->GetLabel())
                .rfind(language.interfaceLanguage == 1 ? "Un nouveau document LibreOffice"
                                                       : "A new LibreOffice Writer document",
                       0),
            0u)
      << utf8(wordNote->GetLabel());

  const char* names[] = {"system", "project", "list_tree", "viewer", "editor"};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    sheet.GetBookCtrl()->SetSelection(i);
    ASSERT_TRUE(pumpUntil([&] { return sheet.GetBookCtrl()->GetSelection() == static_cast<int>(i); }));
    // Once the toolkit has laid the page out.
    pumpUntilPasses([&] { expectLabelsWhole(sheet.page(i)); });
    EXPECT_FALSE(saveWindowShot(&sheet, std::string("system_sheet_") + names[i] + "_" + language.name).empty());
  }

  // Toggle a list preference, 1021 (not written back) and the new layout; then OK.
  wxCheckBox* structured = sheet.page(2)->checkBox(1025);
  structured->SetValue(!structured->GetValue());
  sheet.page(2)->checkBox(1021)->SetValue(!sheet.page(2)->checkBox(1021)->GetValue());
  sheet.page(1)->radioButton(1089)->SetValue(true);
  sheet.page(0)->checkBox(1018)->SetValue(true);
  const int allow = prefs.AllowChanges2Imported;
  const int structuredBefore = prefs.ViewStructuredSections;
  sheet.onOk();
  EXPECT_EQ(sheet.GetReturnCode(), wxID_OK);
  EXPECT_EQ(prefs.ViewStructuredSections, structuredBefore == 0 ? 1 : 0);
  EXPECT_EQ(prefs.AllowChanges2Imported, allow);
  EXPECT_EQ(prefs.DefaultNewProjectHeaderLayout, 2);
  EXPECT_EQ(prefs.AutoSaveSectionEdits, 1);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(notices.ids, std::vector<int>{ui::sheet_ids::kAutoSaveOnWithoutProjectString});
}

TEST_P(SystemPreferenceSheet, CancelKeepsTheBlock) {
  const SystemPreferences before = prefs;
  ui::SystemPropertySheet core(services());
  ui::WxSystemPropertySheet sheet(frame, core, parts);
  sheet.Show();
  ASSERT_TRUE(pumpUntil([&] { return sheet.IsShownOnScreen(); }));
  sheet.page(2)->checkBox(1018)->SetValue(!sheet.page(2)->checkBox(1018)->GetValue());
  sheet.onCancel();
  EXPECT_EQ(sheet.GetReturnCode(), wxID_CANCEL);
  EXPECT_TRUE(prefs == before);
  EXPECT_EQ(refreshes, 0);
}

TEST_P(SystemPreferenceSheet, TheUpperCaseChoiceAndTheResetShowTheirTexts) {
  const Language& language = GetParam();
  ui::Titles2Uppercase choice(0);
  ui::WxTitles2UppercaseDialog dialog(frame, choice, parts);
  dialog.Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog.IsShownOnScreen(); }));
  EXPECT_TRUE(dialog.option(0)->GetValue());
  pumpUntilPasses([&] { expectLabelsWhole(&dialog); });
  EXPECT_FALSE(saveWindowShot(&dialog, std::string("titles_uppercase_") + language.name).empty());
  dialog.option(2)->SetValue(true);
  dialog.onOk();
  EXPECT_EQ(choice.choice, 2);

  ui::WxSysPrefsResetDialog reset(frame, parts);
  reset.Show();
  ASSERT_TRUE(pumpUntil([&] { return reset.IsShownOnScreen(); }));
  pumpUntilPasses([&] { expectLabelsWhole(&reset); });
  EXPECT_FALSE(saveWindowShot(&reset, std::string("reset_preferences_") + language.name).empty());

  ui::SYSPrefs one(services());
  ui::WxSYSPrefsDialog page(frame, one, parts);
  page.Show();
  ASSERT_TRUE(pumpUntil([&] { return page.IsShownOnScreen(); }));
  pumpUntilPasses([&] { expectLabelsWhole(page.body()); });
  EXPECT_FALSE(saveWindowShot(&page, std::string("preferences_one_page_") + language.name).empty());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SystemPreferenceSheet,
                         ::testing::Values(Language{"-e", 0, "System Preferences", "Cancel", "System", "en"},
                                           Language{"-f", 1,
                                                    "Pr\xC3\xA9" "f\xC3\xA9rences du syst\xC3\xA8me", "Annuler",
                                                    "Syst\xC3\xA8me", "fr"}),
                         [](const ::testing::TestParamInfo<Language>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
