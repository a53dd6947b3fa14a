// The print range (221) and project export (224) dialogs on wx, in both languages: their
// captions and labels from the bundle, nothing cut, the clicks reaching the core's rules,
// OK writing the records and a refused page range keeping the dialog open.

#include <gtest/gtest.h>

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/shell/application.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/wx_print_range.hpp"
#include "dialogs/wx_project_export.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

namespace pr = ui::print_range_ids;
namespace pe = ui::project_export_ids;

// The temporary UTF-8 buffer lives only to the end of the expression, so the text is copied into a
// std::string before it goes.
std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// One run of the suite. The fields are filled by position, flag first and name last, so a new
// field or another order must be matched in the list at the end of the file.
struct Language {
  const char* flag;
  const char* printCaption;
  const char* exportCaption;
  const char* name;
};

class PrintAndExportDialogs : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  // A fatal failure here skips the test body, so the tests can use `frame` as the parent of their
  // dialogs without checking it again.
  void SetUp() override {
    ASSERT_EQ(start({GetParam().flag}), 0);
    frame = app().mainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
  }
  template <typename T>
  static T* child(wxWindow* w, int id) {
    // Null when the id is not found below `w` or when the control there is of another wx class.
    return wxDynamicCast(w->FindWindow(id), T);
  }
  // Every control with a label shows its whole text, and no label is empty.
  static void expectLabelsWhole(wxWindow* dialog, std::initializer_list<int> ids) {
    for (int id : ids) {
      wxWindow* w = dialog->FindWindow(id);
      // The assertion leaves this helper only, not the test that called it; the ids after a
      // missing one are then not looked at.
      ASSERT_NE(w, nullptr) << id;
      EXPECT_FALSE(w->GetLabel().empty()) << id;
      // The best size is what the control asks for to show its label, so a narrower control would
      // cut the text. Only the width is compared.
      EXPECT_GE(w->GetSize().x, w->GetBestSize().x) << utf8(w->GetLabel());
    }
  }
  ui::WxMainFrame* frame = nullptr;
};

TEST_P(PrintAndExportDialogs, ThePrintRangeDialogFollowsItsRulesAndRefusesABadRange) {
  EditorRunOptions record;
  // The -1s are values OK does not leave behind, so a write can be told from no write. The
  // externals start at 1, which the dialog shows as a ticked box.
  int series = -1, classFilter = -1, externals = 1;
  ui::testing::RecordingNotices notices;
  // The core is given the addresses of these locals. They are declared before it, and it before
  // the dialog, so each outlives what uses it.
  ui::PrintRange core(ui::PrintRange::kProjectMode, &record, {&series, &classFilter, &externals}, true, false,
                      &notices);
  ui::WxPrintRangeDialog dialog(frame, core, app().bundle());
  // Shown without a modal loop, so the test goes on and presses the buttons itself.
  dialog.Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog.IsShownOnScreen(); }));
  EXPECT_EQ(utf8(dialog.GetTitle()), GetParam().printCaption);
  pumpUntilPasses([&] {
    expectLabelsWhole(&dialog,
                      {pr::kWholeRange, pr::kPageRange, pr::kFloatingFooter, pr::kSeparatorPages, pr::kClassFour,
                       pr::kAnyClass, pr::kSeries, pr::kSingles, pr::kSinglesToo, pr::kExternals, pr::kPauseLabel});
  });

  // The series disables the externals and the pause; single prints enable them.
  EXPECT_FALSE(child<wxCheckBox>(&dialog, pr::kExternals)->IsEnabled());
  EXPECT_FALSE(child<wxSpinCtrl>(&dialog, pr::kPause)->IsEnabled());
  click(&dialog, pr::kSingles, wxEVT_RADIOBUTTON);
  EXPECT_TRUE(child<wxCheckBox>(&dialog, pr::kExternals)->IsEnabled());
  EXPECT_TRUE(child<wxSpinCtrl>(&dialog, pr::kPause)->IsEnabled());
  EXPECT_TRUE(child<wxCheckBox>(&dialog, pr::kExternals)->GetValue());

  // Typing a page selects the page range; 1000 is refused and the dialog stays.
  child<wxTextCtrl>(&dialog, pr::kToPage)->SetValue("1000");
  // wxTextCtrl's SetValue sends the text event as typing does, and that event is what moves the
  // choice to the page range.
  EXPECT_TRUE(child<wxRadioButton>(&dialog, pr::kPageRange)->GetValue());
  // Set before the refused OK: the 7 has to outlast the refusal and reach the record with the
  // second OK.
  child<wxSpinCtrl>(&dialog, pr::kPause)->SetValue(7);
  click(&dialog, wxID_OK, wxEVT_BUTTON);
  EXPECT_TRUE(dialog.IsShown());
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, pr::kPageRangeString);
  // Still the starting -1: the refused OK has not written the choice of single prints.
  EXPECT_EQ(series, -1);

  child<wxTextCtrl>(&dialog, pr::kFromPage)->SetValue("2");
  child<wxTextCtrl>(&dialog, pr::kToPage)->SetValue("5");
  click(&dialog, wxID_OK, wxEVT_BUTTON);
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
  EXPECT_EQ(record.firstPage, 2);
  EXPECT_EQ(record.lastPage, 5);
  EXPECT_EQ(record.pauseSeconds, 7);
  EXPECT_EQ(record.floatingFooter, 1);
  // The single prints clicked earlier turn -1 into 0, written only now that the range 2 to 5 is
  // accepted.
  EXPECT_EQ(series, 0);
  EXPECT_EQ(classFilter, 0);
  EXPECT_EQ(externals, 1);
}

TEST_P(PrintAndExportDialogs, TheProjectExportDialogFollowsItsRules) {
  for (int target : {exportkind::kWord, exportkind::kNative}) {
    SCOPED_TRACE(target);
    // Fresh options for each target, so nothing chosen in the first pass carries into the second.
    SectionExportOptions options;
    options.targetKind = target;
    // Set before the core is built, so that the box starts ticked for both targets.
    options.mirrorMargins = 1;
    ui::ProjectExport core(&options);
    ui::WxProjectExportDialog dialog(frame, core, app().bundle());
    dialog.Show();
    ASSERT_TRUE(pumpUntil([&] { return dialog.IsShownOnScreen(); }));
    EXPECT_EQ(utf8(dialog.GetTitle()), GetParam().exportCaption);
    pumpUntilPasses([&] {
      expectLabelsWhole(&dialog, {pe::kVariantFirst, pe::kVariantSecond, pe::kVariantThird, pe::kSectionFirst,
                                  pe::kSectionSecond, pe::kSectionThird, pe::kSelectionFlag, pe::kMirrorMargins,
                                  pe::kListNumbering});
    });
    const bool word = target == exportkind::kWord;
    EXPECT_EQ(child<wxCheckBox>(&dialog, pe::kMirrorMargins)->IsEnabled(), word);
    EXPECT_EQ(child<wxCheckBox>(&dialog, pe::kListNumbering)->IsEnabled(), word);
    // For the native target the box is disabled but still shows the stored setting.
    EXPECT_TRUE(child<wxCheckBox>(&dialog, pe::kMirrorMargins)->GetValue());

    // The third section is picked first so that the third variant has a choice to undo: it puts
    // the choice back on the first section and disables that button. The second variant enables it
    // again.
    click(&dialog, pe::kSectionThird, wxEVT_RADIOBUTTON);
    click(&dialog, pe::kVariantThird, wxEVT_RADIOBUTTON);
    EXPECT_TRUE(child<wxRadioButton>(&dialog, pe::kSectionFirst)->GetValue());
    EXPECT_FALSE(child<wxRadioButton>(&dialog, pe::kSectionFirst)->IsEnabled());
    click(&dialog, pe::kVariantSecond, wxEVT_RADIOBUTTON);
    EXPECT_TRUE(child<wxRadioButton>(&dialog, pe::kSectionFirst)->IsEnabled());
    click(&dialog, pe::kSectionSecond, wxEVT_RADIOBUTTON);
    click(&dialog, wxID_OK, wxEVT_BUTTON);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    // The choice counts from 0, so the second section gives 1.
    EXPECT_EQ(core.sectionChoice(), 1);
    EXPECT_EQ(options.selectionMode, 2);
    // OK keeps the 1 for the native target too, where the box could not be clicked.
    EXPECT_EQ(options.mirrorMargins, 1);
  }
}

// The name ends each test's name, which may hold only letters, digits and underscores; a flag such
// as "-f" would not do.
INSTANTIATE_TEST_SUITE_P(BothLanguages, PrintAndExportDialogs,
                         ::testing::Values(Language{"-e", "Print", "Export Project", "en"},
                                           Language{"-f", "Imprimer", "Exporter le projet", "fr"}),
                         [](const ::testing::TestParamInfo<Language>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
