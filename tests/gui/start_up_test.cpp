// Start-up in both languages: the main window built from the language's bundle and the
// start-up window.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/shell/command_router.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "dialogs/wx_splash.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

struct Language {
  const char* name;
  const char* option;
  const char* programName;
  const char* fileMenu;    // as the bundle writes it
  const char* newProject;  // the title of the project File New makes at start-up
  const char* helpPage;    // the end of the main window's help page given to the opener
};

const Language kLanguages[] = {
    {"english", "-e", "ZEQ-Edit Varnel", "&File", "Project1", "/Help/ZEQTarn/main-window.html#topic-101"},
    {"french", "-f", "PLW-Edit Varnelle", "&Fichier", "Projet1", "/Help/PLWTarn/main-window.html#topic-101"}};

const std::string kIconFolder = ZEQ_SOURCE_ICON_DIR "/";

std::string languageName(const ::testing::TestParamInfo<Language>& param) { return param.param.name; }

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

// The same size and the same colour in every pixel the picture does not leave transparent.
bool samePicture(const wxImage& shown, const wxImage& picture) {
  if (shown.GetSize() != picture.GetSize()) return false;
  for (int y = 0; y < picture.GetHeight(); ++y)
    for (int x = 0; x < picture.GetWidth(); ++x) {
      if (picture.HasAlpha() && picture.GetAlpha(x, y) < 255) continue;
      if (shown.GetRed(x, y) != picture.GetRed(x, y) || shown.GetGreen(x, y) != picture.GetGreen(x, y) ||
          shown.GetBlue(x, y) != picture.GetBlue(x, y))
        return false;
    }
  return true;
}

// The texts of a window's static controls, in order.
std::vector<std::string> staticTexts(wxWindow* window) {
  std::vector<std::string> texts;
  for (wxWindow* child : window->GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(child)) texts.push_back(utf8(text->GetLabel()));
  return texts;
}

class StartUp : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ui::WxMainFrame* startShown(bool splash = false) {
    EXPECT_EQ(start({GetParam().option}, splash), 0);
    ui::WxMainFrame* frame = app().mainFrame();
    if (frame) {
      EXPECT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
    }
    return frame;
  }
  const strings::ResourceBundle& bundle() { return *app().bundle(); }
  std::string text(int id) {
    const std::string* t = bundle().strings().text(id);
    return t ? *t : std::string();
  }
};

TEST_P(StartUp, BuildsTheMainWindowFromTheLanguagesBundle) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  // The program's name, then the project the start-up's File New made.
  const std::string title = std::string(GetParam().programName) + " - " + GetParam().newProject;
  EXPECT_TRUE(pumpUntil([&] { return utf8(frame->GetTitle()) == title; })) << utf8(frame->GetTitle());
  ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
  EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetSize(), wxSize(16, 16));

  // The menu: every popup of menu 128 with its items, the keys shown beside their commands.
  const strings::Menu* menu = bundle().menu(strings::ids::kMainMenu);
  ASSERT_NE(menu, nullptr);
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), menu->items.size());
  EXPECT_EQ(utf8(bar->GetMenuLabel(0)), GetParam().fileMenu);
  for (size_t i = 0; i < menu->items.size(); ++i) {
    EXPECT_EQ(utf8(bar->GetMenuLabel(i)), menu->items[i].text);
    for (const strings::MenuItem& item : menu->items[i].items) {
      if (item.kind != strings::MenuItem::Kind::command) continue;
      wxMenuItem* shown = bar->FindItem(frame->windowIdOf(item.id));
      ASSERT_NE(shown, nullptr) << item.text;
      EXPECT_EQ(utf8(shown->GetItemLabelText()), utf8(wxMenuItem::GetLabelText(wxString::FromUTF8(item.text))));
    }
  }
  wxMenuItem* newItem = bar->FindItem(frame->windowIdOf(57600));
  ASSERT_NE(newItem, nullptr);
  EXPECT_TRUE(utf8(newItem->GetItemLabel()).ends_with("\tCtrl+N"));

  // The toolbar: its buttons in order, each with its tool tip.
  const strings::Toolbar* toolbar = bundle().toolbar(strings::ids::kMainToolbar);
  ASSERT_NE(toolbar, nullptr);
  wxToolBar* tools = frame->GetToolBar();
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->GetToolsCount(), toolbar->buttons.size());
  for (size_t i = 0; i < toolbar->buttons.size(); ++i) {
    const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
    if (toolbar->buttons[i].commandId == 0) {
      EXPECT_TRUE(tool->IsSeparator());
      continue;
    }
    EXPECT_EQ(tool->GetId(), frame->windowIdOf(toolbar->buttons[i].commandId));
    EXPECT_EQ(utf8(tool->GetShortHelp()), toolbar->buttons[i].toolTip);
    // The bundle's own picture, not the stand-in for a missing one.
    const wxImage picture(wxString::FromUTF8(kIconFolder + std::to_string(toolbar->buttons[i].iconId) + ".png"));
    ASSERT_TRUE(picture.IsOk()) << toolbar->buttons[i].iconId;
    EXPECT_TRUE(samePicture(tool->GetNormalBitmap().ConvertToImage(), picture)) << toolbar->buttons[i].iconId;
  }

  // Six panes: the message pane stretches, panes 1 and 2 hold their sizing texts, the lock
  // indicators theirs.
  wxStatusBar* status = frame->GetStatusBar();
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->GetFieldsCount(), ui::WxMainFrame::kPaneCount);
  const int sizing[] = {strings::ids::kPane1Width, strings::ids::kPane2Width, strings::ids::kCapsLockIndicator,
                        strings::ids::kNumLockIndicator, strings::ids::kScrollLockIndicator};
  wxRect message;
  ASSERT_TRUE(status->GetFieldRect(0, message));
  for (int pane = 1; pane < ui::WxMainFrame::kPaneCount; ++pane) {
    wxRect field;
    ASSERT_TRUE(status->GetFieldRect(pane, field));
    const std::string sizingText = text(sizing[pane - 1]);
    ASSERT_FALSE(sizingText.empty());
    EXPECT_GE(field.width, status->GetTextExtent(wxString::FromUTF8(sizingText)).x) << "pane " << pane;
  }
  EXPECT_GT(message.width, 100);
  // The bar lies inside the window and ends at its bottom edge: nothing of it runs past.
  const wxRect statusPlace = status->GetScreenRect();
  const wxRect whole = frame->GetScreenRect();
  EXPECT_TRUE(whole.Contains(statusPlace))
      << statusPlace.x << "," << statusPlace.y << " " << statusPlace.width << "x" << statusPlace.height;
  EXPECT_EQ(statusPlace.GetBottom(), whole.GetBottom());
  EXPECT_EQ(utf8(frame->paneText(0)), text(strings::ids::kIdleMessage));
  // Each pane shows as a pane, empty ones too: its border stands out from the bar's
  // background on the screen.
  EXPECT_TRUE(pumpUntil([&] { return status->IsShownOnScreen(); }));
  const std::string shot = saveWindowShot(status, std::string("status-bar-") + GetParam().name);
  ASSERT_FALSE(shot.empty());
  const wxImage picture(wxString::FromUTF8(shot));
  ASSERT_TRUE(picture.IsOk());
  for (int pane = 0; pane < ui::WxMainFrame::kPaneCount; ++pane) {
    wxRect field;
    ASSERT_TRUE(status->GetFieldRect(pane, field));
    // Inside the field, away from its text: the bar's background.
    const int y = field.y + field.height / 2;
    const int inside = field.GetRight() - 4;
    ASSERT_LT(field.x + field.width, picture.GetWidth());
    const wxColour background(picture.GetRed(inside, y), picture.GetGreen(inside, y), picture.GetBlue(inside, y));
    for (const int edge : {field.x, field.x + field.width}) {
      const wxColour drawn(picture.GetRed(edge, y), picture.GetGreen(edge, y), picture.GetBlue(edge, y));
      EXPECT_NE(drawn, background) << "pane " << pane << " at x " << edge;
    }
  }

  EXPECT_FALSE(saveWindowShot(frame, std::string("main-window-") + GetParam().name).empty());
}

TEST_P(StartUp, CommandsGoThroughTheRouterAndOnlyThoseWithAHandlerAreEnabled) {
  ui::WxMainFrame* frame = startShown();
  ASSERT_NE(frame, nullptr);
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  bar->UpdateMenus();
  const auto enabled = [&](int command) {
    wxMenuItem* item = bar->FindItem(frame->windowIdOf(command));
    return item && item->IsEnabled();
  };
  EXPECT_TRUE(enabled(57665));  // Exit
  EXPECT_TRUE(enabled(57670));  // Help on the main window
  EXPECT_TRUE(enabled(57667));  // Help topics
  EXPECT_TRUE(enabled(57600));  // File New, the application's
  EXPECT_TRUE(enabled(57601));  // File Open, the application's
  EXPECT_TRUE(enabled(32810));  // System preferences: its sheet
  EXPECT_TRUE(enabled(32779));  // Project properties: its sheet is registered
  frame->GetToolBar()->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
  EXPECT_TRUE(frame->GetToolBar()->GetToolEnabled(frame->windowIdOf(57670)));
  EXPECT_TRUE(frame->GetToolBar()->GetToolEnabled(frame->windowIdOf(57600)));
  EXPECT_TRUE(frame->GetToolBar()->GetToolEnabled(frame->windowIdOf(32810)));

  // A handler registered later is found before the application's, and its rule's text
  // shows in the menu.
  ui::CommandTarget view;
  int ran = 0;
  view.add(32810, [&] { ++ran; }, [](ui::CommandState& s) { s.text = "Preferences of the Program"; });
  app().router()->setTarget(ui::CommandRouter::Level::view, &view);
  bar->UpdateMenus();
  EXPECT_TRUE(enabled(32810));
  EXPECT_EQ(utf8(bar->FindItem(frame->windowIdOf(32810))->GetItemLabel()), "Preferences of the Program");
  wxCommandEvent click(wxEVT_MENU, frame->windowIdOf(32810));
  frame->GetEventHandler()->ProcessEvent(click);
  EXPECT_EQ(ran, 1);
  app().router()->setTarget(ui::CommandRouter::Level::view, nullptr);

  // The help goes to the desktop's opener at the main window's topic.
  wxCommandEvent help(wxEVT_MENU, frame->windowIdOf(57670));
  frame->GetEventHandler()->ProcessEvent(help);
  ASSERT_EQ(shell.runs.size(), 1u);
  EXPECT_EQ(shell.runs[0].first, "xdg-open");
  ASSERT_EQ(shell.runs[0].second.size(), 1u);
  EXPECT_TRUE(shell.runs[0].second[0].starts_with("file:///")) << shell.runs[0].second[0];
  EXPECT_TRUE(shell.runs[0].second[0].ends_with(GetParam().helpPage)) << shell.runs[0].second[0];
}

TEST_P(StartUp, ShowsTheStartUpWindowCentredWithTheBundlesTexts) {
  // A clock that stands still: the window stays for as long as the test looks at it.
  ui::WxStartOptions o = options({GetParam().option}, true);
  o.clock = [] { return std::uint32_t{1000}; };
  ASSERT_EQ(app().startUp(o), 0);
  ui::WxMainFrame* frame = app().mainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return frame->IsShownOnScreen(); }));
  ui::WxSplash* splash = app().splash();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return splash->IsShownOnScreen(); }));
  EXPECT_EQ(splash->GetParent(), frame);
  EXPECT_FALSE(splash->IsModal());
  EXPECT_EQ(splash->GetWindowStyleFlag() & wxCAPTION, 0);
  const wxSize display = wxGetDisplaySize();
  const wxRect place = splash->GetScreenRect();
  EXPECT_EQ(place.x, (display.x - place.width) / 2);
  EXPECT_EQ(place.y, (display.y - place.height) / 2);

  const strings::DialogTexts* texts = bundle().dialog(strings::ids::kSplashDialog);
  ASSERT_NE(texts, nullptr);
  const std::vector<std::string> shown = staticTexts(splash);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], GetParam().programName);
  // The description is wrapped to the window's width.
  std::string description = shown[1];
  std::replace(description.begin(), description.end(), '\n', ' ');
  EXPECT_EQ(description, texts->controls.at(strings::ids::kDescriptionControl));
  EXPECT_EQ(shown[2], strings::substitute(texts->controls.at(strings::ids::kVersionControl), {ZEQ_VERSION}));
  EXPECT_EQ(shown[3], texts->controls.at(strings::ids::kCopyrightControl));
  // Every text fits: nothing is cut.
  for (wxWindow* child : splash->GetChildren()) {
    if (auto* label = dynamic_cast<wxStaticText*>(child)) {
      EXPECT_TRUE(splash->GetClientRect().Contains(label->GetRect())) << utf8(label->GetLabel());
    }
  }
  // On the screen it is above the main window and the project File New opened there: a
  // corner of its picture shows the picture's blue once the window manager has drawn it.
  ASSERT_NE(app().splash(), nullptr);
  const wxPoint corner(place.x + 6, place.y + 6);
  const wxColour blue(31, 73, 125);
  wxColour seen;
  const bool drawn = pumpUntil([&] {
    const std::string shot = saveScreenShot(std::string("start-up-window-") + GetParam().name);
    if (shot.empty()) return false;
    const wxImage screen(wxString::FromUTF8(shot));
    if (!screen.IsOk() || !wxRect(screen.GetSize()).Contains(corner)) return false;
    seen = wxColour(screen.GetRed(corner.x, corner.y), screen.GetGreen(corner.x, corner.y),
                    screen.GetBlue(corner.x, corner.y));
    return seen == blue;
  });
  EXPECT_TRUE(drawn) << "the start-up window is hidden at " << corner.x << "," << corner.y << ": the screen shows "
                     << utf8(seen.GetAsString(wxC2S_HTML_SYNTAX));
}

INSTANTIATE_TEST_SUITE_P(Languages, StartUp, ::testing::ValuesIn(kLanguages), languageName);

}  // namespace
}  // namespace zeq::gui_testing
