/*
 * Builds context menus from bundle items and brings a menu's contents up to date as it opens.
 * openMenu() is the core: it removes items, then sets the popup entries. It runs from the handler
 * that watchMenuOpening() binds, or ahead of an opening through openMenusOf(). The menus know
 * window ids only, so a CommandOfWindowId function leads from an item to the command the router is
 * asked about.
 */
#include "app/project_window/wx_project_view_menus.hpp"

#include <algorithm>
#include <optional>

#include <wx/menu.h>

#include "app/project_window/header_attribute_items.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

// The command of a popup's first item that is a command, 0 when it has none.
int firstCommandOf(const wxMenu& popup, const CommandOfWindowId& commandOf) {
  // Separators are skipped; a nested popup met before a command ends the search with 0, and
  // openMenu() then leaves that entry's state as it is.
  for (const wxMenuItem* item : popup.GetMenuItems()) {
    if (item->IsSeparator()) continue;
    if (item->IsSubMenu()) return 0;
    return commandOf(item->GetId());
  }
  return 0;
}

}  // namespace

void openMenu(wxMenu& menu, const CommandOfWindowId& commandOf, const CommandRouter& router,
              ProjectViewCommands* table) {
  const CommandRouter::UpdatePass pass(router);
  std::vector<int> commands;
  for (const wxMenuItem* item : menu.GetMenuItems())
    if (!item->IsSeparator() && !item->IsSubMenu())
      if (const int command = commandOf(item->GetId())) commands.push_back(command);
  const std::vector<int> deleted = table ? table->menuOpened(commands) : commandsDeletedOnMenuOpen(commands);
  if (!deleted.empty()) {
    // Collected first and destroyed afterwards, because Destroy() takes the item out of the very
    // list the loop walks.
    std::vector<wxMenuItem*> going;
    for (wxMenuItem* item : menu.GetMenuItems())
      if (!item->IsSubMenu() && std::find(deleted.begin(), deleted.end(), commandOf(item->GetId())) != deleted.end())
        going.push_back(item);
    for (wxMenuItem* item : going) menu.Destroy(item);
  }
  // Runs after the deletions, so the positions count the items that are left.
  for (size_t position = 0; position < menu.GetMenuItemCount(); ++position) {
    wxMenuItem* item = menu.FindItemByPosition(position);
    if (!item->IsSubMenu()) continue;
    const int first = firstCommandOf(*item->GetSubMenu(), commandOf);
    if (first == 0) continue;
    if (const std::optional<bool> on = router.update(first).popupEnabled) item->Enable(*on);
  }
}

void openMenusOf(wxMenuBar& bar, const CommandOfWindowId& commandOf, const CommandRouter& router) {
  const CommandRouter::UpdatePass pass(router);
  // A std::function, so that the lambda can call itself for nested popups. A menu is handled
  // before its popups, so the walk meets the items left after deletion.
  const std::function<void(wxMenu&)> open = [&](wxMenu& menu) {
    openMenu(menu, commandOf, router, nullptr);
    for (wxMenuItem* item : menu.GetMenuItems())
      if (wxMenu* sub = item->GetSubMenu()) open(*sub);
  };
  for (size_t i = 0; i < bar.GetMenuCount(); ++i) open(*bar.GetMenu(i));
}

void watchMenuOpening(wxMenu& menu, CommandOfWindowId commandOf, const CommandRouter& router,
                      std::function<ProjectViewCommands*()> table) {
  wxMenu* const watched = &menu;
  menu.Bind(wxEVT_MENU_OPEN,
            [watched, commandOf = std::move(commandOf), &router, table = std::move(table)](wxMenuEvent& event) {
              // The frame's update pass comes after.
              event.Skip();
              if (event.GetMenu() == watched) openMenu(*watched, commandOf, router, table ? table() : nullptr);
            });
}

wxItemKind menuItemKind(int command, const CommandRouter& router) {
  // checked counts as soon as it holds a value, so a command that is unchecked at the moment is
  // still made a check item.
  return router.update(command).checked || isHeaderAttributeCheckItem(command) ? wxITEM_CHECK : wxITEM_NORMAL;
}

bool showsKeyInMenu(int command) { return !isDeletedOnMenuOpen(command); }

void fillContextMenu(wxMenu& menu, const std::vector<strings::MenuItem>& items, const CommandRouter* router,
                     std::map<int, int>& commands, int firstId, std::function<ProjectViewCommands*()> table) {
  std::optional<CommandRouter::UpdatePass> pass;
  if (router) pass.emplace(*router);
  for (const strings::MenuItem& item : items) {
    switch (item.kind) {
      case strings::MenuItem::Kind::command: {
        // Ids follow the size of the map, which nested calls share: with firstId 1000 and three
        // commands recorded, the next one gets 1003. The map must hold nothing but entries made
        // this way, or ids could collide.
        const int id = firstId + static_cast<int>(commands.size());
        commands[id] = item.id;
        CommandState state;
        // Without a router the item stays grey.
        state.enabled = false;
        if (router) state = router->update(item.id);
        menu.Append(id, fromUtf8(state.text ? *state.text : item.text), wxString(),
                    router ? menuItemKind(item.id, *router) : wxITEM_NORMAL);
        menu.Enable(id, state.enabled);
        if (state.checked && menu.FindItem(id)->IsCheckable()) menu.Check(id, *state.checked);
        break;
      }
      case strings::MenuItem::Kind::separator: menu.AppendSeparator(); break;
      case strings::MenuItem::Kind::popup: {
        auto* sub = new wxMenu;
        fillContextMenu(*sub, item.items, router, commands, firstId, table);
        menu.AppendSubMenu(sub, fromUtf8(item.text));
        break;
      }
      case strings::MenuItem::Kind::recentFiles: break;
    }
  }
  // The handler keeps references to commands and to the router, so both must outlive the menu. The
  // nested calls have already bound their own popups.
  if (router)
    watchMenuOpening(
        menu,
        [&commands](int windowId) {
          auto it = commands.find(windowId);
          return it == commands.end() ? 0 : it->second;
        },
        *router, std::move(table));
}

}  // namespace zeq::ui
