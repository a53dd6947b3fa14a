// The entry's named readings of its state and bits, each from an entry read off its 512
// bytes: a reading must take its byte and its bit, and one that needs two bits (given
// and set, or a mark and a flag) must say no while either is missing.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "store/section_entry.hpp"

namespace zeq {
namespace {

// The numbers beside the fields are byte offsets in the record. The case tables fill the fields by
// position, so their order here must not change; fields left out of a row are zero.
struct EntryBytes {
  const char* name;
  std::int32_t state = 0;        // 8
  std::uint8_t marks = 0;        // 32
  std::uint8_t suffix1 = 0;      // 34
  std::uint8_t suffix2 = 0;      // 35
  std::uint8_t flagBits = 0;     // 48
  std::uint8_t flagValues = 0;   // 49
  std::uint8_t formatFlags = 0;  // 259
};

// Only the named bytes are filled and the rest stay zero, so a reading that says yes can have got
// it only from the bytes of its row.
SectionEntry readEntry(const EntryBytes& in) {
  std::vector<std::uint8_t> b(SectionEntry::kSize, 0);
  // The state is laid down low byte first over bytes 8 to 11, so 7 becomes 07 00 00 00. The cast
  // to unsigned keeps the shift well defined for negative values.
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(in.state) >> (8 * i));
  b[32] = in.marks;
  b[34] = in.suffix1;
  b[35] = in.suffix2;
  b[48] = in.flagBits;
  b[49] = in.flagValues;
  b[259] = in.formatFlags;
  bytes::ByteReader r(b);
  return SectionEntry(r);
}

TEST(SectionEntryBits, ExternalSectionsAndTheirFileOptions) {
  struct Case {
    EntryBytes in;
    bool external, hasFile, prints, exports;
  };
  // State 7 makes an entry external, and 0x20 in the marks says it has a file. An option needs
  // that file and its bit in both flag bytes, 0x10 for printing and 0x08 for export. The row with
  // marks 0x48 sets other marks but not 0x20, so its options count for nothing. The row with state
  // 6 shows that the file readings do not look at the state.
  const Case cases[] = {
      {{"nothing set"}, false, false, false, false},
      {{"external, no file", 7}, true, false, false, false},
      {{"superseded is not external", 6, 0x20, 0, 0, 0x10, 0x10}, false, true, true, false},
      {{"file that prints", 7, 0x20, 0, 0, 0x10, 0x10}, true, true, true, false},
      {{"file that an export takes", 7, 0x20, 0, 0, 0x08, 0x08}, true, true, false, true},
      {{"both options", 7, 0x20, 0, 0, 0x18, 0x18}, true, true, true, true},
      {{"options given but not set", 7, 0x20, 0, 0, 0x18, 0x00}, true, true, false, false},
      {{"values without the bits given", 7, 0x20, 0, 0, 0x00, 0x18}, true, true, false, false},
      {{"options set without a file", 7, 0x48, 0, 0, 0x18, 0x18}, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.name);
    const SectionEntry e = readEntry(c.in);
    EXPECT_EQ(e.isExternal(), c.external);
    EXPECT_EQ(e.desc.hasExternalFile(), c.hasFile);
    EXPECT_EQ(e.desc.externalFilePrints(), c.prints);
    EXPECT_EQ(e.desc.externalFileExports(), c.exports);
  }
}

TEST(SectionEntryBits, MarksLanguageAndSuffixes) {
  struct Case {
    EntryBytes in;
    bool listOfContents, languageGiven, givenFrench, french;
    bool first, second;
    int firstValue, secondValue;
  };
  // In a suffix byte the top bit says it is present and the low seven hold the value: 0x85 is
  // present with 5, 0xFF present with 127. 0xFB is every mark except 0x04, so it catches a reading
  // that takes a wrong bit. French text needs both 0x80 and 0x01 in the format flags, which is why
  // 0xFE and 0x01 each say no.
  const Case cases[] = {
      {{"nothing set"}, false, false, false, false, false, false, 0, 0},
      {{"list of contents", 4, 0x04}, true, false, false, false, false, false, 0, 0},
      {{"the other marks", 4, 0xFB}, false, false, false, false, false, false, 0, 0},
      {{"language given, English", 4, 0, 0, 0, 0x01, 0x00}, false, true, false, false, false, false, 0, 0},
      {{"language given, French", 4, 0, 0, 0, 0x01, 0x01}, false, true, true, false, false, false, 0, 0},
      {{"French value, language not given", 4, 0, 0, 0, 0x00, 0x01}, false, false, true, false, false, false, 0, 0},
      {{"French text in a set format", 4, 0, 0, 0, 0, 0, 0x81}, false, false, false, true, false, false, 0, 0},
      {{"French switch, format not set", 4, 0, 0, 0, 0, 0, 0x01}, false, false, false, false, false, false, 0, 0},
      {{"set format, English", 4, 0, 0, 0, 0, 0, 0xFE}, false, false, false, false, false, false, 0, 0},
      {{"first suffix", 4, 0, 0x85}, false, false, false, false, true, false, 5, 0},
      {{"both suffixes", 4, 0, 0x8C, 0xFF}, false, false, false, false, true, true, 12, 127},
      {{"values without their present bits", 4, 0, 0x05, 0x07}, false, false, false, false, false, false, 5, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.name);
    const SectionEntry e = readEntry(c.in);
    EXPECT_EQ(e.isListOfContents(), c.listOfContents);
    EXPECT_EQ(e.desc.languageGiven(), c.languageGiven);
    // This reading takes the value bit alone and says yes even when no language was given, so
    // callers must ask languageGiven first.
    EXPECT_EQ(e.desc.givenLanguageFrench(), c.givenFrench);
    EXPECT_EQ(e.isFrench(), c.french);
    EXPECT_EQ(e.desc.hasFirstSuffix(), c.first);
    EXPECT_EQ(e.desc.hasSecondSuffix(), c.second);
    // The value comes back even without the present bit, as 0x05 gives 5 while hasFirstSuffix says
    // no. Zero therefore cannot stand for a missing suffix.
    EXPECT_EQ(e.desc.firstSuffix(), c.firstValue);
    EXPECT_EQ(e.desc.secondSuffix(), c.secondValue);
  }
}

}  // namespace
}  // namespace zeq
