/*
 * Converts by explicit length both ways, so a null character inside does not end the text.
 */
#include "ui/wx_text.hpp"

namespace zeq::ui {

wxString fromUtf8(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }

std::string toUtf8(const wxString& text) {
  const wxScopedCharBuffer bytes = text.utf8_str();
  return std::string(bytes.data(), bytes.length());
}

}  // namespace zeq::ui
