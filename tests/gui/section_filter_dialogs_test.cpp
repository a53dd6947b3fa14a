// The structured section filter (172) and its standards (173) and references (174) lists
// over a parsed master, in both languages: their rows, statics and buttons, nothing cut,
// OK and Cancel through their handlers, buttons 3 and 4 asking the port for the lists, and
// the filter shown modally through the opening's port. Screenshots of each go to
// build/test-artifacts/.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "app/shell/application.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/wx_section_filter.hpp"
#include "model/sgml_parser.hpp"
#include "store/app_context.hpp"
#include "store/system_preferences.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace ids = ui::section_filter_ids;

// The text as UTF-8 whatever the locale, so that accented captions compare equal to the core's
// strings and to the literals of this file. The buffer that utf8_str() gives is a temporary, hence
// the copy into a string of its own.
std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// What one run of the suite needs. The flag starts the program and interfaceLanguage goes to the
// preferences and the references list separately, so the two must name the same language: "-e"
// with 0, "-f" with 1.
struct Language {
  const char* flag;
  int interfaceLanguage;
  // The text expected in the first column of the census's third row.
  const char* part1;
  // The first radio's label with its "&" mnemonic, since GetLabel() returns it unstripped.
  const char* keepAll;
  const char* name;  // of the screenshots
};

// Takes the place of the port that shows the lists: it keeps the captions in the order asked for
// and opens no window, so a pressed list button returns at once.
struct RecordingLists final : ui::SectionListsPort {
  void showStandards(const ui::SectStandards& d) override { shown.push_back(d.caption()); }
  void showReferences(const ui::SectReferences& d) override { shown.push_back(d.caption()); }
  std::vector<std::string> shown;
};

// Starts the program in one language and parses the master once for each test. The cores are built
// on prefs and parser, and the dialogs on a core, lists and parts, so a test declares its core
// before its dialog and the dialog goes first.
class SectionFilterDialogs : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  void SetUp() override {
    // A failed ASSERT here leaves SetUp, and the test's body is then not run, so the tests can use
    // frame without checking it.
    ASSERT_EQ(start({GetParam().flag}), 0);
    frame = app().mainFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
    prefs.setDefaults("/home/u/");
    // Set after the defaults, so that these two values stand whatever the defaults hold.
    prefs.interfaceLanguage = GetParam().interfaceLanguage;
    prefs.DefaultFiltertoPrivatePublic = 2;
    // Kept in a member declared before the parser, so the buffer outlives it.
    text = testing_support::readFixture("sgml/section_filtered.sgm");
    parser.OpenBuffer(text);
    ParseSelection selection;
    std::string out;
    std::size_t length = 0;
    // The copied text and its length are not looked at: the parse is run for what it leaves in the
    // parser, from which the census, counts and lists are made.
    ASSERT_EQ(parser.ParseAndCopyText(0, 0, 0, &out, &length, text.size(), selection), 0);
    parts.bundle = app().bundle();
    parts.helpFile = app().core()->helpFilePath;
    parts.help = app().core()->helpServices();
  }
  // Hands the key straight to the dialog's handlers, so the test depends neither on the keyboard's
  // focus nor on a running event loop.
  static void pressF1(wxWindow* dialog) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(dialog);
    dialog->ProcessWindowEvent(key);
  }
  // Searches the descendants too, and gives null when the id is absent or belongs to another class
  // of control.
  template <typename T>
  static T* child(wxWindow* w, int id) {
    return wxDynamicCast(w->FindWindow(id), T);
  }
  // Runs the click's handlers before it returns. The event starts at the button and, being a
  // command event, climbs to the dialog if the button leaves it unhandled. A missing button ends
  // only this helper; the calling test goes on.
  static void press(wxWindow* dialog, int id) {
    auto* button = child<wxButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(button);
    button->ProcessWindowEvent(e);
  }
  static std::vector<std::string> column(wxListCtrl* list, int c) {
    std::vector<std::string> out;
    for (int row = 0; row < list->GetItemCount(); ++row) out.push_back(utf8(list->GetItemText(row, c)));
    return out;
  }
  // Every column as wide as its rule at least, and wider than its caption and its texts.
  static void expectNothingCut(wxListCtrl* list, const std::vector<ui::ReportColumn>& rule) {
    // Stops here on a mismatch, because the loop below indexes the rule by the list's own column
    // number.
    ASSERT_EQ(list->GetColumnCount(), static_cast<int>(rule.size()));
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      SCOPED_TRACE(c);
      const int width = list->GetColumnWidth(c);
      // A rule of width 0 sets no minimum, but the column's texts must still fit. FromDIP scales
      // the rule to the display: where pixels are physical, a rule of 100 at 150 % scaling asks
      // for 150.
      if (rule[static_cast<std::size_t>(c)].width > 0) {
        EXPECT_GE(width, list->FromDIP(rule[static_cast<std::size_t>(c)].width));
      }
      wxListItem header;
      // GetColumn fills only the fields named in the mask; without this the caption would come
      // back empty and fit any width.
      header.SetMask(wxLIST_MASK_TEXT);
      list->GetColumn(c, header);
      // Strictly less: a text exactly as wide as its column leaves no room for the cell's padding.
      EXPECT_LT(list->GetTextExtent(header.GetText()).x, width) << utf8(header.GetText());
      for (int row = 0; row < list->GetItemCount(); ++row)
        EXPECT_LT(list->GetTextExtent(list->GetItemText(row, c)).x, width) << utf8(list->GetItemText(row, c));
    }
  }
  // A label shows its whole text.
  static void expectWhole(wxWindow* control) {
    ASSERT_NE(control, nullptr);
    // The best size is what the control needs for its present label and font, so a smaller width
    // means a cut text.
    EXPECT_GE(control->GetSize().x, control->GetBestSize().x) << utf8(control->GetLabel());
  }

  ui::WxMainFrame* frame = nullptr;
  SystemPreferences prefs;
  std::string text;
  SGMLParser parser;
  ui::SectionFilterParts parts;
  RecordingLists lists;
};

TEST_P(SectionFilterDialogs, TheFilterShowsTheCensusAndCountsAndOkWritesTheChoice) {
  const Language& language = GetParam();
  // Starts at 0 so that the 2 below can only come from the preference, which the core copies in
  // when it is built.
  std::uint8_t result = 0;
  ui::SectFilter core(result, prefs, parser);
  EXPECT_EQ(result, 2);
  ui::WxSectFilterDialog dialog(frame, core, lists, parts);
  // Show rather than ShowModal, so control comes back and the test can drive the dialog itself.
  dialog.Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog.IsShownOnScreen(); }));

  EXPECT_EQ(utf8(dialog.GetTitle()), core.caption());
  auto* list = child<wxListCtrl>(&dialog, ids::kCensusList);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetItemCount(), 16);
  // The list is compared with the core's rows column by column; each row must therefore hold at
  // least six texts.
  const std::vector<ui::ReportRow> rows = core.rows();
  for (int c = 0; c < 6; ++c) {
    std::vector<std::string> expected;
    for (const ui::ReportRow& r : rows) expected.push_back(r[static_cast<std::size_t>(c)]);
    EXPECT_EQ(column(list, c), expected) << c;
  }
  EXPECT_EQ(column(list, 0)[2], language.part1);
  // Once the toolkit has laid the dialog out: nothing cut, and all sixteen rows show
  // without scrolling.
  pumpUntilPasses([&] {
    expectNothingCut(list, core.columns());
    wxRect last;
    // Rows count from 0, so 15 is the last of sixteen; if its bottom lies inside the client area,
    // the rows above it do too.
    ASSERT_TRUE(list->GetItemRect(15, last));
    EXPECT_LE(last.GetBottom(), list->GetClientSize().y);
  });

  // Walks the ids as a range: the count statics must keep consecutive ids, and a gap fails below
  // with its number.
  for (int id = ids::kStandardsInPart1; id <= ids::kReferencesOtherUses; ++id) {
    auto* count = child<wxStaticText>(&dialog, id);
    ASSERT_NE(count, nullptr) << id;
    EXPECT_EQ(utf8(count->GetLabel()), core.countText(id)) << id;
  }
  // A fixed value beside the comparisons with the core, which would also pass if both sides were
  // wrong alike. In the English run it agrees with the single YES row, 05 12 00, of the references
  // list.
  EXPECT_EQ(core.countText(ids::kReferencesInPart1), "1");
  for (int id : {ids::kStandardsLabel, ids::kReferencesLabel, ids::kInPart1Label, ids::kTotalLabel,
                 ids::kOtherUsesLabel, ids::kStandardsButton, ids::kReferencesButton, ids::kFilteringRadio,
                 ids::kFilteringRadio + 1, ids::kFilteringRadio + 2}) {
    SCOPED_TRACE(id);
    pumpUntilPasses([&] { expectWhole(dialog.FindWindow(id)); });
    EXPECT_FALSE(dialog.FindWindow(id)->GetLabel().empty());
  }
  EXPECT_EQ(utf8(child<wxRadioButton>(&dialog, ids::kFilteringRadio)->GetLabel()), language.keepAll);
  EXPECT_TRUE(child<wxButton>(&dialog, ids::kStandardsButton)->IsEnabled());
  EXPECT_TRUE(child<wxButton>(&dialog, ids::kReferencesButton)->IsEnabled());
  // A radio's id is the first one plus the value it stands for: the preference 2 selects the
  // third.
  EXPECT_TRUE(child<wxRadioButton>(&dialog, ids::kFilteringRadio + 2)->GetValue());
  EXPECT_FALSE(saveWindowShot(&dialog, std::string("section_filter_") + language.name).empty());

  // Buttons 3 and 4 ask for the lists.
  press(&dialog, ids::kStandardsButton);
  press(&dialog, ids::kReferencesButton);
  // The same English captions are expected in both runs, the French one included.
  EXPECT_EQ(lists.shown, (std::vector<std::string>{"Standards in section 05 50 00", "Section references in 05 50 00"}));

  // OK writes the radio chosen.
  child<wxRadioButton>(&dialog, ids::kFilteringRadio + 1)->SetValue(true);
  // SetValue sends no event, so the handler of OK has to read the radios themselves. The second
  // radio gives 1, which differs from the 2 the dialog opened with.
  press(&dialog, wxID_OK);
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

TEST_P(SectionFilterDialogs, CancelKeepsThePreferenceAndASectionCitingNothingOffersNoList) {
  // Never given a text, so it has no standards or references to count.
  SGMLParser nothing;
  // 9 is no radio's value. The 2 at the end shows both that the core wrote the preference over it
  // and that Cancel ignored the first radio, which would have given 0.
  std::uint8_t result = 9;
  ui::SectFilter core(result, prefs, nothing);
  ui::WxSectFilterDialog dialog(frame, core, lists, parts);
  dialog.Show();
  ASSERT_TRUE(pumpUntil([&] { return dialog.IsShownOnScreen(); }));
  EXPECT_FALSE(child<wxButton>(&dialog, ids::kStandardsButton)->IsEnabled());
  EXPECT_FALSE(child<wxButton>(&dialog, ids::kReferencesButton)->IsEnabled());
  // A total of nothing is shown as an empty label, not as "0".
  EXPECT_EQ(utf8(child<wxStaticText>(&dialog, ids::kStandardsTotal)->GetLabel()), "");
  child<wxRadioButton>(&dialog, ids::kFilteringRadio)->SetValue(true);
  press(&dialog, wxID_CANCEL);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
}

TEST_P(SectionFilterDialogs, TheStandardsAndReferencesListTheirItems) {
  const Language& language = GetParam();
  const ui::SectStandards standards(parser);
  const ui::SectReferences references(parser, language.interfaceLanguage);
  // What differs between the two lists; one dialog class shows both, so one loop checks them.
  struct Case {
    const char* name;
    int dialogId, listId;
    std::string caption;
    std::vector<ui::ReportColumn> columns;
    std::vector<ui::ReportRow> rows;
  };
  const Case cases[] = {
      {"section_standards_", ids::kStandardsDialog, ids::kStandardsList, standards.caption(), standards.columns(),
       standards.rows()},
      {"section_references_", ids::kReferencesDialog, ids::kReferencesList, references.caption(), references.columns(),
       references.rows()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.rows.empty());
    ui::WxSectionListDialog dialog(frame, c.dialogId, c.listId, c.caption, c.columns, c.rows, 101, parts);
    dialog.Show();
    ASSERT_TRUE(pumpUntil([&] { return dialog.IsShownOnScreen(); }));
    EXPECT_EQ(utf8(dialog.GetTitle()), c.caption);
    auto* list = child<wxListCtrl>(&dialog, c.listId);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(c.rows.size()));
    for (int col = 0; col < 3; ++col) {
      std::vector<std::string> expected;
      for (const ui::ReportRow& r : c.rows) expected.push_back(r[static_cast<std::size_t>(col)]);
      EXPECT_EQ(column(list, col), expected);
    }
    pumpUntilPasses([&] { expectNothingCut(list, c.columns); });
    EXPECT_FALSE(saveWindowShot(&dialog, c.name + std::string(language.name)).empty());
    press(&dialog, wxID_OK);
    EXPECT_FALSE(dialog.IsShown());
  }
  // The master cites 05 12 00 twice in PART 1 and 09 91 00 once in PART 2 (English text).
  if (language.interfaceLanguage == 0) {
    // Compared in English only, since the references are built for the interface language and
    // these rows are literal text.
    EXPECT_EQ(references.rows(), (std::vector<ui::ReportRow>{{"05 12 00 - Structural Steel Framing", "YES", "1"},
                                                             {"09 91 00 - Painting", "-no-", "1"}}));
  }
}

TEST_P(SectionFilterDialogs, TheOpeningsPortShowsTheFilterModally) {
  ui::WxSectionFilterDialogs dialogs(frame, prefs, parser, parts);
  std::uint8_t choice = 0;
  bool pressed = false;
  // Ends the modal loop if the queued press never closes the dialog; otherwise showSectionFilter
  // would not return and the whole run would hang.
  wxTimer backstop;
  backstop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the filter was still open";
    for (wxWindow* w : wxTopLevelWindows)
      if (auto* d = dynamic_cast<ui::WxSectFilterDialog*>(w); d && d->IsModal()) d->EndModal(wxID_CANCEL);
  });
  backstop.StartOnce(30000);
  // Queued before the modal call, because that call blocks: the dialog's own event loop runs this
  // once it has begun, and only then is there a modal filter to find.
  frame->CallAfter([&] {
    for (wxWindow* w : wxTopLevelWindows) {
      auto* d = dynamic_cast<ui::WxSectFilterDialog*>(w);
      if (!d || !d->IsModal()) continue;
      child<wxRadioButton>(d, ids::kFilteringRadio)->SetValue(true);
      press(d, wxID_OK);
      pressed = true;
    }
  });
  EXPECT_TRUE(dialogs.showSectionFilter(choice));
  backstop.Stop();
  // Tells an answer given by the queued press from a dialog that closed some other way.
  EXPECT_TRUE(pressed);
  EXPECT_EQ(choice, 0);
}

TEST_P(SectionFilterDialogs, F1ShowsEachDialogsHelpTopic) {
  std::uint8_t result = 0;
  ui::SectFilter core(result, prefs, parser);
  ui::WxSectFilterDialog filter(frame, core, lists, parts);
  filter.Show();
  ASSERT_TRUE(pumpUntil([&] { return filter.IsShownOnScreen(); }));
  pressF1(&filter);
  const ui::SectStandards standards(parser);
  // Takes its topic from the core, as the dialog is given it by number; the filter above is still
  // open, and each F1 goes to its own dialog.
  ui::WxSectionListDialog list(frame, ids::kStandardsDialog, ids::kStandardsList, standards.caption(),
                               standards.columns(), standards.rows(), standards.helpTopic(), parts);
  list.Show();
  ASSERT_TRUE(pumpUntil([&] { return list.IsShownOnScreen(); }));
  pressF1(&list);
  EXPECT_TRUE(pumpUntil([&] { return helpTopics().size() >= 2; }));
  // In the order of the keys: 135 for the filter, then 101 for the standards.
  EXPECT_EQ(helpTopics(), (std::vector<int>{135, 101}));
}

// The generator's names end each test's name, so they must be unique and hold only letters, digits
// and underscores; the same names end the screenshots' names.
INSTANTIATE_TEST_SUITE_P(BothLanguages, SectionFilterDialogs,
                         ::testing::Values(Language{"-e", 0, "GENERAL", "&Keep all text", "en"},
                                           Language{"-f", 1, "GÉNÉRALITES", "&Garder tout le texte", "fr"}),
                         [](const ::testing::TestParamInfo<Language>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
