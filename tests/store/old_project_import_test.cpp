// Importing a previous-generation ".prj"/".res" pair: the decoders over bytes built by
// hand from the file layout, and the import over real files in a fresh folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "store/old_project_files.hpp"
#include "store/old_project_import.hpp"
#include "tests/store/project_files.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;
using Bytes = std::vector<std::uint8_t>;

// ---- Building the files ----

void appendU16(Bytes& b, std::uint16_t v) {
  // Writes the low byte first, whatever the byte order of the machine: 0x6DAF becomes AF 6D.
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void appendU32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A ".res" chunk: tag, 16-bit id, 32-bit length, data.
Bytes chunk(const char* tag, std::uint16_t id, const Bytes& data, std::uint32_t statedLength = UINT32_MAX) {
  // Takes exactly four characters and leaves out the literal's closing zero, so \"STR \" needs its
  // trailing space.
  Bytes b(tag, tag + 4);
  appendU16(b, id);
  // UINT32_MAX stands for the real size of the data. Other values let a test state a length that
  // doesn't match the bytes that follow.
  appendU32(b, statedLength == UINT32_MAX ? static_cast<std::uint32_t>(data.size()) : statedLength);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes words(const std::array<std::uint16_t, 16>& w) {
  // Sixteen words make the 32 bytes of a complete page format. Tests shorten this result to get a
  // chunk that is too small.
  Bytes b;
  for (std::uint16_t v : w) appendU16(b, v);
  return b;
}

// The page format of built-in layout 1 on page line 10: three lines, 72 columns.
constexpr std::array<std::uint16_t, 16> kBuiltInWords{10, 12, 27, 55, 0, 0, 1, 25, 10, 10, 57, 72, 12, 12, 57, 72};

// The defaults describe a valid entry, so a test sets only the values it is about. The fields are
// plain C++ values; entry() turns them into the file's byte layout.
struct EntrySpec {
  std::int32_t number = 123;
  std::string fileName = "SECT1.MAS";
  std::string title = "Concrete";
  std::string folder;
  std::uint8_t titleLength = 0xFF;  // 0xFF: the title's own length
  std::uint8_t byte772 = 0;
  // The top 5 bits are the hour, the next 6 the minutes and the low 5 the seconds halved: 0x6DAF
  // splits into 13, 45 and 15, and 15 stands for 30 seconds.
  std::uint16_t time = 0x6DAF;  // 13:45:30
  // The top 7 bits count years from 1980, then come 4 bits of month and 5 of day: 0x2AEF splits
  // into 21, 7 and 15, which is 2001/07/15.
  std::uint16_t date = 0x2AEF;  // 2001/07/15
};

// One 791-byte entry laid out by the table: number at 0, Pascal fields at 4, 260 and 516,
// the byte at 772, time at 787 and date at 789.
Bytes entry(const EntrySpec& s) {
  // Starts with zeros, so the bytes behind a short string and the fields that no test sets have a
  // known value.
  Bytes b(791, 0);
  putU32(b, 0, static_cast<std::uint32_t>(s.number));
  // Each text field has a length byte and room for 255 characters, here bytes 5 to 259. A longer
  // name would run into the title's length byte at 260.
  b[4] = static_cast<std::uint8_t>(s.fileName.size());
  std::memcpy(b.data() + 5, s.fileName.data(), s.fileName.size());
  b[260] = s.titleLength == 0xFF ? static_cast<std::uint8_t>(s.title.size()) : s.titleLength;
  std::memcpy(b.data() + 261, s.title.data(), s.title.size());
  b[516] = static_cast<std::uint8_t>(s.folder.size());
  std::memcpy(b.data() + 517, s.folder.data(), s.folder.size());
  b[772] = s.byte772;
  putU16(b, 787, s.time);
  putU16(b, 789, s.date);
  return b;
}

// The result only points into the bytes. Passing a temporary is fine within one call, as it lives
// to the end of the full expression, but the span must not be kept beyond that.
std::span<const std::uint8_t> span(const Bytes& b) { return std::span<const std::uint8_t>(b.data(), b.size()); }

std::string lastChars(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

// Items are numbered from 1 in these tests, as in the layout's description, while the array starts
// at 0. An i of 0 would index far out of range.
HeaderLayoutItem place(const HeaderLayout& l, int i) { return l.item[static_cast<std::size_t>(i - 1)]; }
// Puts an item's place into one value, in the order first column, last column, first line, last
// line, so that a whole rectangle can be compared at once.
std::array<int, 4> box(const HeaderLayout& l, int i) {
  const HeaderLayoutItem it = place(l, i);
  return {it.firstColumn, it.lastColumn, it.firstLine, it.lastLine};
}

// ---- ".res" chunks ----

TEST(ResChunks, SplitsEveryKnownChunkAndStopsAtABadOne) {
  const Bytes hedr = chunk("HEDR", 1000, words(kBuiltInWords));
  const Bytes list = chunk("STR#", 7, Bytes{1, 2, 3});
  const Bytes text = chunk("STR ", 8, Bytes{});
  struct Case {
    const char* name;
    Bytes data;
    bool ok;
    std::size_t chunks;
  };
  Bytes many;
  for (int i = 0; i < 25; ++i) many = concat({many, chunk("STR ", static_cast<std::uint16_t>(i), Bytes{9})});
  // A bad chunk makes the split return false, but the chunks before it stay in the table. That is
  // why the cases with a good HEDR in front expect 1 and the one that starts with the oversized
  // length expects 0.
  const Case cases[] = {
      {"empty", {}, true, 0},
      {"three kinds", concat({hedr, list, text}), true, 3},
      {"25 chunks", many, true, 25},
      {"second tagged ABCD", concat({hedr, chunk("ABCD", 1, Bytes{1})}), false, 1},
      {"length past the end", concat({hedr, chunk("STR#", 2, Bytes{1, 2}, 3)}), false, 1},
      {"length near 4 GiB", chunk("HEDR", 1000, Bytes{1}, 0xFFFFFFF0u), false, 0},
      {"cut-off chunk header", concat({hedr, Bytes{'S', 'T', 'R'}}), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<oldproject::ResChunk> table;
    EXPECT_EQ(oldproject::splitResChunks(span(c.data), table), c.ok);
    EXPECT_EQ(table.size(), c.chunks);
  }
  std::vector<oldproject::ResChunk> table;
  const Bytes all = concat({hedr, list, text});
  ASSERT_TRUE(ZEQPIO::splitResChunks(all.data(), all.size(), table));
  EXPECT_EQ(table[1].kind, oldproject::ResChunkKind::StringList);
  EXPECT_EQ(table[1].id, 7);
  EXPECT_EQ(table[1].length, 3u);
  // The offset points at the data and not at the chunk's header. The first chunk takes 10 + 32 =
  // 42 bytes and the second header another 10, so the data starts at 52.
  EXPECT_EQ(table[1].dataOffset, hedr.size() + 10);
  EXPECT_EQ(table[2].kind, oldproject::ResChunkKind::String);
}

// ---- The page format ----

TEST(ResPageFormat, WordsOfTheBuiltInGeometryGiveBuiltInLayoutOne) {
  HeaderLayout out;
  // A wrong value put in beforehand. The comparison below then shows that the layout was filled in
  // and not just left as it was constructed.
  out.lines = 9;
  EXPECT_TRUE(oldproject::layoutFromPageFormat(span(words(kBuiltInWords)), out));
  EXPECT_EQ(out, HeaderLayout());
}

TEST(ResPageFormat, ItemsTakeTheirPlacesFromTheWords) {
  // Item 1 is cut two columns before the title and the title two before the number.
  auto w = kBuiltInWords;
  w[6] = 2;    // item 1 from column 2
  w[7] = 40;   // ... to 40, cut to W2 - 2 = 28
  w[2] = 30;   // title from 30
  w[3] = 70;   // ... to 70, cut to W10 - 2 = 58
  w[10] = 60;  // number and page 60-80
  w[11] = 80;
  w[14] = 61;  // date 61-90; the header is 90 columns
  w[15] = 90;
  HeaderLayout out;
  ASSERT_TRUE(oldproject::layoutFromPageFormat(span(words(w)), out));
  // The height comes from the page lines in W0 and W1: 12 - 10 + 1 = 3. The width is W15 itself,
  // here 90.
  EXPECT_EQ(out.lines, 3);
  EXPECT_EQ(out.columns, 90);
  EXPECT_EQ(out.items, 5);
  EXPECT_EQ(box(out, 1), (std::array<int, 4>{2, 28, 1, 3}));
  EXPECT_EQ(box(out, 2), (std::array<int, 4>{30, 58, 1, 3}));
  EXPECT_EQ(box(out, 3), (std::array<int, 4>{60, 80, 1, 1}));
  EXPECT_EQ(box(out, 4), (std::array<int, 4>{60, 80, 2, 2}));
  EXPECT_EQ(box(out, 5), (std::array<int, 4>{61, 90, 3, 3}));
  // Codes, gaps and justification stay those of built-in layout 1.
  EXPECT_EQ(place(out, 3).code, 0x13);
  EXPECT_EQ(place(out, 2).gap, 1);
}

TEST(ResPageFormat, HeadersOfFourLinesOrMoreSpreadTheirExtraLines) {
  // Four lines (W5 - W4 + 1): rule 2 alone stretches the date to the last line.
  auto four = kBuiltInWords;
  // These two words span 4 lines, while W0 and W1 still span 3. The result has to be 4, so the
  // header isn't cut to the smaller span.
  four[4] = 1;
  four[5] = 4;
  HeaderLayout a;
  ASSERT_TRUE(oldproject::layoutFromPageFormat(span(words(four)), a));
  EXPECT_EQ(a.lines, 4);
  EXPECT_EQ(box(a, 1), (std::array<int, 4>{1, 25, 1, 4}));
  EXPECT_EQ(box(a, 3), (std::array<int, 4>{57, 72, 1, 1}));
  EXPECT_EQ(box(a, 4), (std::array<int, 4>{57, 72, 2, 2}));
  EXPECT_EQ(box(a, 5), (std::array<int, 4>{57, 72, 3, 4}));

  // Six lines, number on line 2, date on line 5: A = 3. Rule 1: C = 1, number 3-4, A = 2;
  // rule 2: D = 1, date 5-6, A = 1; rule 3: the page item (3-3) grows by 1 to 3-4.
  auto six = kBuiltInWords;
  six[1] = 15;
  six[8] = 11;
  six[9] = 11;
  six[12] = 14;
  six[13] = 14;
  HeaderLayout b;
  ASSERT_TRUE(oldproject::layoutFromPageFormat(span(words(six)), b));
  EXPECT_EQ(b.lines, 6);
  EXPECT_EQ(box(b, 1), (std::array<int, 4>{1, 25, 1, 6}));
  EXPECT_EQ(box(b, 2), (std::array<int, 4>{27, 55, 1, 6}));
  EXPECT_EQ(box(b, 3), (std::array<int, 4>{57, 72, 3, 4}));
  EXPECT_EQ(box(b, 4), (std::array<int, 4>{57, 72, 3, 4}));
  EXPECT_EQ(box(b, 5), (std::array<int, 4>{57, 72, 5, 6}));
}

TEST(ResPageFormat, WordsTheGridCannotHoldLeaveBuiltInLayoutOne) {
  struct Case {
    const char* name;
    int word;
    std::uint16_t value;
  };
  // Each case changes one word of a valid format, so the name tells exactly what is refused. For
  // the cut title, W10 = 20 would end it at column 18, before its start at 27; for the eleven
  // lines, W1 = 20 gives 20 - 10 + 1.
  const Case cases[] = {
      {"eleven lines", 1, 20},
      {"page line after the header's end", 0, 13},
      {"header columns 0", 15, 0},
      {"header columns 161", 15, 161},
      {"item 1 inverted", 7, 0},
      {"title cut before its start", 10, 20},
      {"number lines inverted", 9, 9},
      {"date before the page line", 12, 2},
      {"a word of 65535", 11, 0xFFFF},
      // 256 + 72 columns would wrap into a byte as 72.
      {"columns that wrap a byte", 15, 328},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto w = kBuiltInWords;
    w[static_cast<std::size_t>(c.word)] = c.value;
    HeaderLayout out;
    // Set to a value that built-in layout 1 doesn't have. A refusal must reset the whole layout,
    // not return false and leave old or half-derived values in it.
    out.lines = 7;
    EXPECT_FALSE(oldproject::layoutFromPageFormat(span(words(w)), out));
    EXPECT_EQ(out, HeaderLayout());
  }
  HeaderLayout out;
  Bytes shortChunk = words(kBuiltInWords);
  // Twenty bytes hold only 10 of the 16 words. The size has to be checked before a word is read,
  // or W10 and later would come from beyond the chunk.
  shortChunk.resize(20);
  EXPECT_FALSE(oldproject::layoutFromPageFormat(span(shortChunk), out));
  EXPECT_EQ(out, HeaderLayout());
}

TEST(ResPageFormat, OnlyTheHeaderChunkOfId1000Counts) {
  auto w = kBuiltInWords;
  // A width of 90 differs from the built-in 72. Without that difference, a derived layout and the
  // fallback would look the same in the cases below.
  w[15] = 90;
  w[11] = 90;
  HeaderLayout wanted;
  ASSERT_TRUE(oldproject::layoutFromPageFormat(span(words(w)), wanted));
  Bytes cut = words(w);
  cut.resize(20);
  struct Case {
    const char* name;
    Bytes res;
    bool derived;
  };
  // Kind and id must both match. In the third case a string list with id 1000 carries the same
  // words and has to be passed over before the real header chunk is found.
  const Case cases[] = {
      {"no chunks", {}, false},
      {"HEDR of another id", chunk("HEDR", 999, words(w)), false},
      {"HEDR 1000 after strings", concat({chunk("STR#", 1000, words(w)), chunk("HEDR", 1000, words(w))}), true},
      {"HEDR 1000 of 20 bytes", chunk("HEDR", 1000, cut), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderLayout out;
    out.columns = 1;
    // A missing or unusable page format isn't an error: the result is 0 and the layout falls back
    // to the built-in one.
    EXPECT_EQ(oldproject::readResPageFormat(span(c.res), &out), 0);
    EXPECT_EQ(out, c.derived ? wanted : HeaderLayout());
  }
  const Bytes bad = concat({chunk("HEDR", 1000, words(w)), chunk("ABCD", 1, {})});
  // A broken chunk fails the whole file even though a good page format stands before it. The call
  // also shows that the layout pointer may be null.
  EXPECT_EQ(oldproject::readResPageFormat(span(bad), nullptr), -13);
}

// ---- ".prj" entries and dates ----

TEST(PrjEntries, WholeEntriesOnlyAndPascalLengthsStayInTheirFields) {
  EntrySpec a;
  a.folder = "C:\\SPECS\\";
  a.byte772 = 0x5A;
  EntrySpec b;
  b.number = 100000;
  b.title = std::string(85, 'T');
  // Two entries of 791 bytes and 100 more, which can't form a third. The tail is only counted, and
  // its bytes are not decoded.
  Bytes data = concat({entry(a), entry(b), Bytes(100, 0xEE)});
  // A name length of 255 reads the whole field and no byte of the title's length.
  data[4] = 255;
  oldproject::PrjEntries out;
  oldproject::decodePrjEntries(span(data), out);
  ASSERT_EQ(out.entries.size(), 2u);
  EXPECT_EQ(out.tailLength, 100u);
  const oldproject::PrjEntry& e = out.entries[0];
  EXPECT_EQ(e.number, 123);
  EXPECT_EQ(e.fileName.size(), 255u);
  EXPECT_EQ(e.fileName.substr(0, 9), "SECT1.MAS");
  EXPECT_EQ(e.title, "Concrete");
  EXPECT_EQ(e.folder, "C:\\SPECS\\");
  EXPECT_EQ(e.reservedByte, 0x5A);
  EXPECT_EQ(e.time, 0x6DAF);
  EXPECT_EQ(e.date, 0x2AEF);
  EXPECT_TRUE(e.numberInRange());
  EXPECT_FALSE(out.entries[1].numberInRange());
  EXPECT_TRUE(out.entries[1].titleCut());
  // The stored title has 85 characters. The decoder keeps the first 79, and titleCut() tells that
  // something was lost.
  EXPECT_EQ(out.entries[1].title, std::string(79, 'T'));

  // One byte short of an entry, so everything is tail. The result object is used a second time on
  // purpose: the entries of the first call must be gone.
  oldproject::decodePrjEntries(span(Bytes(790, 1)), out);
  EXPECT_TRUE(out.entries.empty());
  EXPECT_EQ(out.tailLength, 790u);
}

// Packs the values without checking them, since the tests need impossible dates. Month 13 still
// fits its 4 bits and so stays visible as 13.
std::uint16_t dosDate(int y, int m, int d) { return static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d); }
// Takes the seconds in units of two, as they are stored: 29 means 58 seconds, and 30 gives the
// invalid 60. Hour 24 and minute 60 also fit their bits.
std::uint16_t dosTime(int h, int m, int twoSeconds) {
  return static_cast<std::uint16_t>((h << 11) | (m << 5) | twoSeconds);
}

TEST(PrjEntries, DosDatesAndTimesOutOfRangeLeaveTheStampUnset) {
  struct Case {
    const char* name;
    std::uint16_t date, time;
    const char* text;  // "date time", or null for unset
  };
  const Case cases[] = {
      {"ordinary", 0x2AEF, 0x6DAF, "2001/07/15 13:45:30"},
      {"earliest", dosDate(1980, 1, 1), 0, "1980/01/01 00:00:00"},
      {"leap day", dosDate(2000, 2, 29), dosTime(23, 59, 29), "2000/02/29 23:59:58"},
      {"month 0", dosDate(2001, 0, 5), 0, nullptr},
      {"month 13", dosDate(2001, 13, 5), 0, nullptr},
      {"day 0", dosDate(2001, 5, 0), 0, nullptr},
      {"February 29 of 2001", dosDate(2001, 2, 29), 0, nullptr},
      {"hour 24", dosDate(2001, 5, 5), dosTime(24, 0, 0), nullptr},
      {"minute 60", dosDate(2001, 5, 5), dosTime(1, 60, 0), nullptr},
      {"seconds 60", dosDate(2001, 5, 5), dosTime(1, 1, 30), nullptr},
      {"all zero", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DateStamp s;
    // Starts with a valid stamp. When a date is refused the old value has to be cleared, or a
    // section would appear with a date that isn't its own.
    s.set(1999, 1, 1, 1, 1, 1);
    EXPECT_EQ(oldproject::dosDateStamp(c.date, c.time, s), c.text != nullptr);
    if (c.text)
      EXPECT_EQ(std::string(s.date()) + " " + std::string(s.time()), c.text);
    else
      EXPECT_FALSE(s.isSet());
  }
}

// ---- The import over real files ----

class OldImportTest : public ProjectFileTest {
 protected:
  // A fresh empty slot as the import document makes it: a scratch project.
  int newSlot() {
    int slot = 0;
    // EXPECT is used because ASSERT can't return from a function that has a result. If creating
    // fails, the test goes on with the slot number it was given.
    EXPECT_EQ(store().createProjectSlot(3, slot, 1, 0, "", true), 0);
    return slot;
  }
  std::string prj(const std::vector<EntrySpec>& entries, const Bytes& resBytes, const std::string& name = "OLD.PRJ",
                  const std::string& folder = "") {
    // Without a folder the pair goes into the test's own one. Loops over several cases pass a
    // fresh folder, so files of an earlier case can't be found by accident.
    const std::string where = folder.empty() ? dir.path() : folder;
    std::filesystem::create_directories(where);
    Bytes data;
    for (const EntrySpec& e : entries) data = concat({data, entry(e)});
    writeBytes(where + "/" + name, data);
    // Cuts at the last dot, so \"OLD.PRJ\" gets \"OLD.res\" beside it. The difference in case is
    // harmless, because the import looks for a lower-case \".res\" first.
    std::string base = name.substr(0, name.rfind('.'));
    writeBytes(where + "/" + base + ".res", resBytes);
    return where + "/" + name;
  }
  void file(const std::string& path, const std::string& text = "section text\r\n") {
    std::filesystem::create_directories(files::folderOf(path));
    writeBytes(path, Bytes(text.begin(), text.end()));
  }
  // Copies the entries in the order of divisions and sections. The copies stay valid after the
  // slot is closed. Division and section numbers start at 1, the arrays behind them at 0, hence
  // the - 1.
  std::vector<SectionEntry> sections(int slot) {
    std::vector<SectionEntry> out;
    const DivisionTable& t = *store().slot(slot).divisions;
    for (int d = 1; d <= t.count; ++d)
      for (int s = 1; s <= t.records[d - 1]->count; ++s) out.push_back(t.records[d - 1]->entries[s - 1]);
    return out;
  }
  std::vector<int> noticeIds() const {
    std::vector<int> ids;
    for (const auto& i : notices.infos) ids.push_back(i.id);
    return ids;
  }
  // Counts each nonzero answer as released, so the tests don't depend on which code an unused slot
  // gives.
  bool released(int slot) { return store().checkSlot(slot) != 0; }

  Bytes res = chunk("HEDR", 1000, words(kBuiltInWords));
};

TEST_F(OldImportTest, ImportsEachListedSectionWithItsDescriptionAndTheResLayout) {
  auto w = kBuiltInWords;
  w[1] = 13;  // four lines
  w[11] = 80;
  w[15] = 80;
  const Bytes fourLines = concat({chunk("STR#", 1, Bytes{0}), chunk("HEDR", 1000, words(w))});
  HeaderLayout wanted;
  // The expected layout comes from the decoder, which has tests of its own above. Here only its
  // way into the sections and the project is checked.
  ASSERT_TRUE(oldproject::layoutFromPageFormat(span(words(w)), wanted));
  ASSERT_EQ(wanted.lines, 4);

  EntrySpec a;
  a.fileName = "SECT1.MAS";
  a.title = "Cast-in-place \x82l\x82ments";  // OEM e-acute
  a.byte772 = 7;
  EntrySpec b;
  b.number = 99999;
  b.fileName = "B.MAS";
  b.title = "Masonry";
  b.date = 0;  // out of range: no stamp
  const std::string path = prj({a, b}, fourLines);
  file(dir / "SECT1.MAS", "first\r\n");
  file(dir / "B.MAS");
  // SECT1.MAS was written now; the ".prj" recorded 2001.

  const int slot = newSlot();
  OldImportReport report;
  ASSERT_EQ(store().importOldProject(slot, path, &report), 0);
  // The second entry has no usable date, yet no warning is due: a missing stamp isn't reported as
  // a fault and the section is imported all the same.
  EXPECT_FALSE(report.needsWarning());
  EXPECT_EQ(report.imported, 2);
  EXPECT_TRUE(notices.infos.empty());

  const std::vector<SectionEntry> got = sections(slot);
  ASSERT_EQ(got.size(), 2u);
  const SectionDescription& d = got[0].desc;
  // The number is padded with zeros to five digits, 123 becoming \"00123\", and a zero byte ends
  // it.
  EXPECT_EQ(std::string(d.number.data(), 5), "00123");
  EXPECT_EQ(d.number[5], 0);
  EXPECT_EQ(d.suffix1, 0);
  // The title is converted on the way in: the OEM byte 0x82 arrives as 0xE9, and the plain
  // characters stay as they are.
  EXPECT_EQ(d.title.view(), "Cast-in-place \xE9l\xE9ments");
  // The old file name without its extension is kept in the description's rest field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.rest.data())), "SECT1");
  EXPECT_EQ(d.type, texttype::kLinePair);
  EXPECT_EQ(d.state, 1);
  EXPECT_EQ(d.pageCount, 7);
  // The stamp comes from the entry and not from the section file, which has only just been written
  // by this test.
  EXPECT_EQ(std::string(d.source.date()), "2001/07/15");
  EXPECT_EQ(std::string(d.source.time()), "13:45:30");
  EXPECT_FALSE(got[1].desc.source.isSet());
  EXPECT_EQ(std::string(got[1].desc.number.data(), 5), "99999");
  EXPECT_EQ(got[0].layout, wanted);
  EXPECT_EQ(got[1].layout, wanted);
  const SectionHandle first = SectionHandle::make(slot, 1, 1);
  EXPECT_EQ(readText(slot, first).substr(0, 7), "first\r\n");

  HeaderLayout project;
  EXPECT_EQ(store().getProjectHeaderLayout(slot, &project), 1);
  EXPECT_EQ(project.lines, 4);
  EXPECT_EQ(project.columns, 80);
  const ProjectHeader& h = *store().slot(slot).header;
  EXPECT_EQ(h.language, 0);
  EXPECT_EQ(h.kind, 3);
  EXPECT_EQ(std::string(h.title.view()), lastChars(dir.path() + "/OLD", 80));
}

TEST_F(OldImportTest, ABadResOrPrjReleasesTheSlotAndImportsNothing) {
  struct Case {
    const char* name;
    Bytes res;
    bool writePrj;
    Bytes prjBytes;  // used when writePrj and not empty; else one entry
    int rc;
  };
  EntrySpec one;
  const Case cases[] = {
      {"second chunk tagged ABCD", concat({res, chunk("ABCD", 1, Bytes{1})}), true, {}, -13},
      {"chunk length past the end", concat({res, chunk("STR ", 1, Bytes{1}, 50)}), true, {}, -13},
      {".prj missing", res, false, {}, -40},
      {".prj empty", res, true, Bytes{}, -40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    file(folder / "SECT1.MAS");
    writeBytes(folder / "OLD.res", c.res);
    const std::string path = folder / "OLD.prj";
    // The empty file has to be told apart by its case name, because empty bytes in the table
    // otherwise mean that one valid entry is written.
    if (c.writePrj) writeBytes(path, std::string(c.name) == ".prj empty" ? Bytes{} : entry(one));
    const int slot = newSlot();
    // Copied before the import, as a failing import gives up the slot and the path could not be
    // asked for afterwards.
    const std::string scratch = store().slot(slot).path;
    EXPECT_EQ(store().importOldProject(slot, path), c.rc);
    EXPECT_TRUE(released(slot));
    // Releasing the slot must also remove the scratch project's file. Nobody else knows its name,
    // so it would stay behind.
    EXPECT_FALSE(exists(scratch));
  }
  // The ".res" beside the ".prj" is missing.
  ScratchDir folder;
  writeBytes(folder / "OLD.prj", entry(one));
  const int slot = newSlot();
  EXPECT_EQ(store().importOldProject(slot, folder / "OLD.prj"), -40);
  EXPECT_TRUE(released(slot));
}

TEST_F(OldImportTest, ResWithoutAUsablePageFormatGivesBuiltInLayoutOne) {
  Bytes many;
  for (int i = 0; i < 25; ++i) many = concat({many, chunk("STR#", static_cast<std::uint16_t>(i), Bytes{1, 2})});
  Bytes shortHedr = words(kBuiltInWords);
  shortHedr.resize(20);
  // None of these gives a page format: a string chunk that happens to have id 1000, a header chunk
  // cut to 20 bytes, 25 lists without a header, and an empty file. The import still has to
  // succeed.
  const Bytes cases[] = {chunk("STR ", 1000, Bytes{1}), chunk("HEDR", 1000, shortHedr), many, Bytes{}};
  for (const Bytes& r : cases) {
    ScratchDir folder;
    file(folder / "SECT1.MAS");
    const std::string path = prj({EntrySpec{}}, r, "OLD.PRJ", folder.path());
    const int slot = newSlot();
    ASSERT_EQ(store().importOldProject(slot, path), 0);
    const std::vector<SectionEntry> got = sections(slot);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].layout, HeaderLayout());
    HeaderLayout project;
    store().getProjectHeaderLayout(slot, &project);
    EXPECT_EQ(project, HeaderLayout());
    store().closeProjectDiscarding(slot);
  }
}

TEST_F(OldImportTest, CutTitlesAndBadNumbersKeepTheProjectAndAreReported) {
  struct Case {
    const char* name;
    std::int32_t number;
    std::size_t titleLength;
    int rc;
    const char* numberText;
    std::size_t keptTitle;
  };
  const Case cases[] = {
      {"number 123", 123, 20, 0, "00123", 20},    {"number 0", 0, 20, 0, "00000", 20},
      {"number 100000", 100000, 20, -12, "", 20}, {"negative number", -1, 20, -12, "", 20},
      {"title of 79", 5, 79, 0, "00005", 79},     {"title of 85", 5, 85, -12, "00005", 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    file(folder / "SECT1.MAS");
    EntrySpec e;
    e.number = c.number;
    e.title = std::string(c.titleLength, 'x');
    // A second, valid entry after the faulty one shows that the import goes on and doesn't stop at
    // the first problem.
    EntrySpec next;
    next.fileName = "SECT2.MAS";
    file(folder / "SECT2.MAS");
    const std::string path = prj({e, next}, res, "OLD.PRJ", folder.path());
    const int slot = newSlot();
    OldImportReport report;
    // The result -12 means finished with faults. Unlike -13 and -40 it leaves the slot open, so
    // the caller still has a project to use and to close.
    EXPECT_EQ(store().importOldProject(slot, path, &report), c.rc);
    ASSERT_FALSE(released(slot));
    // Every entry is added, the faulty one included.
    const std::vector<SectionEntry> got = sections(slot);
    ASSERT_EQ(got.size(), 2u);
    // A number outside 0 to 99999 is stored as empty text and not cut to five digits, which could
    // look like the number of another section.
    EXPECT_EQ(std::string(got[0].desc.number.data()), c.numberText);
    EXPECT_EQ(got[0].desc.title.view().size(), c.keptTitle);
    EXPECT_EQ(report.needsWarning(), c.rc != 0);
    const bool badNumber = c.number < 0 || c.number > 99999;
    EXPECT_EQ(report.badNumbers.size(), badNumber ? 1u : 0u);
    EXPECT_EQ(report.cutTitles.size(), c.titleLength > 79 ? 1u : 0u);
    for (const auto& r : report.cutTitles) {
      // Positions in the report count from 1, so the first entry of the \".prj\" is 1.
      EXPECT_EQ(r.position, 1u);
      EXPECT_EQ(r.number, c.number);
      EXPECT_EQ(r.title, std::string(79, 'x'));
    }
    // The project is whole: its title and layout are set.
    EXPECT_EQ(store().getProjectHeaderLayout(slot, nullptr), 1);
    // \"NewProject\" is the title a fresh project starts with. A different one shows that the
    // steps after the sections were carried out too.
    EXPECT_NE(std::string(store().slot(slot).header->title.view()), "NewProject");
    store().closeProjectDiscarding(slot);
  }
}

TEST_F(OldImportTest, SectionFilesAreFoundOnlyWhereTheyMayBe) {
  ScratchDir outside;
  // The file outside has content, so that an import that did reach it would add a section and fail
  // the test, and not just report an empty file.
  file(outside / "x.mas", "secret\r\n");
  struct Case {
    const char* name;
    std::string folder, fileName;
    std::function<void(const std::string& prjDir)> make;
    int notice;              // 0 imported
    std::string shown = {};  // the name as the notice shows it, when it differs
  };
  const std::string out = outside.path();
  // Stored folders are looked up below the \".prj\"'s own folder without their drive and without
  // regard to case: \"C:\\Specs\\Div3\\\" finds specs/DIV3. What climbs out, is absolute, leads
  // out through a link or isn't a regular file counts as missing, 165. An empty file gives 166.
  // The FIFO case matters because opening one for reading can wait for a writer that never comes.
  const Case cases[] = {
      {"only in the .prj's folder, other case", "C:\\ELSEWHERE\\", "SECT1.MAS",
       [](const std::string& d) { writeBytes(d + "/sect1.mas", Bytes{'a'}); }, 0},
      {"in the stored folder under the .prj's", "C:\\Specs\\Div3\\", "WALL.MAS",
       [](const std::string& d) {
         std::filesystem::create_directories(d + "/specs/DIV3");
         writeBytes(d + "/specs/DIV3/Wall.mas", Bytes{'a'});
       },
       0},
      {"stored folder preferred", "SUB\\", "A.MAS",
       [](const std::string& d) {
         std::filesystem::create_directories(d + "/SUB");
         writeBytes(d + "/SUB/A.MAS", Bytes{'s'});
         writeBytes(d + "/A.MAS", Bytes{'p'});
       },
       0},
      {"missing", "", "NONE.MAS", [](const std::string&) {}, 165},
      // Names are stored in code page 437; the notice shows them as text.
      {"missing, named in code page 437", "", "\x90T\x82.MAS", [](const std::string&) {}, 165, "\xC3\x89T\xC3\xA9.MAS"},
      {"empty", "", "EMPTY.MAS", [](const std::string& d) { writeBytes(d + "/EMPTY.MAS", Bytes{}); }, 166},
      {"name with a folder", "", "..\\x.mas", [](const std::string&) {}, 165},
      {"name with a slash", "", "../x.mas", [](const std::string&) {}, 165},
      {"stored folder climbing out", "..\\..\\", "x.mas", [](const std::string&) {}, 165},
      {"absolute stored folder", out, "x.mas", [](const std::string&) {}, 165},
      {"a link leading out", "", "LINK.MAS",
       [out](const std::string& d) { ::symlink((out + "/x.mas").c_str(), (d + "/LINK.MAS").c_str()); }, 165},
      {"a FIFO", "", "PIPE.MAS", [](const std::string& d) { ::mkfifo((d + "/PIPE.MAS").c_str(), 0600); }, 165},
      {"a folder", "", "DIR.MAS", [](const std::string& d) { std::filesystem::create_directory(d + "/DIR.MAS"); }, 165},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir folder;
    c.make(folder.path());
    EntrySpec e;
    e.folder = c.folder;
    e.fileName = c.fileName;
    // Notices pile up over the cases of the loop, so they are cleared before each import to make
    // the count of one below meaningful.
    notices.infos.clear();
    const std::string path = prj({e}, res, "OLD.PRJ", folder.path());
    const int slot = newSlot();
    OldImportReport report;
    // A section that can't be imported doesn't change the result. Only the notice and the report
    // tell the caller about it.
    ASSERT_EQ(store().importOldProject(slot, path, &report), 0);
    const std::vector<SectionEntry> got = sections(slot);
    if (c.notice == 0) {
      EXPECT_TRUE(notices.infos.empty());
      ASSERT_EQ(got.size(), 1u);
      if (std::string(c.name) == "stored folder preferred") {
        // Both folders have an A.MAS. The first letter tells which one was read: \"s\" was written
        // to the stored folder, \"p\" beside the \".prj\".
        EXPECT_EQ(readText(slot, SectionHandle::make(slot, 1, 1)).substr(0, 1), "s");
      }
    } else {
      EXPECT_TRUE(got.empty());
      ASSERT_EQ(notices.infos.size(), 1u);
      EXPECT_EQ(notices.infos[0].id, c.notice);
      EXPECT_EQ(notices.infos[0].args, std::vector<std::string>{c.shown.empty() ? c.fileName : c.shown});
      EXPECT_EQ(notices.infos[0].icon, NoticeIcon::Warning);
      // Missing files are listed as skipped, empty ones as failed. The report keeps the name as it
      // is stored in the entry, while the notice shows it converted to text.
      EXPECT_EQ((c.notice == 165 ? report.skipped : report.failed), std::vector<std::string>{c.fileName});
    }
    store().closeProjectDiscarding(slot);
  }
}

TEST_F(OldImportTest, ATailShorterThanAnEntryIsIgnoredAndReported) {
  EntrySpec a;
  EntrySpec b;
  b.fileName = "SECT2.MAS";
  file(dir / "SECT1.MAS");
  file(dir / "SECT2.MAS");
  Bytes data = concat({entry(a), entry(b), Bytes(100, 'z')});
  writeBytes(dir / "OLD.prj", data);
  writeBytes(dir / "OLD.res", res);
  const int slot = newSlot();
  OldImportReport report;
  // The result is 0 although 100 of the 2 * 791 + 100 bytes were ignored. A caller who wants to
  // warn about that has to ask the report.
  EXPECT_EQ(store().importOldProject(slot, dir / "OLD.prj", &report), 0);
  EXPECT_EQ(sections(slot).size(), 2u);
  EXPECT_EQ(report.ignoredTail, 100u);
  EXPECT_TRUE(report.needsWarning());
}

TEST_F(OldImportTest, TheProjectTitleIsThePathWithoutTheExtension) {
  // The ".res" is found beside the ".prj" without regard to case, the exact name first.
  const std::string dotted = dir / "jobs.2024";
  file(dotted + "/SECT1.MAS");
  std::filesystem::create_directories(dotted);
  writeBytes(dotted + "/Old.Prj", entry(EntrySpec{}));
  writeBytes(dotted + "/OLD.RES", res);
  int slot = newSlot();
  ASSERT_EQ(store().importOldProject(slot, dotted + "/Old.Prj"), 0);
  EXPECT_EQ(std::string(store().slot(slot).header->title.view()), lastChars(dotted + "/Old", 80));
  store().closeProjectDiscarding(slot);

  std::string deep = dir.path();
  while (deep.size() < 120) deep += "/folder";
  const std::string path = prj({EntrySpec{}}, res, "LONG.PRJ", deep);
  file(deep + "/SECT1.MAS");
  slot = newSlot();
  ASSERT_EQ(store().importOldProject(slot, path), 0);
  const std::string whole = deep + "/LONG";
  // The path is longer than the title field, so its last 80 characters are kept. The end holds the
  // project's own name, which the beginning would not show.
  EXPECT_EQ(std::string(store().slot(slot).header->title.view()), whole.substr(whole.size() - 80));
}

TEST_F(OldImportTest, ResIsFoundExactlyFirstThenWithoutCase) {
  // Three names that differ only in case, which needs a file system that tells them apart. The
  // exact match must win over the other two.
  writeBytes(dir / "a.res", Bytes{});
  writeBytes(dir / "A.res", Bytes{});
  writeBytes(dir / "A.RES", Bytes{});
  EXPECT_EQ(oldproject::resPathFor(dir / "A.prj"), dir / "A.res");
  EXPECT_EQ(oldproject::resPathFor(dir / "B.prj"), dir / "B.res");  // none: the exact name
  std::filesystem::remove(dir / "A.res");
  // With the exact name gone, \"A.RES\" comes before \"a.res\", because capital letters have the
  // lower byte values. A fixed order keeps the choice independent of how the folder is listed.
  EXPECT_EQ(oldproject::resPathFor(dir / "A.prj"), dir / "A.RES");  // first in byte order
}

TEST_F(OldImportTest, SetProjectHeaderLayoutKeepsTheOtherKindsCode) {
  const int slot = newSlot();
  ProjectSlot& s = store().slot(slot);
  s.header->layout.code1 = 0x1111;
  s.header->layout.code2 = 0x2222;
  HeaderLayout l;
  l.columns = 90;
  l.code1 = 0x3333;
  l.code2 = 0x4444;
  // Cleared so that the flag checked below can only come from the call under test.
  s.headerDirty = 0;
  ASSERT_EQ(store().setProjectHeaderLayout(slot, l, 1), 0);
  EXPECT_EQ(s.header->layout.columns, 90);
  EXPECT_EQ(s.header->layout.code1, 0x3333u);
  // The layout passed in is of the first kind, so only code1 is taken over. The header keeps its
  // own code2, and 0x4444 is dropped.
  EXPECT_EQ(s.header->layout.code2, 0x2222u);
  EXPECT_EQ(s.header->customProjectHeader, 1);
  EXPECT_EQ(s.headerDirty, 1);

  // The same custom layout again changes nothing.
  s.headerDirty = 0;
  // Passes the header's own layout back in. Equal content must not mark the header as changed, or
  // closing would write it for nothing.
  ASSERT_EQ(store().setProjectHeaderLayout(slot, s.header->layout, 1), 0);
  EXPECT_EQ(s.headerDirty, 0);

  HeaderLayout two;
  two.selectLayout(2);
  two.code1 = 0x5555;
  two.code2 = 0x6666;
  ASSERT_EQ(store().setProjectHeaderLayout(slot, two, 1), 0);
  EXPECT_EQ(s.header->layout.code1, 0x3333u);
  // With layout 2 selected it is the other way round: code2 is replaced, and code1 still has the
  // 0x3333 from the first call.
  EXPECT_EQ(s.header->layout.code2, 0x6666u);
  // The store has eight slots, so 9 is out of range and is answered with an error before a header
  // is touched.
  EXPECT_EQ(store().setProjectHeaderLayout(9, two, 1), -33);
}

TEST_F(OldImportTest, AnImportedProjectSurvivesSaveAndReopen) {
  auto w = kBuiltInWords;
  w[11] = 90;
  w[15] = 90;
  file(dir / "SECT1.MAS", "body\r\n");
  const std::string path = prj({EntrySpec{}}, chunk("HEDR", 1000, words(w)));
  const int slot = newSlot();
  ASSERT_EQ(store().importOldProject(slot, path), 0);
  int saved = 0;
  // The saved file is returned as a slot in saved. It is closed before the reopen, so that the
  // checks below read what is on the disk and not what is still in memory.
  ASSERT_EQ(store().saveProjectAs(slot, dir / "new.spp", saved, 3, nullptr), 0);
  ASSERT_EQ(store().closeProject(saved), 0);
  int again = 0;
  ASSERT_EQ(openLoaded(dir / "new.spp", 1, again), 0);
  const std::vector<SectionEntry> got = sections(again);
  ASSERT_EQ(got.size(), 1u);
  // The width of 90 comes from the \".res\" and the date below from the \".prj\". Both have to be
  // part of the saved records, since the old files aren't consulted again.
  EXPECT_EQ(got[0].layout.columns, 90);
  EXPECT_EQ(std::string(got[0].desc.source.date()), "2001/07/15");
  EXPECT_EQ(readText(again, SectionHandle::make(again, 1, 1)).substr(0, 6), "body\r\n");
}

}  // namespace
}  // namespace zeq
