#include "model/sgml_parser.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_map>

#include "model/inline_elements.hpp"
#include "model/list_elements.hpp"
#include "model/major_elements.hpp"
#include "model/model_trace.hpp"
#include "model/tag_names.hpp"
#include "model/tag_tree.hpp"
#include "platform/files/file.hpp"

namespace zeq {

namespace {

constexpr std::size_t npos = std::string_view::npos;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// ---- Tag names ----

// An 8-character cell as one number, for the look-up below.
std::uint64_t cellKey(const char* cell) {
  std::uint64_t key = 0;
  std::memcpy(&key, cell, kTagNameWidth);
  return key;
}

// The cell key with its lower-case ASCII letters upper-cased, all eight at once: with its
// top bit cleared, adding 0x80 - 'a' (or 0x80 - '{') to a byte sets the top bit exactly
// from 'a' (from '{') on, no sum carries into the next byte, and 0x20 comes off the bytes
// found.
std::uint64_t upperCellKey(std::uint64_t key) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const std::uint64_t low = key & ~kHigh;
  const std::uint64_t fromA = low + kOnes * (0x80 - 'a');
  const std::uint64_t pastZ = low + kOnes * (0x80 - ('z' + 1));
  return key - ((fromA & ~pastZ & ~key & kHigh) >> 2);
}

// What a token's upper-cased, blank-padded cell stands for: the index of the first cell
// of the tag-name table equal to it (-1 when none) and whether the empty-element list
// holds it. Built once from both tables into an open-addressed table with room to
// spare, so that every token costs a multiply and one or two probes.
struct TagCell {
  int id = -1;
  bool empty = false;
};

class TagCellTable {
 public:
  static constexpr std::size_t kSlots = 1024;  // a power of two, over four times the cells
  static_assert(kSlots >= 4 * static_cast<std::size_t>(kTagNameCount + kEmptyElementCount));

  // The entry of `key`, made (id -1, not empty) when it is not in the table yet.
  TagCell& entry(std::uint64_t key) {
    std::size_t slot = slotOf(key);
    while (used_[slot] && keys_[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (!used_[slot]) {
      used_[slot] = true;
      keys_[slot] = key;
    }
    return cells_[slot];
  }
  TagCell find(std::uint64_t key) const {
    for (std::size_t slot = slotOf(key); used_[slot]; slot = (slot + 1) & (kSlots - 1))
      if (keys_[slot] == key) return cells_[slot];
    return TagCell{};
  }

 private:
  static std::size_t slotOf(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 54);  // the top 10 bits
  }
  static_assert(kSlots == std::size_t{1} << 10);

  std::array<std::uint64_t, kSlots> keys_{};
  std::array<TagCell, kSlots> cells_{};
  std::array<bool, kSlots> used_{};
};

const TagCellTable& tagCells() {
  static const TagCellTable cells = [] {
    TagCellTable table;
    const auto upperCell = [](std::string_view names, std::size_t cell) {
      std::array<char, kTagNameWidth> upper;
      upper.fill(' ');
      for (std::size_t i = 0; i < kTagNameWidth && cell * kTagNameWidth + i < names.size(); ++i)
        upper[i] = upperAscii(names[cell * kTagNameWidth + i]);
      return cellKey(upper.data());
    };
    for (std::size_t cell = 0; cell < static_cast<std::size_t>(kTagNameCount); ++cell) {
      TagCell& entry = table.entry(upperCell(kTagNameTable, cell));
      if (entry.id < 0) entry.id = static_cast<int>(cell);
    }
    for (std::size_t cell = 0; cell < static_cast<std::size_t>(kEmptyElementCount); ++cell)
      table.entry(upperCell(kEmptyElementList, cell)).empty = true;
    return table;
  }();
  return cells;
}

// ---- Character entities ----

struct CharacterEntity {
  std::string_view name;  // at most 6 characters
  std::uint8_t byte;
};

constexpr std::size_t kEntityNameWidth = 6;

// Names compare with case and the first entry of a name wins (pound is '#', divide '/';
// their later entries are never reached).
constexpr CharacterEntity kCharacterEntities[] = {
    {"sect", 0x15},   {"excl", 0x21},   {"quot", 0x22},   {"pound", 0x23},  {"dollar", 0x24}, {"percnt", 0x25},
    {"amp", 0x26},    {"apos", 0x27},   {"lpar", 0x28},   {"rpar", 0x29},   {"ast", 0x2A},    {"plus", 0x2B},
    {"comma", 0x2C},  {"hyphen", 0x2D}, {"period", 0x2E}, {"divide", 0x2F}, {"colon", 0x3A},  {"semi", 0x3B},
    {"lt", 0x3C},     {"equals", 0x3D}, {"gt", 0x3E},     {"quest", 0x3F},  {"commat", 0x40}, {"Ccedil", 0x80},
    {"uuml", 0x81},   {"eacute", 0x82}, {"acirc", 0x83},  {"auml", 0x84},   {"agrave", 0x85}, {"aring", 0x86},
    {"ccedil", 0x87}, {"ecirc", 0x88},  {"euml", 0x89},   {"egrave", 0x8A}, {"iuml", 0x8B},   {"icirc", 0x8C},
    {"igrave", 0x8D}, {"Auml", 0x8E},   {"Aring", 0x8F},  {"Icirc", 0x49},  {"Acirc", 0x41},  {"Eacute", 0x90},
    {"aelig", 0x91},  {"AElig", 0x92},  {"ocirc", 0x93},  {"ouml", 0x94},   {"ograve", 0x95}, {"ucirc", 0x96},
    {"ugrave", 0x97}, {"yuml", 0x98},   {"Ouml", 0x99},   {"Uuml", 0x9A},   {"cent", 0x9B},   {"pound", 0x9C},
    {"yen", 0x9D},    {"Agrave", 0x41}, {"Ecirc", 0x45},  {"acircu", 0x83}, {"ecircu", 0x88}, {"icircu", 0x8C},
    {"ocircu", 0x93}, {"ucircu", 0x96}, {"Egrave", 0x45}, {"Ocirc", 0x4F},  {"Ucirc", 0x55},  {"Euml", 0x45},
    {"Iuml", 0x49},   {"aacute", 0xA0}, {"iacute", 0xA1}, {"oacute", 0xA2}, {"uacute", 0xA3}, {"ntilde", 0xA4},
    {"Ntilde", 0xA5}, {"abar", 0xA6},   {"obar", 0xA7},   {"iquest", 0xA8}, {"oelig", 0xA9},  {"SPR170", 0xAA},
    {"half", 0xAB},   {"frac12", 0xAB}, {"frac14", 0xAC}, {"iexcl", 0xAD},  {"laquo", 0xAE},  {"raquo", 0xAF},
    {"yacute", 0x79}, {"nbsp", 0xB0},   {"RSERV1", 0xB1}, {"RSERV3", 0xB2}, {"verbar", 0xB3}, {"ldquo", 0x22},
    {"rdquo", 0x22},  {"puncsp", 0x20}, {"mdash", 0x2D},  {"ndash", 0x2D},  {"lt", 0x3C},     {"gt", 0x3E},
    {"times", 0x78},  {"lsquo", 0x27},  {"rsquo", 0x27},  {"amp", 0x26},    {"SPR190", 0x3F}, {"rceil", 0xBF},
    {"lfloor", 0xC0}, {"SPR193", 0xC1}, {"SPR194", 0xC2}, {"SPR195", 0xC3}, {"horbar", 0xC4}, {"RSERV4", 0xC5},
    {"SPR198", 0xC6}, {"SPR199", 0xC7}, {"SPR200", 0xC8}, {"SPR201", 0xC9}, {"SPR202", 0xCA}, {"SPR203", 0xCB},
    {"SPR204", 0xCC}, {"SPR205", 0xCD}, {"lambda", 0xCE}, {"nu", 0xCF},     {"Agr", 0xD0},    {"gamma", 0xD1},
    {"Delta", 0xD2},  {"epsi", 0xD3},   {"epsiv", 0xD4},  {"zeta", 0xD5},   {"eta", 0xD6},    {"iota", 0xD7},
    {"kappa", 0xD8},  {"rfloor", 0xD9}, {"lceil", 0xDA},  {"xi", 0xDB},     {"rho", 0xDC},    {"phiv", 0xDD},
    {"psi", 0xDE},    {"omega", 0xDF},  {"alpha", 0xE0},  {"beta", 0xE1},   {"Gamma", 0xE2},  {"pi", 0xE3},
    {"Sigma", 0xE4},  {"sigma", 0xE5},  {"mu", 0xE6},     {"tau", 0xE7},    {"Phi", 0xE8},    {"thetas", 0xE9},
    {"Omega", 0xEA},  {"delta", 0xEB},  {"infin", 0xEC},  {"phis", 0xED},   {"micro", 0xE6},  {"oslash", 0xED},
    {"isin", 0xEE},   {"cap", 0xEF},    {"equiv", 0xF0},  {"plusmn", 0xF1}, {"ge", 0xF2},     {"le", 0xF3},
    {"int", 0xF4},    {"copy", 0xF5},   {"divide", 0xF6}, {"ap", 0xF7},     {"deg", 0xF8},    {"ordm", 0xF8},
    {"bull", 0xF9},   {"dot", 0xFA},    {"radic", 0xFB},  {"sup3", 0xFC},   {"sup2", 0xFD},   {"marker", 0xFE},
};
static_assert(std::size(kCharacterEntities) == 168);

// A reference names 2 to 8 characters between '&' and ';'.
constexpr std::size_t kMinEntityName = 2;
constexpr std::size_t kMaxEntityName = 8;

constexpr std::uint8_t kPilcrowPad = text_char::kPilcrowPad;
constexpr std::uint8_t kHardSpace = text_char::kHardSpace;

// ---- Section selection ----

std::string withoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// Lettered numbers sort among the numeric ones: A-E become 51-55 and G 56 in place of
// their first two characters (F has no place).
std::string mappedNumber(std::string number) {
  static constexpr std::string_view kLetters = "ABCDEG";
  if (number.empty()) return number;
  const std::size_t at = kLetters.find(number[0]);
  if (at == npos) return number;
  const char replacement[2] = {'5', static_cast<char>('1' + at)};
  number.replace(0, std::min<std::size_t>(2, number.size()), replacement, 2);
  return number;
}

std::string boundedRangeNumber(std::string_view number) {
  if (number.size() > SectionNumberRange::kNumberLength) {
    traceLine(traceFormat("SGMLParser::addSectionRange: number '%.*s' cut to %zu characters.",
                          static_cast<int>(std::min<std::size_t>(number.size(), 64)), number.data(),
                          SectionNumberRange::kNumberLength));
    number = number.substr(0, SectionNumberRange::kNumberLength);
  }
  return std::string(number);
}

// ---- Approval calendar ----

struct CalendarRow {
  std::string_view from;  // first 7 characters of a date, inclusive
  std::string_view to;
  const char* text;  // printf format of the traced line, with the date
  std::string_view quarterEnd;
};

constexpr CalendarRow kCalendar[] = {
    {"2006-01", "2006-03", "2006-01: approved on %s", "2006-03-31"},
    {"2006-04", "2006-06", "2006-02: approved on %s", "2006-06-30"},
    {"2006-07", "2006-09", "2006-03: approved on %s", "2006-09-30"},
    {"2006-10", "2006-12", "2006-04: approved on %s", "2006-12-31"},
    {"2005-01", "2005-03", "  2005-01: approved on %s", "2005-03-31"},
    {"2005-04", "2005-06", "  2005-02: approved on %s", "2005-06-30"},
    {"2005-07", "2005-09", "  2005-03: approved on %s", "2005-09-30"},
    {"2005-10", "2005-12", "  2005-04: approved on %s", "2005-12-31"},
    {"2004-01", "2004-03", "    2004-01: approved on %s", "2004-03-31"},
    {"2004-04", "2004-06", "    2004-02: approved on %s", "2004-06-30"},
    {"2004-07", "2004-09", "    2004-03: approved on %s", "2004-09-30"},
    {"2004-10", "2004-12", "    2004-04: approved on %s", "2004-12-31"},
    {"2003-11", "2003-12", "      2003-01: approved on %s", "2003-12-31"},
    {"2002-11", "2003-01", "        2002-01: approved on %s", "2002-12-31"},
    {"2001-11", "2002-01", "          2001-01: approved on %s", "2001-12-31"},
    {"2000-11", "2001-01", "          approved on %s", "2000-12-31"},
};
constexpr const char* kOutdatedText = "          outdated on %s";
constexpr std::string_view kCurrentFrom = "2006-09-30";
// The traced calendar line: a field of 20 blanks with the text written from column
// 2 + 4 * index, the whole line bounded by the trace line.
constexpr std::size_t kCalendarField = 20;
constexpr std::size_t kCalendarLineMost = kTraceLineSize - 1;

void traceCalendarLine(const char* format, std::string_view date, int index) {
  const std::string dateText(date);
  const std::string text = traceFormat(format, dateText.c_str());
  const std::size_t column = 2 + 4 * static_cast<std::size_t>(index);
  if (column >= kCalendarLineMost) {
    traceLine(traceFormat("SGMLParser::approvalText: column %zu lies past the line; '%s' not placed.", column,
                          text.c_str()));
    return;
  }
  std::string line(std::max(kCalendarField, column), ' ');
  line.replace(column, text.size(), text);
  const bool cut = line.size() > kCalendarLineMost;
  if (cut) line.resize(kCalendarLineMost);
  traceLine(line);
  if (cut) traceLine(traceFormat("SGMLParser::approvalText: line cut to %zu characters.", kCalendarLineMost));
}

// The drive and folder of a path as written ("C:\specs\", "sub/"), empty when none.
std::string driveAndFolder(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != npos) return std::string(path.substr(0, slash + 1));
  if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
  return {};
}

// Cuts a header field to its length with a trace; the record holds no longer texts.
void boundField(std::string& field, std::size_t length, const char* what) {
  if (field.size() <= length) return;
  traceLine(traceFormat("SGMLParser: section %s '%.*s' cut to %zu characters.", what,
                        static_cast<int>(std::min<std::size_t>(field.size(), 120)), field.data(), length));
  field.resize(length);
}

bool isSectionId(int id) { return id >= 25 && id <= 28; }

}  // namespace

// ---- Tables ----

int lookupTagId(std::string_view name, bool& empty) {
  std::array<char, kTagNameWidth> cell;
  cell.fill(' ');
  std::memcpy(cell.data(), name.data(), std::min(name.size(), kTagNameWidth));
  const TagCell entry = tagCells().find(upperCellKey(cellKey(cell.data())));
  empty = entry.empty;
  if (entry.id >= 0) return entry.id;
  traceLine(traceFormat("WARNING: Tag '%.*s' not found in the tag array.",
                        static_cast<int>(std::min<std::size_t>(name.size(), 200)), name.data()));
  return 0;
}

int lookupCharacterEntity(std::string_view name) {
  // Names compare as blank-padded 6-character cells: the name's first 6 characters, its
  // trailing blanks not counting, against a table name (which has none).
  std::string_view key = name.substr(0, std::min(name.size(), kEntityNameWidth));
  while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
  static const std::unordered_map<std::string_view, std::uint8_t> firstByte = [] {
    std::unordered_map<std::string_view, std::uint8_t> map;
    for (const CharacterEntity& e : kCharacterEntities) map.emplace(e.name, e.byte);
    return map;
  }();
  const auto it = firstByte.find(key);
  return it == firstByte.end() ? -1 : it->second;
}

std::string formatTitleListLine(std::string_view number, std::string_view date, std::string_view title) {
  const std::string_view month = date.substr(0, std::min<std::size_t>(7, date.size()));
  const bool isNew = month >= "2006-07" && month <= "2006-09";
  std::string line = withoutBlanks(number);
  line += "  ";
  line += isNew ? "NEW:" : "    ";
  line += date;
  line += "  ";
  line += title;
  line += '\n';
  return line;
}

// ---- SGMLParser ----

SGMLParser::SGMLParser() : formatter_(attributes_) {}

SGMLParser::~SGMLParser() { tokenizer_.closeInputs(); }

void SGMLParser::OpenFile(const std::string& path) {
  tokenizer_.reset();
  tokenizer_.setInputPath(path);
  fileMode_ = true;
  bufferMode_ = false;
  inputFolder_ = driveAndFolder(path);
  header_.clear();
  statistics_.clear();
  emptySummaries();
}

void SGMLParser::OpenBuffer(InPlaceBuffer text, std::string sourcePath) {
  tokenizer_.reset();
  tokenizer_.setBuffer(text, std::move(sourcePath));
  bufferMode_ = true;
  fileMode_ = false;
  header_.clear();
  statistics_.clear();
  emptySummaries();
}

void SGMLParser::resetParse() {
  rangeCount_ = 0;
  ranges_.fill(SectionNumberRange{});
  titleList_ = nullptr;
  formatter_.reset();
  attributes_.reset();
  sinkOutput_.setBuffer(nullptr);
  store_.clear();
  pool_.resetStringPool();
  // A token pushed back or an end tag owed by the last parse belongs to its input, not to
  // the next one.
  pushback_ = false;
  lastStart_ = false;
  lastId_ = 0;
  lastResult_ = 0;
  emptyState_ = EmptyState::None;
  emptyName_.clear();
  emptyId_ = 0;
  resetListMarkers();
}

int SGMLParser::nextTag(bool& start, int& tagId) {
  if (pushback_) {
    pushback_ = false;
    start = lastStart_;
    tagId = lastId_;
    return lastResult_;
  }

  if (emptyState_ == EmptyState::EndOwed) {
    emptyState_ = EmptyState::ExplicitEndMayFollow;
    if (chart_.on()) chart_.chartCloseTag(emptyName_);
    start = lastStart_ = false;
    tagId = lastId_ = emptyId_;
    return lastResult_ = 1;
  }

  TokenKind kind{};
  std::string name;
  const auto nextNonComment = [&] {
    int got = 0;
    do got = tokenizer_.getTag(kind, name);
    while (got == 1 && kind == TokenKind::Comment);
    return got;
  };
  int got = nextNonComment();
  if (got == 1 && emptyState_ == EmptyState::ExplicitEndMayFollow && kind == TokenKind::EndTag && name == emptyName_) {
    // The explicit end tag of an empty element, written exactly as its start tag was: its
    // end was already returned. Any other spelling is a token of its own.
    got = nextNonComment();
  }
  emptyState_ = EmptyState::None;

  if (got != 1) {
    start = lastStart_ = false;
    tagId = lastId_ = 0;
    return lastResult_ = 0;
  }

  std::string& pending = tokenizer_.pendingText();
  if (store_.text.empty() && pending.find('&') == npos) {
    // Nothing to translate: the text changes hands instead of being copied.
    store_.text.swap(pending);
  } else {
    translateEntities(pending, store_.text);
  }
  tokenizer_.clearPendingText();

  bool empty = false;
  if (kind == TokenKind::StartTag) {
    for (const AttributeSlot& a : tokenizer_.attributes())
      store_.pairs.push_back({pool_.internCountedString(a.name), pool_.internDigitCountedString(a.value)});
    tagId = lookupTagId(name, empty);
    if (chart_.on()) chart_.chartOpenTag(name);
    if (empty) {
      emptyName_ = name;
      emptyId_ = tagId;
      emptyState_ = EmptyState::EndOwed;
    }
    start = true;
  } else {
    tagId = lookupTagId(name, empty);
    if (chart_.on()) chart_.chartCloseTag(name);
    start = false;
  }
  lastStart_ = start;
  lastId_ = tagId;
  return lastResult_ = 1;
}

void SGMLParser::clearPendingText() {
  if (!pushback_) store_.clear();
}

int SGMLParser::translateEntities(std::string_view source, std::string& target) {
  const std::size_t before = target.size();
  std::size_t i = 0;
  while (i < source.size()) {
    const std::size_t amp = source.find('&', i);
    if (amp == npos) {
      target.append(source.substr(i));
      break;
    }
    target.append(source.substr(i, amp - i));
    i = amp;
    std::size_t semi = npos;
    if (amp + 1 < source.size() && source[amp + 1] != ' ' && (amp + 2 >= source.size() || source[amp + 2] != '.')) {
      const std::size_t found = source.find(';', amp + 1);
      if (found != npos && found - amp - 1 >= kMinEntityName && found - amp - 1 <= kMaxEntityName) semi = found;
    }
    if (semi == npos) {
      target += '&';
      ++i;
      continue;
    }
    const std::string_view name = source.substr(amp + 1, semi - amp - 1);
    const int byte = lookupCharacterEntity(name);
    if (byte < 0) {
      const std::string reference(source.substr(amp, semi - amp + 1));
      traceLine(traceFormat("WARNING: System data entity '%s' not defined.", reference.c_str()));
      target += '?';
    } else {
      if (byte == '<' || byte == '>')
        traceLine(traceFormat("NOTE: Found angle bracket entity '%c' may be incorrect.", byte));
      // A hard space may not begin the text: a pad in front keeps it from being trimmed.
      if (byte == kHardSpace && target.empty()) target += static_cast<char>(kPilcrowPad);
      target += static_cast<char>(byte);
    }
    i = semi + 1;
  }
  return static_cast<int>(target.size() - before);
}

int SGMLParser::addSectionRange(int kind, std::string_view low, std::string_view high) {
  if (rangeCount_ >= kRangeSlots) return -1;
  SectionNumberRange& r = ranges_[static_cast<std::size_t>(rangeCount_)];
  r.kind = kind;
  r.low = boundedRangeNumber(low);
  r.high = boundedRangeNumber(high);
  ++rangeCount_;
  return 0;
}

int SGMLParser::isSectionSelected(std::string_view number) const {
  if (rangeCount_ <= 0) return 0;
  const std::string plain = withoutBlanks(number);
  for (int s = 0; s < rangeCount_ && s < kRangeSlots; ++s) {
    const SectionNumberRange& r = ranges_[static_cast<std::size_t>(s)];
    if (r.kind == 0) {
      if (plain == r.low) return 1;
    } else if (r.kind == 1) {
      const std::string mapped = mappedNumber(plain);
      if (r.low <= mapped && mapped <= r.high) return 1;
    }
  }
  return 0;
}

int SGMLParser::approvalText(std::string& result, std::string_view date, int index) {
  result.assign(date);
  const std::string_view month = date.substr(0, std::min<std::size_t>(7, date.size()));
  const char* text = kOutdatedText;
  for (const CalendarRow& row : kCalendar) {
    if (month >= row.from && month <= row.to) {
      text = row.text;
      result.assign(row.quarterEnd);
      break;
    }
  }
  if (index >= 0) traceCalendarLine(text, date, index);
  return result >= kCurrentFrom ? 1 : 0;
}

void SGMLParser::boundHeader() {
  boundField(header_.englishTitle, SGMLSectionHeader::kTitleLength, "English title");
  boundField(header_.frenchTitle, SGMLSectionHeader::kTitleLength, "French title");
  boundField(header_.number, SGMLSectionHeader::kNumberLength, "number");
  boundField(header_.id, SGMLSectionHeader::kIdLength, "id");
  boundField(header_.date, SGMLSectionHeader::kDateLength, "date");
}

int SGMLParser::parseHeaderOnly() {
  bool start = false;
  int id = 0;
  while (nextTag(start, id) == 1) {
    if (start && isSectionId(id)) {
      processSection(*this, id, 1, false, header_, 0, printNull_, nullptr);
      boundHeader();
      std::string_view approval;
      if (tokenizer_.findElementText("APRVLDT", approval, kApprovalSearchLimit) == 1) {
        const std::string date(approval.substr(0, std::min(approval.size(), SGMLSectionHeader::kDateLength)));
        approvalText(header_.date, date, -1);
      }
      return 0;
    }
    if (start) {
      // Whatever stands before the section is read whole and dropped.
      Tag skipped(*this, id, nullptr, nullptr);
      pool_.resetStringPool();
    }
    clearPendingText();
  }
  return 0;
}

int SGMLParser::parseDocument(int language, bool dump, int approvalFlag, PrintCallback& sink, ExportEventSink* events) {
  pushback_ = false;
  bool firstStart = true;
  int sectionCount = 0;
  int divisionCount = 0;
  int miniSpecCount = 0;
  int lastMajorId = 0;
  bool afterMiniSpec = false;
  const bool exportSink = sink(sink_letter::kExport, {}, 0, 0, 0) != 0;
  // With no section selected nothing is laid out, and with no tree dump, no trace and no
  // skip count nothing shows what the elements lay out for their output as they are built.
  const ParseSelection* active = activeSelection();
  const bool countsSkips = active != nullptr && active->selection() != 0;
  layoutWanted_ = rangeCount_ > 0 || dump || countsSkips || modelTraceOpen();
  bool start = false;
  int id = 0;
  while (nextTag(start, id) == 1) {
    if (start) {
      if (firstStart) {
        sinkOutput_.resetBraceState();
        firstStart = false;
      }
      if (isSectionId(id)) {
        // A section's own dump file is never written by the full parse.
        processSection(*this, id, ++sectionCount, false, header_, language, sink, events);
        boundHeader();
        lastMajorId = id;
        afterMiniSpec = false;
      } else {
        switch (id) {
          case tag_id::kFront:
          case tag_id::kBackMatter: processFrontMatter(*this, id); break;
          case tag_id::kDivision:
            processDivision(*this, ++divisionCount, dump);
            lastMajorId = id;
            afterMiniSpec = false;
            break;
          case tag_id::kMiniMaster:
          case tag_id::kMiniSpec: {
            const bool miniSpec = id == tag_id::kMiniSpec;
            processMini(*this, miniSpec, id, miniSpec ? ++miniSpecCount : 0, header_, language);
            boundHeader();
            lastMajorId = id;
            afterMiniSpec = miniSpec;
            break;
          }
          case tag_id::kSectcon: {
            SectionContentJob job;
            job.afterMiniSpec = afterMiniSpec;
            job.dump = dump;
            job.selected = isSectionSelected(header_.number) != 0;
            job.approvalFlag = approvalFlag;
            job.lastMajorId = lastMajorId;
            job.number = header_.number;
            job.id = header_.id;
            const std::string& title = language == 1 ? header_.frenchTitle : header_.englishTitle;
            job.title = title.substr(std::min(title.find_first_not_of(' '), title.size()));
            job.language = language;
            std::string date;
            processSectionContent(*this, job, date, sink, events);
            if (dropSummaries_) emptySummaries();
            if (titleList_ != nullptr) *titleList_ += formatTitleListLine(job.number, date, job.title);
            break;
          }
          default: break;  // read on inside it
        }
      }
      if (!pushback_) pool_.resetStringPool();
      if (!flushText()) break;
    } else if (isSectionId(id) && exportSink && events != nullptr) {
      events->event(2, tag_id::kSect, std::nullopt, std::nullopt);
    }
    clearPendingText();
  }
  layoutWanted_ = true;
  return 0;
}

int SGMLParser::ParseFileHeader(std::int64_t startOffset) {
  if (!fileMode_ || bufferMode_) return kParserWrongMode;
  resetParse();
  chart_.chartFree();
  std::unique_ptr<files::File> file;
  openError_.clear();
  if (const int rc = openSgmlSourceFile(tokenizer_.inputPath(), file, &openError_); rc != 0) return rc;
  // The offset is a 16-bit value in the callers' records.
  const std::int64_t offset = ((startOffset % 65536) + 65536) % 65536;
  if (tokenizer_.openFileInput(true, std::move(file), static_cast<std::uint64_t>(offset)) != 1) {
    tokenizer_.closeInputs();
    return kParserInputFailed;
  }
  parseHeaderOnly();
  tokenizer_.closeInputs();
  return 0;
}

int SGMLParser::ParseBufferHeader() {
  if (!bufferMode_ || fileMode_) return kParserWrongMode;
  resetParse();
  chart_.chartFree();
  if (tokenizer_.openBufferInput() != 1) {
    tokenizer_.closeInputs();
    return kParserInputFailed;
  }
  parseHeaderOnly();
  tokenizer_.closeInputs();
  return 0;
}

bool SGMLParser::flushText() {
  if (textSink_ == nullptr || pendingOutput_.empty()) return true;
  const int rc = textSink_->write(pendingOutput_);
  pendingOutput_.clear();
  if (rc == 0) return true;
  textSinkRc_ = rc;
  textSink_ = nullptr;
  return false;
}

// Opens the input of a full parse: the buffer in buffer mode, the file in file mode.
int SGMLParser::openParseInput(std::uint64_t startOffset) {
  int opened = 0;
  if (bufferMode_) {
    opened = tokenizer_.openBufferInput(static_cast<std::size_t>(std::min<std::uint64_t>(startOffset, SIZE_MAX)));
  } else {
    std::unique_ptr<files::File> file;
    openError_.clear();
    if (const int rc = openSgmlSourceFile(tokenizer_.inputPath(), file, &openError_); rc != 0) return rc;
    opened = tokenizer_.openFileInput(false, std::move(file), startOffset);
  }
  if (opened == 1) return 0;
  tokenizer_.closeInputs();
  return kParserInputFailed;
}

int SGMLParser::runSelectionParse(int language, int mode, int approvalFlag, std::string* output, PrintCallback& sink,
                                  ParseSelection& selection, ParseTextSink* textSink, std::uint64_t startOffset) {
  resetParse();
  selection_ = selection;
  chart_.chartFree();
  if (const int rc = openParseInput(startOffset); rc != 0) return rc;
  textSinkRc_ = 0;
  if (textSink != nullptr) {
    textSink_ = textSink;
    pendingOutput_.clear();
    output = &pendingOutput_;
  }
  if (output && mode == 0) {
    output->clear();
    sinkOutput_.setBuffer(output);
  }
  // The numbers 000000 to 999999 and the lettered ones mapped among them; a number
  // beginning with F or any letter but A-E and G, and an empty one, get no text.
  if (output || mode != 0) addSectionRange(1, "000000", "999999");
  {
    // The inline elements filter by this selection while the sections are laid out.
    const ActiveSelection active(selection_);
    parseDocument(language, false, approvalFlag, sink);
  }
  flushText();
  const int readError = tokenizer_.readError();
  tokenizer_.closeInputs();
  // The caller's string must not be written to after this call.
  sinkOutput_.setBuffer(nullptr);
  textSink_ = nullptr;
  // A streaming parse keeps no more than its largest element's text between parses.
  std::string().swap(pendingOutput_);
  for (std::size_t word : {ParseSelection::kSkippedParagraphs, ParseSelection::kSkippedSubParagraphs,
                           ParseSelection::kSkippedSpecNotes, ParseSelection::kSkippedInlineElements})
    selection.words[word] = selection_.words[word];
  if (textSinkRc_ != 0) return textSinkRc_;
  return readError;
}

int SGMLParser::ParseAndCopyText(int language, int mode, int approvalFlag, std::string* output,
                                 std::size_t* outputLength, std::size_t bufferSize, ParseSelection& selection) {
  PrintCallback& sink = mode == 0 ? static_cast<PrintCallback&>(printBuffer_) : printWordDump_;
  if (outputLength) *outputLength = 0;
  if (!bufferMode_ || fileMode_) return kParserWrongMode;
  if (bufferSize == 0 && mode == 0) return 0;
  const int rc = runSelectionParse(language, mode, approvalFlag, mode == 0 ? output : nullptr, sink, selection);
  if (outputLength && output && mode == 0) *outputLength = output->size();
  return rc;
}

int SGMLParser::ParseAndWriteText(int language, int approvalFlag, ParseTextSink* sink, ParseSelection& selection,
                                  std::uint64_t startOffset, CitationSummaries summaries) {
  if (bufferMode_ == fileMode_) return kParserWrongMode;
  std::string* const noOutput = nullptr;
  dropSummaries_ = summaries == CitationSummaries::Dropped;
  const int rc = runSelectionParse(language, 0, approvalFlag, noOutput, printBuffer_, selection, sink, startOffset);
  dropSummaries_ = false;
  return rc;
}

int SGMLParser::ParseAndSearchForText(int language, int approvalFlag, ParseSelection& selection) {
  if (!bufferMode_ || fileMode_) return kParserWrongMode;
  return runSelectionParse(language, 1, approvalFlag, nullptr, printSearch_, selection);
}

}  // namespace zeq
