#include "store/division_table.hpp"

#include <algorithm>

namespace zeq {

DivisionRecord::DivisionRecord(bytes::ByteReader& r)
    : nextDistance(r.u32()),
      int12(r.i32()),
      int16(r.i32()),
      word20(r.u16()),
      count(r.u16()),
      reserved24(r.byteArray<360>()),
      entries(bytes::readArray<SectionEntry, kSectionsPerDivision>(r)) {}

std::unique_ptr<DivisionRecord> DivisionRecord::readBody(bytes::ByteReader& r) {
  std::unique_ptr<DivisionRecord> record(new DivisionRecord(r));
  // The side-table arrays have 64 places; a larger count is damage.
  if (r.failed() || record->count > kSectionsPerDivision) return nullptr;
  return record;
}

void DivisionRecord::write(bytes::ByteWriter& w) const {
  w.bytes(kMagic);
  w.u32(nextDistance);
  w.i32(int12);
  w.i32(int16);
  w.u16(word20);
  w.u16(count);
  w.bytes(reserved24);
  for (const auto& e : entries) e.write(w);
}

std::vector<std::uint8_t> DivisionRecord::toBytes() const {
  std::vector<std::uint8_t> out(kSize);
  bytes::ByteWriter w(out);
  write(w);
  return out;
}

std::unique_ptr<DivisionRecord> newDivisionRecord() { return std::make_unique<DivisionRecord>(); }

FileContent FileContent::of(std::string_view bytes) {
  // Not a defence against a forger: the editor is the user's own, and a change that
  // kept the length and the hash would be a chance of 2^-64.
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3u;
  }
  return {bytes.size(), hash};
}

DivisionSideTable::DivisionSideTable() {
  parentCode.fill(0x0FFF);
  baseCode.fill(0x0FFF);
  linkTarget.fill(0x0FFF);
  linkedSlot.fill(0xFFFF);
}

bool DivisionSideTable::anyChanged() const {
  return entriesChanged || linkChanged || countChanged ||
         std::any_of(sectionChanged.begin(), sectionChanged.end(), [](int f) { return f != 0; });
}

void DivisionSideTable::clearChanged() {
  entriesChanged = linkChanged = countChanged = 0;
  sectionChanged.fill(0);
}

}  // namespace zeq
