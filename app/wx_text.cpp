/*
 * Converts between UTF-8 and wx strings, and brings data bytes of a given text kind to the screen
 * by way of UTF-8.
 */
#include "app/wx_text.hpp"

#include "platform/codepage/codepage.hpp"

namespace zeq::ui {

wxString fromUtf8(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }

std::string toUtf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

wxString screenText(const std::string& bytes, messages::TextKind kind) {
  switch (kind) {
    case messages::TextKind::oem:
      return fromUtf8(codepage::cp437ToUtf8(bytes));
    case messages::TextKind::ansi:
      return fromUtf8(codepage::cp1252ToUtf8(bytes));
    case messages::TextKind::utf8:
      return fromUtf8(bytes);
    case messages::TextKind::host: {
      // FromUTF8 gives an empty string for bytes that are not UTF-8.
      wxString text = fromUtf8(bytes);
      // A lone byte 0xE9 is not valid UTF-8, so it comes back empty and is read again as
      // Windows-1252, giving é.
      if (text.empty() && !bytes.empty()) text = fromUtf8(codepage::cp1252ToUtf8(bytes));
      return text;
    }
  }
  return {};
}

}  // namespace zeq::ui
