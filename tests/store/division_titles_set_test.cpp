// The record set over [Titles] and where the database lives: the shipped file, and the
// per-user copy made for the first change.

#include "store/division_titles_set.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "tests/store/division_titles_fixture.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using testing::makeDivisionTitlesDatabase;
using testing_support::readFile;
using testing_support::ScratchDir;

// Blanks and one sign are passed over, then digits are read up to the first character that is
// none: "1.0e+20" stops at the dot and gives 1, while "x2" and "-" have no digits to read and give
// 0. Numbers beyond the range of int are held at INT_MAX or INT_MIN, where atoi itself leaves the
// result undefined.
TEST(DivisionSetCatalog, TheCatalogIsReadAsAtoiReadsItWithoutOverflow) {
  // clang-format off
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"1", 1},       {"2", 2},        {" 2", 2},       {"\t\n 1", 1},  {"+2", 2},
      {"-1", -1},     {"2x", 2},       {"1.9", 1},      {"1.0e+20", 1}, {"x2", 0},
      {"", 0},        {"-", 0},        {"007", 7},      {"2147483647", INT_MAX},
      {"99999999999999999999", INT_MAX}, {"-2147483648", INT_MIN}, {"-99999999999999999999", INT_MIN},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CDAODivisionSet::catalogNumber(c.text), c.value);
  }
}

class DivisionSetTest : public ::testing::Test {
 protected:
  // Declared first because members are built in declaration order: the paths below are made from
  // it, and `files` from the paths.
  ScratchDir dir;
  std::string shipped = dir / "program/DivnTitl.mdb";
  // A path only: SetUp makes neither this file nor its folders, so each test starts with the
  // shipped database alone.
  std::string copy = dir / "data/VXO/ZEQ-Edit Varnel/DivnTitl.mdb";
  DivisionTitlesFiles files{shipped, copy};

  void SetUp() override {
    // SQLite creates a missing file but not a missing folder.
    fs::create_directories(dir / "program");
    makeDivisionTitlesDatabase(shipped, {{"1", "01", "General Requirements", "Exigences générales"},
                                         {"2", "03", "Concrete", "Béton"}});
  }
};

TEST_F(DivisionSetTest, ReadsTheFiveFieldsByNameAndPositionInWindows1252) {
  CDAODivisionSet set(files);
  EXPECT_EQ(set.databasePath(), shipped);
  std::string reason;
  ASSERT_TRUE(set.open(&reason)) << reason;
  EXPECT_FALSE(set.isUpdatable());
  EXPECT_EQ(set.recordCount(), 2);
  EXPECT_EQ(set.catalog(), 1);
  EXPECT_EQ(set.division, "01");
  EXPECT_EQ(set.eTitle, "General Requirements");
  // The file holds "é" as two UTF-8 bytes and the set gives it as one Windows-1252 byte, so the
  // expected text is converted before it is compared.
  EXPECT_EQ(set.fTitle, codepage::utf8ToCp1252("Exigences générales"));
  EXPECT_EQ(set.records().text(CDAODivisionSet::kFrenchTitleField), set.fTitle);
  set.moveNext();
  EXPECT_EQ(set.catalog(), 2);
  EXPECT_EQ(set.records().text(CDAODivisionSet::kDivisionField), "03");
  set.moveNext();
  EXPECT_TRUE(set.isEOF());
  // Past the last row the field is emptied; it does not keep the "03" of the row before.
  EXPECT_EQ(set.division, "");
  EXPECT_EQ(CDAODivisionSet::GetDefaultSQL(), "Titles");
}

TEST_F(DivisionSetTest, TheDefaultDatabaseIsTheUsersCopyOnceThereIsOne) {
  EXPECT_EQ(CDAODivisionSet::GetDefaultDBName(files), shipped);
  EXPECT_EQ(CDAODivisionSet::GetDefaultDBName({shipped, ""}), shipped) << "no data home";
  fs::create_directories(copy);  // a folder of that name is no copy
  EXPECT_EQ(CDAODivisionSet::GetDefaultDBName(files), shipped);
  // Left in place, the folder would make makeUserCopy fail with -48, as the test of failures below
  // shows.
  fs::remove(copy);
  ASSERT_EQ(makeUserCopy(files), 0);
  EXPECT_EQ(CDAODivisionSet::GetDefaultDBName(files), copy);
  EXPECT_EQ(CDAODivisionSet(files).databasePath(), copy);
}

TEST_F(DivisionSetTest, TheFirstCopyIsTheShippedFileByteForByteAndTheShippedFileIsOnlyRead) {
  const std::string before = readFile(shipped);
  struct stat shippedBefore{};
  ASSERT_EQ(::stat(shipped.c_str(), &shippedBefore), 0);
  // The copy must not end up with this mode: the UPDATE made on it further down would fail on a
  // write-protected file.
  ASSERT_EQ(::chmod(shipped.c_str(), 0444), 0);  // as an installed program's folder gives it

  std::string reason;
  ASSERT_EQ(makeUserCopy(files, &reason), 0) << reason;
  EXPECT_EQ(readFile(copy), before);
  // Only the copy is in its folder: the temporary file went into it.
  EXPECT_EQ(fs::path(copy).parent_path(), fs::path(dir / "data/VXO/ZEQ-Edit Varnel"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::path(copy).parent_path())) names.push_back(e.path().filename());
  // The whole listing is compared, so a temporary file left beside the copy fails the test.
  EXPECT_EQ(names, std::vector<std::string>{"DivnTitl.mdb"});

  // A copy that is there is the user's: kept as it is.
  testing::changeDatabase(copy, "UPDATE [Titles] SET [ETitle] = 'Mine' WHERE rowid = 1;");
  // Read after the UPDATE, so that a second makeUserCopy laying the shipped file over the copy
  // would show even if it returned 0.
  const std::string mine = readFile(copy);
  ASSERT_EQ(makeUserCopy(files), 0);
  EXPECT_EQ(readFile(copy), mine);

  struct stat shippedAfter{};
  ASSERT_EQ(::stat(shipped.c_str(), &shippedAfter), 0);
  EXPECT_EQ(readFile(shipped), before);
  // Writing the same bytes into the shipped file again would pass the comparison of contents; the
  // modification time, down to the nanosecond, catches that too.
  EXPECT_EQ(shippedAfter.st_mtim.tv_sec, shippedBefore.st_mtim.tv_sec);
  EXPECT_EQ(shippedAfter.st_mtim.tv_nsec, shippedBefore.st_mtim.tv_nsec);
  ::chmod(shipped.c_str(), 0644);
}

TEST_F(DivisionSetTest, ACopyThatCannotBeMadeGivesACodeAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    DivisionTitlesFiles files;
    std::function<void()> before;
    int rc;
    const char* reason;
  } cases[] = {
      {"no data home", {shipped, ""}, [] {}, -49, "no per-user data folder"},
      {"no shipped file", {dir / "program/Missing.mdb", copy}, [] {}, -40, "Missing.mdb"},
      {"a folder in the way", {shipped, copy}, [&] { fs::create_directories(copy); }, -48, "is not a file"},
      {"a file where the folder goes",
       {shipped, dir / "blocked/VXO/DivnTitl.mdb"},
       [&] { testing_support::writeFile(dir / "blocked", "x"); },
       -49,
       "cannot be made"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    std::string reason;
    EXPECT_EQ(makeUserCopy(c.files, &reason), c.rc);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    // With an empty userCopy there is no folder to look in, and under "blocked" there is none
    // either, a file being in its place. Where the folder exists, the one entry allowed is the
    // copy's own path, which in the third case is the directory put in the way.
    if (!c.files.userCopy.empty() && fs::is_directory(fs::path(c.files.userCopy).parent_path())) {
      for (const auto& e : fs::directory_iterator(fs::path(c.files.userCopy).parent_path()))
        EXPECT_EQ(e.path().string(), c.files.userCopy) << "a file left behind";
    }
    // The cases share one scratch folder, so what a case made under "data" goes before the next
    // one starts.
    std::error_code ec;
    fs::remove_all(dir / "data", ec);
  }
}

TEST_F(DivisionSetTest, OpenForUpdateWritesTheOpenedFile) {
  ASSERT_EQ(makeUserCopy(files), 0);
  // The copy has to exist before this line: without it the set would be on the shipped file.
  CDAODivisionSet set(files);
  std::string reason;
  ASSERT_TRUE(set.openForUpdate(&reason)) << reason;
  EXPECT_TRUE(set.isUpdatable());
  // The rows were inserted without a rowid, so in the new table they are 1 and 2, and this one is
  // "Concrete".
  ASSERT_TRUE(set.moveToRowid(2));
  ASSERT_TRUE(set.records().edit());
  // The set takes Windows-1252 while storedDivisionRows reads the UTF-8 in the file, so the check
  // below covers the conversion made on writing.
  ASSERT_TRUE(set.records().setText(CDAODivisionSet::kFrenchTitleField, codepage::utf8ToCp1252("Béton coulé")));
  ASSERT_TRUE(set.records().update()) << set.records().error().text;
  EXPECT_EQ(
      testing::storedDivisionRows(copy),
      (std::vector<std::string>{"1|1|01|General Requirements|Exigences générales", "2|2|03|Concrete|Béton coulé"}));
  EXPECT_EQ(testing::storedDivisionRows(shipped).back(), "2|2|03|Concrete|Béton");
}

}  // namespace
}  // namespace zeq
