#include "ui/file_prompts.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;

class FilePrompts : public ::testing::Test {
 protected:
  FilePrompts() {
    fs::create_directories(dir / "docs/Projects/Tower");
    fs::create_directories(dir / "home");
    fs::create_directories(dir / "elsewhere");
    folders = {dir / "docs", dir / "home"};
  }
  testing_support::ScratchDir dir{"zeq-prompts"};
  PromptFolders folders;
};

TEST_F(FilePrompts, TheStartingNameGivesAFolderOfThisSystemAndANameOrPattern) {
  const std::string filter = "Projects (*.spp)|*.spp";
  struct Case {
    std::string name;
    std::string folder;  // below the test's folder
    std::string fileName;
  };
  const Case cases[] = {
      // A bare drive is the documents folder.
      {"C:\\*.spp", "docs", ""},
      {"C:*.spp", "docs", ""},
      {"c:\\", "docs", ""},
      // A stored folder is looked up below it, in any case.
      {"C:\\projects\\TOWER\\*.spp", "docs/Projects/Tower", ""},
      {".\\Projects\\*.spp", "docs/Projects", ""},
      {"Projects/Tower/Office.spp", "docs/Projects/Tower", "Office.spp"},
      // One that is not there, or would leave it, falls back on the documents folder.
      {"D:\\Nowhere\\*.spp", "docs", ""},
      {"C:\\..\\elsewhere\\*.spp", "docs", ""},
      // A folder of this system is taken as it is, when it is there.
      {dir / "elsewhere/*.spp", "elsewhere", ""},
      {dir / "elsewhere/Office.spp", "elsewhere", "Office.spp"},
      {dir / "gone/*.spp", "docs", ""},
      // A remembered folder that was never set.
      {"*.spp", "docs", ""},
      {"", "docs", ""},
  };
  for (const Case& c : cases) {
    const PromptStart start = splitStartingName(c.name, filter, folders);
    EXPECT_EQ(start.folder, dir / c.folder) << c.name;
    EXPECT_EQ(start.fileName, c.fileName) << c.name;
  }
  EXPECT_EQ(splitStartingName("/*.spp", filter, folders).folder, "/");
}

TEST_F(FilePrompts, WithoutADocumentsFolderTheHomeFolderIsTheFallback) {
  for (const std::string& documents : {std::string(), dir / "missing"}) {
    folders.documents = documents;
    EXPECT_EQ(splitStartingName("C:\\*.spp", "", folders).folder, dir / "home") << documents;
    EXPECT_EQ(splitStartingName("C:\\Projects\\*.spp", "", folders).folder, dir / "home") << documents;
  }
  folders.home = dir / "missing";
  EXPECT_EQ(splitStartingName("C:\\*.spp", "", folders).folder, "");
}

TEST_F(FilePrompts, ThePatternPicksTheFilterEntryThatListsIt) {
  const std::string filter =
      "ZEQ Structured Files (*.sgm)|*.sgm|Master/Section Files (*.mas, *.doc)|*.mas;*.doc|All Files (*.*)|*.*";
  const std::pair<std::string, int> cases[] = {
      {"C:\\*.sgm", 0}, {"C:\\*.mas;*.doc", 1}, {"C:\\*.DOC", 1}, {"C:\\*.*", 2}, {"C:\\*.txt", 0}, {"C:\\a.doc", 0},
  };
  for (const auto& [name, index] : cases)
    EXPECT_EQ(splitStartingName(name, filter, folders).filterIndex, index) << name;
}

TEST_F(FilePrompts, ARememberedFolderAndAPatternMakeOneStartingName) {
  EXPECT_EQ(startingName("/home/u/", "*.spp"), "/home/u/*.spp");
  EXPECT_EQ(startingName("/home/u", "*.spp"), "/home/u/*.spp");
  EXPECT_EQ(startingName("C:\\", "*.mas;*.doc"), "C:\\*.mas;*.doc");
  EXPECT_EQ(startingName("", "*.prj"), "*.prj");
}

}  // namespace
}  // namespace zeq::ui
