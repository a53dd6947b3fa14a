#pragma once
// A project held in memory, and golden images assembled by hand from the file layout.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/file.hpp"
#include "store/project_store.hpp"
#include "store/section_document.hpp"
#include "store/section_walk.hpp"

namespace zeq::testing {

// The sections a project file holds as committed, read in a store of its own: -1 when it
// does not open, -2 when its tables cannot be read.
inline int sectionsOnDisk(const std::string& path) {
  ZEQPIO other;
  int slot = 0;
  if (other.openProjectFile(path, 1, slot) != 0) return -1;
  int count = other.loadProjectTables(slot) == 0 ? 0 : -2;
  if (count == 0) forEachSection(other, slot, [&](SectionHandle, const SectionEntry&) { ++count; });
  other.closeProjectDiscarding(slot);
  return count;
}

inline void putU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t getU32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline void putText(std::vector<std::uint8_t>& b, std::size_t at, const char* s) {
  std::memcpy(b.data() + at, s, std::strlen(s));
}

// The default header layout record, as it stands at `at`: bytes 0-7, then built-in layout 1.
inline void putDefaultLayout(std::vector<std::uint8_t>& b, std::size_t at) {
  const std::uint8_t head[8] = {6, 0, 0, 0, 3, 72, 5, 1};
  std::memcpy(b.data() + at, head, 8);
  // code, reserved, gap, justification, first column, first line, last column, last line
  const std::uint8_t items[5][8] = {{0x11, 0, 0, 1, 1, 1, 25, 3},
                                    {0x12, 0, 1, 1, 27, 1, 55, 3},
                                    {0x13, 0, 1, 1, 57, 1, 72, 1},
                                    {0x14, 0, 1, 1, 57, 2, 72, 2},
                                    {0x15, 0, 1, 1, 57, 3, 72, 3}};
  for (int i = 0; i < 5; ++i) std::memcpy(b.data() + at + 8 + 16 * i, items[i], 8);
}

// The header of a new project with the given title.
inline std::vector<std::uint8_t> goldenHeader(const char* title = "NewProject") {
  std::vector<std::uint8_t> b(672, 0);
  const std::uint8_t magic[8] = {'V', 'X', 'O', 0x11, 2, 1, 0xA0, 0x02};
  std::memcpy(b.data(), magic, 8);
  putText(b, 13, title);
  putDefaultLayout(b, 100);
  for (int i = 0; i < 4; ++i) putU16(b, 472 + 2 * i, 25);
  b[480] = 7;
  putU16(b, 516, 660);
  putText(b, 518, "Courier New");
  b[550] = 11;
  b[551] = 0x80;
  const std::uint8_t para[16] = {0, 3, 22, 27, 32, 37, 42, 47, 52, 57, 62, 67, 72, 77, 82, 17};
  std::memcpy(b.data() + 552, para, 16);
  putU16(b, 582, 10);
  putU32(b, 584, 2);
  b[668] = 0x11;
  putText(b, 669, "KUB");
  return b;
}

inline std::vector<std::uint8_t> goldenEventBlock() {
  std::vector<std::uint8_t> b(976, 0);
  const std::uint8_t magic[8] = {'E', 'V', 'T', 0x11, 0, 1, 0xD0, 0x03};
  std::memcpy(b.data(), magic, 8);
  return b;
}

inline std::vector<std::uint8_t> goldenDivisionBlock() {
  std::vector<std::uint8_t> b(33152, 0);
  const std::uint8_t magic[8] = {'J', 'Q', 'W', 0x11, 0, 1, 0x80, 0x81};
  std::memcpy(b.data(), magic, 8);
  for (int s = 0; s < 64; ++s) putDefaultLayout(b, 384 + 512 * s + 288);
  return b;
}

// A short format line of the default project format, as a text begins with it.
inline std::string defaultFormatLineText() {
  FormatLine line;
  CharFormat f = CharFormat::defaults();
  f.flags |= charflag::kSet;
  line.fromCharFormat(f);
  return std::string(reinterpret_cast<const char*>(line.pos.data()), 46) + "\r\n";
}

inline SectionDescription description(const std::string& number, const std::string& title, std::int32_t state = 0,
                                      std::int32_t type = 0) {
  SectionDescription d;
  d.state = state;
  d.type = type;
  section_number::parseNumber(d, number);
  d.setTitle(title);
  return d;
}

// A project in a MemoryFile. The store writes through `file`; `bytes()` is what a disk holds.
class MemoryProject {
 public:
  MemoryProject() {
    EXPECT_EQ(store.createProjectSlot(0, slot, 0, 0, "memory.spp", false), 0);
    auto f = std::make_unique<files::MemoryFile>();
    file = f.get();
    store.slot(slot).file = std::move(f);
  }
  SectionHandle addText(const std::string& number, const std::string& text, std::int32_t state = 0) {
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(slot, description(number, "Title " + number, state), text, h, nullptr, nullptr),
              0);
    return h;
  }
  const std::vector<std::uint8_t>& bytes() const { return file->data(); }
  int commit() { return store.commitProject(slot); }

  ZEQPIO store;
  int slot = 0;
  files::MemoryFile* file = nullptr;
};

// The document of an editing run that only stands there, for the store's open-document
// entry to point at.
struct EditingRun final : SectionDocument {
  SectionHandle sectionHandle() const override { return SectionHandle::none(); }
  SectionHandle reportHandle() const override { return SectionHandle::none(); }
  SectionHandle editorTopicHandle() const override { return SectionHandle::none(); }
  void closeDocument() override {}
  SectionDocumentView* firstView() override { return nullptr; }
};

// A file on a disk that fills up: `room` bytes past the file's length when it is made.
// A write that would take the file beyond that stores what fits and fails with errno
// ENOSPC, as a full file system does; a truncate gives the room back. The bytes live in
// `disk`, which outlives the file.
class FullDiskFile final : public files::File {
 public:
  FullDiskFile(std::vector<std::uint8_t>& disk, std::uint64_t room) : disk_(disk), limit_(disk.size() + room) {}

  int read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > disk_.size() || out.size() > disk_.size() - offset) return files::kShortRead;
    if (!out.empty()) std::memcpy(out.data(), disk_.data() + offset, out.size());
    return 0;
  }
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    const std::uint64_t fits = offset >= limit_ ? 0 : std::min<std::uint64_t>(bytes.size(), limit_ - offset);
    if (fits > 0) {
      if (offset + fits > disk_.size()) disk_.resize(static_cast<std::size_t>(offset + fits));
      std::memcpy(disk_.data() + offset, bytes.data(), static_cast<std::size_t>(fits));
    }
    if (fits == bytes.size()) return 0;
    return failed(files::kWriteFailed, ENOSPC);
  }
  int length(std::uint64_t& out) override {
    out = disk_.size();
    return 0;
  }
  int truncate(std::uint64_t length) override {
    disk_.resize(static_cast<std::size_t>(length));
    return 0;
  }
  int sync() override { return 0; }
  int close() override { return 0; }

 private:
  std::vector<std::uint8_t>& disk_;
  std::uint64_t limit_;
};

// Opens bytes as a project in a store of its own.
struct OpenedProject {
  explicit OpenedProject(std::vector<std::uint8_t> data, int mode = 1) {
    auto f = std::make_unique<files::MemoryFile>(std::move(data));
    file = f.get();
    openResult = store.openProjectOnFile(std::move(f), "opened.spp", mode, slot);
    if (openResult == 0) loadResult = store.loadProjectTables(slot);
  }
  ZEQPIO store;
  int slot = 0;
  int openResult = 0;
  int loadResult = 0;
  files::MemoryFile* file = nullptr;
};

}  // namespace zeq::testing
