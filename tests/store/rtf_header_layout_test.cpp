#include <gtest/gtest.h>

#include "store/header_layout.hpp"
#include "text/rtf_writer.hpp"

namespace {

// The RTF writer cannot see the store, so it keeps its own copy of built-in layout 1's
// number item for sections exported without a layout. The copy must follow the layout.
TEST(RtfHeaderLayout, BuiltInNumberItemMatchesLayoutOne) {
  zeq::HeaderLayout layout;
  layout.clearItems();
  layout.selectLayout(0);
  EXPECT_EQ(layout.layout, zeq::kBuiltInHeaderLayoutNumber);
  const zeq::HeaderLayoutItem& third = layout.item[2];
  EXPECT_EQ(third.firstColumn, zeq::kBuiltInNumberItemFirstColumn);
  EXPECT_EQ(third.lastColumn, zeq::kBuiltInNumberItemLastColumn);
  EXPECT_EQ(layout.columns, zeq::WordExport::kHeaderColumns);
}

}  // namespace
