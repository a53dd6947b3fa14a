#pragma once
// Divisions of at most 64 sections: the 33152-byte division block with its entries,
// the store's run-time side table per division, and the table of a project's divisions.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes/byte_reader.hpp"
#include "platform/bytes/byte_writer.hpp"
#include "store/char_format.hpp"
#include "store/header_layout.hpp"
#include "store/section_entry.hpp"
#include "store/editor_run_options.hpp"
#include "store/section_document.hpp"

namespace zeq {

inline constexpr int kMaxDivisions = 64;
inline constexpr int kSectionsPerDivision = 64;

struct DivisionRecord {
  static constexpr std::size_t kSize = 33152;
  static constexpr std::size_t kEntriesOffset = 384;
  static constexpr std::size_t kCountOffset = 22;
  static constexpr std::size_t kNextOffset = 8;
  static constexpr std::array<std::uint8_t, 8> kMagic{'J', 'Q', 'W', 0x11, 0, 1, 0x80, 0x81};

  std::uint32_t nextDistance = 0;  // bytes from this block to the next, 0 = last
  std::int32_t int12 = 0;
  std::int32_t int16 = 0;
  std::uint16_t word20 = 0;
  std::uint16_t count = 0;  // sections in the division (0..64)
  std::array<std::uint8_t, 360> reserved24{};
  std::array<SectionEntry, kSectionsPerDivision> entries{};

  static constexpr std::size_t entryOffset(int section) {
    return kEntriesOffset + SectionEntry::kSize * static_cast<std::size_t>(section - 1);
  }

  DivisionRecord() = default;
  // The 33144 bytes after the magic read into a new record in place: every field is set
  // once, from the bytes, and none is zeroed or given a default first (a project holds
  // up to 64 of these, read at every open). Null when the bytes run out or the count is
  // above 64.
  static std::unique_ptr<DivisionRecord> readBody(bytes::ByteReader& r);
  void write(bytes::ByteWriter& w) const;
  std::vector<std::uint8_t> toBytes() const;

 private:
  explicit DivisionRecord(bytes::ByteReader& r);
};

// The bytes a data file held at a moment, by their length and a 64-bit FNV-1a hash: a
// report whose file still holds what was last checked in has nothing to check in.
struct FileContent {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  static FileContent of(std::string_view bytes);
  friend bool operator==(const FileContent&, const FileContent&) = default;
};

// A section's text while it is out: nothing, a text in memory (with the record's name
// part), or the path of a checked-out data file, with what the file held when the store
// last wrote it or checked it in (unknown for a file the store did not write). A section
// is out exactly while this is not `none`; the state is one value, so a path can never
// be taken for a text.
class SectionTextOut {
 public:
  enum class Kind : std::uint8_t { none, memory, dataFile };

  static SectionTextOut memory(std::string text, std::string name = {}) {
    SectionTextOut t;
    t.kind_ = Kind::memory;
    t.bytes_ = std::move(text);
    t.name_ = std::move(name);
    return t;
  }
  static SectionTextOut dataFile(std::string path, std::optional<FileContent> content = std::nullopt) {
    SectionTextOut t;
    t.kind_ = Kind::dataFile;
    t.bytes_ = std::move(path);
    t.content_ = content;
    return t;
  }

  Kind kind() const { return kind_; }
  explicit operator bool() const { return kind_ != Kind::none; }
  bool inMemory() const { return kind_ == Kind::memory; }
  bool inDataFile() const { return kind_ == Kind::dataFile; }
  // The memory text (its length is the text length).
  const std::string& text() const { return bytes_; }
  // The data file's path.
  const std::string& path() const { return bytes_; }
  // The record's name part kept with a memory text.
  const std::string& name() const { return name_; }
  // What the data file held when it was last written out or checked in.
  const std::optional<FileContent>& lastContent() const { return content_; }
  void setLastContent(std::optional<FileContent> content) { content_ = content; }
  // Back to none, the bytes given back: assigning an empty value would keep the old
  // buffers allocated (a moved-in short string reuses them).
  void reset() {
    kind_ = Kind::none;
    std::string().swap(bytes_);
    std::string().swap(name_);
    content_.reset();
  }

 private:
  Kind kind_ = Kind::none;
  std::string bytes_;
  std::string name_;
  std::optional<FileContent> content_;
};

// N values of a division that only a section that is out has: made, each its default,
// at the first access through a non-const reference; before that a read gives the
// default and a loop sees none. A project opened only to be read never makes them.
template <typename T, std::size_t N>
class MadeOnFirstUse {
 public:
  T& operator[](std::size_t i) {
    if (!values_) values_ = std::make_unique<std::array<T, N>>();
    return (*values_)[i];
  }
  const T& operator[](std::size_t i) const { return values_ ? (*values_)[i] : kDefault; }
  bool made() const { return values_ != nullptr; }
  // Value i back to its default; nothing is made for it.
  void clear(std::size_t i) {
    if (!values_) return;
    T& v = (*values_)[i];
    if constexpr (requires { v.reset(); })
      v.reset();
    else
      v = T{};
  }
  const T* begin() const { return values_ ? values_->data() : nullptr; }
  const T* end() const { return values_ ? values_->data() + N : nullptr; }

 private:
  std::unique_ptr<std::array<T, N>> values_;
  static inline const T kDefault{};
};

struct DivisionSideTable {
  static constexpr int N = kSectionsPerDivision;
  // Per-section arrays: section s at index s - 1.
  int entriesChanged = 0;
  int linkChanged = 0;
  int countChanged = 0;
  std::array<int, N> sectionChanged{};
  std::array<std::uint16_t, N> parentCode{};
  std::array<std::uint16_t, N> baseCode{};
  std::array<std::uint16_t, N> firstSuccessor{};
  std::array<std::uint16_t, N> secondSuccessor{};
  std::array<std::uint16_t, N> linkTarget{};
  std::array<int, N> marks{};
  std::array<std::uint16_t, N> linkPosition{};
  std::array<int, N> linkReserved{};
  std::array<int, N> linkedSlot{};
  // What a section has while it is out, made for its division when first used: two
  // thirds of the table, which opening a project for reading never touches.
  MadeOnFirstUse<std::unique_ptr<EditorRunOptions>, N> runOptions;  // owned, never read here
  MadeOnFirstUse<std::unique_ptr<HeaderLayout>, N> headerCopies;
  MadeOnFirstUse<std::unique_ptr<CharFormat>, N> formatCopies;
  // The section's text while it is out (loaded or checked out), else nothing.
  MadeOnFirstUse<SectionTextOut, N> text;
  MadeOnFirstUse<SectionDocument*, N> openDocument;  // set by the workspace, not owned

  // Zeroed, link words 4095, linked slots 0xFFFF.
  DivisionSideTable();
  bool anyChanged() const;
  void clearChanged();
};

struct DivisionTable {
  std::uint16_t count = 0;
  std::array<std::uint32_t, kMaxDivisions> offsets{};
  std::array<std::unique_ptr<DivisionRecord>, kMaxDivisions> records;
  std::array<std::unique_ptr<DivisionSideTable>, kMaxDivisions> sides;

  // Division d (1-based).
  DivisionRecord& record(int d) { return *records[d - 1]; }
  DivisionSideTable& side(int d) { return *sides[d - 1]; }
};

// A new division block: zero but for the magic, the lengths and the default header
// layout in every entry.
std::unique_ptr<DivisionRecord> newDivisionRecord();

}  // namespace zeq
