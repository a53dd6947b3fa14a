#pragma once
// Line-pair text and structure lists built by hand in tests: lines with their control
// bytes and attribute lines, and elements with their texts exactly as given.

#include <cstdint>
#include <memory>
#include <string>

#include "text/structure_list.hpp"

namespace zeq::test_support {

// `text` starting at the 1-based column.
inline std::string at(int column, const std::string& text) {
  return std::string(static_cast<std::size_t>(column - 1), ' ') + text;
}

struct Text {
  std::string bytes;
  Text& line(unsigned char control, const std::string& text) {
    bytes += static_cast<char>(control);
    bytes += text;
    bytes += "\r\n";
    return *this;
  }
  Text& line(const std::string& text) { return line(0, text); }
  // The attribute line of the line before.
  Text& marks(unsigned char attrControl, const std::string& m) { return line(attrControl, m); }
};

// Appends an element with its texts as given (joins and all, nothing trimmed).
inline DocMeta* addElement(MyMetaList& list, int code, std::string text, std::string marks = {}, int layout = 0,
                           std::string number = {}, std::string numberMarks = {}, int gap = 0) {
  auto e = std::make_unique<DocMeta>(code, layout, std::move(number), std::move(numberMarks));
  e->text = std::move(text);
  e->marks = std::move(marks);
  e->numberGap = static_cast<std::uint8_t>(gap);
  return list.addTail(std::move(e));
}

}  // namespace zeq::test_support
