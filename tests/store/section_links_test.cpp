// Links between section versions, marks, date stamps and the release of linked projects.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/trace/trace.hpp"
#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;

// Stands for no section where a base or parent code is read. 0 cannot serve there, because
// position 0 is the first section of the first division.
constexpr std::uint16_t kNone = 0x0FFF;

// One project in memory whose sections are linked by hand, as check-ins link them.
class Chain : public ::testing::Test {
 protected:
  // Returns the new section's handle, in the order added: the first has position 0, the next 1.
  // The defaults give an ordinary current section. The tests use type 1 with state 0 for a
  // structured section, state 2 for a copy of one and state 6 for a superseded version. EXPECT_EQ
  // is used because the ASSERT macros return without a value and cannot stand in a function that
  // has a result.
  SectionHandle add(std::int32_t type = 0, std::int32_t state = 4, std::int32_t kind = 0) {
    SectionDescription d = description("01 00 00", "Section", state, type);
    d.kind = kind;
    SectionHandle h;
    EXPECT_EQ(p.store.addSectionRecord(p.slot, d, nullptr, h, nullptr, nullptr), 0);
    return h;
  }
  // Dereferences the record without a check, so the handle must name a section the store holds.
  SectionEntry& entry(SectionHandle h) { return *p.store.getSectionRecord(h); }
  // `newer` was made from `older`.
  void link(SectionHandle newer, SectionHandle older) {
    // Bit 15 marks the word as a link; without it a link to position 0 would read the same as no
    // link. An older section at position 3 gives 0x8003. Only the word changes here: successors,
    // base and parent codes stay as they were until rebuild() runs.
    entry(newer).linkWord = static_cast<std::uint16_t>(older.position() | 0x8000);
  }
  void stamp(SectionHandle h) { entry(h).edit.set(2023, 3, 4, 5, 6, 7); }
  void rebuild() { p.store.rebuildSectionLinks(p.slot); }
  DivisionSideTable& side(SectionHandle h) { return p.store.sideTable(h); }
  // Sections count from 1 and the side arrays from 0, hence the minus one. A value of 0 means no
  // successor.
  std::uint16_t first(SectionHandle h) { return side(h).firstSuccessor[h.section() - 1]; }
  std::uint16_t second(SectionHandle h) { return side(h).secondSuccessor[h.section() - 1]; }
  std::uint16_t base(SectionHandle h) { return p.store.getSectionBaseCode(h); }
  std::uint16_t parent(SectionHandle h) { return p.store.getSectionParentCode(h); }
  // Folds the result and the position into one value: the position when the store returns 1,
  // otherwise kNone. Tests that care what is written to the position on failure call the store
  // directly.
  std::uint16_t follow(SectionHandle h, bool follow, bool useLinkWords, int* result = nullptr) {
    std::uint16_t pos = 0xABCD;
    int r = p.store.followSectionLink(h, follow, &pos, useLinkWords);
    if (result) *result = r;
    return r == 1 ? pos : kNone;
  }
  bool changed(SectionHandle h) { return side(h).sectionChanged[h.section() - 1] != 0; }
  // Divisions count from 1 up to and including t.count. Run just before the step under test, it
  // makes sure that a flag seen afterwards was set by that step and not by adding or linking the
  // sections.
  void clearChanged() {
    DivisionTable& t = *p.store.slot(p.slot).divisions;
    for (int d = 1; d <= t.count; ++d) t.side(d).clearChanged();
  }
  SectionHandle at(std::uint16_t position) {
    return SectionHandle::make(p.slot, (position >> 6) + 1, (position & 63) + 1);
  }

  // GoogleTest builds a new fixture for each test, so sections, links and marks never carry over
  // from one test to the next.
  MemoryProject p;
};

// The first successor is the next newer version, while the base code jumps to the end of the
// chain: v1 has successor v2 but base v3. There is no structured section at the root, so no
// version has a parent.
TEST_F(Chain, ThreeVersionsShareTheNewestAsBase) {
  SectionHandle v1 = add(), v2 = add(), v3 = add();
  link(v2, v1);
  link(v3, v2);
  rebuild();
  for (SectionHandle v : {v1, v2, v3}) {
    EXPECT_EQ(base(v), v3.position());
    EXPECT_EQ(parent(v), kNone);
    EXPECT_EQ(p.store.hasBaseLink(v), 0);
    EXPECT_EQ(second(v), 0);
  }
  EXPECT_EQ(first(v1), v2.position());
  EXPECT_EQ(first(v2), v3.position());
  EXPECT_EQ(first(v3), 0);
  // A rebuild starts from nothing: a link taken away takes its codes with it.
  entry(v3).linkWord = 0;
  rebuild();
  EXPECT_EQ(first(v2), 0);
  // v3 now stands alone, and a section without a chain has no base code, not even its own. v2 has
  // become the newest, so v1's base moves back to it.
  EXPECT_EQ(base(v3), kNone);
  EXPECT_EQ(base(v1), v2.position());
}

// A division takes 64 sections, so the 70 added here spill into a second one. Position 65 is
// division 2, section 2 (65 / 64 = 1 remainder 1, each plus one), which makes the link from
// all[65] to all[3] cross the boundary.
TEST_F(Chain, VersionsAcrossDivisions) {
  std::vector<SectionHandle> all;
  for (int i = 0; i < 70; ++i) all.push_back(add());
  link(all[65], all[3]);
  link(all[69], all[65]);
  rebuild();
  EXPECT_EQ(base(all[3]), all[69].position());
  EXPECT_EQ(base(all[65]), all[69].position());
  EXPECT_EQ(first(all[3]), all[65].position());
}

// The parent code names the type 1 section at the old end of the chain, the base code the newest
// version at the other end. The master counts as its own parent, and a section outside the chain
// has none.
TEST_F(Chain, TheStructuredRootIsEveryVersionsParent) {
  SectionHandle master = add(1, 0);
  SectionHandle copy = add(0, 2);
  SectionHandle edited = add(0, 4);
  SectionHandle unrelated = add();
  link(copy, master);
  link(edited, copy);
  rebuild();
  EXPECT_EQ(parent(master), master.position());
  EXPECT_EQ(parent(copy), master.position());
  EXPECT_EQ(parent(edited), master.position());
  EXPECT_EQ(parent(unrelated), kNone);
  EXPECT_EQ(base(copy), edited.position());
}

// Two sections linked to one older section are normal when that section is structured. The later
// copy takes the first successor place and the earlier one moves to the second, with no trace line
// and no base link, unlike the branch in the next test.
TEST_F(Chain, AStructuredSectionCopiedTwiceKeepsBothCopiesWithoutABranch) {
  SectionHandle master = add(1, 0);
  SectionHandle copy1 = add(0, 2);
  SectionHandle copy2 = add(0, 2);
  link(copy1, master);
  link(copy2, master);
  trace::Capture capture;
  rebuild();
  EXPECT_EQ(first(master), copy2.position());
  EXPECT_EQ(second(master), copy1.position());
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(p.store.hasBaseLink(copy1), 0);
  EXPECT_EQ(p.store.hasBaseLink(copy2), 0);
}

// With an ordinary section as the common origin, just one of the two newer versions can own the
// chain. Here b does: a's base code ends at b, and c is left as its own base.
TEST_F(Chain, ABranchGivesTheLinkTargetAndATraceLine) {
  SectionHandle a = add(), b = add(), c = add();
  link(b, a);
  link(c, a);  // checked in twice from the same version
  trace::Capture capture;
  rebuild();
  EXPECT_EQ(first(a), c.position());
  EXPECT_EQ(second(a), b.position());
  EXPECT_EQ(base(a), b.position());
  EXPECT_EQ(base(b), b.position());
  EXPECT_EQ(base(c), c.position());
  // The base link is how c still remembers its origin: linkTarget holds a's position although c is
  // no longer part of a's chain.
  EXPECT_EQ(p.store.hasBaseLink(c), 1);
  EXPECT_EQ(side(c).linkTarget[c.section() - 1], a.position());
  EXPECT_EQ(p.store.hasBaseLink(b), 0);
  // The message counts in positions: codenum 1 is b, parent 0 is a and 2 is c. The base code of a
  // was first given to c and then moved to b.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(
      capture.lines()[0],
      "ZEQPIO::rebuildSectionLinks: For codenum 1, found parent 0 basecode (not UNASSIGNED) is " "assigned to 2; re-assigning to 1");
  // The branch that lost the chain leads nowhere; the other leads to the common version.
  EXPECT_EQ(follow(c, true, false), kNone);
  EXPECT_EQ(follow(b, true, false), a.position());
}

// The chain stays a, b, c from old to new. Only b's state and b's skip word change, and each case
// starts from c, so the result shows whether the walk stopped at b or went on to a.
TEST_F(Chain, FollowingPassesOverSupersededAndSkippedVersions) {
  SectionHandle a = add(), b = add(), c = add();
  link(b, a);
  link(c, b);
  rebuild();
  struct Case {
    const char* what;
    std::int32_t bState;
    std::uint16_t bLinkPosition;
    bool follow, useLinkWords;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {"the nearest older version", 4, 0, true, false, b.position()},
      {"superseded is passed over", 6, 0, true, false, a.position()},
      {"without follow, the word itself", 6, 0, false, false, b.position()},
      {"a skipped section is passed over", 4, 0x8000, true, true, a.position()},
      {"skip bits unused without useLinkWords", 4, 0x8000, true, false, b.position()},
      {"other bits of the word do not skip", 4, 0x7FFF, true, true, b.position()},
  };
  for (const Case& k : cases) {
    entry(b).desc.state = k.bState;
    // This word is kept apart from entry(b).linkWord. Setting it to 0 leaves b's link to a in
    // place, as the superseded case shows by still reaching a. Both values are set again for each
    // case, so nothing is inherited from the one before.
    ASSERT_EQ(p.store.setSectionLinkWord(b, k.bLinkPosition), 1);
    EXPECT_EQ(follow(c, k.follow, k.useLinkWords), k.expected) << k.what;
  }
  // The oldest version has no link; the position written is 0.
  std::uint16_t pos = 0xABCD;
  EXPECT_EQ(p.store.followSectionLink(a, true, &pos, false), 0);
  // Position 0 is also a's own position, so a caller has to test the return value; the position
  // alone cannot tell no link from a link to the first section.
  EXPECT_EQ(pos, 0);
  // The position pointer may be null when only the existence of a link matters.
  EXPECT_EQ(p.store.followSectionLink(c, true, nullptr, false), 1);
  // A chain that is all passed over ends without a link.
  entry(b).desc.state = 6;
  entry(a).desc.state = 6;
  EXPECT_EQ(follow(c, true, false), kNone);
  EXPECT_EQ(p.store.followSectionLink(SectionHandle::none(), true, &pos, false), 0);
}

// From v2 the walk goes through v1 to copy and ends there, because copy's own link leads to a
// structured section. A copy and a master therefore resolve to themselves.
TEST_F(Chain, ResolvingStopsAtACopyOfAStructuredSection) {
  SectionHandle master = add(1, 0);
  SectionHandle copy = add(0, 2);
  SectionHandle v1 = add(0, 6);
  SectionHandle v2 = add(0, 4);
  link(copy, master);
  link(v1, copy);
  link(v2, v1);
  rebuild();
  EXPECT_EQ(p.store.resolveLinkTarget(v2), copy.position());
  EXPECT_EQ(p.store.resolveLinkTarget(copy), copy.position());
  EXPECT_EQ(p.store.resolveLinkTarget(master), master.position());
}

// Link words that name missing sections or form cycles, as a damaged file may hold them.
TEST_F(Chain, BadLinkWordsEndEveryWalk) {
  // Each word is bit 15 plus a position. In the cycle of three, section 0 names 2, 2 names 1 and 1
  // names 0. The value 5 << 6 is 320, section 1 of division 6, while the project has only three
  // sections in its first division.
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::uint16_t>> words;  // section index -> link word
  };
  const Case cases[] = {
      {"two sections naming each other", {{0, 0x8001}, {1, 0x8000}}},
      {"a section naming itself", {{0, 0x8000}}},
      {"a cycle of three", {{0, 0x8002}, {1, 0x8000}, {2, 0x8001}}},
      {"an unassigned place", {{0, 0x8FFF}}},
      {"a section past the division's count", {{0, 0x8000 | 63}}},
      {"a division the project lacks", {{0, 0x8000 | (5 << 6)}}},
      {"a cycle with a branch into it", {{0, 0x8001}, {1, 0x8002}, {2, 0x8001}}},
  };
  for (const Case& k : cases) {
    MemoryProject q;
    // State 6 makes followSectionLink pass over each section, and the edit stamps set below make
    // findLinkSource do the same. Neither walk can stop early at a suitable version, so each has
    // to end by itself on a cycle.
    SectionDescription d = description("01 00 00", "S", 6);
    std::vector<SectionHandle> hs(3);
    for (SectionHandle& h : hs) ASSERT_EQ(q.store.addSectionRecord(q.slot, d, nullptr, h, nullptr, nullptr), 0);
    for (auto [i, w] : k.words) q.store.getSectionRecord(hs[i])->linkWord = w;
    for (SectionHandle h : hs) q.store.getSectionRecord(h)->edit.set(2020, 1, 1, 0, 0, 0);
    q.store.rebuildSectionLinks(q.slot);
    for (SectionHandle h : hs) {
      std::uint16_t pos = 0;
      q.store.followSectionLink(h, true, &pos, true);
      // Positions have twelve bits, so a valid one is below 4096 even when the link word was bad.
      EXPECT_LT(pos, 4096) << k.what;
      // The result is not checked here, nor that of findLinkSource below: what matters is that the
      // calls return at all.
      q.store.resolveLinkTarget(h);
      SectionHandle current;
      q.store.findLinkSource(h, current);
      EXPECT_GE(q.store.markSection(h, 1, false), 1) << k.what;
      // The marks from mode 1 are still set. At least 1 is expected all the same, because marking
      // a section that is already marked also counts as success.
      EXPECT_GE(q.store.markSection(h, 2, false), 1) << k.what;
      // Codes name sections the project holds, or nothing.
      for (std::uint16_t code : {q.store.getSectionBaseCode(h), q.store.getSectionParentCode(h)})
        EXPECT_TRUE(code == kNone || code < 3) << k.what;
    }
  }
}

TEST_F(Chain, ALinkWordNamingNoSectionReadsAsNoneAndIsTraced) {
  SectionHandle a = add(), b = add();
  entry(b).linkWord = 0x8000 | 40;  // section 41 of a division of two
  trace::Capture capture;
  rebuild();
  // The bad word gives no section a successor, and b is treated as if it stood alone: no base
  // code, no link to follow, and it resolves to itself.
  EXPECT_EQ(first(a), 0);
  EXPECT_EQ(base(b), kNone);
  int result = -1;
  EXPECT_EQ(follow(b, false, false, &result), kNone);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(p.store.resolveLinkTarget(b), b.position());
  EXPECT_FALSE(capture.lines().empty());
  // A word without bit 15 is no link, and nothing to report.
  entry(b).linkWord = a.position() + 1;
  // A second capture is needed because the first one already holds the lines about the bad word.
  trace::Capture quiet;
  EXPECT_EQ(follow(b, false, false), kNone);
  EXPECT_TRUE(quiet.lines().empty());
}

// The search starts at the newest version of the chain, whichever version is asked about, and goes
// back to the first one without an edit stamp. In the second case it is asked about old, finds new
// stamped, and gives copy.
TEST_F(Chain, FindLinkSourceGivesTheCurrentEditableVersion) {
  struct Case {
    const char* what;
    bool stampOld, stampCopy, stampNew;
    int expected;  // index into {master, old, copy, new}, -1 for none
    int from;
  };
  const Case cases[] = {
      {"the base itself when it was not edited", true, true, false, 3, 1},
      {"the first older unedited version", true, false, true, 2, 1},
      {"passing over edited versions", false, true, true, 1, 3},
      {"none when every version was edited", true, true, true, -1, 1},
      {"a structured section has none", false, false, false, -1, 0},
  };
  for (const Case& k : cases) {
    MemoryProject q;
    auto addOne = [&q](std::int32_t type, std::int32_t state) {
      SectionHandle h;
      EXPECT_EQ(
          q.store.addSectionRecord(q.slot, description("01 00 00", "S", state, type), nullptr, h, nullptr, nullptr), 0);
      return h;
    };
    // master (structured) <- old <- copy <- new; the walk never stops at the master.
    SectionHandle hs[4] = {addOne(1, 0), addOne(0, 6), addOne(0, 6), addOne(0, 4)};
    for (int i = 1; i < 4; ++i)
      q.store.getSectionRecord(hs[i])->linkWord = static_cast<std::uint16_t>(hs[i - 1].position() | 0x8000);
    // The master is never stamped. When the other three are, the expected result is still none,
    // which shows that it is excluded for being structured and not for being edited.
    bool stamps[4] = {false, k.stampOld, k.stampCopy, k.stampNew};
    for (int i = 0; i < 4; ++i)
      if (stamps[i]) q.store.getSectionRecord(hs[i])->edit.set(2022, 2, 2, 2, 2, 2);
    q.store.rebuildSectionLinks(q.slot);
    // Starts as a value that is not none, so isNone() below proves that a failed search clears the
    // output.
    SectionHandle out(0x1234);
    int r = q.store.findLinkSource(hs[k.from], out);
    if (k.expected < 0) {
      EXPECT_EQ(r, 0) << k.what;
      EXPECT_TRUE(out.isNone()) << k.what;
    } else {
      EXPECT_EQ(r, 1) << k.what;
      EXPECT_EQ(out, hs[k.expected]) << k.what;
    }
  }
}

// Without a chain there is no base code to start from, so the section itself is the only
// candidate: it is given when unedited, and none when it carries a stamp.
TEST_F(Chain, FindLinkSourceOfASectionWithoutAChain) {
  SectionHandle plain = add();
  SectionHandle edited = add();
  stamp(edited);
  rebuild();
  SectionHandle out;
  EXPECT_EQ(p.store.findLinkSource(plain, out), 1);
  EXPECT_EQ(out, plain);
  EXPECT_EQ(p.store.findLinkSource(edited, out), 0);
  EXPECT_TRUE(out.isNone());
  EXPECT_EQ(p.store.findLinkSource(SectionHandle::none(), out), 0);
  // A handle past the project's sections names nothing.
  EXPECT_EQ(p.store.findLinkSource(SectionHandle::make(p.slot, 1, 9), out), 0);
}

// The chain runs master, copy, old, current from oldest to newest; alone is linked to nothing and
// shows that marks do not spread outside a chain.
TEST_F(Chain, MarkingModes) {
  SectionHandle master = add(1, 0);
  SectionHandle copy = add(0, 2);
  SectionHandle old = add(0, 6);
  SectionHandle current = add(0, 4);
  SectionHandle alone = add(0, 4);
  link(copy, master);
  link(old, copy);
  link(current, old);
  rebuild();

  // Lists the marks in the fixed order master, copy, old, current, alone, so one comparison also
  // catches marks that should not be there.
  auto marked = [&]() {
    std::vector<int> out;
    for (SectionHandle h : {master, copy, old, current, alone}) out.push_back(p.store.isSectionMarked(h));
    return out;
  };

  // A structured section only with force.
  EXPECT_EQ(p.store.markSection(master, 0, false), 0);
  EXPECT_EQ(marked(), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(p.store.markSection(master, 0, true), 1);
  EXPECT_EQ(marked(), (std::vector<int>{1, 0, 0, 0, 0}));
  p.store.clearSectionMarks(p.slot);
  EXPECT_EQ(marked(), (std::vector<int>{0, 0, 0, 0, 0}));

  // Mode 1: the chain's final target too.
  EXPECT_EQ(p.store.markSection(current, 1, false), 2);
  EXPECT_EQ(marked(), (std::vector<int>{0, 1, 0, 1, 0}));
  EXPECT_EQ(p.store.markSection(current, 1, false), 1);  // nothing new
  EXPECT_EQ(p.store.markSection(alone, 1, false), 1);
  EXPECT_EQ(marked(), (std::vector<int>{0, 1, 0, 1, 1}));
  p.store.clearSectionMarks(p.slot);

  // Mode 2 from an old version: the current one, then every version it leads to that
  // is not superseded, up to the structured master.
  EXPECT_EQ(p.store.markSection(old, 2, false), 3);
  EXPECT_EQ(marked(), (std::vector<int>{0, 1, 1, 1, 0}));
  p.store.clearSectionMarks(p.slot);
  EXPECT_EQ(p.store.markSection(old, 2, true), 4);
  EXPECT_EQ(marked(), (std::vector<int>{1, 1, 1, 1, 0}));
  // With all four already marked the result is 1, not 0. Here 0 is returned only when the section
  // asked for cannot be marked.
  EXPECT_EQ(p.store.markSection(old, 2, true), 1);
  EXPECT_EQ(p.store.markSection(SectionHandle::none(), 0, true), 0);
}

// Replaces the store's clock with a value the test controls, so that the stamp written can be
// compared as exact text.
class Stamps : public Chain {
 protected:
  void SetUp() override {
    StoreServices s;
    // Captures the fixture and not the value, so a test moves time forward just by changing
    // clockValue.
    s.clock = [this] { return clockValue; };
    p.store.setServices(s);
  }
  // Converts through the machine's own time zone, as the stamps hold local time; a fixed expected
  // text would hold in one zone only. tm_year counts from 1900 and tm_mon from 0, hence the
  // additions.
  std::string localText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[80];  // room for any int the format could be given
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
  }
  std::string stampText(SectionHandle h) {
    const DateStamp& d = entry(h).edit;
    return std::string(d.date()) + " " + std::string(d.time());
  }
  std::time_t clockValue = 1700000000;
};

TEST_F(Stamps, StampingWritesTheClocksLocalTimeOnce) {
  SectionHandle h = add();
  clearChanged();
  EXPECT_EQ(p.store.stampSectionDate(h), 1);
  EXPECT_EQ(stampText(h), localText(clockValue));
  EXPECT_TRUE(changed(h));
  EXPECT_EQ(entry(h).desc.state, 4);
  clearChanged();
  // A day and 61 seconds later both the date and the time text differ, so a second stamp that
  // replaced the first would show. The call still returns 1 but leaves the stamp and the changed
  // flag alone.
  clockValue += 86400 + 61;
  EXPECT_EQ(p.store.stampSectionDate(h), 1);
  EXPECT_EQ(stampText(h), localText(clockValue - 86400 - 61));
  EXPECT_FALSE(changed(h));
  EXPECT_EQ(p.store.stampSectionDate(SectionHandle::none()), 0);
}

// Three things must happen together: the state goes from 2 to 6, the link to the master is
// dropped, and the links are rebuilt so that the master no longer lists the copy as successor.
TEST_F(Stamps, StampingTheCurrentCopyOfAStructuredSectionSupersedesIt) {
  SectionHandle master = add(1, 0);
  SectionHandle copy = add(0, 2);
  link(copy, master);
  rebuild();
  // The copy has to be its own base, that is the current version, for stamping to supersede it.
  // The next test shows the other case.
  ASSERT_EQ(base(copy), copy.position());
  EXPECT_EQ(p.store.stampSectionDate(copy), 1);
  EXPECT_EQ(entry(copy).desc.state, 6);
  EXPECT_EQ(entry(copy).linkWord, 0);
  EXPECT_EQ(first(master), 0);  // rebuilt
  EXPECT_EQ(base(copy), kNone);
  EXPECT_TRUE(changed(copy));
}

// Here newer is the base, so stamping copy writes the date only. Dropping its link would cut newer
// off from the master.
TEST_F(Stamps, AnOlderCopyOfAStructuredSectionKeepsItsState) {
  SectionHandle master = add(1, 0);
  SectionHandle copy = add(0, 2);
  SectionHandle newer = add(0, 4);
  link(copy, master);
  link(newer, copy);
  rebuild();
  EXPECT_EQ(p.store.stampSectionDate(copy), 1);
  EXPECT_EQ(entry(copy).desc.state, 2);
  EXPECT_NE(entry(copy).linkWord, 0);
  EXPECT_EQ(base(copy), newer.position());
}

// A stamped version followed by a newer one is an edit that was checked in. Clearing the stamp
// also removes the newer version's link, so both sections count as changed and checkedIn stands
// alone.
TEST_F(Stamps, ClearingAStampUndoesTheCheckInThatFollowedIt) {
  SectionHandle edited = add(0, 4);
  SectionHandle checkedIn = add(0, 4);
  link(checkedIn, edited);
  stamp(edited);
  rebuild();
  clearChanged();
  EXPECT_EQ(p.store.clearSectionDate(edited), 1);
  EXPECT_FALSE(entry(edited).edit.isSet());
  EXPECT_EQ(entry(checkedIn).linkWord, 0);
  EXPECT_EQ(first(edited), 0);
  EXPECT_EQ(base(checkedIn), kNone);
  EXPECT_TRUE(changed(edited));
  EXPECT_TRUE(changed(checkedIn));
}

TEST_F(Stamps, ClearingCases) {
  SectionHandle plain = add(0, 4);
  SectionHandle superseded = add(0, 6);
  SectionHandle after = add(0, 4);
  SectionHandle master = add(1, 0);
  SectionHandle copy = add(0, 2);
  link(after, superseded);
  link(copy, master);
  stamp(superseded);
  stamp(master);
  rebuild();
  clearChanged();

  // Never stamped, and superseded: nothing changes.
  EXPECT_EQ(p.store.clearSectionDate(plain), 1);
  EXPECT_FALSE(changed(plain));
  EXPECT_EQ(p.store.clearSectionDate(superseded), 1);
  EXPECT_TRUE(entry(superseded).edit.isSet());
  EXPECT_NE(entry(after).linkWord, 0);
  EXPECT_FALSE(changed(superseded));
  // A structured section has no current version: its copies keep their links.
  EXPECT_EQ(p.store.clearSectionDate(master), 1);
  EXPECT_FALSE(entry(master).edit.isSet());
  EXPECT_TRUE(changed(master));
  EXPECT_NE(entry(copy).linkWord, 0);
  EXPECT_EQ(first(master), copy.position());
  EXPECT_EQ(p.store.clearSectionDate(SectionHandle::none()), 0);
}

// These words are plain storage: 7 is kept although bit 15 is clear. Clearing works on all
// sections of the slot at once.
TEST_F(Chain, LinkPositionWordsAndLinkedSlots) {
  SectionHandle a = add(), b = add();
  EXPECT_EQ(p.store.setSectionLinkWord(a, 0x8003), 1);
  EXPECT_EQ(p.store.setSectionLinkWord(b, 7), 1);
  EXPECT_EQ(p.store.getSectionLinkWord(a), 0x8003);
  p.store.clearSectionLinkWords(p.slot);
  EXPECT_EQ(p.store.getSectionLinkWord(a), 0);
  EXPECT_EQ(p.store.getSectionLinkWord(b), 0);
  EXPECT_EQ(p.store.setSectionLinkWord(SectionHandle::none(), 1), 0);
  // 0xFFFF is what a new section holds and means no linked project.
  EXPECT_EQ(p.store.getLinkedProjectSlot(a), 0xFFFF);
  EXPECT_EQ(p.store.setLinkedProjectSlot(a, 3), 1);
  EXPECT_EQ(p.store.getLinkedProjectSlot(a), 3);
  EXPECT_EQ(p.store.setLinkedProjectSlot(SectionHandle::none(), 3), 0);
}

// A project with link sections and the projects they opened, all in one store.
class LinkedProjects : public ::testing::Test {
 protected:
  // The slot number comes back through n. The counter gives each project a different name, and
  // each gets a file in memory, so nothing touches the disk.
  int addProject() {
    int n = 0;
    EXPECT_EQ(store.createProjectSlot(0, n, 0, 0, "linked" + std::to_string(++made) + ".spp", false), 0);
    store.slot(n).file = std::make_unique<files::MemoryFile>();
    return n;
  }
  // Kind 4 makes a link section. The linked slot is set without regard to whether a project is
  // open there, which the tests below rely on.
  SectionHandle addSection(int n, std::int32_t kind, int linked) {
    SectionDescription d = description("01 00 00", "S", 4);
    d.kind = kind;
    SectionHandle h;
    EXPECT_EQ(store.addSectionRecord(n, d, nullptr, h, nullptr, nullptr), 0);
    store.setLinkedProjectSlot(h, linked);
    return h;
  }
  ZEQPIO store;
  int made = 0;
};

// Each link section lowers the count of its project by one. The two links to b take it from 2 to 0
// and close it; the single one to c leaves 1, so c stays open for its other user.
TEST_F(LinkedProjects, TheLastReleaseClosesTheLinkedProject) {
  int a = addProject();
  int b = addProject();
  int c = addProject();
  SectionHandle l1 = addSection(a, 4, b);
  SectionHandle l2 = addSection(a, 4, b);
  SectionHandle l3 = addSection(a, 4, c);
  SectionHandle normal = addSection(a, 0, c);  // not a link section: left alone
  store.slot(b).linkRefCount = 2;
  store.slot(c).linkRefCount = 2;  // also opened by another project

  EXPECT_EQ(store.releaseLinkedProjects(a), 0);
  EXPECT_EQ(store.checkSlot(b), rc::kBadSlot);  // closed
  EXPECT_EQ(store.checkSlot(c), 0);
  EXPECT_EQ(store.slot(c).linkRefCount, 1);
  for (SectionHandle h : {l1, l2, l3}) EXPECT_EQ(store.getLinkedProjectSlot(h), 0xFFFF);
  EXPECT_EQ(store.getLinkedProjectSlot(normal), c);
  // Released once: a second release lowers nothing.
  EXPECT_EQ(store.releaseLinkedProjects(a), 0);
  EXPECT_EQ(store.slot(c).linkRefCount, 1);
  EXPECT_EQ(store.releaseLinkedProjects(0), rc::kBadSlot);
  EXPECT_EQ(store.releaseLinkedProjects(b), rc::kBadSlot);
}

TEST_F(LinkedProjects, LinkedSlotsThatHoldNoProjectAreOnlyReset) {
  int a = addProject();
  int b = addProject();
  std::vector<SectionHandle> links;
  // The last entry links the project to itself. Its count stays at 1: lowering it would close the
  // project whose links are being released.
  for (int linked : {0, 9, -5, 7, a}) links.push_back(addSection(a, 4, linked));
  store.slot(a).linkRefCount = 1;
  store.slot(b).linkRefCount = 0;
  links.push_back(addSection(a, 4, b));  // a count already at 0 does not wrap
  EXPECT_EQ(store.releaseLinkedProjects(a), 0);
  EXPECT_EQ(store.checkSlot(a), 0);
  EXPECT_EQ(store.slot(a).linkRefCount, 1);
  EXPECT_EQ(store.checkSlot(b), 0);
  EXPECT_EQ(store.slot(b).linkRefCount, 0);
  for (SectionHandle h : links) EXPECT_EQ(store.getLinkedProjectSlot(h), 0xFFFF);
}

}  // namespace
}  // namespace zeq
