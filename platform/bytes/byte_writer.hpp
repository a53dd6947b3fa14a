#pragma once
// Little-endian writing of fixed binary records into a fixed-size buffer, field by field.
// A write that does not fit writes nothing and sets the failure flag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zeq::bytes {

class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> buffer) : buf_(buffer) {}

  void u8(std::uint8_t v);
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }

  void bytes(std::span<const std::uint8_t> in);
  void chars(std::span<const char> in);
  template <std::size_t N>
  void bytes(const std::array<std::uint8_t, N>& in) {
    bytes(std::span<const std::uint8_t>(in));
  }
  template <std::size_t N>
  void chars(const std::array<char, N>& in) {
    chars(std::span<const char>(in));
  }

  // A fixed-width text field: the text cut to `width` bytes, the rest zero-filled.
  void text(std::string_view s, std::size_t width);
  void fill(std::size_t n, std::uint8_t value = 0);

  bool failed() const { return failed_; }
  std::size_t position() const { return pos_; }

 private:
  std::uint8_t* take(std::size_t n);

  std::span<std::uint8_t> buf_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace zeq::bytes
