// The project header merged into section texts at check-out and load, the header apply
// of a change record, and a section's text copied as a new section.

#include <gtest/gtest.h>

#include "store/hdr_utils.hpp"
#include "store/section_checkout.hpp"
#include "tests/store/header_test_texts.hpp"
#include "tests/store/project_files.hpp"

namespace zeq::testing {
namespace {

using header_test::nativeText;
using header_test::threeLineHeader;

// Runs section texts through a project store in slot 0 and reads back what the header merge made
// of them. A test first sets the project header through project(), then places a section with
// add(), and sends it out either to a data file or into memory. The resulting text comes back
// through fileText() or memoryText(), and headerOf() parses its header again, so checks look at
// header items and not just raw bytes. The project header is shared by all sections of a test, so
// it must be set before the store call that is to see it.
class HeaderMerge : public ProjectFileTest {
 protected:
  HeaderMerge() {
    // The wait function moves fakeMs forward instead of sleeping, so a probe that waits sees time
    // pass at once.
    setDataFileProbeTiming({[this] { return fakeMs; }, [this](int ms) { fakeMs += ms; }});
    EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "p.spp", true), 0);
  }
  // The installed functions capture this fixture, so they are replaced before the object goes
  // away; a later probe would otherwise call into a dead object.
  ~HeaderMerge() override { setDataFileProbeTiming({}); }

  ProjectHeader& project() { return *store().slot(slot).header; }

  // The type is written into the record after the add, so it overrides whatever the add stored
  // there. EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
  // a function that returns a handle. The fixed name is checked again where a section is copied.
  SectionHandle add(const std::string& text, std::int32_t type = texttype::kLinePair) {
    SectionHandle h;
    const std::string name = "src/033000.mas";
    EXPECT_EQ(store().addSectionWithText(slot, description("03 30 00", "Cast-in-Place Concrete"), text, h, &name,
                                         nullptr),
              0);
    store().getSectionRecord(h)->desc.type = type;
    return h;
  }
  // Section numbers count from one and the side table's vectors from zero, hence the minus one.
  // The text must be in memory when this is called.
  std::string memoryText(SectionHandle h) { return store().sideTable(h).text[h.section() - 1].text(); }
  static std::string fileText(const std::string& path) {
    auto b = readBytes(path);
    return std::string(b.begin(), b.end());
  }
  // The header of `text` read with `layout`.
  static HDRUtils headerOf(const std::string& text, const HeaderLayout& layout) {
    // The layout number and the grid are set up before the text is looked at, and the kind
    // variable is handed from checkBuffer to loadHeader. No result is returned for a failed load,
    // so callers test loaded before they trust any item.
    HDRUtils h;
    h.layoutNumber = layout.kind();
    h.resetHeaderGrid();
    h.buildHeaderGrid(&layout);
    std::int32_t kind = formatkind::kOther;
    h.checkBuffer(text, kind);
    h.loadHeader(nullptr, text, kind);
    return h;
  }
  static HeaderLayout layoutTwo() {
    HeaderLayout l;
    l.selectLayout(2);
    return l;
  }

  // The literals are split after \x01 because a hex escape takes every hex digit that follows:
  // unsplit, the 1 of "1.1" and the B of "Body" would become part of the escape.
  const std::string body = "\x01" "1.1 GENERAL\r\n" "\x01" "Body text.\r\n";
  std::int64_t fakeMs = 0;
  int slot = 0;
};

TEST_F(HeaderMerge, AProjectOfLayoutTwoGivesALayoutOneSectionALayoutTwoHeaderOnBothRoads) {
  project().defaultHeaderLayout = 2;
  const std::string stored = nativeText(threeLineHeader(), body);
  // Each pass adds its own section, so the memory load does not start from a section already
  // merged by the file check-out.
  for (bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "data file" : "memory");
    SectionHandle h = add(stored);
    std::string text;
    if (toFile) {
      std::string path;
      ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
      text = fileText(path);
    } else {
      ASSERT_EQ(store().loadSectionText(h, 0, 0, 1, 0, nullptr, 1), 0);
      text = memoryText(h);
    }
    ASSERT_NE(text, stored);
    // Layout 2 puts the title on the second header line from column 22.
    const HDRUtils read = headerOf(text, layoutTwo());
    ASSERT_TRUE(read.loaded);
    EXPECT_EQ(read.data.item(3), "Cast-in-Place Concrete");
    EXPECT_EQ(read.findSectionNumberText(), "03 30 00");
    // Column 22 counted from one means 21 characters stand before the title, so the search is for
    // 21 blanks directly followed by it.
    EXPECT_NE(text.find(std::string(21, ' ') + "Cast-in-Place Concrete"), std::string::npos) << text;
    EXPECT_NE(text.find(body), std::string::npos);

    // The merged layout travels with the text into the new section.
    SectionHandle fresh;
    ASSERT_EQ(store().checkInSectionText(h, fresh, 0, 0), 0);
    EXPECT_EQ(store().getSectionRecord(fresh)->layout.kind(), 2);
    EXPECT_EQ(store().getSectionRecord(fresh)->desc.dateText.view(), "2005-05-17");
    EXPECT_TRUE(notices.infos.empty());
  }
}

TEST_F(HeaderMerge, TheMergeDecisionFollowsTheProjectAndTheSectionLayout) {
  const std::string stored = nativeText(threeLineHeader(), body);
  struct Case {
    const char* what;
    std::uint8_t projectKind;
    std::uint8_t custom;
    bool gapsDiffer;      // the section's layout differs from the project's only in gaps
    std::uint8_t option;  // the section format's option byte
    int headerMerge;      // the load's argument
    bool mergedToFile;
    bool mergedInMemory;
  };
  // The two roads part in two rows. A load with merge argument 0 leaves the text alone, while the
  // file check-out, which is given no such argument, still merges when the kinds differ. A
  // difference in gaps alone leads to a merge in memory but not in the data file.
  const Case cases[] = {
      {"no project header kind", 0, 0, false, 0, 1, false, false},
      {"kinds agree, default layout", 1, 0, false, 0, 1, false, false},
      {"kinds differ", 2, 0, false, 0, 1, true, true},
      {"kinds differ, section keeps its own header", 2, 0, false, 0x84, 1, false, false},
      {"kinds differ, load without merge", 2, 0, false, 0, 0, true, false},
      {"custom header, same layout", 1, 1, false, 0, 1, false, false},
      {"custom header, only the gaps differ", 1, 1, true, 0, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project().defaultHeaderLayout = c.projectKind;
    project().customProjectHeader = c.custom;
    // The layout is reset for each case so that a gap changed by one row cannot leak into another
    // if the rows are reordered.
    project().layout = HeaderLayout();
    if (c.gapsDiffer) project().layout.item[1].gap = 3;
    for (bool toFile : {true, false}) {
      SectionHandle h = add(stored);
      // The option byte has to be in the record before the check-out or load, since that call
      // makes the merge decision.
      store().getSectionRecord(h)->format.option = c.option;
      std::string text;
      if (toFile) {
        std::string path;
        ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
        text = fileText(path);
      } else {
        ASSERT_EQ(store().loadSectionText(h, 0, 0, c.headerMerge, 0, nullptr, 1), 0);
        text = memoryText(h);
      }
      // A filled headerCopies entry is the sign that a merge took place. Without one the text must
      // equal the stored text byte for byte.
      const bool merged = static_cast<bool>(store().sideTable(h).headerCopies[h.section() - 1]);
      EXPECT_EQ(merged, toFile ? c.mergedToFile : c.mergedInMemory) << (toFile ? "data file" : "memory");
      if (!merged) {
        EXPECT_EQ(text, stored) << (toFile ? "data file" : "memory");
      }
      EXPECT_EQ(store().discardSectionTempFile(h), 0);
    }
  }
}

TEST_F(HeaderMerge, AChangeRecordPutsTheNewProjectTitleIntoTheCheckedInText) {
  // The header apply: a memory load, the merge of the changed title, a check-in that
  // takes the project's header.
  project().defaultHeaderLayout = 1;
  project().customProjectHeader = 1;
  SectionHandle h = add(nativeText(threeLineHeader(), body));
  // The merge argument is 0 so that the load leaves the header as stored and the explicit merge
  // below is the one that changes it.
  ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 1), 0);
  // Items 1 and 6 are the ones set. The section title in item 3 is not part of the change and must
  // come through unchanged, which is checked at the end.
  HeaderData change;
  change.setItem1Text("HARBOUR TERMINAL");
  change.setItem6Text("2026-12-15");
  HeaderLayout target;
  // A return of 1 means the merge was done, and target receives the layout used, here the
  // project's.
  ASSERT_EQ(store().mergeProjectHeaderIntoSection(h, &change, nullptr, &target, 1), 1);
  EXPECT_EQ(target, project().layout);
  SectionHandle fresh;
  ASSERT_EQ(store().checkInSectionText(h, fresh, 0, 1), 0);

  std::string text;
  ASSERT_EQ(store().loadSectionText(fresh, 0, 0, 0, 0, nullptr, 0), 0);
  text = memoryText(fresh);
  // The header is read with the layout recorded for the new section, so a record that disagrees
  // with its text would show up here.
  const HDRUtils read = headerOf(text, store().getSectionRecord(fresh)->layout);
  ASSERT_TRUE(read.loaded);
  EXPECT_NE(read.data.item(1).find("HARBOUR TERMINAL"), std::string::npos) << read.data.item(1);
  // The whole text is searched, so the old project title may not survive outside item 1 either.
  EXPECT_EQ(text.find("MASTER GUIDE SPEC"), std::string::npos);
  EXPECT_EQ(read.data.item(3), "Cast-in-Place Concrete");
  EXPECT_NE(text.find(body), std::string::npos);
}

TEST_F(HeaderMerge, TitlesOfAnotherLayoutKindAreJoinedIntoTheProjectItem) {
  // The project has layout 2 (an alternative title item); the section has layout 1.
  project().defaultHeaderLayout = 2;
  SectionHandle h = add(nativeText(threeLineHeader(), body));
  // Loading without a merge keeps the section in layout 1. Otherwise the project's layout 2 would
  // be applied first and there would be no foreign kind left to join.
  ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 1), 0);
  HeaderData change;
  change.setItem1Text("NORTH WING");
  change.setItem2Text("PHASE 2");
  ASSERT_EQ(store().mergeProjectHeaderIntoSection(h, &change, nullptr, nullptr, 0), 1);
  // A default HeaderLayout is the section's own kind 1, where both titles must turn up in item 1.
  const HDRUtils read = headerOf(memoryText(h), HeaderLayout());
  ASSERT_TRUE(read.loaded);
  EXPECT_NE(read.data.item(1).find("NORTH WING"), std::string::npos) << read.data.item(1);
  EXPECT_NE(read.data.item(1).find("PHASE 2"), std::string::npos) << read.data.item(1);
  EXPECT_EQ(memoryText(h).find('\x0E'), std::string::npos);
}

TEST_F(HeaderMerge, AFailedMergeWarnsWithTheSectionNumberAndKeepsTheText) {
  project().defaultHeaderLayout = 2;
  // One long line without a line feed: no header to rebuild.
  const std::string stored = header_test::formatLine() + "\x01" + std::string(300, 'x');
  SectionHandle h = add(stored);
  // The load still succeeds when its merge fails; the failure shows in the notice and in the
  // missing header copy, not in the return value.
  ASSERT_EQ(store().loadSectionText(h, 0, 0, 1, 0, nullptr, 1), 0);
  EXPECT_EQ(memoryText(h), stored);
  EXPECT_FALSE(store().sideTable(h).headerCopies[h.section() - 1]);
  ASSERT_EQ(notices.infos.size(), 1u);
  EXPECT_EQ(notices.infos[0].id, 160);
  EXPECT_EQ(notices.infos[0].icon, NoticeIcon::Warning);
  ASSERT_EQ(notices.infos[0].args.size(), 2u);
  // The first argument is the error code as decimal text, the second a trail of routine names
  // joined by "::" that ends in the section number.
  EXPECT_EQ(notices.infos[0].args[0], std::to_string(rc::kHeaderNotLoaded));
  EXPECT_EQ(notices.infos[0].args[1], "ZEQPIO::mergeProjectHeaderIntoSection::storeZEQ1Header::03 30 00");

  // The check-in keeps the section's own layout: the failed merge left no copy.
  SectionHandle fresh;
  // The layout is copied by value before the check-in, so changes the check-in makes to the record
  // cannot alter the expected value.
  const HeaderLayout own = store().getSectionRecord(h)->layout;
  ASSERT_EQ(store().checkInSectionText(h, fresh, 0, 0), 0);
  EXPECT_EQ(store().getSectionRecord(fresh)->layout, own);
}

// Two states without a memory text are tried: a section not yet loaded, and one checked out to a
// data file. Both give 0, where a merge that was done gives 1.
TEST_F(HeaderMerge, MergeNeedsAMemoryText) {
  SectionHandle h = add(nativeText(threeLineHeader(), body));
  EXPECT_EQ(store().mergeProjectHeaderIntoSection(h, nullptr, nullptr, nullptr, 1), 0);
  std::string path;
  ASSERT_EQ(store().extractSectionToTempFile(h, path, 0), 0);
  EXPECT_EQ(store().mergeProjectHeaderIntoSection(h, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(store().discardSectionTempFile(h), 0);
}

TEST_F(HeaderMerge, StoreSectionTextCopiesANativeSectionAsANewSection) {
  const std::string stored = nativeText(threeLineHeader(), body);
  SectionHandle h = add(stored);
  SectionHandle copy;
  ASSERT_EQ(store().storeSectionText(h, copy, 0, 0), 0);
  ASSERT_FALSE(copy.isNone());
  EXPECT_NE(copy, h);
  const SectionEntry& e = *store().getSectionRecord(copy);
  EXPECT_EQ(e.desc.type, texttype::kLinePair);
  // The link word is the source's position with the top bit of 16 set; position 5 would give
  // 0x8005.
  EXPECT_EQ(e.linkWord, static_cast<std::uint16_t>(h.position() | 0x8000));
  EXPECT_EQ(store().sideTable(copy).parentCode[copy.section() - 1], h.position());
  // The source's parent code is its own position, so source and copy carry the same code.
  EXPECT_EQ(store().sideTable(h).parentCode[h.section() - 1], h.position());
  // Neither section is left out.
  EXPECT_FALSE(store().sideTable(h).text[h.section() - 1]);
  EXPECT_FALSE(store().sideTable(copy).text[copy.section() - 1]);
  std::string name;
  ASSERT_EQ(store().readSectionRecordText(copy, name), 0);
  EXPECT_EQ(name, "src/033000.mas");
  ASSERT_EQ(store().loadSectionText(copy, 0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(memoryText(copy), stored);
  EXPECT_EQ(store().releaseSectionText(copy), 0);

  // The refusals of a check-out.
  ASSERT_EQ(store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);
  // A source whose text is loaded is refused. The handle passed for the copy still held the
  // earlier section, and the refusal clears it, so a caller must not go on using the old value.
  EXPECT_EQ(store().storeSectionText(h, copy, 0, 0), rc::kTextOut);
  EXPECT_TRUE(copy.isNone());
  EXPECT_EQ(store().storeSectionText(SectionHandle::none(), copy, 0, 0), rc::kBadSlot);
}

TEST_F(HeaderMerge, StoreSectionTextMakesAWorkingCopyOfAStructuredMaster) {
  auto sgml = readBytes(std::string(ZEQ_FIXTURES_DIR) + "/sgml/section_small.sgm");
  ASSERT_FALSE(sgml.empty());
  SectionHandle master = add(std::string(sgml.begin(), sgml.end()), texttype::kStructured);
  store().getSectionRecord(master)->desc.state = state::kFromMaster;
  struct Case {
    int flags;
    std::uint8_t expectedBits;
  };
  for (const Case c : {Case{0x06, 0x06}, Case{0x02, 0x02}, Case{0x00, 0x00}}) {
    SCOPED_TRACE(c.flags);
    SectionHandle copy;
    ASSERT_EQ(store().storeSectionText(master, copy, c.flags, 0), 0);
    const SectionEntry& e = *store().getSectionRecord(copy);
    EXPECT_EQ(e.desc.type, texttype::kLinePair);
    EXPECT_EQ(e.desc.state, state::kStructuredCopy);
    // The flags argument shows up in both the bits and the values of the copy: 0x02 gives 0x02 in
    // each, not 0x06. The mask leaves the other bits unchecked.
    EXPECT_EQ(e.desc.flagBits & 0x06, c.expectedBits);
    EXPECT_EQ(e.desc.flagValues & 0x06, c.expectedBits);
    EXPECT_EQ(e.linkWord, static_cast<std::uint16_t>(master.position() | 0x8000));
    EXPECT_EQ(store().sideTable(copy).parentCode[copy.section() - 1], master.position());
    EXPECT_EQ(store().sideTable(master).parentCode[master.section() - 1], master.position());
    // The copy holds line-pair text, not markup.
    ASSERT_EQ(store().loadSectionText(copy, 0, 0, 0, 1, nullptr, 0), 0);
    const std::string text = memoryText(copy);
    EXPECT_EQ(text.find("<SECTION"), std::string::npos);
    // An empty text would also pass the search for markup, so it is ruled out separately.
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(store().releaseSectionText(copy), 0);
  }
  // The master itself is unchanged.
  EXPECT_EQ(store().getSectionRecord(master)->desc.type, texttype::kStructured);
}

TEST_F(HeaderMerge, AHeaderWhoseNumberItemNamesNoNumberLeavesTheNumberAlone) {
  using header_test::row;
  struct Case {
    const char* numberItem;
    const char* expectedNumber;  // empty: the number as it was
  };
  for (const Case c : {Case{"Section [      ]", ""}, Case{"Section", ""}, Case{"Section 03 31 00", "03 31 00"}}) {
    SCOPED_TRACE(c.numberItem);
    const std::vector<std::string> rows = {
        row({{1, "MASTER GUIDE SPEC"}, {27, "Cast-in-Place Concrete"}, {57, c.numberItem}}),
        row({{1, "SPECIFICATION TEXTS"}, {57, "Page  1"}}), row({{1, "ZEQ EDITION 1"}, {57, "2005-05-17"}})};
    // The old title and the known number tell the outcomes apart: the title must be replaced in
    // every case, which proves the header was read even where the number stays.
    SectionDescription d = description("03 30 00", "Old title");
    ASSERT_EQ(store().readSectionHeaderFromBuffer(0, nativeText(rows, body), HeaderLayout(), d), 1);
    EXPECT_EQ(d.dateText.view(), "2005-05-17");
    // The test looks at the first character of expectedNumber: for "" it is the terminator, so "03
    // 30 00" is expected, while "03 31 00" is compared as given.
    EXPECT_EQ(section_number::formatNumber(d), *c.expectedNumber ? c.expectedNumber : "03 30 00");
    EXPECT_EQ(d.title.view(), "Cast-in-Place Concrete");
  }
}

}  // namespace
}  // namespace zeq::testing
