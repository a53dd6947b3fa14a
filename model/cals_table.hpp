#pragma once
// Tables of the structured masters: a `table` holds `tgroup`s, each with column and span
// specifications and `thead`, `tbody` and `tfoot` parts of rows of entries. The group
// fits its column widths into the 72-column line and pours every entry, word-wrapped,
// into its column of a block of 200-character rows that are then printed. The group also
// writes its entries as line-form records, events and hierarchy dump lines.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/paragraph_elements.hpp"
#include "model/tag_tree.hpp"

namespace zeq {

struct LineRecord;

namespace cals {
inline constexpr int kTableId = 47;
inline constexpr int kEntryId = 65;
inline constexpr int kRowId = 66;
inline constexpr int kColSpecId = 67;
inline constexpr int kTHeadId = 68;
inline constexpr int kTGroupId = 69;
inline constexpr int kTBodyId = 70;
inline constexpr int kTFootId = 71;
inline constexpr int kSpanSpecId = 73;

// Fixed sizes of the group's records.
inline constexpr int kMaxColSpecs = 16;
inline constexpr int kMaxSpanSpecs = 16;
inline constexpr int kLayoutColumns = 50;  // entries measured per row
inline constexpr int kNameLength = 50;     // column and span names are cut here
// The ordinal a table is numbered with among its paragraph's children.
inline constexpr int kTableLevel = 99;
// Widest table that is printed.
inline constexpr int kTableLineWidth = 72;
}  // namespace cals

// Horizontal alignment codes.
namespace table_align {
inline constexpr int kLeft = 0;
inline constexpr int kRight = 1;
inline constexpr int kCenter = 2;
inline constexpr int kJustify = 3;
inline constexpr int kChar = 4;
inline constexpr int kNone = 5;
}  // namespace table_align

// Vertical alignment codes.
namespace table_valign {
inline constexpr int kTop = 0;
inline constexpr int kMiddle = 1;
inline constexpr int kBottom = 2;
inline constexpr int kPart = 3;  // the part's alignment
}  // namespace table_valign

// Column width units.
namespace width_unit {
inline constexpr int kPoints = 0;
inline constexpr int kProportional = 1;
inline constexpr int kUnset = 2;
}  // namespace width_unit

// TPart::partKind values.
namespace part_kind {
inline constexpr int kHead = 0;
inline constexpr int kFoot = 1;
inline constexpr int kBody = 2;
}  // namespace part_kind

struct GroupSpec {
  static constexpr std::uint32_t kCols = 0x01, kTGroupStyle = 0x02, kColSep = 0x04, kRowSep = 0x08, kAlign = 0x10,
                                 kCharOff = 0x20, kChar = 0x40;
  std::uint32_t flags = 0;
  std::int32_t cols = 0;
  std::int32_t tgroupStyle = 0;
  std::int32_t colSep = 0;
  std::int32_t rowSep = 0;
  std::int32_t align = table_align::kLeft;
  std::int32_t charOff = 50;
  std::int32_t charValue = 32;
};

struct ColSpecRecord {
  static constexpr std::uint32_t kColNum = 0x01, kColName = 0x02, kAlign = 0x04, kCharOff = 0x08, kChar = 0x10,
                                 kColWidth = 0x20, kColSep = 0x40, kRowSep = 0x80;
  std::uint32_t flags = 0;
  std::int32_t colNum = 0;
  std::string colName;  // at most kNameLength characters
  std::int32_t align = table_align::kNone;
  std::int32_t charOff = 0;
  std::int32_t charValue = 0;
  std::int32_t colWidth = 0;
  std::int32_t widthUnit = width_unit::kUnset;
  std::int32_t colSep = 0;
  std::int32_t rowSep = 0;
  std::int32_t startPos = 0;  // first and last position of the column in a table row, from 1
  std::int32_t endPos = 0;
};

struct SpanSpecRecord {
  static constexpr std::uint32_t kNameStart = 0x01, kNameEnd = 0x02, kSpanName = 0x04, kAlign = 0x08, kCharOff = 0x10,
                                 kChar = 0x20, kColSep = 0x40, kRowSep = 0x80;
  std::uint32_t flags = 0;
  std::string nameStart;  // each at most kNameLength characters
  std::string nameEnd;
  std::string spanName;
  std::int32_t align = table_align::kCenter;
  std::int32_t charOff = 0;
  std::int32_t charValue = 0;
  std::int32_t colSep = 0;
  std::int32_t rowSep = 0;
};

struct EntrySpec {
  static constexpr std::uint32_t kColName = 0x01, kSpanName = 0x02, kMoreRows = 0x04, kColSep = 0x08, kRowSep = 0x10,
                                 kRotate = 0x20, kVAlign = 0x40, kAlign = 0x80, kCharOff = 0x100, kChar = 0x200;
  std::uint32_t flags = 0;
  std::string colName;  // each at most kNameLength characters
  std::string spanName;
  std::int32_t moreRows = 0;
  std::int32_t colSep = 0;
  std::int32_t rowSep = 0;
  std::int32_t rotate = 0;
  std::int32_t vAlign = table_valign::kTop;
  std::int32_t align = table_align::kNone;
  std::int32_t charOff = 0;
  std::int32_t charValue = 0;
};

// Shared by the rows of a group: [0] the most entries in a row, [1-50] the widest English
// entry text of columns 1-50, [51-100] the widest French one.
struct ColumnLayout {
  std::array<std::int32_t, 1 + 2 * cals::kLayoutColumns> values{};

  int entryCount() const { return values[0]; }
  // The widest entry text of a column (from 1) in a language; 0 outside the columns.
  int width(int language, int column) const;
  // Keeps the larger of the held width and `length`; columns outside 1-50 are ignored.
  void widen(int language, int column, int length);
};

class ColSpec final : public Tag {
 public:
  ColSpec(TagSource& source, int tagId, Tag* parent);
  std::string_view className() const override { return "ColSpec"; }
  const ColSpecRecord& record() const { return record_; }
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 private:
  ColSpecRecord record_;
};

class SpanSpec final : public Tag {
 public:
  SpanSpec(TagSource& source, int tagId, Tag* parent);
  std::string_view className() const override { return "SpanSpec"; }
  const SpanSpecRecord& record() const { return record_; }
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 private:
  SpanSpecRecord record_;
};

// `entry` (65): its specification and the laid-out lengths of its `eng` and `fr` texts.
class TEntry final : public Tag {
 public:
  TEntry(TagSource& source, int tagId, Tag* parent);
  std::string_view className() const override { return "TEntry"; }
  void decodeEntrySpec();
  const EntrySpec& entrySpec() const { return spec_; }
  // 0 English, 1 French; 0 for any other language.
  int textLength(int language) const;
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 private:
  EntrySpec spec_;
  std::int32_t englishLength_ = 0;
  std::int32_t frenchLength_ = 0;
};

// `row` (66): its entries, measured into the group's ColumnLayout. At most 50 entries are
// kept.
class TRow final : public Tag {
 public:
  TRow(TagSource& source, int tagId, Tag* parent, ColumnLayout& layout);
  std::string_view className() const override { return "TRow"; }
  int rowSep() const { return rowSep_; }
  // Rows print through their group only.
  void outputTo(int, LineFormatter&, PrintCallback&) override {}
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 protected:
  int addChildElement(TagSource& source, int tagId) override;

 private:
  ColumnLayout& layout_;
  std::int32_t rowSep_ = 0;
  int entries_ = 0;  // kept
  int seen_ = 0;     // read
};

// `thead` (68), `tbody` (70), `tfoot` (71).
class TPart final : public Tag {
 public:
  TPart(TagSource& source, int tagId, Tag* parent, ColumnLayout& layout);
  std::string_view className() const override { return "TPart"; }
  int partKind() const { return partKind_; }
  int vAlign() const { return vAlign_; }
  // Parts print through their group only.
  void outputTo(int, LineFormatter&, PrintCallback&) override {}
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 protected:
  int addChildElement(TagSource& source, int tagId) override;

 private:
  ColumnLayout& layout_;
  std::int32_t partKind_ = part_kind::kBody;
  std::int32_t vAlign_ = table_valign::kTop;
};

// `tgroup` (69).
class TGroup final : public Tag {
 public:
  TGroup(TagSource& source, int tagId, Tag* parent);
  ~TGroup() override;
  std::string_view className() const override { return "TGroup"; }

  using Tag::outputTo;
  // The formatted layout: widths fitted, then the header and body rows printed.
  void outputTo(int language, const std::string& numberText, int fullWidth, LineFormatter& formatter,
                PrintCallback& cb);
  // The entries as line-form records of kind 13 to `sink`, or `second` when it is null.
  void exportTo(int language, const std::string& numberText, int fullWidth, LineFormatter& formatter,
                ExportLineSink* sink, ExportLineSink* second);
  // Fits the column widths and places the table in the current paragraph definition;
  // returns the table width in characters (73 or more when it cannot be fitted).
  int computeColumnWidths(int language, const std::string& numberText, int fullWidth, LineFormatter& formatter);
  void decodeGroupSpec();
  // max(column specifications or 1, COLS or 1), at most 16.
  int columnCount() const;

  const GroupSpec* groupSpec() const { return groupSpec_.get(); }
  int spanCount() const { return spanCount_; }
  const std::array<SpanSpecRecord, cals::kMaxSpanSpecs>& spanSpecs() const { return spanSpecs_; }
  int colCount() const { return colCount_; }
  // The column records in use: as read before the first layout, as fitted after it.
  const std::array<ColSpecRecord, cals::kMaxColSpecs>& colSpecs() const { return colSpecs_; }
  const ColumnLayout& columnLayout() const { return columnLayout_; }
  int entryCount() const { return columnLayout_.entryCount(); }
  int width(int language, int column) const { return columnLayout_.width(language, column); }
  // Column records in use: the specifications read, completed up to columnCount.
  int recordCount() const { return records_; }

  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 protected:
  int addChildElement(TagSource& source, int tagId) override;
  void printHierDetail(LineFormatter& formatter, PrintCallback& cb, int depth) override;

 private:
  // Where one entry of the row being laid out goes.
  void placeEntry(int position, const LineRecord& record, const TEntry& entry, LineFormatter& formatter,
                  std::array<int, cals::kLayoutColumns + 1>& kept, int partVAlign);
  void columnRange(int column, int spanWidth, const LineRecord& record, LineFormatter& formatter);
  void pourEntry(int start, int end, const LineRecord& record, LineFormatter& formatter);
  // The fitting both layouts start with (colSpace 2 first); traces the refusal.
  int fitForLayout(int language, const std::string& numberText, int fullWidth, LineFormatter& formatter);
  int columnByName(std::string_view name) const;

  std::unique_ptr<GroupSpec> groupSpec_;
  int spanCount_ = 0;
  std::array<SpanSpecRecord, cals::kMaxSpanSpecs> spanSpecs_{};
  int colCount_ = 0;
  std::array<ColSpecRecord, cals::kMaxColSpecs> colSpecs_{};
  // The records as read, which every layout starts again from.
  std::array<ColSpecRecord, cals::kMaxColSpecs> readSpecs_{};
  int records_ = 0;
  ColumnLayout columnLayout_;
  std::vector<std::unique_ptr<ColSpec>> colSpecList_;
  std::vector<std::unique_ptr<SpanSpec>> spanSpecList_;
};

// `table` (47): a paragraph numbered 99 below its enclosing one.
class Table final : public Para {
 public:
  Table(TagSource& source, Para* parent, const ParaNumbering& enclosing, SectionCitations* citations);
  std::string_view className() const override { return "Table"; }

  int fullWidth() const { return fullWidth_; }
  // The number text of the enclosing paragraph's level.
  std::string tableNumberText() const;

  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  void outputTo(bool first, int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 private:
  std::int32_t fullWidth_ = 0;
  LineFormatter* formatter_;  // the parser's, for the line-form walk
};

// The builders the paragraph's child table uses for `table` and `tgroup`.
std::unique_ptr<Para> makeTable(TagSource& source, Para* parent, const ParaNumbering& enclosing,
                                SectionCitations* citations);
std::unique_ptr<Tag> makeTGroup(TagSource& source, Tag* parent);

// The attributes of an element as one text: name="value" pairs, one blank between them;
// empty when it has none.
std::string joinedAttributes(const Tag& tag);

}  // namespace zeq
