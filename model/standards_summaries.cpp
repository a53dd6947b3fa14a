/*
 * Clones another summary's items one at a time and takes over its two counts, or clears the lot.
 */
#include "model/standards_summaries.hpp"

#include <memory>

namespace zeq {

namespace {

std::unique_ptr<ItemElement> summaryCopy(const ItemElement& item) {
  std::unique_ptr<ItemElement> copy;
  switch (item.kindCode()) {
    case kRefIDElemKind: copy = std::make_unique<RefIDElem>(); break;
    case kStandSummElemKind: copy = std::make_unique<StandSummElem>(); break;
    default: return nullptr;
  }
  copy->copyFrom(item, CopyMode::ForSummary);
  return copy;
}

}  // namespace

void SRSummary::copyFrom(const SRSummary& source) {
  // Copying onto itself would append to the very list the loop is walking.
  if (&source == this) return;
  // The counts are replaced while items accumulate, so an exact copy needs empty() first.
  generalCount = source.generalCount;
  otherUses = source.otherUses;
  for (const auto& item : source.items) {
    if (!item) continue;
    if (auto copy = summaryCopy(*item)) items.push_back(std::move(copy));
  }
}

void SRSummary::empty() {
  items.clear();
  generalCount = 0;
  otherUses = 0;
}

}  // namespace zeq
