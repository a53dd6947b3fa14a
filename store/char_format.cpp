/*
 * Fills in default formats and moves them between memory and a packed 64-byte record.
 */
#include "store/char_format.hpp"

namespace zeq {

void ParaFormatBlock::setDefaults() {
  bytes.fill(0);
  bytes[0] = 0;
  bytes[1] = 3;
  for (int i = 2; i <= 14; ++i) bytes[i] = static_cast<std::uint8_t>(22 + 5 * (i - 2));
  bytes[15] = 17;
}

CharFormat CharFormat::defaults() {
  CharFormat f;
  f.width = 660;
  f.face.assign("Courier New", 31);
  f.option = 0;
  f.size = kDefaultSize;
  // kSet stays clear, so isSet() is false for the defaults too.
  f.flags = 0;
  f.para.setDefaults();
  return f;
}

// Offsets follow the order of write(): 2 + 31 + 3 single bytes puts para at 36.
CharFormat::CharFormat(const bytes::RecordBytes<kSize>& b)
    : width(b.u16<0>()),
      face{b.chars<2, 31>()},
      option(b.u8<33>()),
      size(b.u8<34>()),
      flags(b.u8<35>()),
      para(b.sub<36, ParaFormatBlock::kSize>()) {}

void CharFormat::read(bytes::ByteReader& r) { *this = CharFormat(r); }

void CharFormat::write(bytes::ByteWriter& w) const {
  w.u16(width);
  // A short name still takes all 31 bytes, which keeps option at offset 33.
  w.chars(face.bytes);
  w.u8(option);
  w.u8(size);
  w.u8(flags);
  para.write(w);
}

}  // namespace zeq
