// Adding sections to divisions, and the entry accessors.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "store/project_store.hpp"
#include "tests/support/scratch.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// A text is released after every export and view of a section: its bytes must go with it,
// or a run over a project keeps every text it read until the project closes.
TEST(DivisionTableTest, AReleasedTextGivesItsBytesBack) {
  // A string can keep its buffer when it is emptied, so the capacities are checked as well as the
  // contents: they must fall from 100000 and 5000 to below 100, a bound that leaves room for the
  // small buffer inside a string object.
  SectionTextOut out = SectionTextOut::memory(std::string(100000, 'x'), std::string(5000, 'n'));
  ASSERT_TRUE(out.inMemory());
  out.reset();
  EXPECT_FALSE(out);
  EXPECT_TRUE(out.text().empty());
  EXPECT_TRUE(out.name().empty());
  EXPECT_LT(out.text().capacity(), 100u);
  EXPECT_LT(out.name().capacity(), 100u);
  out = SectionTextOut::dataFile("/tmp/section.dat");
  EXPECT_TRUE(out.inDataFile());
  EXPECT_EQ(out.path(), "/tmp/section.dat");
}

// 64 divisions of 64 sections give 4096 places. Counted from 0, the 65th section has index 64, and
// 64 / 64 = 1, 64 % 64 = 0. The handle keeps these zero-based values, the section in its low six
// bits and the division in the next six, while division() and section() add one and answer 2 and
// 1.
TEST(DivisionTableTest, The65thSectionOpensDivisionTwoAndThe4097thIsRefused) {
  MemoryProject p;
  SectionHandle h;
  SectionDescription d = description("01 23 45", "T");
  for (int i = 1; i <= 4096; ++i) {
    ASSERT_EQ(p.store.addSectionRecord(p.slot, d, nullptr, h, nullptr, nullptr), 0) << i;
    if (i == 65) {
      EXPECT_EQ(h.division(), 2);
      EXPECT_EQ(h.section(), 1);
      EXPECT_EQ((h.value >> 6) & 63, 1);
      EXPECT_EQ(h.value & 63, 0);
    }
  }
  EXPECT_EQ(h, SectionHandle::make(p.slot, 64, 64));
  EXPECT_EQ(p.store.addSectionRecord(p.slot, d, nullptr, h, nullptr, nullptr), rc::kDivisionsFull);
  const DivisionTable& t = *p.store.slot(p.slot).divisions;
  EXPECT_EQ(t.count, 64);
  // Each block links to the next by its distance; the last ends the chain.
  for (int i = 1; i < 64; ++i) EXPECT_EQ(t.records[i - 1]->nextDistance, t.offsets[i] - t.offsets[i - 1]);
  EXPECT_EQ(t.records[63]->nextDistance, 0u);
  ASSERT_EQ(p.commit(), 0);
  // Opening the bytes again follows the links as written to the file, so the distances must have
  // been committed and not just kept in memory.
  OpenedProject o(p.bytes());
  EXPECT_EQ(o.loadResult, 0);
  EXPECT_EQ(o.store.slot(o.slot).divisions->count, 64);
}

// With neither a path nor a name the entry gets no record, which recordOffset 0 stands for. The
// side table's arrays count from 0, so index 0 belongs to section 1. Its parentCode and linkedSlot
// begin as 0x0FFF and 0xFFFF, not as zero.
TEST(DivisionTableTest, AddingClearsRunTimeWordsAndMarksTheDivision) {
  MemoryProject p;
  SectionDescription d = description("01 23 45", "Concrete");
  SectionHandle h;
  ASSERT_EQ(p.store.addSectionRecord(p.slot, d, nullptr, h, nullptr, nullptr), 0);
  const SectionEntry& e = *p.store.getSectionRecord(h);
  EXPECT_EQ(e.desc, d);
  EXPECT_EQ(e.recordOffset, 0u);
  EXPECT_FALSE(e.edit.isSet());
  DivisionSideTable& side = p.store.sideTable(h);
  EXPECT_TRUE(side.countChanged);
  EXPECT_TRUE(side.entriesChanged);
  EXPECT_TRUE(side.sectionChanged[0]);
  EXPECT_EQ(side.parentCode[0], 0x0FFF);
  EXPECT_EQ(side.linkedSlot[0], 0xFFFF);
}

class AddFromFileTest : public ::testing::Test {
 protected:
  // Returns the full path, since that is what the store opens and what it keeps as the record's
  // name.
  std::string write(const std::string& name, const std::string& contents) {
    std::string path = dir_ / name;
    testing_support::writeFile(path, contents);
    return path;
  }
  testing_support::ScratchDir dir_;
};

// The flags come from the previous format's 0xFC. For states 0, 1 and 3 the add leaves 0x80, the
// bit that marks the format as set, and drops the other five (0xFC & 0x80 = 0x80); state 4 keeps
// all six.
TEST_F(AddFromFileTest, OwnFormatBitsAreClearedForMasterAndDocumentStates) {
  // A \x escape takes in every hex digit that follows it and ends here because S is not one. A
  // word beginning with A to F would change the byte.
  std::string path = write("012345.mas", defaultFormatLineText() + "\x01SECTION\r\n");
  struct Case {
    std::int32_t state;
    std::uint8_t expectedFlags;
  } cases[] = {{0, 0x80}, {1, 0x80}, {3, 0x80}, {4, 0xFC}};
  for (const auto& c : cases) {
    MemoryProject p;
    CharFormat previous = CharFormat::defaults();
    previous.flags = 0xFC;
    SectionHandle h;
    ASSERT_EQ(p.store.addSectionRecord(p.slot, description("01 23 45", "T", c.state), &path, h, nullptr, &previous), 0);
    const SectionEntry& e = *p.store.getSectionRecord(h);
    EXPECT_EQ(e.format.flags, c.expectedFlags) << "state " << c.state;
    EXPECT_NE(e.recordOffset, 0u);
    // The record's name part is the path; the source stamp is the file's time.
    std::string name;
    ASSERT_EQ(p.store.readSectionRecord(p.slot, 1648 + e.recordOffset, nullptr, &name, nullptr, nullptr), 0);
    EXPECT_EQ(name, path);
    EXPECT_TRUE(e.desc.source.isSet());
  }
}

// The entry is made before its file is read, so a failure returns an error and still hands back a
// handle, with the division's count at 1. Callers have to expect such entries, known by
// recordOffset 0. An external section with neither path nor name fails like a missing file.
TEST_F(AddFromFileTest, FileErrorsLeaveTheEntryWithoutRecord) {
  std::string empty = write("empty.mas", "");
  std::string missing = dir_ / "missing.mas";
  struct Case {
    const std::string* path;
    std::int32_t type;
    int expected;
  } cases[] = {{&empty, 0, rc::kShortRead},
               {&missing, 0, rc::kNoSuchFile},
               {nullptr, texttype::kExternalSection, rc::kNoSuchFile}};
  for (const auto& c : cases) {
    MemoryProject p;
    SectionHandle h;
    EXPECT_EQ(p.store.addSectionRecord(p.slot, description("01 23 45", "T", 0, c.type), c.path, h, nullptr, nullptr),
              c.expected);
    ASSERT_FALSE(h.isNone());
    EXPECT_EQ(p.store.getSectionRecord(h)->recordOffset, 0u);
    EXPECT_EQ(p.store.slot(p.slot).divisions->records[0]->count, 1);
  }
}

// Without a path, the name argument becomes the record's name part and the text stays empty. That
// is still a record, unlike the external section above that was given no name and kept
// recordOffset 0.
TEST(DivisionTableTest, ExternalSectionWithANameStoresANameOnlyRecord) {
  MemoryProject p;
  SectionHandle h;
  std::string name = "external.doc";
  ASSERT_EQ(p.store.addSectionRecord(p.slot, description("01 23 45", "T", 7, texttype::kExternalSection), nullptr, h,
                                     &name, nullptr),
            0);
  const SectionEntry& e = *p.store.getSectionRecord(h);
  std::string storedName, text;
  ASSERT_EQ(p.store.readSectionRecord(p.slot, 1648 + e.recordOffset, nullptr, &storedName, &text, nullptr), 0);
  EXPECT_EQ(storedName, name);
  EXPECT_EQ(text, "");
}

// Here the refusal leaves the handle none. An empty file given to addSectionRecord returns the
// same kShortRead but does leave an entry behind, so the code alone does not tell a caller which
// of the two happened.
TEST(DivisionTableTest, EmptyTextIsRefused) {
  MemoryProject p;
  SectionHandle h;
  EXPECT_EQ(p.store.addSectionWithText(p.slot, description("01 23 45", "T"), "", h, nullptr, nullptr), rc::kShortRead);
  EXPECT_TRUE(h.isNone());
}

// The second argument is matched against the entry's kind, not against the digits of its number:
// "00 00 02" has kind 0, so asking for 2 finds nothing and asking for 0 finds it. Of the two
// entries with kind 1 the earlier one wins until its edit stamp is set; then the search passes on
// to c.
TEST(DivisionTableTest, FindSectionByNumberFindsByKindAndSkipsStampedSections) {
  MemoryProject p;
  SectionHandle a, b, c;
  SectionDescription top = description("00 00 01", "Top");
  top.kind = 1;
  SectionDescription other = description("00 00 02", "Other");
  ASSERT_EQ(p.store.addSectionRecord(p.slot, top, nullptr, a, nullptr, nullptr), 0);
  ASSERT_EQ(p.store.addSectionRecord(p.slot, other, nullptr, b, nullptr, nullptr), 0);
  ASSERT_EQ(p.store.addSectionRecord(p.slot, top, nullptr, c, nullptr, nullptr), 0);
  EXPECT_EQ(p.store.findSectionByNumber(p.slot, 1), a);
  p.store.getSectionRecord(a)->edit.set(2026, 1, 2, 3, 4, 5);
  EXPECT_EQ(p.store.findSectionByNumber(p.slot, 1), c);
  EXPECT_TRUE(p.store.findSectionByNumber(p.slot, 2).isNone());
  EXPECT_EQ(p.store.findSectionByNumber(p.slot, 0), b);
}

// Both setters also raise 0x80, and they mark a change when the resulting byte differs from the
// old one. Turning on 0x04 in 0x04 gives 0x84 and counts as a change although the bit was already
// on; in 0x84 it changes nothing. Clearing 0x04 in 0x86 leaves 0x82.
TEST(DivisionTableTest, BitSettersMarkOnlyRealChanges) {
  struct Case {
    const char* what;
    std::uint8_t start;
    std::uint8_t bits;
    bool on;
    std::uint8_t expected;
    bool marked;
  } cases[] = {
      {"already set, byte set", 0x84, 0x04, true, 0x84, false},
      {"already clear, byte set", 0x80, 0x04, false, 0x80, false},
      {"already set, byte not set", 0x04, 0x04, true, 0x84, true},
      {"set", 0x80, 0x04, true, 0x84, true},
      {"clear", 0x86, 0x04, false, 0x82, true},
  };
  for (const auto& c : cases) {
    for (bool flags : {false, true}) {
      MemoryProject p;
      SectionHandle h;
      ASSERT_EQ(p.store.addSectionRecord(p.slot, description("01 23 45", "T"), nullptr, h, nullptr, nullptr), 0);
      // Adding the section has marked it as changed, so the marks are cleared before the setter is
      // tried. The start value is written through the reference below, past the setters, and
      // leaves no mark.
      p.store.sideTable(h).clearChanged();
      SectionEntry& e = *p.store.getSectionRecord(h);
      std::uint8_t& byte = flags ? e.format.flags : e.format.option;
      byte = c.start;
      if (flags)
        p.store.setSectionEntryFlag(h, c.bits, c.on);
      else
        p.store.setSectionOptionBits(h, c.bits, c.on);
      EXPECT_EQ(byte, c.expected) << c.what;
      EXPECT_EQ(p.store.sideTable(h).sectionChanged[0] != 0, c.marked) << c.what;
      EXPECT_EQ(p.store.sideTable(h).entriesChanged != 0, c.marked) << c.what;
      // The bit tests answer 1 or 0, not the masked bits.
      EXPECT_EQ(flags ? p.store.testSectionFlags(h, c.bits) : p.store.testSectionOptionBits(h, c.bits),
                (c.expected & c.bits) ? 1 : 0);
    }
  }
}

// setSectionCopyLevel answers 1 for a good handle even when the level stays the same, so its
// result does not tell whether something changed; the side table does. The none handle gives 0
// from the setter, and 0 or null from the getters.
TEST(DivisionTableTest, ParaFormatAndCopyLevelMarkOnlyWhenTheyChange) {
  MemoryProject p;
  SectionHandle h;
  ASSERT_EQ(p.store.addSectionRecord(p.slot, description("01 23 45", "T"), nullptr, h, nullptr, nullptr), 0);
  DivisionSideTable& side = p.store.sideTable(h);
  side.clearChanged();
  ParaFormatBlock same = p.store.getSectionRecord(h)->format.para;
  p.store.setSectionParaFormat(h, same);
  EXPECT_EQ(p.store.setSectionCopyLevel(h, 0), 1);
  EXPECT_FALSE(side.anyChanged());
  ParaFormatBlock other;
  other.setDefaults();
  p.store.setSectionParaFormat(h, other);
  EXPECT_TRUE(side.sectionChanged[0]);
  EXPECT_EQ(p.store.getSectionRecord(h)->format.para, other);
  side.clearChanged();
  EXPECT_EQ(p.store.setSectionCopyLevel(h, 3), 1);
  EXPECT_EQ(p.store.getSectionCopyLevel(h), 3);
  EXPECT_TRUE(side.sectionChanged[0]);
  EXPECT_EQ(p.store.setSectionCopyLevel(SectionHandle::none(), 3), 0);
  EXPECT_EQ(p.store.getSectionCopyLevel(SectionHandle::none()), 0);
  EXPECT_EQ(p.store.getSectionDateText(SectionHandle::none()), nullptr);
}

// Section 64 lies at index 63, the end of the side table's arrays. An index taken from the section
// number without subtracting one would run past them, and one place too low would show up at
// section 63, which is checked as well.
TEST(DivisionTableTest, Section64UsesTheLastSideTablePlace) {
  MemoryProject p;
  SectionHandle h;
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(p.store.addSectionRecord(p.slot, description("01 23 45", "T"), nullptr, h, nullptr, nullptr), 0);
  ASSERT_EQ(h.section(), 64);
  DivisionSideTable& side = p.store.sideTable(h);
  side.clearChanged();
  p.store.setSectionEntryFlag(h, 0x01, true);
  EXPECT_TRUE(side.sectionChanged[63]);
  EditorRunOptions options;
  options.firstPage = 2;
  options.lastPage = 999;
  options.seriesHandles = {SectionHandle::make(1, 1, 2), SectionHandle::make(1, 1, 3)};
  options.exportTarget = "C:\\OUT\\A.WPD";
  // The unique_ptr hands a copy to the store, which owns it from then on; the local options stay
  // behind for the comparison.
  p.store.setSectionWordArray(h, std::make_unique<EditorRunOptions>(options));
  ASSERT_NE(p.store.getSectionWordArray(h), nullptr);
  EXPECT_EQ(*p.store.getSectionWordArray(h), options);
  // The place before it keeps none.
  EXPECT_EQ(p.store.getSectionWordArray(SectionHandle::make(p.slot, 1, 63)), nullptr);
  p.store.freeSectionWordArray(h);
  EXPECT_EQ(p.store.getSectionWordArray(h), nullptr);
}

namespace {

// Just enough of a document to have an address: the test compares pointers, and the handle this
// one reports plays no part in where it is entered.
struct NamedDocument final : SectionDocument {
  SectionHandle sectionHandle() const override { return SectionHandle::make(1, 1, 1); }
  SectionHandle reportHandle() const override { return sectionHandle(); }
  SectionHandle editorTopicHandle() const override { return SectionHandle::none(); }
  void closeDocument() override {}
  SectionDocumentView* firstView() override { return nullptr; }
};

}  // namespace

// The document lives on the test's stack, so the store may keep its address but must not delete
// it. Clearing the entry makes the place answer null again.
TEST(DivisionTableTest, OpenDocumentEntryIsSetReadAndClearedOnlyForLoadedPlaces) {
  MemoryProject p;
  SectionHandle h;
  ASSERT_EQ(p.store.addSectionRecord(p.slot, description("01 23 45", "T"), nullptr, h, nullptr, nullptr), 0);
  NamedDocument doc;
  p.store.setOpenSectionDocument(h, &doc);
  EXPECT_EQ(p.store.openSectionDocument(h), &doc);
  p.store.clearOpenSectionDocument(h);
  EXPECT_EQ(p.store.openSectionDocument(h), nullptr);

  // Handles that name no loaded place (as an editor's topic text can) are ignored.
  const SectionHandle unloaded[] = {
      SectionHandle::none(), SectionHandle::make(p.slot, 2, 1),  // past the loaded divisions
      SectionHandle::make(p.slot == 8 ? 7 : p.slot + 1, 1, 1),   // a slot not in use
  };
  // The last handle takes the slot after the project's own, or 7 when that is 8, so it cannot name
  // the project's slot. Setting an entry through these handles has to do nothing: an index built
  // from them would reach tables that are not loaded.
  for (SectionHandle bad : unloaded) {
    p.store.setOpenSectionDocument(bad, &doc);
    EXPECT_EQ(p.store.openSectionDocument(bad), nullptr) << formatHandle(bad);
    EXPECT_FALSE(p.store.isLoadedSectionHandle(bad)) << formatHandle(bad);
  }
  EXPECT_TRUE(p.store.isLoadedSectionHandle(h));
}

// Own bits record where the stored format differs from the previous one, so a null previous gives
// nothing to compare and the stored flags come through unchanged. Against the defaults, the
// justify flag, width 500 and face Arial differ, and each gets its own bit; the size stays 11 and
// gets none.
TEST(DivisionTableTest, FormatMergeRaisesOwnBitsOnlyWithAPreviousCopy) {
  CharFormat stored = CharFormat::defaults();
  stored.flags = charflag::kSet | charflag::kTextSwitch | charflag::kJustify;
  stored.width = 500;
  stored.face.assign("Arial");

  // The empty braces zero the format, so the values checked below can come from the stored one
  // alone.
  CharFormat fresh{};
  mergeSectionFormat(fresh, nullptr, stored);
  EXPECT_EQ(fresh.flags, charflag::kSet | charflag::kTextSwitch | charflag::kJustify);
  EXPECT_EQ(fresh.width, 500);
  EXPECT_EQ(fresh.face.view(), "Arial");

  CharFormat previous = CharFormat::defaults();
  CharFormat entry{};
  mergeSectionFormat(entry, &previous, stored);
  EXPECT_EQ(entry.flags, charflag::kSet | charflag::kTextSwitch | charflag::kJustify | charflag::kOwnJustify |
                             charflag::kOwnWidth | charflag::kOwnFace);
  EXPECT_EQ(entry.size, 11);

  // A previous width with bit 15 is kept.
  previous.width = 660 | 0x8000;
  // Bit 15 holds the width fast: 660 | 0x8000 is 33428, and it stays in place of the stored 500
  // without raising kOwnWidth.
  CharFormat locked{};
  mergeSectionFormat(locked, &previous, stored);
  EXPECT_EQ(locked.width, 660 | 0x8000);
  EXPECT_FALSE(locked.flags & charflag::kOwnWidth);

  // A stored format that is not set changes nothing.
  CharFormat untouched = previous;
  // CharFormat{} lacks kSet, without which the merge leaves its target alone, even a target that
  // already holds values.
  mergeSectionFormat(untouched, nullptr, CharFormat{});
  EXPECT_EQ(untouched, previous);
}

// The entry in memory is compared with the one in the file, so the commit has to come before the
// change and not after it. 0 means equal; otherwise the result gives the place of the first
// difference, 33 for marks.
TEST(DivisionTableTest, CompareStoredEntryFindsTheFirstDifferingByte) {
  MemoryProject p;
  SectionHandle h = p.addText("01 23 45", "text");
  ASSERT_EQ(p.commit(), 0);
  EXPECT_EQ(p.store.compareStoredSectionEntry(h), 0);
  p.store.getSectionRecord(h)->desc.marks = 0x20;
  EXPECT_EQ(p.store.compareStoredSectionEntry(h), 33);
}

// The answer is 1 when the section has one successor and that successor's number differs. With no
// successor, or with b under the same number, it is 0. Renumbering b to "01 23 45.1" turns it to
// 1, and a second successor turns it back to 0 although the numbers still differ.
TEST(DivisionTableTest, NumberChangeIsMeasuredAgainstTheFirstSuccessor) {
  MemoryProject p;
  SectionHandle a = p.addText("01 23 45", "a");
  SectionHandle b = p.addText("01 23 45", "b");
  EXPECT_EQ(p.store.isSectionNumberChanged(a), 0);  // no successor
  p.store.sideTable(a).firstSuccessor[0] = b.position();
  EXPECT_EQ(p.store.isSectionNumberChanged(a), 0);
  section_number::parseNumber(p.store.getSectionRecord(b)->desc, "01 23 45.1");
  EXPECT_EQ(p.store.isSectionNumberChanged(a), 1);
  p.store.sideTable(a).secondSuccessor[0] = b.position();
  EXPECT_EQ(p.store.isSectionNumberChanged(a), 0);
}

// A record is 160 bytes and its text, padded to a multiple of 16: 160 + 20 becomes 192 and 160 +
// 40 becomes 208. recordSpan measures from a record to the next one, or to the end of the file for
// the last. If the size asked for does not match, it walks the records in between, and 0 means the
// walk accounts for the whole span. No commit is needed, as addText has already put the records in
// the file.
TEST(DivisionTableTest, RecordSpanReachesTheNextRecord) {
  MemoryProject p;
  SectionHandle a = p.addText("01 23 45", std::string(20, 'a'));
  p.addText("01 23 46", std::string(40, 'b'));
  std::uint32_t blockOffset = 0;
  int skipped = -1;
  // The span is 160 + 20 + 12 padding; asked for that size it is given back.
  EXPECT_EQ(p.store.recordSpan(p.slot, 1, a.section(), 192, &blockOffset, nullptr), 192);
  EXPECT_EQ(blockOffset, 1648u);
  // Asked for another size, the walk over the records lands exactly on the next one.
  EXPECT_EQ(p.store.recordSpan(p.slot, 1, a.section(), 0, nullptr, &skipped), 0);
  EXPECT_EQ(skipped, 1);
  // The last record runs to the end of the file: 160 + 40 + 8.
  EXPECT_EQ(p.store.recordSpan(p.slot, 1, 2, 208, nullptr, nullptr), 208);
  // A record that does not end where the next begins gives the span.
  p.file->data()[1648 + p.store.getSectionRecord(a)->recordOffset + 12] = 40;  // text length 40: the walk overshoots
  // The record now claims 160 + 40, padded to 208, which runs past the next record at 192. The
  // walk cannot land there, so the whole span is returned instead of 0.
  EXPECT_EQ(p.store.recordSpan(p.slot, 1, a.section(), 0, nullptr, nullptr), 192);
}

}  // namespace
}  // namespace zeq
