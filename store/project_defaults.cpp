/*
 * Carries a project's settings between a ProjectHeader and a table of named columns, whose
 * positions serve as column numbers throughout. Reading goes through a ProjectDefaultSource,
 * either the stored profile or one database row, and readProjectDefaults checks each value before
 * it lands in the header. storeProjectDefaults goes the other way, into the profile only, in the
 * text forms that the parsers here accept. The SYSIO operations at the end pick the header by
 * slot, choose the source, and mark the header dirty when its bytes have changed.
 */
#include "store/project_defaults.hpp"
#include "platform/codepage/codepage.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

#include "store/project_store.hpp"
#include "store/settings_store.hpp"

namespace zeq {

using odbc::ColumnType;

// An entry's position is its column number: nameOf, the vectors of a database row and the returned
// column set are all indexed by it. Moving or inserting an entry therefore shifts the meaning of
// the pdcol constants. The item columns must stay consecutive, because they are reached as
// ProjectHdrCustomItem1 + i.
const std::array<ProjectDefaultColumn, kProjectDefaultColumnCount> ProjectDefaultColumns{{
    {"ID", ColumnType::Long},
    {"ProjectAccess", ColumnType::Long},
    {"ProjectARevision", ColumnType::Long},
    {"ProjectAUser", ColumnType::Text},
    {"ProjectPFlagsSet", ColumnType::Long},
    {"ProjectPFlagsValues", ColumnType::Long},
    {"ProjectBM", ColumnType::Text},
    {"ProjectSFFlags", ColumnType::Long},
    {"ProjectSFJust", ColumnType::Bool},
    {"ProjectSFDocWidth", ColumnType::Long},
    {"ProjectSFDefFont", ColumnType::Text},
    {"ProjectSFDefFontSize", ColumnType::Long},
    {"ProjectSFTIS", ColumnType::Text},
    {"ProjectLOCPrintDivTitles", ColumnType::Bool},
    {"ProjectLOCPrintDivNbrs", ColumnType::Bool},
    {"ProjectLOCULDivTitles", ColumnType::Bool},
    {"ProjectLOCNumberSuffix", ColumnType::Text},
    {"ProjectHdrDefaultLayout", ColumnType::Long},
    {"ProjectHdrCustom", ColumnType::Bool},
    {"ProjectHdrCustomLayout", ColumnType::Long},
    {"ProjectHdrCustomUnderlines", ColumnType::Long},
    {"ProjectHdrCustomLines", ColumnType::Long},
    {"ProjectHdrCustomColumns", ColumnType::Long},
    {"ProjectHdrCustomRevision", ColumnType::Long},
    {"ProjectHdrCustomItems", ColumnType::Long},
    {"ProjectHdrCustomItem1", ColumnType::Text},
    {"ProjectHdrCustomItem2", ColumnType::Text},
    {"ProjectHdrCustomItem3", ColumnType::Text},
    {"ProjectHdrCustomItem4", ColumnType::Text},
    {"ProjectHdrCustomItem5", ColumnType::Text},
    {"ProjectHdrCustomItem6", ColumnType::Text},
    {"ProjectHdrCustomItem7", ColumnType::Text},
    {"ProjectHdrCustomItem8", ColumnType::Text},
}};

namespace {

// Given as a slot number, this means the built-in settings instead of an open project; callers
// compare against it before they ask slotHeader.
constexpr int kBuiltInSlot = 0xFFFF;

// The built-in settings. Their layout byte is 1, the value a 0 is stored as, so that
// built-in settings once stored still match the built-in settings.
ProjectHeader builtInHeader() { return ProjectHeader::defaults(0, 0, 1); }
constexpr int kMaxHeaderLines = 10;
constexpr int kMaxHeaderColumns = 160;
constexpr int kTabNumbers = 41;  // bytes 0-14, then the high and the low halves of 15-27
constexpr int kItemNumbers = 8;  // the item number, then the item's bytes 1-7
constexpr std::size_t kMaxFace = 30;
constexpr std::size_t kMaxSuffix = 3;

// Item numbers as stored: 0-6 stand, 7-11 fold back onto the first items; nothing else
// names an item.
constexpr int kItemNumberTable[12] = {0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 0, 1};

// Underline bits 1-2 of the layout and the stored value swap their two bits.
constexpr int kUnderlineSwap[4] = {0, 2, 1, 3};

// Does no range check of its own; readProjectDefaultValue refuses column numbers outside the table
// before a source gets to use them.
const char* nameOf(int column) { return ProjectDefaultColumns[static_cast<std::size_t>(column)].name; }

// Only the space character is stripped. A tab or a line end stays, and parseNumber then refuses
// the text.
std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A non-negative decimal number (blanks around it allowed) up to `max`.
std::optional<int> parseNumber(std::string_view s, int max) {
  s = trimBlanks(s);
  // A blank field is no number, so it is refused and not read as 0.
  if (s.empty()) return std::nullopt;
  long v = 0;
  for (char c : s) {
    // Signs fail here too, which is why a result is never negative.
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Testing after each digit also prevents overflow: with a limit of 65535, v reaches at most
    // 655359 before the return, however many digits follow.
    if (v > max) return std::nullopt;
  }
  return static_cast<int>(v);
}

// `count` numbers of three characters, each followed by one separator character (the
// last may end the text). Any group that is not a number gives nothing.
bool parseTriples(std::string_view text, int count, int* out) {
  // The last group needs no separator, so 8 numbers take at least 31 characters and 41 take 163.
  // Longer text is accepted and its tail ignored. This test also keeps each substr below within
  // the text.
  if (text.size() < static_cast<std::size_t>(count * 4 - 1)) return false;
  for (int i = 0; i < count; ++i) {
    auto v = parseNumber(text.substr(static_cast<std::size_t>(i) * 4, 3), 999);
    if (!v) return false;
    // A later bad group leaves the earlier ones already written, so callers pass a local array and
    // use it only on success.
    out[i] = *v;
  }
  return true;
}

// The inverse of parseTriples: 7 becomes "007", and commas stand only between groups. Values must
// lie in 0-999, or the groups would no longer start at multiples of four; the callers pass bytes
// and half bytes.
std::string formatTriples(const int* values, int count) {
  std::string out;
  char buffer[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(buffer, sizeof buffer, "%3.3d", values[i]);
    if (i) out += ',';
    out += buffer;
  }
  return out;
}

bool fitsIn(int v, int lo, int hi) { return v >= lo && v <= hi; }

// "%d,%d,%d,%d": four margins, each of 16 bits.
bool parseMargins(std::string_view text, std::array<std::uint16_t, 4>& out) {
  // Collected here first, so that a bad fourth margin leaves the caller's margins untouched.
  std::array<std::uint16_t, 4> m{};
  for (std::size_t i = 0; i < 4; ++i) {
    std::size_t comma = text.find(',');
    // The first three numbers must be followed by a comma and the fourth must not, so both "1,2,3"
    // and "1,2,3,4,5" are refused. Splitting at commas, unlike parseTriples, leaves room for
    // five-digit margins.
    if ((i < 3) != (comma != std::string_view::npos)) return false;
    auto v = parseNumber(text.substr(0, comma), 0xFFFF);
    if (!v) return false;
    m[i] = static_cast<std::uint16_t>(*v);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  out = m;
  return true;
}

// Unpacks the tab text into the paragraph block. All range checks come before the first write, so
// refused text leaves the block as it was.
bool parseTabs(std::string_view text, ParaFormatBlock& para) {
  int v[kTabNumbers];
  if (!parseTriples(text, kTabNumbers, v)) return false;
  for (int i = 0; i < 15; ++i)
    if (v[i] > 255) return false;
  // These numbers each become half a byte, so 15 is the largest that fits.
  for (int i = 15; i < kTabNumbers; ++i)
    if (v[i] > 15) return false;
  for (int i = 0; i < 15; ++i) para.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v[i]);
  // The high halves are v[15] to v[27] and the low halves v[28] to v[40]. With v[15] = 2 and v[28]
  // = 5, byte 15 becomes 0x25.
  for (int i = 0; i < 13; ++i)
    para.bytes[static_cast<std::size_t>(15 + i)] = static_cast<std::uint8_t>((v[15 + i] << 4) | v[28 + i]);
  return true;
}

// Splits the block the way parseTabs joins it: a byte 15 of 0x25 gives v[15] = 2 and v[28] = 5.
std::string formatTabs(const ParaFormatBlock& para) {
  int v[kTabNumbers];
  for (int i = 0; i < 15; ++i) v[i] = para.bytes[static_cast<std::size_t>(i)];
  for (int i = 0; i < 13; ++i) {
    v[15 + i] = para.bytes[static_cast<std::size_t>(15 + i)] >> 4;
    v[28 + i] = para.bytes[static_cast<std::size_t>(15 + i)] & 0x0F;
  }
  return formatTriples(v, kTabNumbers);
}

// An item as stored; the header's 10 x 160 grid is indexed by a used item's lines and
// columns, so an item that does not fit there is refused whole.
bool parseItem(std::string_view text, HeaderLayoutItem& item) {
  int v[kItemNumbers];
  if (!parseTriples(text, kItemNumbers, v)) return false;
  // Keeps the lookup in kItemNumberTable within its 12 entries; 12 and above are refused.
  if (v[0] >= static_cast<int>(std::size(kItemNumberTable))) return false;
  for (int i = 1; i < kItemNumbers; ++i)
    if (v[i] > 255) return false;
  int justification = v[3], firstColumn = v[4], firstLine = v[5], lastColumn = v[6], lastLine = v[7];
  if (justification > 3) return false;
  // An item stored with number 0 is unused, so its position is not checked. The test is on the
  // number as stored: a 7 must still have a valid position, although it folds to 0.
  if (v[0] != 0) {
    if (!fitsIn(firstColumn, 1, kMaxHeaderColumns) || !fitsIn(lastColumn, 1, kMaxHeaderColumns) ||
        !fitsIn(firstLine, 1, kMaxHeaderLines) || !fitsIn(lastLine, 1, kMaxHeaderLines) || firstColumn > lastColumn ||
        firstLine > lastLine)
      return false;
  }
  // Only the low four bits hold the item number; the high four keep what the header already had. A
  // code of 0x23 with a stored 8 becomes 0x21, since entry 8 of the table is 1.
  item.code = static_cast<std::uint8_t>((item.code & 0xF0) | kItemNumberTable[v[0]]);
  item.reserved1 = static_cast<std::uint8_t>(v[1]);
  item.gap = static_cast<std::uint8_t>(v[2]);
  item.justification = static_cast<std::uint8_t>(justification);
  item.firstColumn = static_cast<std::uint8_t>(firstColumn);
  item.firstLine = static_cast<std::uint8_t>(firstLine);
  item.lastColumn = static_cast<std::uint8_t>(lastColumn);
  item.lastLine = static_cast<std::uint8_t>(lastLine);
  return true;
}

// The number order must match the indexes parseItem reads. The high four bits of the code are not
// stored.
std::string formatItem(const HeaderLayoutItem& item) {
  const int v[kItemNumbers] = {item.code & 0x0F, item.reserved1, item.gap,        item.justification,
                               item.firstColumn, item.firstLine, item.lastColumn, item.lastLine};
  return formatTriples(v, kItemNumbers);
}

// The header's height as the sections print it.
int headerHeight(const HeaderLayout& layout) {
  if (layout.layout > 1) return layout.item[5].lastLine - layout.item[4].firstLine + 1;
  return layout.item[0].lastLine - layout.item[0].firstLine + 1;
}

void setBit(std::uint8_t& byte, std::uint8_t bit, bool on) {
  byte = static_cast<std::uint8_t>(on ? byte | bit : byte & ~bit);
}

// Built on the first call and shared from then on. It keeps the table's order, so a value's place
// in the row equals its column number, as RowProjectDefaults expects.
const std::vector<odbc::Column>& columnsForQuery() {
  static const std::vector<odbc::Column> columns = [] {
    std::vector<odbc::Column> c;
    for (const auto& col : ProjectDefaultColumns) c.push_back({col.name, col.type});
    return c;
  }();
  return columns;
}

// Gives null without a store, for a slot that checkSlot refuses, or when the slot holds no header,
// so callers must test it. The header still belongs to the slot.
ProjectHeader* slotHeader(ZEQPIO* store, int slot) {
  if (!store || store->checkSlot(slot) != 0) return nullptr;
  return store->slot(slot).header.get();
}

}  // namespace

// ---- Sources ----

int RegistryProjectDefaults::readInt(int column, int& out) {
  return sysio_.readProfileInt(kProjectDefaultsSection, nameOf(column), out);
}

int RegistryProjectDefaults::readFlag(int column, int& out) {
  return sysio_.readProfileFlag(kProjectDefaultsSection, nameOf(column), out);
}

int RegistryProjectDefaults::readText(int column, std::string& out) {
  return sysio_.readProfileString(kProjectDefaultsSection, nameOf(column), out);
}

// Returns 0 and leaves `out` alone when the row is shorter than the column number or the field has
// no value, so the header keeps its setting.
int RowProjectDefaults::readInt(int column, int& out) {
  auto i = static_cast<std::size_t>(column);
  if (i >= row_.numbers.size() || !row_.numbers[i]) return 0;
  out = static_cast<int>(*row_.numbers[i]);
  return 1;
}

// Folds any nonzero number to 1, so a database that holds true as -1 still passes the 0-1 range
// check in readProjectDefaults.
int RowProjectDefaults::readFlag(int column, int& out) {
  int v = 0;
  if (!readInt(column, v)) return 0;
  out = v != 0 ? 1 : 0;
  return 1;
}

int RowProjectDefaults::readText(int column, std::string& out) {
  auto i = static_cast<std::size_t>(column);
  if (i >= row_.texts.size() || !row_.texts[i]) return 0;
  out = *row_.texts[i];
  return 1;
}

// The type in the column table decides which reader is used. A text column asked for as a number
// gives 0, the same answer as a missing value.
int readProjectDefaultValue(ProjectDefaultSource& source, int column, int& out) {
  if (column < 0 || column >= kProjectDefaultColumnCount) return 0;
  switch (ProjectDefaultColumns[static_cast<std::size_t>(column)].type) {
    case ColumnType::Long: return source.readInt(column, out);
    case ColumnType::Bool: return source.readFlag(column, out);
    case ColumnType::Text: return 0;
  }
  return 0;
}

int readProjectDefaultValue(ProjectDefaultSource& source, int column, std::string& out) {
  if (column < 0 || column >= kProjectDefaultColumnCount) return 0;
  if (ProjectDefaultColumns[static_cast<std::size_t>(column)].type != ColumnType::Text) return 0;
  return source.readText(column, out);
}

// ---- Reading and storing ----

ProjectDefaultColumnSet readProjectDefaults(ProjectHeader& h, ProjectDefaultSource& source) {
  // A missing or refused value normally leaves its field as the header had it, so the caller's
  // header supplies the fallbacks. The set records the columns whose values were accepted.
  ProjectDefaultColumnSet taken;
  CharFormat& format = h.defaultFormat;
  HeaderLayout& layout = h.layout;
  int v = 0;
  std::string text;

  // A number counts only when it fits the field it lands in.
  auto number = [&](int column, int lo, int hi) {
    // v is shared by all the numeric reads and is meaningful only until the next one, so each
    // caller uses it at once.
    if (!readProjectDefaultValue(source, column, v) || !fitsIn(v, lo, hi)) return false;
    taken.set(static_cast<std::size_t>(column));
    return true;
  };
  auto textValue = [&](int column) {
    if (!readProjectDefaultValue(source, column, text)) return false;
    taken.set(static_cast<std::size_t>(column));
    return true;
  };

  if (number(pdcol::ProjectPFlagsSet, 0, 0xFFFF)) h.flagMask = static_cast<std::uint16_t>(v);
  if (number(pdcol::ProjectPFlagsValues, 0, 0xFFFF)) h.flagValues = static_cast<std::uint16_t>(v);
  if (readProjectDefaultValue(source, pdcol::ProjectBM, text) && parseMargins(text, h.margins))
    taken.set(pdcol::ProjectBM);

  // Which of the format settings the source sets: all when it does not say.
  int mask = 0xFFFF;
  if (readProjectDefaultValue(source, pdcol::ProjectSFFlags, v)) {
    // Copied out because the next number() call overwrites v. A bit missing from the mask means
    // that setting is not looked up in the source.
    mask = v;
    taken.set(pdcol::ProjectSFFlags);
  }
  // When the mask lacks this bit, the header's justification flags stay as they are. The settings
  // below differ: their own-flag is cleared in that case.
  if (mask & charflag::kOwnJustify) {
    if (number(pdcol::ProjectSFJust, 0, 1)) {
      setBit(format.flags, charflag::kJustify, v != 0);
      format.flags |= charflag::kOwnJustify;
    } else {
      setBit(format.flags, charflag::kOwnJustify, false);
    }
  }
  // The width field changes only when a value is accepted, but the flag is written either way, so
  // a missing width drops ownership and leaves the old number in place.
  bool own = (mask & charflag::kOwnWidth) && number(pdcol::ProjectSFDocWidth, 0, 0xFFFF);
  if (own) format.width = static_cast<std::uint16_t>(v);
  setBit(format.flags, charflag::kOwnWidth, own);

  own = (mask & charflag::kOwnFace) && textValue(pdcol::ProjectSFDefFont);
  if (own) format.face.assign(text, kMaxFace);
  setBit(format.flags, charflag::kOwnFace, own);

  // The range starts at 1, so a stored size of 0 is refused and leaves kOwnSize clear.
  own = (mask & charflag::kOwnSize) && number(pdcol::ProjectSFDefFontSize, 1, 255);
  if (own) format.size = static_cast<std::uint8_t>(v);
  setBit(format.flags, charflag::kOwnSize, own);

  own = false;
  // The column is recorded only after parseTabs succeeds; text that is present but malformed
  // counts as missing.
  if ((mask & charflag::kOwnTabs) && readProjectDefaultValue(source, pdcol::ProjectSFTIS, text)) {
    own = parseTabs(text, format.para);
    if (own) taken.set(pdcol::ProjectSFTIS);
  }
  setBit(format.flags, charflag::kOwnTabs, own);

  if (number(pdcol::ProjectLOCPrintDivTitles, 0, 1)) setBit(h.locOptions, 0x01, v != 0);
  if (number(pdcol::ProjectLOCPrintDivNbrs, 0, 1)) setBit(h.locOptions, 0x02, v != 0);
  if (number(pdcol::ProjectLOCULDivTitles, 0, 1)) setBit(h.locOptions, 0x04, v != 0);
  if (textValue(pdcol::ProjectLOCNumberSuffix)) h.locNumberSuffix.assign(text, kMaxSuffix);

  if (number(pdcol::ProjectHdrDefaultLayout, 0, 255)) h.defaultHeaderLayout = static_cast<std::uint8_t>(v);
  if (readProjectDefaultValue(source, pdcol::ProjectHdrCustom, v)) {
    h.customProjectHeader = v != 0 ? 1 : 0;
    taken.set(pdcol::ProjectHdrCustom);
  }
  // Settled before the lines, columns and items, so that their stored values are written after
  // selectLayout has run. It is not called when the layout already matches.
  if (number(pdcol::ProjectHdrCustomLayout, 0, 2) && v != layout.layout) layout.selectLayout(v);
  // Replaces bits 1-2 and keeps the others. A stored 1 maps to 2 and sets 0x04; a stored 3 sets
  // both bits, 0x06.
  if (number(pdcol::ProjectHdrCustomUnderlines, 0, 3))
    layout.underlines = static_cast<std::uint8_t>((layout.underlines & ~0x06) | (kUnderlineSwap[v] << 1));
  if (number(pdcol::ProjectHdrCustomLines, 1, kMaxHeaderLines)) layout.lines = static_cast<std::uint8_t>(v);
  if (number(pdcol::ProjectHdrCustomColumns, 1, kMaxHeaderColumns)) layout.columns = static_cast<std::uint8_t>(v);
  if (number(pdcol::ProjectHdrCustomRevision, 0, 255)) layout.revision = static_cast<std::uint8_t>(v);
  if (number(pdcol::ProjectHdrCustomItems, 0, HeaderLayout::kMaxItems)) layout.items = static_cast<std::uint8_t>(v);

  // Every item slot is tried, whatever item count was just read. A missing or refused text leaves
  // that slot's item unchanged.
  for (int i = 0; i < HeaderLayout::kMaxItems; ++i) {
    int column = pdcol::ProjectHdrCustomItem1 + i;
    if (readProjectDefaultValue(source, column, text) && !text.empty() &&
        parseItem(text, layout.item[static_cast<std::size_t>(i)]))
      taken.set(static_cast<std::size_t>(column));
  }
  return taken;
}

int storeProjectDefaults(SYSIO& s, const ProjectHeader& h) {
  const CharFormat& format = h.defaultFormat;
  const HeaderLayout& layout = h.layout;
  int ok = 1;
  // A failed write does not stop the rest; it only turns the final result to 0, so the profile may
  // then be partly updated.
  auto all = [&ok](int r) { ok &= r ? 1 : 0; };
  auto integer = [&](int column, int value) { all(s.writeProjectDefaultInt(nameOf(column), value)); };
  auto flag = [&](int column, int value) { all(s.writeProjectDefaultFlag(nameOf(column), value)); };
  auto string = [&](int column, const std::string& value) { all(s.writeProjectDefaultString(nameOf(column), value)); };
  auto remove = [&](int column) { all(s.deleteProjectDefault(nameOf(column))); };

  integer(pdcol::ProjectPFlagsSet, h.flagMask);
  integer(pdcol::ProjectPFlagsValues, h.flagValues);
  {
    // Four 16-bit margins need at most 20 digits, three commas and the closing zero, 24 bytes in
    // all. The format pads to three digits but prints longer numbers in full.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%3.3d,%3.3d,%3.3d,%3.3d", h.margins[0], h.margins[1], h.margins[2],
                  h.margins[3]);
    string(pdcol::ProjectBM, buffer);
  }

  // Here and for the next four settings, one the project does not own is deleted, not written. The
  // ProjectSFFlags mask is not stored, so on reading back from the profile the presence of a value
  // is what sets the own-flag.
  if (format.flags & charflag::kOwnJustify)
    flag(pdcol::ProjectSFJust, (format.flags & charflag::kJustify) ? 1 : 0);
  else
    remove(pdcol::ProjectSFJust);
  if (format.flags & charflag::kOwnWidth)
    integer(pdcol::ProjectSFDocWidth, format.effectiveWidth());
  else
    remove(pdcol::ProjectSFDocWidth);
  if (format.flags & charflag::kOwnFace)
    string(pdcol::ProjectSFDefFont, std::string(format.face.view()));
  else
    remove(pdcol::ProjectSFDefFont);
  if (format.flags & charflag::kOwnSize)
    integer(pdcol::ProjectSFDefFontSize, format.size);
  else
    remove(pdcol::ProjectSFDefFontSize);
  if (format.flags & charflag::kOwnTabs)
    string(pdcol::ProjectSFTIS, formatTabs(format.para));
  else
    remove(pdcol::ProjectSFTIS);

  // One bit per option: locOptions of 0x05 stores 1, 0 and 1.
  flag(pdcol::ProjectLOCPrintDivTitles, h.locOptions & 0x01);
  flag(pdcol::ProjectLOCPrintDivNbrs, (h.locOptions >> 1) & 1);
  flag(pdcol::ProjectLOCULDivTitles, (h.locOptions >> 2) & 1);
  string(pdcol::ProjectLOCNumberSuffix, std::string(h.locNumberSuffix.view()));

  // Both 0 and 1 are stored as 1, and anything larger as 2.
  integer(pdcol::ProjectHdrDefaultLayout, h.defaultHeaderLayout > 1 ? 2 : 1);
  // Read back, only a stored 1 counts as set: a byte of 5 must not come back as 0.
  flag(pdcol::ProjectHdrCustom, h.customProjectHeader != 0 ? 1 : 0);
  // Folded into 0-2, the range readProjectDefaults accepts.
  integer(pdcol::ProjectHdrCustomLayout, layout.layout == 0 ? 0 : layout.layout > 1 ? 2 : 1);
  // The swap table is its own inverse, so it serves both directions: underline bits of 0x04 are
  // stored as 1, and reading 1 gives 0x04 again.
  integer(pdcol::ProjectHdrCustomUnderlines, kUnderlineSwap[(layout.underlines >> 1) & 3]);
  // The stored line count is computed from the item positions, not taken from layout.lines.
  // Reading accepts it only from 1 to 10.
  integer(pdcol::ProjectHdrCustomLines, headerHeight(layout));
  integer(pdcol::ProjectHdrCustomColumns, layout.columns);
  integer(pdcol::ProjectHdrCustomRevision, layout.revision);
  integer(pdcol::ProjectHdrCustomItems, layout.items);
  for (int i = 0; i < HeaderLayout::kMaxItems; ++i) {
    int column = pdcol::ProjectHdrCustomItem1 + i;
    // Columns beyond the item count are deleted, or items from an earlier, longer layout would
    // come back on the next read.
    if (i < layout.items)
      string(column, formatItem(layout.item[static_cast<std::size_t>(i)]));
    else
      remove(column);
  }
  return ok;
}

const std::vector<odbc::Column>& systemDefaultsColumns() { return columnsForQuery(); }

// The header is touched only when a row was read. The caller tells the other outcomes apart by rc:
// negative is a failure, with the driver's text in diagnostic, and any other value means there was
// no row.
SystemDefaultsRead readSystemDefaults(const std::string& dsn, ProjectHeader& header, int timeoutSeconds) {
  SystemDefaultsRead out;
  odbc::Row row;
  odbc::ReadResult r = odbc::readFirstRow(dsn, kSystemDefaultsTable, columnsForQuery(), row, timeoutSeconds);
  out.rc = r.rc;
  out.diagnostic = std::move(r.diagnostic);
  if (r.rc == odbc::kRowRead) {
    RowProjectDefaults source(row);
    out.applied = readProjectDefaults(header, source);
  }
  return out;
}

// The result names the source that was chosen, 1 for the profile and 2 for the system defaults. It
// does not say whether any value was found there.
int applyNewProjectSettings(SYSIO& sysio, int slot) {
  switch (sysio.prefs.OpenProjectWithSavedProperties) {
    case 1: sysio.loadProjectSettings(slot); return 1;
    case 2: sysio.initProjectFromSystemDefaults(slot); return 2;
    default: return 0;
  }
}

// ---- The settings store's project-default operations ----

void SYSIO::loadProjectSettings(int slot) {
  ProjectHeader* h = slotHeader(store_, slot);
  if (!h) return;
  // Comparing the serialised bytes before and after means that reading back identical values does
  // not mark the header dirty.
  const auto before = h->toBytes();
  RegistryProjectDefaults source(*this);
  readProjectDefaults(*h, source);
  // A changed header must reach the file at the next commit.
  if (h->toBytes() != before) store_->slot(slot).headerDirty = 1;
}

void SYSIO::initProjectFromSystemDefaults(int slot) {
  ProjectHeader* h = slotHeader(store_, slot);
  if (!h) return;
  const auto before = h->toBytes();
  SystemDefaultsRead r = readSystemDefaults(systemDefaultsSource, *h);
  if (r.rc == odbc::kRowRead) {
    if (h->toBytes() != before) store_->slot(slot).headerDirty = 1;
    return;
  }
  if (r.rc >= 0) return;  // an empty table: nothing to apply
  // Reached only when the read itself failed. No value was applied, so the header is as it was
  // before the call.
  std::string text = "SYSIO::initProjectFromSystemDefaults: the system-defaults data source \"" + systemDefaultsSource +
                     "\" cannot be read; the project keeps its settings.\n" +
                     (r.diagnostic.empty() ? std::string("The driver gave no message.") : r.diagnostic) + " (" +
                     std::to_string(r.rc) + ")";
  notices_.warning(codepage::hostToUtf8(text), kApplicationName, NoticeIcon::Warning);
}

// An empty table and a source that cannot be read both give 0, and no warning is shown.
int SYSIO::checkSystemDefaults() {
  odbc::Row row;
  return odbc::readFirstRow(systemDefaultsSource, kSystemDefaultsTable, columnsForQuery(), row).rc == odbc::kRowRead
             ? 1
             : 0;
}

int SYSIO::writeProjectDefaults(int slot) {
  // Must come before slotHeader, since this number stands for no real slot.
  if (slot == kBuiltInSlot) return storeProjectDefaults(*this, builtInHeader());
  ProjectHeader* h = slotHeader(store_, slot);
  return h ? storeProjectDefaults(*this, *h) : 0;
}

// Stores the slot's settings as writeProjectDefaults does, and also resets the project's
// settingsChanged mark. The result is that of the store.
int SYSIO::adoptProjectSettingsAsDefaults(int slot) {
  ProjectHeader* h = slotHeader(store_, slot);
  if (!h) return 0;
  int r = storeProjectDefaults(*this, *h);
  h->settingsChanged = 0;
  return r;
}

// Builds the header that a project with the stored defaults would have and compares it byte for
// byte with the real one. For the built-in slot, the built-in settings take the project's place.
int SYSIO::projectMatchesDefaults(int slot) {
  ProjectHeader builtIn = builtInHeader();
  ProjectHeader* project = &builtIn;
  if (slot != kBuiltInSlot) {
    project = slotHeader(store_, slot);
    if (!project) return 0;
  }
  // Columns missing from the profile keep these starting values, so they are compared as plain
  // defaults.
  ProjectHeader expected = ProjectHeader::defaults(0, 0, 0);
  RegistryProjectDefaults source(*this);
  readProjectDefaults(expected, source);
  // These four describe the individual project and are not stored as defaults, so they are copied
  // across to keep them from causing a mismatch.
  expected.kind = project->kind;
  expected.language = project->language;
  expected.title = project->title;
  expected.readOnly = project->readOnly;
  // A project byte of 1 or 2 is copied as it is and cannot cause a mismatch; a 0 is compared with
  // what the profile gave.
  if (project->defaultHeaderLayout != 0) expected.defaultHeaderLayout = project->defaultHeaderLayout > 1 ? 2 : 1;
  // So the call is more than a query: it resets the project's mark whatever the outcome. For the
  // built-in slot only the local copy is affected.
  project->settingsChanged = 0;
  return expected.toBytes() == project->toBytes() ? 1 : 0;
}

}  // namespace zeq
