/*
 * Implements the out-of-line parts of the little-endian reader and writer, which both check space
 * before touching memory. A failure is sticky on either side, so callers can process a whole
 * record and test failed() once at the end.
 */
#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

#include <algorithm>
#include <cstring>

namespace zeq::bytes {

void ByteReader::fail() {
  failed_ = true;
  // Moving to the end makes remaining() report 0 once a read has failed.
  pos_ = data_.size();
}

std::string ByteReader::text(std::size_t width) {
  // A zero width reads nothing (and memchr must not see an empty span's null pointer).
  if (!take(width) || width == 0) return {};
  const auto* p = reinterpret_cast<const char*>(data_.data() + pos_);
  // Advances by the full width even when a zero byte ends the text early, keeping the next field
  // aligned.
  pos_ += width;
  const void* nul = std::memchr(p, 0, width);
  return std::string(p, nul ? static_cast<const char*>(nul) - p : width);
}

void ByteReader::skip(std::size_t n) {
  if (take(n)) pos_ += n;
}

std::uint8_t* ByteWriter::take(std::size_t n) {
  // pos_ never exceeds the buffer size, so the subtraction cannot wrap, whereas pos_ + n could. A
  // failed writer also refuses smaller writes that would fit, so no later field lands in an
  // earlier one's place.
  if (failed_ || n > buf_.size() - pos_) {
    failed_ = true;
    return nullptr;
  }
  std::uint8_t* p = buf_.data() + pos_;
  pos_ += n;
  return p;
}

void ByteWriter::u8(std::uint8_t v) {
  if (auto* p = take(1)) p[0] = v;
}

void ByteWriter::u16(std::uint16_t v) {
  if (auto* p = take(2)) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
}

void ByteWriter::u32(std::uint32_t v) {
  if (auto* p = take(4)) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

void ByteWriter::bytes(std::span<const std::uint8_t> in) {
  if (auto* p = take(in.size()); p && !in.empty()) std::memcpy(p, in.data(), in.size());
}

void ByteWriter::chars(std::span<const char> in) {
  bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()));
}

void ByteWriter::text(std::string_view s, std::size_t width) {
  auto* p = take(width);
  if (!p) return;
  std::size_t n = std::min(s.size(), width);
  if (n) std::memcpy(p, s.data(), n);
  // "abc" in width 5 gets two zeros; a text of 5 or more bytes fills the field and leaves no
  // terminator.
  std::memset(p + n, 0, width - n);
}

void ByteWriter::fill(std::size_t n, std::uint8_t value) {
  if (auto* p = take(n); p && n) std::memset(p, value, n);
}

}  // namespace zeq::bytes
