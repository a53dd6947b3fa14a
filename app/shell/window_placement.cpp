/*
 * Carries the main window's placement between the settings and a plain record. On the way in, the
 * stored values are laid over the window's current placement, so whatever is missing or unreadable
 * keeps its present value. On the way out, both values are written as one batch.
 */
#include "app/shell/window_placement.hpp"

#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/registry/registry.hpp"
#include "store/settings_store.hpp"

namespace zeq::ui {
namespace {

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<int> wholeNumber(std::string_view s) {
  s = trimBlanks(s);
  // std::from_chars accepts a minus sign but no plus, so a plus is dropped here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The number must use up the whole text and fit an int: "12px" and "99999999999" are both
  // refused.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

void setIfNumber(std::string_view text, int& field) {
  if (auto v = wholeNumber(text)) field = *v;
}

}  // namespace

// "10,20,300,400" gives bottom 400, right 300, top 20 and left 10, while "300,400" sets only the
// bottom, because the second step finds no comma.
void applyWindowPos(std::string_view rest, Rect& normal) {
  std::size_t comma = rest.rfind(',');
  if (comma == std::string_view::npos) return;
  setIfNumber(rest.substr(comma + 1), normal.bottom);
  rest = rest.substr(0, comma);

  comma = rest.rfind(',');
  if (comma == std::string_view::npos) return;
  setIfNumber(rest.substr(comma + 1), normal.right);
  rest = rest.substr(0, comma);

  comma = rest.rfind(',');
  if (comma == std::string_view::npos) return;
  setIfNumber(rest.substr(comma + 1), normal.top);
  setIfNumber(rest.substr(0, comma), normal.left);
}

WindowPlacement restoredPlacement(WindowPlacement p, std::uint32_t windowMaximised, std::string_view windowPos,
                                  int showCommand) {
  // Only 1 means maximised, so the absent value 0xFFFF leaves the state alone.
  if (windowMaximised == 1) {
    // kShowMaximised is 3, so the OR turns normal (1) or minimised (2) into 3.
    p.showState |= kShowMaximised;
    p.flags |= kRestoreToMaximised;
  }
  if (!windowPos.empty()) applyWindowPos(windowPos, p.normal);
  // Comes last so that an explicit show command beats the stored state. The flag set above
  // survives, so a window started minimised can still come back maximised.
  if (showCommand != kShowNormal) p.showState = showCommand;
  return p;
}

WindowPlacement restoreWindowPlacement(const registry::Profile& profile, const WindowPlacement& current,
                                       int showCommand) {
  const std::uint32_t maximised = profile.getInt(kSettingsSection, kWindowMaximisedName, kMaximisedAbsent);
  const std::string pos = profile.getString(kSettingsSection, kWindowPosName, "");
  return restoredPlacement(current, maximised, pos, showCommand);
}

std::string formatWindowPos(const Rect& r) {
  // Four ints of at most 11 characters, three commas and the final zero need 48 bytes.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  return buf;
}

int saveWindowPlacement(registry::Profile& profile, bool maximised, const Rect& normal) {
  const std::string pos = formatWindowPos(normal);
  profile.store().beginBatch();
  const int a = profile.writeInt(kSettingsSection, kWindowMaximisedName, maximised ? 1u : 0u);
  const int b = profile.writeString(kSettingsSection, kWindowPosName, &pos);
  // The batch is closed even if a write failed. The writes report success as 1, endBatch as 0.
  const int saved = profile.store().endBatch();
  return a == 1 && b == 1 && saved == 0 ? 1 : 0;
}

}  // namespace zeq::ui
