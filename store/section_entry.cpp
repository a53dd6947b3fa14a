#include "store/section_entry.hpp"

#include "platform/codepage/codepage.hpp"

namespace zeq {

std::string entryTitleFromUtf8(std::string_view utf8) { return codepage::utf8ToCp1252(utf8, '?'); }

// The fields in their declaration order, which is their order in the record.
SectionDescription::SectionDescription(bytes::ByteReader& r)
    : kind(r.i32()),
      type(r.i32()),
      state(r.i32()),
      source(r),
      marks(r.u8()),
      pageCount(r.u8()),
      suffix1(r.u8()),
      suffix2(r.u8()),
      int36(r.i32()),
      reserved40(r.byteArray<6>()),
      mustHave(r.u8()),
      exportKeepFolder(r.u8()),
      flagBits(r.u8()),
      flagValues(r.u8()),
      word50(r.u16()),
      int52(r.i32()),
      byte56(r.u8()),
      number(r.charArray<7>()),
      dateText{r.charArray<16>()},
      title{r.charArray<80>()},
      rest(r.byteArray<64>()) {}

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

SectionEntry::SectionEntry(bytes::ByteReader& r)
    : desc(r),
      format(r),
      layout(r),
      linkWord(r.u16()),
      copied450(r.byteArray<2>()),
      copyLevel(r.u16()),
      reserved454(r.u16()),
      edit(r),
      recordOffset(r.u32()),
      reserved480(r.byteArray<32>()) {}

void SectionEntry::read(bytes::ByteReader& r) { *this = SectionEntry(r); }

void SectionEntry::write(bytes::ByteWriter& w) const {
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
