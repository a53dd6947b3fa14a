#pragma once
// Texts on their way to and from the screen. The data side keeps its bytes in the code
// page its files use and says which with a TextKind; they become wx strings here, once.

#include <string>

#include <wx/string.h>

#include "platform/messages/message_bus.hpp"

namespace zeq::ui {

// UTF-8 (bundle texts, our own messages) to a wx string.
wxString fromUtf8(const std::string& utf8);
std::string toUtf8(const wxString& text);

// The data side's bytes for the screen: code page 437, Windows-1252, UTF-8 as it is, and
// host bytes (paths) as UTF-8 when they are valid UTF-8, else byte by byte as Windows-1252
// so that a stray byte never empties the text.
wxString screenText(const std::string& bytes, messages::TextKind kind);

}  // namespace zeq::ui
