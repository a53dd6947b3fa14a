/*
 * Keeps header windows as plain objects in a list that owns them; the document pointer handed out
 * is the window object itself. The mode and drawing calls look that pointer up and ignore a
 * document that is not in the list.
 */
#include "app/project_window/header_window_stand_in.hpp"

#include <algorithm>

#include "app/project_window/project_list_view.hpp"

namespace zeq::ui {

HeaderDocument* HeaderWindowStandIn::openHeaderWindow(CVantorqPView& view) {
  auto window = std::make_unique<Window>();
  window->slot = view.slot();
  // Each window is allocated on its own, so growing the vector leaves documents handed out earlier
  // valid.
  windows_.push_back(std::move(window));
  return windows_.back().get();
}

void HeaderWindowStandIn::closeHeaderWindow(HeaderDocument* document) {
  std::erase_if(windows_, [document](const std::unique_ptr<Window>& w) { return w.get() == document; });
}

HeaderWindowStandIn::Window* HeaderWindowStandIn::find(HeaderDocument* document) const {
  for (const std::unique_ptr<Window>& w : windows_)
    if (w.get() == document) return w.get();
  return nullptr;
}

void HeaderWindowStandIn::toggleChangeMode(HeaderDocument* document, int, int) {
  if (Window* w = find(document)) w->changeMode = !w->changeMode;
}

void HeaderWindowStandIn::toggleResizeMode(HeaderDocument* document, int, int) {
  if (Window* w = find(document)) w->resizeMode = !w->resizeMode;
}

void HeaderWindowStandIn::drawHeader(HeaderDocument* document, SectionHandle h) {
  if (Window* w = find(document)) w->shown = h;
}

}  // namespace zeq::ui
