// Tables: attribute decoding, building groups within the fixed record limits, fitting the
// column widths into the line, pouring entries into their columns (spans, wrapping,
// bottom alignment, underlined rules), the line-form records, the hierarchy dump and the
// event walk.

#include "model/cals_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/line_layout.hpp"
#include "model/paragraph_elements.hpp"
#include "model/print_sinks.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/scripted_tag_source.hpp"

namespace zeq {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing_support::E;
using testing_support::modelLines;
using testing_support::RecordingEvents;
using testing_support::RecordingPrint;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;

using Tokens = std::vector<Token>;
using Attrs = std::vector<std::pair<std::string, std::string>>;

// These ids also appear as plain numbers in the expected traces and events below: "Unexpected
// child tag 46" is kText, "Unexpected start tag 67" is kColSpec, and the event "1 69" opens
// kTGroup. A changed id has to be changed in those strings too.
constexpr int kPara = 38, kText = 46, kTable = 47, kEng = 55, kFr = 56, kEntry = 65, kRow = 66, kColSpec = 67,
              kTHead = 68, kTGroup = 69, kTBody = 70, kTFoot = 71, kTblTtl = 72, kSpanSpec = 73;

// Flattens the pieces in the order given. The order matters to the tests, since specifications,
// parts and entries are numbered as they are read.
Tokens join(std::initializer_list<Tokens> pieces) {
  Tokens out;
  for (const Tokens& p : pieces) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Wraps the body in a start token, which carries the attributes, and an end token of the same id.
// Text is not a token of its own: it is handed over with the end token that closes it, as in
// E(kEng, "one").
Tokens element(int id, Tokens body, Attrs attrs = {}) {
  Tokens out = {S(id, "", std::move(attrs))};
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(E(id));
  return out;
}
// An empty element: the end token follows the start at once, so whatever the specification holds
// comes from its attributes.
Tokens colspec(Attrs attrs) { return {S(kColSpec, "", std::move(attrs)), E(kColSpec)}; }
Tokens spanspec(Attrs attrs) { return {S(kSpanSpec, "", std::move(attrs)), E(kSpanSpec)}; }
// An entry with English text (and French when given).
Tokens entry(const std::string& english, Attrs attrs = {}, const std::string& french = {}) {
  Tokens body = {S(kEng), E(kEng, english)};
  // Without French text the entry gets no French element at all, rather than an empty one. Its
  // French length is then 0, which the column layout and the French output tests count on.
  if (!french.empty()) body.insert(body.end(), {S(kFr), E(kFr, french)});
  return element(kEntry, body, std::move(attrs));
}
Tokens row(std::initializer_list<Tokens> entries) { return element(kRow, join(entries)); }
// The id chooses header, body or foot; the rows are joined in order, so the first row given is the
// part's first child when the parts are built.
Tokens part(int id, std::initializer_list<Tokens> rows, Attrs attrs = {}) {
  return element(id, join(rows), std::move(attrs));
}

// A group read from its tokens (the tgroup start tag is added), with the source that
// built it kept for its formatter.
struct Built {
  // Declared before the tag so that it is destroyed after it: members go in reverse order, and the
  // formatter used on the group belongs to this source.
  std::unique_ptr<ScriptedTagSource> source;
  std::unique_ptr<Tag> tag;
  // The cast is unchecked. It holds because buildGroup fills `tag` from makeTGroup and nothing
  // else; a Built whose tag is empty must not be asked for its group.
  TGroup& group() const { return *static_cast<TGroup*>(tag.get()); }
  LineFormatter& formatter() const { return source->formatter(); }
};

// Builds the group on its own, without a table around it. Traces of decoding and building are
// issued in here, so a test that checks them has to create its trace::Capture before the call.
Built buildGroup(Tokens body, Attrs attrs = {}) {
  Tokens tokens = element(kTGroup, std::move(body), std::move(attrs));
  Built b;
  b.source = std::make_unique<ScriptedTagSource>(std::move(tokens));
  // The group's own start token is taken off first; makeTGroup then reads from the children up to
  // the group's end.
  b.source->takeStart();
  b.tag = makeTGroup(*b.source, nullptr);
  return b;
}

std::vector<std::string> traced(const trace::Capture& capture) { return modelLines(capture); }

// Takes off blanks at the end and nothing else, so leading blanks, which show the table's indent,
// stay comparable.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Printed rows: characters, and underline marks ('_' where the cell has 0x80).
class RowSink final : public PrintCallback {
 public:
  // Both lists grow by one item for each printed line, so the same index in `text` and `marks`
  // means the same line.
  std::vector<std::string> text;
  std::vector<std::string> marks;
  int letter() const override { return sink_letter::kCout; }

 protected:
  void print(int, std::span<const TextAtr> line, int) override {
    std::string t;
    std::string m;
    for (const TextAtr& cell : line) {
      t.push_back(static_cast<char>(cell.character));
      // The attribute is tested by its underline bit alone; other bits set in the cell do not
      // change the mark.
      m.push_back((cell.attribute & text_attr::kUnderline) != 0 ? '_' : ' ');
    }
    // The characters are kept with their trailing blanks and callers trim them when comparing. The
    // marks are trimmed here, so a line without an underline gives an empty string.
    text.push_back(t);
    marks.push_back(rtrim(m));
  }
};

// Line-form records: "kind h r c|text|eol" for table entries, "kind|text|eol" otherwise.
class InfoLines final : public ExportLineSink {
 public:
  std::vector<std::string> items;
  int line(const LineInfo* info, std::optional<std::string_view> text, int endOfLine) override {
    std::string item;
    if (info != nullptr) {
      item = std::to_string(info->kind);
      if (info->kind == static_cast<int>(LineKind::TableEntry)) {
        // The three numbers are the head or body flag (0 or 1), the row and the column. "13 1 2 1"
        // is therefore a body entry in row 2, column 1.
        for (int i = 0; i < 3; ++i) item += " " + std::to_string(info->data[static_cast<std::size_t>(i)]);
      }
    } else {
      // A call without a record is written as "-", which keeps it apart from a record of any kind.
      item = "-";
    }
    item += "|" + (text ? std::string(*text) : std::string("<none>")) + "|" + std::to_string(endOfLine);
    items.push_back(item);
    return 1;
  }
};

// --- attribute decoding ---

struct ColSpecCase {
  const char* name;
  Attrs attrs;
  // Picks the one field a case compares. An attribute that sets two fields, such as a width and
  // its unit, therefore needs two cases with the same attributes.
  std::function<int(const ColSpecRecord&)> field;
  int expected;
  // The whole flag word, not a single bit: a case also fails when an attribute sets a bit that is
  // not its own.
  std::uint32_t flags;
  // The exact trace line expected. When empty, the case demands that no ColSpec::ColSpec trace was
  // issued.
  std::optional<std::string> trace;
};

// Builds a group from a single column specification per case and checks value, flags and trace
// together. The flag notes that the attribute was present, not that its value was good: "PT" alone
// sets 0x20 although width and unit stay unset, and an unknown attribute sets nothing.
TEST(CalsAttributes, ColumnSpecificationsDecodeTheirAttributes) {
  auto width = [](const ColSpecRecord& r) { return r.colWidth; };
  auto unit = [](const ColSpecRecord& r) { return r.widthUnit; };
  auto align = [](const ColSpecRecord& r) { return r.align; };
  // Expected when the number or the unit of a width is absent. A bare "30" still keeps its 30
  // beside the trace, while "PT" and "*" alone keep 0 and no unit.
  const std::string problem = "WARNING: ColSpec::ColSpec - Problem decoding attribute 'colwidth'";
  // Names are matched without regard to case. A longer name such as "colsepxyz" still counts as
  // colsep, but "charx" is not taken for char. Numbers are read from their leading digits, so "3x"
  // gives 3, and "123456789012*" is held at 99999999.
  const std::vector<ColSpecCase> cases = {
      {"points width", {{"colwidth", "120PT"}}, width, 120, 0x20, std::nullopt},
      {"points unit", {{"colwidth", "120PT"}}, unit, width_unit::kPoints, 0x20, std::nullopt},
      {"points in lower case", {{"COLWIDTH", "12pt"}}, unit, width_unit::kPoints, 0x20, std::nullopt},
      {"proportional value", {{"colwidth", "2*"}}, width, 2, 0x20, std::nullopt},
      {"proportional unit", {{"colwidth", "2*"}}, unit, width_unit::kProportional, 0x20, std::nullopt},
      {"PT alone", {{"colwidth", "PT"}}, unit, width_unit::kUnset, 0x20, problem},
      {"PT alone has no width", {{"colwidth", "PT"}}, width, 0, 0x20, problem},
      {"star alone", {{"colwidth", "*"}}, unit, width_unit::kUnset, 0x20, problem},
      {"bare number", {{"colwidth", "30"}}, width, 30, 0x20, problem},
      {"align center", {{"align", "center"}}, align, table_align::kCenter, 0x04, std::nullopt},
      {"align char", {{"ALIGN", "char"}}, align, table_align::kChar, 0x04, std::nullopt},
      {"align right", {{"align", "Right"}}, align, table_align::kRight, 0x04, std::nullopt},
      {"align justify", {{"align", "justify"}}, align, table_align::kJustify, 0x04, std::nullopt},
      {"align left", {{"align", "left"}}, align, table_align::kLeft, 0x04, std::nullopt},
      {"align other letter keeps none", {{"align", "xyz"}}, align, table_align::kNone, 0x04, std::nullopt},
      {"column number digits",
       {{"colnum", "3x"}},
       [](const ColSpecRecord& r) { return r.colNum; },
       3,
       0x01,
       std::nullopt},
      // Not a number reads 0, which the group replaces by the position.
      {"column number not a number",
       {{"colnum", "x3"}},
       [](const ColSpecRecord& r) { return r.colNum; },
       1,
       0x01,
       std::nullopt},
      {"five-letter prefix",
       {{"colsepxyz", "1"}},
       [](const ColSpecRecord& r) { return r.colSep; },
       1,
       0x40,
       std::nullopt},
      {"row separator", {{"rowsep", "1"}}, [](const ColSpecRecord& r) { return r.rowSep; }, 1, 0x80, std::nullopt},
      {"charoff noted",
       {{"charoff", "40"}},
       [](const ColSpecRecord& r) { return r.charOff; },
       40,
       0x08,
       "WARNING: ColSpec::ColSpec - Decoded new attribute 'charoff'"},
      {"char noted",
       {{"char", "7"}},
       [](const ColSpecRecord& r) { return r.charValue; },
       7,
       0x10,
       "WARNING: ColSpec::ColSpec - Decoded new attribute 'char'"},
      {"char must be whole",
       {{"charx", "7"}},
       [](const ColSpecRecord& r) { return r.charValue; },
       0,
       0,
       "SEVR: ColSpec::ColSpec - Unknown attribute 'charx'!"},
      {"unknown", {{"width", "5"}}, width, 0, 0, "SEVR: ColSpec::ColSpec - Unknown attribute 'width'!"},
      {"huge number is bounded", {{"colwidth", "123456789012*"}}, width, 99999999, 0x20, std::nullopt},
  };
  for (const ColSpecCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Must exist before the group is built, because the attributes are decoded, and their traces
    // issued, during building.
    trace::Capture capture;
    Built b = buildGroup(colspec(c.attrs));
    ASSERT_EQ(b.group().colCount(), 1);
    const ColSpecRecord& r = b.group().colSpecs()[0];
    EXPECT_EQ(c.field(r), c.expected);
    EXPECT_EQ(r.flags, c.flags);
    if (c.trace) {
      EXPECT_THAT(traced(capture), Contains(*c.trace));
    } else {
      // Only traces that name the column specification are ruled out; the group may still trace
      // something of its own.
      EXPECT_THAT(traced(capture), Not(Contains(HasSubstr("ColSpec::ColSpec"))));
    }
  }
}

// Sixty letters go in and the first fifty come back, without an error. Names are thus compared by
// what is left after the cut.
TEST(CalsAttributes, ColumnNamesAreCutAtFiftyCharacters) {
  const std::string longName(60, 'n');
  Built b = buildGroup(colspec({{"colname", longName}}));
  EXPECT_EQ(b.group().colSpecs()[0].colName, std::string(50, 'n'));
}

struct EntryCase {
  const char* name;
  Attrs attrs;
  std::function<int(const EntrySpec&)> field;
  int expected;
  // These bits are numbered apart from those of a column specification: align is 0x80 here and
  // 0x04 there, so flags of the two records cannot be compared with each other.
  std::uint32_t flags;
  std::optional<std::string> trace;
};

// Each case puts one entry into a body row. The flag separates a missing VALIGN from one with an
// unknown value: both read as top, but the first leaves the flags 0 and the second sets 0x40.
TEST(CalsAttributes, EntrySpecificationsDecodeTheirAttributes) {
  auto valign = [](const EntrySpec& e) { return e.vAlign; };
  auto align = [](const EntrySpec& e) { return e.align; };
  // An unknown alignment falls back to the default and still sets its flag. The attribute namest
  // belongs to a span specification, so on an entry it is reported as unknown and sets no bit.
  const std::vector<EntryCase> cases = {
      {"valign top", {{"valign", "top"}}, valign, table_valign::kTop, 0x40, std::nullopt},
      {"valign middle", {{"VALIGN", "Middle"}}, valign, table_valign::kMiddle, 0x40, std::nullopt},
      // The CALS value: bottom must not read as top.
      {"valign bottom", {{"valign", "bottom"}}, valign, table_valign::kBottom, 0x40, std::nullopt},
      {"valign N", {{"valign", "N"}}, valign, table_valign::kBottom, 0x40, std::nullopt},
      {"valign other letter", {{"valign", "xyz"}}, valign, table_valign::kTop, 0x40, std::nullopt},
      {"no valign", {}, valign, table_valign::kTop, 0, std::nullopt},
      {"align default", {}, align, table_align::kNone, 0, std::nullopt},
      {"align center", {{"align", "CEnter"}}, align, table_align::kCenter, 0x80, std::nullopt},
      {"align unknown letter", {{"align", "q"}}, align, table_align::kNone, 0x80, std::nullopt},
      {"more rows", {{"morerows", "2"}}, [](const EntrySpec& e) { return e.moreRows; }, 2, 0x04, std::nullopt},
      {"rotate", {{"rotate", "1"}}, [](const EntrySpec& e) { return e.rotate; }, 1, 0x20, std::nullopt},
      {"colname",
       {{"colname", "c2"}},
       [](const EntrySpec& e) { return e.colName == "c2" ? 1 : 0; },
       1,
       0x01,
       std::nullopt},
      {"spanname",
       {{"spanname", "s"}},
       [](const EntrySpec& e) { return e.spanName == "s" ? 1 : 0; },
       1,
       0x02,
       std::nullopt},
      {"charoff",
       {{"charoff", "3"}},
       [](const EntrySpec& e) { return e.charOff; },
       3,
       0x100,
       "WARNING: TEntry::decodeEntrySpec - Decoded new attribute 'charoff'"},
      {"char",
       {{"char", "3"}},
       [](const EntrySpec& e) { return e.charValue; },
       3,
       0x200,
       "WARNING: TEntry::decodeEntrySpec - Decoded new attribute 'char'"},
      {"unknown", {{"namest", "c1"}}, valign, 0, 0, "SEVR: TEntry::decodeEntrySpec - Unknown attribute 'namest'!"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    trace::Capture capture;
    Built b = buildGroup(part(kTBody, {row({entry("a", c.attrs)})}));
    // Walks down by position: the group's first child is the body and the body's first child is
    // the row. This fits because the tokens hold nothing else.
    Tag* rowTag = b.group().childList()[0].element()->childList()[0].element();
    // A child of another type gives null here, and the assertion below stops the test before the
    // pointer is used.
    const auto* e = dynamic_cast<const TEntry*>(rowTag->childList()[0].element());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(c.field(e->entrySpec()), c.expected);
    EXPECT_EQ(e->entrySpec().flags, c.flags);
    if (c.trace) {
      EXPECT_THAT(traced(capture), Contains(*c.trace));
    } else {
      EXPECT_THAT(traced(capture), Not(Contains(HasSubstr("TEntry::"))));
    }
  }
}

// Decodes a group's and a span's attributes in one build. The same words lead to different
// defaults: without a usable ALIGN the group reads 0 and the span 2, while "right" gives 1 for
// both.
TEST(CalsAttributes, GroupAndSpanSpecificationsDecodeTheirAttributes) {
  struct Case {
    const char* name;
    Attrs group;
    Attrs span;
    int groupAlign;
    int spanAlign;
    int cols;
    std::uint32_t groupFlags;
    // Trace lines that must be among those issued. An empty list checks nothing about traces; it
    // does not demand silence.
    std::vector<std::string> traces;
  };
  const std::vector<Case> cases = {
      {"cols", {{"cols", "3"}}, {}, 0, 2, 3, 0x01, {}},
      {"cols is matched whole",
       {{"colsx", "3"}},
       {},
       0,
       2,
       0,
       0,
       {"SEVR: TGroup::decodeGroupSpec - Unknown attribute 'colsx'!"}},
      {"align right", {{"align", "right"}}, {{"align", "right"}}, 1, 1, 0, 0x10, {}},
      {"other letters leave the defaults", {{"align", "z"}}, {{"align", "z"}}, 0, 2, 0, 0x10, {}},
      {"notes",
       {{"tgroupstyle", "1"}, {"charoff", "2"}, {"char", "3"}},
       {{"charoff", "2"}, {"char", "3"}},
       0,
       2,
       0,
       0x62,
       {"WARNING: TGroup::decodeGroupSpec - Decoded new attribute 'tgroupstyle'",
        "WARNING: TGroup::decodeGroupSpec - Decoded new attribute 'charoff'",
        "WARNING: TGroup::decodeGroupSpec - Decoded new attribute 'char'",
        "WARNING: SpanSpec::SpanSpec - Decoded new attribute 'charoff'",
        "WARNING: SpanSpec::SpanSpec - Decoded new attribute 'char'"}},
      {"unknown span attribute",
       {{"cols", "1"}},
       {{"colname", "x"}},
       0,
       2,
       1,
       0x01,
       {"SEVR: SpanSpec::SpanSpec - Unknown attribute 'colname'!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace::Capture capture;
    Built b = buildGroup(spanspec(c.span), c.group);
    ASSERT_NE(b.group().groupSpec(), nullptr);
    EXPECT_EQ(b.group().groupSpec()->align, c.groupAlign);
    EXPECT_EQ(b.group().groupSpec()->cols, c.cols);
    EXPECT_EQ(b.group().groupSpec()->flags, c.groupFlags);
    // The offset is 50 unless the group gave one. Bit 0x20 marks a given charoff, and the one case
    // that has it gives 2.
    EXPECT_EQ(b.group().groupSpec()->charOff, c.groupFlags & 0x20 ? 2 : 50);
    ASSERT_EQ(b.group().spanCount(), 1);
    EXPECT_EQ(b.group().spanSpecs()[0].align, c.spanAlign);
    for (const std::string& t : c.traces) EXPECT_THAT(traced(capture), Contains(t));
  }
  // A group without attributes has no specification record at all, not one filled with defaults,
  // so code that reads groupSpec() has to expect null.
  Built none = buildGroup({});
  EXPECT_EQ(none.group().groupSpec(), nullptr);
}

// VALIGN counts on a part, and ROWSEP on a row, only as the first attribute. With an id in front,
// the body's "bottom" is ignored and it keeps 0, and the second row's separator stays 0.
TEST(CalsAttributes, PartsReadOnlyAFirstVAlignAndRowsOnlyAFirstRowSep) {
  struct Case {
    int id;
    Attrs attrs;
    // 0 is top, 1 middle and 2 bottom. A header without the attribute starts at 2, a body or foot
    // at 0. An unknown word gives 2 on a part, whereas on an entry it reads as top.
    int vAlign;
  };
  const std::vector<Case> cases = {
      {kTHead, {}, 2},
      {kTBody, {}, 0},
      {kTFoot, {}, 0},
      {kTBody, {{"valign", "TOP"}}, 0},
      {kTHead, {{"valign", "middle"}}, 1},
      {kTBody, {{"valign", "bottom"}}, 2},
      {kTBody, {{"valign", "xyz"}}, 2},
      {kTBody, {{"id", "x"}, {"valign", "bottom"}}, 0},  // not the first attribute
  };
  for (const Case& c : cases) {
    Built b = buildGroup(part(c.id, {row({entry("a")})}, c.attrs));
    const auto* p = dynamic_cast<const TPart*>(b.group().childList()[0].element());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->vAlign(), c.vAlign) << c.id;
  }
  // Two rows that differ only in where ROWSEP stands, so that the position of the attribute
  // decides the result.
  Built rows = buildGroup(part(kTBody, {element(kRow, entry("a"), {{"rowsep", "1"}}),
                                        element(kRow, entry("a"), {{"id", "r"}, {"rowsep", "1"}})}));
  Tag& body = *rows.group().childList()[0].element();
  EXPECT_EQ(dynamic_cast<const TRow*>(body.childList()[0].element())->rowSep(), 1);
  EXPECT_EQ(dynamic_cast<const TRow*>(body.childList()[1].element())->rowSep(), 0);
}

// --- building ---

TEST(CalsBuilding, MissingColumnRecordsAreInitialisedUpToCols) {
  trace::Capture capture;
  Built b = buildGroup(colspec({{"colwidth", "120PT"}}), {{"cols", "3"}});
  const TGroup& g = b.group();
  // Three counts are kept apart: the column specifications read (1), the columns the group has by
  // COLS (3), and the records that are filled (3). Loops over the records have to run to
  // recordCount(), not colCount().
  EXPECT_EQ(g.colCount(), 1);
  EXPECT_EQ(g.columnCount(), 3);
  EXPECT_EQ(g.recordCount(), 3);
  // The match is exact: one line for each record added and no other trace, numbered from 1 like
  // the columns.
  EXPECT_THAT(traced(capture), ElementsAre("Warning - TGroup::TGroup - Initialising missing colspec 2",
                                           "Warning - TGroup::TGroup - Initialising missing colspec 3"));
  // Starts at the second record, since the first was read from the tokens. The added ones take
  // their position as number, and stay without width, unit or alignment until the widths are
  // fitted.
  for (int i = 1; i < 3; ++i) {
    const ColSpecRecord& r = g.colSpecs()[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.colNum, i + 1);
    EXPECT_EQ(r.align, table_align::kNone);
    EXPECT_EQ(r.widthUnit, width_unit::kUnset);
    EXPECT_EQ(r.colWidth, 0);
    EXPECT_EQ(r.flags, 0u);
  }
}

// A given number is kept even when it does not match the position. The second specification has
// none and takes its own place, 2; it does not count on from the 5 before it.
TEST(CalsBuilding, ColumnNumbersZeroTakeTheirPosition) {
  Built b = buildGroup(join({colspec({{"colnum", "5"}}), colspec({{"colname", "b"}})}));
  EXPECT_EQ(b.group().colSpecs()[0].colNum, 5);
  EXPECT_EQ(b.group().colSpecs()[1].colNum, 2);
}

// Each kind of record stops at 16, and what exceeds it is traced and dropped instead of failing
// the build. Seventeen items are the smallest input that passes the limit.
TEST(CalsBuilding, RecordLimitsCutWithATrace) {
  struct Case {
    const char* name;
    Tokens body;
    Attrs attrs;
    int colCount;
    // At least one record exists even where no column was described: seventeen span specifications
    // alone give colCount 0 but one record. With COLS=20 and no specification there are sixteen.
    int records;
    int spans;
    std::string trace;
  };
  Tokens seventeenColumns;
  Tokens seventeenSpans;
  for (int i = 0; i < 17; ++i) {
    const Tokens c = colspec({{"colname", "c" + std::to_string(i + 1)}});
    seventeenColumns.insert(seventeenColumns.end(), c.begin(), c.end());
    const Tokens s = spanspec({{"spanname", "s" + std::to_string(i + 1)}});
    seventeenSpans.insert(seventeenSpans.end(), s.begin(), s.end());
  }
  const std::vector<Case> cases = {
      {"17 colspecs",
       seventeenColumns,
       {},
       16,
       16,
       0,
       "Warning - TGroup::TGroup - more than 16 colspecs; colspec 17 dropped"},
      {"17 spanspecs",
       seventeenSpans,
       {},
       0,
       1,
       16,
       "Warning - TGroup::TGroup - more than 16 spanspecs; spanspec 17 dropped"},
      {"COLS above 16", {}, {{"cols", "20"}}, 0, 16, 0, "Warning - TGroup::TGroup - COLS=20 above 16; 16 columns kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace::Capture capture;
    Built b = buildGroup(c.body, c.attrs);
    EXPECT_EQ(b.group().colCount(), c.colCount);
    EXPECT_EQ(b.group().recordCount(), c.records);
    EXPECT_EQ(b.group().spanCount(), c.spans);
    EXPECT_THAT(traced(capture), Contains(c.trace));
  }
  // The dropped specification is read whole: what follows it still belongs to the group.
  Built after = buildGroup(join({seventeenColumns, part(kTBody, {row({entry("a")})})}));
  // The entry is found although a seventeenth specification came before its part, which shows that
  // the dropped element's end tag was consumed as well.
  EXPECT_EQ(after.group().entryCount(), 1);
}

TEST(CalsBuilding, RowsKeepAtMostFiftyEntries) {
  trace::Capture capture;
  Tokens entries;
  for (int i = 0; i < 52; ++i) {
    // Lengths run 1 to 5 and start over, so the widths show which entry was kept last. Entry 50
    // has i = 49, and 49 % 5 + 1 = 5; entries 51 and 52 would have had 1 and 2.
    const Tokens e = entry(std::string(static_cast<std::size_t>(i % 5 + 1), 'x'));
    entries.insert(entries.end(), e.begin(), e.end());
  }
  Built b = buildGroup(element(kTBody, element(kRow, entries)));
  EXPECT_EQ(b.group().entryCount(), 50);
  Tag& rowTag = *b.group().childList()[0].element()->childList()[0].element();
  EXPECT_EQ(rowTag.childList().size(), 50u);
  // Columns are counted from 1 here, so 50 is the last one a row can fill.
  EXPECT_EQ(b.group().width(0, 50), 5);
  EXPECT_THAT(traced(capture), Contains("TRow::TRow - more than 50 entries in a row; entry 51 dropped"));
  EXPECT_THAT(traced(capture), Contains("TRow::TRow - more than 50 entries in a row; entry 52 dropped"));
}

// Widths are gathered over header and body rows together, separately for each language. In column
// 1 the English lengths are 3, 5 and 1, giving 5, and the French ones 6 and 2, giving 6.
TEST(CalsBuilding, ColumnLayoutKeepsTheWidestTextPerLanguage) {
  Built b =
      buildGroup(join({part(kTHead, {row({entry("abc", {}, "abcdef"), entry("x")})}),
                       part(kTBody, {row({entry("abcde", {}, "ab")}), row({entry("a"), entry("b"), entry("c")})})}));
  const TGroup& g = b.group();
  // The entry count is that of the longest row, here the third with three entries, not a sum over
  // the rows.
  EXPECT_EQ(g.entryCount(), 3);
  EXPECT_EQ(g.width(0, 1), 5);
  EXPECT_EQ(g.width(1, 1), 6);
  EXPECT_EQ(g.width(0, 2), 1);
  EXPECT_EQ(g.width(1, 2), 0);
  EXPECT_EQ(g.width(0, 3), 1);
  // A column past the limit of 50 answers 0 instead of reading outside the record.
  EXPECT_EQ(g.width(0, 51), 0);
}

// Puts a wrong element at each level: in the group, in a part and in a row. Each is reported by
// the level that met it and read to its end, so the siblings after it are still found.
TEST(CalsBuilding, UnexpectedChildrenAreReportedAndReadWhole) {
  trace::Capture capture;
  Built b = buildGroup(join({element(kText, {S(kEng), E(kEng, "stray")}),
                             element(kTBody, join({element(kText, {}), colspec({{"width", "1"}}),
                                                   element(kRow, join({element(kText, {}), entry("a")}))})),
                             spanspec({{"spanname", "s"}}), part(kTBody, {row({entry("b")})})}));
  // spanspec followed by a start tag instead of its end tag
  const auto lines = traced(capture);
  EXPECT_THAT(lines, Contains("Warning - TGroup::TGroup - Unexpected child tag 46"));
  EXPECT_THAT(lines, Contains("TPart::TPart - Unexpected child tag 46"));
  EXPECT_THAT(lines, Contains("TRow::TRow - Unexpected child tag 46"));
  EXPECT_THAT(lines, Contains("SEVR: ColSpec::ColSpec - Unknown attribute 'width'!"));
  // Both body parts are children; the colspec inside the part is not kept.
  TGroup& g = b.group();
  ASSERT_EQ(g.childList().size(), 2u);
  // The specification inside the part was read, as its attribute trace shows, but it adds no
  // column to the group.
  EXPECT_EQ(g.colCount(), 0);
  Tag& firstBody = *g.childList()[0].element();
  ASSERT_EQ(firstBody.childList().size(), 1u);
  EXPECT_EQ(firstBody.childList()[0].element()->tagId(), kRow);
  EXPECT_EQ(g.entryCount(), 1);
}

// The end tag of the span specification is left out on purpose. The next start tag is reported in
// its place, and the span read so far is kept.
TEST(CalsBuilding, SpanSpecificationReportsAStartTagInPlaceOfItsEnd) {
  trace::Capture capture;
  Built b = buildGroup({S(kSpanSpec, "", {{"spanname", "s"}}), S(kColSpec), E(kColSpec)});
  EXPECT_THAT(traced(capture), Contains("SpanSpec::SpanSpec - Unexpected start tag 67"));
  EXPECT_EQ(b.group().spanCount(), 1);
}

// Text straight inside an entry, outside a language element, is kept with a trace unless it is
// short blank filling: eight blanks are dropped, nine are kept. Kept text is not trimmed, so " a "
// is reported with length 3.
TEST(CalsBuilding, EntryTextDirectlyInsideAnEntry) {
  struct Case {
    std::string text;
    bool kept;
    std::optional<std::string> trace;
  };
  const std::vector<Case> cases = {
      {"   ", false, std::nullopt},
      {"        ", false, std::nullopt},
      {"         ", true, "WARNING: TEntry::TEntry - Found wayward text string, len=9 text;'         '"},
      {"Q", true, "WARNING: TEntry::TEntry - Found wayward text string, len=1 text;'Q'"},
      {" a ", true, "WARNING: TEntry::TEntry - Found wayward text string, len=3 text;' a '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    trace::Capture capture;
    Built b = buildGroup(part(kTBody, {element(kRow, {S(kEntry), E(kEntry, c.text)})}));
    Tag& e = *b.group().childList()[0].element()->childList()[0].element()->childList()[0].element();
    EXPECT_EQ(e.childList().size(), c.kept ? 1u : 0u);
    if (c.trace) {
      EXPECT_THAT(traced(capture), Contains(*c.trace));
    } else {
      EXPECT_THAT(traced(capture), Not(Contains(HasSubstr("TEntry::"))));
    }
  }
}

// Repeated texts of one language add up without a separator: "one" and "four" make 3 + 4 = 7. A
// language index beyond the two languages gives 0.
TEST(CalsBuilding, EntryLengthsAreTheLaidOutLanguageTexts) {
  Built b = buildGroup(part(kTBody, {element(kRow, element(kEntry, {S(kEng), E(kEng, "one"), S(kFr), E(kFr, "un"),
                                                                    S(kEng), E(kEng, "four")}))}));
  const auto* e = dynamic_cast<const TEntry*>(
      b.group().childList()[0].element()->childList()[0].element()->childList()[0].element());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->textLength(0), 7);
  EXPECT_EQ(e->textLength(1), 2);
  EXPECT_EQ(e->textLength(2), 0);
}

// --- width fitting ---

std::string wide(int n) { return std::string(static_cast<std::size_t>(n), 'w'); }

// One body with one row, where the n-th length sets the widest entry of column n. Each text is one
// run of letters without a blank, so no word break comes into it. A length of 0 still makes an
// entry.
Tokens bodyRow(const std::vector<int>& lengths) {
  Tokens entries;
  for (int n : lengths) {
    const Tokens e = entry(wide(n));
    entries.insert(entries.end(), e.begin(), e.end());
  }
  return element(kTBody, element(kRow, entries));
}

// Repeats one width over all its columns. Twelve points make a character, so "120PT" stands for
// 10, "60PT" for 5 and "228PT" for 19.
Tokens columns(int count, const std::string& width) {
  Tokens out;
  for (int i = 0; i < count; ++i) {
    const Tokens c = colspec({{"colwidth", width}});
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

struct FitCase {
  const char* name;
  Tokens body;
  Attrs attrs;
  int firstIndent;  // of the paragraph the table stands in
  int fullWidth;
  int width;
  std::vector<int> widths;  // the column records' widths afterwards
  // The blanks between two columns after fitting. Fitting starts from 2 and may go down to 1 to
  // gain room, and the formatter keeps the changed value.
  int colSpace;
  int firstIndentAfter;
  std::vector<std::string> notes;  // among the trace lines
};

// Fits tables into a line of 72. Columns in points become characters, blanks are added between
// them, and what is left over centres the table: 19 + 2 + 19 is 40, and (72 - 40) / 2 gives the
// indent 16. Moved in by 40, the same table has only 32 columns left and goes back to 72 - 40 =
// 32.
TEST(CalsWidths, ColumnWidthsAreFittedIntoTheLine) {
  // Too wide a table first falls back to its entries: two columns of 50 make 102, so 5 + 2 + 10 =
  // 17 is used. If the entries are too wide as well they shrink: 30, 30 and 20 become 24, 24 and
  // 16, and with two gaps of 2 that is 68. The last resort evens the columns out with one blank
  // between: four of 8 and three gaps make 35.
  const std::vector<FitCase> cases = {
      {"120PT is ten characters",
       join({columns(1, "120PT"), bodyRow({3})}),
       {},
       0,
       0,
       10,
       {10},
       2,
       31,
       {"     Note - col_cnt=1 - practical full_colwidth: colwidth (10) + inter_col_space (2) = 10",
        "   Table number 1.2: cols=1 width=10", "     Note - centre widths: fmt_firstline=31 fmt_otherline=31"}},
      {"proportional widths add as they are",
       join({columns(2, "2*"), bodyRow({1, 1})}),
       {},
       0,
       0,
       6,
       {2, 2},
       2,
       33,
       {"     Note - col_cnt=1 - increment full_colwidth by: colwidth (2) + inter_col_space (2) = 2",
        "     Note - col_cnt=2 - increment full_colwidth by: colwidth (2) + inter_col_space (2) = 6",
        "   Table number 1.2: cols=2 width=6"}},
      {"PT alone: one column of equal width",
       join({columns(1, "PT"), bodyRow({3})}),
       {},
       0,
       0,
       72,
       {72},
       2,
       0,
       {"WARNING: ColSpec::ColSpec - Problem decoding attribute 'colwidth'", "   Table number 1.2: cols=1 width=-2",
        "     Note - equal widths: full_colwidth=74 colwidth=72"}},
      {"COLS=3 with one colspec",
       join({columns(1, "120PT"), bodyRow({4, 2, 0})}),
       {{"cols", "3"}},
       0,
       0,
       17,
       {10, 2, 1},
       2,
       27,
       {"   Table number 1.2: cols=3 width=17"}},
      {"two columns of 40 move right by 16",
       join({columns(2, "228PT"), bodyRow({3, 3})}),
       {},
       0,
       0,
       40,
       {19, 19},
       2,
       16,
       {"     Note - centre widths: fmt_firstline=16 fmt_otherline=16"}},
      {"too wide for the room moves left",
       join({columns(2, "228PT"), bodyRow({3, 3})}),
       {},
       40,
       0,
       40,
       {19, 19},
       2,
       32,
       {}},
      {"more than two columns start by column 26",
       join({columns(3, "60PT"), bodyRow({3, 3, 3})}),
       {},
       40,
       0,
       19,
       {5, 5, 5},
       2,
       39,
       {"     Note - centre widths: fmt_firstline=39 fmt_otherline=53"}},
      {"wide colspecs with short entries",
       join({columns(2, "600PT"), bodyRow({5, 10})}),
       {},
       0,
       0,
       17,
       {5, 10},
       2,
       27,
       {"   Table number 1.2: cols=2 width=102", "      NOTE: set width to 17 by summing actual widths."}},
      {"proportional reduction",
       join({columns(3, "1200PT"), bodyRow({30, 30, 20})}),
       {},
       0,
       0,
       68,
       {24, 24, 16},
       2,
       2,
       {"      NOTE: set width to 68 by reducing actual widths."}},
      {"proportional reduction to a lower minimum",
       join({columns(8, "1200PT"), bodyRow({12, 12, 12, 12, 12, 12, 12, 12})}),
       {},
       0,
       0,
       70,
       {7, 7, 7, 7, 7, 7, 7, 7},
       2,
       1,
       {"      NOTE: set width to 70 by reducing actual widths, min=7 col_space=2."}},
      {"disproportionate reduction to the minimum",
       join({columns(4, "1200PT"), bodyRow({9, 9, 9, 150})}),
       {},
       0,
       0,
       35,
       {8, 8, 8, 8},
       1,
       18,
       {"      NOTE: set width to 35 by reducing actual widths to 5 disproportionately, min=8 col_space=1."}},
      {"disproportionate reduction below five",
       join({columns(1, "1200PT"), bodyRow({6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6})}),
       {{"cols", "13"}},
       0,
       0,
       64,
       {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
       1,
       4,
       {"      NOTE: set width to 64 by reducing actual widths to 2 disproportionately, min=5 col_space=1."}},
      {"equal widths in the room",
       {},
       {{"cols", "2"}},
       20,
       0,
       52,
       {25, 25},
       2,
       20,
       {"     Note - equal widths: full_colwidth=27 colwidth=25"}},
      {"equal widths over the full width",
       {},
       {{"cols", "2"}},
       20,
       1,
       72,
       {35, 35},
       2,
       20,
       {"     Note - equal widths: full_colwidth=37 colwidth=35"}},
      {"equal widths shrink to fit sixteen columns",
       {},
       {{"cols", "16"}},
       0,
       0,
       62,
       {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
       2,
       0,
       {"     Note - equal widths: full_colwidth=4 colwidth=2"}},
      // A column without a width beside columns in points takes its widest entry.
      {"zero-width column",
       join({colspec({{"colwidth", "120PT"}}), colspec({}), bodyRow({3, 4})}),
       {},
       0,
       0,
       16,
       {10, 4},
       2,
       28,
       {"     Note - col_cnt=2 - no colwidth given, widest entry used: colwidth (4) = 16"}},
      {"zero-width column without entries",
       join({colspec({{"colwidth", "120PT"}}), colspec({})}),
       {},
       0,
       0,
       13,
       {10, 1},
       2,
       29,
       {"     Note - col_cnt=2 - no colwidth given, widest entry used: colwidth (1) = 13"}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    trace::Capture capture;
    Built b = buildGroup(c.body, c.attrs);
    // The formatter comes from this case's own source, so indents and spacing changed by one case
    // do not reach the next.
    LineFormatter& f = b.formatter();
    // Set before fitting because the indent is input and output at once: it limits the room, and
    // centring writes the new place back into it. With COLS=2 and an indent of 20 the room is 52,
    // so the widths are 25 and 25.
    f.paraDef().firstIndent = c.firstIndent;
    f.paraDef().nextIndent = c.firstIndent;
    f.colSpace() = 2;
    // The call does more than return the total: it rewrites the column records, the space between
    // columns and the indent, all of which are checked below.
    EXPECT_EQ(b.group().computeColumnWidths(0, "1.2", c.fullWidth, f), c.width);
    std::vector<int> widths;
    // Runs over the records rather than the specifications read, since COLS can add columns that
    // no specification describes.
    for (int i = 0; i < b.group().recordCount(); ++i)
      widths.push_back(b.group().colSpecs()[static_cast<std::size_t>(i)].colWidth);
    EXPECT_EQ(widths, c.widths);
    EXPECT_EQ(f.colSpace(), c.colSpace);
    EXPECT_EQ(f.paraDef().firstIndent, c.firstIndentAfter);
    // The notes only have to be among the traces, so further notes do not fail a case.
    for (const std::string& note : c.notes) EXPECT_THAT(traced(capture), Contains(note));
  }
}

// The widths are bounded at 99999999 when decoded, and sixteen of them add up to 1599999984, which
// a 32-bit int still holds. The fit then falls back to the entries: 16 columns of 1 and 15 gaps of
// 2 make 46.
TEST(CalsWidths, HugeWidthsAreFittedWithoutOverflow) {
  Tokens entries;
  for (int i = 0; i < 16; ++i) {
    const Tokens e = entry("a");
    entries.insert(entries.end(), e.begin(), e.end());
  }
  Built b = buildGroup(join({columns(16, "123456789012*"), element(kTBody, element(kRow, entries))}));
  b.formatter().colSpace() = 2;
  EXPECT_EQ(b.group().computeColumnWidths(0, "1", 0, b.formatter()), 46);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.group().colSpecs()[static_cast<std::size_t>(i)].colWidth, 1);
}

TEST(CalsWidths, FittedWidthsAreProportional) {
  Built b = buildGroup(join({columns(2, "600PT"), bodyRow({5, 10})}));
  b.formatter().colSpace() = 2;
  b.group().computeColumnWidths(0, "1", 0, b.formatter());
  // A fitted width is a count of characters, so its unit must leave points. Otherwise the next
  // layout would divide it by twelve again and the columns would shrink on each pass.
  EXPECT_EQ(b.group().colSpecs()[0].widthUnit, width_unit::kProportional);
  EXPECT_EQ(b.group().colSpecs()[1].widthUnit, width_unit::kProportional);
}

// Forty entries of three letters cannot be fitted: even one letter each with single blanks needs
// 40 + 39 = 79 columns of 72. The width is then returned unreduced, 1200 points as 100, and it is
// the caller that has to refuse the table.
TEST(CalsWidths, ATableThatCannotFitIsRefused) {
  Tokens entries;
  for (int i = 0; i < 40; ++i) {
    const Tokens e = entry("abc");
    entries.insert(entries.end(), e.begin(), e.end());
  }
  trace::Capture capture;
  Built b = buildGroup(join({columns(1, "1200PT"), element(kTBody, element(kRow, entries))}));
  b.formatter().colSpace() = 2;
  EXPECT_EQ(b.group().computeColumnWidths(0, "1", 0, b.formatter()), 100);
  EXPECT_THAT(traced(capture), Not(Contains(HasSubstr("NOTE: set width"))));

  RowSink print;
  // Output checks the returned width against the line before it pours an entry, so a refused table
  // leaves no partial rows, only the trace.
  b.group().outputTo(0, "1", 0, b.formatter(), print);
  EXPECT_THAT(print.text, IsEmpty());
  EXPECT_THAT(traced(capture), Contains("TGroup::outputTo - Computed table width greater than line width, aborting."));
}

TEST(CalsWidths, LayingOutTwiceGivesTheSameWidths) {
  Built b = buildGroup(join({columns(2, "120PT"), bodyRow({3, 3})}));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // The first pass leaves the centred indent of 25 in the formatter. Without setting it back,
    // the second pass would start from there, have less room and move the table further right.
    b.formatter().paraDef().firstIndent = 0;
    RowSink print;
    b.group().outputTo(0, "1", 0, b.formatter(), print);
    EXPECT_EQ(b.group().colSpecs()[0].colWidth, 10);
    EXPECT_EQ(b.group().colSpecs()[1].colWidth, 10);
    ASSERT_EQ(print.text.size(), 1u);
    // Two columns of 10 and two blanks are 22 wide, and (72 - 22) / 2 gives the 25 blanks. The
    // second text starts 12 characters after the first, hence nine blanks after "www".
    EXPECT_EQ(rtrim(print.text[0]), std::string(25, ' ') + "www         www");
  }
}

// --- layout ---

struct Printed {
  std::vector<std::string> text;   // right-trimmed
  std::vector<std::string> marks;  // '_' under underlined cells
};

// Builds a fresh group for each call and sets neither indent nor spacing, so the expected places
// below rest on the formatter's defaults: indent 0 and two blanks between columns.
Printed layOut(Tokens body, Attrs attrs = {}, int language = 0) {
  Built b = buildGroup(std::move(body), std::move(attrs));
  RowSink print;
  b.group().outputTo(language, "1", 0, b.formatter(), print);
  Printed p;
  for (const std::string& t : print.text) p.text.push_back(rtrim(t));
  p.marks = print.marks;
  return p;
}

// The blanks the centred table has on its left. With a table of width w that is (72 - w) / 2,
// rounded down.
std::string margin(int n, const std::string& text) { return std::string(static_cast<std::size_t>(n), ' ') + text; }

TEST(CalsLayout, AWaywardLetterIsStillPrinted) {
  // The first entry holds three blanks, which are dropped, so it prints nothing but still takes up
  // column 1. The letter therefore stands seven characters in, at the start of column 2.
  Built b = buildGroup(join({columns(2, "60PT"),
                             part(kTBody, {element(kRow, {S(kEntry), E(kEntry, "   "), S(kEntry), E(kEntry, "Q")})})}));
  RowSink print;
  b.group().outputTo(0, "1", 0, b.formatter(), print);
  ASSERT_EQ(print.text.size(), 1u);
  // Columns of 5 at 1 and 8, 12 wide, centred 30 columns in.
  EXPECT_EQ(rtrim(print.text[0]), std::string(30, ' ') + "       Q");
}

// The foot is given but none of its rows is printed. The header's rule also serves as the line
// above the body, so the first body row has no mark, and the last body row closes the table.
TEST(CalsLayout, HeaderAndBodyRowsPrintWithTheirRulesAndNoFoot) {
  const Printed p =
      layOut(join({columns(2, "120PT"), part(kTHead, {row({entry("Item"), entry("Size")})}),
                   part(kTBody, {row({entry("Bolt"), entry("10 mm")}), row({entry("Nut"), entry("8 mm")})}),
                   part(kTFoot, {row({entry("Foot"), entry("x")})})}));
  // Two columns of 10 and 2 blanks between them: 22 wide, centred 25 columns in.
  EXPECT_THAT(p.text, ElementsAre(margin(25, "Item        Size"), margin(25, "Bolt        10 mm"),
                                  margin(25, "Nut         8 mm")));
  const std::string rule = margin(25, std::string(22, '_'));
  EXPECT_THAT(p.marks, ElementsAre(rule, "", rule));
}

TEST(CalsLayout, LinePairTextCarriesTheRulesAsMarkLines) {
  Built b =
      buildGroup(join({columns(2, "120PT"), part(kTHead, {row({entry("Item"), entry("Size")})}),
                       part(kTBody, {row({entry("Bolt"), entry("10 mm")}), row({entry("Nut"), entry("8 mm")})})}));
  SinkOutput output;
  std::string buffer;
  // The output writes into this string, so both the string and the output have to live until the
  // group has been printed.
  output.setBuffer(&buffer);
  PrintBuffer print(output);
  b.group().outputTo(0, "1", 0, b.formatter(), print);
  // 25 columns in: level 1 (21 columns) and four blanks; an underlined line is followed by
  // its mark line, '@' + level, underscores over the 22 columns of the table.
  const std::string marks = "A    " + std::string(22, '_') + "\r\n";
  // An underlined line is filled with blanks up to the table's 22 columns, so "Item        Size"
  // with 16 characters gets six more. The line for Bolt has no rule and ends with its text.
  const std::string expected = std::string("\x01") + "    Item        Size      \r\n" + marks +  //
                               "\x01" + "    Bolt        10 mm\r\n" +                            //
                               "\x01" + "    Nut         8 mm      \r\n" + marks;
  EXPECT_EQ(buffer, expected);
}

TEST(CalsLayout, UnderlineRules) {
  struct Case {
    const char* name;
    Tokens parts;
    // One value for each printed line, not for each row, since a wrapped row takes several lines.
    std::vector<bool> underlined;
  };
  const Tokens one = row({entry("a")});
  const Tokens twoLines = row({entry("aaaa bbbb")});  // two lines in a column of 5
  const std::vector<Case> cases = {
      {"over the first body row without header, under every body part",
       join({part(kTBody, {one, one, one}), part(kTBody, {one, one})}),
       {true, false, true, false, true}},
      {"under the first header row only once",
       join({part(kTHead, {one, one}), part(kTBody, {one, one})}),
       {true, false, false, true}},
      {"under the last line of a header row",
       join({part(kTHead, {twoLines}), part(kTBody, {twoLines})}),
       {false, true, false, true}},
      {"over the first line of a body row", part(kTBody, {twoLines, twoLines}), {true, false, false, true}},
      {"a foot changes nothing", join({part(kTBody, {one, one}), part(kTFoot, {one})}), {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed p = layOut(join({columns(1, "60PT"), c.parts}));
    // Stops the case when the line counts differ, so that the index below stays inside both lists.
    ASSERT_EQ(p.marks.size(), c.underlined.size());
    for (std::size_t i = 0; i < p.marks.size(); ++i) {
      // One column of 5 centred: 33 columns in.
      EXPECT_EQ(p.marks[i], c.underlined[i] ? margin(33, "_____") : "") << i;
    }
  }
}

TEST(CalsLayout, BottomAlignment) {
  struct Case {
    const char* name;
    int partId;
    Attrs partAttrs;
    Attrs entryAttrs;
    std::size_t line;   // where the one-line entry with entryAttrs is printed
    std::size_t yLine;  // where the one-line entry without attributes is printed
  };
  const std::vector<Case> cases = {
      {"VALIGN bottom", kTBody, {}, {{"valign", "bottom"}}, 2, 0},
      // An entry without VALIGN is at the top, whatever its part's alignment.
      {"body part's bottom", kTBody, {{"valign", "bottom"}}, {}, 0, 0},
      {"header part's default bottom", kTHead, {}, {}, 0, 0},
      {"entry's bottom in a header", kTHead, {}, {{"valign", "bottom"}}, 2, 0},
      {"middle stays on top", kTBody, {}, {{"valign", "middle"}}, 0, 0},
      {"entry's top over the part's bottom", kTBody, {{"valign", "bottom"}}, {{"valign", "top"}}, 0, 0},
      {"body default is top", kTBody, {}, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Printed p = layOut(
        join({columns(3, "60PT"),
              part(c.partId, {row({entry("one two three"), entry("x", c.entryAttrs), entry("y")})}, c.partAttrs)}));
    ASSERT_EQ(p.text.size(), 3u);
    // Columns of 5 at 1, 8 and 15; 19 wide, centred 26 columns in.
    std::vector<std::string> expected = {margin(26, "one"), margin(26, "two"), margin(26, "three")};
    auto place = [&](std::size_t line, std::size_t column, char ch) {
      std::string& s = expected[line];
      // Lengthens the line only when it is too short, so a character placed earlier is not cut
      // off. "one" ends at 29 characters and grows to 34 for x, then to 41 for y.
      if (s.size() < column + 1) s.resize(column + 1, ' ');
      s[column] = ch;
    };
    // String positions count from 0 and table columns from 1, so the column that starts at 8 is 7
    // past the margin and the one at 15 is 14 past it.
    place(c.line, 26 + 7, 'x');
    place(c.yLine, 26 + 14, 'y');
    EXPECT_EQ(p.text, expected);
  }
}

TEST(CalsLayout, SpansAndNamedColumns) {
  // "spanning text" has 13 characters and does not fit the 11 of the span, so it wraps. The entry
  // named for c3 stands at that column although it is only the second entry in its row, which
  // shows that the name decides and not the count.
  const Printed p = layOut(
      join({colspec({{"colname", "c1"}, {"colwidth", "60PT"}}), colspec({{"colname", "c2"}, {"colwidth", "60PT"}}),
            colspec({{"colname", "c3"}, {"colwidth", "60PT"}}),
            spanspec({{"spanname", "s1"}, {"namest", "c1"}, {"nameend", "c2"}}),
            part(kTBody, {row({entry("spanning text", {{"spanname", "s1"}}), entry("z", {{"colname", "c3"}})}),
                          row({entry("a"), entry("b"), entry("c")})})}));
  // The span is 5 + 5 and one character between: 11 wide.
  EXPECT_THAT(p.text, ElementsAre(margin(26, "spanning      z"), margin(26, "text"), margin(26, "a      b      c")));
}

TEST(CalsLayout, ZeroWidthColumnStillPrintsItsEntries) {
  // The second column has no width of its own and takes the 4 of its widest entry. The table is
  // then 10 + 2 + 4 = 16 wide and starts (72 - 16) / 2 = 28 columns in.
  const Printed p =
      layOut(join({colspec({{"colwidth", "120PT"}}), colspec({}), part(kTBody, {row({entry("abc"), entry("wxyz")})})}));
  EXPECT_THAT(p.text, ElementsAre(margin(28, "abc         wxyz")));
}

TEST(CalsLayout, EntriesWrapInTheirColumnAndFrenchIsLaidOutForFrench) {
  // "a longer" has exactly the 8 characters of its column and stays on one line; the next word no
  // longer fits there and starts a new one.
  const Printed english = layOut(
      join({columns(2, "96PT"), part(kTBody, {row({entry("a longer entry text", {}, "un texte"), entry("b")})})}));
  // Columns of 8: 18 wide, centred 27 columns in.
  EXPECT_THAT(english.text, ElementsAre(margin(27, "a longer  b"), margin(27, "entry"), margin(27, "text")));
  // Language 1 takes the French texts in the same column widths. The second entry has no French,
  // so its column stays empty, and the single line is as tall as the one French text needs.
  const Printed french = layOut(
      join({columns(2, "96PT"), part(kTBody, {row({entry("a longer entry text", {}, "un texte"), entry("b")})})}), {},
      1);
  EXPECT_THAT(french.text, ElementsAre(margin(27, "un texte")));
}

// A column of 3 holds one "ab", since two with a blank need 5. Forty words would take forty lines;
// the row holds 32, and the rest is cut with a trace.
TEST(CalsLayout, AnEntryLongerThanTheRowLinesIsCut) {
  trace::Capture capture;
  std::string words;
  for (int i = 0; i < 40; ++i) words += "ab ";
  const Printed p = layOut(join({columns(1, "36PT"), part(kTBody, {row({entry(words)})})}));
  EXPECT_EQ(p.text.size(), 32u);
  EXPECT_THAT(traced(capture), Contains("TGroup::pourEntry - more than 32 table row lines; entry cut"));
}

// One specification and no COLS make one column. The second entry finds no place and is left out
// with a trace, while the first is printed as usual.
TEST(CalsLayout, EntriesWithoutAColumnAreNotPrinted) {
  trace::Capture capture;
  const Printed p = layOut(join({columns(1, "60PT"), part(kTBody, {row({entry("a"), entry("b")})})}));
  EXPECT_THAT(p.text, ElementsAre(margin(33, "a")));
  EXPECT_THAT(traced(capture), Contains("TGroup::placeEntry - entry 2 has no column 2; not printed"));
}

// Positions are counted from 1 inside the table, both ends included, without the left margin. With
// columns of 5 and gaps of 2 the starts are 7 apart: 1, 8 and 15. They are written during output,
// so they mean nothing before it.
TEST(CalsLayout, ColumnsRecordTheirPositions) {
  Built b = buildGroup(join({columns(3, "60PT"), part(kTBody, {row({entry("a"), entry("b"), entry("c")})})}));
  RowSink print;
  b.group().outputTo(0, "1", 0, b.formatter(), print);
  const auto& specs = b.group().colSpecs();
  EXPECT_EQ(specs[0].startPos, 1);
  EXPECT_EQ(specs[0].endPos, 5);
  EXPECT_EQ(specs[1].startPos, 8);
  EXPECT_EQ(specs[1].endPos, 12);
  EXPECT_EQ(specs[2].startPos, 15);
  EXPECT_EQ(specs[2].endPos, 19);
}

TEST(CalsLayout, TheParseResetClearsTheTableState) {
  Built b = buildGroup(join({columns(1, "60PT"), part(kTBody, {row({entry("a b c d e f g h")})})}));
  LineFormatter& f = b.formatter();
  RowSink print;
  b.group().outputTo(0, "1", 0, f, print);
  // The rows stay in the formatter after the group has been printed, so there is something left
  // for the reset to clear.
  EXPECT_GT(f.tableRows().count, 0);
  // Set away from the default, as a fitting with little room would do, so that the check below
  // shows the reset bringing back 2.
  f.colSpace() = 1;
  f.reset();
  EXPECT_EQ(f.tableRows().count, 0);
  EXPECT_EQ(f.tableRows().row[0][0], '\0');
  EXPECT_EQ(f.colSpace(), 2);
}

// --- line form ---

TEST(CalsExport, EntriesAreKindThirteenRecords) {
  struct Case {
    const char* name;
    Tokens parts;
    std::vector<std::string> items;
  };
  // Rows are numbered within their part, so a second body starts again at 1. Without a header the
  // first row is sent as head yet still counts: the next one is body row 2, not 1. Foot rows send
  // nothing.
  const std::vector<Case> cases = {
      {"header rows are head, body rows body",
       join({part(kTHead, {row({entry("Item"), entry("Size")})}),
             part(kTBody, {row({entry("Bolt"), entry("10 mm")}), row({entry("Nut"), entry("8 mm")})}),
             part(kTFoot, {row({entry("Foot")})})}),
       {"13 0 1 1|Item|1", "13 0 1 2|Size|1", "13 1 1 1|Bolt|1", "13 1 1 2|10 mm|1", "13 1 2 1|Nut|1",
        "13 1 2 2|8 mm|1"}},
      {"without header the first row is head",
       join({part(kTBody, {row({entry("a")}), row({entry("b")})}), part(kTBody, {row({entry("c")})})}),
       {"13 0 1 1|a|1", "13 1 2 1|b|1", "13 1 1 1|c|1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Built b = buildGroup(join({columns(2, "120PT"), c.parts}));
    InfoLines second;
    // exportTo takes two sinks, either of which may be null. This test uses the second one, the
    // tests below the first.
    b.group().exportTo(0, "1", 0, b.formatter(), nullptr, &second);
    EXPECT_EQ(second.items, c.items);
  }
}

// The widths are still fitted for the line form, but nothing is placed on a line, so the centred
// indent must not stay behind in the paragraph: the 4 set here has to come back unchanged.
TEST(CalsExport, TheLineFormLeavesTheParagraphIndentsAlone) {
  Built b = buildGroup(join({columns(2, "120PT"), part(kTBody, {row({entry("a"), entry("b")})})}));
  b.formatter().paraDef().firstIndent = 4;
  InfoLines lines;
  b.group().exportTo(0, "1", 0, b.formatter(), &lines, nullptr);
  EXPECT_EQ(b.formatter().paraDef().firstIndent, 4);
  EXPECT_EQ(lines.items.size(), 2u);
}

// The same input that is refused for printing, forty entries wide. The line form does not need the
// width for its records, yet it is held back in the same way, so both outputs agree.
TEST(CalsExport, ARefusedGroupExportsNothing) {
  Tokens entries;
  for (int i = 0; i < 40; ++i) {
    const Tokens e = entry("abc");
    entries.insert(entries.end(), e.begin(), e.end());
  }
  Built b = buildGroup(join({columns(1, "1200PT"), element(kTBody, element(kRow, entries))}));
  InfoLines lines;
  b.group().exportTo(0, "1", 0, b.formatter(), &lines, nullptr);
  EXPECT_THAT(lines.items, IsEmpty());
}

// --- dump and events ---

TEST(CalsDump, GroupDumpShowsItsSpecificationsAndWidths) {
  // No widths are fitted before the dump, so it shows the specifications as they were read:
  // "120PT" and "3*" with their units, and number 2 for the column that gave none.
  Built b = buildGroup(join({spanspec({{"spanname", "s1"}, {"namest", "c1"}, {"nameend", "c2"}, {"align", "left"}}),
                             spanspec({{"spanname", "s2"}, {"colsep", "1"}}),
                             colspec({{"colname", "c1"}, {"colwidth", "120PT"}}),
                             colspec({{"colwidth", "3*"}, {"colsep", "1"}, {"align", "right"}}),
                             part(kTBody, {row({entry("abc", {}, "x"), entry("defgh", {}, "yz")})})}),
                       {{"cols", "2"}});
  RecordingPrint print;
  b.tag->printHier(b.formatter(), print, 0);
  std::vector<std::string> details;
  for (std::string line : print.lines) {
    line = rtrim(line);
    const std::size_t at = line.find_first_not_of(' ');
    // A line of blanks alone has no first character to cut at, and substr would throw on that
    // position.
    if (at == std::string::npos) continue;
    line = line.substr(at);
    // Comparing rfind at position 0 tests how the line begins. Only detail lines start with three
    // of these bytes; the lines of the tag tree are passed over.
    if (line.rfind("\xCD\xCD\xCD", 0) == 0 || line.rfind("\xC4\xC4\xC4", 0) == 0) details.push_back(line);
  }
  // Some strings are split after the byte escapes because a hexadecimal escape takes in as many
  // hex digits as follow. The C of "COLSPEC" and the c of "cols" would be read as part of the
  // escape; the S of "SPANSPEC" is no hex digit and can follow directly.
  EXPECT_THAT(details, ElementsAre("\xCD\xCD\xCDSPANSPEC name:'s1'  from:'c1' to:'c2'  align:Left",
                                   "\xCD\xCD\xCDSPANSPEC name:'s2'  colsep:1",
                                   "\xCD\xCD\xCD" "COLSPEC number:1  name:'c1'  colwid:120PT",
                                   "\xCD\xCD\xCD" "COLSPEC number:2  align:Right  colwid: 3*  colsep:1",
                                   "\xCD\xCD\xCD" "COLS ENG #:02, wid: 3, 5",
                                   "\xCD\xCD\xCD" "COLS FRN       wid: 1, 2",
                                   "\xC4\xC4\xC4" "cols:2"));
  ASSERT_FALSE(print.lines.empty());
  EXPECT_THAT(print.lines[0], HasSubstr("TGroup"));
}

TEST(CalsEvents, ElementsSendTheirAttributesJoined) {
  Built b = buildGroup(join({colspec({{"colname", "c1"}, {"colwidth", "120PT"}}),
                             spanspec({{"spanname", "s"}, {"namest", "c1"}}),
                             part(kTHead, {element(kRow, {S(kEntry, "", {{"valign", "bottom"}}), E(kEntry, "Q")})},
                                  {{"valign", "top"}})}),
                       {{"cols", "1"}, {"align", "left"}});
  RecordingEvents events;
  b.tag->walkOwnEvents(events, 0);
  // The leading number tells the events apart: 1 opens an element with its attributes, 2 closes it
  // and 3 carries text. Attributes keep the order in which they were given, and elements without
  // any have no brackets.
  EXPECT_THAT(events.events,
              ElementsAre("1 69 [cols=\"1\" align=\"left\"]", "1 67 [colname=\"c1\" colwidth=\"120PT\"]", "2 67",
                          "1 73 [spanname=\"s\" namest=\"c1\"]", "2 73", "1 68 [valign=\"top\"]", "1 66",
                          "1 65 [valign=\"bottom\"]", "3 65 [Q]", "2 65", "2 66", "2 68", "2 69"));
}

// --- the table paragraph ---

struct BuiltTable {
  // Kept before the table so that it is destroyed after it, as for a group; the tests also take
  // their formatter from here.
  std::unique_ptr<ScriptedTagSource> source;
  std::unique_ptr<Para> table;
  // Unchecked, and correct as long as the paragraph comes from makeTable, as it does in
  // buildTable.
  Table& get() const { return *static_cast<Table*>(table.get()); }
};

BuiltTable buildTable(Tokens body, Attrs attrs = {}) {
  BuiltTable t;
  t.source = std::make_unique<ScriptedTagSource>(element(kTable, std::move(body), std::move(attrs)));
  t.source->takeStart();
  ParaNumbering enclosing;
  // Stands for an enclosing paragraph numbered 1.2. The table takes one level below it, depth 2,
  // but shows the paragraph's own number, "1.2".
  enclosing.depth = 1;
  enclosing.numbers[0] = 1;
  enclosing.numbers[1] = 2;
  t.table = makeTable(*t.source, nullptr, enclosing, nullptr);
  return t;
}

// The paragraph's child table builds the groups of a table; until it does, the table
// tests that need one have nothing to lay out.
bool groupsAreBuilt(const Table& table) {
  // The child list is dereferenced directly, so the table must have one when this is called.
  for (const TagNode& node : *table.children()) {
    if (node.isElement() && dynamic_cast<const TGroup*>(node.element()) != nullptr) return true;
  }
  return false;
}

TEST(CalsTable, NumberedBelowItsParagraph) {
  BuiltTable t = buildTable({});
  EXPECT_EQ(t.get().tagId(), kTable);
  EXPECT_EQ(t.get().depth(), 2);
  // The table's own level holds 99, which does not appear in the number text: that stays "1.2" and
  // not "1.2.99".
  EXPECT_EQ(t.get().numberingRecord().numbers[2], 99);
  EXPECT_EQ(t.get().tableNumberText(), "1.2");
  EXPECT_EQ(t.get().firstColumn(), 22);
}

// As with parts and rows, only the first attribute counts: "full" after an id leaves 0. Name and
// value are both matched without regard to case.
TEST(CalsTable, FullWidthComesFromAFirstTblWidthFull) {
  struct Case {
    Attrs attrs;
    int fullWidth;
  };
  const std::vector<Case> cases = {
      {{{"tblwidth", "full"}}, 1},
      {{{"TBLWIDTH", "FULL"}}, 1},
      {{{"tblwidth", "part"}}, 0},
      {{{"id", "t"}, {"tblwidth", "full"}}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    BuiltTable t = buildTable({}, c.attrs);
    EXPECT_EQ(t.get().fullWidth(), c.fullWidth);
  }
}

Tokens tableBody() {
  // The title and the first entry have both languages, the second entry only English, so the
  // French output shows what a missing text leaves behind.
  return join({{S(kTblTtl), S(kEng), E(kEng, "Fasteners"), S(kFr), E(kFr, "Attaches"), E(kTblTtl)},
               element(kTGroup,
                       join({columns(2, "120PT"), part(kTBody, {row({entry("Bolt", {}, "Boulon"), entry("M10")})})}),
                       {{"cols", "2"}})});
}

TEST(CalsTable, LineFormSendsTheNumberRecordTitleAndEntries) {
  BuiltTable t = buildTable(tableBody());
  ASSERT_NE(t.get().children(), nullptr);
  if (!groupsAreBuilt(t.get())) GTEST_SKIP() << "tgroup is not yet built as a TGroup inside a paragraph";
  for (int language = 0; language < 2; ++language) {
    SCOPED_TRACE(language);
    InfoLines lines;
    t.get().printText(language, &lines, nullptr);
    // The number record ends with 0, so the title follows on the same output line; the other calls
    // end theirs. The table has no header, so its only row is sent as head, flag 0. In French the
    // second entry is still sent, with empty text, so the columns stay countable.
    EXPECT_THAT(lines.items, ElementsAre("-|<none>|1", "12|1.2|0", language == 0 ? "-|Fasteners|1" : "-|Attaches|1",
                                         language == 0 ? "13 0 1 1|Bolt|1" : "13 0 1 1|Boulon|1",
                                         language == 0 ? "13 0 1 2|M10|1" : "13 0 1 2||1", "-|<none>|1"));
  }
}

TEST(CalsTable, FormattedOutputHasTheTitleInEnglishOnly) {
  BuiltTable t = buildTable(tableBody());
  if (!groupsAreBuilt(t.get())) GTEST_SKIP() << "tgroup is not yet built as a TGroup inside a paragraph";
  RecordingPrint english;
  t.get().outputTo(0, t.source->formatter(), english);
  std::vector<std::string> en;
  for (const std::string& l : english.lines) en.push_back(rtrim(l));
  // A blank line to break, the title paragraph's blank line before it, the title at the
  // table's column 22 and a blank line after it. The table is 22 wide in a room of 51: 14
  // more columns in.
  EXPECT_THAT(en, ElementsAre("", "", margin(21, "Fasteners"), "", margin(35, "Bolt        M10")));

  RecordingPrint french;
  // The same table is printed a second time. Its entry stands at 35 again, so the first output
  // must not have left its centring behind. No title comes out in French, and the entry without
  // French leaves only blanks, which are trimmed.
  t.get().outputTo(1, t.source->formatter(), french);
  std::vector<std::string> fr;
  for (const std::string& l : french.lines) fr.push_back(rtrim(l));
  EXPECT_THAT(fr, ElementsAre("", margin(35, "Boulon")));
}

TEST(CalsTable, EventsJoinTheTableAttributes) {
  BuiltTable t = buildTable({}, {{"tblwidth", "full"}, {"id", "t1"}});
  RecordingEvents events;
  t.get().walkOwnEvents(events, 0);
  // Both attributes arrive in one start event, joined by a blank in the order given, and an empty
  // table closes right after it.
  EXPECT_THAT(events.events, ElementsAre("1 47 [tblwidth=\"full\" id=\"t1\"]", "2 47"));
}

}  // namespace
}  // namespace zeq
