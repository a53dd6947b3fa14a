#pragma once
// Little-endian reading of fixed binary records, field by field.
// Reading past the end never touches memory outside the span: it yields zeros and
// sets a failure flag that the caller turns into its own result code.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>

namespace zeq::bytes {

class ByteReader {
 public:
  // The longest record read at fixed offsets (a section entry).
  static constexpr std::size_t kMaxRecord = 512;

  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  // Inline: opening a project reads some hundred thousand fields.
  std::uint8_t u8() {
    if (!take(1)) return 0;
    return data_[pos_++];
  }
  std::uint16_t u16() {
    if (!take(2)) return 0;
    auto v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::uint32_t u32() {
    if (!take(4)) return 0;
    std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) | (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
                      (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) |
                      (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // Exactly out.size() bytes (zeros past the end).
  void bytes(std::span<std::uint8_t> out) {
    if (!take(out.size())) {
      std::fill(out.begin(), out.end(), std::uint8_t{0});
      return;
    }
    if (!out.empty()) std::memcpy(out.data(), data_.data() + pos_, out.size());
    pos_ += out.size();
  }
  void chars(std::span<char> out) {
    bytes(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
  }
  template <std::size_t N>
  void bytes(std::array<std::uint8_t, N>& out) {
    bytes(std::span<std::uint8_t>(out));
  }
  template <std::size_t N>
  void chars(std::array<char, N>& out) {
    chars(std::span<char>(out));
  }

  // The next N bytes as a value (zeros past the end), for a field initialised straight
  // from the bytes: the array is made in the field's place and written once.
  template <std::size_t N>
  std::array<std::uint8_t, N> byteArray() {
    std::array<std::uint8_t, N> out;
    bytes(std::span<std::uint8_t>(out));
    return out;
  }

  // The next N bytes (at most kMaxRecord) for a record read at fixed offsets: one bounds
  // check for all its fields. When fewer are left the reader fails and the record reads
  // as zeros, as its fields one by one would.
  template <std::size_t N>
  std::span<const std::uint8_t, N> record() {
    static_assert(N <= kMaxRecord);
    if (!take(N)) return std::span<const std::uint8_t, N>(kZeros.data(), N);
    const std::span<const std::uint8_t, N> out(data_.data() + pos_, N);
    pos_ += N;
    return out;
  }

  // A fixed-width text field: consumes `width` bytes and returns the text up to the
  // first zero byte, never more than `width` characters.
  std::string text(std::size_t width);

  void skip(std::size_t n);

  bool failed() const { return failed_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }

 private:
  // False (and failed) when fewer than n bytes are left.
  bool take(std::size_t n) {
    if (!failed_ && n <= remaining()) return true;
    fail();
    return false;
  }
  void fail();

  static constexpr std::array<std::uint8_t, kMaxRecord> kZeros{};

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// The fields of a record of N bytes at their offsets, little-endian; an offset past the
// record does not compile. Reads the record straight into its fields, with no position
// to keep between them.
template <std::size_t N>
class RecordBytes {
 public:
  explicit RecordBytes(std::span<const std::uint8_t, N> bytes) : b_(bytes) {}
  explicit RecordBytes(ByteReader& r) : b_(r.record<N>()) {}

  template <std::size_t At>
  std::uint8_t u8() const {
    static_assert(At < N);
    return b_[At];
  }
  template <std::size_t At>
  std::uint16_t u16() const {
    static_assert(At + 2 <= N);
    return static_cast<std::uint16_t>(b_[At] | b_[At + 1] << 8);
  }
  template <std::size_t At>
  std::uint32_t u32() const {
    static_assert(At + 4 <= N);
    return static_cast<std::uint32_t>(b_[At]) | static_cast<std::uint32_t>(b_[At + 1]) << 8 |
           static_cast<std::uint32_t>(b_[At + 2]) << 16 | static_cast<std::uint32_t>(b_[At + 3]) << 24;
  }
  template <std::size_t At>
  std::int32_t i32() const {
    return static_cast<std::int32_t>(u32<At>());
  }
  template <std::size_t At, std::size_t M>
  std::array<std::uint8_t, M> bytes() const {
    static_assert(At + M <= N);
    std::array<std::uint8_t, M> out;
    std::memcpy(out.data(), b_.data() + At, M);
    return out;
  }
  template <std::size_t At, std::size_t M>
  std::array<char, M> chars() const {
    static_assert(At + M <= N);
    std::array<char, M> out;
    std::memcpy(out.data(), b_.data() + At, M);
    return out;
  }
  // The record of M bytes inside this one at At.
  template <std::size_t At, std::size_t M>
  RecordBytes<M> sub() const {
    static_assert(At + M <= N);
    return RecordBytes<M>(b_.template subspan<At, M>());
  }

 private:
  std::span<const std::uint8_t, N> b_;
};

// N records one after another, each made in its place in the array by T's constructor
// from a reader (the elements of a braced list are initialised in order).
template <typename T, std::size_t N>
std::array<T, N> readArray(ByteReader& r) {
  const auto one = [&r](std::size_t) { return T(r); };
  return [&one]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<T, N>{{one(I)...}};
  }(std::make_index_sequence<N>{});
}

}  // namespace zeq::bytes
