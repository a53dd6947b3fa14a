#pragma once
// The system preference sheet's effects on the active project view: its project's title
// for the auto-save messages and its header window, which a change of the header layout
// view closes.

#include <functional>
#include <optional>
#include <string>

#include "dialogs/system_property_sheet.hpp"

namespace zeq {
class ZEQPIO;
}

namespace zeq::ui {

class CVantorqPView;

// The active project view's side of the effects: its project's title and its header
// window. `active` gives the project list view of the main window's active frame.
class ActiveViewEffects final : public PreferenceEffectsPort {
 public:
  ActiveViewEffects(std::function<ZEQPIO*()> store, std::function<CVantorqPView*()> active)
      : store_(std::move(store)), active_(std::move(active)) {}
  std::optional<std::string> activeProjectTitle() override;
  void closeActiveHeaderWindow() override;

 private:
  std::function<ZEQPIO*()> store_;
  std::function<CVantorqPView*()> active_;
};

}  // namespace zeq::ui
