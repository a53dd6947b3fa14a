#pragma once
// The project window's menus on wx. The main frame builds the project window's menu bar
// (bundle menu 129) with its own window ids, as it builds its own; the list view builds
// the list's context menu (menu 140) with ids of its own. For every menu the program
// shows, the menu-open event does what the update pass must not: it deletes what the
// opened menu's commands delete from it (32877 beside 32775, 32863 beside 32862) and
// enables or greys the entries of its popups by position, as the first command of each
// popup rules. The update pass that follows sets the items themselves.

#include <functional>
#include <map>
#include <vector>

#include <wx/defs.h>

#include "app/shell/command_router.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxMenu;
class wxMenuBar;

namespace zeq::ui {

class ProjectViewCommands;

// A menu item's window id to the command it runs; 0 for none.
using CommandOfWindowId = std::function<int(int windowId)>;

// The window that builds a project window's menu bar with its own window ids and runs
// its items: the main frame, which a project window finds as its parent.
class ProjectMenuBarSource {
 public:
  virtual ~ProjectMenuBarSource() = default;
  // A menu bar of the bundle's menu `menuId`; null when the bundle lacks the menu.
  virtual wxMenuBar* buildMenuBar(int menuId) = 0;
  // The command of a menu item's window id; 0 for none.
  virtual int commandOf(int windowId) const = 0;
};

// The menu-open step of `menu` (its own items, not those of its popups, which open
// themselves); `table` the active project view's, null when none.
void openMenu(wxMenu& menu, const CommandOfWindowId& commandOf, const CommandRouter& router,
              ProjectViewCommands* table);
// The menu-open step of every menu of a new menu bar, as a first opening would run it:
// the toolkit sizes a menu before its open event, so an item deleted at the first
// opening would leave its room empty in that menu until it opens again.
void openMenusOf(wxMenuBar& bar, const CommandOfWindowId& commandOf, const CommandRouter& router);
// Runs openMenu on `menu` at each of its openings.
void watchMenuOpening(wxMenu& menu, CommandOfWindowId commandOf, const CommandRouter& router,
                      std::function<ProjectViewCommands*()> table);

// A check item for a command that shows a check mark (asked before the view is active).
wxItemKind menuItemKind(int command, const CommandRouter& router);
// Whether a command's key is written in its menu item: not for the items the menus
// delete, whose keys the accelerator table holds.
bool showsKeyInMenu(int command);

// The items of a bundle menu as a context menu: each command under a window id of its
// own (from `firstId`, recorded in `commands`), enabled and titled as the router rules,
// its menus watched for their openings.
void fillContextMenu(wxMenu& menu, const std::vector<strings::MenuItem>& items, const CommandRouter* router,
                     std::map<int, int>& commands, int firstId, std::function<ProjectViewCommands*()> table);

}  // namespace zeq::ui
