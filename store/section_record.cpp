/*
 * Moves the 160-byte section record header between its struct and a byte stream; read and write
 * must keep the same field order, because that order is the stored layout.
 */
#include "store/section_record.hpp"

namespace zeq {

void SectionRecordHeader::read(bytes::ByteReader& r) {
  r.bytes(magic);
  nameLength = r.u16();
  word10 = r.u16();
  textLength = r.u32();
  r.bytes(reserved16);
  r.bytes(formatLine.pos);
}

void SectionRecordHeader::write(bytes::ByteWriter& w) const {
  w.bytes(magic);
  w.u16(nameLength);
  w.u16(word10);
  w.u32(textLength);
  w.bytes(reserved16);
  w.bytes(formatLine.pos);
}

std::array<std::uint8_t, SectionRecordHeader::kSize> SectionRecordHeader::toBytes() const {
  std::array<std::uint8_t, kSize> out{};
  bytes::ByteWriter w(out);
  write(w);
  return out;
}

}  // namespace zeq
