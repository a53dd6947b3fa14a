// Section format detection and header reading.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "model/section_content.hpp"
#include "model/sgml_parser.hpp"
#include "store/app_context.hpp"
#include "platform/files/whole_file.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"
#include "platform/codepage/codepage.hpp"

namespace zeq {
namespace {

// Tells native, structured and RTF section text apart and turns the header block into numbered
// data items, from which a section description is filled. Native text runs through one chain: its
// lines are collected in lineTable, the item rectangles in itemTable are fitted to those lines,
// and the grid, which marks each cell with an item's letter, decides which characters go to which
// item. Structured text bypasses the lines and grid and takes its items from a parser. The layout
// number and grid are set before loading; native text that finds no items gets a built-in layout.
// Results are read only once loaded is set.
constexpr std::size_t kHeadBytes = 1024;
constexpr std::size_t kMinClassified = 16;
constexpr std::size_t kLineSearch = 99;
constexpr std::size_t kClassifyBytes = 120;
constexpr char kSeparator = '\x0E';
constexpr char kBlank176 = '\xB0';

bool isBlank(char c) { return c == ' ' || c == kBlank176; }

// Folds ASCII letters only, so code page bytes above 127 compare as they are and no locale plays a
// part.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty word is found in any text. The size test comes first because the loop bound relies on
// the word being no longer than the text.
bool containsNoCase(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  for (std::size_t p = 0; p + word.size() <= text.size(); ++p) {
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) same = lower(text[p + i]) == lower(word[i]);
    if (same) return true;
  }
  return false;
}

bool allBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return isBlank(c); });
}

// Strips spaces but not 176, unlike allBlank, so a trailing 176 survives until refitItems or
// extractItems removes it.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// One line of the text: control byte first, LF (a CR before it is not text).
struct RawLine {
  std::size_t begin = 0;
  std::size_t end = 0;  // past the LF
  unsigned char control = 0;
  std::string_view text;
};

// The line at `pos` when its LF lies within `limit` bytes, never past the buffer.
bool lineAt(std::string_view buf, std::size_t pos, std::size_t limit, RawLine& out) {
  if (pos >= buf.size()) return false;
  // The limit counts the LF itself: with a limit of 99 the LF may lie at offset 98 at most. A last
  // line without an LF is not reported as a line, and out is then left as it was.
  const std::size_t reach = std::min(buf.size() - pos, limit);
  const std::size_t lf = buf.substr(pos, reach).find('\n');
  if (lf == std::string_view::npos) return false;
  std::string_view body = buf.substr(pos, lf);
  if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
  out.begin = pos;
  out.end = pos + lf + 1;
  // A line holding nothing but its line ending gives control 0 and empty text, so callers check
  // the size before indexing text.
  out.control = body.empty() ? 0 : static_cast<unsigned char>(body[0]);
  out.text = body.empty() ? body : body.substr(1);
  return true;
}

// An underline attribute line with no marks but underscores.
bool isRule(const RawLine& l) {
  // Blanks are stripped along with underscores, so a line of control 64 that is entirely blank
  // counts as a rule too.
  if (l.control != 64) return false;
  std::string_view t = l.text;
  while (!t.empty() && (isBlank(t.back()) || t.back() == '_')) t.remove_suffix(1);
  return t.empty();
}

// Underscores, '*' and '%' as blanks.
std::string blankMarks(std::string_view t) {
  // Marks are replaced one for one, never removed, because every later step addresses the text by
  // column.
  std::string s(t);
  for (char& c : s)
    if (c == '_' || c == '*' || c == '%') c = ' ';
  return s;
}

// The item an item is tied to on its left, 0 for none.
int tiedTo(int layoutKind, int item) { return tiedHeaderItem(layoutKind, item); }

// Layout item n shows HeaderData item kDataItem[n - 1].
constexpr int kDataItem[8] = {1, 3, 4, 5, 6, 2, 0, 0};

// Guards the column and line loops: an item that passes has at least one column and one line and
// lies inside the grid. All bounds are 1-based and inclusive.
bool validItem(const HeaderLayoutItem& it) {
  return it.firstLine >= 1 && it.lastLine <= kHeaderLines && it.firstLine <= it.lastLine && it.firstColumn >= 1 &&
         it.lastColumn <= kHeaderColumns && it.firstColumn <= it.lastColumn;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Needs two characters that are already known to be digits; month and day test digits first and
// rely on && to stop before this call.
int twoDigits(std::string_view s) { return (s[0] - '0') * 10 + (s[1] - '0'); }
bool digits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }
bool year(std::string_view s) { return digits(s) && (s[0] == '1' || s[0] == '2'); }
bool month(std::string_view s) { return digits(s) && twoDigits(s) >= 1 && twoDigits(s) <= 12; }
bool day(std::string_view s) { return digits(s) && twoDigits(s) >= 1 && twoDigits(s) <= 31; }

// "page" (not first, not within the last four characters), blanks, a number that ends the
// line or is followed by a blank.
bool isPageLine(std::string_view t) {
  // Starting at 1 skips a "page" that opens the line. For " Page 12" the match is at 1, the blank
  // at 5 and the number runs from 6 to the end, so it is accepted; " Page 2a" is refused because a
  // letter follows the digit.
  for (std::size_t p = 1; p + 4 < t.size(); ++p) {
    if (!(lower(t[p]) == 'p' && lower(t[p + 1]) == 'a' && lower(t[p + 2]) == 'g' && lower(t[p + 3]) == 'e')) continue;
    std::size_t q = p + 4;
    if (q >= t.size() || t[q] != ' ') continue;
    while (q < t.size() && t[q] == ' ') ++q;
    const std::size_t n = q;
    while (q < t.size() && isDigit(t[q])) ++q;
    if (q == n) continue;
    if (q == t.size() || t[q] == ' ') return true;
  }
  return false;
}

bool isDateLine(std::string_view t) {
  // Tries three orders on each 10-character window: year-month-day, month-day-year,
  // day-month-year. The characters between the numbers are not compared, so any separator does.
  // "31/05/2004" fails as month-day because 31 is no month, then passes as day-month.
  for (std::size_t p = 0; p + 10 <= t.size(); ++p) {
    const std::string_view s = t.substr(p, 10);
    if (year(s.substr(0, 4)) && month(s.substr(5, 2)) && day(s.substr(8, 2))) return true;
    if (month(s.substr(0, 2)) && day(s.substr(3, 2)) && year(s.substr(6, 4))) return true;
    if (day(s.substr(0, 2)) && month(s.substr(3, 2)) && year(s.substr(6, 4))) return true;
  }
  return false;
}

// Both calls use the one parser of the application context, so each result is copied out at once,
// before another open can replace it. On a nonzero code the caller's header is left untouched.
class ParserHeaderSource final : public StructuredHeaderSource {
 public:
  int readFileHeader(const std::string& path, SGMLSectionHeader& out) override {
    SGMLParser& p = appContext().sgmlParser();
    p.OpenFile(path);
    const int rc = p.ParseFileHeader(0);
    if (rc == 0) out = p.header();
    return rc;
  }
  int readBufferHeader(std::string_view text, SGMLSectionHeader& out) override {
    SGMLParser& p = appContext().sgmlParser();
    p.OpenBuffer(text);
    const int rc = p.ParseBufferHeader();
    if (rc == 0) out = p.header();
    return rc;
  }
};

std::string joinedFamilyTitle(int language) {
  std::string out;
  for (std::string_view line : familyTitle(language)) {
    if (!out.empty()) out += ' ';
    out += line;
  }
  return out;
}

}  // namespace

std::string_view formatKindName(std::int32_t kind) {
  switch (kind) {
    case formatkind::kNative: return "native";
    case formatkind::kStructured: return "structured";
    case formatkind::kRtf: return "RTF";
    default: return "other";
  }
}

// The fallback for an HDRUtils that was given no source of its own; one instance is built on first
// use and shared.
StructuredHeaderSource& applicationHeaderSource() {
  static ParserHeaderSource source;
  return source;
}

// ---- Grid ----

void HDRUtils::resetHeaderGrid() {
  loaded = 0;
  formatKind = formatkind::kOther;
  lineTable.clear();
  parse = HeaderParseRecord{};
  parsedLineCount = 0;
  parsedWidth = 0;
  data.clear();
  blockBegin = blockEnd = 0;
  laidOutLines_ = 0;
  // layoutNumber is not reset, so this draws the built-in layout of that number, or leaves the
  // grid empty when the number is 0. A caller with its own layout must build the grid again
  // afterwards.
  buildHeaderGrid(nullptr);
}

void HDRUtils::buildHeaderGrid(const HeaderLayout* layout) {
  itemTable.fill(HeaderLayoutItem{});
  itemCount_ = 0;
  HeaderLayout builtIn;
  if (!layout) {
    // Leaves the item count at 0, which loadHeader and layoutHeaderFields take as the signal to
    // fall back to layout 1.
    if (layoutNumber == 0) {
      grid.clear();
      return;
    }
    builtIn.selectLayout(layoutNumber >= 2 ? 2 : 1);
    layout = &builtIn;
  } else {
    // Records come from files: an unusable one is drawn as the built-in layout of its
    // kind (the stored bytes stay as they are).
    builtIn = layout->layoutToUse();
    layout = &builtIn;
  }
  itemCount_ = std::min<int>(layout->items, HeaderLayout::kMaxItems);
  for (int i = 0; i < itemCount_; ++i)
    itemTable[static_cast<std::size_t>(i)] = layout->item[static_cast<std::size_t>(i)];
  // The grid is drawn from the copies in itemTable, so later fitting changes those copies and not
  // the caller's layout record.
  grid.build(itemTable, itemCount_);
}

// The item number is 1-based while itemTable starts at 0; the range test must come first to keep
// the index inside the table.
bool HDRUtils::itemUsable(int i) const {
  return i >= 1 && i <= itemCount_ && validItem(itemTable[static_cast<std::size_t>(i - 1)]);
}

// ---- Classification ----

int HDRUtils::chkSectionFormat(std::string_view buffer, std::int32_t& kind) {
  formatKind = kind = formatkind::kOther;
  // The native signature is tested on the raw bytes before any text search, so a native section
  // that happens to mention other markers still counts as native.
  if (buffer.size() >= 3 && buffer[0] == 0 && buffer[1] == 3 && (buffer[2] == ' ' || buffer[2] == '!')) {
    formatKind = kind = formatkind::kNative;
    return 1;
  }
  // Only the first 120 bytes are searched, in a lower-case copy, so the markers match in any
  // letter case.
  std::string text(buffer.substr(0, std::min(buffer.size(), kClassifyBytes)));
  for (char& c : text) c = lower(c);
  if (text.find("<!doctype") != std::string::npos) {
    const std::size_t gt = text.find('>');
    // The declaration is cut off up to the first '>', so its own wording cannot match the section
    // marker. Without a '>' in these bytes nothing is left to search, and the text is not taken as
    // structured.
    text.erase(0, gt == std::string::npos ? text.size() : gt + 1);
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    text.erase(0, start == std::string::npos ? text.size() : start);
  }
  if (text.find("sect id=") != std::string::npos) {
    formatKind = kind = formatkind::kStructured;
  } else if (buffer.size() >= 5 && containsNoCase(buffer.substr(0, 5), "{\\rtf")) {
    formatKind = kind = formatkind::kRtf;
  }
  // The result is 1 for every buffer, recognised or not; what was found is told by kind and
  // formatKind alone.
  return 1;
}

// Input under 16 bytes gives 0 and kind "other", and leaves formatKind at its earlier value.
int HDRUtils::checkBuffer(std::string_view buffer, std::int32_t& kind) {
  kind = formatkind::kOther;
  if (buffer.size() < kMinClassified) return 0;
  return chkSectionFormat(buffer, kind);
}

// ---- Loading ----

int HDRUtils::loadHeaderFromFile(const std::string& path) {
  std::string head;
  if (files::readWholeFile(path, head, kHeadBytes) != 0) return 0;
  if (head.size() < kMinClassified) return 0;
  // The path goes along with the head bytes because a structured file is handed to the parser by
  // path, while native text is parsed from the head alone.
  return loadHeader(&path, head, formatkind::kOther);
}

// A kind other than kOther is taken as already classified and is not checked again. The result 1
// does not mean a header was read: RTF and unrecognised text also return 1, with nothing filled
// in, so callers must look at loaded.
int HDRUtils::loadHeader(const std::string* path, std::string_view buffer, std::int32_t kind, bool join) {
  if (kind == formatkind::kOther) {
    chkSectionFormat(buffer, kind);
  } else {
    formatKind = kind;
  }
  if (kind == formatkind::kNative) {
    if (itemCount_ == 0) {
      if (layoutNumber == 0) layoutNumber = 1;
      buildHeaderGrid(nullptr);
    }
    return parseNativeHeader(buffer, join);
  }
  if (kind == formatkind::kStructured) {
    StructuredHeaderSource& source = structured_ ? *structured_ : applicationHeaderSource();
    SGMLSectionHeader h;
    const int rc = path ? source.readFileHeader(*path, h) : source.readBufferHeader(buffer, h);
    // A header the parser could not read is no header.
    if (rc != 0) return 0;
    fillFromStructuredHeader(h);
  }
  return 1;
}

// Language 0 pairs the English title with the family title for 0, language 1 the French title with
// the one for 1. Any other value shows both titles instead, French in item 1 and English in item
// 3. Item 2 stays empty, and the page text is fixed because this source supplies none.
void HDRUtils::fillFromStructuredHeader(const SGMLSectionHeader& h) {
  data.clear();
  if (headerLanguage == 0) {
    data.setItem1Text(joinedFamilyTitle(0));
    data.setItem3Text(h.englishTitle);
  } else if (headerLanguage == 1) {
    data.setItem1Text(joinedFamilyTitle(1));
    data.setItem3Text(h.frenchTitle);
  } else {
    data.setItem1Text(h.frenchTitle);
    data.setItem3Text(h.englishTitle);
  }
  data.setItem4Text(h.number);
  data.setItem5Text("Page 1");
  data.setItem6Text(h.date);
  loaded = 1;
}

int HDRUtils::parseNativeHeader(std::string_view buf, bool join) {
  // A fresh parse: nothing of an earlier text's header stays.
  lineTable.clear();
  parse = HeaderParseRecord{};
  blockBegin = blockEnd = 0;
  int width = 0;
  // The header's width is the greater right edge of items 2 and 3: columns 55 and 72 in built-in
  // layout 1 give 72.
  if (itemCount_ >= 2) width = std::max(width, static_cast<int>(itemTable[1].lastColumn));
  if (itemCount_ >= 3) width = std::max(width, static_cast<int>(itemTable[2].lastColumn));
  lineTable.width = static_cast<std::uint16_t>(width);
  // The lowest line that any usable item reaches, 3 in both built-in layouts. Blank lines up to
  // that height count as header lines; beyond it a blank line can end the header.
  int tallest = 0;
  for (int i = 1; i <= itemCount_; ++i)
    if (itemUsable(i))
      tallest = std::max(tallest, static_cast<int>(itemTable[static_cast<std::size_t>(i - 1)].lastLine));

  // Header lines can be as long as the header is wide: the "99 bytes" reach is
  // widened to the header width + 3 where that is more.
  const std::size_t wide = std::max<std::size_t>(kLineSearch, static_cast<std::size_t>(width) + 3);
  std::size_t pos = 0;
  std::size_t topRuleBegin = 0;
  int lineNo = 0;
  int first = 0;
  // Skips what may stand before the header: a format line, one or more non-header lines and a top
  // rule, each allowed only within the first two or three lines. The first line that is none of
  // these stops the loop with pos still at its start, so the next loop reads it again as header
  // text.
  while (first == 0) {
    ++lineNo;
    if (lineNo > 6) return 0;
    // Three bytes beyond the width make room for the control byte, CR and LF: 72 columns need 75
    // bytes.
    const std::size_t limit = lineNo == 2 ? static_cast<std::size_t>(width) + 3 : kLineSearch;
    RawLine l;
    if (!lineAt(buf, pos, limit, l) && !lineAt(buf, pos, wide, l)) return 0;
    if (lineNo == 1 && l.control == 0 && !l.text.empty() && l.text[0] == 3) {
      parse.formatLine = 1;
      pos = l.end;
      continue;
    }
    // Before a top rule, a line of control 0 is passed over when its second text character is '-'
    // or the word "Section" is absent. Once the rule has been seen this test is off, so a header
    // line below it need not contain that word.
    if (lineNo <= 2 && !parse.topRule && l.control == 0 &&
        ((l.text.size() > 1 && l.text[1] == '-') || !containsNoCase(l.text, "Section"))) {
      parse.nonHeaderFirstLine = 1;
      pos = l.end;
      continue;
    }
    if (lineNo <= 3 && !parse.topRule && isRule(l)) {
      parse.topRule = 1;
      topRuleControl_ = l.control;
      topRuleBegin = l.begin;
      pos = l.end;
      continue;
    }
    first = lineNo;
  }
  // The block takes in its top rule, but not a format line or other lines skipped before it.
  blockBegin = parse.topRule ? topRuleBegin : pos;

  int count = 0;
  for (;;) {
    RawLine l;
    if (!lineAt(buf, pos, wide, l)) break;
    if (isRule(l)) {
      parse.bottomRule = 1;
      bottomRuleControl_ = l.control;
      pos = l.end;
      break;
    }
    // Only a working copy is blanked, and it is cut to the grid's width. An attribute line keeps
    // its real marks, since it is stored from l.text below.
    std::string blanked = blankMarks(l.text.substr(0, std::min<std::size_t>(l.text.size(), kHeaderColumns)));
    const bool empty = allBlank(blanked);
    // Control values from 64 up mark attribute lines, but such a line with real text left after
    // blanking still counts as a text line. One with marks alone belongs to the text line above
    // it; before any text line it is dropped.
    if (l.control < 64 || !empty) {
      // Ten text lines end the header.
      if (count >= kHeaderLines) break;
      // With tallest at 3, a blank second line is kept as a header line, while a blank line after
      // the third ends the header. Breaking here leaves pos in front of that line, so it stays
      // outside the block.
      if (count >= tallest && l.control == 0 && empty) break;
      // A leading 176 only keeps leading blanks alive in the native format.
      if (!blanked.empty() && blanked[0] == kBlank176) blanked[0] = ' ';
      lineTable.line[static_cast<std::size_t>(count)].text = std::string(trimRight(blanked));
      ++count;
    } else if (count > 0) {
      HeaderLine& owner = lineTable.line[static_cast<std::size_t>(count - 1)];
      owner.hasAttributes = 1;
      owner.attrControl = l.control;
      owner.attr = std::string(trimRight(l.text.substr(0, std::min<std::size_t>(l.text.size(), kHeaderColumns))));
    }
    pos = l.end;
  }
  // Past the bottom rule if there was one, otherwise at the first line that is not part of the
  // header.
  blockEnd = pos;
  parse.firstHeaderLine = first;
  parse.lineCount = count;
  if (count == 0) return 0;

  // The block's size as found, which a rebuild of the header lays out again.
  parsedLineCount = count;
  parsedWidth = width;
  // A header taller than three lines shares the extra lines out among its items.
  if (count > 3) {
    // Must run before the fitting, which looks for blank columns on each item's own lines. The
    // grid is redrawn here because refitItems redraws it only when it moves a column edge.
    reassignLines(count);
    grid.build(itemTable, itemCount_);
  }
  // The items fitted to the lines found, then their texts taken out.
  refitItems(count);
  extractItems(count, join);
  loaded = 1;
  return 1;
}

// Lays out lines that are already in lineTable, without searching a buffer for them. The line
// count is clamped to the grid, and unlike parseNativeHeader this does not share extra lines out
// among the items.
int HDRUtils::layoutHeaderFields(int lines) {
  lines = std::clamp(lines, 0, kHeaderLines);
  if (itemCount_ == 0) {
    if (layoutNumber == 0) layoutNumber = 1;
    buildHeaderGrid(nullptr);
  }
  for (auto& l : lineTable.line)
    if (l.text.size() > kHeaderColumns) l.text.resize(kHeaderColumns);
  parsedLineCount = lines;
  refitItems(lines);
  extractItems(lines, false);
  loaded = 1;
  return 1;
}

void HDRUtils::reassignLines(int count) {
  auto it = [this](int i) -> HeaderLayoutItem& { return itemTable[static_cast<std::size_t>(i - 1)]; };
  auto text = [this](int k) -> std::string_view { return lineTable.line[static_cast<std::size_t>(k - 1)].text; };
  auto lines = [&](int i, int a, int b) {
    it(i).firstLine = static_cast<std::uint8_t>(a);
    // The last line is never put above the first, so an item keeps at least one line.
    it(i).lastLine = static_cast<std::uint8_t>(std::max(a, b));
  };
  if (layoutNumber == 2) {
    if (itemCount_ < 6) return;
    int page = 0;
    for (int k = 3; k <= count && !page; ++k)
      if (isPageLine(text(k))) page = k;
    const int start = page ? page : count;
    lines(4, start, count);
    lines(6, start, count);
    lines(1, std::min<int>(it(1).firstLine, start - 1), start - 1);
    lines(2, std::min<int>(it(2).firstLine, start - 1), start - 1);
    return;
  }
  if (itemCount_ < 5) return;
  lines(1, 1, count);
  lines(2, 1, count);
  int page = 0;
  for (int k = 2; k < count && !page; ++k)
    if (isPageLine(text(k))) page = k;
  const int pageStart = page ? page : 2;
  lines(3, 1, pageStart - 1);
  int date = 0;
  for (int k = pageStart + 1; k <= count && !date; ++k)
    if (isDateLine(text(k))) date = k;
  // Without a date line item 5 gets the last line. Either way it starts below pageStart, so item 4
  // keeps at least one line.
  const int dateStart = date ? date : count;
  lines(4, pageStart, dateStart - 1);
  lines(5, dateStart, count);
}

// Moves column edges to where the text really breaks. An item fits when the columns just outside
// it are blank on all its lines and left-justified text starts in its first column. A misfit
// shifts the shared edge to a nearby blank column; if nothing is out of place, spare blank columns
// are handed to the items instead.
void HDRUtils::refitItems(int count) {
  const int kind = layoutNumber == 2 ? 2 : 1;
  auto at = [this](int k, int c) -> char {
    const std::string& t = lineTable.line[static_cast<std::size_t>(k - 1)].text;
    // A column past the end of a stored line reads as a blank, since trailing blanks were trimmed
    // when the line was stored.
    return (c >= 1 && static_cast<std::size_t>(c) <= t.size()) ? t[static_cast<std::size_t>(c - 1)] : ' ';
  };
  auto item = [this](int i) -> HeaderLayoutItem& { return itemTable[static_cast<std::size_t>(i - 1)]; };
  auto lastLineOf = [&](int i) { return std::min<int>(item(i).lastLine, count); };
  auto blankColumn = [&](int i, int c) {
    for (int k = item(i).firstLine; k <= lastLineOf(i); ++k)
      if (!isBlank(at(k, c))) return false;
    return true;
  };
  // Items tied to i with a gap (a tie without gap has no blank to find).
  auto followers = [&](int i) {
    std::vector<int> out;
    for (int j = 1; j <= itemCount_; ++j)
      if (itemUsable(j) && tiedTo(kind, j) == i) out.push_back(j);
    return out;
  };
  // A left-justified item's text starts in its first column on every line it uses.
  auto leadingBlank = [&](int i) {
    const HeaderLayoutItem& x = item(i);
    // Right-justified items are exempt, as blanks before their text are normal.
    if (x.justification == 3) return false;
    for (int k = x.firstLine; k <= lastLineOf(i); ++k) {
      bool empty = true;
      for (int c = x.firstColumn; c <= x.lastColumn && empty; ++c) empty = isBlank(at(k, c));
      if (!empty && isBlank(at(k, x.firstColumn))) return true;
    }
    return false;
  };
  auto leftFits = [&](int i) {
    const HeaderLayoutItem& x = item(i);
    if (leadingBlank(i)) return false;
    // No blank is looked for to the left of column 1, nor where the item is tied to its neighbour
    // with gap 0 and so touches it.
    if (x.firstColumn <= 1 || (tiedTo(kind, i) != 0 && x.gap == 0)) return true;
    return blankColumn(i, x.firstColumn - 1);
  };
  // Two columns blank on all of the item's lines within two columns of a boundary.
  auto doubleBlankNear = [&](int i, int boundary) {
    // Tests the four pairs starting from boundary - 2 to boundary + 1: for boundary 25 these are
    // 23-24, 24-25, 25-26 and 26-27.
    for (int c = boundary - 2; c < boundary + 2; ++c) {
      if (c >= 1 && c + 1 <= kHeaderColumns && blankColumn(i, c) && blankColumn(i, c + 1)) return true;
    }
    return false;
  };
  auto rightFits = [&](int i) {
    const HeaderLayoutItem& x = item(i);
    if (x.lastColumn >= kHeaderColumns) return true;
    for (int j : followers(i))
      if (item(j).gap == 0) return true;
    return blankColumn(i, x.lastColumn + 1);
  };

  std::vector<int> order;
  for (int i = 1; i <= itemCount_; ++i)
    if (itemUsable(i) && item(i).firstLine <= count) order.push_back(i);
  // Going from left to right means an edge moved for one item is already in place when the item to
  // its right is tested. Items with the same first column keep their number order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return item(a).firstColumn < item(b).firstColumn; });

  constexpr int kReach = 20;
  bool moved = false;
  bool allFit = true;
  bool doubleBlanks = false;
  for (int i : order) {
    HeaderLayoutItem& x = item(i);
    // Judged before this item is moved, so any misfit, even one repaired below, rules out the
    // spreading of letters at the end.
    allFit = allFit && leftFits(i) && rightFits(i);
    doubleBlanks = doubleBlanks || doubleBlankNear(i, x.firstColumn) || doubleBlankNear(i, x.lastColumn);
    if (!rightFits(i)) {
      // The nearest column to the right that is blank on all of the item's lines ends it.
      const int limit = std::min(kHeaderColumns, x.lastColumn + kReach);
      // Example in layout 1: item 1 ends at 25 and its text runs to 27. Column 28 is the first
      // blank one, so item 1 now ends at 27 and item 2, with gap 1, starts at 29.
      for (int c = x.lastColumn + 1; c <= limit; ++c) {
        if (!blankColumn(i, c)) continue;
        const int newLast = c - 1;
        bool room = true;
        // Each item tied to this one must keep at least one column. The search stops at the first
        // blank column that fails this, because a column further right would leave even less.
        for (int j : followers(i)) room = room && newLast + item(j).gap + 1 <= item(j).lastColumn;
        if (!room) break;
        x.lastColumn = static_cast<std::uint8_t>(newLast);
        for (int j : followers(i)) item(j).firstColumn = static_cast<std::uint8_t>(newLast + item(j).gap + 1);
        moved = true;
        break;
      }
    }
    if (!leftFits(i)) {
      const int left = tiedTo(kind, i);
      // Example in layout 1: item 3 starts at 57 but its text begins at 55. Column 54 is blank, so
      // item 3 starts at 55 and item 2, one gap column away, ends at 53. The search stops at
      // column 3, and it gives up if the left neighbour would lose its last column.
      for (int c = x.firstColumn - 1; c >= 3; --c) {
        if (!blankColumn(i, c)) continue;
        const int newFirst = c + 1;
        if (left != 0 && itemUsable(left)) {
          const int newLast = newFirst - x.gap - 1;
          if (newLast < item(left).firstColumn) break;
          item(left).lastColumn = static_cast<std::uint8_t>(newLast);
        }
        x.firstColumn = static_cast<std::uint8_t>(newFirst);
        moved = true;
        break;
      }
    }
  }
  // The grid still shows the old rectangles, and extractItems goes by the grid, not by itemTable.
  if (moved) grid.build(itemTable, itemCount_);
  if (!allFit || !doubleBlanks) return;
  // Every item fits with room to spare: its letter takes the blank columns up to the next
  // item, and blanks past the last item are no part of any line.
  int rightEdge = 0;
  for (int i : order) rightEdge = std::max<int>(rightEdge, item(i).lastColumn);
  for (int i : order) {
    const HeaderLayoutItem& x = item(i);
    const char letter = static_cast<char>('A' + i - 1);
    for (int k = x.firstLine; k <= lastLineOf(i); ++k) {
      // Stops at the first cell that belongs to another item or holds text, so a letter spreads
      // over unowned blank cells only. Nothing is spread past the rightmost item's edge.
      for (int c = x.lastColumn + 1; c <= rightEdge && grid.cell(k, c) == ' ' && isBlank(at(k, c)); ++c)
        grid.setCell(k, c, letter);
    }
  }
  for (int k = 1; k <= count; ++k) {
    std::string& t = lineTable.line[static_cast<std::size_t>(k - 1)].text;
    while (!t.empty() && isBlank(t.back())) t.pop_back();
  }
}

// Collects each item's characters by its letter in the grid, line by line, so both moved edges and
// spread letters count. The earlier data is cleared first, and an item that is not usable leaves
// its data item empty.
void HDRUtils::extractItems(int count, bool join) {
  data.clear();
  for (int i = 1; i <= itemCount_ && i <= 6; ++i) {
    if (!itemUsable(i)) continue;
    const char letter = static_cast<char>('A' + i - 1);
    std::string text;
    bool firstPiece = true;
    for (int k = 1; k <= count; ++k) {
      const std::string& line = lineTable.line[static_cast<std::size_t>(k - 1)].text;
      std::string piece;
      bool inItem = false;
      for (int c = 1; c <= kHeaderColumns; ++c) {
        if (grid.cell(k, c) != letter) continue;
        inItem = true;
        piece += static_cast<std::size_t>(c) <= line.size() ? line[static_cast<std::size_t>(c - 1)] : ' ';
      }
      // A line on which the item has no cell adds no piece and no separator, unlike a line where
      // its cells are blank.
      if (!inItem) continue;
      const std::size_t b = piece.find_first_not_of(" \xB0");
      piece = b == std::string::npos ? std::string() : piece.substr(b, piece.find_last_not_of(" \xB0") - b + 1);
      // With join, each line of the item keeps its place: pieces "A", "" and "C" give A, two
      // separators, C. Without join the empty piece is dropped and the result is "A C".
      if (join) {
        if (!firstPiece) text += kSeparator;
        text += piece;
      } else if (!piece.empty()) {
        if (!text.empty()) text += ' ';
        text += piece;
      }
      firstPiece = false;
    }
    if (join)
      while (!text.empty() && text.back() == kSeparator) text.pop_back();
    // Layout and data numbering differ: layout item 3 fills data item 4, and layout item 6 fills
    // data item 2.
    data.setItemText(kDataItem[i - 1], text);
  }
}

// Data item 4 comes from layout item 3 in native text and from the parsed number in structured
// text. Before a successful load the result is empty.
std::string_view HDRUtils::findSectionNumberText() const {
  if (!loaded) return {};
  return section_number::findSectionNumberText(data.item(4));
}

namespace {

// "PART" or "PARTIE", blanks, a digit: the first heading of a section's body.
bool isPartHeading(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  for (std::string_view word : {std::string_view("PARTIE"), std::string_view("PART")}) {
    if (line.size() <= word.size() || !containsNoCase(line.substr(0, word.size()), word)) continue;
    std::size_t p = word.size();
    // The word must be followed by a blank and then a digit: "PART 1" is a heading, while
    // "PARTITION 1" and "PART A" are not.
    if (!isBlank(line[p])) continue;
    while (p < line.size() && isBlank(line[p])) ++p;
    if (p < line.size() && isDigit(line[p])) return true;
  }
  return false;
}

// A word findSectionNumberText takes for a number: a digit, or a capital A-G or Z, then
// a digit.
bool namesNumber(std::string_view number) {
  if (number.size() < 2 || !isDigit(number[1])) return false;
  const char c = number[0];
  return isDigit(c) || (c >= 'A' && c <= 'G') || c == 'Z';
}

}  // namespace

// A stricter test than loaded, which is set for any block with at least one line. The block must
// also come from native text, carry a section number and contain no part heading, which would mean
// that body text was taken for header lines.
bool HDRUtils::readBlockIsHeader() const {
  if (!loaded || formatKind != formatkind::kNative || parse.lineCount <= 0 || blockEnd <= blockBegin) return false;
  if (!namesNumber(findSectionNumberText())) return false;
  for (int k = 1; k <= parse.lineCount && k <= kHeaderLines; ++k)
    if (isPartHeading(lineTable.line[static_cast<std::size_t>(k - 1)].text)) return false;
  return true;
}

// ---- Section descriptions ----

int readSectionHeaderIntoDescription(HDRUtils& h, SectionDescription& d) {
  // Returning before the first write leaves the description unchanged when no header was loaded,
  // as with RTF text.
  if (!h.loaded) return 0;
  const std::string_view number = h.findSectionNumberText();
  // A number item that names no number (blanks or brackets of a blank form) must not
  // renumber the section: the number stays as it was.
  const bool named = std::any_of(number.begin(), number.end(),
                                 [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  // Numbers of up to five characters take the short form; longer ones are parsed in full.
  if (named && number.size() <= 5) {
    section_number::setShortNumber(d, number);
  } else if (named) {
    section_number::parseNumber(d, number);
    // A second sub-number at characters 12-13 ("NN NN NN.nn.mm").
    if (number.size() > 12 && number[11] != 0 && isDigit(number[12])) {
      // In "07 21 00.13.45" characters 12 and 13 are "45", so value is 45 and suffix2 becomes 0x80
      // | 45 = 0xAD. Two digits reach 99 at most, which fits the seven bits below the marker bit.
      int value = number[12] - '0';
      if (number.size() > 13 && isDigit(number[13])) value = value * 10 + (number[13] - '0');
      d.suffix2 = static_cast<std::uint8_t>(0x80 | (value & 0x7F));
    }
  }
  // The entry's text at 64 is the header's date, whatever the number item held.
  d.dateText.assign(h.data.item(6));
  static const ANSI_OEM_Cnvrt convert;
  std::string title = h.data.item(3);
  // The title is converted from the OEM to the ANSI code page one character at a time, so its
  // length does not change.
  for (char& c : title) c = convert.toAnsi(c);
  d.setTitle(title);
  return 1;
}

namespace {

// The order matters: resetHeaderGrid draws a built-in layout from layoutNumber, and
// buildHeaderGrid then replaces it with the caller's. The number is reduced to 1 or 2 because
// later steps test it for being exactly 2.
int readInto(HDRUtils& h, int flag, const HeaderLayout& layout) {
  h.headerLanguage = flag;
  h.layoutNumber = layout.layout > 1 ? 2 : 1;
  h.resetHeaderGrid();
  h.buildHeaderGrid(&layout);
  return 0;
}

}  // namespace

// Each call works on its own HDRUtils, so nothing carries over between files. A result of 0 means
// that no header was read and d is unchanged.
int ZEQPIO::readSectionHeaderFromFile(int flag, const std::string& path, const HeaderLayout& layout,
                                      SectionDescription& d) {
  HDRUtils h;
  readInto(h, flag, layout);
  if (h.loadHeaderFromFile(path) != 1) return 0;
  return readSectionHeaderIntoDescription(h, d);
}

int ZEQPIO::readSectionHeaderFromBuffer(int flag, std::string_view text, const HeaderLayout& layout,
                                        SectionDescription& d) {
  HDRUtils h;
  readInto(h, flag, layout);
  std::int32_t kind = formatkind::kOther;
  if (h.checkBuffer(text, kind) != 1) return 0;
  // The null path makes a structured section be parsed from the buffer. The kind found by
  // checkBuffer is passed on, so recognised text is not classified a second time.
  if (h.loadHeader(nullptr, text, kind) != 1) return 0;
  return readSectionHeaderIntoDescription(h, d);
}

}  // namespace zeq
