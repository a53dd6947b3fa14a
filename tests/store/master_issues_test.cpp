/*
 * Checks that an issue's index, code and label agree in both directions, and that an index is
 * taken from a header word only when its marker bit is set.
 */
#include "store/master_issues.hpp"

#include <gtest/gtest.h>

namespace zeq {
namespace {

TEST(MasterIssues, IndexCodeAndLabelAgreeAndAnUnlistedIndexIsUnknown) {
  const struct {
    int index;
    int code;
    const char* label;
  } cases[] = {{0, 0, "unknown"},           {1, 9601, "June 1996"},   {6, 2001, "December 2000"},
               {9, 2301, "December 2003"},  {10, 2401, "March 2004"}, {14, 2501, "March 2005"},
               {33, 2904, "December 2009"}, {34, 3001, "March 2010"}, {35, 0, "unknown"},
               {99, 0, "unknown"},          {-1, 0, "unknown"}};
  for (const auto& c : cases) {
    EXPECT_EQ(master_issues::label(c.index), c.label) << c.index;
    EXPECT_EQ(master_issues::code(c.index), c.code) << c.index;
    // Code 0 is shared by all unknown indexes, so it has no single index to lead back to.
    if (c.code != 0) {
      EXPECT_EQ(master_issues::indexOfCode(c.code), c.index);
    }
  }
  EXPECT_EQ(master_issues::indexOfCode(2405), 0);
}

TEST(MasterIssues, TheHeaderWordHoldsAnIndexOnlyWithItsBit) {
  // Bits 8 to 15 hold the index: 0x0900 gives 9. Without bit 28 there is no index.
  EXPECT_EQ(master_issues::indexInWord(0x10000900u), 9);
  EXPECT_EQ(master_issues::indexInWord(0x1000FF00u), 255);
  EXPECT_EQ(master_issues::indexInWord(0x00000900u), std::nullopt);
}

}  // namespace
}  // namespace zeq
