/*
 * Turns the project header into its 672-byte disk form and back. Reading and writing go field by
 * field through one fixed sequence, so the two methods must change together. The array forms wrap
 * them for callers that hold a whole header in memory.
 */
#include "store/project_header.hpp"

namespace zeq {

ProjectHeader ProjectHeader::defaults(std::int32_t kind, std::uint8_t language, std::uint8_t headerLayoutKind) {
  ProjectHeader h;
  h.kind = kind;
  h.language = language;
  h.defaultHeaderLayout = headerLayoutKind;
  // saveProjectAs looks for exactly this title and replaces it with the new file's name.
  h.setTitle("NewProject");
  h.defaultFormat = CharFormat::defaults();
  // Must follow the assignment above, which would otherwise overwrite the bit.
  h.defaultFormat.flags |= charflag::kSet;
  return h;
}

void ProjectHeader::read(bytes::ByteReader& r) {
  r.chars(magic);
  magicByte = r.u8();
  version = r.u8();
  subVersion = r.u8();
  headerLength = r.u16();
  kind = r.i32();
  language = r.u8();
  r.chars(title.bytes);
  reserved94 = r.u16();
  // Lands at offset 96 (title 13 + 81 = 94, plus two reserved bytes), which openProjectFile tests
  // directly as head[96].
  readOnly = r.u8();
  defaultHeaderLayout = r.u8();
  customProjectHeader = r.u8();
  headerOption = r.u8();
  layout.read(r);
  r.bytes(secondLayout);
  int420 = r.i32();
  int424 = r.i32();
  int428 = r.i32();
  word432 = r.u16();
  flagMask = r.u16();
  flagValues = r.u16();
  copyCounter = r.u16();
  int440 = r.i32();
  r.bytes(reserved444);
  for (auto& m : margins) m = r.u16();
  locOptions = r.u8();
  r.bytes(bytes481);
  settingsChanged = r.i32();
  r.chars(locNumberSuffix.bytes);
  r.bytes(reserved492);
  defaultFormat.read(r);
  word580 = r.u16();
  word582 = r.u16();
  int584 = r.i32();
  r.bytes(reserved588);
  r.bytes(trailer);
}

void ProjectHeader::write(bytes::ByteWriter& w) const {
  w.chars(magic);
  w.u8(magicByte);
  // Taken from the member, not kVersion: saveProjectAs lowers it to 1 for at most 16 divisions.
  w.u8(version);
  w.u8(subVersion);
  w.u16(headerLength);
  w.i32(kind);
  w.u8(language);
  w.chars(title.bytes);
  w.u16(reserved94);
  w.u8(readOnly);
  w.u8(defaultHeaderLayout);
  w.u8(customProjectHeader);
  w.u8(headerOption);
  layout.write(w);
  w.bytes(secondLayout);
  w.i32(int420);
  w.i32(int424);
  w.i32(int428);
  w.u16(word432);
  w.u16(flagMask);
  w.u16(flagValues);
  w.u16(copyCounter);
  w.i32(int440);
  w.bytes(reserved444);
  for (auto m : margins) w.u16(m);
  w.u8(locOptions);
  w.bytes(bytes481);
  w.i32(settingsChanged);
  w.chars(locNumberSuffix.bytes);
  w.bytes(reserved492);
  defaultFormat.write(w);
  w.u16(word580);
  w.u16(word582);
  w.i32(int584);
  w.bytes(reserved588);
  // Fills offsets 668 to 671, completing kSize.
  w.bytes(trailer);
}

std::array<std::uint8_t, ProjectHeader::kSize> ProjectHeader::toBytes() const {
  std::array<std::uint8_t, kSize> out{};
  bytes::ByteWriter w(out);
  write(w);
  return out;
}

// The fixed-extent span makes the length part of the type, so no size check is needed here.
ProjectHeader ProjectHeader::fromBytes(std::span<const std::uint8_t, kSize> in) {
  ProjectHeader h;
  bytes::ByteReader r(in);
  h.read(r);
  return h;
}

}  // namespace zeq
