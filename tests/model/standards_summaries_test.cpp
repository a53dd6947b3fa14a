// The parser's summaries: items in their map's order with their two counts, copies that
// keep only reference and standards items, and emptying at every new input.

#include "model/standards_summaries.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/sgml_parser.hpp"
#include "model/cross_index_records.hpp"

namespace zeq {
namespace {

// Checks how citation summaries are filled from a map, copied from one another and emptied by new
// input. A summary owns its items and carries two counts beside them, so the tests look at the
// list and the counts. This helper builds a standards item with its Part 1 flag and number of
// uses, and hands it to the caller, who moves it into a summary's list.
std::unique_ptr<StandSummElem> standard(const std::string& key, bool inPart1, int uses) {
  auto e = std::make_unique<StandSummElem>(key);
  e->inPart1 = inPart1;
  e->count = uses;
  return e;
}

TEST(SRSummary, OneStandardCitedTwiceInPart2AndOnceInPart1) {
  CMapStringToStandSummary map;
  StandSummElem cited("CSA A23.1");
  cited.inPart1 = true;
  cited.count = 3;
  map.setAt("CSA A23.1", &cited);
  SRSummary summary;
  map.mergeIntoSummary(summary);
  ASSERT_EQ(summary.items.size(), 1u);
  // The item's one use in Part 1 goes to generalCount and the rest to otherUses: 3 - 1 = 2.
  EXPECT_EQ(summary.generalCount, 1);
  EXPECT_EQ(summary.otherUses, 2);
}

TEST(SRSummary, CopyFromTakesTheCountsAndOnlyReferenceAndStandardsItems) {
  SRSummary source;
  source.generalCount = 4;
  source.otherUses = 9;
  source.items.push_back(standard("ASTM C 150", false, 2));
  source.items.push_back(std::make_unique<StdNoElem>("other kind"));
  auto ref = std::make_unique<RefIDElem>("03 30 00");
  auto cite = std::make_unique<RefIDItemInstance>();
  cite->position = 17;
  ref->occurrences.addOwned(std::move(cite));
  source.items.push_back(std::move(ref));

  SRSummary copy;
  // An item already in the target shows that copyFrom appends: EARLIER stays at index 0 and the
  // two accepted items land at 1 and 2.
  copy.items.push_back(standard("EARLIER", false, 1));
  copy.copyFrom(source);
  EXPECT_EQ(copy.generalCount, 4);
  EXPECT_EQ(copy.otherUses, 9);
  ASSERT_EQ(copy.items.size(), 3u) << "appended after what was there, the other kind skipped";
  EXPECT_EQ(*copy.items[1]->keyText(), "ASTM C 150");
  EXPECT_EQ(copy.items[2]->kindCode(), kRefIDElemKind);
  ASSERT_EQ(copy.items[2]->occurrences.size(), 1u);
  EXPECT_NE(copy.items[2]->occurrences[0], source.items[2]->occurrences[0]) << "a copy, not a share";
  // With the source emptied first, position 17 can only come from the copy's own occurrence.
  source.empty();
  EXPECT_EQ(static_cast<RefIDItemInstance*>(copy.items[2]->occurrences[0])->position, 17);
}

TEST(SRSummary, EveryNewInputEmptiesTheParsersSummariesWithoutAParse) {
  SGMLParser parser;
  for (SRSummary* s : {&parser.standardsSummary(), &parser.englishReferences(), &parser.frenchReferences()}) {
    s->items.push_back(standard("X", true, 1));
    s->generalCount = 1;
    s->otherUses = 5;
  }
  parser.OpenBuffer("<sect></sect>");
  for (SRSummary* s : {&parser.standardsSummary(), &parser.englishReferences(), &parser.frenchReferences()}) {
    EXPECT_TRUE(s->items.empty());
    EXPECT_EQ(s->generalCount, 0);
    EXPECT_EQ(s->otherUses, 0);
  }
  parser.standardsSummary().items.push_back(standard("Y", false, 1));
  // The file does not exist, yet the old items are gone: emptying does not depend on the open
  // succeeding.
  parser.OpenFile("/nonexistent/x.sgm");
  EXPECT_TRUE(parser.standardsSummary().items.empty());
}

}  // namespace
}  // namespace zeq
