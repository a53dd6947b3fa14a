/*
 * Checks the 672-byte project header as an image: default values, a parse and write round trip,
 * the title cut, and the check that accepts or refuses a file. The expected images come from
 * goldenHeader; tests compare whole byte vectors or plant a changed byte in a fresh copy. The
 * header check runs on in-memory files, so a failing read can be staged without a disk.
 */
#include <gtest/gtest.h>

#include "store/project_store.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq {
namespace {

using testing::goldenHeader;

TEST(ProjectHeaderTest, DefaultImageIsByteExact) {
  ProjectHeader h = ProjectHeader::defaults(0, 0, 0);
  auto b = h.toBytes();
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()), goldenHeader());
}

TEST(ProjectHeaderTest, KeepsEveryByteOfAForeignHeader) {
  // Reserved and unknown fields are kept and written as given.
  std::vector<std::uint8_t> b = goldenHeader("Other writer");
  // A non-zero filler: if parsing dropped one of these bytes and writing put zero back, the
  // whole-image comparison below would fail.
  for (std::size_t i : {94u, 95u, 260u, 300u, 419u, 420u, 444u, 471u, 481u, 492u, 515u, 580u, 600u, 667u}) b[i] = 0xA5;
  b[8] = 6;   // installer kind
  b[12] = 1;  // French
  b[97] = 2;
  auto h = ProjectHeader::fromBytes(std::span<const std::uint8_t, 672>(b.data(), 672));
  EXPECT_EQ(h.kind, 6);
  EXPECT_EQ(h.language, 1);
  EXPECT_EQ(h.title.view(), "Other writer");
  auto out = h.toBytes();
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), b);
}

TEST(ProjectHeaderTest, TitleIsCutAtEightyCharacters) {
  ProjectHeader h = ProjectHeader::defaults(0, 0, 0);
  h.setTitle(std::string(100, 'x'));
  EXPECT_EQ(h.title.view(), std::string(80, 'x'));
  EXPECT_EQ(h.toBytes()[93], 0);
}

TEST(CheckProjectHeaderTest, Cases) {
  struct Case {
    const char* what;
    std::size_t at;  // 672 = leave the image as it is
    std::uint8_t value;
    int expected;
  } cases[] = {
      {"default image", 672, 0, 0},
      {"version 1, any sub-version", 4, 1, 0},
      {"version 0", 4, 0, 0},
      {"version 3 is newer", 4, 3, rc::kNewerVersion},
      {"sub-version not checked", 5, 9, 0},
      {"wrong trailer with right magic", 669, 'X', rc::kBadMagic},
      {"wrong trailer byte", 668, 0x12, rc::kBadMagic},
      {"wrong magic", 1, 'Y', rc::kBadMagic},
      {"wrong magic byte", 3, 0x12, rc::kBadMagic},
      {"length not 672", 6, 0xA1, rc::kBadMagic},
  };
  // Every row starts from a fresh golden image, so one row's fault can't leak into the next. In
  // the last row the low byte of the length goes from 0xA0 to 0xA1, which turns 672 into 673.
  for (const auto& c : cases) {
    auto b = goldenHeader();
    if (c.at < 672) b[c.at] = c.value;
    files::MemoryFile f(b);
    std::array<std::uint8_t, 672> buffer{};
    EXPECT_EQ(ZEQPIO::checkProjectHeader(f, &buffer), c.expected) << c.what;
    // The buffer must hold the file's bytes even when the check refuses them.
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), b) << c.what;
  }
}

TEST(CheckProjectHeaderTest, ShortAndUnreadableFiles) {
  files::MemoryFile shortFile(std::vector<std::uint8_t>(500, 0));
  EXPECT_EQ(ZEQPIO::checkProjectHeader(shortFile, nullptr), rc::kShortRead);
  files::MemoryFile broken(goldenHeader());
  broken.failReads(true);
  EXPECT_EQ(ZEQPIO::checkProjectHeader(broken, nullptr), rc::kReadFailed);
}

}  // namespace
}  // namespace zeq
