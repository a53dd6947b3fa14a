/*
 * Serves the preference sheet from whichever project view is active at the moment of the call.
 * Store and view are fetched anew each time, and either may be missing.
 */
#include "app/project_window/active_view_effects.hpp"

#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/project_store.hpp"

namespace zeq::ui {

std::optional<std::string> ActiveViewEffects::activeProjectTitle() {
  CVantorqPView* view = active_ ? active_() : nullptr;
  ZEQPIO* store = store_ ? store_() : nullptr;
  const int slot = view ? view->slot() : -1;
  // A missing view gives slot -1 and fails the range test, so checkSlot sees valid numbers only. A
  // project without a header gives an empty title, not nullopt.
  if (!store || slot < 1 || slot > ZEQPIO::kSlots || store->checkSlot(slot) != 0) return std::nullopt;
  const ProjectSlot& s = store->slot(slot);
  return codepage::cp437ToUtf8(s.header ? s.header->title.view() : std::string_view{});
}

void ActiveViewEffects::closeActiveHeaderWindow() {
  CVantorqPView* view = active_ ? active_() : nullptr;
  // Only an open one: the toggle would open a closed window.
  if (view && view->headerDocument) view->commandTable().toggleHeaderWindow();
}

}  // namespace zeq::ui
