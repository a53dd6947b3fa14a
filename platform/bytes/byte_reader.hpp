#pragma once
// Little-endian reading of fixed binary records, field by field.
// Reading past the end never touches memory outside the span: it yields zeros and
// sets a failure flag that the caller turns into its own result code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zeq::bytes {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::uint8_t u8();
  std::uint16_t u16();
  std::uint32_t u32();
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // Exactly out.size() bytes (zeros past the end).
  void bytes(std::span<std::uint8_t> out);
  void chars(std::span<char> out);
  template <std::size_t N>
  void bytes(std::array<std::uint8_t, N>& out) { bytes(std::span<std::uint8_t>(out)); }
  template <std::size_t N>
  void chars(std::array<char, N>& out) { chars(std::span<char>(out)); }

  // A fixed-width text field: consumes `width` bytes and returns the text up to the
  // first zero byte, never more than `width` characters.
  std::string text(std::size_t width);

  void skip(std::size_t n);

  bool failed() const { return failed_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }

 private:
  bool take(std::size_t n);  // false (and failed) when fewer than n bytes are left

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace zeq::bytes
