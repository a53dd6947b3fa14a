// The division titles window in the program: opened from the menu's command 32826, the
// shipped titles listed, an edit through a scripted dialog 212 written into the per-user
// copy, the other catalog, one window at a time, both languages; and dialog 212 itself
// refusing a title it cannot store. Screenshots go to build/test-artifacts/.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/shell/command_router.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/division_titles_window.hpp"
#include "dialogs/wx_division_titles_window.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "store/app_context.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

namespace ids = ui::division_titles_ids;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// The main frame's window count: it outlives every document of a run.
int windowCount = 0;

// Dialog 212 answered from a script, as the user would type; a refusal keeps it open for
// the next attempt, and Cancel ends the script.
struct ScriptedDialog final : ui::EditTitlePort {
  struct Typing {
    std::optional<std::string> english, french;
  };
  bool run(ui::TitleTexts& texts, const Check& check) override {
    shown.push_back(texts);
    for (const Typing& t : script) {
      if (t.english) texts.english = *t.english;
      if (t.french) texts.french = *t.french;
      const std::string refusal = check(texts);
      if (refusal.empty()) return true;
      refusals.push_back(refusal);
    }
    return false;
  }
  std::vector<Typing> script;
  std::vector<ui::TitleTexts> shown;
  std::vector<std::string> refusals;
};

// The French title of a division as the file holds it (UTF-8).
std::string storedFrenchTitle(const std::string& path, int catalog, const std::string& division) {
  sqlite3* db = nullptr;
  std::string title = "(none)";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT [FTitle] FROM [Titles] WHERE [CatalogID] = ? AND [Division] = ?", -1, &st,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_int(st, 1, catalog);
      sqlite3_bind_text(st, 2, division.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW) title = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return title;
}

// The language of a run and what its window shows.
struct Language {
  const char* flag;
  const char* title;
  const char* secondCatalog;
  const char* firstCatalog;
  const char* name;  // of the screenshots
};

class DivisionTitlesWindow : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  DivisionTitlesWindow() {
    // The per-user copy goes into the test's own folder.
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    windowCount = 0;
  }

  ui::WxMainFrame* startShown(const char* language) {
    EXPECT_EQ(start({language}), 0);
    frame = app().mainFrame();
    if (!frame) return nullptr;
    EXPECT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
    files = divisionTitlesFiles(*app().context()->sysio());
    // Command 32826 as the application wires it: the window from the main frame's manager.
    app().router()->target(ui::CommandRouter::Level::application)->add(32826, [this] {
      ui::DivisionTitlesWindowParts parts;
      parts.bundle = app().bundle();
      parts.language = app().language();
      parts.files = files;
      parts.documentCount = &windowCount;
      parts.notices = &notices;
      parts.parent = frame;
      parts.editDialog = &dialog;
      opened.push_back(ui::openDivisionTitlesWindow(*frame->GetDocumentManager(), parts));
    });
    return frame;
  }
  // The user picks Tools > Division Titles.
  void chooseDivisionTitles() {
    wxCommandEvent pick(wxEVT_MENU, frame->windowIdOf(32826));
    frame->ProcessWindowEvent(pick);
  }
  wxWindow* window() { return ui::findDivisionTitlesWindow(*frame->GetDocumentManager()); }
  wxListCtrl* list() { return window() ? wxDynamicCast(window()->FindWindow(ids::kList), wxListCtrl) : nullptr; }
  wxRadioButton* radio(int id) { return window() ? wxDynamicCast(window()->FindWindow(id), wxRadioButton) : nullptr; }
  void click(wxRadioButton* button) {
    button->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, button->GetId());
    e.SetEventObject(button);
    e.SetInt(1);
    button->ProcessWindowEvent(e);
  }
  // A double-click on a row (the list's activation).
  void activate(int row) {
    wxListCtrl* l = list();
    l->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, l->GetId());
    e.SetEventObject(l);
    e.m_itemIndex = row;
    l->ProcessWindowEvent(e);
  }
  std::vector<std::string> column(int c) {
    std::vector<std::string> texts;
    for (int row = 0; row < list()->GetItemCount(); ++row) texts.push_back(utf8(list()->GetItemText(row, c)));
    return texts;
  }
  // The columns have at least the widths of the rule (50, 250, 250) and room for their
  // captions and every text they show.
  void expectNothingCut() {
    const int rule[] = {50, 250, 250};
    for (int c = 0; c < list()->GetColumnCount(); ++c) {
      SCOPED_TRACE(c);
      const int width = list()->GetColumnWidth(c);
      EXPECT_GE(width, rule[c]);
      wxListItem header;
      header.SetMask(wxLIST_MASK_TEXT);
      list()->GetColumn(c, header);
      EXPECT_LT(list()->GetTextExtent(header.GetText()).x, width) << utf8(header.GetText());
      for (int row = 0; row < list()->GetItemCount(); ++row)
        EXPECT_LT(list()->GetTextExtent(list()->GetItemText(row, c)).x, width) << utf8(list()->GetItemText(row, c));
    }
  }
  // The manager's documents besides projects (start-up's File New opens one).
  int documents() {
    int count = 0;
    for (wxDocument* d : frame->GetDocumentManager()->GetDocumentsVector())
      if (!dynamic_cast<ui::WxProjectDocument*>(d)) ++count;
    return count;
  }

  testing_support::EnvGuard environment{"XDG_DATA_HOME"};
  ui::WxMainFrame* frame = nullptr;
  DivisionTitlesFiles files;
  ScriptedDialog dialog;
  struct Notices final : UserNotices {
    void information(int id, const std::vector<std::string>&) override { shown.push_back(std::to_string(id)); }
    void warning(const std::string& text, const std::string&, NoticeIcon) override { shown.push_back(text); }
    void fileError(const std::string& path, int) override { shown.push_back(path); }
    std::vector<std::string> shown;
  } notices;
  std::vector<bool> opened;
};

TEST_P(DivisionTitlesWindow, ListsTheShippedTitlesEditsOneIntoTheUsersCopyAndOpensOnlyOnce) {
  const Language& language = GetParam();
  ASSERT_NE(startShown(language.flag), nullptr);
  const std::string shipped = testing_support::readFile(files.shipped);
  ASSERT_FALSE(shipped.empty()) << files.shipped;

  chooseDivisionTitles();
  ASSERT_EQ(opened, std::vector<bool>{true});
  ASSERT_NE(window(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return window()->IsShownOnScreen(); }));
  EXPECT_EQ(windowCount, 1);
  auto* tab = wxDynamicCast(window(), wxMDIChildFrame);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(utf8(tab->GetTitle()), language.title);
  // The main window's title names the active document after a dash.
  EXPECT_TRUE(pumpUntil([&] {
    const std::string title = utf8(frame->GetTitle());
    const std::string tail = " - " + std::string(language.title);
    return title.size() > tail.size() && title.compare(title.size() - tail.size(), tail.size(), tail) == 0;
  })) << utf8(frame->GetTitle());

  // Catalog 2 with its first row selected.
  ASSERT_NE(list(), nullptr);
  EXPECT_TRUE(radio(ids::kSecondCatalogRadio)->GetValue());
  EXPECT_FALSE(radio(ids::kFirstCatalogRadio)->GetValue());
  EXPECT_EQ(utf8(radio(ids::kSecondCatalogRadio)->GetLabel()), language.secondCatalog);
  EXPECT_EQ(utf8(radio(ids::kFirstCatalogRadio)->GetLabel()), language.firstCatalog);
  ASSERT_EQ(list()->GetColumnCount(), 3);
  expectNothingCut();
  const std::vector<std::string> numbers = column(0);
  ASSERT_EQ(numbers.size(), 35u);
  EXPECT_EQ(numbers[0], "00");
  EXPECT_EQ(numbers[3], "03");
  EXPECT_EQ(numbers.back(), "48");
  EXPECT_EQ(list()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
  EXPECT_EQ(column(2)[3], "Béton");
  // The list fills the tab below the radio buttons.
  const wxRect listPlace = list()->GetScreenRect();
  const wxRect tabPlace = window()->GetScreenRect();
  EXPECT_GT(listPlace.y, radio(ids::kSecondCatalogRadio)->GetScreenRect().GetBottom());
  EXPECT_GT(listPlace.width, tabPlace.width - 40);
  EXPECT_GT(listPlace.GetBottom(), tabPlace.GetBottom() - 40);
  EXPECT_FALSE(saveWindowShot(frame, std::string("division_titles_window_") + language.name).empty());

  // A double-click on 03, a new French title typed into the dialog.
  dialog.script = {{std::nullopt, std::string("Béton et œuvres")}};
  activate(3);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].division, "03");
  EXPECT_EQ(dialog.shown[0].english, "Concrete");
  EXPECT_EQ(dialog.shown[0].french, "Béton");
  EXPECT_TRUE(notices.shown.empty()) << notices.shown.front();
  EXPECT_EQ(storedFrenchTitle(files.userCopy, 2, "03"), "Béton et œuvres");
  EXPECT_EQ(storedFrenchTitle(files.userCopy, 1, "03"), "Béton") << "the other catalog's 03 is another record";
  EXPECT_EQ(testing_support::readFile(files.shipped), shipped) << "the shipped file is never written";
  EXPECT_EQ(column(2)[3], "Béton et œuvres");
  EXPECT_EQ(list()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 3);

  // The other catalog.
  click(radio(ids::kFirstCatalogRadio));
  const std::vector<std::string> first = column(0);
  ASSERT_EQ(first.size(), 18u);
  EXPECT_EQ(first.front(), "00");
  EXPECT_EQ(first.back(), "PB");
  EXPECT_EQ(list()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
  expectNothingCut();
  EXPECT_FALSE(saveWindowShot(frame, std::string("division_titles_window_catalog1_") + language.name).empty());

  // A second window is refused; the first stays the only one.
  wxWindow* firstWindow = window();
  chooseDivisionTitles();
  EXPECT_EQ(opened, (std::vector<bool>{true, false}));
  // Refused at once; whatever the command queued is handled before the windows count.
  EXPECT_TRUE(settle());
  EXPECT_EQ(windowCount, 1);
  EXPECT_EQ(documents(), 1);
  EXPECT_EQ(window(), firstWindow);
  EXPECT_TRUE(notices.shown.empty());

  // Closed, the count is 0 and a window opens again, from the user's copy.
  firstWindow->Close(true);
  ASSERT_TRUE(pumpUntil([&] { return window() == nullptr; }));
  EXPECT_EQ(windowCount, 0);
  chooseDivisionTitles();
  EXPECT_EQ(opened, (std::vector<bool>{true, false, true}));
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(column(2)[3], "Béton et œuvres");
  EXPECT_EQ(windowCount, 1);
}

// Dialog 212 as the user meets it: a title it cannot store keeps it open with the reason
// and the text as typed; a good one closes it.
TEST_P(DivisionTitlesWindow, Dialog212RefusesATitleItCannotStoreAndKeepsItAsTyped) {
  const Language& language = GetParam();
  ASSERT_NE(startShown(language.flag), nullptr);
  const strings::ResourceBundle& bundle = *app().bundle();
  ui::WxEditTitleDialog box(frame, bundle.dialog(ids::kEditDialog));
  auto* english = wxDynamicCast(box.FindWindow(ids::kEnglishField), wxTextCtrl);
  auto* number = wxDynamicCast(box.FindWindow(ids::kNumberField), wxTextCtrl);
  auto* message = wxDynamicCast(box.FindWindow(ui::WxEditTitleDialog::kMessageId), wxStaticText);
  auto* ok = wxDynamicCast(box.FindWindow(wxID_OK), wxButton);
  ASSERT_TRUE(english && number && message && ok);
  EXPECT_FALSE(number->IsEditable());
  auto pressOk = [&] {
    wxCommandEvent e(wxEVT_BUTTON, wxID_OK);
    e.SetEventObject(ok);
    ok->ProcessWindowEvent(e);
  };

  // Whatever happens, the dialog does not wait for a user who is not there.
  wxTimer backstop;
  backstop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    ADD_FAILURE() << "the dialog was still open";
    box.EndModal(wxID_CANCEL);
  });
  backstop.StartOnce(30000);

  bool stayedOpen = false;
  std::string shownReason, keptText, shot;
  box.CallAfter([&] {
    english->SetValue(wxString::FromUTF8("Concrete \u0101"));
    pressOk();
    stayedOpen = box.IsModal() && box.IsShown();
    shownReason = message->IsShown() ? utf8(message->GetLabel()) : std::string();
    // Wrapped to the dialog's width: the line breaks are the label's own.
    std::replace(shownReason.begin(), shownReason.end(), '\n', ' ');
    keptText = utf8(english->GetValue());
    shot = saveWindowShot(&box, std::string("division_title_dialog_refused_") + language.name);
    english->SetValue("Cast-in-place concrete");
    pressOk();
  });
  ui::TitleTexts texts{"03", "Concrete", "Béton"};
  const bool accepted =
      box.run(texts, [&](const ui::TitleTexts& t) { return ui::daoEditTitle::refusal(t, bundle.strings()); });
  backstop.Stop();

  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(shownReason, bundle.strings().format(ids::kEnglishCharacter, {"\u0101"}));
  EXPECT_EQ(keptText, "Concrete \u0101");
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(accepted);
  EXPECT_EQ(texts.english, "Cast-in-place concrete");
  EXPECT_EQ(texts.french, "Béton");
}

// The program's own command, as the Tools menu gives it: one window, a second pick refused.
TEST_P(DivisionTitlesWindow, TheProgramsToolsMenuCommandOpensOneWindowOfTheShippedTitles) {
  ASSERT_EQ(start({GetParam().flag}), 0);
  frame = app().mainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
  chooseDivisionTitles();
  ASSERT_TRUE(pumpUntil([&] { return window() != nullptr; }));
  wxWindow* first = window();
  auto* rows = wxDynamicCast(first->FindWindow(1001), wxListCtrl);
  ASSERT_NE(rows, nullptr);
  EXPECT_GT(rows->GetItemCount(), 0);
  chooseDivisionTitles();
  // Whatever the second pick queued is handled before the window is looked for.
  EXPECT_TRUE(settle());
  EXPECT_EQ(window(), first);
  EXPECT_EQ(documents(), 1);
  EXPECT_TRUE(boxes.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, DivisionTitlesWindow,
    ::testing::Values(Language{"-e", "Division Titles", "Six-digit numbering", "Five-character numbering", "en"},
                      Language{"-f", "Titres de divisions", "Numérotation à six chiffres",
                               "Numérotation à cinq caractères", "fr"}),
    [](const ::testing::TestParamInfo<Language>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
