// Rebuilds the seed corpus of project_open_fuzz: small sound projects written by the
// store, and damaged copies of them patched at the file layout's offsets.
//   usage: make_project_corpus OUTPUT_FOLDER
// The output is the same bytes on every run (nothing in these projects is dated).

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "store/project_store.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file layout, as the format defines it.
constexpr std::size_t kHeaderSize = 672;
constexpr std::size_t kHeaderVersion = 4;
constexpr std::size_t kHeaderTrailer = 668;
constexpr std::size_t kFirstDivision = 1648;  // after the header and the first event block
constexpr std::size_t kDivisionNext = 8;      // u32 distance to the next division block
constexpr std::size_t kDivisionCount = 22;    // u16 sections in the division
constexpr std::size_t kDivisionEntries = 384;
constexpr std::size_t kEntrySize = 512;
constexpr std::size_t kEntryRecordOffset = 476;  // u32, relative to the division block
constexpr std::size_t kRecordNameLength = 8;     // u16
constexpr std::size_t kRecordTextLength = 12;    // u32

struct Failure {
  std::string what;
};

std::uint32_t getU32(const Bytes& b, std::size_t at) {
  if (at + 4 > b.size()) throw Failure{"read past the end of the built project"};
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (at + 4 > b.size()) throw Failure{"patch past the end of the built project"};
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putU16(Bytes& b, std::size_t at, std::uint16_t v) {
  if (at + 2 > b.size()) throw Failure{"patch past the end of the built project"};
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::size_t entryAt(std::size_t divisionOffset, int section) {
  return divisionOffset + kDivisionEntries + kEntrySize * static_cast<std::size_t>(section - 1);
}

// Absolute offset of the record of section s of the first division.
std::size_t recordOf(const Bytes& b, int section) {
  std::uint32_t rel = getU32(b, entryAt(kFirstDivision, section) + kEntryRecordOffset);
  if (rel == 0) throw Failure{"section without a record"};
  return kFirstDivision + rel;
}

void check(int rc, const char* step) {
  if (rc != 0) throw Failure{std::string(step) + " rc=" + std::to_string(rc)};
}

zeq::SectionDescription description(int n) {
  zeq::SectionDescription d;
  d.state = zeq::state::kFromMaster;
  d.type = zeq::texttype::kLinePair;
  char number[32];
  std::snprintf(number, sizeof number, "%02d %02d 00", 1 + n / 64 % 64, 1 + n % 64);
  zeq::section_number::parseNumber(d, number);
  d.setTitle("Section " + std::to_string(n + 1));
  return d;
}

// A project written through the store, returned as its bytes. `fill` adds the sections.
Bytes buildProject(const std::function<void(zeq::ZEQPIO&, int)>& fill) {
  std::string path;
  {
    std::unique_ptr<zeq::files::File> reserved;
    check(zeq::files::createPrivateTempFile("corpus-", ".spp", path, reserved), "createPrivateTempFile");
    reserved->close();
    ::unlink(path.c_str());
  }
  zeq::ZEQPIO store;
  int slot = 0;
  check(store.createProjectSlot(0, slot, 0, 0, path, true), "createProjectSlot");
  store.slot(slot).header->setTitle("Corpus project");
  store.slot(slot).headerDirty = 1;
  try {
    fill(store, slot);
    check(store.closeProject(slot), "closeProject");
  } catch (...) {
    if (store.checkSlot(slot) == 0) store.freeSlot(slot);
    ::unlink(path.c_str());
    throw;
  }
  std::string text;
  int rc = zeq::files::readWholeFile(path, text);
  ::unlink(path.c_str());
  check(rc, "readWholeFile");
  return Bytes(text.begin(), text.end());
}

std::string defaultFormatLine(zeq::ZEQPIO& store, int slot) {
  std::array<std::uint8_t, zeq::FormatLine::kShortTextLength> line{};
  check(store.getProjectDefaultFormatText(slot, line), "getProjectDefaultFormatText");
  return std::string(line.begin(), line.end());
}

void addText(zeq::ZEQPIO& store, int slot, int n, const std::string& text, const std::string* name = nullptr) {
  zeq::SectionHandle h;
  check(store.addSectionWithText(slot, description(n), text, h, name, nullptr), "addSectionWithText");
}

// Three sections: a short format line with a stored source name, no format line, and
// a long format line.
void fillSmall(zeq::ZEQPIO& store, int slot, int sections) {
  const std::string shortLine = defaultFormatLine(store, slot);
  zeq::CharFormat format = zeq::CharFormat::defaults();
  format.flags = zeq::charflag::kSet;
  zeq::FormatLine longLine;
  longLine.fromCharFormat(format);
  const std::string name = "C:\\MASTER\\011000.MAS";
  for (int n = 0; n < sections; ++n) {
    switch (n % 3) {
      case 0: addText(store, slot, n, shortLine + "PART 1 GENERAL\r\n1.1 SUMMARY\r\n", &name); break;
      case 1: addText(store, slot, n, "Plain text without a format line.\r\n"); break;
      default: addText(store, slot, n, longLine.toText() + "PART 2 PRODUCTS\r\n"); break;
    }
  }
}

// 65 sections, so that the last one opens the second division; most have no record.
void fillTwoDivisions(zeq::ZEQPIO& store, int slot) {
  const std::string line = defaultFormatLine(store, slot);
  for (int n = 0; n < 65; ++n) {
    if (n == 0 || n == 63 || n == 64) {
      addText(store, slot, n, line + "Text " + std::to_string(n + 1) + "\r\n");
    } else {
      zeq::SectionHandle h;
      check(store.addSectionRecord(slot, description(n), nullptr, h, nullptr, nullptr), "addSectionRecord");
    }
  }
}

void write(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw Failure{"cannot write " + (folder / name).string()};
  std::printf("%-28s %7zu bytes\n", name.c_str(), bytes.size());
}

Bytes cut(const Bytes& b, std::size_t length) {
  if (length > b.size()) throw Failure{"project shorter than the cut"};
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(length));
}

void makeCorpus(const std::filesystem::path& folder) {
  const Bytes empty = buildProject([](zeq::ZEQPIO&, int) {});
  const Bytes small = buildProject([](zeq::ZEQPIO& s, int slot) { fillSmall(s, slot, 3); });
  const Bytes five = buildProject([](zeq::ZEQPIO& s, int slot) { fillSmall(s, slot, 5); });
  const Bytes two = buildProject(fillTwoDivisions);
  if (empty.size() != kHeaderSize) throw Failure{"a new project is not the header alone"};

  write(folder, "valid_empty.spp", empty);
  write(folder, "valid_three_sections.spp", small);
  write(folder, "valid_two_divisions.spp", two);

  Bytes b = empty;
  b[kHeaderTrailer + 1] = 'X';
  write(folder, "header_bad_trailer.spp", b);

  b = empty;
  b[kHeaderVersion] = 3;
  write(folder, "header_version_3.spp", b);

  b = small;
  putU16(b, kFirstDivision + kDivisionCount, 65);
  write(folder, "division_count_65.spp", b);

  // Back to the first event block.
  b = small;
  putU32(b, kFirstDivision + kDivisionNext, static_cast<std::uint32_t>(0u - 976u));
  write(folder, "chain_backward.spp", b);

  // The second block leads back to the first.
  b = two;
  const std::uint32_t distance = getU32(b, kFirstDivision + kDivisionNext);
  if (distance == 0) throw Failure{"the second division is not linked"};
  putU32(b, kFirstDivision + distance + kDivisionNext, 0u - distance);
  write(folder, "chain_loop.spp", b);

  // A next block that starts inside the file and ends past it.
  b = small;
  putU32(b, kFirstDivision + kDivisionNext, static_cast<std::uint32_t>(b.size() - kFirstDivision - 16));
  write(folder, "chain_past_end.spp", b);

  // Section 1: record past the end; 2: record header across the end; 3: name length past
  // the end; 4: text length past the end; 5: name + text beyond 32 bits.
  b = five;
  const std::size_t r3 = recordOf(b, 3), r4 = recordOf(b, 4), r5 = recordOf(b, 5);
  putU32(b, entryAt(kFirstDivision, 1) + kEntryRecordOffset,
         static_cast<std::uint32_t>(b.size() - kFirstDivision + 16));
  putU32(b, entryAt(kFirstDivision, 2) + kEntryRecordOffset,
         static_cast<std::uint32_t>(b.size() - kFirstDivision - 80));
  putU16(b, r3 + kRecordNameLength, 0xFFFF);
  putU32(b, r4 + kRecordTextLength, 0x7FFFFFFF);
  putU16(b, r5 + kRecordNameLength, 0xFFFF);
  putU32(b, r5 + kRecordTextLength, 0xFFFFFFFF);
  write(folder, "records_past_end.spp", b);

  // A writer stopped inside the first event block, at its end, inside the first division block.
  write(folder, "cut_1000.spp", cut(small, 1000));
  write(folder, "cut_1648.spp", cut(small, 1648));
  write(folder, "cut_20000.spp", cut(small, 20000));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[1]);
    makeCorpus(argv[1]);
  } catch (const Failure& f) {
    std::fprintf(stderr, "make_project_corpus: %s\n", f.what.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_project_corpus: %s\n", e.what());
    return 1;
  }
  return 0;
}
