// The help on a desktop that cannot show it, in each language: without the desktop's
// opener, or with one that finds no browser, the page shows in the program's own help
// window, at its topic, titled by the page; help asked for inside the project sheet shows
// over the sheet. Nobody is told to install anything.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/dialog.h>

#include "app/project_window/wx_project_frame.hpp"
#include "app/reports/wx_help_window.hpp"
#include "app/shell/application.hpp"
#include "app/shell/main_frame.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/project_sheet/wx_project_property_sheet.hpp"
#include "platform/strings/command_ids.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* name;
  const char* flag;
  const char* mainPageHeading;  // the heading of topic 101
  const char* fontHeading;      // of topic 167
  const char* close;
  const char* titleStart;
};

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

class HelpWindow : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  HelpWindow() { shell.startPrograms = true; }
  ~HelpWindow() override { settle(); }

  // PATH holds only a folder of the test's: no xdg-open, or one that ends with `status`;
  // the screenshots' program stays reachable.
  void desktopWithout(std::optional<int> openerStatus) {
    const std::string bin = scratch / "bin";
    std::filesystem::create_directories(bin);
    std::filesystem::create_symlink("/usr/bin/import", bin + "/import");
    if (openerStatus) {
      testing_support::writeFile(bin + "/xdg-open",
                                 "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit " +
                                     std::to_string(*openerStatus) + "\n");
      ::chmod((bin + "/xdg-open").c_str(), 0700);
    }
    ::setenv("PATH", bin.c_str(), 1);
  }
  ui::WxHelpWindow* helpWindow() { return app().helpViewer() ? app().helpViewer()->window() : nullptr; }
  void askForTheMainWindowsHelp() {
    ui::WxMainFrame* main = app().mainFrame();
    wxCommandEvent help(wxEVT_MENU, main->windowIdOf(cmd::kHelp));
    main->GetEventHandler()->ProcessEvent(help);
  }
  static std::string pageText(ui::WxHelpWindow* window) { return utf8(window->page()->ToText()); }

  testing_support::EnvGuard env{"PATH"};
};

INSTANTIATE_TEST_SUITE_P(
    Languages, HelpWindow,
    ::testing::Values(Language{"en", "-e", "The main window", "Font", "Close", "Help – "},
                      Language{"fr", "-f", "La fenêtre principale", "Police", "Fermer", "Aide – "}),
    [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(HelpWindow, WithoutTheDesktopsOpenerTheProgramShowsThePageItself) {
  const Language& language = GetParam();
  ASSERT_EQ(start({language.flag}), 0);
  ASSERT_TRUE(pumpUntil([&] { return app().mainFrame()->IsShownOnScreen(); }));
  desktopWithout(std::nullopt);
  askForTheMainWindowsHelp();
  ui::WxHelpWindow* window = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    window = helpWindow();
    return window && window->IsShownOnScreen();
  }));
  EXPECT_TRUE(utf8(window->page()->shownPage()).ends_with("/main-window.html")) << window->page()->shownPage();
  // The browser engine lays the page out in its own time.
  EXPECT_TRUE(pumpUntil([&] { return pageText(window).find(language.mainPageHeading) != std::string::npos; }))
      << pageText(window);
  EXPECT_TRUE(pumpUntil([&] {
    return utf8(window->GetTitle()) == std::string(language.titleStart) + language.mainPageHeading;
  })) << utf8(window->GetTitle());
  EXPECT_TRUE(window->page()->onBrowserEngine());
  wxWindow* close = window->FindWindow(ui::WxHelpWindow::kCloseButton);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(utf8(wxStripMenuCodes(close->GetLabel())), language.close);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  EXPECT_FALSE(saveScreenShot(std::string("help_window-main-") + language.name).empty());

  // A link on the page is followed inside the help folder: the contents page shows.
  const int loaded = window->page()->pagesLoaded();
  window->page()->clickLink("index.html#contents");
  EXPECT_TRUE(pumpUntil([&] { return window->page()->pagesLoaded() > loaded; }));
  EXPECT_TRUE(utf8(window->page()->shownPage()).ends_with("/index.html")) << window->page()->shownPage();
  // A link out of the folder goes nowhere. The click returns once the engine has run it,
  // and what it asks of the program comes before that answer; the page is looked at once
  // that is handled.
  window->page()->clickLink("../../../../etc/passwd");
  EXPECT_TRUE(settle());
  EXPECT_TRUE(utf8(window->page()->shownPage()).ends_with("/index.html")) << window->page()->shownPage();

  // Help again: the same window shows the page asked for.
  askForTheMainWindowsHelp();
  EXPECT_TRUE(pumpUntil([&] { return utf8(window->page()->shownPage()).ends_with("/main-window.html"); }))
      << window->page()->shownPage();
  EXPECT_EQ(helpWindow(), window);
  // Closed with its button, it goes.
  click(window, ui::WxHelpWindow::kCloseButton, wxEVT_BUTTON);
  EXPECT_TRUE(pumpUntil([&] { return helpWindow() == nullptr; }));
}

TEST_P(HelpWindow, AnOpenerThatFindsNoBrowserHasTheProgramShowThePage) {
  const Language& language = GetParam();
  ASSERT_EQ(start({language.flag}), 0);
  ASSERT_TRUE(pumpUntil([&] { return app().mainFrame()->IsShownOnScreen(); }));
  desktopWithout(3);
  askForTheMainWindowsHelp();
  ASSERT_EQ(helpTopics(), std::vector<int>{101});
  // The opener started: the window waits for its verdict, which only the event loop brings.
  EXPECT_EQ(helpWindow(), nullptr);
  // The opener has looked and given up; then the window shows. A backstop, not a timing.
  ui::WxHelpWindow* window = nullptr;
  ASSERT_TRUE(pumpUntil(
      [&] {
        window = helpWindow();
        return window && window->IsShownOnScreen();
      },
      30000));
  EXPECT_TRUE(pumpUntil([&] { return pageText(window).find(language.mainPageHeading) != std::string::npos; }));
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
  click(window, ui::WxHelpWindow::kCloseButton, wxEVT_BUTTON);
  EXPECT_TRUE(pumpUntil([&] { return helpWindow() == nullptr; }));
}

// The window closed just before its page runs a script (the page's load ends after the
// close), or while a script waits for the engine (the wait serves the user's click): it
// goes, and the script never runs on a window already deleted.
TEST_P(HelpWindow, ClosedAroundAScriptOfItsPageItGoesAfterTheScript) {
  const Language& language = GetParam();
  ASSERT_EQ(start({language.flag}), 0);
  ASSERT_TRUE(pumpUntil([&] { return app().mainFrame()->IsShownOnScreen(); }));
  desktopWithout(std::nullopt);
  for (const bool during : {false, true}) {
    SCOPED_TRACE(during ? "closed during the script" : "closed before the script");
    askForTheMainWindowsHelp();
    ui::WxHelpWindow* window = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
      window = helpWindow();
      return window && window->IsShownOnScreen();
    }));
    ASSERT_TRUE(pumpUntil([&] { return pageText(window).find(language.mainPageHeading) != std::string::npos; }));
    if (during)
      wxTheApp->CallAfter([window] { click(window, ui::WxHelpWindow::kCloseButton, wxEVT_BUTTON); });
    else
      click(window, ui::WxHelpWindow::kCloseButton, wxEVT_BUTTON);
    window->page()->clickLink("index.html#contents");
    EXPECT_TRUE(pumpUntil([&] { return helpWindow() == nullptr; }));
  }
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

// F1 inside the modal project sheet: the help window is modal over the sheet, so that it
// can be read and closed while the sheet waits.
TEST_P(HelpWindow, HelpAskedForInsideTheProjectSheetShowsOverIt) {
  const Language& language = GetParam();
  ui::WxProjectFrame* frame = startInProjectWindow({language.flag, makeProject("sheet.spp")});
  ASSERT_NE(frame, nullptr);
  desktopWithout(std::nullopt);
  bool helpSeen = false;
  WhenModal sheetSteps([&](wxDialog* dialog) {
    auto* sheet = dynamic_cast<ui::WxProjectPropertySheet*>(dialog);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog->IsShownOnScreen(); }));
    sheet->selectPage(3);  // the font page, topic 167
    ASSERT_TRUE(pumpUntil([&] { return sheet->GetBookCtrl()->GetSelection() == 3; }));
    WhenModal helpSteps([&](wxDialog* shown) {
      auto* help = dynamic_cast<ui::WxHelpWindow*>(shown);
      ASSERT_NE(help, nullptr);
      ASSERT_TRUE(pumpUntil([&] { return help->IsShownOnScreen(); }));
      helpSeen = true;
      EXPECT_EQ(help->GetParent(), dialog);
      // The font's own page.
      EXPECT_TRUE(utf8(help->page()->shownPage()).ends_with("/project-font.html"));
      EXPECT_TRUE(pumpUntil([&] { return pageText(help).find(language.fontHeading) != std::string::npos; }));
      EXPECT_FALSE(saveScreenShot(std::string("help_window-sheet-") + language.name).empty());
      click(help, ui::WxHelpWindow::kCloseButton, wxEVT_BUTTON);
    });
    wxKeyEvent f1(wxEVT_CHAR_HOOK);
    f1.m_keyCode = WXK_F1;
    sheet->page(3).panel()->ProcessWindowEvent(f1);
    EXPECT_TRUE(helpSteps.ran());
    dialog->EndModal(wxID_CANCEL);
  });
  ASSERT_TRUE(app().router()->run(cmd::kProjectProperties));
  EXPECT_TRUE(helpSeen);
  EXPECT_EQ(helpWindow(), nullptr);
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0);
}

}  // namespace
}  // namespace zeq::gui_testing
