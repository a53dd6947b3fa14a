/*
 * Keeps each distinct string once and hands out its place as a number. Interning looks the text up
 * in a hash map, while reading goes straight to the vector; names and values are numbered
 * separately.
 */
#include "model/string_pool.hpp"

namespace zeq {

std::int32_t StringPool::intern(std::vector<std::string>& area, std::unordered_map<std::string, std::int32_t>& index,
                                std::string_view text) {
  std::string key(text);
  if (const auto found = index.find(key); found != index.end()) return found->second;
  area.push_back(key);
  // Taken after the push, so the first string gets 1 and 0 stays free for an empty value.
  const auto offset = static_cast<std::int32_t>(area.size());
  index.emplace(std::move(key), offset);
  return offset;
}

std::int32_t StringPool::internCountedString(std::string_view name) { return intern(names_, nameIndex_, name); }

std::int32_t StringPool::internDigitCountedString(std::string_view value) {
  if (value.empty()) return 0;
  return intern(values_, valueIndex_, value);
}

// The view points into names_, so a later intern that reallocates can invalidate it.
std::string_view StringPool::name(std::int32_t offset) const {
  if (offset <= 0 || static_cast<std::size_t>(offset) > names_.size()) return {};
  return names_[static_cast<std::size_t>(offset - 1)];
}

std::string_view StringPool::value(std::int32_t offset) const {
  if (offset <= 0 || static_cast<std::size_t>(offset) > values_.size()) return {};
  return values_[static_cast<std::size_t>(offset - 1)];
}

void StringPool::resetStringPool() {
  names_.clear();
  values_.clear();
  nameIndex_.clear();
  valueIndex_.clear();
}

}  // namespace zeq
