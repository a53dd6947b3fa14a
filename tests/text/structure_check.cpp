/*
 * Compares two structure lists and reports the first difference as a message, and builds such a
 * list from text. checkSameStructure walks both lists in step and puts numbers, lines and marks
 * into a common form before comparing them, so that differences the format cannot carry are passed
 * over. The messages show the raw texts instead, with unprintable bytes written as escapes.
 */
#include "tests/text/structure_check.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace zeq::test_support {

namespace {

bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A line as the reader would give it back: the bytes no line can hold as blanks, trailing
// white space dropped.
std::string lineForm(std::string_view s) {
  // Blanking comes before trimming, so that a NUL at the end goes too: "ab\0" becomes "ab " and
  // then "ab". A tab or VT inside the line stays and is compared.
  std::string out(s);
  for (char& c : out)
    if (c == '\0' || c == '\r' || c == '\n' || c == '\f') c = ' ';
  std::size_t n = out.size();
  while (n > 0 && isTrailingSpace(out[n - 1])) --n;
  out.resize(n);
  return out;
}

// Marks as attributes: any byte but the three marks is no mark.
std::string marksForm(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c != '*' && c != '_' && c != '%') c = ' ';
  std::size_t n = out.size();
  while (n > 0 && out[n - 1] == ' ') --n;
  out.resize(n);
  return out;
}

std::string shown(std::string_view s) {
  std::string out;
  for (const char c : s) {
    // Without the cast a byte such as 0x90 would be negative where char is signed, and would print
    // with leading FF digits. The backslash is escaped as well, so that an escape in the output
    // cannot be mistaken for text.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '\\') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

// Trailing empty lines are dropped for marks only; an empty text line that was lost still shows as
// a difference.
std::vector<std::string> linesOf(const DocMeta& e, bool marks) {
  std::vector<std::string> lines;
  for (const std::string& piece : e.lines(marks)) lines.push_back(marks ? marksForm(piece) : lineForm(piece));
  // An element's trailing empty marks pieces are no marks at all.
  if (marks)
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string describe(const DocMeta& e, int index) {
  return "element " + std::to_string(index) + " (kind " + std::to_string(e.kind) + ", code " + std::to_string(e.code) +
         ", text \"" + shown(e.text) + "\", marks \"" + shown(e.marks) + "\")";
}

}  // namespace

std::string checkSameStructure(const MyMetaList& given, const MyMetaList& readBack) {
  const DocMeta* a = given.head();
  const DocMeta* b = readBack.head();
  // Runs until both lists have ended. The two null checks come first, so past them both elements
  // exist and next is not called on null.
  for (int index = 0; a != nullptr || b != nullptr; ++index, a = MyMetaList::next(a), b = MyMetaList::next(b)) {
    if (a == nullptr) return "read back has more elements: " + describe(*b, index);
    if (b == nullptr) return "read back lost " + describe(*a, index);
    const std::string both = describe(*a, index) + " read back as " + describe(*b, index);
    if (a->kind != b->kind || a->code != b->code || a->layout != b->layout) return "structure: " + both;
    if (lineForm(a->numberText) != lineForm(b->numberText) || marksForm(a->numberMarks) != marksForm(b->numberMarks))
      return "number \"" + shown(a->numberText) + "\" / \"" + shown(b->numberText) + "\": " + both;
    // The layouts are known to be equal here, so testing one of them is enough. In other layouts a
    // differing gap is not reported.
    if (a->layout == meta_layout::kLfMr && a->numberGap != b->numberGap)
      return "number gap " + std::to_string(a->numberGap) + " / " + std::to_string(b->numberGap) + ": " + both;
    if (linesOf(*a, false) != linesOf(*b, false)) return "lines: " + both;
    if (linesOf(*a, true) != linesOf(*b, true)) return "marks: " + both;
  }
  return {};
}

std::unique_ptr<DocExportMeta> structureOf(std::string_view text, int format, bool french) {
  auto builder = std::make_unique<DocExportMeta>(format);
  builder->french = french;
  // Language and range must be in place before collectElements reads the text. Its argument 0
  // skips no line, so the first line of the text belongs to the header.
  builder->setRange(text.data(), static_cast<int>(text.size()));
  if (builder->collectElements(0) == 0 || builder->elements == nullptr) return nullptr;
  return builder;
}

}  // namespace zeq::test_support
