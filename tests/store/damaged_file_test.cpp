// Project files are outside input: every count, length, offset and chain step is
// checked before use, and what can be kept is kept.

#include <gtest/gtest.h>

#include "platform/trace/trace.hpp"
#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// Three sections in division 1 and two in division 2, committed.
std::vector<std::uint8_t> twoDivisionProject() {
  // Text i gets the number "01 23 " plus 10 + i, so the numbers run from "01 23 10" to "01 23 75"
  // without repeats. A division holds 64 sections: the 66 texts fill division 1 and put two in
  // division 2.
  MemoryProject p;
  for (int i = 0; i < 66; ++i) p.addText("01 23 " + std::to_string(10 + i), "text " + std::to_string(i));
  EXPECT_EQ(p.commit(), 0);
  return p.bytes();
}

// The 32-bit word at byte 8 of a division block is the distance from that block's own start to the
// next block, not a position in the file. Division 1 starts at 1648: 672 bytes of header plus 976
// of event block.
std::uint32_t secondDivisionOffset(const std::vector<std::uint8_t>& b) { return 1648 + getU32(b, 1648 + 8); }

// Loading walks the chain and stops at the first bad step, so divisionsKept counts what was read
// before it. Bad contents cost the block itself: count 65 in division 1 keeps 0. A bad link costs
// what lies behind it: the loop back from division 2 keeps 2, since both blocks were read before
// the link was refused. 0xFFFFF000 is -4096 as a signed number, and distance 16 would start a
// block inside the one just read.
TEST(DamagedFileTest, ChainDamageKeepsTheDivisionsBeforeIt) {
  const auto good = twoDivisionProject();
  const std::uint32_t second = secondDivisionOffset(good);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int divisionsKept;
  } cases[] = {
      {"count 65 in division 2", [&](auto& b) { putU16(b, second + 22, 65); }, 1},
      {"count 65 in division 1", [&](auto& b) { putU16(b, 1648 + 22, 65); }, 0},
      {"backward distance", [&](auto& b) { putU32(b, 1648 + 8, 0xFFFFF000u); }, 1},
      {"distance inside its own block", [&](auto& b) { putU32(b, 1648 + 8, 16); }, 1},
      {"loop back to division 1",
       [&](auto& b) { putU32(b, second + 8, static_cast<std::uint32_t>(-static_cast<std::int64_t>(second - 1648))); },
       2},
      {"distance past the end", [&](auto& b) { putU32(b, 1648 + 8, static_cast<std::uint32_t>(b.size())); }, 1},
      {"bad magic in division 2", [&](auto& b) { b[second] = 'X'; }, 1},
  };
  for (const auto& c : cases) {
    auto b = good;
    c.damage(b);
    // The capture has to exist before the project is opened, because the load writes its trace
    // lines during the construction of OpenedProject.
    trace::Capture capture;
    OpenedProject o(b);
    ASSERT_EQ(o.openResult, 0) << c.what;
    EXPECT_EQ(o.loadResult, rc::kLoadWarnings) << c.what;
    // Division damage leaves the slot in use, and the divisions pointer read below depends on
    // that.
    ASSERT_EQ(o.store.checkSlot(o.slot), 0) << c.what;
    EXPECT_EQ(o.store.slot(o.slot).divisions->count, c.divisionsKept) << c.what;
    EXPECT_FALSE(capture.lines().empty()) << c.what;
  }
}

// Damage to the event chain is treated more strictly than damage to divisions: the load returns an
// error and gives up the slot. A distance must cover at least the block's own 976 bytes, so 100
// overlaps, and 0xFFFFFF00, which is -256 as a signed number, goes backward; both give kBadMagic.
// 0x7FFFFFFF goes forward but leaves the file, hence kShortRead.
TEST(DamagedFileTest, EventChainDamageFreesTheSlot) {
  const auto good = twoDivisionProject();
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int expected;
  } cases[] = {
      {"bad magic", 672, 'X', rc::kBadMagic},
      {"backward distance", 672 + 8, 0xFFFFFF00u, rc::kBadMagic},
      {"overlapping distance", 672 + 8, 100, rc::kBadMagic},
      {"distance past the end", 672 + 8, 0x7FFFFFFFu, rc::kShortRead},
  };
  for (const auto& c : cases) {
    auto b = good;
    // Offset 672 selects a one-byte write that spoils the first magic byte; the other cases
    // replace a whole 32-bit distance.
    if (c.at == 672)
      b[672] = static_cast<std::uint8_t>(c.value);
    else
      putU32(b, c.at, c.value);
    OpenedProject o(b);
    ASSERT_EQ(o.openResult, 0) << c.what;
    EXPECT_EQ(o.loadResult, c.expected) << c.what;
    EXPECT_EQ(o.store.checkSlot(o.slot), rc::kBadSlot) << c.what;
  }
}

TEST(DamagedFileTest, EventChainLongerThanElevenBlocksIsDamage) {
  // Twelve event blocks chained one after another behind the header.
  std::vector<std::uint8_t> b = goldenHeader();
  // An event block is 976 bytes long, so the eleven links each lead exactly to the block behind
  // and every step is good by itself; it is the number of blocks that the load refuses.
  for (int i = 0; i < 12; ++i) {
    auto ev = goldenEventBlock();
    if (i < 11) putU32(ev, 8, 976);
    b.insert(b.end(), ev.begin(), ev.end());
  }
  OpenedProject o(b);
  // The file has no division block either, but that alone would give kLoadWarnings, as a file cut
  // at 1648 bytes does. kBadMagic therefore comes from the chain.
  EXPECT_EQ(o.loadResult, rc::kBadMagic);
}

// Two of the values wrap in 32-bit arithmetic: 1648 + 0xFFFFFF00 gives 1392, and a 160-byte record
// head + 0xFFFFFFF0 gives 144, both inside the file. A bounds check done on such a sum would
// accept the damage.
TEST(DamagedFileTest, RecordLengthsAndOffsetsPastTheEndAreShortReads) {
  MemoryProject p;
  SectionHandle h = p.addText("01 23 45", "some text");
  ASSERT_EQ(p.commit(), 0);
  // A recordOffset counts from the start of its division block, so 1648 is added to reach the file
  // position. Inside the record the 16-bit name length is at 8 and the 32-bit text length at 12.
  const std::uint32_t record = 1648 + p.store.getSectionRecord(h)->recordOffset;
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    int expected;
  } cases[] = {
      {"record offset past the end", [&](auto& b) { putU32(b, 1648 + 384 + 476, 0xFFFFFF00u); }, rc::kShortRead},
      {"text length past the end", [&](auto& b) { putU32(b, record + 12, 0xFFFFFFF0u); }, rc::kShortRead},
      {"name length past the end", [&](auto& b) { putU16(b, record + 8, 0xFFFF); }, rc::kShortRead},
      {"record magic", [&](auto& b) { b[record + 1] = 'X'; }, rc::kBadMagic},
  };
  for (const auto& c : cases) {
    auto b = p.bytes();
    c.damage(b);
    OpenedProject o(b);
    // Loaded with a warning: the section is listed, its record damaged.
    ASSERT_EQ(o.loadResult, rc::kLoadWarnings) << c.what;
    EXPECT_EQ(o.store.slot(o.slot).damagedRecords, 1) << c.what;
    std::uint64_t at = o.store.recordFileOffset(SectionHandle::make(o.slot, 1, 1));
    // The strings start with a marker, so a read that fills in text and then fails would show.
    std::string name = "untouched", text = "untouched";
    EXPECT_EQ(o.store.readSectionRecord(o.slot, at, nullptr, &name, &text, nullptr), c.expected) << c.what;
    EXPECT_EQ(text, "untouched") << c.what;
  }
}

// Every file the program writes holds its first blocks: one that ends before the first
// division block does was cut short, loads empty with a warning, and is held for reading
// whatever the mode, so that nothing is written over what is left of it.
TEST(DamagedFileTest, FilesCutInsideTheirFirstBlocksLoadEmptyAndTakeNothing) {
  const auto good = twoDivisionProject();
  // The lengths are the header alone, a cut inside the event block, both first blocks with no
  // division, a cut inside the division block, and one byte short of its end.
  for (std::size_t length : {std::size_t{672}, std::size_t{1000}, std::size_t{1648}, std::size_t{20000},
                             std::size_t{34799}}) {
    for (int mode : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(length) + " bytes, mode " + std::to_string(mode));
      std::vector<std::uint8_t> b(good.begin(), good.begin() + length);
      OpenedProject o(b, mode);
      ASSERT_EQ(o.openResult, 0);
      EXPECT_EQ(o.loadResult, rc::kLoadWarnings);
      ProjectSlot& s = o.store.slot(o.slot);
      EXPECT_EQ(s.cutInFirstBlocks, 1);
      EXPECT_EQ(s.divisions->count, 0);
      EXPECT_TRUE(s.readOnlyOpen());
      EXPECT_FALSE(o.store.isWritable(o.slot));
      SectionHandle h;
      EXPECT_EQ(o.store.addSectionWithText(o.slot, description("01 23 45", "T"), "new", h, nullptr, nullptr),
                rc::kOpenedReadOnly);
      // Commit answers 0 although the slot is held for reading: the add was refused, so there is
      // nothing to write, and the bytes compared next are as they were.
      EXPECT_EQ(o.store.commitProject(o.slot), 0);
      EXPECT_EQ(o.file->data(), b);
    }
  }
  // A whole first division block, its records missing: the sections are there, damaged.
  OpenedProject whole(std::vector<std::uint8_t>(good.begin(), good.begin() + 34800), 2);
  EXPECT_EQ(whole.loadResult, rc::kLoadWarnings);
  EXPECT_EQ(whole.store.slot(whole.slot).cutInFirstBlocks, 0);
  EXPECT_GT(whole.store.slot(whole.slot).damagedRecords, 0);
}

TEST(DamagedFileTest, ACutInsideALaterBlockDropsOnlyThatBlock) {
  const auto good = twoDivisionProject();
  // The cut falls 1000 bytes into division 2: its start is in the file, its end is not.
  std::vector<std::uint8_t> b(good.begin(), good.begin() + secondDivisionOffset(good) + 1000);
  OpenedProject o(b);
  EXPECT_EQ(o.loadResult, rc::kLoadWarnings);
  EXPECT_EQ(o.store.slot(o.slot).divisions->count, 1);
}

TEST(DamagedFileTest, APartlyLoadedProjectTakesNoNewDivision) {
  // A new division would overwrite the link to the unread ones (or, behind a damaged
  // first division, stand where no loader looks): the add is refused.
  auto good = twoDivisionProject();
  for (std::size_t damagedAt : {std::size_t{1648}, std::size_t{secondDivisionOffset(good)}}) {
    auto b = good;
    b[damagedAt] = 'X';
    OpenedProject o(b, 2);
    ASSERT_EQ(o.loadResult, rc::kLoadWarnings);
    SectionHandle h;
    // With division 1 damaged no division is loaded, and with division 2 damaged division 1
    // already holds its 64 sections, so in both cases an add needs a new division. If none of the
    // 64 tries were refused, the count checked below would have grown.
    for (int i = 0; i < 64; ++i) {
      int rc = o.store.addSectionWithText(o.slot, description("01 23 45", "T"), "x", h, nullptr, nullptr);
      if (rc != 0) {
        EXPECT_EQ(rc, rc::kLoadWarnings);
        break;
      }
    }
    EXPECT_EQ(o.store.slot(o.slot).divisions->count, damagedAt == 1648 ? 0 : 1);
  }
}

TEST(DamagedFileTest, EmptyAndMissingFiles) {
  ZEQPIO store;
  // The 5 has to be overwritten: a failed open sets the slot to 0, which is no slot.
  int slot = 5;
  EXPECT_EQ(store.openProjectFile("/nonexistent/dir/project.spp", 1, slot), rc::kProjectFileMissing);
  EXPECT_EQ(slot, 0);
  OpenedProject empty({});
  EXPECT_EQ(empty.openResult, rc::kShortRead);
  auto header = goldenHeader();
  OpenedProject cut(std::vector<std::uint8_t>(header.begin(), header.begin() + 500));
  EXPECT_EQ(cut.openResult, rc::kShortRead);
  // The failed open gave its slot back, so slot 1 is free again.
  EXPECT_EQ(cut.store.findFreeSlot(), 1);
}

TEST(DamagedFileTest, ReadOnlyHeaderRefusesExclusiveWriting) {
  auto b = goldenHeader();
  for (const auto& block : {goldenEventBlock(), goldenDivisionBlock()}) b.insert(b.end(), block.begin(), block.end());
  // Byte 96 of the header is the read-only mark. With it, mode 2 is refused and holds no slot,
  // while mode 1 opens and loads without warnings.
  b[96] = 1;
  OpenedProject exclusive(b, 2);
  EXPECT_EQ(exclusive.openResult, rc::kOpenedReadOnly);
  EXPECT_EQ(exclusive.store.findFreeSlot(), 1);
  OpenedProject reading(b, 1);
  EXPECT_EQ(reading.openResult, 0);
  EXPECT_EQ(reading.loadResult, 0);
}

}  // namespace
}  // namespace zeq
