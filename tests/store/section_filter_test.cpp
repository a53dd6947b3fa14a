// Filter criteria and the walks over a project's sections, into linked projects.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using namespace zeq::testing;
using Names = std::vector<std::string>;

// Checks which sections a filter accepts and in what order a walk delivers them, using small
// projects whose sections are known by name. A helper class owns one store, fills it with projects
// and link sections, and turns the handles a walk returns back into names, so each test compares
// lists of words. Single criteria are first matched against bare entries without a store. The
// walks then step from findFirstSection through findNextSection, entering a linked project where
// its link section stands and coming back afterwards. The last tests cover abandoned walks,
// projects that link to each other and the search by a single criterion.
constexpr std::int32_t kLink = 4;

// Several projects in memory in one store, with sections known by name.
class Projects {
 public:
  // Returns the slot number the store chose. The counter gives each project a file name of its
  // own, and the slot is handed a file held in memory.
  int addProject() {
    int n = 0;
    EXPECT_EQ(store.createProjectSlot(0, n, 0, 0, "project" + std::to_string(++made_) + ".spp", false), 0);
    store.slot(n).file = std::make_unique<files::MemoryFile>();
    return n;
  }
  SectionHandle add(int n, const std::string& name, std::int32_t kind = 0, std::int32_t type = 0,
                    std::int32_t state = 4) {
    SectionDescription d = description("01 00 00", name, state, type);
    // The kind is set after the description is built, because that helper has no argument for it.
    d.kind = kind;
    SectionHandle h;
    EXPECT_EQ(store.addSectionRecord(n, d, nullptr, h, nullptr, nullptr), 0);
    // Names are kept here by handle value, so name() does not depend on the store it is used to
    // check.
    names_[h.value] = name;
    return h;
  }
  // A link section of project n standing for the project in `linked`.
  SectionHandle addLink(int n, const std::string& name, int linked) {
    SectionHandle h = add(n, name, kLink);
    // A result of 1 is expected whatever number is given; a later test passes numbers that have no
    // open project behind them.
    EXPECT_EQ(store.setLinkedProjectSlot(h, linked), 1);
    return h;
  }
  SectionEntry& entry(SectionHandle h) { return *store.getSectionRecord(h); }
  std::string name(SectionHandle h) const {
    // A finished walk reads as "none" and a handle this helper never added as "?", so a wrong
    // result shows up in the comparison.
    if (h.isNone()) return "none";
    auto it = names_.find(h.value);
    return it == names_.end() ? "?" : it->second;
  }
  // A whole walk as a caller runs it; the bound stops a walk that would not end.
  Names walk(int n, const SectionFilter& f, bool skipStamped = false) {
    // The longest walk expected in these tests has 70 results, so the bound of 200 cuts short only
    // a walk that has gone wrong.
    Names out;
    for (SectionHandle h = store.findFirstSection(n, skipStamped, f); !h.isNone() && out.size() < 200;
         h = store.findNextSection(h, skipStamped, f))
      out.push_back(name(h));
    return out;
  }
  // Continues after `from`, which is therefore not itself part of the result.
  Names walkOn(SectionHandle from, const SectionFilter& f) {
    Names out;
    for (SectionHandle h = store.findNextSection(from, false, f); !h.isNone() && out.size() < 200;
         h = store.findNextSection(h, false, f))
      out.push_back(name(h));
    return out;
  }

  ZEQPIO store;

 private:
  int made_ = 0;
  std::map<std::uint16_t, std::string> names_;
};

SectionFilter anyOfKind(std::int32_t kind, bool follow = false) {
  SectionFilter f;
  f.clear();
  // The arguments stand for any type (9), any state (12), any marks (255) and no must-have
  // condition (0). Kind and link following are no arguments of add, so they are set on the item
  // directly.
  f.add(9, 12, 255, 0);
  f.items[0].kind = kind;
  f.items[0].followLinks = follow ? 1 : 0;
  return f;
}

// Normal sections and, as a second criterion, link sections themselves.
SectionFilter sectionsAndLinks(bool follow) {
  SectionFilter f = anyOfKind(0, follow);
  // The second criterion does not set followLinks; only the first one carries it.
  f.add(9, 12, 255, 0);
  f.items[1].kind = kLink;
  return f;
}

TEST(SectionFilterTest, ClearAndAddFillTheCriteria) {
  SectionFilter f;
  // The filter is dirtied first, in the count and in an item further back, so that a clear which
  // reset only the count would be noticed.
  f.count = 3;
  f.items[2].kind = 7;
  f.items[2].followLinks = 1;
  f.clear();
  EXPECT_EQ(f.count, 0);
  // The loop covers the unused items too. The neutral values are 9 for the type, 12 for the state
  // and 255 for the marks, while kind 0 is a real value that gets compared.
  for (const SectionFilterItem& i : f.items) {
    EXPECT_EQ(i.kind, 0);
    EXPECT_EQ(i.type, 9);
    EXPECT_EQ(i.state, 12);
    EXPECT_EQ(i.markMask, 255);
    EXPECT_EQ(i.flagMask, 0);
    EXPECT_EQ(i.flagValue, 0);
    EXPECT_EQ(i.mustHave, 0);
    EXPECT_EQ(i.followLinks, 0);
  }
  f.add(1, 4, 0x10, 0x40);
  EXPECT_EQ(f.count, 1);
  EXPECT_EQ(f.items[0].type, 1);
  EXPECT_EQ(f.items[0].state, 4);
  EXPECT_EQ(f.items[0].markMask, 0x10);
  // The fourth argument was 0x40, but the item keeps only whether it was nonzero.
  EXPECT_EQ(f.items[0].mustHave, 1);
  EXPECT_EQ(f.items[0].kind, 0);
  for (int i = 0; i < 4; ++i) f.add(0, 0, 255, 0);
  EXPECT_EQ(f.count, 4);  // a fifth criterion has no place
}

// One criterion, the fields of one entry, and whether the two should match.
struct CriterionCase {
  const char* what;
  SectionFilterItem item;
  // entry fields
  std::int32_t kind, type, state;
  std::uint8_t marks, flagBits, flagValues, mustHave;
  bool matches;
};

SectionFilterItem item(std::int32_t kind, std::int32_t type, std::int32_t state, std::uint8_t markMask,
                       std::uint8_t flagMask, std::uint8_t flagValue, std::uint8_t mustHave) {
  SectionFilterItem i;
  i.kind = kind;
  i.type = type;
  i.state = state;
  i.markMask = markMask;
  i.flagMask = flagMask;
  i.flagValue = flagValue;
  i.mustHave = mustHave;
  return i;
}

TEST(SectionFilterTest, EachFieldOfACriterion) {
  // Kind is compared in every case. A mark mask of 255 accepts anything; otherwise one shared bit
  // is enough, so mask 0x06 accepts marks 0x04 but not 0x01, and mask 0 accepts nothing. For
  // flags, a bit counts only if it is in the mask and carried by the entry, and one such bit with
  // the wanted value suffices: mask 3 and wanted 3 match entry values 1 through the lowest bit,
  // while wanted 2 differs in both bits.
  const CriterionCase cases[] = {
      {"all any", item(0, 9, 12, 255, 0, 0, 0), 0, 5, 7, 0, 0xFF, 0x00, 0, true},
      {"kind always compared", item(0, 9, 12, 255, 0, 0, 0), 4, 0, 4, 0, 0, 0, 0, false},
      {"kind 2 asked", item(2, 9, 12, 255, 0, 0, 0), 2, 0, 4, 0, 0, 0, 0, true},
      {"type equal", item(0, 1, 12, 255, 0, 0, 0), 0, 1, 4, 0, 0, 0, 0, true},
      {"type differs", item(0, 1, 12, 255, 0, 0, 0), 0, 0, 4, 0, 0, 0, 0, false},
      {"state equal", item(0, 9, 6, 255, 0, 0, 0), 0, 0, 6, 0, 0, 0, 0, true},
      {"state differs", item(0, 9, 6, 255, 0, 0, 0), 0, 0, 4, 0, 0, 0, 0, false},
      {"mark bit shared", item(0, 9, 12, 0x06, 0, 0, 0), 0, 0, 4, 0x04, 0, 0, 0, true},
      {"mark bit not shared", item(0, 9, 12, 0x06, 0, 0, 0), 0, 0, 4, 0x01, 0, 0, 0, false},
      {"mark mask 0 matches no marks", item(0, 9, 12, 0x00, 0, 0, 0), 0, 0, 4, 0xFF, 0, 0, 0, false},
      {"mark mask 255 matches no mark", item(0, 9, 12, 255, 0, 0, 0), 0, 0, 4, 0x00, 0, 0, 0, true},
      {"flag set with the value", item(0, 9, 12, 255, 0x01, 0x01, 0), 0, 0, 4, 0, 0x01, 0x01, 0, true},
      {"flag set, other value", item(0, 9, 12, 255, 0x01, 0x00, 0), 0, 0, 4, 0, 0x01, 0x01, 0, false},
      {"flag set, value 0 wanted", item(0, 9, 12, 255, 0x01, 0x00, 0), 0, 0, 4, 0, 0x01, 0x00, 0, true},
      {"flag not carried", item(0, 9, 12, 255, 0x01, 0x01, 0), 0, 0, 4, 0, 0x00, 0x01, 0, false},
      {"two bits, none agrees", item(0, 9, 12, 255, 0x03, 0x02, 0), 0, 0, 4, 0, 0x03, 0x01, 0, false},
      {"two bits, one agrees", item(0, 9, 12, 255, 0x03, 0x03, 0), 0, 0, 4, 0, 0x03, 0x01, 0, true},
      {"agreeing bit outside the mask", item(0, 9, 12, 255, 0x01, 0x02, 0), 0, 0, 4, 0, 0x03, 0x03, 0, false},
      {"must-have missing", item(0, 9, 12, 255, 0, 0, 1), 0, 0, 4, 0, 0, 0, 0, false},
      {"must-have present", item(0, 9, 12, 255, 0, 0, 1), 0, 0, 4, 0, 0, 0, 5, true},
  };
  for (const CriterionCase& c : cases) {
    SectionEntry e;
    e.desc.kind = c.kind;
    e.desc.type = c.type;
    e.desc.state = c.state;
    e.desc.marks = c.marks;
    e.desc.flagBits = c.flagBits;
    e.desc.flagValues = c.flagValues;
    e.desc.mustHave = c.mustHave;
    // Each field is checked on an entry that was never added to a store, so matching needs nothing
    // beyond the entry itself.
    EXPECT_EQ(c.item.matches(e), c.matches) << c.what;
  }
}

TEST(SectionFilterTest, AFilterMatchesWhenAnyOfItsCriteriaDoes) {
  SectionFilter f;
  f.clear();
  // The first criterion asks for type 1 in any state, the second for any type in state 6, so each
  // of the first two entries satisfies just one of them.
  f.add(1, 12, 255, 0);
  f.add(9, 6, 255, 0);
  SectionEntry structured, superseded, other;
  structured.desc.type = 1;
  superseded.desc.state = 6;
  other.desc.state = 4;
  EXPECT_TRUE(f.matches(structured));
  EXPECT_TRUE(f.matches(superseded));
  EXPECT_FALSE(f.matches(other));
  // Criteria past the count are not part of the filter.
  f.count = 1;
  EXPECT_FALSE(f.matches(superseded));
}

TEST(SectionWalkTest, AFilterWithoutCriteriaFindsNothing) {
  Projects p;
  int a = p.addProject();
  p.add(a, "a1");
  p.add(a, "a2");
  SectionFilter f;
  f.clear();
  // Set on an item beyond the count of 0, which must not make the walk start or enter anything.
  f.items[0].followLinks = 1;
  EXPECT_EQ(p.store.findFirstSection(a, false, f), SectionHandle::none());
}

TEST(SectionWalkTest, AnyTypeAndStateMatchesEverySectionOfItsKind) {
  Projects p;
  int a = p.addProject();
  p.add(a, "normal line-pair", 0, 0, 4);
  p.add(a, "normal structured", 0, 1, 0);
  p.add(a, "top file", 1, 0, 4);
  p.add(a, "normal superseded", 0, 0, 6);
  p.add(a, "link", kLink, 0, 4);
  p.add(a, "bottom file", 2, 8, 3);
  p.add(a, "normal external", 0, 5, 11);
  // The seventh section is "normal external". The mask of 255 has to accept it with every mark
  // set, as it accepts the others with their marks untouched.
  p.entry(SectionHandle::make(a, 1, 7)).desc.marks = 0xFF;
  EXPECT_EQ(p.walk(a, anyOfKind(0)),
            (Names{"normal line-pair", "normal structured", "normal superseded", "normal external"}));
  EXPECT_EQ(p.walk(a, anyOfKind(1)), Names{"top file"});
  EXPECT_EQ(p.walk(a, anyOfKind(2)), Names{"bottom file"});
  // With no project open behind it a link section is a section like any other.
  EXPECT_EQ(p.walk(a, anyOfKind(kLink, true)), Names{"link"});
}

TEST(SectionWalkTest, WalksRunAcrossDivisions) {
  Projects p;
  int a = p.addProject();
  // Type 1 goes to the 64th and 65th sections only, so the walk has to pass over 63 others,
  // deliver two neighbours, and go on through the last five without ending early or repeating any.
  for (int i = 1; i <= 70; ++i) p.add(a, "s" + std::to_string(i), 0, i == 64 || i == 65 ? 1 : 0);
  SectionFilter f = anyOfKind(0);
  f.items[0].type = 1;
  EXPECT_EQ(p.walk(a, f), (Names{"s64", "s65"}));
  EXPECT_EQ(p.walk(a, anyOfKind(0)).size(), 70u);
}

TEST(SectionWalkTest, SkipStampedPassesOverEditedSections) {
  Projects p;
  int a = p.addProject();
  int b = p.addProject();
  p.add(a, "a1");
  p.entry(p.add(a, "a2 edited")).edit.set(2024, 5, 6, 7, 8, 9);
  SectionHandle link = p.addLink(a, "link edited", b);
  p.entry(link).edit.set(2024, 5, 6, 7, 8, 9);
  p.add(a, "a3");
  p.add(b, "b1");
  SectionFilter f = sectionsAndLinks(true);
  // A stamped link section is skipped together with the project behind it: b1 is missing, and the
  // link itself is not delivered although the second criterion asks for links.
  EXPECT_EQ(p.walk(a, f, true), (Names{"a1", "a3"}));
  EXPECT_EQ(p.walk(a, f, false), (Names{"a1", "a2 edited", "b1", "a3"}));
}

TEST(SectionWalkTest, ALinkedProjectsSectionsTakeThePlaceOfItsLinkSection) {
  Projects p;
  int a = p.addProject();
  int b = p.addProject();
  // This project stays without sections. Its link section has to contribute nothing, and the walk
  // has to go straight on to a3.
  int c = p.addProject();
  p.add(a, "a1");
  p.addLink(a, "link to b", b);
  p.add(a, "a2");
  p.addLink(a, "link to empty c", c);
  p.add(a, "a3");
  p.add(b, "b1");
  p.add(b, "b2 structured", 0, 1);
  p.add(b, "b3");

  EXPECT_EQ(p.walk(a, anyOfKind(0, true)), (Names{"a1", "b1", "b2 structured", "b3", "a2", "a3"}));
  // The criteria hold inside the linked project too.
  SectionFilter structured = anyOfKind(0, true);
  // The link section has type 0 and fails this criterion, yet its project is still entered.
  // Entering depends on the link, not on whether the link section matches.
  structured.items[0].type = 1;
  EXPECT_EQ(p.walk(a, structured), Names{"b2 structured"});
  // A link section that is entered is not itself a result.
  EXPECT_EQ(p.walk(a, sectionsAndLinks(true)), (Names{"a1", "b1", "b2 structured", "b3", "a2", "a3"}));
  // Without following, the link sections are sections of the project.
  EXPECT_EQ(p.walk(a, sectionsAndLinks(false)), (Names{"a1", "link to b", "a2", "link to empty c", "a3"}));
}

TEST(SectionWalkTest, LinksNestAndALastLinkSectionEndsTheWalkAfterItsProject) {
  Projects p;
  int a = p.addProject();
  int b = p.addProject();
  int c = p.addProject();
  p.add(a, "a1");
  p.addLink(a, "link to b", b);
  p.add(b, "b1");
  p.addLink(b, "link to c", c);
  p.add(b, "b2");
  p.add(c, "c1");
  p.add(c, "c2");
  // The walk goes a1, into b for b1, into c for c1 and c2, and back to b for b2. The link to b was
  // the last section of a, so after b2 nothing is left and the walk ends.
  EXPECT_EQ(p.walk(a, anyOfKind(0, true)), (Names{"a1", "b1", "c1", "c2", "b2"}));
  // Every return point was used up on the way out.
  for (int n : {a, b, c}) EXPECT_TRUE(p.store.slot(n).walkReturn.isNone()) << n;
}

TEST(SectionWalkTest, LinkSectionsWithoutAnOpenProjectAreTestedLikeAnySection) {
  Projects p;
  int a = p.addProject();
  int closed = p.addProject();
  p.add(closed, "never seen");
  p.add(a, "a1");
  // Four of these numbers never belonged to a project the test opened. The fifth is a real slot
  // that is freed only after the link to it has been set.
  for (int linked : {0xFFFF, 0, 9, -1, closed}) p.addLink(a, "link " + std::to_string(linked), linked);
  p.add(a, "a2");
  p.store.freeSlot(closed);
  // Each link section is delivered by the second criterion, in its own place, and the section of
  // the closed project does not appear.
  EXPECT_EQ(p.walk(a, sectionsAndLinks(true)),
            (Names{"a1", "link 65535", "link 0", "link 9", "link -1", "link " + std::to_string(closed), "a2"}));
}

TEST(SectionWalkTest, AnAbandonedWalkDoesNotLeakIntoTheNext) {
  Projects p;
  int a = p.addProject();
  int b = p.addProject();
  p.add(a, "a1");
  p.addLink(a, "link to b", b);
  p.add(a, "a2");
  p.add(b, "b1");
  p.add(b, "b2");
  SectionFilter f = anyOfKind(0, true);

  // Stop inside b.
  SectionHandle h = p.store.findFirstSection(a, false, f);
  // This step enters b through the link section, and the walk is then dropped. The return point
  // into a is still pending and must not send the walk of b below on to a2.
  h = p.store.findNextSection(h, false, f);
  ASSERT_EQ(p.name(h), "b1");

  // A walk of b alone ends with b.
  EXPECT_EQ(p.walk(b, f), (Names{"b1", "b2"}));
  // And a new walk of a starts afresh.
  EXPECT_EQ(p.walk(a, f), (Names{"a1", "b1", "b2", "a2"}));
}

TEST(SectionWalkTest, AHandleWithBit15GoesToTheEndOfItsProject) {
  Projects p;
  int a = p.addProject();
  int b = p.addProject();
  p.add(a, "a1");
  p.addLink(a, "link to b", b);
  p.add(a, "a2");
  p.add(b, "b1");
  p.add(b, "b2");
  SectionFilter f = anyOfKind(0, true);
  SectionHandle h = p.store.findFirstSection(a, false, f);
  // The walk now stands on the first of the two sections of b, so b2 is still to come when the
  // marked handle is passed on.
  h = p.store.findNextSection(h, false, f);
  ASSERT_EQ(p.name(h), "b1");
  // The rest of b is passed over; the walk resumes after the link section.
  EXPECT_EQ(p.walkOn(SectionHandle(static_cast<std::uint16_t>(h.value | 0x8000)), f), Names{"a2"});
}

TEST(SectionWalkTest, MutuallyLinkedProjectsEnd) {
  Projects p;
  int a = p.addProject();
  int b = p.addProject();
  p.add(a, "a1");
  p.addLink(a, "link a to b", b);
  p.add(a, "a2");
  p.addLink(a, "link a to a", a);
  p.add(b, "b1");
  p.addLink(b, "link b to a", a);
  p.add(b, "b2");
  SectionFilter f = sectionsAndLinks(true);
  // A project already on the walk's path is not entered again: its link section is
  // tested like any section.
  EXPECT_EQ(p.walk(a, f), (Names{"a1", "b1", "link b to a", "b2", "a2", "link a to a"}));
  // Started from b, the walk enters a through its link. There b is already on the path, and so is
  // a itself, so both links of a are delivered as plain sections.
  EXPECT_EQ(p.walk(b, f), (Names{"b1", "a1", "link a to b", "a2", "link a to a", "b2"}));
  // With only kind 0 asked for, the links that were not entered fail the test for kind and drop
  // out of the list.
  EXPECT_EQ(p.walk(a, anyOfKind(0, true)), (Names{"a1", "b1", "b2", "a2"}));
}

TEST(SectionWalkTest, AProjectLinkedTwiceIsWalkedAtEachLinkSection) {
  Projects p;
  int a = p.addProject();
  int b = p.addProject();
  p.addLink(a, "first link", b);
  p.add(a, "a1");
  p.addLink(a, "second link", b);
  p.add(b, "b1");
  // By the second link the walk has left b again, so b may be entered once more. Only projects on
  // the current path are barred, not those visited earlier.
  EXPECT_EQ(p.walk(a, anyOfKind(0, true)), (Names{"b1", "a1", "b1"}));
}

TEST(SectionWalkTest, NextMatchingSectionUsesOneCriterion) {
  Projects p;
  int a = p.addProject();
  SectionHandle first = p.add(a, "first");
  p.add(a, "structured", 0, 1, 4);
  SectionHandle marked = p.add(a, "marked superseded", 0, 0, 6);
  p.entry(marked).desc.marks = 0x02;
  p.add(a, "plain superseded", 0, 0, 6);
  p.add(a, "link superseded", kLink, 0, 6);
  // The arguments after the handle and the skip switch are type, state and mark mask. The search
  // starts behind the given section, so the next line, starting from "marked superseded", finds
  // the one after it.
  EXPECT_EQ(p.name(p.store.nextMatchingSection(first, false, 9, 6, 0x02)), "marked superseded");
  EXPECT_EQ(p.name(p.store.nextMatchingSection(marked, false, 9, 6, 255)), "plain superseded");
  EXPECT_EQ(p.name(p.store.nextMatchingSection(first, false, 1, 12, 255)), "structured");
  // The 2 is a type here, not a kind, and no section of the project has it.
  EXPECT_EQ(p.name(p.store.nextMatchingSection(first, false, 2, 12, 255)), "none");
}

}  // namespace
}  // namespace zeq
