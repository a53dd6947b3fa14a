#pragma once
// The interned attribute names and values of one parse. Elements keep their attributes
// as pairs of 1-based offsets into the pool, so equal names and values are stored once
// and the pairs stay valid while the tree that holds them exists (the pool is emptied
// only by a parse reset). Names and values are kept whole as the tokenizer hands them
// over (at most 40 characters each).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zeq {

class StringPool {
 public:
  // The offset of `name` (interned): equal names give the same offset.
  std::int32_t internCountedString(std::string_view name);
  // The offset of `value`; 0 for an empty value (the attribute has no value).
  std::int32_t internDigitCountedString(std::string_view value);
  // The text at an offset; empty for offsets of 0 or less or not handed out.
  std::string_view name(std::int32_t offset) const;
  std::string_view value(std::int32_t offset) const;
  // Empties both areas: every offset handed out so far becomes invalid.
  void resetStringPool();

  std::size_t nameCount() const { return names_.size(); }
  std::size_t valueCount() const { return values_.size(); }

 private:
  static std::int32_t intern(std::vector<std::string>& area, std::unordered_map<std::string, std::int32_t>& index,
                             std::string_view text);
  std::vector<std::string> names_;
  std::vector<std::string> values_;
  std::unordered_map<std::string, std::int32_t> nameIndex_;
  std::unordered_map<std::string, std::int32_t> valueIndex_;
};

}  // namespace zeq
