#include "store/old_project_files.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bytes/byte_reader.hpp"

namespace zeq::oldproject {

namespace {

// The one place that fixes the byte order of both files. Nothing in them says it; the
// pair was written by the previous generation's DOS/Windows program on x86 (the ".prj"
// carries MS-DOS dates and code page 437 texts), so every integer is little-endian, as in
// every other binary format of this program. A real sample that says otherwise is
// corrected here only.
bytes::ByteReader oldFileReader(std::span<const std::uint8_t> data) { return bytes::ByteReader(data); }

struct TagKind {
  std::array<char, 4> tag;
  ResChunkKind kind;
};
constexpr std::array<TagKind, 3> kTags{{
    {{'H', 'E', 'D', 'R'}, ResChunkKind::Header},
    {{'S', 'T', 'R', '#'}, ResChunkKind::StringList},
    {{'S', 'T', 'R', ' '}, ResChunkKind::String},
}};

// A Pascal-style field: a length byte, then a field of 255 bytes. The length never
// reaches past the field, whatever it says.
std::string pascalText(bytes::ByteReader& r, std::size_t limit, std::uint8_t* outLength = nullptr) {
  const std::uint8_t length = r.u8();
  std::array<std::uint8_t, 255> field{};
  r.bytes(field);
  if (outLength) *outLength = length;
  const std::size_t n = std::min<std::size_t>({length, limit, field.size()});
  return std::string(reinterpret_cast<const char*>(field.data()), n);
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// An item's place in ints, before anything is narrowed into the record's bytes.
struct Place {
  int firstColumn, lastColumn, firstLine, lastLine;
};

}  // namespace

bool splitResChunks(std::span<const std::uint8_t> data, std::vector<ResChunk>& out) {
  out.clear();
  std::size_t pos = 0;
  while (pos < data.size()) {
    if (data.size() - pos < kResChunkHeaderSize) return false;
    bytes::ByteReader r = oldFileReader(data.subspan(pos, kResChunkHeaderSize));
    std::array<char, 4> tag{};
    r.chars(tag);
    ResChunk c;
    c.id = r.u16();
    c.length = r.u32();
    const auto known = std::find_if(kTags.begin(), kTags.end(), [&](const TagKind& t) { return t.tag == tag; });
    if (known == kTags.end()) return false;
    c.kind = known->kind;
    c.dataOffset = pos + kResChunkHeaderSize;
    if (c.length > data.size() - c.dataOffset) return false;
    out.push_back(c);
    pos = c.dataOffset + c.length;
  }
  return true;
}

const ResChunk* findPageFormat(const std::vector<ResChunk>& chunks) {
  for (const ResChunk& c : chunks)
    if (c.kind == ResChunkKind::Header && c.id == kPageFormatId) return &c;
  return nullptr;
}

bool layoutFromPageFormat(std::span<const std::uint8_t> chunkData, HeaderLayout& out) {
  out = HeaderLayout();
  if (chunkData.size() < kPageFormatSize) return false;
  bytes::ByteReader r = oldFileReader(chunkData.first(kPageFormatSize));
  std::array<int, 16> w{};
  for (int& word : w) word = r.u16();

  const int lines = std::max(w[1] - w[0] + 1, w[5] - w[4] + 1);
  const int columns = w[15];
  std::array<Place, 5> p{{
      {w[6], std::min(w[7], w[2] - 2), 1, lines},
      {w[2], std::min(w[3], w[10] - 2), 1, lines},
      {w[10], w[11], w[8] - w[0] + 1, w[9] - w[0] + 1},
      {w[10], w[11], w[8] - w[0] + 2, w[9] - w[0] + 2},
      {w[14], w[15], w[12] - w[0] + 1, w[13] - w[0] + 1},
  }};
  Place& number = p[2];
  Place& page = p[3];
  Place& date = p[4];

  // A header of four lines or more gives its extra lines to the number, date and page
  // items, in that order.
  if (lines >= 4) {
    int spare = lines - 3;
    if (number.firstLine != 1) {
      const int c = std::min(number.firstLine - 1, spare);
      number.firstLine += c;
      number.lastLine += 2 * c;
      spare -= c;
    }
    if (spare > 0 && date.lastLine < lines) {
      const int d = std::min(lines - date.lastLine, spare);
      date.lastLine += d;
      spare -= d;
    }
    if (spare > 0 && date.firstLine - page.lastLine > 1)
      page.lastLine += std::min(date.firstLine - page.lastLine - 1, spare);
  }

  // Checked in ints: a value that does not fit the grid must not wrap into one that does.
  if (lines < 1 || lines > HeaderLayout::kMaxLines || columns < 1 || columns > HeaderLayout::kMaxColumns) return false;
  for (const Place& q : p) {
    if (q.firstLine < 1 || q.firstLine > q.lastLine || q.lastLine > HeaderLayout::kMaxLines) return false;
    if (q.firstColumn < 1 || q.firstColumn > q.lastColumn || q.lastColumn > HeaderLayout::kMaxColumns) return false;
  }

  HeaderLayout derived;
  derived.lines = static_cast<std::uint8_t>(lines);
  derived.columns = static_cast<std::uint8_t>(columns);
  for (std::size_t i = 0; i < p.size(); ++i) {
    HeaderLayoutItem& it = derived.item[i];
    it.firstColumn = static_cast<std::uint8_t>(p[i].firstColumn);
    it.lastColumn = static_cast<std::uint8_t>(p[i].lastColumn);
    it.firstLine = static_cast<std::uint8_t>(p[i].firstLine);
    it.lastLine = static_cast<std::uint8_t>(p[i].lastLine);
  }
  derived.recountLines();
  if (!derived.isUsable()) return false;
  out = derived;
  return true;
}

int readResPageFormat(std::span<const std::uint8_t> data, HeaderLayout* out) {
  std::vector<ResChunk> chunks;
  if (!splitResChunks(data, chunks)) return kBadChunk;
  if (out) {
    const ResChunk* format = findPageFormat(chunks);
    if (format)
      layoutFromPageFormat(data.subspan(format->dataOffset, format->length), *out);
    else
      *out = HeaderLayout();
  }
  return 0;
}

void decodePrjEntries(std::span<const std::uint8_t> data, PrjEntries& out) {
  out.entries.clear();
  const std::size_t whole = data.size() / kPrjEntrySize;
  out.tailLength = data.size() % kPrjEntrySize;
  out.entries.reserve(whole);
  for (std::size_t i = 0; i < whole; ++i) {
    bytes::ByteReader r = oldFileReader(data.subspan(i * kPrjEntrySize, kPrjEntrySize));
    PrjEntry e;
    e.number = r.i32();
    e.fileName = pascalText(r, 255);
    e.title = pascalText(r, kMaxEntryTitle, &e.titleLength);
    e.folder = pascalText(r, 255);
    e.reservedByte = r.u8();
    r.skip(14);
    e.time = r.u16();
    e.date = r.u16();
    out.entries.push_back(std::move(e));
  }
}

bool dosDateStamp(std::uint16_t date, std::uint16_t time, DateStamp& out) {
  out.clear();
  const int year = 1980 + (date >> 9);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  const int hour = time >> 11;
  const int minute = (time >> 5) & 0x3F;
  const int second = (time & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  out.set(year, month, day, hour, minute, second);
  return true;
}

}  // namespace zeq::oldproject
