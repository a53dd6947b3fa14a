#pragma once
#include <memory>
#include <vector>

#include "app/project_window/header_window_port.hpp"

namespace zeq::ui {

// A header window that keeps, per window, the section shown and the two modes, and opens
// nothing on the screen (the program's header windows are WxHeaderWindows).
class HeaderWindowStandIn final : public HeaderWindowPort {
 public:
  struct Window final : HeaderDocument {
    int slot = 0;
    SectionHandle shown = SectionHandle::none();
    bool changeMode = false;
    bool resizeMode = false;
  };
  HeaderDocument* openHeaderWindow(CVantorqPView& view) override;
  void closeHeaderWindow(HeaderDocument* document) override;
  bool headerWindowExists(HeaderDocument* document) override { return find(document) != nullptr; }
  void toggleChangeMode(HeaderDocument* document, int row, int column) override;
  void toggleResizeMode(HeaderDocument* document, int row, int column) override;
  void drawHeader(HeaderDocument* document, SectionHandle h) override;
  // The window of a document, null when it is closed.
  Window* find(HeaderDocument* document) const;

 private:
  std::vector<std::unique_ptr<Window>> windows_;
};

}  // namespace zeq::ui
