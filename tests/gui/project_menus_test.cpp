// The project window's menus in the running program, in both languages: the window's own
// menu bar over the main window's, the update pass over a fixture project before and
// after a section is selected, the header window's command and an attribute's reset
// through the menus, the menu-open step (the items 32775 and 32862 delete, the popups
// greyed by position) in the menus and in the list's context menu; and screenshots of
// the menus opened as the user opens them, from the keyboard.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/project_window/header_attribute_items.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/project_window/wx_project_frame.hpp"
#include "app/project_window/wx_project_list.hpp"
#include "app/project_window/wx_project_list_view.hpp"
#include "app/shell/application.hpp"
#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {
namespace {

using namespace cmd;

std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }

struct Language {
  const char* flag;
  const char* name;
  const char* widthText;     // 32853 of the first section
  const char* languageText;  // 32888 of an English project
};

class ProjectMenus : public ProgramRun, public ::testing::WithParamInterface<Language> {
 protected:
  ~ProjectMenus() override { settle(); }

  // Three sections: a native one with its own document width, a structured master and
  // another native one.
  std::string makeMenuProject() {
    return makeProject("menus.spp", 0, 0, [](ZEQPIO& store, int made) {
      const struct {
        const char* number;
        const char* title;
        std::int32_t format;
        std::uint8_t overrides;
      } sections[] = {{"011000", "Summary of Work", texttype::kLinePair, charflag::kSet | charflag::kOwnWidth},
                      {"033000", "Cast-in-Place Concrete", texttype::kStructured, 0},
                      {"042000", "Unit Masonry", texttype::kLinePair, 0}};
      for (const auto& s : sections) {
        SectionDescription d;
        section_number::parseNumber(d, s.number);
        d.setTitle(s.title);
        d.type = s.format;
        SectionHandle h;
        EXPECT_EQ(store.addSectionRecord(made, d, nullptr, h, nullptr, nullptr), 0);
        store.getSectionRecord(h)->format.width = 650;
        store.getSectionRecord(h)->format.flags = s.overrides;
      }
    });
  }

  // The program on the fixture project, its section list the active pane.
  ui::WxProjectFrame* openWindow() {
    ui::WxProjectFrame* frame = startInProjectWindow({GetParam().flag, makeMenuProject()});
    main = app().mainFrame();
    if (!frame) return nullptr;
    EXPECT_TRUE(pumpUntil([&] { return frame->listView() && frame->listView()->core(); }));
    frame->core().setActiveView(ui::PaneKind::projectList);
    EXPECT_TRUE(pumpUntil([&] { return isFrontProjectWindow(*frame); }));
    return frame;
  }

  wxMenuItem* item(ui::WxProjectFrame& frame, int command) {
    return frame.GetMenuBar()->FindItem(main->windowIdOf(command));
  }
  // The update pass over the window's menu bar, then one item as it shows.
  wxMenuItem* updated(ui::WxProjectFrame& frame, int command) {
    frame.GetMenuBar()->UpdateMenus();
    wxMenuItem* i = item(frame, command);
    EXPECT_NE(i, nullptr) << command;
    return i;
  }
  // The menu-open event of a menu, as the toolkit sends it.
  static void opened(wxMenu& menu) {
    wxMenuEvent event(wxEVT_MENU_OPEN, 0, &menu);
    menu.ProcessEvent(event);
  }
  // The top menu of the bar whose items include the command.
  wxMenu* topMenuOf(ui::WxProjectFrame& frame, int command) {
    wxMenu* in = nullptr;
    if (!frame.GetMenuBar()->FindItem(main->windowIdOf(command), &in)) return nullptr;
    while (in && in->GetParent()) in = in->GetParent();
    return in;
  }
  // The entry of the popup whose first item is the command, in its parent menu.
  wxMenuItem* popupEntryOf(ui::WxProjectFrame& frame, int command) {
    wxMenu* popup = nullptr;
    if (!frame.GetMenuBar()->FindItem(main->windowIdOf(command), &popup) || !popup->GetParent()) return nullptr;
    for (wxMenuItem* i : popup->GetParent()->GetMenuItems())
      if (i->GetSubMenu() == popup) return i;
    return nullptr;
  }
  void selectRow(ui::WxProjectFrame& frame, const std::string& number) {
    ui::WxProjectList& list = *frame.listView()->list();
    for (int row = 0; row < list.rowCount(); ++row) list.setRowSelected(row, false);
    for (int row = 0; row < list.rowCount(); ++row)
      if (utf8(list.shownText(row, ui::kSectionColumn)) == number) {
        list.setRowSelected(row, true);
        EXPECT_EQ(frame.listView()->core()->selectRow(row, ui::CVantorqPView::kLeftClick), 1);
        return;
      }
    ADD_FAILURE() << "no row " << number;
  }
  const strings::ResourceBundle& bundle() { return *app().bundle(); }
  ZEQPIO& store() { return app().context()->store(); }

  ui::WxMainFrame* main = nullptr;
  bool menuShown = false;   // a watched menu opened
  bool popupShown = false;  // a watched popup opened
  bool menuClosed = false;  // a watched menu closed
  wxUIActionSimulator input;
};

INSTANTIATE_TEST_SUITE_P(Languages, ProjectMenus,
                         ::testing::Values(Language{"-e", "en", "Document Width: 6.50", "Language: English"},
                                           Language{"-f", "fr", "Largeur du document : 6.50", "Langue : Anglais"}),
                         [](const ::testing::TestParamInfo<Language>& p) { return std::string(p.param.name); });

TEST_P(ProjectMenus, TheUpdatePassFollowsTheSelectionAndTheCommandsRunFromTheMenus) {
  ui::WxProjectFrame* frame = openWindow();
  ASSERT_NE(frame, nullptr);
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  // The project window's own menus, as the bundle names them.
  const strings::Menu* menu = bundle().menu(strings::ids::kProjectFrameMenu);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(bar->GetMenuCount(), menu->items.size());
  for (size_t i = 0; i < menu->items.size(); ++i) EXPECT_EQ(utf8(bar->GetMenuLabel(i)), menu->items[i].text);

  // Nothing selected.
  const strings::StringBundle& texts = bundle().strings();
  EXPECT_TRUE(updated(*frame, kHeaderWindow)->IsEnabled());
  EXPECT_EQ(utf8(item(*frame, kHeaderWindow)->GetItemLabel()), *texts.text(ui::kOpenHeaderWindowString));
  EXPECT_FALSE(item(*frame, kHeaderChangeMode)->IsEnabled());
  EXPECT_TRUE(item(*frame, kRebuildLinks)->IsEnabled());
  EXPECT_TRUE(item(*frame, kListOfContents)->IsEnabled());
  EXPECT_TRUE(item(*frame, kPrintProject)->IsEnabled());
  EXPECT_FALSE(item(*frame, cmd::kDocumentWidth)->IsEnabled());
  EXPECT_EQ(utf8(item(*frame, kProjectLanguage)->GetItemLabel()), GetParam().languageText);
  EXPECT_TRUE(item(*frame, kProjectLanguage)->IsEnabled());
  // The application's commands are there as in the main window's menus, and the recent
  // files with them.
  EXPECT_TRUE(item(*frame, 32826)->IsEnabled());
  wxMenuItem* recent = item(*frame, cmd::kFirstRecentFile);
  ASSERT_NE(recent, nullptr);
  EXPECT_NE(utf8(recent->GetItemLabel()).find("menus.spp"), std::string::npos);

  // The section with its own document width.
  selectRow(*frame, "01 10 00");
  wxMenuItem* width = updated(*frame, cmd::kDocumentWidth);
  EXPECT_EQ(utf8(width->GetItemLabel()), GetParam().widthText);
  EXPECT_TRUE(width->IsCheckable());
  EXPECT_TRUE(width->IsChecked());
  EXPECT_TRUE(width->IsEnabled());
  EXPECT_FALSE(item(*frame, cmd::kFont)->IsChecked());
  EXPECT_FALSE(item(*frame, cmd::kFont)->IsEnabled());
  EXPECT_TRUE(item(*frame, cmd::kResetFormat)->IsEnabled());

  // Its reset from the menu: the width is the project's again.
  wxCommandEvent reset(wxEVT_MENU, main->windowIdOf(cmd::kDocumentWidth));
  main->ProcessWindowEvent(reset);
  EXPECT_FALSE(updated(*frame, cmd::kDocumentWidth)->IsChecked());
  EXPECT_FALSE(item(*frame, cmd::kDocumentWidth)->IsEnabled());
  EXPECT_EQ(store().getSectionRecord(frame->listView()->core()->filler->currentSection)->format.flags, charflag::kSet);

  // The header window's command opens the header editor and names the close.
  wxCommandEvent header(wxEVT_MENU, main->windowIdOf(kHeaderWindow));
  main->ProcessWindowEvent(header);
  EXPECT_NE(frame->listView()->core()->headerDocument, nullptr);
  EXPECT_EQ(utf8(updated(*frame, kHeaderWindow)->GetItemLabel()), *texts.text(ui::kCloseHeaderWindowString));
  EXPECT_TRUE(item(*frame, kHeaderChangeMode)->IsEnabled());
  main->ProcessWindowEvent(header);
  EXPECT_EQ(frame->listView()->core()->headerDocument, nullptr);
  EXPECT_FALSE(updated(*frame, kHeaderResizeMode)->IsEnabled());

  // The structured master: both edits open it.
  selectRow(*frame, "03 30 00");
  EXPECT_TRUE(updated(*frame, kEdit)->IsEnabled());
  EXPECT_TRUE(updated(*frame, kEditOtherLanguage)->IsEnabled());
  ui::ProjectViewCommands& table = frame->listView()->core()->commandTable();
  EXPECT_TRUE(ui::projectViewUpdate(kEdit, table.selectionState()).state.enabled);
  EXPECT_TRUE(ui::projectViewUpdate(kEditOtherLanguage, table.selectionState()).state.enabled);
}

TEST_P(ProjectMenus, OpeningAMenuDeletesItsToolbarOnlyItemsAndGreysPopupsByPosition) {
  ui::WxProjectFrame* frame = openWindow();
  ASSERT_NE(frame, nullptr);
  // The window's menus had their first refresh as they came: the two items are gone, the
  // toolbar and the keys reach their commands (greyed until their handlers come).
  EXPECT_EQ(item(*frame, kLinkProject), nullptr);
  EXPECT_EQ(item(*frame, kConvertNumbersInFile), nullptr);
  EXPECT_NE(item(*frame, kAddExternalSection), nullptr);
  EXPECT_NE(item(*frame, kRenumberProject), nullptr);
  EXPECT_NE(main->GetToolBar()->FindById(main->windowIdOf(kLinkProject)), nullptr);
  EXPECT_NE(main->GetToolBar()->FindById(main->windowIdOf(kConvertNumbersInFile)), nullptr);
  // Opening a menu that holds them deletes them from it.
  std::unique_ptr<wxMenuBar> fresh(main->buildMenuBar(strings::ids::kProjectFrameMenu));
  ASSERT_NE(fresh, nullptr);
  wxMenu* project = nullptr;
  ASSERT_NE(fresh->FindItem(main->windowIdOf(kAddExternalSection), &project), nullptr);
  ASSERT_NE(fresh->FindItem(main->windowIdOf(kLinkProject)), nullptr);
  opened(*project);
  EXPECT_EQ(fresh->FindItem(main->windowIdOf(kLinkProject)), nullptr);
  EXPECT_EQ(fresh->FindItem(main->windowIdOf(kConvertNumbersInFile)), nullptr);
  EXPECT_NE(fresh->FindItem(main->windowIdOf(kAddExternalSection)), nullptr);
  fresh.reset();

  // The section's popups: grey without a current section, then as the section rules.
  wxMenu* section = topMenuOf(*frame, kExportForWord);
  ASSERT_NE(section, nullptr);
  opened(*section);
  EXPECT_FALSE(popupEntryOf(*frame, kExportForWord)->IsEnabled());
  EXPECT_FALSE(popupEntryOf(*frame, cmd::kResetFormat)->IsEnabled());
  selectRow(*frame, "01 10 00");
  opened(*section);
  EXPECT_TRUE(popupEntryOf(*frame, kExportForWord)->IsEnabled());
  EXPECT_TRUE(popupEntryOf(*frame, cmd::kResetFormat)->IsEnabled());
  // The layout's items are the project's: their popup is grey.
  wxMenu* layout = popupEntryOf(*frame, cmd::kLayout)->GetSubMenu();
  ASSERT_NE(layout, nullptr);
  opened(*layout);
  EXPECT_FALSE(popupEntryOf(*frame, cmd::kProjectItem)->IsEnabled());
  // The export's language follows the section as its menu opens.
  store().getSectionRecord(frame->listView()->core()->filler->currentSection)->format.flags = 0x81;
  opened(*popupEntryOf(*frame, kExportForWord)->GetSubMenu());
  EXPECT_EQ(frame->listView()->core()->languageByte, 1);
  store().getSectionRecord(frame->listView()->core()->filler->currentSection)->format.flags = charflag::kSet;

  // The list's context menu: the same step when it opens.
  bool exportEnabled = true;
  frame->listView()->popUpMenu = [&](wxWindow&, wxMenu& menu, const wxPoint&) {
    opened(menu);
    for (wxMenuItem* i : menu.GetMenuItems())
      if (i->IsSubMenu()) exportEnabled = i->IsEnabled();
    return wxID_NONE;
  };
  ui::WxProjectList& list = *frame->listView()->list();
  for (int row = 0; row < list.rowCount(); ++row) list.setRowSelected(row, true);
  wxContextMenuEvent menuKey(wxEVT_CONTEXT_MENU, list.GetId(), wxDefaultPosition);
  menuKey.SetEventObject(&list);
  list.ProcessWindowEvent(menuKey);
  EXPECT_FALSE(exportEnabled);  // several rows selected
}

TEST_P(ProjectMenus, TheMenusAsTheUserOpensThem) {
  ui::WxProjectFrame* frame = openWindow();
  ASSERT_NE(frame, nullptr);
  selectRow(*frame, "01 10 00");
  frame->listView()->list()->SetFocus();
  ASSERT_TRUE(pumpUntil([&] {
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
      if (w == frame->listView()->list()) return true;
    return false;
  }));
  const std::string language = GetParam().name;
  // Each menu by its mnemonic, and a popup of it by the popup's.
  const struct {
    int command;  // an item of the top menu
    int popup;    // heads the popup to open in it, 0 none
    const char* shot;
  } menus[] = {{kAddExternalSection, 0, "project-menu-"},       {kEdit, cmd::kResetFormat, "section-menu-format-"},
               {kEdit, kExportForWord, "section-menu-export-"}, {kEdit, cmd::kLayout, "section-menu-layout-"},
               {kListOfContents, 0, "reports-menu-"},           {kHeaderWindow, 0, "tools-menu-"}};
  for (const auto& m : menus) {
    wxMenu* top = topMenuOf(*frame, m.command);
    ASSERT_NE(top, nullptr);
    size_t index = 0;
    while (index < frame->GetMenuBar()->GetMenuCount() && frame->GetMenuBar()->GetMenu(index) != top) ++index;
    const wxString label = frame->GetMenuBar()->GetMenuLabel(index);
    const int mnemonic = label.Find('&');
    ASSERT_NE(mnemonic, wxNOT_FOUND);
    menuShown = false;
    menuClosed = false;
    top->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
      e.Skip();
      menuShown = true;
    });
    top->Bind(wxEVT_MENU_CLOSE, [this](wxMenuEvent& e) {
      e.Skip();
      menuClosed = true;
    });
    input.Char(static_cast<int>(wxTolower(label[static_cast<size_t>(mnemonic) + 1])), wxMOD_ALT);
    ASSERT_TRUE(pumpUntil([&] { return menuShown; }, 20000)) << m.shot;
    if (m.popup != 0) {
      wxMenuItem* head = popupEntryOf(*frame, m.popup);
      const wxString entry = head->GetItemLabel();
      const int key = entry.Find('&');
      ASSERT_NE(key, wxNOT_FOUND);
      popupShown = false;
      head->GetSubMenu()->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& e) {
        e.Skip();
        popupShown = true;
      });
      input.Char(static_cast<int>(wxTolower(entry[static_cast<size_t>(key) + 1])));
      EXPECT_TRUE(pumpUntil([&] { return popupShown; }, 20000)) << m.shot;
    }
    EXPECT_FALSE(saveWindowShot(main, m.shot + language).empty());
    if (m.command == kAddExternalSection) {
      EXPECT_EQ(item(*frame, kLinkProject), nullptr);  // gone as the menu opened
    }
    // Escapes close the popup, then the menu; they queue in order, before the next
    // menu's key.
    for (int escape = 0; escape < 3; ++escape) input.Char(WXK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return menuClosed; }, 20000)) << m.shot;
  }
}

}  // namespace
}  // namespace zeq::gui_testing
