#pragma once
// The main frame's six-pane status bar as a model: the message pane, panes 1 and 2 that
// the project and header windows write, and the three lock indicators. The adapter shows
// the texts (UTF-8) and sizes panes 1 and 2 by their sizing texts.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/messages/message_bus.hpp"

namespace zeq::strings {
class StringBundle;
}

namespace zeq::ui {

// Bytes of the data side made ready for the screen, by the kind they travel with: code
// page 437, Windows-1252, UTF-8 as it is, host bytes as they are when UTF-8 (else read as
// Windows-1252). The one conversion of texts that reach the screen.
std::string screenText(std::string_view bytes, messages::TextKind kind);

class ZEQStatusBar {
 public:
  static constexpr int kPaneCount = 6;
  enum Pane { kMessagePane = 0, kPane1, kPane2, kCapsLockPane, kNumLockPane, kScrollLockPane };
  // The indicator ids of the panes, in order (0: the message pane, which stretches).
  static constexpr std::array<int, kPaneCount> kIndicators{0, 59142, 59145, 59137, 59138, 59139};

  // Reads the sizing texts of panes 1 and 2 and the lock indicator texts from the bundle;
  // what it lacks keeps the built-in English.
  void setBundleTexts(const strings::StringBundle& bundle);

  // A pane's text, UTF-8. Out-of-range panes are ignored.
  void setText(int pane, std::string text);
  void setText(int pane, std::string_view bytes, messages::TextKind kind) { setText(pane, screenText(bytes, kind)); }
  const std::string& text(int pane) const;

  // What a pane is sized by: panes 1 and 2 their sizing strings, 3 to 5 their indicator
  // texts; empty for the message pane.
  const std::string& sizingText(int pane) const;

  // The lock indicators as read at idle: on shows the indicator text, off or unreadable
  // (nullopt) leaves the pane blank.
  void updateLocks(std::optional<bool> caps, std::optional<bool> num, std::optional<bool> scroll);

  // Called with the pane whenever a pane's text changes.
  void setListener(std::function<void(int)> listener) { listener_ = std::move(listener); }

 private:
  std::array<std::string, kPaneCount> texts_{};
  std::array<std::string, kPaneCount> sizing_{"", "", "", "CAP", "NUM", "SCRL"};
  std::function<void(int)> listener_;
};

}  // namespace zeq::ui
