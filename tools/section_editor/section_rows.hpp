#pragma once
// The stand-in editor's view of a section: one row per text line of the line-pair text,
// its indent level and its text as UTF-8. Attribute lines are not shown; a row that is
// saved unchanged keeps the bytes it was read from, attribute line included, and a row
// that was changed or added is written as a plain text line (its level, its code page
// 437 text, CR LF) without one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/section_editor/page_count.hpp"
#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

struct Row {
  int level = 0;     // the control byte as read; 0-11 once set here
  std::string text;  // UTF-8, as shown
  // As read: the pair's bytes (text line, attribute line, their line ends) and what the
  // text line held. Empty and unused for a row added here.
  std::string original;
  int originalLevel = 0;
  std::string originalText;
  bool originalAttributes = false;  // an attribute line followed the text line
  bool added = true;

  bool changed() const { return added || level != originalLevel || text != originalText; }
};

class SectionRows {
 public:
  // One row per text line of `bytes` (line-pair text as stored).
  void load(std::string_view bytes);

  const std::vector<Row>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }
  // A row changed, added or removed since the load.
  bool changed() const;

  // Out-of-range rows are ignored.
  void setText(std::size_t row, std::string utf8);
  void setLevel(std::size_t row, int level);  // kept within 0-11
  LineKind kind(std::size_t row) const;
  // Title: level 0. Item, note and text: a level of at least 1; an item gets ".1" before
  // a text that has no number, a note its note word ("RÉDACTEUR" in a French section,
  // else "SPEC NOTE"), text loses either. Numbers are never recomputed.
  void setKind(std::size_t row, LineKind kind, bool french);
  // A new empty row before `at` (at the end for size(); never before a format line), with
  // the level of the row it follows; its index.
  std::size_t insert(std::size_t at);
  void remove(std::size_t row);

  // The bytes to save, or none with `problem` saying which row cannot be written and why
  // (a character without a code page 437 form, a text longer than a line holds, a line
  // break inside a text). Unchanged rows give back exactly what was read.
  std::optional<std::string> serialize(std::string& problem) const;

  // The text lines the pages hold: every row but a leading format line and the layout
  // directives (text/layout_directives.hpp), which lay the others out and take no line.
  std::size_t firstPageRow() const;
  std::vector<std::size_t> printedRows() const;
  int pageCount() const;

  // The level as the window shows it: two digits.
  static std::string shownLevel(int level);

 private:
  bool writePlain(std::size_t row, std::string& out, std::string& problem) const;
  std::size_t misreadRow(std::string_view bytes, const std::vector<bool>& plain) const;

  std::vector<Row> rows_;
  bool removed_ = false;
};

}  // namespace zeq::section_editor
