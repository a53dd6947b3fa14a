#pragma once
// The one place where text changes code page. Inside the program text is code page 437
// bytes as the files store them; section titles in entries are Windows-1252 (ANSI).

#include <string>
#include <string_view>

namespace zeq::codepage {

// Code page 437 to UTF-8 for display: 0x00-0x7F stay as they are (section text uses
// the control bytes as controls), 0x80-0xFF become their code page 437 characters.
std::string cp437ToUtf8(std::string_view cp437);
// UTF-8 (command-line input) to code page 437; characters without a place become
// `replacement`; malformed UTF-8 sequences become `replacement` too.
std::string utf8ToCp437(std::string_view utf8, char replacement = '?');

// Windows-1252 to UTF-8 (the five unassigned bytes map to U+FFFD).
std::string cp1252ToUtf8(std::string_view cp1252);
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

}  // namespace zeq::codepage
