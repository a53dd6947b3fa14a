// The recovery file of a section's unsaved text: what it holds comes back byte for byte,
// a damaged or foreign file is refused, a file of another key is no match, the section's
// key is taken from the name the program pokes, and a removal that asks for one text
// leaves any other.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/files/temp_folder.hpp"
#include "store/recovery_file.hpp"

namespace zeq {
namespace {

using namespace std::string_literals;

class RecoveryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(recoveryFolder(folder), 0);
    path = recoveryPath(folder, project, section);
    removeRecovery(path);
  }
  void TearDown() override { removeRecovery(path); }

  std::string folder, path;
  // The private folder is shared with every other test process of the run: a key of this
  // process's own keeps their files apart.
  const std::string project = "/home/writer/projects/Hospital Wing " + std::to_string(::getpid()) + ".spp";
  const std::string section = "01 23 45";
};

TEST_F(RecoveryFile, WhatIsWrittenIsReadBackByteForByte) {
  // Code page 437 bytes, NULs, CR LF pairs and attribute lines, as a save gives them.
  const Recovery cases[] = {
      {project, section, 1'800'000'000, "\x01\x30\x30\x30\r\n\x02PART 1 - GENERAL\r\n\x11 **__\r\n"s},
      {project, section, 0, ""},
      {project, section, 42, "\x82t\xe9\0\xff\xb0 end"s},
  };
  for (const Recovery& r : cases) {
    std::string error;
    ASSERT_TRUE(writeRecovery(path, r, error)) << error;
    struct stat st{};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const auto back = readRecovery(path, project, section, error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, r);
  }
}

TEST_F(RecoveryFile, AnotherKeyIsNoMatchAndEachKeyHasItsOwnFile) {
  std::string error;
  ASSERT_TRUE(writeRecovery(path, {project, section, 1, "text"}, error)) << error;
  EXPECT_FALSE(readRecovery(path, project, "01 23 46", error).has_value());
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_FALSE(readRecovery(path, "/other.spp", section, error).has_value());
  EXPECT_NE(recoveryPath(folder, project, "01 23 46"), path);
  EXPECT_NE(recoveryPath(folder, "/other.spp", section), path);
  // The key's parts cannot run into one another.
  EXPECT_NE(recoveryPath(folder, "ab", "c"), recoveryPath(folder, "a", "bc"));
}

TEST_F(RecoveryFile, NoFileIsNothingToOfferAndSaysNothing) {
  std::string error = "stale";
  EXPECT_FALSE(readRecovery(path, project, section, error).has_value());
  EXPECT_TRUE(error.empty());
}

TEST_F(RecoveryFile, DamagedBytesAreRefused) {
  const std::string good = encodeRecovery({project, section, 7, "the text"});
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"another magic", "ZEQRCV2" + good.substr(7)},
      {"cut in the time", good.substr(0, 12)},
      {"cut in the text", good.substr(0, good.size() - 1)},
      {"bytes after the text", good + "x"},
      {"a length past the end", good.substr(0, 16) + "\xff\xff\xff\x7f"s + good.substr(20)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(decodeRecovery(c.bytes, error).has_value()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::string error;
  EXPECT_TRUE(decodeRecovery(good, error).has_value()) << error;
}

TEST_F(RecoveryFile, ALinkAtTheNameIsNeitherReadNorFollowedByTheWrite) {
  std::string target;
  ASSERT_EQ(files::tempFolderPath(target), 0);
  target += "recovery-link-target";
  std::string error;
  ASSERT_TRUE(writeRecovery(target, {project, section, 1, "elsewhere"}, error)) << error;
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  EXPECT_FALSE(readRecovery(path, project, section, error).has_value());
  EXPECT_FALSE(error.empty());
  // A write replaces the link itself; the file it pointed at stays as it was.
  ASSERT_TRUE(writeRecovery(path, {project, section, 2, "here"}, error)) << error;
  struct stat st{};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  const auto old = readRecovery(target, project, section, error);
  ASSERT_TRUE(old.has_value()) << error;
  EXPECT_EQ(old->text, "elsewhere");
  ::unlink(target.c_str());
}

TEST(RecoverySection, IsTheNamesLeadingNumberElseTheTopic) {
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"09 91 00 Painting", "09 91 00"},
      {"  01 23 45   Summary", "01 23 45"},
      {"033000", "033000"},
      {"033000.mas", "033000"},
      {"Painting 09 91 00", "0001044A"},
      {"", "0001044A"},
      {"   ", "0001044A"},
      {"\x8e" "01 Caf\x82", "0001044A"},
  };
  for (const Case& c : cases) EXPECT_EQ(recoverySection(c.name, "0001044A"), c.expected) << c.name;
}

TEST_F(RecoveryFile, ARemovalForOneTextLeavesAnyOther) {
  struct Case {
    const char* what;
    std::string held;  // what the file holds
    std::string asked;
    bool removed;
  };
  const Case cases[] = {
      {"the text asked for", "saved text", "saved text", true},
      {"newer typing", "saved text and newer typing", "saved text", false},
      {"an empty text", "", "", true},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(writeRecovery(path, {project, section, 5, c.held}, error)) << error;
    EXPECT_EQ(removeRecoveryHolding(path, project, section, c.asked), c.removed) << c.what;
    const auto left = readRecovery(path, project, section, error);
    EXPECT_EQ(left.has_value(), !c.removed) << c.what;
    if (left) {
      EXPECT_EQ(left->text, c.held) << c.what;
    }
  }
  // Another key at the name (a file of another project): not the one asked for.
  std::string error;
  ASSERT_TRUE(writeRecovery(path, {"/other.spp", section, 5, "saved text"}, error)) << error;
  EXPECT_FALSE(removeRecoveryHolding(path, project, section, "saved text"));
  EXPECT_TRUE(readRecovery(path, "/other.spp", section, error).has_value());
  // No file: nothing to do.
  removeRecovery(path);
  EXPECT_FALSE(removeRecoveryHolding(path, project, section, "saved text"));
  // Nothing of it is left aside in the folder.
  const std::string name = std::filesystem::path(path).filename().string();
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_NE(e.path().filename().string().rfind(name, 0), 0u) << e.path();
}

}  // namespace
}  // namespace zeq
