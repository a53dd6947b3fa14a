#pragma once
// Criteria with which the store walks a project's sections.

#include <array>
#include <cstdint>
#include <vector>

#include "store/section_entry.hpp"
#include "store/section_handle.hpp"

namespace zeq {

struct SectionFilterItem {
  std::int32_t kind = 0;        // always compared
  std::int32_t type = 9;        // 9 any
  std::int32_t state = 12;      // 12 any
  std::uint8_t markMask = 255;  // 255 any; else a shared bit with the mark byte
  std::uint8_t flagMask = 0;    // 0 any
  std::uint8_t flagValue = 0;
  std::uint8_t mustHave = 0;     // non-zero: the entry's must-have byte must be set
  std::uint8_t followLinks = 0;  // non-zero in any criterion: walks enter linked projects

  bool matches(const SectionEntry& e) const;
};

struct SectionFilter {
  static constexpr int kMaxItems = 4;
  int count = 0;
  std::array<SectionFilterItem, kMaxItems> items{};

  void clear();
  // The next criterion with kind 0 and the given type, state, mark mask and must-have.
  void add(std::int32_t type, std::int32_t state, std::uint8_t markMask, std::uint8_t mustHave);
  bool matches(const SectionEntry& e) const;  // any of the first `count` criteria
  bool followsLinks() const;
};

// Orders two items of a SectionSortList (SectionHandle values) by their handle value:
// division and section order within one project.
int compareSortKeys(const void* a, const void* b);

// A list of section handles filled by index, as the list views build it.
struct SectionSortList {
  int (*comparator)(const void*, const void*) = compareSortKeys;
  std::vector<SectionHandle> handles;  // 0x8000 where nothing was stored
  int lastIndex = -1;                  // the largest index used; -1 empty

  std::size_t capacity() const { return handles.size(); }
  // Frees the items; the list is empty afterwards.
  void release() {
    handles.clear();
    handles.shrink_to_fit();
    lastIndex = -1;
  }
  // Sorts the first `count` items (at most the capacity) with the comparator.
  void sortFirst(std::size_t count);

  explicit SectionSortList(std::size_t capacity = 0) : handles(capacity, SectionHandle::none()) {}
  void set(int index, SectionHandle h) {
    if (index < 0) return;
    if (static_cast<std::size_t>(index) >= handles.size()) handles.resize(index + 1, SectionHandle::none());
    handles[index] = h;
    if (index > lastIndex) lastIndex = index;
  }
};

}  // namespace zeq
