/*
 * Builds the keys of section rows and division headings, packs them into 64 bits and reads them
 * back. A field that fits its width comes through pack and unpack unchanged, and heading tells
 * which meaning the shared marker has. The key holds no project slot, so handleIn needs the
 * caller's to make a handle.
 */
#include "app/project_window/row_key.hpp"

namespace zeq::ui {

namespace {

constexpr std::uint64_t kPositionMask = 0x0FFF;
constexpr int kBaseShift = 12;
constexpr int kParentShift = 24;
constexpr int kMarkerShift = 36;
constexpr int kReferenceShift = 44;
constexpr int kHeadingShift = 63;

}  // namespace

RowKey RowKey::forSection(std::uint16_t parent, std::uint16_t base, SectionHandle h, std::uint8_t marker,
                          std::uint16_t rowReference) {
  RowKey k;
  k.parentPosition = static_cast<std::uint16_t>(parent & kPositionMask);
  k.basePosition = static_cast<std::uint16_t>(base & kPositionMask);
  k.sectionPosition = h.position();
  k.marker = marker;
  k.rowReference = rowReference;
  return k;
}

// The index goes into the 8-bit marker, so it must lie within 0 to 255: 300 would come back as 44.
RowKey RowKey::forHeading(int divisionIndex, std::uint16_t rowReference) {
  RowKey k;
  k.marker = static_cast<std::uint8_t>(divisionIndex);
  k.rowReference = rowReference;
  k.heading = true;
  return k;
}

std::uint64_t RowKey::pack() const {
  // Each position is masked before its shift, so that an oversized one cannot spill into the next
  // field.
  return (std::uint64_t{sectionPosition} & kPositionMask) |
         ((std::uint64_t{basePosition} & kPositionMask) << kBaseShift) |
         ((std::uint64_t{parentPosition} & kPositionMask) << kParentShift) | (std::uint64_t{marker} << kMarkerShift) |
         (std::uint64_t{rowReference} << kReferenceShift) | (std::uint64_t{heading ? 1u : 0u} << kHeadingShift);
}

RowKey RowKey::unpack(std::uint64_t packed) {
  RowKey k;
  k.sectionPosition = static_cast<std::uint16_t>(packed & kPositionMask);
  k.basePosition = static_cast<std::uint16_t>((packed >> kBaseShift) & kPositionMask);
  k.parentPosition = static_cast<std::uint16_t>((packed >> kParentShift) & kPositionMask);
  k.marker = static_cast<std::uint8_t>((packed >> kMarkerShift) & 0xFF);
  k.rowReference = static_cast<std::uint16_t>((packed >> kReferenceShift) & 0xFFFF);
  k.heading = ((packed >> kHeadingShift) & 1) != 0;
  return k;
}

SectionHandle RowKey::handleIn(int slot) const {
  if (heading || slot < 1 || slot > 8) return SectionHandle::none();
  // Slot 3 and section position 0x041 give (2 << 12) | 0x041 = 0x2041.
  return SectionHandle(static_cast<std::uint16_t>(((slot - 1) << 12) | (sectionPosition & kPositionMask)));
}

}  // namespace zeq::ui
