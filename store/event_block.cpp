/*
 * Moves an event block between its fields and its 976 stored bytes; reading starts after the
 * magic, which the caller must have consumed already.
 */
#include "store/event_block.hpp"

namespace zeq {

void EventBlock::readBody(bytes::ByteReader& r) {
  nextDistance = r.u32();
  used = r.u8();
  full = r.u8();
  word14 = r.u16();
  r.bytes(entries);
}

void EventBlock::write(bytes::ByteWriter& w) const {
  w.bytes(kMagic);
  w.u32(nextDistance);
  w.u8(used);
  w.u8(full);
  w.u16(word14);
  w.bytes(entries);
}

std::array<std::uint8_t, EventBlock::kSize> EventBlock::toBytes() const {
  std::array<std::uint8_t, kSize> out{};
  bytes::ByteWriter w(out);
  write(w);
  return out;
}

}  // namespace zeq
