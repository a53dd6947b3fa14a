#pragma once
// Texts between the program's UTF-8 and wx's strings.

#include <string>

#include <wx/string.h>

namespace zeq::ui {

// UTF-8 (bundle texts, texts made for the screen) to a wx string, and back.
wxString fromUtf8(const std::string& utf8);
std::string toUtf8(const wxString& text);

}  // namespace zeq::ui
