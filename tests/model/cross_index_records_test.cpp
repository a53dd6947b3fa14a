/*
 * Checks that citation records keep their text, order, counts and ownership when they are stored,
 * listed, copied, merged and destroyed. Reference and standard records carry citations in their
 * occurrences. Lists hold records and may own them, while maps only point at records under a text
 * key. A map's merge copies its records into a summary, which has to stay readable after the map,
 * the records and the tree nodes have gone. Ownership is measured with records that raise a
 * caller's counter in their destructor, and tables of functions run the same checks over several
 * record and container kinds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/tag_tree.hpp"
#include "model/text_cells.hpp"
#include "model/cross_index_records.hpp"

namespace {

using zeq::CitationSummary;
using zeq::CopyMode;
using zeq::ItemElement;
using zeq::KeyList;
using zeq::RefIDElem;
using zeq::RefIDItemInstance;
using zeq::SRItemInstance;
using zeq::StandSummElem;
using zeq::StdNoElem;
using zeq::StdNoItemInstance;

// Records that count their own destruction, to see who deletes what.
struct CountedRefIDElem : RefIDElem {
  explicit CountedRefIDElem(int& gone, std::string_view id = "") : RefIDElem(id), gone_(gone) {}
  ~CountedRefIDElem() override { ++gone_; }
  // A reference to the test's own counter, so the counter has to be declared before the record and
  // outlive it: the destructor still writes to it.
  int& gone_;
};

// Built without a number, since the tests that use it look only at when it is destroyed. The
// counter must outlive it.
struct CountedStdNoElem : StdNoElem {
  explicit CountedStdNoElem(int& gone) : gone_(gone) {}
  ~CountedStdNoElem() override { ++gone_; }
  int& gone_;
};

// Derived from the reference citation, so a test can still read fields such as position through
// that type. Citations are deleted through a base pointer, and the count rises only if that
// deletion reaches this destructor.
struct CountedCitation : RefIDItemInstance {
  explicit CountedCitation(int& gone) : gone_(gone) {}
  ~CountedCitation() override { ++gone_; }
  int& gone_;
};

// A citation of a kind the copies do not know.
struct OtherCitation : SRItemInstance {
  // The code 9 differs from 7 and 8, the two codes that the copy test expects to find among the
  // copied citations.
  int kindCode() const override { return 9; }
};

// Claims the reference citation's kind without being one.
struct MisnamedCitation : SRItemInstance {
  // A copy that went by this code alone and cast the object would read fields that are not there.
  // The copy test expects such a citation to be skipped, so the real type has to count as well.
  int kindCode() const override { return zeq::kRefIDItemInstanceKind; }
};

// A stand-in address for a structure-list element; it is only compared, never read.
zeq::DocMeta* fakeDocMeta() {
  // Static storage makes every call return the same address, which is what lets a test compare a
  // copied pointer with a second call. The address is never null, so a kept pointer can be told
  // from a dropped one.
  alignas(std::max_align_t) static unsigned char storage[16];
  return reinterpret_cast<zeq::DocMeta*>(storage);
}

// --- fixed-width fields ------------------------------------------------------------

TEST(CrossIndexFields, KeepAtMostTheirWidth) {
  // One field under test: its width in bytes, and a function that stores a text in a new record
  // and reads it back. A new record for each call means that nothing left by a longer text can
  // hide a mistake with a shorter one.
  struct Case {
    const char* name;
    std::size_t width;
    // Returns a std::string rather than a view, because the record that held the text is gone when
    // the call ends.
    std::function<std::string(std::string_view)> storeAndRead;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"RefIDElem::refID", 14, [](std::string_view v) { RefIDElem e; e.setRefID(v); return e.refID.str(); }},
      {"RefIDElem::newRefID", 14, [](std::string_view v) { RefIDElem e; e.newRefID = v; return e.newRefID.str(); }},
      {"RefIDElem::title", 140, [](std::string_view v) { RefIDElem e; e.title = v; return e.title.str(); }},
      {"RefIDElem::newTitle", 140, [](std::string_view v) { RefIDElem e; e.newTitle = v; return e.newTitle.str(); }},
      {"StdNoElem::standardNo", 60, [](std::string_view v) { StdNoElem e(v); return e.standardNo.str(); }},
      {"StdNoElem::newStandardNo", 60,
       [](std::string_view v) { StdNoElem e; e.newStandardNo = v; return e.newStandardNo.str(); }},
      {"StdNoElem::standardTitle", 140,
       [](std::string_view v) { StdNoElem e; e.standardTitle = v; return e.standardTitle.str(); }},
      {"StdNoElem::newStandardTitle", 140,
       [](std::string_view v) { StdNoElem e; e.newStandardTitle = v; return e.newStandardTitle.str(); }},
      {"StandSummElem::key", 60, [](std::string_view v) { StandSummElem e(v); return e.key.str(); }},
      {"StandSummElem::editions[2]", 12,
       [](std::string_view v) { StandSummElem e; e.editions[2] = v; return e.editions[2].str(); }},
      {"RefIDItemInstance::numberText", 29,
       [](std::string_view v) { RefIDItemInstance r; r.numberText = v; return r.numberText.str(); }},
      {"CListRefIDElement::sectionNumber", 14,
       [](std::string_view v) { zeq::CListRefIDElement l; l.sectionNumber = v; return l.sectionNumber.str(); }},
      {"CListRefIDElement::newSectionTitle", 140,
       [](std::string_view v) { zeq::CListRefIDElement l; l.newSectionTitle = v; return l.newSectionTitle.str(); }},
      {"CListSectionNbrElement::sectionNumber", 14,
       [](std::string_view v) { zeq::CListSectionNbrElement l; l.sectionNumber = v; return l.sectionNumber.str(); }},
      {"CListSectionNbrElement::sectionTitle", 140,
       [](std::string_view v) { zeq::CListSectionNbrElement l; l.sectionTitle = v; return l.sectionTitle.str(); }},
  };
  // clang-format on
  std::string source;
  // 400 letters are longer than the widest field of 140. The repeating alphabet makes a text taken
  // from the wrong offset differ from the expected one, unless the shift is a multiple of 26.
  for (int i = 0; i < 400; ++i) source += static_cast<char>('A' + i % 26);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tries empty, one below, exactly at and one above the width, then far beyond it. For a width
    // of 14 the lengths are 0, 13, 14, 15 and 400.
    for (std::size_t length : {std::size_t{0}, c.width - 1, c.width, c.width + 1, source.size()}) {
      const std::string stored = c.storeAndRead(std::string_view(source).substr(0, length));
      // Too long a text keeps its beginning: 15 bytes stored in a field of 14 read back as the
      // first 14.
      EXPECT_EQ(stored, source.substr(0, std::min(length, c.width))) << "length " << length;
    }
  }
}

TEST(CrossIndexFields, ReferenceNumberTurnsHardSpacesIntoBlanks) {
  // The literal is split after each \xB0 because a hex escape takes in all hex digits that follow,
  // so the 33 and 00 would otherwise become part of the escape.
  RefIDElem e("01\xB0" "33\xB0" "00");
  EXPECT_EQ(e.refID, "01 33 00");
  // Cut first: the hard space past the width is not what decides the length.
  e.setRefID("01\xB0" "33\xB0" "00.01.02\xB0" "9");
  // The input has 16 bytes. Cutting at 14 leaves exactly the expected text, and the last hard
  // space and the 9 fall away before any blank could be made of them.
  EXPECT_EQ(e.refID, "01 33 00.01.02");
  // The key text is the number after the cut and the change to blanks, not the text as it was
  // passed in.
  EXPECT_EQ(*e.keyText(), "01 33 00.01.02");
}

TEST(CrossIndexFields, AssignReportsACut) {
  // A width of three puts the limit between the two calls: three bytes fit and report true, while
  // a fourth reports false and the field reads as the first three.
  zeq::BoundedText<3> t;
  EXPECT_TRUE(t.assign("abc"));
  EXPECT_FALSE(t.assign("abcd"));
  EXPECT_EQ(t, "abc");
}

// --- text order --------------------------------------------------------------------

TEST(CrossIndexOrder, UnsignedByteOrder) {
  // Bytes count as unsigned: \x80 is 128 and comes after z, which is 122, whereas a signed char
  // would make it negative and put it first. A text comes before a longer one that it begins. The
  // strings built with a length hold a NUL byte, so the comparison must go on past it to find that
  // b is below c.
  struct Case {
    std::string a, b;
    int sign;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"a", "b", -1},       {"b", "a", 1},        {"a", "a", 0},          {"a", "ab", -1},
      {"", "a", -1},        {"", "", 0},          {"\x80", "z", 1},       {"\xFF", "\x01", 1},
      {"Z", "a", -1},       {"01 11 00", "01 33 00", -1}, {"\x82tude", "etude", 1},
      {std::string("a\0b", 3), std::string("a\0c", 3), -1},
  };
  // clang-format on
  for (const Case& c : cases) {
    const int r = zeq::compareText(c.a, c.b);
    // Only the sign of the result is promised, so it is reduced to -1, 0 or 1 first: a result of
    // -25 gives 0 - 1, which is -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    // The string map must give the very same value, not just the same sign, so that both agree on
    // one order.
    EXPECT_EQ(zeq::CMapStringToMyString::compare(c.a, c.b), r);
  }
}

// --- sorted keys -------------------------------------------------------------------

// Every container with sorted keys, filled with `keys` and asked to add them to `out`.
struct SortedKeysSource {
  const char* name;
  // Builds the container inside the call and leaves only the key list behind. Hiding the container
  // type this way lets one loop test maps and lists alike.
  std::function<void(const std::vector<std::string>& keys, KeyList& out)> run;
};

// Makes one record per key, for maps whose records can be constructed from their key text.
template <class Map, class Record>
SortedKeysSource elementMapSource(const char* name) {
  return {name, [](const std::vector<std::string>& keys, KeyList& out) {
            Map map;
            // Owns the records, because the map only points at them. It is declared after the map
            // and so destroyed first, which works only as long as the map's destructor does not
            // follow its pointers.
            std::vector<std::unique_ptr<Record>> owner;
            for (const std::string& k : keys) {
              owner.push_back(std::make_unique<Record>(k));
              map.setAt(k, owner.back().get());
            }
            map.sortedKeys(out);
          }};
}

// For maps whose values are lists. These are not built from a key, so the value needs no text of
// its own.
template <class Map, class Value>
SortedKeysSource listMapSource(const char* name) {
  return {name, [](const std::vector<std::string>& keys, KeyList& out) {
            Map map;
            // One unnamed value serves for all keys. The expected keys can therefore come only
            // from the map's entries and not from the section number in the value.
            Value value;
            for (const std::string& k : keys) map.setAt(k, &value);
            map.sortedKeys(out);
          }};
}

std::vector<SortedKeysSource> sortedKeysSources() {
  return {
      elementMapSource<zeq::CMapStringToReferenceID, RefIDElem>("CMapStringToReferenceID"),
      elementMapSource<zeq::CMapStringToStandardNo, StdNoElem>("CMapStringToStandardNo"),
      elementMapSource<zeq::CMapStringToStandSummary, StandSummElem>("CMapStringToStandSummary"),
      listMapSource<zeq::CMapStringToGlobalSectionNbrList, zeq::CListSectionNbrElement>(
          "CMapStringToGlobalSectionNbrList"),
      listMapSource<zeq::CMapStringToGlobalRefIDList, zeq::CListRefIDElement>("CMapStringToGlobalRefIDList"),
      {"CMapStringToMyString",
       [](const std::vector<std::string>& keys, KeyList& out) {
         zeq::CMapStringToMyString map;
         // The stored text differs from its key, so a list filled with values instead of keys
         // would fail the comparison.
         for (const std::string& k : keys) map.setAt(k, "text of " + k);
         map.sortedKeys(out);
       }},
      {"CListSectionNbrElement",
       [](const std::vector<std::string>& keys, KeyList& out) {
         std::vector<std::unique_ptr<zeq::CListRefIDElement>> sections;
         zeq::CListSectionNbrElement cited;
         for (const std::string& k : keys) {
           // Each section sits in its own allocation, so the pointers handed to the list stay
           // valid when the vector grows. Here the key is the section number inside the element,
           // as this container has no separate key.
           sections.push_back(std::make_unique<zeq::CListRefIDElement>());
           sections.back()->sectionNumber = k;
           cited.add(sections.back().get());
         }
         cited.sortedKeys(out);
       }},
  };
}

TEST(CrossIndexSortedKeys, AscendingEachOnceWithEntriesAlreadyPresent) {
  // Holds the entries present before the call and the full list expected after it. The entries
  // present are already in ascending order, and the new keys have to be fitted in among them.
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    KeyList before;
    KeyList after;
  };
  std::vector<std::string> scrambled;
  KeyList ascending;
  // 17 and 40 have no common factor, so the step visits all 40 values once: 10, 27, 44, 21 and so
  // on. Starting at 10 keeps each number at two digits, which makes text order the same as number
  // order.
  for (int i = 0; i < 40; ++i) {
    scrambled.push_back("01 " + std::to_string(10 + (i * 17) % 40) + " 00");
    ascending.push_back("01 " + std::to_string(10 + i) + " 00");
  }
  // A key that is already present must not appear twice, and with no keys the list must stay as it
  // was. Zeta comes before alpha because Z is 0x5A and a is 0x61, and 0x82 comes after both.
  const std::vector<Case> cases = {
      {"into a list that holds one of them", {"01 33 00", "01 11 00"}, {"01 33 00"}, {"01 11 00", "01 33 00"}},
      {"into an empty list", {"01 33 00", "01 11 00"}, {}, {"01 11 00", "01 33 00"}},
      {"between and after entries present",
       {"02 00 00", "00 10 00"},
       {"01 00 00", "03 00 00"},
       {"00 10 00", "01 00 00", "02 00 00", "03 00 00"}},
      {"bytes above 0x7F after letters", {"\x82tude", "alpha", "Zeta"}, {}, {"Zeta", "alpha", "\x82tude"}},
      {"a text before a longer one it begins", {"01 33 00.01", "01 33 00"}, {}, {"01 33 00", "01 33 00.01"}},
      {"no keys", {}, {"x"}, {"x"}},
      {"forty keys entered out of order", scrambled, {}, ascending},
  };
  for (const SortedKeysSource& source : sortedKeysSources()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(source.name) + ": " + c.name);
      // Each run needs a fresh copy, since sortedKeys adds to the list it is given and the same
      // case is used again for the next container.
      KeyList out = c.before;
      source.run(c.keys, out);
      EXPECT_EQ(out, c.after);
    }
  }
}

TEST(CrossIndexSortedKeys, ListOfSectionsNamesACitingNumberOnce) {
  zeq::CListRefIDElement a, b, c;
  a.sectionNumber = "09 90 00";
  b.sectionNumber = "03 30 00";
  // Shares its number with the first section, so three nodes have to give two keys.
  c.sectionNumber = "09 90 00";
  zeq::CListSectionNbrElement cited;
  for (auto* s : {&a, &b, &c}) cited.add(s);
  KeyList out;
  cited.sortedKeys(out);
  EXPECT_EQ(out, (KeyList{"03 30 00", "09 90 00"}));
}

// --- contains ----------------------------------------------------------------------

TEST(CrossIndexLists, ContainsLooksAtEveryNodeTheLastIncluded) {
  // The four sections are all left in their default state, so they differ only by address. A
  // search by content would wrongly find the absent one.
  zeq::CListRefIDElement a, b, c, absent;
  zeq::CListSectionNbrElement empty, one, three;
  one.add(&a);
  for (auto* s : {&a, &b, &c}) three.add(s);
  EXPECT_FALSE(empty.contains(&a));
  EXPECT_TRUE(one.contains(&a));
  EXPECT_FALSE(one.contains(&b));
  EXPECT_TRUE(three.contains(&c));
  EXPECT_FALSE(three.contains(&absent));
  // A null pointer is an ordinary miss, even for a list that has nodes to search.
  EXPECT_FALSE(three.contains(nullptr));
}

// --- ownership ---------------------------------------------------------------------

template <class List, class Counted>
void checkListDestruction() {
  // Runs the same steps with the flag clear and set, so that the flag alone accounts for the
  // difference in what is deleted.
  for (bool owns : {false, true}) {
    SCOPED_TRACE(owns ? "ownsElements set" : "ownsElements clear");
    int gone = 0;
    // Plain new is used because the owner depends on the flag: the list deletes the records in one
    // round and the test does so in the other.
    auto* first = new Counted(gone);
    auto* second = new Counted(gone);
    // A mark that is read back after the list has gone, to show that the record was left intact.
    first->count = 2;
    {
      // The inner block ends the list's life before the counter is checked.
      List list;
      list.ownsElements = owns;
      list.add(first);
      list.add(second);
      // Adding null is ignored, so the size stays at 2 and the destructor has no empty node to
      // deal with.
      list.add(nullptr);
      EXPECT_EQ(list.size(), 2u);
    }
    if (owns) {
      EXPECT_EQ(gone, 2);
    } else {
      EXPECT_EQ(gone, 0);
      EXPECT_EQ(first->count, 2);  // still alive and readable
      // With the flag clear nobody else frees the records, so the test must. The counter going
      // from 0 to 2 also shows that the list had not deleted them before.
      delete first;
      delete second;
      EXPECT_EQ(gone, 2);
    }
  }
}

TEST(CrossIndexLists, DestroyingAListDeletesItsRecordsOnlyWhenItOwnsThem) {
  {
    SCOPED_TRACE("CListRefIDElement");
    checkListDestruction<zeq::CListRefIDElement, CountedRefIDElem>();
  }
  {
    SCOPED_TRACE("CListStdNoElement");
    checkListDestruction<zeq::CListStdNoElement, CountedStdNoElem>();
  }
}

TEST(CrossIndexLists, MapsNeverDeleteTheirRecords) {
  // Declared before the record, which writes to it on destruction.
  int gone = 0;
  auto reference = std::make_unique<CountedRefIDElem>(gone, "01 33 00");
  {
    // The map lives only in this block, so the checks below read the record after its map has been
    // destroyed.
    zeq::CMapStringToReferenceID map;
    map.setAt("01 33 00", reference.get());
  }
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(reference->refID, "01 33 00");
  reference.reset();
  EXPECT_EQ(gone, 1);
}

// A small project: two sections citing "01 33 00", each section's list owning its records,
// the project lists owning the section lists and the cited-number list, the maps only
// pointing. Destroying the project lists in either order deletes every record once.
TEST(CrossIndexLists, ProjectListsOwnWhatTheyListAndTheirMapsOnlyPoint) {
  for (bool referencesFirst : {true, false}) {
    SCOPED_TRACE(referencesFirst ? "reference list destroyed first" : "section-number list destroyed first");
    int gone = 0;
    auto references = std::make_unique<zeq::CSuperReferenceIDList>();
    auto numbers = std::make_unique<zeq::CSuperSectionNumberList>();
    // The project list takes over the object and returns a plain pointer to it, which stays usable
    // for as long as that project list lives.
    zeq::CListSectionNbrElement* cited = numbers->add(std::make_unique<zeq::CListSectionNbrElement>());
    // An assertion rather than an expectation, because the next line uses the pointer and the test
    // has to stop if it is null.
    ASSERT_NE(cited, nullptr);
    cited->sectionNumber = "01 33 00";
    for (const char* own : {"03 30 00", "09 90 00"}) {
      auto section = std::make_unique<zeq::CListRefIDElement>();
      // Without this flag the section would leave its record behind and the final count of 3 would
      // not be reached.
      section->ownsElements = true;
      section->sectionNumber = own;
      section->add(new CountedRefIDElem(gone, "01 33 00"));
      // Moving passes ownership but does not move the section itself, so the returned pointer can
      // be entered in the other project list as well.
      zeq::CListRefIDElement* held = references->add(std::move(section));
      ASSERT_NE(held, nullptr);
      // The cited-number list belongs to one project list and points at sections that belong to
      // the other. Whichever goes second is left with pointers to freed objects, so no destructor
      // may follow a pointer it does not own.
      cited->add(held);
      numbers->sections.setAt(own, held);
    }
    // The link in the opposite direction: this map belongs to the reference list and points at a
    // list owned by the section-number list.
    references->sectionNumbers.setAt("01 33 00", cited);
    auto standards = std::make_unique<zeq::CListStdNoElement>();
    standards->ownsElements = true;
    standards->add(new CountedStdNoElem(gone));
    ASSERT_NE(references->addStandards(std::move(standards)), nullptr);
    references->reportLines.push_back("heading");
    // A null section is refused with a null result, and the size of 2 checked next shows that
    // nothing was added for it.
    EXPECT_EQ(references->add(nullptr), nullptr);

    ASSERT_EQ(references->referenceLists().size(), 2u);
    EXPECT_EQ(references->referenceLists()[1]->sectionNumber, "09 90 00");
    zeq::CListSectionNbrElement* found = nullptr;
    ASSERT_TRUE(references->sectionNumbers.lookup("01 33 00", found));
    EXPECT_EQ(found, cited);
    KeyList citing;
    found->sortedKeys(citing);
    EXPECT_EQ(citing, (KeyList{"03 30 00", "09 90 00"}));
    KeyList sections;
    numbers->sections.sortedKeys(sections);
    EXPECT_EQ(sections, (KeyList{"03 30 00", "09 90 00"}));

    if (referencesFirst) {
      references.reset();
      // Two reference records, one from each section, and one standard record make 3. They all
      // hang from the reference project list.
      EXPECT_EQ(gone, 3);
      numbers.reset();
    } else {
      numbers.reset();
      // The section-number list owns only the cited-number list. The sections that it names, with
      // their records, are still held by the reference project list.
      EXPECT_EQ(gone, 0);
      references.reset();
    }
    EXPECT_EQ(gone, 3);
  }
}

TEST(CrossIndexOccurrences, OwnedCitationsGoWithTheirItem) {
  int gone = 0;
  {
    RefIDElem item("01 33 00");
    // Ownership passes to the item with each call, so the end of the item's block has to raise the
    // counter once for each of the three.
    for (int i = 0; i < 3; ++i) item.occurrences.addOwned(std::make_unique<CountedCitation>(gone));
    EXPECT_EQ(item.occurrences.size(), 3u);
  }
  EXPECT_EQ(gone, 3);
}

// In the reference compilation the structure list's element owns the citations; the item
// only lists them. Either may go first.
TEST(CrossIndexOccurrences, BorrowedCitationsAreLeftToTheirOwner) {
  for (bool itemFirst : {true, false}) {
    SCOPED_TRACE(itemFirst ? "item destroyed first" : "owner destroyed first");
    int gone = 0;
    // Plays the part of the structure-list element. A vector on the heap can be destroyed at a
    // chosen moment, before or after the item.
    auto owner = std::make_unique<std::vector<std::unique_ptr<SRItemInstance>>>();
    auto item = std::make_unique<RefIDElem>("01 33 00");
    for (int i = 0; i < 2; ++i) {
      auto citation = std::make_unique<CountedCitation>(gone);
      citation->element = item.get();
      // Gives the two citations positions 0 and 10, so that reading 10 later shows the last one
      // still intact.
      citation->position = 10 * i;
      item->occurrences.addBorrowed(citation.get());
      owner->push_back(std::move(citation));
    }
    if (itemFirst) {
      item.reset();
      EXPECT_EQ(gone, 0);
      // The citation's pointer back to its item is no longer valid here, so only its position is
      // read.
      EXPECT_EQ(static_cast<RefIDItemInstance&>(*owner->back()).position, 10);
      owner.reset();
    } else {
      // The item now lists two citations that no longer exist. Its own destruction must neither
      // delete nor read them, so the count has to stay at 2.
      owner.reset();
      EXPECT_EQ(gone, 2);
      item.reset();
    }
    EXPECT_EQ(gone, 2);
  }
}

TEST(CrossIndexOccurrences, CopyFromReplacesTheOwnCitations) {
  int gone = 0;
  // Lives on the stack, so deleting it would be an error and not just a wrong count. It is
  // declared before the target and therefore outlives the record that lists it.
  CountedCitation borrowed(gone);
  RefIDElem target("A");
  target.occurrences.addOwned(std::make_unique<CountedCitation>(gone));
  target.occurrences.addBorrowed(&borrowed);
  RefIDElem source("B");
  source.occurrences.addOwned(std::make_unique<RefIDItemInstance>());
  target.copyFrom(source, CopyMode::Whole);
  EXPECT_EQ(gone, 1);  // the owned one, not the borrowed one
  // Both earlier citations, owned and borrowed, have left the list, and only the copy of the
  // source's single citation remains.
  ASSERT_EQ(target.occurrences.size(), 1u);
  EXPECT_EQ(target.refID, "B");
  // Clearing the old citations before reading the source would empty the record here, because
  // target and source are the same object.
  target.copyFrom(target, CopyMode::Whole);  // a copy of itself changes nothing
  EXPECT_EQ(target.occurrences.size(), 1u);
}

// --- copies ------------------------------------------------------------------------

TEST(CrossIndexCopies, CopyFromCopiesKnownCitationKindsAndSkipsOthers) {
  // The nodes are local objects declared before the records, so the pointers kept by a whole copy
  // are valid throughout the test.
  zeq::Tag referenceElement(52, nullptr);
  zeq::Text textNode("Section 01 33 00");
  RefIDElem source("01 33 00");
  source.count = 4;
  source.updateFlags = 3;
  source.inPart1 = 1;
  source.titleFound = 1;
  source.title = "Submittals";
  source.newRefID = "01 33 23";
  source.newTitle = "Shop Drawings";
  // A plain base citation goes in first, so the reference citation has index 1 in the source and
  // index 0 in the copy.
  source.occurrences.addOwned(std::make_unique<SRItemInstance>());
  auto ref = std::make_unique<RefIDItemInstance>();
  // Each number field gets a value of its own, so that two fields exchanged by the copy would be
  // noticed.
  ref->position = 5;
  ref->length = 8;
  ref->titlePosition = 15;
  ref->titleLength = 10;
  ref->numberText = "1.2.3";
  ref->textNode = &textNode;
  ref->referenceElement = &referenceElement;
  // Set to the source on purpose: a copy that took this pointer over unchanged would point at the
  // wrong record.
  ref->element = &source;
  ref->docMeta = fakeDocMeta();
  ref->words = {7, 8, 9};
  source.occurrences.addOwned(std::move(ref));
  source.occurrences.addOwned(std::make_unique<OtherCitation>());
  auto standardCitation = std::make_unique<StdNoItemInstance>();
  standardCitation->position = 40;
  standardCitation->length = 9;
  standardCitation->prefixIndex = 12;
  standardCitation->docMeta = fakeDocMeta();
  source.occurrences.addOwned(std::move(standardCitation));
  source.occurrences.addOwned(std::make_unique<MisnamedCitation>());

  RefIDElem copy;
  // The result is the assigned record itself, which allows the call to be used like an ordinary
  // assignment.
  EXPECT_EQ(&copy.assign(source), &copy);
  EXPECT_EQ(copy.count, 4);
  EXPECT_EQ(copy.updateFlags, 3);
  EXPECT_EQ(copy.inPart1, 1);
  EXPECT_EQ(copy.titleFound, 1);
  EXPECT_EQ(copy.refID, "01 33 00");
  EXPECT_EQ(copy.title, "Submittals");
  EXPECT_EQ(copy.newRefID, "01 33 23");
  EXPECT_EQ(copy.newTitle, "Shop Drawings");
  // Two of the five citations are kept, the reference and the standard one, in their original
  // order. The plain, the unknown and the misnamed one are left out.
  ASSERT_EQ(copy.occurrences.size(), 2u);
  ASSERT_EQ(copy.occurrences[0]->kindCode(), 7);
  ASSERT_EQ(copy.occurrences[1]->kindCode(), 8);
  const auto& r = static_cast<const RefIDItemInstance&>(*copy.occurrences[0]);
  // A new citation object must have been made. A shared one would be deleted by both records.
  EXPECT_NE(&r, source.occurrences[1]);
  EXPECT_EQ(r.position, 5);
  EXPECT_EQ(r.length, 8);
  EXPECT_EQ(r.titlePosition, 15);
  EXPECT_EQ(r.titleLength, 10);
  EXPECT_EQ(r.numberText, "1.2.3");
  EXPECT_EQ(r.textNode, &textNode);  // a whole copy keeps the tree pointers
  EXPECT_EQ(r.referenceElement, &referenceElement);
  EXPECT_EQ(r.docMeta, fakeDocMeta());
  EXPECT_EQ(r.words, (std::array<std::int32_t, 3>{7, 8, 9}));
  EXPECT_EQ(r.element, &copy);  // points back to the record that holds it
  const auto& s = static_cast<const StdNoItemInstance&>(*copy.occurrences[1]);
  EXPECT_EQ(s.position, 40);
  EXPECT_EQ(s.length, 9);
  EXPECT_EQ(s.prefixIndex, 12);
  EXPECT_EQ(s.docMeta, fakeDocMeta());
  EXPECT_EQ(s.element, nullptr);  // a reference record is no standard record

  // Copying between kinds takes only the shared part.
  StandSummElem other("ASTM C33");
  // The target keeps its own key, while the count and the known citations come over. The copied
  // reference citation has no record to point back to, since its holder is not a reference record.
  other.copyFrom(source, CopyMode::Whole);
  EXPECT_EQ(other.key, "ASTM C33");
  EXPECT_EQ(other.count, 4);
  ASSERT_EQ(other.occurrences.size(), 2u);
  EXPECT_EQ(static_cast<const RefIDItemInstance&>(*other.occurrences[0]).element, nullptr);
}

// A deep copy of each kind: after the source has changed and gone, the copy still holds
// what the source held, and none of its citations is the source's.
TEST(CrossIndexCopies, DeepCopySharesNothingWithItsSource) {
  // Keeps the steps for one record kind together: build it, copy it, overwrite the original and
  // check the copy. The loop below adds the parts that all kinds share.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<ItemElement>()> makeSource;
    // The copy is made by a temporary map that is gone when the call returns, so the caller must
    // be the one that owns the result.
    std::function<std::unique_ptr<ItemElement>(const ItemElement&)> copy;
    std::function<void(ItemElement&)> change;
    // The checks cast with dynamic_cast to a reference, which throws if the copy has another type,
    // so a copy of the wrong kind cannot pass.
    std::function<void(const ItemElement&)> check;
  };
  const std::vector<Case> cases = {
      {"RefIDElem",
       [] {
         auto e = std::make_unique<RefIDElem>("01 33 00");
         e->title = "Submittals";
         e->newRefID = "01 33 23";
         e->newTitle = "Shop Drawings";
         return e;
       },
       [](const ItemElement& e) { return zeq::CMapStringToReferenceID().makeElementCopy(e, CopyMode::Whole); },
       [](ItemElement& e) {
         auto& r = static_cast<RefIDElem&>(e);
         r.setRefID("99 99 99");
         r.title = "changed";
         r.newRefID = "changed";
         r.newTitle = "changed";
       },
       [](const ItemElement& e) {
         const auto& r = dynamic_cast<const RefIDElem&>(e);
         EXPECT_EQ(r.refID, "01 33 00");
         EXPECT_EQ(r.title, "Submittals");
         EXPECT_EQ(r.newRefID, "01 33 23");
         EXPECT_EQ(r.newTitle, "Shop Drawings");
       }},
      {"StdNoElem",
       [] {
         auto e = std::make_unique<StdNoElem>("CSA A23.1");
         e->standardSpare = 5;
         e->newStandardNo = "CSA A23.1-19";
         e->standardTitle = "Concrete";
         e->newStandardTitle = "Concrete materials";
         return e;
       },
       [](const ItemElement& e) { return zeq::CMapStringToStandardNo().makeElementCopy(e, CopyMode::Whole); },
       [](ItemElement& e) {
         auto& s = static_cast<StdNoElem&>(e);
         s.standardSpare = 0;
         s.standardNo = "changed";
         s.newStandardNo = "changed";
         s.standardTitle = "changed";
         s.newStandardTitle = "changed";
       },
       [](const ItemElement& e) {
         const auto& s = dynamic_cast<const StdNoElem&>(e);
         EXPECT_EQ(s.standardSpare, 5);
         EXPECT_EQ(s.standardNo, "CSA A23.1");
         EXPECT_EQ(s.newStandardNo, "CSA A23.1-19");
         EXPECT_EQ(s.standardTitle, "Concrete");
         EXPECT_EQ(s.newStandardTitle, "Concrete materials");
       }},
      {"StandSummElem",
       [] {
         auto e = std::make_unique<StandSummElem>("ASTM C33");
         e->separatorKind = 2;
         e->organisationIndex = 82;
         e->editions[0] = "2018";
         e->editions[1] = "2016A";
         e->editions[2] = "2003";
         return e;
       },
       [](const ItemElement& e) { return zeq::CMapStringToStandSummary().makeElementCopy(e, CopyMode::Whole); },
       [](ItemElement& e) {
         auto& s = static_cast<StandSummElem&>(e);
         s.key = "changed";
         s.separatorKind = 0;
         s.organisationIndex = 1;
         // All editions are overwritten, so an edition shared with the copy would show whichever
         // one it was.
         for (auto& edition : s.editions) edition = "changed";
       },
       [](const ItemElement& e) {
         const auto& s = dynamic_cast<const StandSummElem&>(e);
         EXPECT_EQ(s.key, "ASTM C33");
         EXPECT_EQ(s.separatorKind, 2);
         EXPECT_EQ(s.organisationIndex, 82);
         EXPECT_EQ(s.editions[0], "2018");
         EXPECT_EQ(s.editions[1], "2016A");
         EXPECT_EQ(s.editions[2], "2003");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ItemElement> source = c.makeSource();
    // The shared fields are set here through the base type, once for every kind, and checked again
    // after the source has gone.
    source->count = 2;
    source->updateFlags = 1;
    source->inPart1 = 1;
    auto ref = std::make_unique<RefIDItemInstance>();
    ref->numberText = "2.1";
    ref->words = {1, 2, 3};
    source->occurrences.addOwned(std::move(ref));
    auto standardCitation = std::make_unique<StdNoItemInstance>();
    standardCitation->prefixIndex = 4;
    source->occurrences.addOwned(std::move(standardCitation));

    std::unique_ptr<ItemElement> copy = c.copy(*source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kindCode(), source->kindCode());
    // Compares every citation of the copy with every one of the source, so an object shared at a
    // different index would be found too.
    for (SRItemInstance* mine : copy->occurrences)
      for (SRItemInstance* theirs : source->occurrences) EXPECT_NE(mine, theirs);

    // The source is changed before it is destroyed. Shared storage then shows up as a wrong value,
    // and not only as a read of freed memory that might still look right.
    c.change(*source);
    source->count = 9;
    source->updateFlags = 0;
    source->inPart1 = 0;
    // The cast is right only because the reference citation was added first.
    static_cast<RefIDItemInstance&>(*source->occurrences[0]).numberText = "changed";
    source->occurrences.clear();
    source.reset();

    c.check(*copy);
    EXPECT_EQ(copy->count, 2);
    EXPECT_EQ(copy->updateFlags, 1);
    EXPECT_EQ(copy->inPart1, 1);
    ASSERT_EQ(copy->occurrences.size(), 2u);
    const auto& r = static_cast<const RefIDItemInstance&>(*copy->occurrences[0]);
    EXPECT_EQ(r.numberText, "2.1");
    EXPECT_EQ(r.words, (std::array<std::int32_t, 3>{1, 2, 3}));
    EXPECT_EQ(static_cast<const StdNoItemInstance&>(*copy->occurrences[1]).prefixIndex, 4);
  }
}

TEST(CrossIndexCopies, AMapCopiesOnlyItsOwnKind) {
  StdNoElem standard("CSA A23.1");
  RefIDElem reference("01 33 00");
  // A record of a foreign kind gives null and no partial copy, so a caller has to test the result
  // before using it.
  EXPECT_EQ(zeq::CMapStringToReferenceID().makeElementCopy(standard, CopyMode::Whole), nullptr);
  EXPECT_EQ(zeq::CMapStringToStandSummary().makeElementCopy(reference, CopyMode::Whole), nullptr);
  EXPECT_NE(zeq::CMapStringToStandardNo().makeElementCopy(standard, CopyMode::Whole), nullptr);
}

// The section's tree goes right after its output, while a summary's items are read
// later: copies for a summary keep numbers and positions but drop the tree pointers.
TEST(CrossIndexCopies, SummaryCopiesDropPointersIntoTheTree) {
  // Tree nodes and records are held by pointer, so that they can be destroyed in the middle of the
  // test, before the summaries are read.
  auto referenceElement = std::make_unique<zeq::Tag>(52, nullptr);
  auto textNode = std::make_unique<zeq::Text>("Section 01 33 00");
  auto record = std::make_unique<RefIDElem>("01 33 00");
  record->count = 1;
  auto citation = std::make_unique<RefIDItemInstance>();
  citation->position = 3;
  citation->length = 8;
  citation->titlePosition = 20;
  citation->titleLength = 6;
  citation->numberText = "1.4.2";
  citation->textNode = textNode.get();
  citation->referenceElement = referenceElement.get();
  citation->element = record.get();
  citation->docMeta = fakeDocMeta();
  citation->words = {4, 5, 6};
  record->occurrences.addOwned(std::move(citation));
  auto standard = std::make_unique<StandSummElem>("ASTM C33");
  standard->count = 1;
  auto stdCitation = std::make_unique<StdNoItemInstance>();
  stdCitation->position = 11;
  stdCitation->length = 8;
  stdCitation->prefixIndex = 3;
  stdCitation->docMeta = fakeDocMeta();
  standard->occurrences.addOwned(std::move(stdCitation));

  CitationSummary references, standards;
  {
    // The maps live in this block only, so the summaries have to manage without them as well.
    zeq::CMapStringToReferenceID map;
    map.setAt("01 33 00", record.get());
    map.mergeIntoSummary(references);
    zeq::CMapStringToStandSummary standardsMap;
    standardsMap.setAt("ASTM C33", standard.get());
    standardsMap.mergeIntoSummary(standards);
  }
  // The section content goes: its tree, then its records.
  referenceElement.reset();
  // From here on the source's pointers lead nowhere. A summary that had kept one would hold a
  // dangling address, which the null checks below rule out.
  textNode.reset();
  record.reset();
  standard.reset();

  ASSERT_EQ(references.items.size(), 1u);
  const auto& item = dynamic_cast<const RefIDElem&>(*references.items[0]);
  EXPECT_EQ(item.refID, "01 33 00");
  ASSERT_EQ(item.occurrences.size(), 1u);
  const auto& r = static_cast<const RefIDItemInstance&>(*item.occurrences[0]);
  EXPECT_EQ(r.position, 3);
  EXPECT_EQ(r.length, 8);
  EXPECT_EQ(r.titlePosition, 20);
  EXPECT_EQ(r.titleLength, 6);
  EXPECT_EQ(r.numberText, "1.4.2");
  EXPECT_EQ(r.words, (std::array<std::int32_t, 3>{4, 5, 6}));
  // The source had these three pointers set, so null shows that the merge cleared them. A whole
  // copy keeps them.
  EXPECT_EQ(r.textNode, nullptr);
  EXPECT_EQ(r.referenceElement, nullptr);
  EXPECT_EQ(r.docMeta, nullptr);
  // This pointer is set anew, not dropped: it leads to the summary's own item and not to the
  // source record, which has been destroyed.
  EXPECT_EQ(r.element, &item);

  ASSERT_EQ(standards.items.size(), 1u);
  ASSERT_EQ(standards.items[0]->occurrences.size(), 1u);
  const auto& s = static_cast<const StdNoItemInstance&>(*standards.items[0]->occurrences[0]);
  EXPECT_EQ(s.position, 11);
  EXPECT_EQ(s.length, 8);
  EXPECT_EQ(s.prefixIndex, 3);
  EXPECT_EQ(s.docMeta, nullptr);
}

// --- merge into a summary ----------------------------------------------------------

TEST(CrossIndexMerge, AnEmptyMapLeavesTheSummaryUnchanged) {
  CitationSummary summary;
  summary.items.push_back(std::make_unique<StandSummElem>("ASTM C33"));
  // Remembers the address, so the test can tell an untouched item from one replaced by an equal
  // copy.
  const ItemElement* held = summary.items[0].get();
  // Values other than zero show that an empty merge does not reset the counts.
  summary.generalCount = 3;
  summary.otherUses = 4;
  zeq::CMapStringToStandSummary().mergeIntoSummary(summary);
  zeq::CMapStringToReferenceID().mergeIntoSummary(summary);
  ASSERT_EQ(summary.items.size(), 1u);
  EXPECT_EQ(summary.items[0].get(), held);
  EXPECT_EQ(summary.generalCount, 3);
  EXPECT_EQ(summary.otherUses, 4);
}

TEST(CrossIndexMerge, CopiesInKeyOrderAmongItemsAlreadyThereAndCounts) {
  // Declared before the map, so the records outlive the map that points at them.
  std::vector<std::unique_ptr<StandSummElem>> owner;
  zeq::CMapStringToStandSummary map;
  struct Entry {
    const char* key;
    int count;
    int inPart1;
  };
  // Cited twice in PART 2 after a first citation in PART 1, and so on.
  for (const Entry& e :
       {Entry{"CSA A23.1", 3, 1}, Entry{"ASTM C33", 1, 0}, Entry{"\x82" "CSA", 2, 1}, Entry{"ASTM A36", 1, 0}}) {
    // The entries are not in key order, so the order found in the summary must come from the
    // merge.
    owner.push_back(std::make_unique<StandSummElem>(e.key));
    owner.back()->count = e.count;
    owner.back()->inPart1 = e.inPart1;
    map.setAt(e.key, owner.back().get());
  }
  CitationSummary summary;
  summary.items.push_back(std::make_unique<StandSummElem>("ASTM C33"));  // from an earlier section content
  // Needed to tell apart the two items with the key ASTM C33, whose texts are the same.
  const ItemElement* earlier = summary.items[0].get();
  summary.generalCount = 1;
  summary.otherUses = 1;

  map.mergeIntoSummary(summary);
  std::vector<std::string> keys;
  for (const auto& item : summary.items) keys.push_back(*item->keyText());
  // The keys stay in ascending order, with the one starting with 0x82 last. A key that is already
  // present gets a second item and is not combined with the first.
  EXPECT_EQ(keys, (std::vector<std::string>{"ASTM A36", "ASTM C33", "ASTM C33", "CSA A23.1", "\x82" "CSA"}));
  EXPECT_EQ(summary.items[1].get(), earlier);  // an equal key goes after the item already there
  for (const auto& item : summary.items)
    for (const auto& source : owner) EXPECT_NE(item.get(), source.get());
  // Rises by one for each record with inPart1 set, whatever its count: two of the four records
  // have it.
  EXPECT_EQ(summary.generalCount, 1 + 2);
  // Each record adds its count, less one if inPart1 is set. The four add 2, 1, 1 and 1, which with
  // the 1 already there makes 6.
  EXPECT_EQ(summary.otherUses, 1 + (3 - 1) + 1 + (2 - 1) + 1);
}

TEST(CrossIndexMerge, ManySectionsMergeIntoOneStableKeyOrder) {
  // As the sections of a long master merge in turn: the items in key order, and the
  // copies of one key in the order their sections came.
  std::vector<std::unique_ptr<StandSummElem>> owner;
  CitationSummary summary;
  std::size_t copies = 0;
  // A fixed start value makes the same sequence of keys in every run, so a failure can be
  // repeated.
  std::uint32_t seed = 7;
  for (int section = 1; section <= 200; ++section) {
    // A new map for each section, while the records stay in the outer owner.
    zeq::CMapStringToStandSummary map;
    for (int k = 0; k < 6; ++k) {
      // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator
      // repeat quickly, so the next line drops eight of them before taking one of 40 numbers.
      seed = seed * 1103515245u + 12345u;
      const std::string key = "CSA " + std::to_string((seed >> 8) % 40);
      StandSummElem* known = nullptr;
      // A number drawn twice within one section is passed over. The map would hold it only once,
      // and counting it again would spoil the expected total.
      if (map.lookup(key, known)) continue;
      owner.push_back(std::make_unique<StandSummElem>(key));
      owner.back()->count = section;  // tells the sections' copies apart
      map.setAt(key, owner.back().get());
      ++copies;
    }
    map.mergeIntoSummary(summary);
  }
  ASSERT_EQ(summary.items.size(), copies);
  for (std::size_t i = 1; i < summary.items.size(); ++i) {
    const ItemElement& before = *summary.items[i - 1];
    const ItemElement& item = *summary.items[i];
    // This is text order and not number order: CSA 10 comes before CSA 2.
    ASSERT_LE(*before.keyText(), *item.keyText()) << i;
    if (*before.keyText() == *item.keyText()) {
      // A section gives at most one copy of a key, so the counts of equal keys must rise strictly.
      // An equal or falling count would mean that a later section had been put in front of an
      // earlier one.
      ASSERT_LT(before.count, item.count) << i;
    }
  }
}

// The 256th citation of one item must neither read 0 nor push the uses below zero.
TEST(CrossIndexMerge, CitationCountsDoNotWrap) {
  // The values lie on both sides of the limit of an 8-bit counter, 255, and 70000 is beyond that
  // of a 16-bit one, 65535.
  for (int citations : {1, 255, 256, 257, 70000}) {
    SCOPED_TRACE(citations);
    RefIDElem record("01 33 00");
    record.inPart1 = 1;
    // Counting up one at a time passes through every value in the field's own type, as citing
    // does, so a wrap on the way would show.
    for (int i = 0; i < citations; ++i) ++record.count;
    EXPECT_EQ(record.count, citations);
    zeq::CMapStringToReferenceID map;
    map.setAt("01 33 00", &record);
    CitationSummary summary;
    map.mergeIntoSummary(summary);
    ASSERT_EQ(summary.items.size(), 1u);
    EXPECT_EQ(summary.items[0]->count, citations);
    EXPECT_EQ(summary.generalCount, 1);
    // One use is counted as general because inPart1 is set, and the rest go here: 256 citations
    // give 255, and a single one gives 0.
    EXPECT_EQ(summary.otherUses, citations - 1);
  }
}

// --- maps --------------------------------------------------------------------------

TEST(CrossIndexMaps, LookupAndIterationInKeyOrder) {
  RefIDElem a("01 11 00"), b("01 33 00"), c("\x82" "01");
  zeq::CMapStringToReferenceID map;
  // The entries go in from last to first, so the ascending order checked below cannot come from
  // the order of entry.
  map.setAt("\x82" "01", &c);
  map.setAt("01 33 00", &b);
  map.setAt("01 11 00", &a);
  map.setAt("01 33 00", &b);  // entered again: still one entry
  EXPECT_EQ(map.size(), 3u);

  // Starts out non-null, so the null found after the failed lookup must have been written by the
  // lookup itself.
  RefIDElem* found = &a;
  EXPECT_FALSE(map.lookup("01 99 00", found));
  EXPECT_EQ(found, nullptr);
  ASSERT_TRUE(map.lookup("01 33 00", found));
  EXPECT_EQ(found, &b);

  std::vector<std::string> keys;
  std::vector<RefIDElem*> values;
  // The call hands out the current entry and moves the position on. After the last entry the
  // position tests false, which ends the loop.
  for (auto pos = map.startPosition(); pos;) {
    std::string key;
    RefIDElem* value = nullptr;
    map.getNextAssoc(pos, key, value);
    keys.push_back(key);
    values.push_back(value);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"01 11 00", "01 33 00", "\x82" "01"}));
  EXPECT_EQ(values, (std::vector<RefIDElem*>{&a, &b, &c}));

  std::vector<ItemElement*> elements;
  for (auto pos = map.startPosition(); pos;) {
    ItemElement* e = nullptr;
    // The same walk through the base type, for code that does not know the record kind. It yields
    // the same records in the same order.
    map.nextAssoc(pos, e);
    elements.push_back(e);
  }
  EXPECT_EQ(elements, (std::vector<ItemElement*>{&a, &b, &c}));
  // An empty map has no first position, so loops like those above run zero times.
  EXPECT_FALSE(zeq::CMapStringToStandardNo().startPosition());
}

TEST(CrossIndexMaps, ExtraWordAndElementComparison) {
  zeq::CMapStringToStandSummary map;
  // The word reads 0 in a new map, before anything has been set.
  EXPECT_EQ(map.getValue(), 0);
  map.setValue(1);
  EXPECT_EQ(map.getValue(), 1);
  // The second literal is split because A is a hex digit and would be taken into the escape. Its
  // first byte, 0x82, is above the A of ASTM, so this record comes second.
  StandSummElem a("ASTM C33"), b("\x82" "A");
  EXPECT_LT(map.compareElements(a, b), 0);
  EXPECT_GT(map.compareElements(b, a), 0);
  EXPECT_EQ(map.compareElements(a, a), 0);
}

TEST(CrossIndexMaps, StringMapKeepsItsOwnCopies) {
  zeq::CMapStringToMyString map;
  std::string text = "first";
  map.setAt("k", text);
  // Changing the caller's string after the entry was made must not reach the map, which holds its
  // own text.
  text = "changed";
  std::string out = "untouched";
  EXPECT_FALSE(map.lookup("missing", out));
  // Unlike the record map, a failed lookup here leaves the output as it was.
  EXPECT_EQ(out, "untouched");
  ASSERT_TRUE(map.lookup("k", out));
  EXPECT_EQ(out, "first");
  // The length is given because the text holds a NUL byte: 4 + 1 + 3 makes 8. Reading back 8 bytes
  // shows that the text was not cut at the NUL, and the size of 1 that the entry was replaced.
  map.setAt("k", std::string("with\0nul", 8));
  ASSERT_TRUE(map.lookup("k", out));
  EXPECT_EQ(out.size(), 8u);
  EXPECT_EQ(map.size(), 1u);
}

}  // namespace
