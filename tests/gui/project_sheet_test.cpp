// The project property sheet in the running program, in each language: opened by the
// project-properties command on a new project, every page looked at (caption, nothing
// cut, its picture in build/test-artifacts/), a page width typed in and OK pressed, and
// the header checked through the store.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/textctrl.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "dialogs/project_sheet/wx_project_property_sheet.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace ids = ui::sheet_ids;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* flag;
  const char* name;
  const char* title;
  const char* cancel;
  std::vector<const char*> pages;
};

class ProjectSheet : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~ProjectSheet() override { settle(); }

  // Every control lies inside the window, and every one that shows a label shows all of it.
  static void expectNothingCut(wxWindow* top) {
    const wxRect inside = top->GetScreenRect();
    const std::function<void(wxWindow*)> check = [&](wxWindow* w) {
      for (wxWindow* c : w->GetChildren()) {
        if (!c->IsShownOnScreen()) continue;
        check(c);
        SCOPED_TRACE(::testing::Message() << c->GetId() << " " << utf8(c->GetLabel()));
        EXPECT_TRUE(inside.Contains(c->GetScreenRect()));
        if (dynamic_cast<wxTextCtrl*>(c) || c->GetLabel().empty()) continue;
        EXPECT_GE(c->GetSize().x, c->GetBestSize().x);
      }
    };
    check(top);
  }
};

INSTANTIATE_TEST_SUITE_P(Languages, ProjectSheet,
                         ::testing::Values(Language{"-e",
                                                    "en",
                                                    "Project Properties",
                                                    "Cancel",
                                                    {"General", "Page Format", "Paragraph Format", "Font",
                                                     "Header Layout", "List of Contents"}},
                                           Language{"-f",
                                                    "fr",
                                                    "Propriétés du projet",
                                                    "Annuler",
                                                    {"Général", "Format de page", "Format de paragraphe", "Police",
                                                     "Disposition d'en-tête", "Table des matières"}}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(ProjectSheet, EveryPageShowsWholeAndAWiderPageReachesTheHeader) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = startInProjectWindow({language.flag, makeProject("sheet.spp")});
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->listView(), nullptr);
  const int slot = frame->listView()->core()->slot();
  ASSERT_NE(app().projectSheetLauncher(), nullptr);

  bool seen = false;
  WhenModal steps([&](wxDialog* dialog) {
    auto* sheet = dynamic_cast<ui::WxProjectPropertySheet*>(dialog);
    ASSERT_NE(sheet, nullptr);
    seen = true;
    ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(utf8(dialog->GetTitle()), language.title);
    EXPECT_EQ(utf8(wxStripMenuCodes(dialog->FindWindow(wxID_CANCEL)->GetLabel())), language.cancel);
    // OK as the program's other dialogs and boxes say it, whatever the toolkit's word.
    EXPECT_EQ(utf8(wxStripMenuCodes(dialog->FindWindow(wxID_OK)->GetLabel())), "OK");
    wxBookCtrlBase* book = sheet->GetBookCtrl();
    ASSERT_EQ(book->GetPageCount(), language.pages.size());
    for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
      SCOPED_TRACE(language.pages[i]);
      sheet->selectPage(i);
      ASSERT_TRUE(pumpUntil([&] { return book->GetSelection() == static_cast<int>(i); }));
      EXPECT_EQ(utf8(book->GetPageText(i)), language.pages[i]);
      // Once the toolkit has laid the page out.
      pumpUntilPasses([&] { expectNothingCut(dialog); });
      EXPECT_FALSE(saveWindowShot(dialog, "project_sheet-" + std::to_string(i + 1) + "-" + language.name).empty());
    }
    // A width past the word's range keeps the page; a good one goes through.
    sheet->selectPage(1);
    auto* width = dynamic_cast<wxTextCtrl*>(sheet->page(1).panel()->FindWindow(ids::kWidth));
    ASSERT_NE(width, nullptr);
    width->SetValue("400");
    EXPECT_FALSE(sheet->pressOk());
    width->SetValue("7.33");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(dialog->FindWindow(wxID_OK));
    dialog->FindWindow(wxID_OK)->ProcessWindowEvent(ok);
  });
  ASSERT_TRUE(app().router()->run(cmd::kProjectProperties));
  EXPECT_TRUE(seen);
  EXPECT_EQ(app().context()->store().slot(slot).header->defaultFormat.width, 733);
}

// F1 anywhere on a page, and the Help button, open the page's own topic of the help: the
// general page has none; the others' topics each have their page in both languages.
TEST_P(ProjectSheet, F1AndHelpOnEachPageOpenItsTopic) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = startInProjectWindow({language.flag, makeProject("help.spp")});
  ASSERT_NE(frame, nullptr);
  const std::string folder = std::string("/Help/") + (language.flag == std::string("-f") ? "PLWTarn" : "ZEQTarn");
  struct Case {
    std::size_t page;
    std::optional<int> topic;
    const char* helpPage;  // the topic's own page of the help
  };
  const Case cases[] = {
      {0, std::nullopt, ""},         {1, 154, "page-format.html"}, {2, 156, "paragraph-format.html"},
      {3, 167, "project-font.html"}, {4, 154, "page-format.html"}, {5, 143, "list-of-contents-page.html"}};
  WhenModal steps([&](wxDialog* dialog) {
    auto* sheet = dynamic_cast<ui::WxProjectPropertySheet*>(dialog);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    for (const Case& c : cases) {
      SCOPED_TRACE(language.pages[c.page]);
      sheet->selectPage(c.page);
      ASSERT_TRUE(pumpUntil([&] { return sheet->GetBookCtrl()->GetSelection() == static_cast<int>(c.page); }));
      // The key as a control of the page gets it.
      wxWindow* panel = sheet->page(c.page).panel();
      wxWindow* inside = panel->GetChildren().empty() ? panel : panel->GetChildren().front();
      shell.runs.clear();
      wxKeyEvent f1(wxEVT_CHAR_HOOK);
      f1.m_keyCode = WXK_F1;
      inside->ProcessWindowEvent(f1);
      click(dialog, wxID_HELP, wxEVT_BUTTON);
      if (!c.topic) {
        EXPECT_TRUE(shell.runs.empty());
        continue;
      }
      EXPECT_EQ(helpTopics(), (std::vector<int>{*c.topic, *c.topic}));
      ASSERT_FALSE(shell.runs.empty());
      ASSERT_EQ(shell.runs[0].second.size(), 1u);
      const std::string uri = shell.runs[0].second[0];
      const std::string anchor = "#topic-" + std::to_string(*c.topic);
      EXPECT_NE(uri.find(folder + "/" + c.helpPage + anchor), std::string::npos) << uri;
      // The page is there, and its heading is the topic's.
      const std::string path = uri.substr(std::string("file://").size(), uri.find('#') - std::string("file://").size());
      const std::string html = testing_support::readFile(path);
      EXPECT_NE(html.find("<h1 id=\"topic-" + std::to_string(*c.topic) + "\">"), std::string::npos) << path;
    }
    dialog->EndModal(wxID_CANCEL);
  });
  ASSERT_TRUE(app().router()->run(cmd::kProjectProperties));
  EXPECT_TRUE(steps.ran());
}

// The protection page, which the sheet never shows, shown alone: its loader's values, the
// issue label following the code typed, a version above 255 said and brought back.
TEST_P(ProjectSheet, TheProtectionPageShownAloneFollowsWhatIsTyped) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = startInProjectWindow({language.flag, makeProject("protected.spp")});
  ASSERT_NE(frame, nullptr);
  const int slot = frame->listView()->core()->slot();
  ui::ProjectSheetServices services;
  services.store = &app().context()->store();
  services.questions = &app().core()->questions();
  ui::ProjectPPProtection page(services);
  page.form = ui::loadProtection(app().context()->store().slot(slot));
  wxDialog window(frame, wxID_ANY, "316");
  ui::WxProtectionPanel panel(&window, page, app().bundle());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(panel.panel(), 1, wxEXPAND);
  window.SetSizerAndFit(sizer);
  panel.show();
  window.Show();
  ASSERT_TRUE(pumpUntil([&] { return window.IsShownOnScreen(); }));
  auto* code = dynamic_cast<wxTextCtrl*>(window.FindWindow(ids::kIssueCode));
  auto* major = dynamic_cast<wxTextCtrl*>(window.FindWindow(ids::kMajorVersion));
  ASSERT_TRUE(code && major);
  char version[8];
  std::snprintf(version, sizeof version, "%3.3d", app().context()->store().slot(slot).header->version);
  EXPECT_EQ(utf8(major->GetValue()), version);
  code->SetValue("2402");
  EXPECT_EQ(page.form.issueLabel, "June 2004");
  EXPECT_EQ(utf8(window.FindWindow(ids::kIssueLabel)->GetLabel()), "June 2004");
  boxes.shown.clear();
  major->SetValue("256");
  EXPECT_EQ(utf8(major->GetValue()), "255");
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"Major revision limit is 255!"});
  pumpUntilPasses([&] { expectNothingCut(&window); });
  EXPECT_FALSE(saveWindowShot(&window, std::string("project_sheet-protection-") + language.name).empty());
  window.Hide();
}

}  // namespace
}  // namespace zeq::gui_testing
