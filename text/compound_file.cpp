/*
 * Tells whether the root storage of a compound file holds the summary information stream by
 * reading the container's own tables. A Source hides whether the bytes come from memory or from an
 * open file and refuses reads outside its size. DirectoryReader works in stages that depend on
 * each other: the header gives the sector size, the table locations make chains readable, the
 * directory chain is joined into one buffer, and only then are the root's children searched. The
 * first stage that fails ends the run, and its negative code is the result.
 */
#include "text/compound_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files/file.hpp"

namespace zeq {
namespace {

using namespace compound_file;

constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderBytes = 512;
// The header's location array starts at byte 76, and 76 + 4 * 109 = 512, so it ends exactly at the
// header's end.
constexpr std::size_t kHeaderFatEntries = 109;
constexpr std::size_t kDirEntryBytes = 128;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr std::uint8_t kStreamObject = 2;
constexpr std::uint8_t kRootObject = 5;

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters:
// the bytes FE FF give 0xFFFE.
std::uint16_t u16At(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
std::uint32_t u32At(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Random access to the container, exact reads only.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// Borrows the caller's bytes without copying them, so they must outlive the object.
class SpanSource final : public Source {
 public:
  explicit SpanSource(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint64_t size() const override { return data_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // The offset is tested first so that the subtraction cannot wrap. With 100 bytes, a read of 20
    // at offset 90 fails because 20 > 10.
    if (offset > data_.size() || out.size() > data_.size() - offset) return false;
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), data_.data() + offset, out.size());
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
};

// Holds a reference to the file and the size passed in when it was made, so later growth of the
// file stays out of reach.
class FileSource final : public Source {
 public:
  FileSource(files::File& file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > size_ || out.size() > size_ - offset) return false;
    return file_.read(offset, out) == 0;
  }

 private:
  files::File& file_;
  std::uint64_t size_;
};

// Good for one run: the table locations and directory bytes are appended to members that are not
// cleared in between.
class DirectoryReader {
 public:
  explicit DirectoryReader(Source& source) : source_(source) {}

  int run() {
    std::array<std::uint8_t, kHeaderBytes> header{};
    if (source_.size() < kHeaderBytes || !source_.read(0, header)) return kNotCompound;
    if (std::memcmp(header.data(), kSignature.data(), kSignature.size()) != 0) return kNotCompound;
    // The byte order mark has to read as 0xFFFE when taken little-endian, the order in which the
    // other fields are read.
    if (u16At(&header[28]) != 0xFFFE) return kBadHeader;
    const std::uint16_t major = u16At(&header[26]);
    const std::uint16_t shift = u16At(&header[30]);
    // Version and sector shift must agree: version 3 goes with 512-byte sectors, version 4 with
    // 4096-byte ones.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return kBadHeader;
    sectorSize_ = std::size_t{1} << shift;
    // Sector n covers [(n + 1) * size, (n + 2) * size): the header takes the first one.
    const std::uint64_t wholeSectors = source_.size() / sectorSize_;
    // A partial sector at the end does not count. A file of 2000 bytes with 512-byte sectors has 3
    // whole ones, less the header, so only sectors 0 and 1 are valid.
    sectorCount_ = wholeSectors > 0 ? wholeSectors - 1 : 0;

    if (int rc = readFatLocations(header); rc != 0) return rc;
    if (int rc = readDirectory(u32At(&header[48])); rc != 0) return rc;
    return searchRoot();
  }

 private:
  // Also refuses the special values (end of chain, free, ...), which lie above the last
  // regular sector number.
  bool validSector(std::uint32_t sector) const { return sector <= kMaxRegularSector && sector < sectorCount_; }
  // Widens before adding and multiplying, since a 32-bit product could overflow. With 512-byte
  // sectors, sector 0 starts at 512 and sector 3 at 2048.
  std::uint64_t sectorOffset(std::uint32_t sector) const {
    return (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
  }

  // The locations of the allocation-table sectors: the first 109 in the header, the rest
  // in the chain of extra location sectors.
  int readFatLocations(const std::array<std::uint8_t, kHeaderBytes>& header) {
    const std::uint32_t fatSectors = u32At(&header[44]);
    // A table cannot have more sectors than the file, so this also bounds the reserve and the loop
    // below.
    if (fatSectors > sectorCount_) return kBadSector;
    const std::size_t inHeader = std::min<std::size_t>(fatSectors, kHeaderFatEntries);
    fatLocations_.reserve(fatSectors);
    // These numbers are stored unchecked; nextSector validates each one when it is needed.
    for (std::size_t i = 0; i < inHeader; ++i) fatLocations_.push_back(u32At(&header[76 + 4 * i]));

    const std::size_t perSector = sectorSize_ / 4 - 1;  // the last slot links to the next
    std::vector<std::uint8_t> block(sectorSize_);
    std::vector<bool> seen(static_cast<std::size_t>(sectorCount_), false);
    std::uint32_t next = u32At(&header[68]);
    // Not entered when the header holds all the locations, and then the link at byte 68 is not
    // looked at either.
    while (fatLocations_.size() < fatSectors) {
      if (!validSector(next)) return kBadSector;
      if (seen[next]) return kLoop;
      seen[next] = true;
      if (!source_.read(sectorOffset(next), block)) return kBadSector;
      for (std::size_t i = 0; i < perSector && fatLocations_.size() < fatSectors; ++i)
        fatLocations_.push_back(u32At(&block[4 * i]));
      next = u32At(&block[4 * perSector]);
    }
    return 0;
  }

  // The allocation-table entry of `sector`: the next sector of its chain.
  int nextSector(std::uint32_t sector, std::uint32_t& out) {
    // With 512-byte sectors a table sector holds 128 entries, so sector 300 is found in table
    // sector 2, slot 44.
    const std::size_t perSector = sectorSize_ / 4;
    const std::size_t index = sector / perSector;
    if (index >= fatLocations_.size()) return kBadSector;
    const std::uint32_t fatSector = fatLocations_[index];
    if (!validSector(fatSector)) return kBadSector;
    // Neighbouring sectors share a table sector, so keeping the last one read saves a read for
    // each step of a chain.
    if (fatSector != cachedFatSector_) {
      fatBlock_.resize(sectorSize_);
      if (!source_.read(sectorOffset(fatSector), fatBlock_)) return kBadSector;
      cachedFatSector_ = fatSector;
    }
    out = u32At(&fatBlock_[4 * (sector % perSector)]);
    return 0;
  }

  // Joins the directory's sectors in chain order, so that entry n lies at byte 128 * n of
  // directory_. Since no sector may come twice, the buffer cannot outgrow the file.
  int readDirectory(std::uint32_t first) {
    std::vector<bool> seen(static_cast<std::size_t>(sectorCount_), false);
    std::uint32_t sector = first;
    while (sector != kEndOfChain) {
      if (!validSector(sector)) return kBadSector;
      if (seen[sector]) return kLoop;
      seen[sector] = true;
      const std::size_t at = directory_.size();
      directory_.resize(at + sectorSize_);
      if (!source_.read(sectorOffset(sector), std::span(directory_).subspan(at))) return kBadSector;
      // The sector is passed by value as well as by reference, so one variable can be both input
      // and result.
      if (int rc = nextSector(sector, sector); rc != 0) return rc;
    }
    return directory_.empty() ? kBadDirectory : 0;
  }

  static bool isSummaryName(const std::uint8_t* entry) {
    static constexpr std::size_t kNameChars = sizeof(kSummaryStreamName) - 1;
    const std::uint16_t nameBytes = u16At(entry + 64);
    // The stored length counts bytes, including the terminating zero: 19 characters and the
    // terminator make 40. Checking it first also rules out longer names with the same beginning.
    if (nameBytes != 2 * (kNameChars + 1)) return false;
    for (std::size_t i = 0; i < kNameChars; ++i) {
      std::uint16_t unit = u16At(entry + 2 * i);
      auto want = static_cast<std::uint16_t>(static_cast<unsigned char>(kSummaryStreamName[i]));
      // Folding covers ASCII letters only, which is enough because the wanted name has no others.
      if (unit >= 'a' && unit <= 'z') unit = static_cast<std::uint16_t>(unit - 'a' + 'A');
      if (want >= 'a' && want <= 'z') want = static_cast<std::uint16_t>(want - 'a' + 'A');
      if (unit != want) return false;
    }
    return true;
  }

  // Walks the root storage's children (a binary tree through the sibling links).
  int searchRoot() {
    // At least 4, because readDirectory has refused an empty directory and the smallest sector
    // holds four entries.
    const std::size_t entries = directory_.size() / kDirEntryBytes;
    const std::uint8_t* root = directory_.data();
    if (root[66] != kRootObject) return kBadDirectory;
    std::vector<bool> seen(entries, false);
    // A link back to the root then counts as a loop.
    seen[0] = true;
    // An explicit stack instead of recursion, so a tree that degenerates into a long list cannot
    // exhaust the call stack.
    std::vector<std::uint32_t> pending = {u32At(root + 76)};
    while (!pending.empty()) {
      const std::uint32_t id = pending.back();
      pending.pop_back();
      if (id == kNoEntry) continue;
      if (id >= entries) return kBadDirectory;
      if (seen[id]) return kLoop;
      seen[id] = true;
      const std::uint8_t* entry = directory_.data() + kDirEntryBytes * id;
      if (entry[66] == kStreamObject && isSummaryName(entry)) return kHasStream;
      // Only the two sibling links are followed. The child link at byte 76 of a nested storage is
      // left alone, so a stream of the same name deeper down does not count.
      pending.push_back(u32At(entry + 68));
      pending.push_back(u32At(entry + 72));
    }
    return kNoStream;
  }

  Source& source_;
  std::size_t sectorSize_ = 512;
  std::uint64_t sectorCount_ = 0;
  std::vector<std::uint32_t> fatLocations_;
  std::vector<std::uint8_t> fatBlock_;
  // Starts as a value that validSector refuses, so the first lookup has to read its table sector.
  std::uint32_t cachedFatSector_ = kFreeSector;
  std::vector<std::uint8_t> directory_;
};

}  // namespace

int hasSummaryInfoStream(std::span<const std::uint8_t> file) {
  SpanSource source(file);
  return DirectoryReader(source).run();
}

int hasSummaryInfoStream(const std::string& path) {
  // Only a regular file: a FIFO put in the document's place must not hang the typing.
  std::unique_ptr<files::File> file;
  std::uint64_t size = 0;
  if (files::PosixFile::openExisting(path, files::Access::ReadOnly, file, files::Links::Follow, &size) != 0)
    return kCannotRead;
  FileSource source(*file, size);
  return DirectoryReader(source).run();
}

}  // namespace zeq
