#pragma once
// A fixed-width text field of a binary record, kept byte for byte as the file holds it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace zeq {

template <std::size_t N>
struct FixedText {
  std::array<char, N> bytes{};

  // The text up to the first zero byte, at most N characters.
  std::string_view view() const {
    const void* nul = std::memchr(bytes.data(), 0, N);
    return std::string_view(bytes.data(), nul ? static_cast<const char*>(nul) - bytes.data() : N);
  }
  // Stores at most maxLength characters (N - 1 by default, leaving room for the zero)
  // and zero-fills the rest.
  void assign(std::string_view s, std::size_t maxLength = N - 1) {
    std::size_t n = std::min({s.size(), maxLength, N});
    bytes.fill(0);
    if (n) std::memcpy(bytes.data(), s.data(), n);
  }
  bool empty() const { return bytes[0] == 0; }
  friend bool operator==(const FixedText&, const FixedText&) = default;
};

}  // namespace zeq
