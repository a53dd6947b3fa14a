/*
 * Folds the format of a section's stored text into its entry, marking the settings that depart
 * from the previous format.
 */
#include "store/project_store.hpp"

namespace zeq {

void mergeSectionFormat(CharFormat& entryFormat, const CharFormat* previous, const CharFormat& stored) {
  // An unset stored format leaves the entry untouched; even `previous` is not copied in.
  if (!stored.isSet()) return;
  if (previous) entryFormat = *previous;
  // Each setting the stored text changes becomes the section's own when the section
  // already had a format of its own.
  auto own = [&](std::uint8_t bit) {
    // Without `previous`, differing values are still taken over but not marked as own.
    if (previous) entryFormat.flags |= bit;
  };
  // The text switch follows the stored text and gets no own mark.
  entryFormat.flags =
      static_cast<std::uint8_t>((entryFormat.flags & ~charflag::kTextSwitch) | (stored.flags & charflag::kTextSwitch));
  if ((stored.flags & charflag::kJustify) != (entryFormat.flags & charflag::kJustify)) {
    entryFormat.flags =
        static_cast<std::uint8_t>((entryFormat.flags & ~charflag::kJustify) | (stored.flags & charflag::kJustify));
    own(charflag::kOwnJustify);
  }
  // Bit 15 of the previous width pins it: a differing stored width is ignored.
  bool widthLocked = previous && (previous->width & 0x8000) != 0;
  if (!widthLocked && stored.effectiveWidth() != entryFormat.effectiveWidth()) {
    entryFormat.width = stored.width;
    own(charflag::kOwnWidth);
  }
  if (stored.face.view() != entryFormat.face.view()) {
    entryFormat.face = stored.face;
    own(charflag::kOwnFace);
  }
  if (stored.size != entryFormat.size) {
    entryFormat.size = stored.size;
    own(charflag::kOwnSize);
  }
  if (!(stored.para == entryFormat.para)) {
    entryFormat.para = stored.para;
    own(charflag::kOwnTabs);
  }
  // Needed because flags copied from `previous` may lack it.
  entryFormat.flags |= charflag::kSet;
}

}  // namespace zeq
