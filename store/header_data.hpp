#pragma once
// The texts of one section header: a presence byte and six zero-terminated texts, each
// cut at its width when set. Code page 437 bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeq {

struct HeaderData {
  // Item n (1-6): project or family title, alternative project title, section title,
  // number, page, date.
  static constexpr std::array<std::size_t, 6> kWidth{120, 120, 120, 28, 12, 64};
  static constexpr std::array<std::uint8_t, 6> kPresenceBit{0x02, 0x40, 0x04, 0x08, 0x10, 0x20};

  std::uint8_t presence = 0;
  std::array<std::string, 6> text;  // never longer than the item's width, no zero byte

  // Copies the text up to its first zero byte and at most the item's width; sets the
  // item's presence bit. Items outside 1-6 are ignored.
  void setItemText(int n, std::string_view t) {
    if (n < 1 || n > 6) return;
    const std::size_t nul = t.find('\0');
    if (nul != std::string_view::npos) t = t.substr(0, nul);
    text[n - 1].assign(t.substr(0, kWidth[n - 1]));
    presence = static_cast<std::uint8_t>(presence | kPresenceBit[n - 1]);
  }
  void setItem1Text(std::string_view t) { setItemText(1, t); }
  void setItem2Text(std::string_view t) { setItemText(2, t); }
  void setItem3Text(std::string_view t) { setItemText(3, t); }
  void setItem4Text(std::string_view t) { setItemText(4, t); }
  void setItem5Text(std::string_view t) { setItemText(5, t); }
  void setItem6Text(std::string_view t) { setItemText(6, t); }

  const std::string& item(int n) const { return text[n - 1]; }
  bool has(int n) const { return (presence & kPresenceBit[n - 1]) != 0; }
  void clear() {
    presence = 0;
    for (auto& t : text) t.clear();
  }
};

}  // namespace zeq
