#include <gtest/gtest.h>

#include <cstdlib>

#include "store/date_stamp.hpp"
#include "store/header_layout.hpp"

namespace zeq {
namespace {

struct ItemGeometry {
  int firstColumn, lastColumn, firstLine, lastLine, gap, justification;
};

void expectItems(const HeaderLayout& l, std::initializer_list<ItemGeometry> items) {
  int i = 0;
  for (const auto& g : items) {
    const HeaderLayoutItem& it = l.item[i];
    EXPECT_EQ(it.code, 0x11 + i) << "item " << i + 1;
    EXPECT_EQ(it.firstColumn, g.firstColumn) << "item " << i + 1;
    EXPECT_EQ(it.lastColumn, g.lastColumn) << "item " << i + 1;
    EXPECT_EQ(it.firstLine, g.firstLine) << "item " << i + 1;
    EXPECT_EQ(it.lastLine, g.lastLine) << "item " << i + 1;
    EXPECT_EQ(it.gap, g.gap) << "item " << i + 1;
    EXPECT_EQ(it.justification, g.justification) << "item " << i + 1;
    ++i;
  }
}

TEST(HeaderLayoutTest, DefaultRecordHoldsLayoutOneUnderNumberZero) {
  HeaderLayout l;
  EXPECT_EQ(l.layout, 0);
  EXPECT_EQ(l.items, 5);
  expectItems(l, {{1, 25, 1, 3, 0, 1}, {27, 55, 1, 3, 1, 1}, {57, 72, 1, 1, 1, 1}, {57, 72, 2, 2, 1, 1}, {57, 72, 3, 3, 1, 1}});
  EXPECT_EQ(l.item[5], HeaderLayoutItem{});
  HeaderLayout same = l;
  same.setLayout(0);
  EXPECT_EQ(same, l);
  same.setLayout(1);
  EXPECT_EQ(same.layout, 1);
  expectItems(same, {{1, 25, 1, 3, 0, 1}, {27, 55, 1, 3, 1, 1}});
}

TEST(HeaderLayoutTest, LayoutTwoHasSixItemsOnThreeLines) {
  HeaderLayout l;
  l.selectLayout(2);
  EXPECT_EQ(l.layout, 2);
  EXPECT_EQ(l.items, 6);
  expectItems(l, {{1, 20, 2, 2, 0, 1}, {22, 72, 2, 2, 1, 3}, {57, 72, 1, 1, 1, 3},
                  {66, 72, 3, 3, 1, 3}, {1, 55, 1, 1, 0, 1}, {1, 64, 3, 3, 0, 1}});
  // Going back to layout 1 keeps item 6 as it was: only the layout's own items load.
  l.selectLayout(1);
  EXPECT_EQ(l.items, 5);
  EXPECT_EQ(l.item[5].code, 0x16);
  l.clearItems();
  for (const auto& it : l.item) EXPECT_EQ(it, HeaderLayoutItem{});
}

TEST(DateStampTest, LayoutOfDateAndTime) {
  DateStamp d;
  EXPECT_FALSE(d.isSet());
  d.set(2026, 3, 7, 9, 5, 1);
  EXPECT_EQ(std::string(d.text.data(), 20), std::string("2026/03/07\0" "09:05:01\0", 20));
  EXPECT_EQ(d.date(), "2026/03/07");
  EXPECT_EQ(d.time(), "09:05:01");
  d.clear();
  EXPECT_EQ(d, DateStamp{});
}

TEST(DateStampTest, LocalTimeOfAFileTime) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  DateStamp d;
  d.setLocal(1234567890);  // 2009-02-13 23:31:30 UTC
  EXPECT_EQ(d.date(), "2009/02/13");
  EXPECT_EQ(d.time(), "23:31:30");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace zeq
