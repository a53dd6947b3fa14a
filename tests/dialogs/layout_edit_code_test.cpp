// The layout edit word of the header splitters.

#include <gtest/gtest.h>

#include "dialogs/header_editor/layout_edit_code.hpp"

namespace zeq::ui {
namespace {

// The low byte of the word holds the operation, the next byte the item and the top half the value.
// A set operation uses all 16 value bits, so 300 is 0x012C, while an adjustment or shift keeps a
// magnitude in eight bits with the sign in the bit above, so -3 is 0x0103 and -255 is 0x01FF.
TEST(LayoutEditCode, RoundTripsBitExactForEveryOperation) {
  struct Case {
    LayoutEditCode code;
    std::uint32_t word;
  };
  for (const Case c : {Case{{LayoutEditOp::SetItemColumns, 1, 300}, 0x012C0100u},
                       Case{{LayoutEditOp::AdjustItemColumns, 2, -3}, 0x01030201u},
                       Case{{LayoutEditOp::SetItemLines, 5, 65535}, 0xFFFF0502u},
                       Case{{LayoutEditOp::AdjustItemLines, 1, 4}, 0x00040103u},
                       Case{{LayoutEditOp::ShiftItemColumns, 2, -255}, 0x01FF0204u},
                       Case{{LayoutEditOp::RestackRows, 1, 0}, 0x00000105u},
                       Case{{LayoutEditOp::ShiftItemLines, 6, 2}, 0x00020606u}}) {
    EXPECT_EQ(c.code.encode(), c.word);
    EXPECT_EQ(LayoutEditCode::decode(c.word), c.code);
  }
}

// Eight magnitude bits cap -400 at -255, and a set operation has no sign, so -1 becomes 0.
TEST(LayoutEditCode, ValuesBeyondTheirBitsAreClamped) {
  EXPECT_EQ(LayoutEditCode::decode(LayoutEditCode{LayoutEditOp::AdjustItemColumns, 1, -400}.encode()).value, -255);
  EXPECT_EQ(LayoutEditCode::decode(LayoutEditCode{LayoutEditOp::SetItemColumns, 1, -1}.encode()).value, 0);
}

// A unit of 0 gives 0 instead of a division by zero.
TEST(RoundToUnits, RoundsHalfUp) {
  EXPECT_EQ(roundToUnits(14, 10), 1);
  EXPECT_EQ(roundToUnits(15, 10), 2);
  EXPECT_EQ(roundToUnits(16, 10), 2);
  EXPECT_EQ(roundToUnits(25, 10), 3);
  EXPECT_EQ(roundToUnits(25, 0), 0);
}

}  // namespace
}  // namespace zeq::ui
