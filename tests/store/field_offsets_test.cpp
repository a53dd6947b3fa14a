// The records of the project file with every field set to a value of its own, against
// images assembled by hand from docs/formats/project-file.md: each field at its offset,
// written field by field and read back into the same record.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;
using Bytes = std::vector<std::uint8_t>;

// Bytes [at, at + n) := a run no field shares: byte i is seed + 7 i.
void putRun(Bytes& b, std::size_t at, std::size_t n, std::uint8_t seed) {
  for (std::size_t i = 0; i < n; ++i) b[at + i] = static_cast<std::uint8_t>(seed + 7 * i);
}
template <std::size_t N>
void fillRun(std::array<std::uint8_t, N>& a, std::uint8_t seed) {
  for (std::size_t i = 0; i < N; ++i) a[i] = static_cast<std::uint8_t>(seed + 7 * i);
}
Bytes slice(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }
template <std::size_t N>
Bytes bytesOf(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

// A character format with every field its own, and its 64 bytes at `at`.
CharFormat goldenFormat() {
  CharFormat f;
  f.width = 0x1234;
  f.face.assign("Face", 31);
  f.option = 0x45;
  f.size = 12;
  f.flags = 0x83;
  fillRun(f.para.bytes, 0x30);
  return f;
}
void putGoldenFormat(Bytes& b, std::size_t at) {
  putU16(b, at, 0x1234);         // width
  putText(b, at + 2, "Face");    // face, 31 bytes
  b[at + 33] = 0x45;             // option
  b[at + 34] = 12;               // size
  b[at + 35] = 0x83;             // flags
  putRun(b, at + 36, 28, 0x30);  // tab and indent block
}

TEST(RecordFieldOffsets, ProjectHeader) {
  ProjectHeader h = ProjectHeader::defaults(0, 0, 0);
  h.kind = 0x01020304;
  h.language = 0x0C;
  h.setTitle("Golden");
  h.reserved94 = 0x5F5E;
  h.readOnly = 0x60;
  h.defaultHeaderLayout = 0x61;
  h.customProjectHeader = 0x62;
  h.headerOption = 0x63;
  h.layout.code1 = 0x11223344;
  h.layout.code2 = 0x55667788;
  fillRun(h.secondLayout, 0x01);
  h.int420 = 0x1A2A3A4A;
  h.int424 = 0x1B2B3B4B;
  h.int428 = 0x1C2C3C4C;
  h.word432 = 0xB1B0;
  h.flagMask = 0x0434;
  h.flagValues = 0x0436;
  h.copyCounter = 0x0438;
  h.int440 = 0x1D2D3D4D;
  fillRun(h.reserved444, 0x02);
  h.margins = {1, 2, 3, 4};
  h.locOptions = 0x5A;
  h.bytes481 = {0xA1, 0xA2, 0xA3};
  h.settingsChanged = 0x1E2E3E4E;
  h.locNumberSuffix.assign(".-)");
  fillRun(h.reserved492, 0x03);
  h.defaultFormat = goldenFormat();
  h.word580 = 0xC1C0;
  h.word582 = 0xC3C2;
  h.int584 = 0x1F2F3F4F;
  fillRun(h.reserved588, 0x04);

  Bytes b(672, 0);
  const std::uint8_t magic[8] = {'V', 'X', 'O', 0x11, 2, 1, 0xA0, 0x02};
  std::memcpy(b.data(), magic, 8);
  putU32(b, 8, 0x01020304);
  b[12] = 0x0C;
  putText(b, 13, "Golden");
  putU16(b, 94, 0x5F5E);
  b[96] = 0x60;
  b[97] = 0x61;
  b[98] = 0x62;
  b[99] = 0x63;
  putDefaultLayout(b, 100);
  putU32(b, 100 + 152, 0x11223344);
  putU32(b, 100 + 156, 0x55667788);
  putRun(b, 260, 160, 0x01);
  putU32(b, 420, 0x1A2A3A4A);
  putU32(b, 424, 0x1B2B3B4B);
  putU32(b, 428, 0x1C2C3C4C);
  putU16(b, 432, 0xB1B0);
  putU16(b, 434, 0x0434);
  putU16(b, 436, 0x0436);
  putU16(b, 438, 0x0438);
  putU32(b, 440, 0x1D2D3D4D);
  putRun(b, 444, 28, 0x02);
  for (int i = 0; i < 4; ++i) putU16(b, 472 + 2 * i, static_cast<std::uint16_t>(i + 1));
  b[480] = 0x5A;
  b[481] = 0xA1;
  b[482] = 0xA2;
  b[483] = 0xA3;
  putU32(b, 484, 0x1E2E3E4E);
  putText(b, 488, ".-)");
  putRun(b, 492, 24, 0x03);
  putGoldenFormat(b, 516);
  putU16(b, 580, 0xC1C0);
  putU16(b, 582, 0xC3C2);
  putU32(b, 584, 0x1F2F3F4F);
  putRun(b, 588, 80, 0x04);
  b[668] = 0x11;
  putText(b, 669, "KUB");

  EXPECT_EQ(bytesOf(h.toBytes()), b);
  EXPECT_EQ(ProjectHeader::fromBytes(std::span<const std::uint8_t, 672>(b.data(), 672)), h);
}

TEST(RecordFieldOffsets, EventBlock) {
  EventBlock e;
  e.nextDistance = 0x00010203;
  e.used = 0x24;
  e.full = 0x25;
  e.word14 = 0x2726;
  fillRun(e.entries, 0x05);

  Bytes b(976, 0);
  const std::uint8_t magic[8] = {'E', 'V', 'T', 0x11, 0, 1, 0xD0, 0x03};
  std::memcpy(b.data(), magic, 8);
  putU32(b, 8, 0x00010203);
  b[12] = 0x24;
  b[13] = 0x25;
  putU16(b, 14, 0x2726);
  putRun(b, 16, 960, 0x05);
  EXPECT_EQ(bytesOf(e.toBytes()), b);

  EventBlock back;
  bytes::ByteReader r(std::span<const std::uint8_t>(b).subspan(8));
  back.readBody(r);
  EXPECT_EQ(bytesOf(back.toBytes()), b);
}

// One section entry with every field its own, and its 512 bytes.
SectionEntry goldenEntry() {
  SectionEntry e;
  SectionDescription& d = e.desc;
  d.kind = 0x0A0B0C0D;
  d.type = 0x00000002;
  d.state = 0x00000005;
  d.source.set(2001, 2, 3, 4, 5, 6);
  d.marks = 0x21;
  d.pageCount = 0x22;
  d.suffix1 = 0x83;
  d.suffix2 = 0x84;
  d.int36 = 0x36363636;
  fillRun(d.reserved40, 0x06);
  d.mustHave = 0x46;
  d.exportKeepFolder = 0x01;
  d.flagBits = 0x48;
  d.flagValues = 0x49;
  d.word50 = 0x5150;
  d.int52 = 0x52525252;
  d.byte56 = 0x56;
  const char number[7] = {'0', '1', '2', '3', '4', '5', 0};
  std::copy(number, number + 7, d.number.begin());
  d.dateText.assign("2026-06-30 (rev)", 16);  // all 16 bytes, no zero
  d.setTitle("Cast-in-Place Concrete");
  fillRun(d.rest, 0x07);
  e.format = goldenFormat();
  e.layout.code1 = 0x01020304;
  e.linkWord = 0x8041;
  e.copied450 = {0x50, 0x51};
  e.copyLevel = 0x0452;
  e.reserved454 = 0x0454;
  e.edit.set(2024, 12, 31, 23, 59, 58);
  e.recordOffset = 0x00008180;
  fillRun(e.reserved480, 0x08);
  return e;
}

Bytes goldenEntryBytes() {
  Bytes b(512, 0);
  putU32(b, 0, 0x0A0B0C0D);
  putU32(b, 4, 2);
  putU32(b, 8, 5);
  putText(b, 12, "2001/02/03");  // zero at 22
  putText(b, 23, "04:05:06");    // zero at 31
  b[32] = 0x21;
  b[33] = 0x22;
  b[34] = 0x83;
  b[35] = 0x84;
  putU32(b, 36, 0x36363636);
  putRun(b, 40, 6, 0x06);
  b[46] = 0x46;
  b[47] = 0x01;
  b[48] = 0x48;
  b[49] = 0x49;
  putU16(b, 50, 0x5150);
  putU32(b, 52, 0x52525252);
  b[56] = 0x56;
  putText(b, 57, "012345");  // zero at 63
  putText(b, 64, "2026-06-30 (rev)");
  putText(b, 80, "Cast-in-Place Concrete");
  putRun(b, 160, 64, 0x07);
  putGoldenFormat(b, 224);
  putDefaultLayout(b, 288);
  putU32(b, 288 + 152, 0x01020304);
  putU16(b, 448, 0x8041);
  b[450] = 0x50;
  b[451] = 0x51;
  putU16(b, 452, 0x0452);
  putU16(b, 454, 0x0454);
  putText(b, 456, "2024/12/31");
  putText(b, 467, "23:59:58");
  putU32(b, 476, 0x00008180);
  putRun(b, 480, 32, 0x08);
  return b;
}

TEST(RecordFieldOffsets, SectionEntry) {
  const SectionEntry e = goldenEntry();
  const Bytes b = goldenEntryBytes();
  EXPECT_EQ(bytesOf(e.toBytes()), b);
  SectionEntry back;
  bytes::ByteReader r(b);
  back.read(r);
  EXPECT_EQ(back, e);
}

// The project list reads entries through named accessors: each must read the bytes at
// the offset of what it names.
TEST(RecordFieldOffsets, TheListsNamedReadingsTakeTheBytesAtTheirOffsets) {
  Bytes b = goldenEntryBytes();
  SectionEntry e;
  bytes::ByteReader r(b);
  e.read(r);
  EXPECT_EQ(e.desc.lastEdited().date(), "2001/02/03");  // 12
  EXPECT_EQ(e.desc.lastEdited().time(), "04:05:06");    // 23
  EXPECT_EQ(e.desc.overlay(), b[46]);
  EXPECT_EQ(e.desc.flagMaskByte(), b[48]);
  EXPECT_EQ(e.desc.flagValuesByte(), b[49]);
  EXPECT_EQ(e.desc.userNumber(), b[50] | (b[51] << 8));
  EXPECT_EQ(e.desc.issue(), b[56]);
  EXPECT_EQ(e.desc.headerDate(), std::string(b.begin() + 64, b.begin() + 80));  // all 16 bytes
  EXPECT_EQ(e.languageFlags(), b[259]);
  EXPECT_TRUE(e.isFrench());  // 0x83: valid and French
  EXPECT_TRUE(e.isRetired());
  EXPECT_EQ(e.retirementStamp().date(), "2024/12/31");  // 456
  b[259] = 0x01;                                        // French without the valid bit
  b[456] = 0;
  bytes::ByteReader again(b);
  e.read(again);
  EXPECT_FALSE(e.isFrench());
  EXPECT_FALSE(e.isRetired());
}

TEST(RecordFieldOffsets, DivisionBlock) {
  auto d = newDivisionRecord();
  d->nextDistance = 0x00018180;
  d->int12 = 0x12121212;
  d->int16 = 0x16161616;
  d->word20 = 0x2120;
  d->count = 2;
  fillRun(d->reserved24, 0x09);
  d->entries[1] = goldenEntry();

  Bytes b = goldenDivisionBlock();
  putU32(b, 8, 0x00018180);
  putU32(b, 12, 0x12121212);
  putU32(b, 16, 0x16161616);
  putU16(b, 20, 0x2120);
  putU16(b, 22, 2);
  putRun(b, 24, 360, 0x09);
  const Bytes entry = goldenEntryBytes();
  std::copy(entry.begin(), entry.end(), b.begin() + 384 + 512);
  EXPECT_EQ(d->toBytes(), b);
  EXPECT_EQ(DivisionRecord::entryOffset(2), 896u);

  bytes::ByteReader r(std::span<const std::uint8_t>(b).subspan(8));
  const std::unique_ptr<DivisionRecord> back = DivisionRecord::readBody(r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toBytes(), b);
  EXPECT_EQ(back->entries[1], goldenEntry());
  // A count the 64 entries cannot hold is damage, and so is a block cut short.
  putU16(b, 22, 65);
  bytes::ByteReader bad(std::span<const std::uint8_t>(b).subspan(8));
  EXPECT_FALSE(DivisionRecord::readBody(bad));
  putU16(b, 22, 2);
  bytes::ByteReader cut(std::span<const std::uint8_t>(b).subspan(8, DivisionRecord::kSize - 9));
  EXPECT_FALSE(DivisionRecord::readBody(cut));
}

TEST(RecordFieldOffsets, SectionRecordHeader) {
  SectionRecordHeader h;
  h.nameLength = 0x0102;
  h.word10 = 0x0A0B;
  h.textLength = 0x01020304;
  fillRun(h.reserved16, 0x0A);
  h.formatLine.setDefaults();

  Bytes b(160, 0);
  const std::uint8_t magic[8] = {'Z', 'E', 'Q', 0x11, 0, 1, 0xA0, 0x00};
  std::memcpy(b.data(), magic, 8);
  putU16(b, 8, 0x0102);
  putU16(b, 10, 0x0A0B);
  putU32(b, 12, 0x01020304);
  putRun(b, 16, 48, 0x0A);
  std::copy(h.formatLine.pos.begin(), h.formatLine.pos.end(), b.begin() + 64);
  EXPECT_EQ(bytesOf(h.toBytes()), b);
  EXPECT_EQ(b[64 + 23], 'U');  // the default line holds no format

  SectionRecordHeader back;
  bytes::ByteReader r(b);
  back.read(r);
  EXPECT_EQ(bytesOf(back.toBytes()), b);
  // Header, name, text, then 0xFF padding to a multiple of 16 of name and text.
  EXPECT_EQ(back.recordSize(), 160u + 0x0102u + 0x01020304u + 10u);
}

// A check-in keeps the old version's entry and adds one after it that links back to it;
// the old entry takes the edit stamp. Reopened, the file gives the same chain.
TEST(VersionLinkBytes, ACheckInLinksTheNewEntryBackToTheOldOne) {
  MemoryProject p;
  StoreServices services = p.store.services();
  services.clock = [] { return std::time_t{1700000000}; };
  p.store.setServices(services);
  const SectionHandle old = p.addText("01 23 45", defaultFormatLineText() + "\x01PART 1 GENERAL\r\n");
  ASSERT_EQ(p.store.loadSectionText(old, 0, 0, 0, 0, nullptr, 1), 0);
  SectionHandle fresh;
  ASSERT_EQ(p.store.replaceSectionText(old, defaultFormatLineText() + "\x01PART 1 NEW\r\n", fresh, 0), 0);
  ASSERT_EQ(fresh.position(), 1);
  ASSERT_EQ(p.commit(), 0);

  const Bytes& b = p.bytes();
  const std::size_t first = 1648 + 384;
  const std::size_t second = first + 512;
  EXPECT_EQ(b[1648 + 22], 2);  // two entries in division 1
  // The link word: bit 15 and the older version's position (division 0, section 0).
  EXPECT_EQ(slice(b, second + 448, 2), (Bytes{0x00, 0x80}));
  EXPECT_EQ(slice(b, first + 448, 2), (Bytes{0x00, 0x00}));
  DateStamp stamp;
  stamp.setLocal(1700000000);
  const Bytes stampBytes(stamp.text.begin(), stamp.text.end());
  EXPECT_EQ(slice(b, first + 456, 20), stampBytes);     // the old version is stamped
  EXPECT_EQ(slice(b, second + 456, 20), Bytes(20, 0));  // the new one is live
  EXPECT_EQ(slice(b, second + 12, 20), stampBytes);     // and stored at the check-in's time
  EXPECT_GT(getU32(b, second + 476), getU32(b, first + 476));

  OpenedProject o(b);
  ASSERT_EQ(o.loadResult, 0);
  const SectionHandle oldAgain = SectionHandle::make(o.slot, 1, 1);
  const SectionHandle freshAgain = SectionHandle::make(o.slot, 1, 2);
  EXPECT_EQ(o.store.getSectionBaseCode(oldAgain), 1);
  EXPECT_EQ(o.store.getSectionBaseCode(freshAgain), 1);
  EXPECT_EQ(o.store.sideTable(oldAgain).firstSuccessor[0], 1);
  SectionHandle source;
  ASSERT_EQ(o.store.findLinkSource(oldAgain, source), 1);
  EXPECT_EQ(source, freshAgain);
}

}  // namespace
}  // namespace zeq
