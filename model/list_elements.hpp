#pragma once
// List structures of the paragraph text and the list markers of the native section text.
// A marker line ("$LIST 1" ... "$LISTEND 1") brackets each outermost list, table or form
// so the section editor can find them again; the marker depth and the hang of nested
// ordered lists are process-wide, because a list's items may hold further lists.

#include <string_view>

#include "model/tag_tree.hpp"

namespace zeq {

namespace list_marker {
inline constexpr int kList = 0;
inline constexpr int kTable = 1;
inline constexpr int kForm = 2;
}  // namespace list_marker

// Back to depth 0 and no ordered-list hang. The parser calls it at every parse reset, so
// a section's markers never depend on what was parsed before.
void resetListMarkers();
int listMarkerDepth();
int orderedListIndent();

// Writes an opening or closing marker of `type` (list_marker) as its own line: an
// opening one raises the depth and carries the new depth, a closing one carries the
// current depth and lowers it. Form markers are written only for the outermost form
// (depth 1). A closing marker at depth 0 has nothing to close: it is traced, not
// written, and the depth stays 0. 1 when a marker line was written.
int writeListMarker(LineFormatter& formatter, bool opening, int type, PrintCallback& cb);

// `OL`, `UOL`, `SL`, `NL` (92-95): items laid out in turn; an `OL` numbers them "(n)"
// from 1 and hangs 7 columns more for each ordered list it is nested in.
class Ulst final : public Tag {
 public:
  Ulst(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {}
  std::string_view className() const override { return "Ulst"; }
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
};

// `DL`, `REVLIST`, `ORGLIST`, `REFLIST`, `FOOTLIST`, `SYML`, `VARL` (96-102): terms laid
// out as labels of the descriptions that follow them, and the headers of reference and
// revision lists.
class Dlst final : public Tag {
 public:
  Dlst(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {}
  std::string_view className() const override { return "Dlst"; }
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
};

}  // namespace zeq
