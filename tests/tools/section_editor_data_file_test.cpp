// The checked-out section's data file is opened only when it is the run's own: a plain
// file of ours in the private folder, with no other name, held by no other editor.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/temp_folder.hpp"
#include "tools/section_editor/data_file.hpp"

namespace zeq::section_editor {
namespace {

class DataFileOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(files::tempFolderPath(folder), 0);
    // The private folder is shared with the run's other test processes.
    const std::string tag = std::to_string(::getpid());
    own = folder + "datafile-" + tag + ".tmp";
    link = folder + "datafile-link-" + tag + ".tmp";
    hard = folder + "datafile-hard-" + tag + ".tmp";
    outside = std::filesystem::temp_directory_path().string() + "/zeq-datafile-outside-" + tag + ".tmp";
    for (const std::string* p : {&own, &outside}) std::ofstream(*p, std::ios::binary) << "\x02PART 1 - GENERAL\r\n";
  }
  void TearDown() override {
    for (const std::string* p : {&own, &link, &hard, &outside}) ::unlink(p->c_str());
  }

  std::string folder, own, link, hard, outside;
};

TEST_F(DataFileOpen, OnlyTheRunsOwnFileIsOpened) {
  ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
  // A second name inside the folder for a file that lies outside it.
  ASSERT_EQ(::link(outside.c_str(), hard.c_str()), 0) << std::strerror(errno);
  struct Case {
    const char* what;
    std::string path;
    const char* says;  // empty: opens
  };
  const Case cases[] = {
      {"its own file", own, ""},
      {"a symbolic link", link, "symbolic link"},
      {"a hard link to a file outside", hard, "hard links"},
      {"a file outside the folder", outside, "private temporary folder"},
  };
  for (const Case& c : cases) {
    DataFile file;
    std::string error;
    const bool opened = file.open(c.path, error);
    if (*c.says == '\0') {
      EXPECT_TRUE(opened) << c.what << ": " << error;
      std::string bytes;
      ASSERT_TRUE(file.read(bytes, error)) << error;
      EXPECT_EQ(bytes, "\x02PART 1 - GENERAL\r\n");
    } else {
      EXPECT_FALSE(opened) << c.what;
      EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
      EXPECT_FALSE(file.isOpen()) << c.what;
    }
  }
  // Nothing was written through the refused names.
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\x02PART 1 - GENERAL\r\n");
}

TEST_F(DataFileOpen, ASecondEditorIsRefusedWhileTheFirstHoldsTheFile) {
  DataFile first, second;
  std::string error;
  ASSERT_TRUE(first.open(own, error)) << error;
  EXPECT_FALSE(second.open(own, error));
  EXPECT_NE(error.find("another editor"), std::string::npos) << error;
  first.close();
  EXPECT_TRUE(second.open(own, error)) << error;
}

}  // namespace
}  // namespace zeq::section_editor
