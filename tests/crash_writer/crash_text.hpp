#pragma once
// The section texts of the crash tests, shared by the writer and the checks: each text is
// a function of its tag, so a check can tell exactly which write of a section it sees.

#include <cstdint>
#include <string>
#include <string_view>

namespace zeq::crash {

// "tag TAG" and CR LF, then filler of a length and content set by the tag: printable
// characters, code page 437 bytes above 127 and a NUL now and then. Lengths run from 64 to
// a few kilobytes, so that some records cross a page.
inline std::string crashText(std::string_view tag) {
  std::uint32_t h = 2166136261u;
  for (char c : tag) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  const std::size_t length = 64 + h % 5000;
  std::string text = "tag ";
  text += tag;
  text += "\r\n";
  for (std::uint32_t i = 0; text.size() < length; ++i) {
    std::uint32_t v = (h >> (i % 24)) + i * 2654435761u;
    if (i % 97 == 96)
      text.push_back('\0');
    else if (i % 13 == 12)
      text.push_back(static_cast<char>(0x80 + v % 0x7F));
    else
      text.push_back(static_cast<char>(0x20 + v % 0x5F));
  }
  return text;
}

}  // namespace zeq::crash
