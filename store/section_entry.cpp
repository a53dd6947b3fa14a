/*
 * Converts a section's description and its 512-byte entry between stored bytes and fields. The
 * constructors pick each field out by its absolute offset, while the write methods give no offsets
 * and rely on order alone. A field that is moved or resized must therefore change in both, or what
 * is written no longer reads back the same.
 */
#include "store/section_entry.hpp"

#include "platform/codepage/codepage.hpp"

namespace zeq {

std::string entryTitleFromUtf8(std::string_view utf8) { return codepage::utf8ToCp1252(utf8, '?'); }

// Offsets and widths must tile the record without gaps: title is 80 + 80 = 160, where rest begins,
// and 160 + 64 = 224 is kSize.
SectionDescription::SectionDescription(const bytes::RecordBytes<kSize>& b)
    : kind(b.i32<0>()),
      type(b.i32<4>()),
      state(b.i32<8>()),
      source(b.sub<12, DateStamp::kSize>()),
      marks(b.u8<32>()),
      pageCount(b.u8<33>()),
      suffix1(b.u8<34>()),
      suffix2(b.u8<35>()),
      int36(b.i32<36>()),
      reserved40(b.bytes<40, 6>()),
      mustHave(b.u8<46>()),
      exportKeepFolder(b.u8<47>()),
      flagBits(b.u8<48>()),
      flagValues(b.u8<49>()),
      word50(b.u16<50>()),
      int52(b.i32<52>()),
      byte56(b.u8<56>()),
      number(b.chars<57, 7>()),
      dateText{b.chars<64, 16>()},
      title{b.chars<80, 80>()},
      rest(b.bytes<160, 64>()) {}

// Replaces the whole object, so no earlier field value survives a read.
void SectionDescription::read(bytes::ByteReader& r) { *this = SectionDescription(r); }

void SectionDescription::write(bytes::ByteWriter& w) const {
  w.i32(kind);
  w.i32(type);
  w.i32(state);
  source.write(w);
  w.u8(marks);
  w.u8(pageCount);
  w.u8(suffix1);
  w.u8(suffix2);
  w.i32(int36);
  // Reserved bytes go out as they were read, which also keeps the later fields at their offsets.
  w.bytes(reserved40);
  w.u8(mustHave);
  w.u8(exportKeepFolder);
  w.u8(flagBits);
  w.u8(flagValues);
  w.u16(word50);
  w.i32(int52);
  w.u8(byte56);
  w.chars(number);
  w.chars(dateText.bytes);
  w.chars(title.bytes);
  w.bytes(rest);
}

SectionEntry::SectionEntry(const bytes::RecordBytes<kSize>& b)
    : desc(b.sub<0, SectionDescription::kSize>()),
      format(b.sub<224, CharFormat::kSize>()),
      layout(b.sub<288, HeaderLayout::kSize>()),
      linkWord(b.u16<448>()),
      copied450(b.bytes<450, 2>()),
      copyLevel(b.u16<452>()),
      reserved454(b.u16<454>()),
      edit(b.sub<456, DateStamp::kSize>()),
      recordOffset(b.u32<476>()),
      reserved480(b.bytes<480, 32>()) {}

void SectionEntry::read(bytes::ByteReader& r) { *this = SectionEntry(r); }

void SectionEntry::write(bytes::ByteWriter& w) const {
  // The description fills bytes 0 to 223, so format starts at 224.
  desc.write(w);
  format.write(w);
  layout.write(w);
  w.u16(linkWord);
  w.bytes(copied450);
  w.u16(copyLevel);
  w.u16(reserved454);
  edit.write(w);
  w.u32(recordOffset);
  w.bytes(reserved480);
}

std::array<std::uint8_t, SectionEntry::kSize> SectionEntry::toBytes() const {
  std::array<std::uint8_t, kSize> out{};
  bytes::ByteWriter w(out);
  write(w);
  return out;
}

}  // namespace zeq
