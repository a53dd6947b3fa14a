#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"

#include <algorithm>
#include <cstring>

namespace zeq::bytes {

bool ByteReader::take(std::size_t n) {
  if (failed_ || n > remaining()) {
    failed_ = true;
    pos_ = data_.size();
    return false;
  }
  return true;
}

std::uint8_t ByteReader::u8() {
  if (!take(1)) return 0;
  return data_[pos_++];
}

std::uint16_t ByteReader::u16() {
  if (!take(2)) return 0;
  auto v = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
  pos_ += 2;
  return v;
}

std::uint32_t ByteReader::u32() {
  if (!take(4)) return 0;
  std::uint32_t v = static_cast<std::uint32_t>(data_[pos_]) |
                    (static_cast<std::uint32_t>(data_[pos_ + 1]) << 8) |
                    (static_cast<std::uint32_t>(data_[pos_ + 2]) << 16) |
                    (static_cast<std::uint32_t>(data_[pos_ + 3]) << 24);
  pos_ += 4;
  return v;
}

void ByteReader::bytes(std::span<std::uint8_t> out) {
  if (!take(out.size())) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return;
  }
  if (!out.empty()) std::memcpy(out.data(), data_.data() + pos_, out.size());
  pos_ += out.size();
}

void ByteReader::chars(std::span<char> out) {
  bytes(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), out.size()));
}

std::string ByteReader::text(std::size_t width) {
  // A zero width reads nothing (and memchr must not see an empty span's null pointer).
  if (!take(width) || width == 0) return {};
  const auto* p = reinterpret_cast<const char*>(data_.data() + pos_);
  pos_ += width;
  const void* nul = std::memchr(p, 0, width);
  return std::string(p, nul ? static_cast<const char*>(nul) - p : width);
}

void ByteReader::skip(std::size_t n) {
  if (take(n)) pos_ += n;
}

std::uint8_t* ByteWriter::take(std::size_t n) {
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
  std::memset(p + n, 0, width - n);
}

void ByteWriter::fill(std::size_t n, std::uint8_t value) {
  if (auto* p = take(n); p && n) std::memset(p, value, n);
}

}  // namespace zeq::bytes
