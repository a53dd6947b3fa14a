#pragma once
// Native header texts for the header reader and builder tests, built line by line.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace header_test {

// A text line: control byte, text, line end.
inline std::string line(char control, std::string_view text, std::string_view eol = "\r\n") {
  std::string s(1, control);
  s += text;
  s += eol;
  return s;
}

// Texts placed at 1-based columns.
inline std::string row(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string s;
  for (const auto& [column, text] : pieces) {
    const std::size_t at = static_cast<std::size_t>(column - 1);
    if (s.size() < at + text.size()) s.resize(at + text.size(), ' ');
    s.replace(at, text.size(), text);
  }
  return s;
}

inline std::string formatLine(std::string_view eol = "\r\n") {
  return line('\0', std::string("\x03!!6 6;@EJOTY^chhhhhh!! ! ! #!") + std::string(15, ' '), eol);
}

inline std::string rule(int columns, std::string_view eol = "\r\n") {
  return line('@', std::string(columns, '_'), eol);
}

// Format line, id line, top rule, the header rows, bottom rule, then `body`.
inline std::string nativeText(const std::vector<std::string>& rows, std::string_view body,
                              std::string_view eol = "\r\n") {
  std::string s = formatLine(eol) + line('\0', "A-ZEQ033000++", eol) + rule(72, eol);
  for (const auto& r : rows) s += line('\0', r, eol);
  s += rule(72, eol);
  s += body;
  return s;
}

inline std::vector<std::string> threeLineHeader() {
  return {row({{1, "MASTER GUIDE SPEC"}, {27, "Cast-in-Place Concrete"}, {57, "Section 03 30 00"}}),
          row({{1, "SPECIFICATION TEXTS"}, {57, "Page  1"}}), row({{1, "ZEQ EDITION 1"}, {57, "2005-05-17"}})};
}

// A native text with a three-line header of built-in layout 1 (section title at columns
// 27-55, number at 57-72), then `body`.
inline std::string layoutOneSection(std::string_view title, std::string_view number, std::string_view body) {
  const std::vector<std::string> rows{
      row({{1, "Master guide spec"}, {27, std::string(title)}, {57, std::string(number)}}),
      row({{1, "Specification texts"}, {57, "Page  1"}}), row({{1, "ZEQ edition 1"}, {57, "2005-05-17"}})};
  return nativeText(rows, body);
}

// A level-1 item line.
inline std::string levelOneItem(std::string_view text) { return line('\x02', ".1   " + std::string(text)); }

// A PART line between blank lines.
inline std::string partLines(int n, std::string_view title) {
  return line('\0', "") + line('\0', "PART " + std::to_string(n) + "  " + std::string(title)) + line('\0', "");
}

// A body of PART 1 with a paragraph title whose first item stands at column 22, then
// `items` as further item lines.
inline std::string partOneBody(const std::vector<std::string>& items) {
  std::string s = line('\0', "") + line('\0', "PART 1  GENERAL") + line('\0', "") +
                  line('\0', row({{1, "1.1  Summary"}, {22, ".1   Work of this section."}}));
  int n = 2;
  for (const std::string& item : items) s += line('\x02', "." + std::to_string(n++) + "   " + item);
  return s;
}

}  // namespace header_test
