// What a new project's file holds, block by block, and how records are laid out.

#include <gtest/gtest.h>

#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// Checks the bytes that a project leaves in an in-memory file, by comparing ranges with assembled
// images and by opening the bytes again. Adding a section writes its record at once, while a
// commit brings changed division blocks up to date, so several tests look at the file without
// committing. The offsets build on each other: 672 bytes of header and 976 of event block put the
// first division block at 1648, and its 33152 bytes put the first record at 34800. Later tests
// count reads and written bytes, and make writes fail to see what becomes of the slot.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
  return std::vector<std::uint8_t>(b.begin() + at, b.begin() + at + n);
}

TEST(FileLayoutTest, FirstSectionWritesHeaderEventBlockDivisionBlockThenRecord) {
  MemoryProject p;
  std::string text = defaultFormatLineText() + "\x01SECTION 01 23 45\r\n";
  SectionHandle h = p.addText("01 23 45", text);
  EXPECT_EQ(h.value, 0x0000);
  ASSERT_EQ(p.commit(), 0);
  const auto& b = p.bytes();
  // Written with version byte 1: at most 16 divisions, as older readers expect.
  auto header = goldenHeader();
  header[4] = 1;
  EXPECT_EQ(slice(b, 0, 672), header);
  EXPECT_EQ(slice(b, 672, 976), goldenEventBlock());
  ASSERT_GE(b.size(), 34800u + 160u);
  // The comparison stops after the 8 magic bytes: the golden image is that of a new block, and
  // this one has a count and a first entry filled in, which are read one by one below.
  EXPECT_EQ(slice(b, 1648, 8), slice(goldenDivisionBlock(), 0, 8));
  EXPECT_EQ(b[1648 + 22], 1);  // section count
  // The record right behind the division block, its offset relative to the block.
  EXPECT_EQ(getU32(b, 1648 + 384 + 476), 33152u);
  const std::uint8_t recordMagic[8] = {'Z', 'E', 'Q', 0x11, 0, 1, 0xA0, 0};
  EXPECT_EQ(slice(b, 34800, 8), std::vector<std::uint8_t>(recordMagic, recordMagic + 8));
  EXPECT_EQ(p.store.slot(p.slot).committedEnd, b.size());
}

TEST(FileLayoutTest, NewDivisionBlockImageIsByteExact) {
  auto record = newDivisionRecord();
  EXPECT_EQ(record->toBytes(), goldenDivisionBlock());
  EXPECT_EQ(EventBlock{}.toBytes().size(), 976u);
  auto ev = EventBlock{}.toBytes();
  EXPECT_EQ(std::vector<std::uint8_t>(ev.begin(), ev.end()), goldenEventBlock());
}

// The lengths at 8 and 12 of the 160-byte header are what locates the rest: the 20-byte name
// starts at 34800 + 160 = 34960 and the text of 3 bytes follows it at 34980. There is no commit
// here, because the record is in the file as soon as the section is added.
TEST(FileLayoutTest, RecordHeaderImage) {
  MemoryProject p;
  SectionHandle h;
  // No format line: the text is stored whole and the header's line says "U".
  std::string name = "C:\\MASTER\\012345.MAS";
  ASSERT_EQ(p.store.addSectionWithText(p.slot, description("01 23 45", "T"), "abc", h, &name, nullptr), 0);
  const auto& b = p.bytes();
  std::vector<std::uint8_t> expected(160, 0);
  const std::uint8_t magic[8] = {'Z', 'E', 'Q', 0x11, 0, 1, 0xA0, 0};
  std::memcpy(expected.data(), magic, 8);
  putU16(expected, 8, static_cast<std::uint16_t>(name.size()));
  putU32(expected, 12, 3);
  expected[64 + 23] = 'U';
  EXPECT_EQ(slice(b, 34800, 160), expected);
  EXPECT_EQ(std::string(b.begin() + 34960, b.begin() + 34960 + name.size()), name);
}

// Padding is counted over name and text together, not for each: 20 + 1 = 21 bytes are filled up to
// 32 with 11, and 16 + 16 needs none. The 160-byte header is itself a multiple of 16, so the next
// record starts on one too.
TEST(FileLayoutTest, PaddingFillsNameAndTextToSixteen) {
  struct Case {
    std::size_t name, text, padding;
  } cases[] = {{0, 32, 0}, {0, 33, 15}, {16, 16, 0}, {5, 10, 1}, {20, 1, 11}};
  for (const auto& c : cases) {
    MemoryProject p;
    SectionHandle h;
    std::string name(c.name, 'n');
    std::string text(c.text, 't');
    ASSERT_EQ(p.store.addSectionWithText(p.slot, description("01 23 45", "T"), text, h, c.name ? &name : nullptr,
                                         nullptr),
              0);
    const auto& b = p.bytes();
    std::size_t recordEnd = 34800 + 160 + c.name + c.text;
    ASSERT_EQ(b.size(), recordEnd + c.padding) << c.name << "+" << c.text;
    for (std::size_t i = recordEnd; i < b.size(); ++i) EXPECT_EQ(b[i], 0xFF);
  }
}

// A leading format line of 48 bytes moves into the record header and is put back in front when the
// text is read. The stored length therefore leaves it out, while the text read back still has it.
TEST(FileLayoutTest, TextsReadBackExactly) {
  std::string withLine = defaultFormatLineText() + "\x01PART 1 GENERAL\r\n\x02Text.\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::size_t prefix;
  } cases[] = {
      {"no format line", "\x01PART 1\r\n", 0},
      {"short format line", withLine, 48},
      // Claims a format line (0, 3) but is shorter than one: stored whole, nothing lost.
      {"too short for its line", std::string("\0\3!!6 ", 6), 0},
  };
  for (const auto& c : cases) {
    MemoryProject p;
    SectionHandle h = p.addText("01 23 45", c.text);
    SectionRecordHeader header;
    std::string out;
    const SectionEntry& e = *p.store.getSectionRecord(h);
    // An entry holds its record's offset from the start of its own division block, and reading
    // takes an offset in the file, so the block's 1648 is added.
    ASSERT_EQ(p.store.readSectionRecord(p.slot, 1648 + e.recordOffset, &header, nullptr, &out, nullptr), 0) << c.what;
    EXPECT_EQ(out, c.text) << c.what;
    EXPECT_EQ(header.textLength, c.text.size() - c.prefix) << c.what;
    EXPECT_EQ(header.formatLine.isUnset(), c.prefix == 0) << c.what;
  }
}

TEST(FileLayoutTest, FormatLineOfTheTextSetsTheEntryFormat) {
  MemoryProject p;
  SectionHandle h = p.addText("01 23 45", defaultFormatLineText() + "x");
  const CharFormat& f = p.store.getSectionRecord(h)->format;
  EXPECT_TRUE(f.isSet());
  EXPECT_EQ(f.width, 660);
  EXPECT_EQ(f.effectiveWidth(), 660);
  // The short form carries no face and no size.
  EXPECT_EQ(f.face.view(), "");
}

TEST(FileLayoutTest, DefaultFormatTextIsTheShortLine) {
  MemoryProject p;
  std::array<std::uint8_t, 48> text{};
  ASSERT_EQ(p.store.getProjectDefaultFormatText(p.slot, text), 0);
  std::string s(text.begin(), text.end());
  EXPECT_EQ(s, defaultFormatLineText());
  // This is the position where a record header shows 'U' when its text brought no format line.
  EXPECT_EQ(s[23], '!');
  EXPECT_EQ(s[21], 'h');
}

// Seventy sections are more than the 64 entries of one division block, so the last six land in a
// second block, and both blocks have to be found again by the load.
TEST(FileLayoutTest, ReopenedProjectHoldsWhatWasCommitted) {
  MemoryProject p;
  std::vector<SectionHandle> handles;
  for (int i = 0; i < 70; ++i)
    handles.push_back(p.addText("01 23 " + std::to_string(10 + i), "text " + std::to_string(i)));
  // The value counts positions from zero with 64 to a division: the 65th section is division 1,
  // section 0, or 1 * 64 + 0 = 0x40.
  EXPECT_EQ(handles[64].value, 0x0040);
  ASSERT_EQ(p.commit(), 0);

  OpenedProject o(p.bytes());
  ASSERT_EQ(o.openResult, 0);
  ASSERT_EQ(o.loadResult, 0);
  const DivisionTable& t = *o.store.slot(o.slot).divisions;
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(t.offsets[0], 1648u);
  EXPECT_EQ(t.records[0]->count, 64);
  EXPECT_EQ(t.records[1]->count, 6);
  for (int i = 0; i < 70; ++i) {
    // make() counts divisions and sections from one, unlike the value it packs: i = 69 gives
    // division 2, section 6.
    SectionHandle h = SectionHandle::make(o.slot, i / 64 + 1, i % 64 + 1);
    const SectionEntry& e = *o.store.getSectionRecord(h);
    EXPECT_EQ(section_number::formatNumber(e.desc), "01 23 " + std::to_string(10 + i));
    std::string text;
    ASSERT_EQ(o.store.readSectionRecord(o.slot, t.offsets[i / 64] + e.recordOffset, nullptr, nullptr, &text, nullptr),
              0);
    EXPECT_EQ(text, "text " + std::to_string(i));
  }
  EXPECT_EQ(o.store.slot(o.slot).endOffset, p.bytes().size());
}

// Counts the reads the store makes of a file held in memory.
class CountingFile final : public files::File {
 public:
  explicit CountingFile(std::vector<std::uint8_t> data) : inner_(std::move(data)) {}
  int read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    ++reads;
    // Counts the bytes asked for, whether or not the inner file delivers them.
    bytesRead += out.size();
    return inner_.read(offset, out);
  }
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override { return inner_.write(offset, bytes); }
  int length(std::uint64_t& out) override { return inner_.length(out); }
  int truncate(std::uint64_t length) override { return inner_.truncate(length); }
  int sync() override { return 0; }
  int close() override { return 0; }

  int reads = 0;
  std::uint64_t bytesRead = 0;

 private:
  files::MemoryFile inner_;
};

// The load reads the division blocks and the header of every section's record front to
// back through one buffer: a few large reads, not one per block and one per record, and
// no byte twice.
TEST(FileLayoutTest, LoadReadsTheTablesInOnePass) {
  MemoryProject p;
  constexpr int kSections = 16 * 64;
  for (int i = 0; i < kSections; ++i) p.addText("01 23 45", "text of section " + std::to_string(i) + "\r\n");
  ASSERT_EQ(p.commit(), 0);
  const std::vector<std::uint8_t> bytes = p.bytes();

  ZEQPIO store;
  auto file = std::make_unique<CountingFile>(bytes);
  // The store takes ownership of the file, so the counters are reached through this reference,
  // which must be taken before the move and used only while the store keeps the file.
  CountingFile& counted = *file;
  int slot = 0;
  ASSERT_EQ(store.openProjectOnFile(std::move(file), "counted.spp", 1, slot), 0);
  const int openReads = counted.reads;
  const std::uint64_t openBytes = counted.bytesRead;
  ASSERT_EQ(store.loadProjectTables(slot), 0);
  ASSERT_EQ(store.slot(slot).divisions->count, 16);
  EXPECT_EQ(store.slot(slot).endOffset, bytes.size());
  // The header once more, then the rest in reads far larger than a block.
  const int loadReads = counted.reads - openReads;
  // One read is granted per two division blocks of file, or 66304 bytes, plus one for the header
  // and one for the remainder that the division drops. A read per block and per record would come
  // to 16 + 1024 and fail.
  EXPECT_LE(loadReads, 1 + static_cast<int>(bytes.size() / (2 * DivisionRecord::kSize)) + 1) << loadReads;
  EXPECT_LE(counted.bytesRead - openBytes, bytes.size());
}

// What a section has only while it is out (its text, its copies, its window) is made for a
// division when one of its sections goes out: a project opened to be read makes none.
TEST(FileLayoutTest, ALoadMakesNoneOfThePartsOfSectionsThatAreOut) {
  MemoryProject p;
  for (int i = 0; i < 3 * 64; ++i) p.addText("01 23 45", "text " + std::to_string(i) + "\r\n");
  ASSERT_EQ(p.commit(), 0);
  OpenedProject o(p.bytes());
  ASSERT_EQ(o.loadResult, 0);
  const DivisionTable& t = *o.store.slot(o.slot).divisions;
  ASSERT_EQ(t.count, 3);
  const auto anyMade = [](const DivisionSideTable& side) {
    return side.text.made() || side.openDocument.made() || side.headerCopies.made() || side.formatCopies.made() ||
           side.runOptions.made();
  };
  for (int d = 1; d <= t.count; ++d) EXPECT_FALSE(anyMade(*t.sides[d - 1])) << d;
  // Read before they are made, they hold nothing.
  const DivisionSideTable& second = *t.sides[1];
  EXPECT_FALSE(second.text[5]);
  EXPECT_EQ(second.openDocument[5], nullptr);
  EXPECT_EQ(second.text.begin(), second.text.end());

  // Division 2, section 6 is index 1 and index 5 in the tables, and the section added as number 64
  // + 5 = 69. Loading its text makes the parts of that division and leaves its neighbours without
  // any.
  const SectionHandle h = SectionHandle::make(o.slot, 2, 6);
  ASSERT_EQ(o.store.loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(t.sides[1]->text[5].text(), "text 69\r\n");
  EXPECT_TRUE(t.sides[1]->text.made());
  EXPECT_FALSE(anyMade(*t.sides[0]));
  EXPECT_FALSE(anyMade(*t.sides[2]));
  ASSERT_EQ(o.store.releaseSectionText(h), 0);
  EXPECT_FALSE(t.sides[1]->text[5]);
}

TEST(FileLayoutTest, SecondCommitRewritesOnlyWhatChanged) {
  MemoryProject p;
  for (int i = 0; i < 3; ++i) p.addText("01 23 4" + std::to_string(i), "text");
  ASSERT_EQ(p.commit(), 0);
  std::uint64_t before = p.file->bytesWritten();
  ASSERT_EQ(p.commit(), 0);
  EXPECT_EQ(p.file->bytesWritten(), before);  // nothing changed, nothing written
  SectionHandle h = SectionHandle::make(p.slot, 1, 2);
  // The new text goes into a record of its own and the entry is pointed at it; the entry's change
  // is what makes the next commit write the block.
  ASSERT_EQ(p.store.storeSectionTextRecord(h, nullptr, "new text", nullptr, nullptr), 0);
  ASSERT_EQ(p.commit(), 0);
  // The new record (160 + 8 + 8 padding) and one division block; no header.
  EXPECT_EQ(p.file->bytesWritten() - before, 176u + 33152u);
  OpenedProject o(p.bytes());
  ASSERT_EQ(o.loadResult, 0);
  const SectionEntry& e = *o.store.getSectionRecord(SectionHandle::make(o.slot, 1, 2));
  std::string text;
  ASSERT_EQ(o.store.readSectionRecord(o.slot, 1648 + e.recordOffset, nullptr, nullptr, &text, nullptr), 0);
  EXPECT_EQ(text, "new text");
}

TEST(FileLayoutTest, FailedBlockWriteFreesTheSlot) {
  MemoryProject p;
  p.addText("01 23 45", "text");
  ASSERT_EQ(p.commit(), 0);
  // Without a changed section the commit would write nothing and could not fail. With one, the
  // 33152-byte block runs into the limit of 100 bytes.
  p.store.markSectionChanged(SectionHandle::make(p.slot, 1, 1));
  p.file->failWritesAfter(100);
  EXPECT_EQ(p.commit(), rc::kWriteFailed);
  EXPECT_EQ(p.store.checkSlot(p.slot), rc::kBadSlot);
}

// Unlike a failed commit, a failed append leaves the project usable. The handle is set although
// the call reports an error, and offset 0 marks the entry as having no record: a real offset is
// counted from the block's start and lies beyond the block.
TEST(FileLayoutTest, FailedRecordWriteKeepsTheSlotAndTheEntryWithoutRecord) {
  MemoryProject p;
  p.addText("01 23 45", "text");
  p.file->failWritesAfter(10);
  SectionHandle h;
  EXPECT_EQ(p.store.addSectionWithText(p.slot, description("01 23 46", "T"), "more", h, nullptr, nullptr),
            rc::kWriteFailed);
  EXPECT_EQ(p.store.checkSlot(p.slot), 0);
  ASSERT_FALSE(h.isNone());
  EXPECT_EQ(p.store.getSectionRecord(h)->recordOffset, 0u);
}

TEST(FileLayoutTest, AppendPastThirtyTwoBitsIsRefused) {
  MemoryProject p;
  p.addText("01 23 45", "text");
  ProjectSlot& s = p.store.slot(p.slot);
  // Sets the end by hand to stand in for a file of nearly 4 GiB. Only 256 bytes remain below 2^32,
  // while the record needs 160 + 300 + 4 of padding = 464. The refusal has to come before the
  // first write and leave the end where it was.
  s.endOffset = 0xFFFFFF00u;
  std::uint64_t before = p.file->bytesWritten();
  EXPECT_EQ(p.store.writeSectionRecord(p.slot, "", std::string(300, 'x'), nullptr), rc::kWriteFailed);
  EXPECT_EQ(p.file->bytesWritten(), before);
  EXPECT_EQ(s.endOffset, 0xFFFFFF00u);
}

}  // namespace
}  // namespace zeq

namespace zeq {
namespace {

using namespace zeq::testing;

TEST(FileLayoutTest, SingleEntryCountAndLinkWritesGoInPlace) {
  MemoryProject p;
  for (int i = 0; i < 65; ++i) p.addText("01 23 45", "t");
  // Nothing committed: the blocks on disk still hold what was appended.
  const DivisionTable& t = *p.store.slot(p.slot).divisions;
  SectionHandle first = SectionHandle::make(p.slot, 1, 1);
  SectionHandle second = SectionHandle::make(p.slot, 2, 1);
  EXPECT_EQ(getU32(p.bytes(), 1648 + 8), 0u);
  // The link belongs to the block before the one named: the distance to division 2 is written at
  // byte 8 of division 1, so it is the first division's flag that gets cleared.
  ASSERT_EQ(p.store.writeDivisionLink(second), 0);
  EXPECT_EQ(getU32(p.bytes(), 1648 + 8), t.offsets[1] - t.offsets[0]);
  EXPECT_FALSE(p.store.sideTable(first).linkChanged);
  ASSERT_EQ(p.store.writeDivisionCount(second), 0);
  EXPECT_EQ(p.bytes()[t.offsets[1] + 22], 1);
  // Writes the one entry into its place, 384 bytes into the block, and clears its flag, which a
  // later call goes by.
  ASSERT_EQ(p.store.writeSectionEntry(second), 0);
  EXPECT_EQ(getU32(p.bytes(), t.offsets[1] + 384 + 476), p.store.getSectionRecord(second)->recordOffset);
  EXPECT_FALSE(p.store.sideTable(second).sectionChanged[0]);
  // With its flag clear, an entry is not written again.
  std::uint64_t before = p.file->bytesWritten();
  ASSERT_EQ(p.store.writeSectionEntry(second), 0);
  EXPECT_EQ(p.file->bytesWritten(), before);
}

}  // namespace
}  // namespace zeq
