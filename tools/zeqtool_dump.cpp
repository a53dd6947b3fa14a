#include "tools/zeqtool_dump.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/codepage/codepage.hpp"
#include "store/escaped_bytes.hpp"
#include "store/project_store.hpp"
#include "store/section_walk.hpp"

namespace zeqtool {
namespace {

using zeq::SectionEntry;
using zeq::SectionHandle;

// What a listing takes, roughly, so that the buffer is reserved once.
constexpr std::size_t kHeaderRoom = 1024;
constexpr std::size_t kTextEntryRoom = 960;
constexpr std::size_t kJsonEntryRoom = 2048;
// What a streamed listing hands on at a time: its pages are used again and again.
constexpr std::size_t kChunk = std::size_t{64} << 10;

// The listing as it is formatted: a listing has some hundred thousand small pieces, so
// each goes through a cursor straight into a buffer of the listing's own after one check
// for room, not through a string's append. Whole chunks go to the sink between entries;
// what is left at the end goes to the caller's string.
class Listing {
 public:
  Listing(std::string& out, const DumpSink& sink, std::size_t room) : out_(out), sink_(sink) { grow(room); }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  void put(const char* bytes, std::size_t n) {
    room(n);
    std::memcpy(p_, bytes, n);
    p_ += n;
  }
  Listing& operator+=(std::string_view s) {
    put(s.data(), s.size());
    return *this;
  }
  Listing& operator+=(char c) {
    room(1);
    *p_++ = c;
    return *this;
  }
  // Room for n more bytes, written through cursor() and then taken with advance().
  char* cursor(std::size_t n) {
    room(n);
    return p_;
  }
  void advance(char* to) { p_ = to; }

  // Between entries: a full chunk goes to the sink, and the buffer starts again.
  void flushChunk() {
    if (sink_ && size() >= kChunk) {
      sink_(std::string_view(buffer_.get(), size()));
      p_ = buffer_.get();
    }
  }
  // What is left, to the caller's string.
  void finish() { out_.append(buffer_.get(), size()); }

 private:
  std::size_t size() const { return static_cast<std::size_t>(p_ - buffer_.get()); }
  void room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) [[unlikely]]
      grow(n);
  }
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t used = buffer_ ? size() : 0;
    const std::size_t capacity = std::max(used + n, 2 * static_cast<std::size_t>(end_ - buffer_.get()));
    std::unique_ptr<char[]> larger(new char[capacity]);  // every byte handed on is written first
    if (used > 0) std::memcpy(larger.get(), buffer_.get(), used);
    buffer_ = std::move(larger);
    p_ = buffer_.get() + used;
    end_ = buffer_.get() + capacity;
  }

  std::string& out_;
  const DumpSink& sink_;
  std::unique_ptr<char[]> buffer_;
  char* p_ = nullptr;
  char* end_ = nullptr;
};

// A literal without measuring it at run time: a copy of a known size.
template <std::size_t N>
[[gnu::always_inline]] inline void add(Listing& out, const char (&text)[N]) {
  char* p = out.cursor(N - 1);
  std::memcpy(p, text, N - 1);
  out.advance(p + (N - 1));
}

// Most fields of an entry are single digits.
template <typename Number>
[[gnu::always_inline]] inline void appendNumber(Listing& out, Number value) {
  constexpr std::size_t kDigits = 24;
  char* p = out.cursor(kDigits);
  bool digit = value < 10;
  if constexpr (std::is_signed_v<Number>) digit = digit && value >= 0;
  if (digit) {
    *p = static_cast<char>('0' + value);
    out.advance(p + 1);
    return;
  }
  out.advance(std::to_chars(p, p + kDigits, value).ptr);
}

constexpr char kUpperHex[] = "0123456789ABCDEF";

// "0x" and the value in upper-case hex digits, at least `digits` of them (at most 8).
[[gnu::always_inline]] inline void appendHex(Listing& out, unsigned value, int digits) {
  int n = 1;
  while (n < 8 && (value >> (4 * n)) != 0) ++n;
  n = std::max(n, std::min(digits, 8));
  char* p = out.cursor(2 + 8);
  *p++ = '0';
  *p++ = 'x';
  for (int i = n - 1; i >= 0; --i) *p++ = kUpperHex[(value >> (4 * i)) & 0xF];
  out.advance(p);
}

// The handle as four upper-case hex digits.
void appendHandle(Listing& out, SectionHandle h) {
  const char digits[4] = {kUpperHex[(h.value >> 12) & 0xF], kUpperHex[(h.value >> 8) & 0xF],
                          kUpperHex[(h.value >> 4) & 0xF], kUpperHex[h.value & 0xF]};
  out.put(digits, 4);
}

bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// A stored text in UTF-8: both code pages keep ASCII as it is, so only a text with a byte
// above it goes through the conversion.
void appendCp437(Listing& out, std::string_view cp437) {
  if (ascii(cp437))
    out += cp437;
  else
    out += zeq::codepage::cp437ToUtf8(cp437);
}
void appendCp1252(Listing& out, std::string_view cp1252) {
  if (ascii(cp1252))
    out += cp1252;
  else
    out += zeq::codepage::cp1252ToUtf8(cp1252);
}

void appendStamp(Listing& out, const zeq::DateStamp& stamp) {
  appendCp437(out, stamp.date());
  out += ' ';
  appendCp437(out, stamp.time());
}

// Bytes outside printable ASCII as \xNN; the line's CR LF is left off.
std::string printable(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes.substr(bytes.size() - 2) == "\r\n") bytes.remove_suffix(2);
  return zeq::escapeBytes(bytes);
}

// ---- JSON ----

// Whether `s` is well-formed UTF-8: no overlong forms, surrogates or code points past
// U+10FFFF, as the JSON library's decoder accepts it.
bool wellFormedUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The continuation bytes that follow, and the range the first of them must lie in.
    std::size_t n = 0;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto c = static_cast<unsigned char>(s[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n + 1;
  }
  return true;
}

// A JSON string as the library writes it without forcing ASCII: quotes, backslashes and
// control bytes escaped, everything else as it is. A text that is not well-formed UTF-8
// (none that the dump makes) goes through the library itself, which puts U+FFFD in.
void appendJsonString(Listing& out, std::string_view s) {
  if (!wellFormedUtf8(s)) {
    out +=
        nlohmann::ordered_json(std::string(s)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // bytes since the last escape, appended in one go
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b != '"' && b != '\\') continue;
    out.put(s.data() + plain, i - plain);
    plain = i + 1;
    switch (b) {
      case '"': add(out, "\\\""); break;
      case '\\': add(out, "\\\\"); break;
      case 0x08: add(out, "\\b"); break;
      case 0x09: add(out, "\\t"); break;
      case 0x0A: add(out, "\\n"); break;
      case 0x0C: add(out, "\\f"); break;
      case 0x0D: add(out, "\\r"); break;
      default: {
        const char escape[6] = {'\\', 'u', '0', '0', kHex[b >> 4], kHex[b & 0xF]};
        out.put(escape, 6);
      }
    }
  }
  out.put(s.data() + plain, s.size() - plain);
  out += '"';
}

// A stored text as a JSON string: ASCII needs no conversion, only escapes.
void appendJsonCp437(Listing& out, std::string_view cp437) {
  if (ascii(cp437))
    appendJsonString(out, cp437);
  else
    appendJsonString(out, zeq::codepage::cp437ToUtf8(cp437));
}
void appendJsonCp1252(Listing& out, std::string_view cp1252) {
  if (ascii(cp1252))
    appendJsonString(out, cp1252);
  else
    appendJsonString(out, zeq::codepage::cp1252ToUtf8(cp1252));
}

// ---- Header layouts ----

// "layout kind 1 (byte N)  lines 3  columns 72  items 5  codes 00000000/00000000", then one
// line per item:
// "item N  columns F-L  lines F-L  gap G".
void textLayout(Listing& out, const zeq::HeaderLayout& l, std::string_view indent) {
  out += indent;
  add(out, "layout kind ");
  appendNumber(out, l.kind());
  add(out, " (byte ");
  appendNumber(out, l.layout);
  add(out, ")  lines ");
  appendNumber(out, l.lines);
  add(out, "  columns ");
  appendNumber(out, l.columns);
  add(out, "  items ");
  appendNumber(out, l.items);
  add(out, "  codes ");
  appendHex(out, l.code1, 8);
  out += '/';
  appendHex(out, l.code2, 8);
  out += '\n';
  for (int i = 0; i < zeq::HeaderLayout::kMaxItems; ++i) {
    const zeq::HeaderLayoutItem& it = l.item[static_cast<std::size_t>(i)];
    if (it.code == 0) continue;
    out += indent;
    add(out, "  item ");
    appendNumber(out, i + 1);
    add(out, "  columns ");
    appendNumber(out, it.firstColumn);
    out += '-';
    appendNumber(out, it.lastColumn);
    add(out, "  lines ");
    appendNumber(out, it.firstLine);
    out += '-';
    appendNumber(out, it.lastLine);
    add(out, "  gap ");
    appendNumber(out, it.gap);
    out += '\n';
  }
}

// The layout object's text at one depth: each member's line break, indentation and key in
// one piece, made once.
struct JsonLayoutText {
  static constexpr std::array<std::string_view, 6> kMembers = {"kind",    "layoutByte", "lines",
                                                               "columns", "code1",      "code2"};
  static constexpr std::array<std::string_view, 6> kFields = {"item",      "firstColumn", "lastColumn",
                                                              "firstLine", "lastLine",    "gap"};

  // The object's members at `indent` spaces, its items' fields two and four deeper.
  explicit JsonLayoutText(std::size_t indent) {
    const std::string in(indent, ' ');
    const std::string in1(indent + 2, ' ');
    const std::string in2(indent + 4, ' ');
    for (std::size_t k = 0; k < kMembers.size(); ++k)
      members[k] = (k == 0 ? "{\n" : ",\n") + in + '"' + std::string(kMembers[k]) + "\": ";
    items = ",\n" + in + "\"items\": [";
    for (std::size_t k = 0; k < kFields.size(); ++k) fields[k] = ",\n" + in2 + '"' + std::string(kFields[k]) + "\": ";
    firstItem = "\n" + in1 + "{\n" + in2 + "\"item\": ";
    nextItem = ',' + firstItem;
    itemEnd = "\n" + in1 + '}';
    const std::string outer(indent - 2, ' ');
    endWithItems = "\n" + in + "]\n" + outer + '}';
    endWithout = "]\n" + outer + '}';
  }

  std::array<std::string, 6> members;
  std::string items;
  std::array<std::string, 6> fields;  // the first is not used: firstItem and nextItem hold it
  std::string firstItem, nextItem, itemEnd, endWithItems, endWithout;
};

// The layout as a JSON object whose members stand at `indent` spaces (6 in the header, 12
// in an entry).
void jsonLayout(Listing& out, const zeq::HeaderLayout& l, std::size_t indent) {
  static const JsonLayoutText header(6);
  static const JsonLayoutText entry(12);
  const JsonLayoutText& t = indent == 6 ? header : entry;
  const std::int64_t members[] = {l.kind(), l.layout, l.lines, l.columns, l.code1, l.code2};
  for (std::size_t k = 0; k < t.members.size(); ++k) {
    out += t.members[k];
    appendNumber(out, members[k]);
  }
  out += t.items;
  bool any = false;
  for (int i = 0; i < zeq::HeaderLayout::kMaxItems; ++i) {
    const zeq::HeaderLayoutItem& it = l.item[static_cast<std::size_t>(i)];
    if (it.code == 0) continue;
    out += any ? t.nextItem : t.firstItem;
    any = true;
    appendNumber(out, i + 1);
    const int fields[] = {0, it.firstColumn, it.lastColumn, it.firstLine, it.lastLine, it.gap};
    for (std::size_t k = 1; k < t.fields.size(); ++k) {
      out += t.fields[k];
      appendNumber(out, fields[k]);
    }
    out += t.itemEnd;
  }
  out += any ? t.endWithItems : t.endWithout;
}

// ---- What both forms show ----

struct HeaderView {
  std::string title;
  std::string defaultFormat;
  int changeState = 0;
};

void textHeader(Listing& out, const zeq::ProjectSlot& s, const HeaderView& v) {
  const zeq::ProjectHeader& h = *s.header;
  // Labels as "  %-16s".
  add(out, "header\n  kind            ");
  appendNumber(out, h.kind);
  add(out, "\n  language        ");
  appendNumber(out, h.language);
  if (h.language == 0)
    add(out, " (English)");
  else
    add(out, " (French)");
  add(out, "\n  title           \"");
  out += v.title;
  add(out, "\"\n  read-only       ");
  appendNumber(out, h.readOnly);
  add(out, "\n  version         ");
  appendNumber(out, h.version);
  out += '.';
  appendNumber(out, h.subVersion);
  add(out, "\n  layout kind     ");
  appendNumber(out, h.defaultHeaderLayout);
  add(out, "\n  issue word      ");
  appendHex(out, static_cast<std::uint32_t>(h.int440), 8);
  add(out, "\n  LOC options     ");
  appendHex(out, h.locOptions, 2);
  add(out, "\n  LOC suffix      \"");
  appendCp437(out, h.locNumberSuffix.view());
  add(out, "\"\n  flags set       ");
  appendHex(out, h.flagMask, 4);
  add(out, "\n  flag values     ");
  appendHex(out, h.flagValues, 4);
  add(out, "\n  margins         ");
  for (std::size_t i = 0; i < h.margins.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, h.margins[i]);
  }
  add(out, "\n  default format  ");
  out += v.defaultFormat;
  const zeq::CharFormat& f = h.defaultFormat;
  add(out, "\n  format width    ");
  appendNumber(out, f.effectiveWidth());
  if (f.width & 0x8000) add(out, " (bit 15 set)");
  add(out, "\n  format face     \"");
  appendCp437(out, f.face.view());
  add(out, "\"\n  format option   ");
  appendHex(out, f.option, 2);
  add(out, "\n  format size     ");
  appendNumber(out, f.size);
  add(out, "\n  format flags    ");
  appendHex(out, f.flags, 2);
  add(out, "\n  paragraph block ");
  for (std::size_t i = 0; i < f.para.bytes.size(); ++i) {
    if (i > 0) out += ',';
    appendNumber(out, f.para.bytes[i]);
  }
  add(out, "\n  change state    ");
  appendNumber(out, v.changeState);
  if (v.changeState == 0)
    add(out, " (unchanged)");
  else if (v.changeState == 1)
    add(out, " (header or events changed)");
  else
    add(out, " (sections changed)");
  add(out, "\n  divisions       ");
  appendNumber(out, s.divisions->count);
  add(out, "\n  custom layout   ");
  appendNumber(out, h.customProjectHeader);
  out += '\n';
  textLayout(out, h.layout, "  ");
}

void textEntry(Listing& out, zeq::ZEQPIO& store, const zeq::DivisionView& division, std::size_t i) {
  const SectionEntry& e = division.entries[i];
  const zeq::DivisionSideTable& side = *division.side;
  const SectionHandle h = division.handle(i);
  add(out, "  ");
  appendHandle(out, h);
  add(out, "  ");
  appendCp437(out, zeq::section_number::formatNumber(e.desc));
  add(out, "  \"");
  appendCp1252(out, e.desc.title.view());
  add(out, "\"\n        date text \"");
  appendCp437(out, e.desc.dateText.view());
  add(out, "\"  kind ");
  appendNumber(out, e.desc.kind);
  add(out, "  type ");
  appendNumber(out, e.desc.type);
  add(out, "  state ");
  appendNumber(out, e.desc.state);
  add(out, "  marks ");
  appendHex(out, e.desc.marks, 2);
  add(out, "  bytes 48/49 ");
  appendHex(out, e.desc.flagBits, 2);
  out += '/';
  appendHex(out, e.desc.flagValues, 2);
  add(out, "\n        pages ");
  appendNumber(out, e.desc.pageCount);
  add(out, "  must-have ");
  appendHex(out, e.desc.mustHave, 2);
  add(out, "  issue ");
  appendNumber(out, e.desc.issue());
  add(out, "\n        discipline groups ");
  appendHex(out, static_cast<std::uint32_t>(e.desc.int36), 8);
  add(out, "  division groups ");
  appendHex(out, static_cast<std::uint32_t>(e.desc.int52), 8);
  add(out, "  format byte ");
  appendHex(out, e.desc.exportKeepFolder, 2);
  add(out, "\n        format option ");
  appendHex(out, e.format.option, 2);
  add(out, "  flags ");
  appendHex(out, e.format.flags, 2);
  add(out, "  link ");
  appendHex(out, e.linkWord, 4);
  add(out, "  copy level ");
  appendNumber(out, e.copyLevel);
  add(out, "\n        source ");
  if (e.desc.source.isSet())
    appendStamp(out, e.desc.source);
  else
    out += '-';
  add(out, "  edit ");
  if (e.edit.isSet())
    appendStamp(out, e.edit);
  else
    out += '-';
  add(out, "\n        record ");
  if (e.recordOffset != 0) {
    appendNumber(out, e.recordOffset);
    add(out, " (at ");
    appendNumber(out, store.recordFileOffset(h));
    out += ')';
  } else {
    add(out, "none");
  }
  // Positions as numbers; 4095 is unassigned.
  add(out, "\n        successors ");
  appendNumber(out, side.firstSuccessor[i]);
  out += ',';
  appendNumber(out, side.secondSuccessor[i]);
  add(out, "  base ");
  appendNumber(out, side.baseCode[i]);
  add(out, "  parent ");
  appendNumber(out, side.parentCode[i]);
  add(out, "  link target ");
  appendNumber(out, side.linkTarget[i]);
  add(out, "  link position ");
  appendNumber(out, side.linkPosition[i]);
  add(out, "\n        attribute use ");
  appendHex(out, e.attributeUse(), 2);
  out += '\n';
  textLayout(out, e.layout, "        ");
}

// The JSON document is written as the library lays it out with an indent of two: every
// member and element on a line of its own, ",\n" between them, a closing bracket on a
// line of its own one step out, an empty array as []. The literals below carry the line
// breaks and the indentation of their depth.

void jsonHeader(Listing& out, const zeq::ProjectHeader& h, const HeaderView& v) {
  add(out, "{\n  \"header\": {\n    \"kind\": ");
  appendNumber(out, h.kind);
  add(out, ",\n    \"language\": ");
  appendNumber(out, h.language);
  add(out, ",\n    \"title\": ");
  appendJsonString(out, v.title);
  add(out, ",\n    \"readOnly\": ");
  appendNumber(out, h.readOnly);
  add(out, ",\n    \"version\": ");
  appendNumber(out, h.version);
  add(out, ",\n    \"subVersion\": ");
  appendNumber(out, h.subVersion);
  add(out, ",\n    \"layoutKind\": ");
  appendNumber(out, h.defaultHeaderLayout);
  add(out, ",\n    \"issueWord\": ");
  appendNumber(out, static_cast<std::uint32_t>(h.int440));
  add(out, ",\n    \"locOptions\": ");
  appendNumber(out, h.locOptions);
  add(out, ",\n    \"margins\": [");
  for (std::size_t i = 0; i < h.margins.size(); ++i) {
    if (i > 0) out += ',';
    add(out, "\n      ");
    appendNumber(out, h.margins[i]);
  }
  add(out, "\n    ],\n    \"locSuffix\": ");
  appendJsonCp437(out, h.locNumberSuffix.view());
  add(out, ",\n    \"flagsSet\": ");
  appendNumber(out, h.flagMask);
  add(out, ",\n    \"flagValues\": ");
  appendNumber(out, h.flagValues);
  add(out, ",\n    \"defaultFormat\": ");
  appendJsonString(out, v.defaultFormat);
  const zeq::CharFormat& f = h.defaultFormat;
  add(out, ",\n    \"formatWidth\": ");
  appendNumber(out, f.width);
  add(out, ",\n    \"formatFace\": ");
  appendJsonCp437(out, f.face.view());
  add(out, ",\n    \"formatOption\": ");
  appendNumber(out, f.option);
  add(out, ",\n    \"formatSize\": ");
  appendNumber(out, f.size);
  add(out, ",\n    \"formatFlags\": ");
  appendNumber(out, f.flags);
  add(out, ",\n    \"paragraphBlock\": [");
  for (std::size_t i = 0; i < f.para.bytes.size(); ++i) {
    if (i > 0) out += ',';
    add(out, "\n      ");
    appendNumber(out, f.para.bytes[i]);
  }
  add(out, "\n    ],\n    \"changeState\": ");
  appendNumber(out, v.changeState);
  add(out, ",\n    \"customLayout\": ");
  appendNumber(out, h.customProjectHeader);
  add(out, ",\n    \"layout\": ");
  jsonLayout(out, h.layout, 6);
  add(out, "\n  },\n  \"divisions\": ");
}

// A stamp as a string, or null when unset.
void jsonStamp(Listing& out, const zeq::DateStamp& stamp) {
  if (!stamp.isSet()) {
    add(out, "null");
    return;
  }
  std::string text = zeq::codepage::cp437ToUtf8(stamp.date());
  text += ' ';
  text += zeq::codepage::cp437ToUtf8(stamp.time());
  appendJsonString(out, text);
}

void jsonEntry(Listing& out, zeq::ZEQPIO& store, const zeq::DivisionView& division, std::size_t i) {
  const SectionEntry& e = division.entries[i];
  const zeq::DivisionSideTable& side = *division.side;
  const SectionHandle h = division.handle(i);
  add(out, "\n        {\n          \"handle\": \"");
  appendHandle(out, h);
  add(out, "\",\n          \"number\": ");
  appendJsonCp437(out, zeq::section_number::formatNumber(e.desc));
  add(out, ",\n          \"dateText\": ");
  appendJsonCp437(out, e.desc.dateText.view());
  add(out, ",\n          \"title\": ");
  appendJsonCp1252(out, e.desc.title.view());
  add(out, ",\n          \"kind\": ");
  appendNumber(out, e.desc.kind);
  add(out, ",\n          \"type\": ");
  appendNumber(out, e.desc.type);
  add(out, ",\n          \"state\": ");
  appendNumber(out, e.desc.state);
  add(out, ",\n          \"marks\": ");
  appendNumber(out, e.desc.marks);
  add(out, ",\n          \"flagBits\": ");
  appendNumber(out, e.desc.flagBits);
  add(out, ",\n          \"flagValues\": ");
  appendNumber(out, e.desc.flagValues);
  add(out, ",\n          \"pageCount\": ");
  appendNumber(out, e.desc.pageCount);
  add(out, ",\n          \"mustHave\": ");
  appendNumber(out, e.desc.mustHave);
  add(out, ",\n          \"issue\": ");
  appendNumber(out, e.desc.issue());
  add(out, ",\n          \"disciplineGroups\": ");
  appendNumber(out, static_cast<std::uint32_t>(e.desc.int36));
  add(out, ",\n          \"divisionGroups\": ");
  appendNumber(out, static_cast<std::uint32_t>(e.desc.int52));
  add(out, ",\n          \"formatByte\": ");
  appendNumber(out, e.desc.exportKeepFolder);
  add(out, ",\n          \"formatOption\": ");
  appendNumber(out, e.format.option);
  add(out, ",\n          \"formatFlags\": ");
  appendNumber(out, e.format.flags);
  add(out, ",\n          \"source\": ");
  jsonStamp(out, e.desc.source);
  add(out, ",\n          \"edit\": ");
  jsonStamp(out, e.edit);
  add(out, ",\n          \"recordOffset\": ");
  appendNumber(out, e.recordOffset);
  add(out, ",\n          \"recordAbsolute\": ");
  if (e.recordOffset != 0)
    appendNumber(out, store.recordFileOffset(h));
  else
    add(out, "null");
  add(out, ",\n          \"linkWord\": ");
  appendNumber(out, e.linkWord);
  add(out, ",\n          \"copyLevel\": ");
  appendNumber(out, e.copyLevel);
  add(out, ",\n          \"successors\": [\n            ");
  appendNumber(out, side.firstSuccessor[i]);
  add(out, ",\n            ");
  appendNumber(out, side.secondSuccessor[i]);
  add(out, "\n          ],\n          \"baseCode\": ");
  appendNumber(out, side.baseCode[i]);
  add(out, ",\n          \"parentCode\": ");
  appendNumber(out, side.parentCode[i]);
  add(out, ",\n          \"linkTarget\": ");
  appendNumber(out, side.linkTarget[i]);
  add(out, ",\n          \"linkPosition\": ");
  appendNumber(out, side.linkPosition[i]);
  add(out, ",\n          \"attributeUse\": ");
  appendNumber(out, e.attributeUse());
  add(out, ",\n          \"layout\": ");
  jsonLayout(out, e.layout, 12);
  add(out, "\n        }");
}

}  // namespace

int formatProjectDump(zeq::ZEQPIO& store, int slot, bool json, std::string& out, const DumpSink& sink) {
  const zeq::ProjectSlot& s = store.slot(slot);
  std::array<std::uint8_t, zeq::FormatLine::kShortTextLength> formatText{};
  if (int rc = store.getProjectDefaultFormatText(slot, formatText); rc != 0) return rc;
  HeaderView v;
  v.defaultFormat = printable(std::string_view(reinterpret_cast<const char*>(formatText.data()), formatText.size()));
  v.title = zeq::codepage::cp437ToUtf8(s.header->title.view());
  v.changeState = store.getProjectChangeState(slot);

  std::size_t entries = 0;
  for (int d = 1; d <= s.divisions->count; ++d)
    if (s.divisions->records[d - 1]) entries += s.divisions->records[d - 1]->count;
  const bool streamed = static_cast<bool>(sink);
  const std::size_t entryRoom = json ? kJsonEntryRoom : kTextEntryRoom;
  const std::size_t room = kHeaderRoom + (streamed ? kChunk + entryRoom : entries * entryRoom);
  if (!streamed) out.reserve(out.size() + room);
  // A streamed listing hands on full chunks, and its buffer starts again in the same pages.
  Listing listing(out, sink, room);

  if (!json) {
    textHeader(listing, s, v);
    zeq::forEachDivision(store, slot, [&](const zeq::DivisionView& division) {
      add(listing, "\ndivision ");
      appendNumber(listing, division.division);
      add(listing, "  offset ");
      appendNumber(listing, division.offset);
      add(listing, "  count ");
      appendNumber(listing, division.count);
      listing += '\n';
      for (std::size_t i = 0; i < division.entries.size(); ++i) {
        textEntry(listing, store, division, i);
        listing.flushChunk();
      }
    });
    listing.finish();
    return 0;
  }

  // Keys in the order shown, header first.
  jsonHeader(listing, *s.header, v);
  bool first = true;
  zeq::forEachDivision(store, slot, [&](const zeq::DivisionView& division) {
    if (first)
      add(listing, "[\n    {\n      \"division\": ");
    else
      add(listing, ",\n    {\n      \"division\": ");
    first = false;
    appendNumber(listing, division.division);
    add(listing, ",\n      \"offset\": ");
    appendNumber(listing, division.offset);
    add(listing, ",\n      \"count\": ");
    appendNumber(listing, division.count);
    add(listing, ",\n      \"sections\": [");
    for (std::size_t i = 0; i < division.entries.size(); ++i) {
      if (i > 0) listing += ',';
      jsonEntry(listing, store, division, i);
      listing.flushChunk();
    }
    if (!division.entries.empty()) add(listing, "\n      ");
    add(listing, "]\n    }");
  });
  if (first)
    add(listing, "[]");
  else
    add(listing, "\n  ]");
  add(listing, "\n}\n");
  listing.finish();
  return 0;
}

}  // namespace zeqtool
