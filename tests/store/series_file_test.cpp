// The series file a series print hands the section editor: its bytes, a text whose write
// fails, and the reader's refusals of tables that point outside the file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file.hpp"
#include "store/series_file.hpp"

namespace zeq::series {
namespace {

// Takes unsigned values so that the tables below can be written as plain numbers and characters.
// Each value is cut to its low byte.
std::vector<std::uint8_t> bytesOf(std::initializer_list<unsigned> values) {
  std::vector<std::uint8_t> out;
  for (unsigned v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Adds the characters alone, with no terminator and no length, as the texts stand in the file.
void append(std::vector<std::uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

TEST(SeriesFile, ThreeSectionsWithTheSecondEmptyWriteTheGoldenBytes) {
  files::MemoryFile file;
  SeriesFileWriter w(file);
  ASSERT_EQ(w.begin(3), 0);
  EXPECT_TRUE(w.add(1, "ab"));
  // An empty text gives false, like a failed one, but the series goes on: its entry stays 0 and
  // the next text takes the next free offset.
  EXPECT_FALSE(w.add(2, ""));
  EXPECT_TRUE(w.add(3, "xyz"));
  // A count of four bytes, low byte first, then four bytes for each entry. The texts start at 4 +
  // 3 * 4 = 16, and "ab" is two bytes long, so entry 3 points at 18.
  std::vector<std::uint8_t> golden =
      bytesOf({3, 0, 0, 0, /* entry 1 */ 16, 0, 0, 0, /* entry 2 */ 0, 0, 0, 0, /* entry 3 */ 18, 0, 0, 0});
  append(golden, "abxyz");
  EXPECT_EQ(file.data(), golden);

  const auto read = readSeriesFile(file.data());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0], std::optional<std::string>("ab"));
  EXPECT_FALSE((*read)[1]);
  EXPECT_EQ((*read)[2], std::optional<std::string>("xyz"));
  // Counts the texts that are there, from 1, and not the entries: text 2 is "xyz" from entry 3.
  // With two texts present, 3 finds nothing, and neither does 0.
  EXPECT_EQ(nthSeriesText(*read, 2), std::optional<std::string>("xyz"));
  EXPECT_FALSE(nthSeriesText(*read, 3));
  EXPECT_FALSE(nthSeriesText(*read, 0));
}

TEST(SeriesFile, AFailedAppendLeavesNoStrayBytesAndTheNextTextAtItsOffset) {
  files::MemoryFile file;
  SeriesFileWriter w(file);
  ASSERT_EQ(w.begin(3), 0);
  ASSERT_TRUE(w.add(1, "first"));
  // Three of the six bytes of "second" still go in before the write fails, so the writer has a
  // part of a text to get rid of.
  file.failWritesAfter(3);  // the second text is cut short
  EXPECT_FALSE(w.add(2, "second"));
  file.failWritesAfter(UINT64_MAX);
  ASSERT_TRUE(w.add(3, "third"));

  // Entry 3 points at 16 + 5 = 21, right behind "first", as if the second text had never been
  // started.
  std::vector<std::uint8_t> golden = bytesOf({3, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 21, 0, 0, 0});
  append(golden, "firstthird");
  EXPECT_EQ(file.data(), golden);
  const auto read = readSeriesFile(file.data());
  ASSERT_TRUE(read);
  EXPECT_FALSE((*read)[1]);
  EXPECT_EQ((*read)[2], std::optional<std::string>("third"));
}

TEST(SeriesFile, AFailedEntryWriteDropsItsText) {
  files::MemoryFile file;
  SeriesFileWriter w(file);
  ASSERT_EQ(w.begin(2), 0);
  // The four bytes of "text" fit, and then two of the four bytes of its entry. Those two would
  // already hold the offset 12.
  file.failWritesAfter(4 + 2);  // the text goes in, its entry does not
  EXPECT_FALSE(w.add(1, "text"));
  file.failWritesAfter(UINT64_MAX);
  ASSERT_TRUE(w.add(2, "next"));
  // Entry 1 has to be 0 again, and "next" takes the place of the dropped text at 4 + 2 * 4 = 12.
  // With a 12 left in entry 1, both entries would claim the same text.
  std::vector<std::uint8_t> golden = bytesOf({2, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0});
  append(golden, "next");
  EXPECT_EQ(file.data(), golden);
}

TEST(SeriesFile, TablesPointingOutsideTheFileAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // Each row breaks one rule. A count of 100 needs 400 bytes of entries where 4 follow. The huge
  // count gives a table of 4 + 4 * 4294967295 bytes, which wraps to 0 in 32 bits. Offset 4 lies
  // inside a table that ends at 12, and 13 followed by 12 would give the first text a negative
  // length.
  const Case refused[] = {
      {"empty", {}},
      {"short count", bytesOf({1, 0})},
      {"count past the end", bytesOf({100, 0, 0, 0, 0, 0, 0, 0})},
      {"huge count", bytesOf({255, 255, 255, 255})},
      {"offset past the end", bytesOf({1, 0, 0, 0, 99, 0, 0, 0, 'a'})},
      {"offset inside the table", bytesOf({2, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 'a'})},
      {"offsets going back", bytesOf({2, 0, 0, 0, 13, 0, 0, 0, 12, 0, 0, 0, 'a', 'b'})},
  };
  for (const Case& c : refused) EXPECT_FALSE(readSeriesFile(c.bytes)) << c.name;
  // A table without texts is a series of nothing.
  const auto none = readSeriesFile(bytesOf({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The result is there but holds no text, which a caller must keep apart from a refused file.
  ASSERT_TRUE(none);
  EXPECT_FALSE(nthSeriesText(*none, 1));
}

}  // namespace
}  // namespace zeq::series
