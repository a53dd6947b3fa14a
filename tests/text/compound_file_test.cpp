/*
 * Checks hasSummaryInfoStream, which tells whether the root of a compound file holds the summary
 * stream. CompoundFileBuilder lays a file out in memory and the tests compare the returned code
 * with the expected one. One table varies sound directory trees, a second spoils files, mostly by
 * changing bytes after the build, and a further test cuts a sound file at each length. The last
 * test writes files to a scratch folder and repeats some cases through the form that takes a path.
 */
#include "text/compound_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scratch.hpp"
#include "compound_file_builder.hpp"

namespace zeq {
namespace {

using namespace testing_support;
namespace cf = compound_file;

struct TreeCase {
  const char* label;
  std::function<CompoundFileBuilder()> make;
  int expected;
};

// A root with several children arranged as a tree through the sibling links, the way
// a word processor writes them: WordDocument at the top, the others left and right.
CompoundFileBuilder wordLayout(const std::string& deepName, std::uint8_t deepType) {
  // The links are positions in this list: root 0 has child 1, entry 1 has left 2 and right 3, and
  // 3 has right 4. The search reaches deepName by 0, 1, 3, 4; inserting an entry means renumbering
  // the links.
  CompoundFileBuilder b;
  b.entries = {
      {"Root Entry", kCfbRoot, kCfbNoEntry, kCfbNoEntry, 1},
      {"WordDocument", kCfbStream, 2, 3},
      {"1Table", kCfbStream},
      {"\005DocumentSummaryInformation", kCfbStream, kCfbNoEntry, 4},
      {deepName, deepType},
  };
  return b;
}

TEST(CompoundFileTest, FindsTheSummaryStreamOnlyAsAStreamOfTheRoot) {
  const std::vector<TreeCase> cases = {
      {"only child", [] { return rootWith(kSummaryName); }, cf::kHasStream},
      {"deep in the sibling tree", [] { return wordLayout(kSummaryName, kCfbStream); }, cf::kHasStream},
      {"absent", [] { return wordLayout("Data", kCfbStream); }, cf::kNoStream},
      {"root without children",
       [] {
         // The child link keeps its default kCfbNoEntry: a root without children means "no
         // stream", not a damaged directory.
         CompoundFileBuilder b;
         b.entries = {{"Root Entry", kCfbRoot}};
         return b;
       },
       cf::kNoStream},
      {"a storage of that name", [] { return rootWith(kSummaryName, kCfbStorage); }, cf::kNoStream},
      {"name in other case", [] { return rootWith("\005SUMMARYINFORMATION"); }, cf::kHasStream},
      {"name without the leading 5", [] { return rootWith("SummaryInformation"); }, cf::kNoStream},
      {"longer name", [] { return rootWith(kSummaryName + "X"); }, cf::kNoStream},
      {"shorter name", [] { return rootWith("\005SummaryInformatio"); }, cf::kNoStream},
      {"document summary only", [] { return rootWith("\005DocumentSummaryInformation"); }, cf::kNoStream},
      // An embedded object carries its own summary stream; the document's is not there.
      {"only inside a sub-storage",
       [] {
         // Root links to child 1, and 1 to child 2. A search that went down from the root's
         // children into theirs would find entry 2 and wrongly answer kHasStream.
         CompoundFileBuilder b;
         b.entries = {{"Root Entry", kCfbRoot, kCfbNoEntry, kCfbNoEntry, 1},
                      {"ObjectPool", kCfbStorage, kCfbNoEntry, kCfbNoEntry, 2},
                      {kSummaryName, kCfbStream}};
         return b;
       },
       cf::kNoStream},
      {"4096-byte sectors",
       [] {
         CompoundFileBuilder b = wordLayout(kSummaryName, kCfbStream);
         // Set before build(), which takes the sector size from it and writes version 4 to match
         // shift 12.
         b.sectorShift = 12;
         return b;
       },
       cf::kHasStream},
      // Four entries fit a 512-byte sector: the stream sits in the third directory sector.
      {"directory over three sectors",
       [] {
         // The root, S1 to S9 and the summary are 11 entries of 128 bytes, 1408 in all, hence
         // three sectors. The summary is entry 10, so it falls in sector 10 / 4 = 2, counted from
         // 0.
         CompoundFileBuilder b;
         b.entries.push_back({"Root Entry", kCfbRoot, kCfbNoEntry, kCfbNoEntry, 1});
         // Each entry links right to the next number, S9 to 10, so the summary ends a chain of ten
         // siblings.
         for (std::uint32_t i = 1; i < 10; ++i)
           b.entries.push_back({"S" + std::to_string(i), kCfbStream, kCfbNoEntry, i + 1});
         b.entries.push_back({kSummaryName, kCfbStream});
         return b;
       },
       cf::kHasStream},
      // The directory's table entries lie past the 109 locations of the header.
      {"table located through an extra location sector",
       [] {
         CompoundFileBuilder b = rootWith(kSummaryName);
         // With 128 table entries to a sector, build() settles on 110 table sectors and one extra
         // location sector. The directory is then sector 110 + 1 + 13962 = 14073, and its entry
         // lies in table sector 14073 / 128 = 109, counted from 0: the first one the header cannot
         // locate.
         b.fillerSectors = 109 * 128 + 10;
         return b;
       },
       cf::kHasStream},
  };
  for (const TreeCase& c : cases) {
    CompoundFileBuilder builder = c.make();
    const std::vector<std::uint8_t> file = builder.build();
    EXPECT_EQ(hasSummaryInfoStream(file), c.expected) << c.label;
  }
}

struct DamageCase {
  const char* label;
  std::function<std::vector<std::uint8_t>()> make;
  int expected;
};

// Builds before it harms, because entryOffset() and the sector counts that the harm functions use
// are right only once build() has set them.
std::vector<std::uint8_t> damaged(
    CompoundFileBuilder b, const std::function<void(std::vector<std::uint8_t>&, const CompoundFileBuilder&)>& harm) {
  std::vector<std::uint8_t> file = b.build();
  harm(file, b);
  return file;
}

TEST(CompoundFileTest, DamagedFilesGiveTheirErrorAndNeverLoop) {
  using Bytes = std::vector<std::uint8_t>;
  using B = const CompoundFileBuilder&;
  // Offsets are those build() writes: 26 version, 28 byte order, 30 sector shift, 44 table sector
  // count, 48 first directory sector, 76 first table location; in a directory entry, 66 type, 68
  // left, 72 right. The file from rootWith has one directory sector with entries 0 to 3, so a link
  // to 4 is the first number outside it.
  const std::vector<DamageCase> cases = {
      {"empty", [] { return Bytes{}; }, cf::kNotCompound},
      {"signature alone", [] { return Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}; }, cf::kNotCompound},
      {"wrong signature", [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { f[7] = 0; }); },
       cf::kNotCompound},
      {"byte order mark", [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU16(f, 28, 0xFEFF); }); },
       cf::kBadHeader},
      {"sector shift 10", [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU16(f, 30, 10); }); },
       cf::kBadHeader},
      {"sector shift 40", [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU16(f, 30, 40); }); },
       cf::kBadHeader},
      {"shift 12 in version 3", [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU16(f, 30, 12); }); },
       cf::kBadHeader},
      {"version 5", [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU16(f, 26, 5); }); },
       cf::kBadHeader},
      {"truncated inside the directory",
       [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B b) { f.resize(b.entryOffset(1) + 10); }); },
       cf::kBadSector},
      {"header only", [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { f.resize(512); }); },
       cf::kBadSector},
      {"directory sector outside the file",
       [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU32(f, 48, 5000); }); }, cf::kBadSector},
      {"no directory sector",
       [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU32(f, 48, kCfbEnd); }); }, cf::kBadDirectory},
      {"table sector count larger than the file",
       [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU32(f, 44, 0xFFFFFFFF); }); }, cf::kBadSector},
      {"no table sectors", [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU32(f, 44, 0); }); },
       cf::kBadSector},
      {"table located outside the file",
       [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B) { putU32(f, 76, 777); }); }, cf::kBadSector},
      {"looped directory chain",
       [] {
         CompoundFileBuilder b = rootWith("Data");
         // Two entries fit one directory sector, so here the sector's table entry names the sector
         // itself.
         b.loopDirectory = true;
         return b.build();
       },
       cf::kLoop},
      {"directory sector linking to itself in a longer chain",
       [] {
         CompoundFileBuilder b;
         b.entries.push_back({"Root Entry", kCfbRoot, kCfbNoEntry, kCfbNoEntry, 1});
         // Nine entries take three directory sectors and the last links back to the first, so
         // comparing a sector only with its direct successor would miss this loop.
         for (std::uint32_t i = 1; i < 9; ++i) b.entries.push_back({"S" + std::to_string(i), kCfbStream});
         b.loopDirectory = true;
         return b.build();
       },
       cf::kLoop},
      {"looped extra location chain",
       [] {
         CompoundFileBuilder b = rootWith(kSummaryName);
         b.fillerSectors = 2 * 127 * 128;  // two extra location sectors
         std::vector<std::uint8_t> f = b.build();
         // The second links back to the first, and the header claims more table sectors.
         putU32(f, b.sectorOffset(b.fatSectors + 1) + 508, b.fatSectors);
         // build() gives 257 table sectors here. The header and two extra sectors can hold 109 + 2
         // * 127 = 363 locations; claiming 457 keeps a reader that stops at the claimed count from
         // finishing before it meets the loop.
         putU32(f, 44, b.fatSectors + 200);
         return f;
       },
       cf::kLoop},
      {"sibling that is its own parent",
       [] {
         // Entry 2 is the left sibling of entry 1, and its right link now names 1: the walk would
         // go 1, 2, 1.
         return damaged(wordLayout("Data", kCfbStream), [](Bytes& f, B b) { putU32(f, b.entryOffset(2) + 72, 1); });
       },
       cf::kLoop},
      {"child link back to the root",
       [] { return damaged(rootWith("Data"), [](Bytes& f, B b) { putU32(f, b.entryOffset(1) + 68, 0); }); }, cf::kLoop},
      {"sibling outside the directory",
       [] { return damaged(rootWith("Data"), [](Bytes& f, B b) { putU32(f, b.entryOffset(1) + 72, 4); }); },
       cf::kBadDirectory},
      {"first entry not a root",
       [] { return damaged(rootWith(kSummaryName), [](Bytes& f, B b) { f[b.entryOffset(0) + 66] = kCfbStorage; }); },
       cf::kBadDirectory},
  };
  for (const DamageCase& c : cases) EXPECT_EQ(hasSummaryInfoStream(c.make()), c.expected) << c.label;
}

// Every prefix of a sound file is read without touching bytes past its end (the
// sanitizer build catches a stray read) and answers with a result or an error.
TEST(CompoundFileTest, EveryTruncationIsRefusedCleanly) {
  CompoundFileBuilder b = wordLayout(kSummaryName, kCfbStream);
  const std::vector<std::uint8_t> file = b.build();
  for (std::size_t length = 0; length < file.size(); ++length) {
    // A copy of its own length, so a read past the cut leaves the buffer instead of finding the
    // rest of the sound file.
    const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    const int rc = hasSummaryInfoStream(prefix);
    // Which error comes depends on where the cut falls, so the test asks just for a negative code.
    // Even a cut in the unused entries at the end of the last directory sector must be refused.
    EXPECT_LT(rc, 0) << length;
  }
  EXPECT_EQ(hasSummaryInfoStream(file), cf::kHasStream);
}

TEST(CompoundFileTest, PathFormReadsTheSameFile) {
  ScratchDir dir;
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the path is returned.
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return dir / name;
  };
  CompoundFileBuilder big = rootWith(kSummaryName);
  big.fillerSectors = 109 * 128 + 10;
  CompoundFileBuilder looped = rootWith(kSummaryName);
  // The summary entry is in the first directory sector, yet the answer must be kLoop: a broken
  // chain outweighs a name that could be found.
  looped.loopDirectory = true;
  EXPECT_EQ(hasSummaryInfoStream(write("with.doc", rootWith(kSummaryName).build())), cf::kHasStream);
  EXPECT_EQ(hasSummaryInfoStream(write("without.doc", rootWith("Data").build())), cf::kNoStream);
  EXPECT_EQ(hasSummaryInfoStream(write("big.doc", big.build())), cf::kHasStream);
  EXPECT_EQ(hasSummaryInfoStream(write("loop.doc", looped.build())), cf::kLoop);
  EXPECT_EQ(hasSummaryInfoStream(write("short.doc", {0xD0, 0xCF})), cf::kNotCompound);
  EXPECT_EQ(hasSummaryInfoStream(dir / "missing.doc"), cf::kCannotRead);
  // The name up to the NUL is a sound file; the name asked for is not a file at all.
  EXPECT_EQ(hasSummaryInfoStream(dir / "with.doc" + std::string(1, '\0') + "x"), cf::kCannotRead);
}

}  // namespace
}  // namespace zeq
