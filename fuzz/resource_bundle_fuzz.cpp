// Any bytes as a resource bundle file. The reader either takes them whole or refuses them
// with the number of a line that is there; what it takes keeps the format's promises, so
// the window side can build menus and key tables from it without checking again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/strings/resource_bundle.hpp"

namespace {

using zeq::strings::MenuItem;

// Aborts instead of using assert, so the checks still run when NDEBUG is defined.
void require(bool condition) {
  if (!condition) std::abort();
}

// Goes by lead bytes and continuation bytes alone, one sequence per pass. Empty text passes.
bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The shifts compare the lead byte's top bits: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
    // so three. A stray continuation byte such as 0x80 matches none and gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // i is below the size here, so the subtraction cannot wrap, and a sequence cut off by the end
    // is refused before s[i + k] is read.
    if (n == 0 || s.size() - i < n) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// Zero is left out because entries without a command carry it as their id.
bool inRange(int id) { return id >= 1 && id <= 65535; }

// Calls itself for nested items with top false, so only the outermost level is held to popups. A
// popup may be empty; the other kinds must have no children.
void checkItems(const std::vector<MenuItem>& items, bool top) {
  for (const MenuItem& item : items) {
    if (top) require(item.kind == MenuItem::Kind::popup);
    require(validUtf8(item.text));
    switch (item.kind) {
      case MenuItem::Kind::command: require(inRange(item.id) && !item.text.empty() && item.items.empty()); break;
      case MenuItem::Kind::popup: require(item.id == 0 && !item.text.empty()); break;
      case MenuItem::Kind::separator: require(item.id == 0 && item.text.empty() && item.items.empty()); break;
      case MenuItem::Kind::recentFiles: require(item.id == 57616 && item.text.empty() && item.items.empty()); break;
    }
    if (item.kind == MenuItem::Kind::command || item.kind == MenuItem::Kind::popup) {
      require(item.text.find('\t') == std::string::npos && item.text.find('\n') == std::string::npos);
      // At most one mnemonic: after removing the first one, none is left.
      const char32_t first = zeq::strings::mnemonicOf(item.text);
      // Zero means no mnemonic. Otherwise the loop drops the first single '&' and steps over "&&"
      // pairs: "A&&B&C" becomes "A&&BC", which must then have none.
      if (first != 0) {
        std::string rest = item.text;
        for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
          if (rest[i] != '&') continue;
          if (rest[i + 1] == '&') {
            ++i;
            continue;
          }
          rest.erase(i, 1);
          break;
        }
        require(zeq::strings::mnemonicOf(rest) == 0);
      }
    }
    checkItems(item.items, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zeq::strings::ResourceBundle b;
  std::string error;
  const int rc = b.loadText(bytes, "fuzz.strings", &error);
  require(rc == 0 || rc == -54);
  if (rc != 0) {
    // "fuzz.strings:LINE: what", the line one of the input's.
    require(error.rfind("fuzz.strings:", 0) == 0);
    // "fuzz.strings:" is 13 characters long, so the line number starts at index 13 and this finds
    // the colon that ends it.
    const std::size_t colon = error.find(':', 13);
    require(colon != std::string::npos && colon > 13 && colon + 2 < error.size());
    // strtol stops at that colon; text that is no number gives 0 and fails the check below.
    const long line = std::strtol(error.c_str() + 13, nullptr, 10);
    std::size_t lines = 1;
    for (char c : bytes) lines += c == '\n' ? 1 : 0;
    require(line >= 1 && static_cast<std::size_t>(line) <= lines);
    // Nothing of a refused file is taken.
    require(b.strings().empty() && b.menus().empty() && b.toolbars().empty() && b.acceleratorTables().empty() &&
            b.dialogs().empty() && b.documents().empty());
    return 0;
  }

  for (const auto& [id, menu] : b.menus()) {
    require(id == menu.id && inRange(id));
    checkItems(menu.items, true);
  }
  for (const auto& [id, bar] : b.toolbars()) {
    require(id == bar.id);
    for (const auto& button : bar.buttons) {
      if (button.commandId == 0)
        require(button.iconId == 0 && button.toolTip.empty());
      else
        require(inRange(button.commandId) && inRange(button.iconId) && validUtf8(button.toolTip));
    }
  }
  for (const auto& [id, table] : b.acceleratorTables()) {
    require(id == table.id);
    std::set<std::string> keys;
    for (const auto& a : table.keys) {
      require(zeq::strings::isAcceleratorKey(a.key) && inRange(a.commandId));
      // insert reports false for a key already in the set, so a key may occur once per table,
      // though separate tables may share it.
      require(keys.insert(a.key).second);
    }
  }
  for (const auto& [id, d] : b.dialogs()) {
    require(id == d.id && validUtf8(d.caption));
    for (const auto& [control, text] : d.controls) require(inRange(control) && validUtf8(text));
  }
  for (const auto& [id, d] : b.documents()) {
    require(id == d.templateId);
    require(d.filterExtension.empty() || d.filterExtension[0] == '.');
  }
  return 0;
}
