#pragma once
// LayoutEditCode: the word through which a header-layout splitter asks its owner for a
// change of the layout. Bits 0-7 the operation, 8-15 the item (or a row index), then a
// magnitude in 16-23 with its sign in 24-31 (1 negative), or for the two set operations
// one unsigned 16-bit count in 16-31.

#include <cstdint>

namespace zeq::ui {

enum class LayoutEditOp : std::uint8_t {
  SetItemColumns = 0,
  AdjustItemColumns = 1,
  SetItemLines = 2,
  AdjustItemLines = 3,
  ShiftItemColumns = 4,
  RestackRows = 5,
  ShiftItemLines = 6,
};

struct LayoutEditCode {
  LayoutEditOp op = LayoutEditOp::SetItemColumns;
  int item = 0;   // 0-255; the row index for RestackRows
  int value = 0;  // the count of a set operation (0-65535), else a signed change (-255..255)

  static bool carriesCount(LayoutEditOp op) {
    return op == LayoutEditOp::SetItemColumns || op == LayoutEditOp::SetItemLines;
  }

  // Values outside what their bits hold are clamped to the nearest that fits.
  std::uint32_t encode() const {
    std::uint32_t w = static_cast<std::uint32_t>(op) | (static_cast<std::uint32_t>(item & 0xFF) << 8);
    if (carriesCount(op)) {
      const int count = value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value;
      return w | (static_cast<std::uint32_t>(count) << 16);
    }
    const int magnitude = value < 0 ? -value : value;
    w |= static_cast<std::uint32_t>(magnitude > 0xFF ? 0xFF : magnitude) << 16;
    if (value < 0) w |= 1u << 24;
    return w;
  }
  static LayoutEditCode decode(std::uint32_t w) {
    LayoutEditCode c;
    c.op = static_cast<LayoutEditOp>(w & 0xFF);
    c.item = static_cast<int>((w >> 8) & 0xFF);
    if (carriesCount(c.op)) {
      c.value = static_cast<int>(w >> 16);
    } else {
      const int magnitude = static_cast<int>((w >> 16) & 0xFF);
      c.value = ((w >> 24) & 0xFF) == 1 ? -magnitude : magnitude;
    }
    return c;
  }
  friend bool operator==(const LayoutEditCode&, const LayoutEditCode&) = default;
};

// Pixels to units (characters or lines): the truncated quotient, one more when twice the
// remainder reaches the unit.
constexpr int roundToUnits(int pixels, int unit) {
  if (unit <= 0) return 0;
  const int q = pixels / unit;
  const int r = pixels % unit;
  return 2 * r >= unit ? q + 1 : q;
}

}  // namespace zeq::ui
