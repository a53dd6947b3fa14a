#pragma once
// The 64-bit key of one row of the project list or one item of the division tree. The
// sort and every reader of a row go through the fields below, never through bit
// positions, so the packing is free to change.
//
// Layout of the packed value: bits 0-11 sectionPosition, 12-23 basePosition, 24-35
// parentPosition, 36-43 marker, 44-59 rowReference, 63 heading.

#include <cstdint>

#include "store/section_handle.hpp"

namespace zeq::ui {

struct RowKey {
  // Markers of section rows: an external section, with the list plain or by division,
  // a section counted under "?? " while the list is by division, and every other section.
  static constexpr std::uint8_t kExternalMarker = '9';
  static constexpr std::uint8_t kExternalByDivisionMarker = 'y';
  static constexpr std::uint8_t kUnknownByDivisionMarker = 0xBF;
  static constexpr std::uint8_t kSectionMarker = '?';

  std::uint16_t parentPosition = 0;   // 12 bits; 4095 unassigned
  std::uint16_t basePosition = 0;     // 12 bits; 4095 unassigned
  std::uint16_t sectionPosition = 0;  // 12 bits: division and section of the handle
  std::uint8_t marker = 0;            // section: one of the markers; heading: its division index
  std::uint16_t rowReference = 0;     // 1 + the row whose Section text the sort reads; 0 the row's own
  bool heading = false;

  static RowKey forSection(std::uint16_t parent, std::uint16_t base, SectionHandle h, std::uint8_t marker,
                           std::uint16_t rowReference);
  static RowKey forHeading(int divisionIndex, std::uint16_t rowReference);

  std::uint64_t pack() const;
  static RowKey unpack(std::uint64_t packed);

  bool isHeading() const { return heading; }
  // The division index of a heading row, -1 for a section row.
  int divisionIndex() const { return heading ? marker : -1; }
  // The row's section in the project of `slot` (1-8); none for a heading.
  SectionHandle handleIn(int slot) const;
  // 1 for an external section of a list by division, 2 for a section it counts under
  // "?? ", 0 for every other section; the sort's first criterion (marker bits 6-7).
  int markerPrefix() const { return heading ? 0 : (marker >> 6) & 3; }

  friend bool operator==(const RowKey&, const RowKey&) = default;
};

}  // namespace zeq::ui
