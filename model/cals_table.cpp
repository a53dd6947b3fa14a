/*
 * Reads a table group of columns, spans, parts, rows and entries from a token source, then lays it
 * out as fixed-width text lines, exports it as one line per entry, or reports it as events. While
 * the rows are being read, they record the widest text of each column in a layout record owned by
 * the group. Fitting turns the columns' requested widths, or those measured texts, into character
 * widths and shifts the paragraph indents. Printing must therefore fit first, then pour a row's
 * entries into the formatter's shared row grid, move bottom-aligned text down and send the lines
 * out. The grid and the column spacing belong to the formatter, so they are reset for each row and
 * each fitting.
 */
#include "model/cals_table.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>

#include "model/element_layout.hpp"
#include "model/line_layout.hpp"
#include "model/model_trace.hpp"

namespace zeq {

namespace {

// Children with these two ids are the ones measured for column widths: the first counts as
// language 0, the second as language 1.
constexpr int kEngId = 55;
constexpr int kFrId = 56;
// Trimmed from the end of an entry's text in pourEntry; trailing spaces are not trimmed there.
constexpr std::uint8_t kPad = text_char::kPilcrowPad;

// The cast to unsigned char matters: toupper is undefined for the negative values that bytes above
// 127 have where char is signed.
std::uint8_t upper(char c) { return static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(c))); }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// The name's first five characters equal the five-character prefix.
bool prefixIs(std::string_view name, std::string_view prefix) {
  // A prefix test lets COLSEP match COLSE. CHAR cannot be tested this way because CHAROFF starts
  // with it, so the decoders compare CHAR as a whole name, and COLS likewise because of COLSEP.
  return name.size() >= prefix.size() && sameIgnoringCase(name.substr(0, prefix.size()), prefix);
}

// Numbers read from the file stop here, so that sums of sixteen widths cannot overflow.
constexpr std::int64_t kLargestNumber = 99'999'999;

// The leading decimal digits of a value; 0 when it starts otherwise.
std::int32_t leadingNumber(std::string_view value) {
  // The cap is applied after every digit, so a long run of digits cannot overflow: 1234567890
  // reaches 12345678, then 99999999, and stays there. Reading stops at the first other character,
  // so 30pt gives 30 and -3 gives 0.
  std::int64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    n = std::min<std::int64_t>(n * 10 + (c - '0'), kLargestNumber);
  }
  return static_cast<std::int32_t>(n);
}

// Definitions and references are cut to the same length, so an overlong column name still matches
// its reference. Two names that differ only after the cut become the same name.
std::string boundedName(std::string_view value) {
  return std::string(value.substr(0, std::min<std::size_t>(value.size(), cals::kNameLength)));
}

// ALIGN letters; other letters leave `current`.
std::int32_t alignCode(std::string_view value, std::int32_t current) {
  // Only the first letter counts, except for C, where the second must be E for centre: "center"
  // gives kCenter, while "char" and a bare "c" give kChar.
  if (value.empty()) return current;
  switch (upper(value[0])) {
    case 'L': return table_align::kLeft;
    case 'R': return table_align::kRight;
    case 'J': return table_align::kJustify;
    case 'C': return value.size() > 1 && upper(value[1]) == 'E' ? table_align::kCenter : table_align::kChar;
    default: return current;
  }
}

// VALIGN letters. "bottom" must say bottom, so B does as well as N.
std::int32_t vAlignCode(std::string_view value) {
  if (value.empty()) return table_valign::kTop;
  switch (upper(value[0])) {
    case 'T': return table_valign::kTop;
    case 'M': return table_valign::kMiddle;
    case 'N':
    case 'B': return table_valign::kBottom;
    default: return table_valign::kTop;
  }
}

// Each result is a string literal and so ends in a null, which printHierDetail relies on when it
// passes data() to a %s format.
std::string_view alignName(int align) {
  switch (align) {
    case table_align::kLeft: return "Left";
    case table_align::kRight: return "Right";
    case table_align::kCenter: return "Center";
    case table_align::kJustify: return "Justify";
    case table_align::kChar: return "Char";
    default: return "No";
  }
}

// Calls `fn(name, value)` for each attribute pair of the element.
template <typename Fn>
void forEachAttribute(const Tag& tag, Fn fn) {
  // Attribute positions count from 1. A tag without a pool has nowhere to read its attributes from
  // and is treated as having none.
  if (tag.pool() == nullptr) return;
  for (int i = 1; i <= tag.attrCount(); ++i) {
    std::string name;
    std::string value;
    getAttributeAt(*tag.pool(), tag.attributes(), i, name, value);
    fn(name, value);
  }
}

// The first attribute when its name is `name`; nullopt otherwise.
std::optional<std::string> firstAttributeNamed(const Tag& tag, std::string_view name) {
  // Only the first position is looked at: a ROWSEP that stands second is not found. An attribute
  // that is present but empty gives an empty string, not nullopt.
  if (tag.pool() == nullptr || tag.attrCount() == 0) return std::nullopt;
  std::string n;
  std::string v;
  getAttributeAt(*tag.pool(), tag.attributes(), 1, n, v);
  if (!sameIgnoringCase(n, name)) return std::nullopt;
  return v;
}

// An element nobody expects is read whole and dropped, so its end tag cannot end the
// element it stands in.
void skipElement(TagSource& source, int tagId, Tag* parent) { Tag discarded(source, tagId, parent, nullptr); }

// Start event with every attribute joined, the children, end event.
template <typename Before>
int walkJoined(Tag& tag, ExportEventSink& sink, int suppress, Before before) {
  // A nonzero suppress drops this element's own start and end events, but its children are still
  // reported, with suppress 0. That nonzero value is also what the caller gets back; otherwise the
  // result is that of the end event.
  if (suppress == 0) {
    const std::string joined = joinedAttributes(tag);
    // An element without attributes sends nullopt rather than an empty string.
    sink.event(1, tag.tagId(), joined.empty() ? std::nullopt : std::optional<std::string_view>(joined), std::nullopt);
  }
  // Runs between the start event and the children, so that a group can report the column and span
  // specifications that it keeps outside its child list.
  before();
  for (TagNode& node : tag.childList()) {
    if (const Text* text = node.text()) {
      sink.event(3, tag.tagId(), text->getString(), std::nullopt);
      continue;
    }
    node.element()->walkOwnEvents(sink, 0);
  }
  if (suppress != 0) return suppress;
  return sink.event(2, tag.tagId(), std::nullopt, std::nullopt);
}

// Reads the one token after a column or span specification's attributes; true when it
// was a start tag.
bool readClosingToken(TagSource& source, int& id) {
  // Takes one token from the source whatever it is. A source with nothing left counts as no start
  // tag.
  bool start = false;
  id = 0;
  if (source.nextTag(start, id) == 0) return false;
  return start;
}

}  // namespace

std::string joinedAttributes(const Tag& tag) {
  std::string out;
  // The pairs keep their order and are separated by one space, as in cols="3" align="left".
  forEachAttribute(tag, [&](const std::string& name, const std::string& value) {
    if (!out.empty()) out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
  });
  return out;
}

// --- ColumnLayout ---

int ColumnLayout::width(int language, int column) const {
  // One array holds both languages: slot 0 is the entry count, then come the columns of language
  // 0, then those of language 1. With 50 layout columns, column 3 is slot 3 for language 0 and
  // slot 53 for language 1. The range check keeps a column number from reaching slot 0 or running
  // past the end.
  if (column < 1 || column > cals::kLayoutColumns) return 0;
  return values[static_cast<std::size_t>((language == 1 ? cals::kLayoutColumns : 0) + column)];
}

// Widths only grow. All rows of a group write to the same record, so after reading it holds the
// widest entry of each column over head, body and foot.
void ColumnLayout::widen(int language, int column, int length) {
  if (column < 1 || column > cals::kLayoutColumns) return;
  std::int32_t& v = values[static_cast<std::size_t>((language == 1 ? cals::kLayoutColumns : 0) + column)];
  v = std::max(v, length);
}

// --- ColSpec, SpanSpec ---

ColSpec::ColSpec(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr, DeferRead{}) {
  // DeferRead keeps the base from reading content, as this element has none to keep: the
  // attributes are decoded here and then one token is taken. A flag bit says that the attribute
  // was present, not that its value could be decoded.
  ColSpecRecord& r = record_;
  forEachAttribute(*this, [&](const std::string& name, const std::string& value) {
    if (prefixIs(name, "COLNU")) {
      r.flags |= ColSpecRecord::kColNum;
      r.colNum = leadingNumber(value);
    } else if (prefixIs(name, "COLNA")) {
      r.flags |= ColSpecRecord::kColName;
      r.colName = boundedName(value);
    } else if (prefixIs(name, "ALIGN")) {
      r.flags |= ColSpecRecord::kAlign;
      // An unknown letter leaves kNone, which computeColumnWidths later replaces with the group's
      // alignment.
      r.align = alignCode(value, table_align::kNone);
    } else if (prefixIs(name, "CHARO")) {
      r.flags |= ColSpecRecord::kCharOff;
      r.charOff = leadingNumber(value);
      traceLine("WARNING: ColSpec::ColSpec - Decoded new attribute 'charoff'");
    } else if (sameIgnoringCase(name, "CHAR")) {
      r.flags |= ColSpecRecord::kChar;
      r.charValue = leadingNumber(value);
      traceLine("WARNING: ColSpec::ColSpec - Decoded new attribute 'char'");
    } else if (prefixIs(name, "COLWI")) {
      r.flags |= ColSpecRecord::kColWidth;
      r.colWidth = leadingNumber(value);
      const std::size_t n = value.size();
      // The unit comes from the end of the value and the number from its start: 60pt is 60 points
      // and 3* is 3 proportional. A plain 12 keeps its number and the record's initial unit, with
      // a warning in the trace.
      if (n > 2 && upper(value[n - 2]) == 'P' && upper(value[n - 1]) == 'T') {
        r.widthUnit = width_unit::kPoints;
      } else if (n >= 2 && value[n - 1] == '*') {
        r.widthUnit = width_unit::kProportional;
      } else {
        traceLine("WARNING: ColSpec::ColSpec - Problem decoding attribute 'colwidth'");
      }
    } else if (prefixIs(name, "COLSE")) {
      r.flags |= ColSpecRecord::kColSep;
      r.colSep = leadingNumber(value);
    } else if (prefixIs(name, "ROWSE")) {
      r.flags |= ColSpecRecord::kRowSep;
      r.rowSep = leadingNumber(value);
    } else {
      traceLine(traceFormat("SEVR: ColSpec::ColSpec - Unknown attribute '%s'!", name.c_str()));
    }
  });
  int id = 0;
  readClosingToken(source, id);  // a start tag here is passed over
}

int ColSpec::walkOwnEvents(ExportEventSink& sink, int suppress) {
  return walkJoined(*this, sink, suppress, [] {});
}

SpanSpec::SpanSpec(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr, DeferRead{}) {
  SpanSpecRecord& r = record_;
  forEachAttribute(*this, [&](const std::string& name, const std::string& value) {
    if (prefixIs(name, "NAMES")) {
      r.flags |= SpanSpecRecord::kNameStart;
      r.nameStart = boundedName(value);
    } else if (prefixIs(name, "NAMEE")) {
      r.flags |= SpanSpecRecord::kNameEnd;
      r.nameEnd = boundedName(value);
    } else if (prefixIs(name, "SPANN")) {
      r.flags |= SpanSpecRecord::kSpanName;
      r.spanName = boundedName(value);
    } else if (prefixIs(name, "ALIGN")) {
      r.flags |= SpanSpecRecord::kAlign;
      // Unlike a column, a span with an unknown alignment letter is centred.
      r.align = alignCode(value, table_align::kCenter);
    } else if (prefixIs(name, "CHARO")) {
      r.flags |= SpanSpecRecord::kCharOff;
      r.charOff = leadingNumber(value);
      traceLine("WARNING: SpanSpec::SpanSpec - Decoded new attribute 'charoff'");
    } else if (sameIgnoringCase(name, "CHAR")) {
      r.flags |= SpanSpecRecord::kChar;
      r.charValue = leadingNumber(value);
      traceLine("WARNING: SpanSpec::SpanSpec - Decoded new attribute 'char'");
    } else if (prefixIs(name, "COLSE")) {
      r.flags |= SpanSpecRecord::kColSep;
      r.colSep = leadingNumber(value);
    } else if (prefixIs(name, "ROWSE")) {
      r.flags |= SpanSpecRecord::kRowSep;
      r.rowSep = leadingNumber(value);
    } else {
      traceLine(traceFormat("SEVR: SpanSpec::SpanSpec - Unknown attribute '%s'!", name.c_str()));
    }
  });
  int id = 0;
  if (readClosingToken(source, id)) traceLine(traceFormat("SpanSpec::SpanSpec - Unexpected start tag %d", id));
}

int SpanSpec::walkOwnEvents(ExportEventSink& sink, int suppress) {
  return walkJoined(*this, sink, suppress, [] {});
}

// --- TEntry ---

TEntry::TEntry(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {
  // The base constructor is called without DeferRead, so the children are already in the list here
  // and can be filtered and measured below.
  decodeEntrySpec();
  LineFormatter& formatter = source.formatter();
  // The index moves on only when a node stays: after an erase the next node has slid into the same
  // place.
  for (std::size_t i = 0; i < children_.size();) {
    if (const Text* text = children_[i].text()) {
      const std::string& s = text->getString();
      // An empty text or one of up to eight spaces is dropped as filler between elements. Nine
      // spaces, or a text holding a line break, stay and are traced.
      if (s.size() <= 8 && std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; })) {
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      traceLine(traceFormat("WARNING: TEntry::TEntry - Found wayward text string, len=%d text;'%s'",
                            static_cast<int>(s.size()), s.c_str()));
      ++i;
      continue;
    }
    Tag& child = *children_[i].element();
    // The lengths size the columns of the table's output, and nothing else.
    if ((child.tagId() == kEngId || child.tagId() == kFrId) && source.layoutWanted()) {
      // The child's id picks the counter, and lengths add up: two children of the same language
      // with 4 and 6 cells give the entry a length of 10. When no layout is wanted both lengths
      // stay 0.
      const int language = child.tagId() == kEngId ? 0 : 1;
      const ElementLine lent(formatter);
      // The record is borrowed from lent, so it must not be used after this block.
      LineRecord& record = *lent;
      PrintNULL null;
      const int cells = layoutElementToLine(formatter, child, record, language, null);
      (language == 0 ? englishLength_ : frenchLength_) += cells;
    }
    ++i;
  }
}

void TEntry::decodeEntrySpec() {
  EntrySpec& e = spec_;
  // The attributes are stored as read. Column and span names are resolved in placeEntry, because
  // only the group knows its columns.
  forEachAttribute(*this, [&](const std::string& name, const std::string& value) {
    if (prefixIs(name, "COLNA")) {
      e.flags |= EntrySpec::kColName;
      e.colName = boundedName(value);
    } else if (prefixIs(name, "SPANN")) {
      e.flags |= EntrySpec::kSpanName;
      e.spanName = boundedName(value);
    } else if (prefixIs(name, "MORER")) {
      e.flags |= EntrySpec::kMoreRows;
      e.moreRows = leadingNumber(value);
    } else if (prefixIs(name, "COLSE")) {
      e.flags |= EntrySpec::kColSep;
      e.colSep = leadingNumber(value);
    } else if (prefixIs(name, "ROWSE")) {
      e.flags |= EntrySpec::kRowSep;
      e.rowSep = leadingNumber(value);
    } else if (prefixIs(name, "ROTAT")) {
      e.flags |= EntrySpec::kRotate;
      e.rotate = leadingNumber(value);
    } else if (prefixIs(name, "VALIG")) {
      e.flags |= EntrySpec::kVAlign;
      e.vAlign = vAlignCode(value);
    } else if (prefixIs(name, "ALIGN")) {
      e.flags |= EntrySpec::kAlign;
      e.align = alignCode(value, table_align::kNone);
    } else if (prefixIs(name, "CHARO")) {
      e.flags |= EntrySpec::kCharOff;
      e.charOff = leadingNumber(value);
      traceLine("WARNING: TEntry::decodeEntrySpec - Decoded new attribute 'charoff'");
    } else if (sameIgnoringCase(name, "CHAR")) {
      e.flags |= EntrySpec::kChar;
      e.charValue = leadingNumber(value);
      traceLine("WARNING: TEntry::decodeEntrySpec - Decoded new attribute 'char'");
    } else {
      traceLine(traceFormat("SEVR: TEntry::decodeEntrySpec - Unknown attribute '%s'!", name.c_str()));
    }
  });
}

int TEntry::textLength(int language) const {
  if (language == 0) return englishLength_;
  if (language == 1) return frenchLength_;
  return 0;
}

int TEntry::walkOwnEvents(ExportEventSink& sink, int suppress) {
  return walkJoined(*this, sink, suppress, [] {});
}

// --- TRow ---

TRow::TRow(TagSource& source, int tagId, Tag* parent, ColumnLayout& layout)
    : Tag(source, tagId, parent, nullptr, DeferRead{}), layout_(layout) {
  // ROWSEP counts only when it is the row's first attribute.
  if (auto value = firstAttributeNamed(*this, "ROWSEP")) rowSep_ = leadingNumber(*value);
  // Children are read here and not by the base constructor, since addChildElement needs layout_
  // bound, and a virtual call made during the base constructor would not reach this class.
  readChildren(source);
  // Slot 0 keeps the largest entry count of the group's rows: rows of 3, 5 and 4 entries leave 5.
  layout_.values[0] = std::max(layout_.values[0], entries_);
}

int TRow::addChildElement(TagSource& source, int tagId) {
  // The return value tells whether the element was added to the child list: 1 for kept, 0 for read
  // and dropped.
  if (tagId != cals::kEntryId) {
    traceLine(traceFormat("TRow::TRow - Unexpected child tag %d", tagId));
    skipElement(source, tagId, this);
    return 0;
  }
  // The entry is built before the limit is checked, because building it takes its tokens from the
  // source. Skipping that would leave its content to be read as the row's own.
  auto entry = std::make_unique<TEntry>(source, tagId, this);
  // seen_ counts dropped entries too, so the trace can name the right one; entries_ counts only
  // those kept.
  ++seen_;
  if (entries_ >= cals::kLayoutColumns) {
    // The group measures and places at most 50 columns.
    traceLine(traceFormat("TRow::TRow - more than %d entries in a row; entry %d dropped", cals::kLayoutColumns, seen_));
    return 0;
  }
  ++entries_;
  // The width goes to the column of the entry's position in the row. Column names and spans play
  // no part in measuring.
  layout_.widen(0, entries_, entry->textLength(0));
  layout_.widen(1, entries_, entry->textLength(1));
  // The reference is taken before the move, which leaves entry empty. The object itself stays
  // where it is.
  Tag& added = *entry;
  appendChild(std::move(entry));
  addChildStats(added);
  return 1;
}

int TRow::walkOwnEvents(ExportEventSink& sink, int suppress) {
  return walkJoined(*this, sink, suppress, [] {});
}

// --- TPart ---

TPart::TPart(TagSource& source, int tagId, Tag* parent, ColumnLayout& layout)
    : Tag(source, tagId, parent, nullptr, DeferRead{}), layout_(layout) {
  // The kind decides whether the part is printed: printedParts leaves out the foot. A head starts
  // with bottom alignment, which a VALIGN below can replace.
  switch (tagId) {
    case cals::kTHeadId:
      partKind_ = part_kind::kHead;
      vAlign_ = table_valign::kBottom;
      break;
    case cals::kTFootId: partKind_ = part_kind::kFoot; break;
    default: partKind_ = part_kind::kBody; break;
  }
  if (auto value = firstAttributeNamed(*this, "VALIGN")) {
    // Whole words are compared here, not first letters: any value other than top or middle means
    // bottom, for a body too. Only the part's first attribute is looked at.
    if (sameIgnoringCase(*value, "TOP")) {
      vAlign_ = table_valign::kTop;
    } else if (sameIgnoringCase(*value, "MIDDLE")) {
      vAlign_ = table_valign::kMiddle;
    } else {
      vAlign_ = table_valign::kBottom;
    }
  }
  readChildren(source);
}

int TPart::addChildElement(TagSource& source, int tagId) {
  if (tagId == cals::kRowId) {
    // Every row receives the group's layout record, so head and body entries are measured against
    // the same columns.
    auto row = std::make_unique<TRow>(source, tagId, this, layout_);
    Tag& added = *row;
    appendChild(std::move(row));
    addChildStats(added);
    return 1;
  }
  if (tagId == cals::kColSpecId) {
    // Built only to take its tokens from the source. Column specifications inside a part do not
    // reach the group's records.
    ColSpec discarded(source, tagId, this);
    return 0;
  }
  traceLine(traceFormat("TPart::TPart - Unexpected child tag %d", tagId));
  skipElement(source, tagId, this);
  return 0;
}

int TPart::walkOwnEvents(ExportEventSink& sink, int suppress) {
  return walkJoined(*this, sink, suppress, [] {});
}

// --- TGroup: building ---

TGroup::TGroup(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr, DeferRead{}) {
  // The group record exists only when the element has attributes, so its users test the pointer
  // before reading it.
  if (attrCount() > 0) {
    groupSpec_ = std::make_unique<GroupSpec>();
    decodeGroupSpec();
  }
  readChildren(source);
  if (groupSpec_ && groupSpec_->cols > cals::kMaxColSpecs) {
    traceLine(traceFormat("Warning - TGroup::TGroup - COLS=%d above %d; %d columns kept", groupSpec_->cols,
                          cals::kMaxColSpecs, cals::kMaxColSpecs));
  }
  // The children must be read first, as columnCount needs the number of specifications. With
  // COLS=4 and two of them, records_ is 4 and the loop fills in columns 3 and 4, numbered but
  // without a width.
  records_ = columnCount();
  for (int i = colCount_; i < records_; ++i) {
    ColSpecRecord r;
    r.colNum = i + 1;
    readSpecs_[static_cast<std::size_t>(i)] = r;
    traceLine(traceFormat("Warning - TGroup::TGroup - Initialising missing colspec %d", i + 1));
  }
  // readSpecs_ stays as read, while colSpecs_ is the working copy that fitting overwrites. Copying
  // here lets names be looked up and the dump be printed before any fitting.
  colSpecs_ = readSpecs_;
}

TGroup::~TGroup() = default;

void TGroup::decodeGroupSpec() {
  if (!groupSpec_) groupSpec_ = std::make_unique<GroupSpec>();
  GroupSpec& g = *groupSpec_;
  forEachAttribute(*this, [&](const std::string& name, const std::string& value) {
    // The whole name is compared, since COLS is also the start of COLSEP.
    if (sameIgnoringCase(name, "COLS")) {
      g.flags |= GroupSpec::kCols;
      g.cols = leadingNumber(value);
    } else if (prefixIs(name, "TGROU")) {
      g.flags |= GroupSpec::kTGroupStyle;
      g.tgroupStyle = leadingNumber(value);
      traceLine("WARNING: TGroup::decodeGroupSpec - Decoded new attribute 'tgroupstyle'");
    } else if (prefixIs(name, "COLSE")) {
      g.flags |= GroupSpec::kColSep;
      g.colSep = leadingNumber(value);
    } else if (prefixIs(name, "ROWSE")) {
      g.flags |= GroupSpec::kRowSep;
      g.rowSep = leadingNumber(value);
    } else if (prefixIs(name, "ALIGN")) {
      g.flags |= GroupSpec::kAlign;
      g.align = alignCode(value, g.align);
    } else if (prefixIs(name, "CHARO")) {
      g.flags |= GroupSpec::kCharOff;
      g.charOff = leadingNumber(value);
      traceLine("WARNING: TGroup::decodeGroupSpec - Decoded new attribute 'charoff'");
    } else if (sameIgnoringCase(name, "CHAR")) {
      g.flags |= GroupSpec::kChar;
      g.charValue = leadingNumber(value);
      traceLine("WARNING: TGroup::decodeGroupSpec - Decoded new attribute 'char'");
    } else {
      traceLine(traceFormat("SEVR: TGroup::decodeGroupSpec - Unknown attribute '%s'!", name.c_str()));
    }
  });
}

int TGroup::columnCount() const {
  // The larger of the two counts wins, at least 1 and at most kMaxColSpecs: two specifications
  // with COLS=4 give 4, and three with COLS=2 give 3. The cap keeps indexes inside the record
  // arrays.
  const int specs = colCount_ > 0 ? colCount_ : 1;
  const int cols = groupSpec_ && groupSpec_->cols > 0 ? groupSpec_->cols : 1;
  return std::min(std::max(specs, cols), cals::kMaxColSpecs);
}

int TGroup::addChildElement(TagSource& source, int tagId) {
  switch (tagId) {
    case cals::kColSpecId: {
      // Built before the limit check so that a surplus specification still takes its tokens from
      // the source.
      auto spec = std::make_unique<ColSpec>(source, tagId, this);
      if (colCount_ >= cals::kMaxColSpecs) {
        traceLine(traceFormat("Warning - TGroup::TGroup - more than %d colspecs; colspec %d dropped",
                              cals::kMaxColSpecs, colCount_ + 1));
        return 0;
      }
      ColSpecRecord r = spec->record();
      // A missing or zero COLNUM becomes the reading position. Records are stored in reading order
      // whatever COLNUM says, so the second specification is column 2 even if it carries number 5.
      if (r.colNum == 0) r.colNum = colCount_ + 1;
      readSpecs_[static_cast<std::size_t>(colCount_++)] = r;
      // The element is kept as well as its record: the record serves the layout, the element the
      // event walk. Returning 0 tells the caller that it is not in the child list.
      colSpecList_.push_back(std::move(spec));
      return 0;
    }
    case cals::kSpanSpecId: {
      auto spec = std::make_unique<SpanSpec>(source, tagId, this);
      if (spanCount_ >= cals::kMaxSpanSpecs) {
        traceLine(traceFormat("Warning - TGroup::TGroup - more than %d spanspecs; spanspec %d dropped",
                              cals::kMaxSpanSpecs, spanCount_ + 1));
        return 0;
      }
      spanSpecs_[static_cast<std::size_t>(spanCount_++)] = spec->record();
      spanSpecList_.push_back(std::move(spec));
      return 0;
    }
    case cals::kTHeadId:
    case cals::kTBodyId:
    case cals::kTFootId: {
      auto part = std::make_unique<TPart>(source, tagId, this, columnLayout_);
      Tag& added = *part;
      appendChild(std::move(part));
      addChildStats(added);
      return 1;
    }
    default:
      traceLine(traceFormat("Warning - TGroup::TGroup - Unexpected child tag %d", tagId));
      skipElement(source, tagId, this);
      return 0;
  }
}

// --- TGroup: width fitting ---

int TGroup::computeColumnWidths(int language, const std::string& numberText, int fullWidth, LineFormatter& formatter) {
  // A reference, so a narrower spacing chosen below stays in the formatter, where columnRange
  // needs the same value to find the column starts.
  int& colSpace = formatter.colSpace();
  const int n = records_;
  // Every layout starts from the records as read, so points are divided only once.
  colSpecs_ = readSpecs_;
  const int groupAlign = groupSpec_ ? groupSpec_->align : table_align::kLeft;

  // 1. The width the column records ask for.
  int width = -colSpace;
  // The first column's unit decides for the whole group.
  const bool proportional = n > 0 && colSpecs_[0].widthUnit == width_unit::kProportional;
  for (int c = 0; c < n; ++c) {
    ColSpecRecord& r = colSpecs_[static_cast<std::size_t>(c)];
    if (proportional) {
      // Proportional numbers are taken as character counts as they stand, and a column without a
      // width adds its gap here too.
      width += r.colWidth + colSpace;
      traceLine(
          traceFormat("     Note - col_cnt=%d - increment full_colwidth by: colwidth (%d) + inter_col_space (%d) = %d",
                      c + 1, r.colWidth, colSpace, width));
    } else if (r.colWidth > 0) {
      // A number that is not proportional is divided by 12 to give characters: 60 points become 5.
      r.colWidth /= 12;
      width += r.colWidth + colSpace;
      traceLine(
          traceFormat("     Note - col_cnt=%d - practical full_colwidth: colwidth (%d) + inter_col_space (%d) = %d",
                      c + 1, r.colWidth, colSpace, width));
    }
    if (r.align == table_align::kNone) r.align = groupAlign;
  }
  // A column left without a width beside others that have one would hold nothing: it
  // takes its widest entry.
  if (width != -colSpace) {
    for (int c = 0; c < n; ++c) {
      ColSpecRecord& r = colSpecs_[static_cast<std::size_t>(c)];
      if (r.colWidth > 0) continue;
      // At least 1, so that a column whose entries are empty or unmeasured still has a place.
      r.colWidth = std::max(1, columnLayout_.width(language, c + 1));
      // The proportional pass above has already counted this column's gap. Otherwise the gap is
      // added now: widths of 5 and none, with a widest entry of 9 and spacing 2, go from 5 to 16,
      // which is 5 + 2 + 9.
      width += r.colWidth + (proportional ? 0 : colSpace);
      traceLine(traceFormat("     Note - col_cnt=%d - no colwidth given, widest entry used: colwidth (%d) = %d", c + 1,
                            r.colWidth, width));
    }
  }
  traceLine(traceFormat("   Table number %s: cols=%d width=%d", numberText.c_str(), n, width));

  if (width > cals::kTableLineWidth) {
    // 3. The widest entry texts.
    const int m = std::clamp(columnLayout_.entryCount(), 0, cals::kLayoutColumns);
    std::vector<int> w(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) w[static_cast<std::size_t>(i)] = columnLayout_.width(language, i + 1);
    auto total = [&](const std::vector<int>& widths, int space) {
      int sum = 0;
      for (int v : widths) sum += v;
      // Without columns the total is 0, not minus one gap, so a group without entries counts as
      // fitted.
      return widths.empty() ? 0 : sum + space * (static_cast<int>(widths.size()) - 1);
    };
    bool fitted = false;
    int fittedWidth = total(w, colSpace);
    if (fittedWidth <= cals::kTableLineWidth) {
      traceLine(traceFormat("      NOTE: set width to %d by summing actual widths.", fittedWidth));
      fitted = true;
    }
    // 4. Proportional reduction.
    for (int space = colSpace; !fitted && space >= 1; --space) {
      for (int minimum = 8; !fitted && minimum >= 5; --minimum) {
        // l becomes the smallest width above the minimum, and each step t takes the share t / l
        // from the columns. With widths 10 and 40 and minimum 8, l is 10: step 1 gives 9 and 36,
        // step 2 gives 8 and 32. If no width is above the minimum, l stays 9999 and the widths do
        // not change, so only a smaller gap can make them fit.
        int l = 9999;
        for (int v : w) {
          if (v > minimum) l = std::min(l, v);
        }
        std::vector<int> reduced(w.size());
        for (int t = 1; !fitted && t <= l - minimum; ++t) {
          for (std::size_t i = 0; i < w.size(); ++i) {
            const std::int64_t product = static_cast<std::int64_t>(t) * w[i];
            int r = static_cast<int>(product / l);
            // Rounds to the nearest whole, with an exact half going down: with t = 1 and l = 10, a
            // width of 26 loses 3 and a width of 25 loses 2.
            if (2 * (product % l) > l) ++r;
            // A column that would fall below the minimum keeps its full width for this step.
            reduced[i] = w[i] - r >= minimum ? w[i] - r : w[i];
          }
          const int sum = total(reduced, space);
          if (sum > cals::kTableLineWidth) continue;
          w = reduced;
          // Stored in the formatter, so that the entries are placed with the spacing this total
          // was computed for.
          colSpace = space;
          fittedWidth = sum;
          fitted = true;
          if (space == 2 && minimum == 8) {
            traceLine(traceFormat("      NOTE: set width to %d by reducing actual widths.", sum));
          } else {
            traceLine(traceFormat("      NOTE: set width to %d by reducing actual widths, min=%d col_space=%d.", sum,
                                  minimum, space));
          }
        }
      }
    }
    // 5. Disproportionate reduction.
    if (!fitted) {
      colSpace = 1;
      for (int minimum = 8; !fitted && minimum >= 5; --minimum) {
        // Widths at or above the minimum are cut to it, whatever their share. The cuts are made in
        // place and build on each other: 30, 12 and 6 become 8, 8 and 6, then 7, 7 and 6.
        for (int& v : w) {
          if (v >= minimum) v = minimum;
        }
        fittedWidth = total(w, colSpace);
        if (fittedWidth <= cals::kTableLineWidth) {
          fitted = true;
          traceLine(traceFormat(
              "      NOTE: set width to %d by reducing actual widths to 5 disproportionately, min=%d col_space=%d.",
              fittedWidth, minimum, colSpace));
        }
      }
      for (int limit = 5; !fitted && limit >= 2; --limit) {
        // Each pass takes one character from every column at or above the limit: 5, 5 and 3 become
        // 4, 4 and 3, then 3, 3 and 3, then 2, 2 and 2, and 1, 1 and 1 after the last limit.
        for (int& v : w) {
          if (v >= limit) --v;
        }
        fittedWidth = total(w, colSpace);
        if (fittedWidth <= cals::kTableLineWidth) {
          fitted = true;
          traceLine(traceFormat(
              "      NOTE: set width to %d by reducing actual widths to 2 disproportionately, min=%d col_space=%d.",
              fittedWidth, limit, colSpace));
        }
      }
    }
    // The returned width is still the one that was too large. The callers compare it with the line
    // width and print nothing.
    if (!fitted) return width;
    // 6. The fitted widths become the records' widths.
    for (int i = 0; i < std::min(m, n); ++i) {
      ColSpecRecord& r = colSpecs_[static_cast<std::size_t>(i)];
      r.colWidth = w[static_cast<std::size_t>(i)];
      // Marks the number as characters. Only the working copy changes, so the next fitting starts
      // from the unit as read.
      r.widthUnit = width_unit::kProportional;
    }
    width = fittedWidth;
  }

  // 7. Placement in the paragraph.
  ParaDef& def = formatter.paraDef();
  // With more than two columns the table may not start further in than 26, which leaves more room
  // for them.
  if (n > 2) def.firstIndent = std::min(def.firstIndent, 26);
  const int room = cals::kTableLineWidth - def.firstRightIndent - def.leftIndent - def.firstIndent;
  if (width == -colSpace) {
    const int columns = std::max(n, 1);
    // No column asked for a width, so the room is shared equally, each share e including one gap.
    // With a room of 76, spacing 2 and three columns, e is 78 / 3 = 26: each column gets 24 and
    // the total is 3 * 26 - 2 = 76. This is the one place where fullWidth matters: it ignores the
    // indents.
    int e = ((fullWidth != 0 ? cals::kTableLineWidth : room) + colSpace) / columns;
    // Aims at 8 characters per column. The loop below gives some of that up again when the columns
    // together would pass the line width.
    e = std::max(e, colSpace + 8);
    while (columns * e - colSpace > cals::kTableLineWidth && e > colSpace + 1) --e;
    for (int c = 0; c < n; ++c) colSpecs_[static_cast<std::size_t>(c)].colWidth = e - colSpace;
    traceLine(traceFormat("     Note - equal widths: full_colwidth=%d colwidth=%d", e, e - colSpace));
    width = columns * e - colSpace;
  } else if (room > width) {
    // Both indents move by half of the spare room, which centres the table: room 70 and width 50
    // move it in by 10.
    const int half = (room - width) / 2;
    def.firstIndent += half;
    def.nextIndent += half;
    traceLine(traceFormat("     Note - centre widths: fmt_firstline=%d fmt_otherline=%d", def.firstIndent,
                          def.nextIndent));
  } else if (width > room) {
    // A table wider than the room moves left by the excess, but not past 0: width 70 in a room of
    // 60 turns an indent of 15 into 5.
    def.firstIndent = std::max(0, def.firstIndent - (width - room));
    def.nextIndent = def.firstIndent;
  }
  return width;
}

// --- TGroup: layout ---

int TGroup::columnByName(std::string_view name) const {
  for (int c = 0; c < records_; ++c) {
    const ColSpecRecord& r = colSpecs_[static_cast<std::size_t>(c)];
    // The flag test keeps an unnamed column from matching an empty name. The match is
    // case-sensitive, the first of two equal names wins, and the result counts from 1, so 0 can
    // mean not found.
    if ((r.flags & ColSpecRecord::kColName) != 0 && r.colName == name) return c + 1;
  }
  return 0;
}

int TGroup::fitForLayout(int language, const std::string& numberText, int fullWidth, LineFormatter& formatter) {
  // An earlier fitting may have left the spacing at 1, so each layout starts again from 2.
  formatter.colSpace() = 2;
  const int width = computeColumnWidths(language, numberText, fullWidth, formatter);
  if (width > cals::kTableLineWidth)
    traceLine("TGroup::outputTo - Computed table width greater than line width, aborting.");
  return width;
}

void TGroup::pourEntry(int start, int end, const LineRecord& record, LineFormatter& formatter) {
  TableRows& rows = formatter.tableRows();
  // Start and end count from 1 and both belong to the column. The check comes before any write,
  // since a range outside the row would write past its end.
  if (start < 1 || end < start || end > TableRows::kWidth) {
    traceLine(traceFormat("TGroup::pourEntry - columns %d-%d outside the table row; entry not printed", start, end));
    return;
  }
  std::string chars;
  getTextFromAtr(chars, record.cells, record.count);
  // Leading spaces and trailing pads are cut off. If nothing remains, first is greater than last
  // and only the side rows are printed.
  int first = 0;
  while (first < static_cast<int>(chars.size()) && chars[static_cast<std::size_t>(first)] == ' ') ++first;
  int last = static_cast<int>(chars.size()) - 1;
  while (last >= first && static_cast<std::uint8_t>(chars[static_cast<std::size_t>(last)]) == kPad) --last;

  bool cutTraced = false;
  auto rowAt = [&](int index) -> char* {
    // Adds rows until the wanted one exists, so that the tallest entry of a table row decides how
    // many lines it takes. A full grid gives a null pointer, traced once per entry.
    while (rows.count <= index) {
      if (rows.addRow() < 0) {
        if (!cutTraced) {
          traceLine(traceFormat("TGroup::pourEntry - more than %d table row lines; entry cut", TableRows::kRows));
          cutTraced = true;
        }
        return nullptr;
      }
    }
    return rows.row[static_cast<std::size_t>(index)].data();
  };
  const int columnWidth = end - start + 1;
  auto putSideRow = [&](int index, std::string_view side) {
    char* row = rowAt(index);
    if (row == nullptr) return;
    // The side row drops as many characters as the text lost in leading spaces, so that its marks
    // stay over or under the characters they belong to.
    const std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(std::max(first, 0)), side.size());
    const std::size_t n = std::min<std::size_t>(side.size() - from, static_cast<std::size_t>(columnWidth));
    for (std::size_t i = 0; i < n; ++i) row[start - 1 + static_cast<int>(i)] = side[from + i];
  };

  const int sideRows = std::clamp(record.rows.rows, 0, kRowBlockRows);
  const int above = std::clamp(record.rows.rowsAbove, 0, sideRows);
  int line = 0;
  // Side rows are stored from the lowest up, so the highest index is printed first. With three
  // side rows, one of them above, row 2 comes before the text, and rows 1 and 0 follow it.
  for (int r = sideRows - 1; r >= sideRows - above; --r) putSideRow(line++, record.rows.text(r));

  if (first <= last) {
    int index = first;
    while (true) {
      char* row = rowAt(line);
      if (row == nullptr) break;
      int limit = end - 1;
      const int done =
          copyTextToWidth(chars, index, last, std::span<char>(row, TableRows::kWidth), start - 1, limit, 1);
      ++line;
      if (done == 1) break;
      // A limit before the column's first cell after the call means that nothing could be placed.
      // Without this exit the loop would make no progress.
      if (limit < start - 1) {
        traceLine("TGroup::pourEntry - entry text does not fit its column; rest cut");
        break;
      }
      while (index <= last && chars[static_cast<std::size_t>(index)] == ' ') ++index;
      // Spaces at the break are skipped, so that a continued line starts at the column's edge, and
      // a text ending in spaces does not open another row.
      if (index > last) break;
    }
  }
  for (int r = sideRows - above - 1; r >= 0; --r) putSideRow(line++, record.rows.text(r));
}

void TGroup::columnRange(int column, int spanWidth, const LineRecord& record, LineFormatter& formatter) {
  const int colSpace = formatter.colSpace();
  // With widths 10, 8 and 12 and spacing 2, column 3 starts at 1 + 12 + 10 = 23 and ends at 34.
  int start = 1;
  for (int c = 1; c < column; ++c) start += colSpecs_[static_cast<std::size_t>(c - 1)].colWidth + colSpace;
  ColSpecRecord& r = colSpecs_[static_cast<std::size_t>(column - 1)];
  const int width = spanWidth >= 0 ? spanWidth : r.colWidth;
  const int end = start + width - 1;
  // The range is kept for the bottom alignment that outputTo does once the whole row is poured.
  // For a span the end is that of the span.
  r.startPos = start;
  r.endPos = end;
  pourEntry(start, end, record, formatter);
}

void TGroup::placeEntry(int position, const LineRecord& record, const TEntry& entry, LineFormatter& formatter,
                        std::array<int, cals::kLayoutColumns + 1>& kept, int partVAlign) {
  const EntrySpec& spec = entry.entrySpec();
  int column = position;
  if ((spec.flags & EntrySpec::kColName) != 0) {
    // An unknown column name leaves the entry at its position in the row.
    if (const int named = columnByName(spec.colName); named > 0) column = named;
  }
  int spanWidth = -1;
  if ((spec.flags & EntrySpec::kSpanName) != 0) {
    for (int s = 0; s < spanCount_; ++s) {
      const SpanSpecRecord& span = spanSpecs_[static_cast<std::size_t>(s)];
      if (span.spanName != spec.spanName) continue;
      // The start column of a span overrides both position and COLNAME. The end must be found and
      // not lie before the start, or the entry keeps the width of a single column.
      const int from = columnByName(span.nameStart);
      const int to = columnByName(span.nameEnd);
      if (from > 0) column = from;
      if (from > 0 && to >= from) {
        // Columns of 10 and 8 give 1 + 10 + 8 = 19.
        spanWidth = to - from;  // one character between neighbours
        for (int c = from; c <= to; ++c) spanWidth += colSpecs_[static_cast<std::size_t>(c - 1)].colWidth;
      }
      break;
    }
  }
  // This check protects the indexes into colSpecs_ and kept that follow. An entry past the last
  // record is left out and traced.
  if (column < 1 || column > records_) {
    traceLine(traceFormat("TGroup::placeEntry - entry %d has no column %d; not printed", position, column));
    return;
  }
  // The alignment is taken but text is always placed from the column start.
  [[maybe_unused]] const int align =
      spec.align != table_align::kNone ? spec.align : colSpecs_[static_cast<std::size_t>(column - 1)].align;
  // An entry without VALIGN stands at the top; only the code for "the part's" takes it.
  int vAlign = (spec.flags & EntrySpec::kVAlign) != 0 ? spec.vAlign : table_valign::kTop;
  if (vAlign == table_valign::kPart) vAlign = partVAlign;
  kept[static_cast<std::size_t>(column)] = vAlign;
  columnRange(column, spanWidth, record, formatter);
}

namespace {

// The parts a group lays out, in order: its head and body parts.
std::vector<TPart*> printedParts(Tag& group) {
  std::vector<TPart*> parts;
  for (TagNode& node : group.childList()) {
    // A text node has a null element, and the cast of a null pointer is null, so such nodes drop
    // out here.
    auto* part = dynamic_cast<TPart*>(node.element());
    if (part != nullptr && part->partKind() != part_kind::kFoot) parts.push_back(part);
  }
  return parts;
}

std::vector<TRow*> rowsOf(TPart& part) {
  std::vector<TRow*> rows;
  for (TagNode& node : part.childList()) {
    Tag* element = node.element();
    if (element == nullptr) continue;
    if (element->tagId() == cals::kColSpecId) {
      traceLine("TGroup::outputTo - COLSPEC WITHIN THEAD OR TBODY");
      continue;
    }
    auto* row = dynamic_cast<TRow*>(element);
    if (row == nullptr) {
      traceLine("TGroup::outputTo - Unexpected tag: not a Row.");
      continue;
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<TEntry*> entriesOf(TRow& row) {
  std::vector<TEntry*> entries;
  for (TagNode& node : row.childList()) {
    Tag* element = node.element();
    if (element == nullptr) continue;
    auto* entry = dynamic_cast<TEntry*>(element);
    if (entry == nullptr) {
      traceLine("TGroup::outputTo - Unexpected tag: not an Entry.");
      continue;
    }
    entries.push_back(entry);
  }
  return entries;
}

// Moves the text of a column's range to the bottom of the rows in use.
void alignToBottom(TableRows& rows, int start, int end) {
  // The range counts from 1 and is clipped to the row, so a column that has no valid range changes
  // nothing.
  const int from = std::max(start - 1, 0);
  const int to = std::min(end - 1, TableRows::kWidth - 1);
  if (to < from) return;
  auto blank = [&](int r) {
    const char* row = rows.row[static_cast<std::size_t>(r)].data();
    return std::all_of(row + from, row + to + 1, [](char c) { return c == ' '; });
  };
  int lastText = rows.count - 1;
  while (lastText >= 0 && blank(lastText)) --lastText;
  // With four rows in use and text in the first two, lastText is 1 and shift is 2.
  const int shift = rows.count - 1 - lastText;
  if (lastText < 0 || shift == 0) return;
  // Works from the bottom up, so that a row is copied before it is overwritten: row 3 takes row 1,
  // row 2 takes row 0, and rows 1 and 0 are blanked. Cells outside the range stay as they are,
  // since they belong to other columns.
  for (int r = rows.count - 1; r >= 0; --r) {
    char* row = rows.row[static_cast<std::size_t>(r)].data();
    if (r >= shift) {
      const char* source = rows.row[static_cast<std::size_t>(r - shift)].data();
      std::copy(source + from, source + to + 1, row + from);
    } else {
      std::fill(row + from, row + to + 1, ' ');
    }
  }
}

}  // namespace

void TGroup::outputTo(int language, const std::string& numberText, int fullWidth, LineFormatter& formatter,
                      PrintCallback& cb) {
  const int width = fitForLayout(language, numberText, fullWidth, formatter);
  if (width > cals::kTableLineWidth) return;

  TableRows& rows = formatter.tableRows();
  // Kept across the parts, so that the first rule is drawn once per group.
  bool ruleDone = false;
  for (TPart* part : printedParts(*this)) {
    const bool head = part->partKind() == part_kind::kHead;
    const std::vector<TRow*> partRows = rowsOf(*part);
    for (std::size_t r = 0; r < partRows.size(); ++r) {
      rows.clear();
      std::array<int, cals::kLayoutColumns + 1> kept;
      // -1 marks a column that got no entry in this row. Its recorded range may come from an
      // earlier row and must not be used.
      kept.fill(-1);
      int position = 0;
      for (TEntry* entry : entriesOf(*partRows[r])) {
        ++position;
        const ElementLine lent(formatter);
        LineRecord& record = *lent;
        PrintNULL null;
        layoutElementToLine(formatter, *entry, record, language, null);
        formatter.endParagraph(cb);
        placeEntry(position, record, *entry, formatter, kept, part->vAlign());
      }
      // Has to wait until all entries are poured, since only then is the row's height known. A row
      // of one line has nothing to move.
      if (rows.count > 1) {
        for (int c = 1; c <= records_; ++c) {
          if (kept[static_cast<std::size_t>(c)] != table_valign::kBottom) continue;
          const ColSpecRecord& spec = colSpecs_[static_cast<std::size_t>(c - 1)];
          alignToBottom(rows, spec.startPos, spec.endPos);
        }
      }

      const ParaDef& def = formatter.paraDef();
      const int left = std::clamp(def.leftIndent, 0, kTextStartCell);
      const int indent = std::clamp(def.firstIndent, 0, kTextStartCell);
      const int margin = left + indent;
      const bool lastRowOfPart = r + 1 == partRows.size();
      for (int line = 0; line < rows.count; ++line) {
        bool underline = false;
        // The first rule goes under the last line of the first head row, or under the first line
        // of the first body row when no head line came before it.
        if (!ruleDone && ((head && line == rows.count - 1) || (!head && line == 0))) {
          underline = true;
          ruleDone = true;
        }
        // The last line of a body part is also underlined, which closes the table.
        if (!head && lastRowOfPart && line == rows.count - 1) underline = true;

        const std::string_view text = rows.text(line);
        int length = static_cast<int>(text.size());
        while (length > 0 && text[static_cast<std::size_t>(length - 1)] == ' ') --length;
        // An underlined line is stretched to the table's width, so that the rule also runs under
        // short or empty columns.
        if (underline) length = std::max(length, std::min(width, TableRows::kWidth));
        std::vector<TextAtr> cells(static_cast<std::size_t>(margin + TableRows::kWidth),
                                   TextAtr{' ', text_attr::kPlain});
        // Only the cells between the left indent and the text take the paragraph's fill character;
        // those before the left indent stay blank.
        for (int i = left; i < margin; ++i) cells[static_cast<std::size_t>(i)] = {def.firstFill, text_attr::kPlain};
        const std::uint8_t attr = underline ? text_attr::kUnderline : text_attr::kPlain;
        for (int i = 0; i < length; ++i)
          cells[static_cast<std::size_t>(margin + i)] = {static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]),
                                                         attr};
        cb(0, cells, 0, margin + length, 1);
      }
    }
  }
}

void TGroup::exportTo(int language, const std::string& numberText, int fullWidth, LineFormatter& formatter,
                      ExportLineSink* sink, ExportLineSink* second) {
  ExportLineSink* out = sink != nullptr ? sink : second;
  // The fitting moves the paragraph's indents; the line form keeps them to itself.
  formatter.pushStandardParaDef();
  // The exported lines carry no column positions, so the fitted width serves only as a test: a
  // table too wide to print is not exported either.
  const int width = fitForLayout(language, numberText, fullWidth, formatter);
  formatter.popParaDef();
  if (width > cals::kTableLineWidth || out == nullptr) return;

  const std::vector<TPart*> parts = printedParts(*this);
  // Without any head row, the first row of the group is exported as the header row instead.
  bool hasHeaderRows = false;
  for (TPart* part : parts) {
    if (part->partKind() == part_kind::kHead && !rowsOf(*part).empty()) hasHeaderRows = true;
  }
  bool firstRow = true;
  for (TPart* part : parts) {
    const bool head = part->partKind() == part_kind::kHead;
    int rowNumber = 0;
    for (TRow* row : rowsOf(*part)) {
      ++rowNumber;
      formatter.tableRows().clear();
      const bool body = !(head || (!hasHeaderRows && firstRow));
      int column = 0;
      for (TEntry* entry : entriesOf(*row)) {
        ++column;
        const ElementLine lent(formatter);
        LineRecord& record = *lent;
        PrintNULL null;
        layoutElementToLine(formatter, *entry, record, language, null);
        std::string chars;
        getTextFromAtr(chars, record.cells, record.count);
        // Row numbers start again at 1 in each part, and columns count entries by position, so a
        // column name or span does not change the number.
        const LineInfo info = LineInfo::tableEntry(body, rowNumber, column);
        out->line(&info, chars, 1);
      }
      firstRow = false;
    }
  }
}

// --- TGroup: events and dump ---

int TGroup::walkOwnEvents(ExportEventSink& sink, int suppress) {
  return walkJoined(*this, sink, suppress, [&] {
    // Specifications are reported before the parts, wherever they stood between them in the
    // source.
    for (const auto& spec : colSpecList_) spec->walkOwnEvents(sink, 0);
    for (const auto& spec : spanSpecList_) spec->walkOwnEvents(sink, 0);
  });
}

void TGroup::printHierDetail(LineFormatter& formatter, PrintCallback& cb, int depth) {
  const std::string rule = "\xCD\xCD\xCD";
  for (int s = 0; s < spanCount_; ++s) {
    const SpanSpecRecord& r = spanSpecs_[static_cast<std::size_t>(s)];
    std::string line = rule + traceFormat("SPANSPEC name:'%s'", r.spanName.c_str());
    if ((r.flags & (SpanSpecRecord::kNameStart | SpanSpecRecord::kNameEnd)) != 0)
      line += traceFormat("  from:'%s' to:'%s'", r.nameStart.c_str(), r.nameEnd.c_str());
    if ((r.flags & SpanSpecRecord::kAlign) != 0) line += traceFormat("  align:%s", alignName(r.align).data());
    if ((r.flags & SpanSpecRecord::kCharOff) != 0) line += traceFormat("  charoff:%d", r.charOff);
    if ((r.flags & SpanSpecRecord::kChar) != 0) line += traceFormat("  charval:%d", r.charValue);
    if ((r.flags & SpanSpecRecord::kColSep) != 0) line += traceFormat("  colsep:%d", r.colSep);
    if ((r.flags & SpanSpecRecord::kRowSep) != 0) line += traceFormat("  rowsep:%d", r.rowSep);
    printHierLine(formatter, cb, depth, line);
  }
  // Counts the specifications that were read, so columns filled in by the constructor are not
  // listed. The widths are those of the working copy: after a fitting, the fitted ones.
  for (int c = 0; c < colCount_; ++c) {
    const ColSpecRecord& r = colSpecs_[static_cast<std::size_t>(c)];
    std::string line = rule + traceFormat("COLSPEC number:%d", r.colNum);
    if ((r.flags & ColSpecRecord::kColName) != 0) line += traceFormat("  name:'%s'", r.colName.c_str());
    if ((r.flags & ColSpecRecord::kAlign) != 0) line += traceFormat("  align:%s", alignName(r.align).data());
    if ((r.flags & ColSpecRecord::kCharOff) != 0) line += traceFormat("  charoff:%d", r.charOff);
    if ((r.flags & ColSpecRecord::kChar) != 0) line += traceFormat("  charval:%d", r.charValue);
    if ((r.flags & ColSpecRecord::kColWidth) != 0)
      line += traceFormat("  colwid:%2d%s", r.colWidth, r.widthUnit == width_unit::kPoints ? "PT" : "*");
    if ((r.flags & ColSpecRecord::kColSep) != 0) line += traceFormat("  colsep:%d", r.colSep);
    if ((r.flags & ColSpecRecord::kRowSep) != 0) line += traceFormat("  rowsep:%d", r.rowSep);
    printHierLine(formatter, cb, depth, line);
  }
  // The first column is printed with the heading and the loop starts at 2, so a group without
  // entries still prints one width of 0.
  const int count = std::clamp(columnLayout_.entryCount(), 0, cals::kLayoutColumns);
  std::string english = rule + traceFormat("COLS ENG #:%2.2d, wid: %d", count, columnLayout_.width(0, 1));
  std::string french = rule + traceFormat("COLS FRN       wid: %d", columnLayout_.width(1, 1));
  for (int c = 2; c <= count; ++c) {
    english += traceFormat(", %d", columnLayout_.width(0, c));
    french += traceFormat(", %d", columnLayout_.width(1, c));
  }
  printHierLine(formatter, cb, depth, english);
  printHierLine(formatter, cb, depth, french);
}

// --- Table ---

Table::Table(TagSource& source, Para* parent, const ParaNumbering& enclosing, SectionCitations* citations)
    : Para(source, cals::kTableId, parent, enclosing, cals::kTableLevel, citations), formatter_(&source.formatter()) {
  // TBLWIDTH counts only as the first attribute, and only with the value FULL in any case. The
  // formatter's address is kept because printText is not given one, so the formatter must outlive
  // the table.
  if (pool() != nullptr && attrCount() > 0) {
    std::string name;
    std::string value;
    getAttributeAt(*pool(), attributes(), 1, name, value);
    fullWidth_ = sameIgnoringCase(name, "TBLWIDTH") && sameIgnoringCase(value, "FULL") ? 1 : 0;
  }
}

std::string Table::tableNumberText() const {
  // Works on a copy: one level less gives the number without the table's own level, and the
  // table's record stays unchanged.
  ParaNumbering lowered = numberingRecord();
  lowered.depth -= 1;
  return Para::numberText(lowered);
}

void Table::outputTo(bool, int language, LineFormatter& formatter, PrintCallback& cb) {
  outputTo(language, formatter, cb);
}

void Table::outputTo(int language, LineFormatter& formatter, PrintCallback& cb) {
  // Closes the open paragraph while its own settings still apply. The settings pushed next also
  // take the indent changes made by the fitting, and the pop at the end discards them.
  formatter.endParagraph(cb);
  ParaDef& def = formatter.pushStandardParaDef();
  def.textAttr = text_attr::kOrdinary;
  def.firstFill = ' ';
  def.nextFill = ' ';
  def.numberAttr = text_attr::kOrdinary;
  def.titleAttr = text_attr::kOrdinary;
  def.blankBeforeText = blankLinesBefore();
  // The column counts from 1, the indent from 0.
  def.firstIndent = firstColumn() - 1;
  def.nextIndent = def.firstIndent;

  formatter.breakWithBlankLine(cb);
  // Formatted French output has no table title; the line form has one in both languages.
  if (language == 0) {
    // Falls back to the French title when there is no English one.
    const Text* title = englishTitleText() != nullptr ? englishTitleText() : frenchTitleText();
    if (title != nullptr) {
      title->outputTo(formatter, cb);
      formatter.breakWithBlankLine(cb);
      formatter.endParagraph(cb);
    }
  }
  const std::string number = tableNumberText();
  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child == nullptr) continue;
    // Groups are called directly because they need the table's number and width setting, which the
    // general call does not carry.
    if (auto* group = dynamic_cast<TGroup*>(child)) {
      group->outputTo(language, number, fullWidth_, formatter, cb);
    } else {
      child->outputTo(language, formatter, cb);
    }
  }
  formatter.endParagraph(cb);
  formatter.popParaDef();
}

void Table::printText(int language, ExportLineSink* sink, ExportLineSink* second) {
  ExportLineSink* out = sink != nullptr ? sink : second;
  if (out == nullptr) return;
  out->line(nullptr, std::nullopt, 1);
  ParaNumbering record = numberingRecord();
  // Changed on a copy, so the table's own numbering keeps its kind.
  record.kind = static_cast<std::int32_t>(LineKind::Table);
  const LineInfo info = record.lineInfo();
  const std::string number = tableNumberText();
  out->line(&info, number, 0);
  if (const Text* title = titleIn(language)) out->line(nullptr, title->getString(), 1);
  for (TagNode& node : children_) {
    Tag* child = node.element();
    if (child == nullptr) continue;
    if (auto* group = dynamic_cast<TGroup*>(child)) {
      // Both sinks are handed on, and the group makes the same choice between them.
      group->exportTo(language, number, fullWidth_, *formatter_, sink, second);
    } else {
      child->printText(language, sink, second);
    }
  }
  out->line(nullptr, std::nullopt, 1);
}

int Table::walkOwnEvents(ExportEventSink& sink, int suppress) {
  return walkJoined(*this, sink, suppress, [] {});
}

// --- builders ---

std::unique_ptr<Para> makeTable(TagSource& source, Para* parent, const ParaNumbering& enclosing,
                                SectionCitations* citations) {
  return std::make_unique<Table>(source, parent, enclosing, citations);
}

std::unique_ptr<Tag> makeTGroup(TagSource& source, Tag* parent) {
  return std::make_unique<TGroup>(source, cals::kTGroupId, parent);
}

}  // namespace zeq
