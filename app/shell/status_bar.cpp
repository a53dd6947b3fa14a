/*
 * Holds the pane texts and reports changes to one listener. Lock states and converted data-side
 * bytes both end in setText, which does the storing and the notifying. The lock panes take their
 * words from the sizing texts, so a newly loaded bundle shows there only at the next updateLocks.
 */
#include "app/shell/status_bar.hpp"

#include "platform/codepage/codepage.hpp"
#include "platform/strings/string_bundle.hpp"

namespace zeq::ui {

std::string screenText(std::string_view bytes, messages::TextKind kind) {
  switch (kind) {
    case messages::TextKind::oem: return codepage::cp437ToUtf8(bytes);
    case messages::TextKind::ansi: return codepage::cp1252ToUtf8(bytes);
    case messages::TextKind::utf8: return std::string(bytes);
    case messages::TextKind::host: return codepage::hostToUtf8(bytes);
  }
  return std::string(bytes);
}

void ZEQStatusBar::setBundleTexts(const strings::StringBundle& bundle) {
  for (int pane = kPane1; pane < kPaneCount; ++pane)
    if (const std::string* t = bundle.text(kIndicators[static_cast<std::size_t>(pane)]))
      sizing_[static_cast<std::size_t>(pane)] = *t;
}

void ZEQStatusBar::setText(int pane, std::string text) {
  if (pane < 0 || pane >= kPaneCount) return;
  std::string& slot = texts_[static_cast<std::size_t>(pane)];
  // An equal text stops here, so repeated idle updates do not call the listener.
  if (slot == text) return;
  slot = std::move(text);
  if (listener_) listener_(pane);
}

const std::string& ZEQStatusBar::text(int pane) const {
  // Static, because the caller gets a reference that must outlive this call.
  static const std::string empty;
  if (pane < 0 || pane >= kPaneCount) return empty;
  return texts_[static_cast<std::size_t>(pane)];
}

const std::string& ZEQStatusBar::sizingText(int pane) const {
  static const std::string empty;
  if (pane <= kMessagePane || pane >= kPaneCount) return empty;
  return sizing_[static_cast<std::size_t>(pane)];
}

void ZEQStatusBar::updateLocks(std::optional<bool> caps, std::optional<bool> num, std::optional<bool> scroll) {
  const std::optional<bool> states[] = {caps, num, scroll};
  for (int i = 0; i < 3; ++i) {
    // Relies on the lock panes being consecutive in the order caps, num, scroll: i = 1 gives pane
    // 4, num lock.
    const int pane = kCapsLockPane + i;
    setText(pane, states[i].value_or(false) ? sizing_[static_cast<std::size_t>(pane)] : std::string());
  }
}

}  // namespace zeq::ui
