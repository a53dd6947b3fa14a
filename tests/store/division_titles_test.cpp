// The division title cache over databases made by the test: loading in a language, the
// look-ups, the bounds of its fields, and databases that cannot be read.

#include "store/division_titles.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/trace/trace.hpp"
#include "tests/store/division_titles_fixture.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

using testing::DivisionRow;
using testing::KeptNotices;
using testing::makeDivisionTitlesDatabase;
using testing_support::ScratchDir;

// Literals here are UTF-8 and the cache works in Windows-1252, so expected texts with accents pass
// through this first.
std::string ansi(const std::string& utf8) { return codepage::utf8ToCp1252(utf8); }
// The way back, so that the look-up table can be written in UTF-8 and a failed comparison prints
// readable text.
std::string utf8(const std::string& ansi) { return codepage::cp1252ToUtf8(ansi); }

// Catalogs 1 and 2 interleaved, a number twice in catalog 2, accented titles.
const std::vector<DivisionRow> kRows = {
    {"2", "03", "Concrete", "Béton"},
    {"1", "03", "Concrete (old)", "Béton (ancien)"},
    {"2", "04", "Masonry", "Maçonnerie"},
    {"1", "PB", "Lettered divisions", "Divisions à lettre"},
    {"2", "03", "Concrete again", "Béton encore"},
    {"2", "09", "Œuvres finies", "Œuvres finies"},
    {"1", "16", "Electrical", "Électricité"},
    {"2", "99", "Haÿ works", "Travaux d’Haÿ"},
};

class DivisionTitlesTest : public ::testing::Test {
 protected:
  // The body runs after the members are initialised, so `path` is set here although it is declared
  // further down.
  DivisionTitlesTest() { makeDivisionTitlesDatabase(path, kRows); }
  // Takes `path` as it is at the call: a test that assigns another path first gets a cache over
  // that database. The empty user copy leaves the file at `path` as the one to read.
  DivisionTitles cache() { return DivisionTitles(DivisionTitlesFiles{path, {}}, &notices); }

  ScratchDir dir;
  std::string path = dir / "DivnTitl.mdb";
  KeptNotices notices;
};

TEST_F(DivisionTitlesTest, ANewCacheHoldsNothingAndChoosesNoCatalog) {
  DivisionTitles titles;
  // Valid catalogs are 0 and 1, so -1 stands for none chosen; for the language below it stands for
  // none loaded.
  EXPECT_EQ(titles.currentCatalog, -1);
  EXPECT_EQ(titles.loadedLanguage, -1);
  EXPECT_EQ(titles.catalogRowCounts[0], 0);
  EXPECT_EQ(titles.catalogRowCounts[1], 0);
  for (const auto& catalog : titles.divisionNumbers)
    for (const auto& number : catalog) EXPECT_TRUE(number.empty());
  for (const auto& catalog : titles.divisionTitles)
    for (const auto& title : catalog) EXPECT_TRUE(title.empty());
}

// Catalog 1 is index 0 and catalog 2 is index 1. The table mixes the two, and each keeps the order
// of its own rows: rowids 2, 4 and 7 become entries 0 to 2 of the first, rowids 1, 3, 5, 6 and 8
// entries 0 to 4 of the second. The repeated "03" stays as two entries.
TEST_F(DivisionTitlesTest, LoadsEachCatalogInRowOrderInTheLanguageAsked) {
  DivisionTitles titles = cache();
  ASSERT_EQ(titles.load(0), 0);
  EXPECT_EQ(titles.loadedLanguage, 0);
  EXPECT_EQ(titles.currentCatalog, -1) << "the caller chooses the catalog";
  ASSERT_EQ(titles.catalogRowCounts[0], 3);
  ASSERT_EQ(titles.catalogRowCounts[1], 5);
  const char* numbers1[] = {"03", "PB", "16"};
  const char* titles1[] = {"Concrete (old)", "Lettered divisions", "Electrical"};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(titles.divisionNumbers[0][r].view(), numbers1[r]);
    EXPECT_EQ(titles.divisionTitles[0][r].view(), titles1[r]);
  }
  const char* numbers2[] = {"03", "04", "03", "09", "99"};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(titles.divisionNumbers[1][r].view(), numbers2[r]);
  EXPECT_EQ(titles.divisionTitles[1][3].view(), ansi("Œuvres finies"));

  // The French titles take the place of the English ones in the same array, so the cache holds one
  // language at a time.
  ASSERT_EQ(titles.load(1), 0);
  EXPECT_EQ(titles.loadedLanguage, 1);
  EXPECT_EQ(titles.divisionTitles[0][0].view(), ansi("Béton (ancien)"));
  EXPECT_EQ(titles.divisionTitles[1][4].view(), ansi("Travaux d’Haÿ"));
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(DivisionTitlesTest, TheLanguageLoadedIsNotReadAgainAndAnotherOneReloads) {
  DivisionTitles titles = cache();
  ASSERT_EQ(titles.load(0), 0);
  // Also serves as a marker: a real reload sets it back to -1, so finding 1 after a load proves
  // that nothing was read.
  titles.currentCatalog = 1;
  // Changed behind the cache's back: a second English load does not see it.
  testing::changeDatabase(
      path,
      "UPDATE [Titles] SET [ETitle] = 'Cast concrete', [FTitle] = 'Béton coulé' " "WHERE rowid = 1;");
  EXPECT_EQ(titles.load(0), 0);
  EXPECT_EQ(titles.titleOf("03"), "Concrete");
  EXPECT_EQ(titles.currentCatalog, 1) << "nothing was reloaded";

  // French: read anew, and the catalog must be chosen again.
  EXPECT_EQ(titles.load(1), 0);
  // The caller has to choose a catalog after each load that reads the file; until then look-ups
  // give an empty text.
  EXPECT_EQ(titles.currentCatalog, -1);
  titles.currentCatalog = 1;
  EXPECT_EQ(titles.titleOf("03"), ansi("Béton coulé"));
  // Any language other than 0 is French, which is loaded.
  EXPECT_EQ(titles.load(7), 0);
  EXPECT_EQ(titles.load(255), 0);
  // Both calls were answered from the French titles in memory: a reload would have put -1 here.
  EXPECT_EQ(titles.currentCatalog, 1);
  // English was dropped when French was loaded, so this reads the file again and finds the title
  // changed above.
  EXPECT_EQ(titles.load(0), 0);
  EXPECT_EQ(titles.loadedLanguage, 0);
  titles.currentCatalog = 1;
  EXPECT_EQ(titles.titleOf("03"), "Cast concrete");
}

TEST_F(DivisionTitlesTest, LookUps) {
  DivisionTitles unloaded = cache();
  // The catalog is chosen by hand so that the empty answers below come from the missing load and
  // not from a missing choice. A cache that is loaded but has no such number says "Unknown"
  // instead.
  unloaded.currentCatalog = 0;
  EXPECT_EQ(unloaded.titleOf("03"), "") << "nothing loaded";
  EXPECT_EQ(unloaded.upperTitleOf("03"), "");

  DivisionTitles titles = cache();
  ASSERT_EQ(titles.load(1), 0);
  struct Case {
    int catalog;
    std::string number;
    std::string title;  // UTF-8
    // Differs from `title` in more than case: for a number not found titleOf gives "Unknown" and
    // upperTitleOf an empty text. Upper case goes by Windows-1252 letters; "ÿ" is 0xFF and "Ÿ"
    // 0x9F, so the fixed step of 0x20 that fits "é" would give "ß".
    std::string upper;
  } cases[] = {
      {-1, "03", "", ""},  // no catalog chosen: empty, even from titleOf
      {-1, "XX", "", ""},
      {0, "03", "Béton (ancien)", "BÉTON (ANCIEN)"},
      {1, "03", "Béton", "BÉTON"},  // the first of the two rows
      {0, "PB", "Divisions à lettre", "DIVISIONS À LETTRE"},
      {0, "pb", "Unknown", ""},  // byte for byte, case and all
      {0, "04", "Unknown", ""},  // in the other catalog only
      {1, "4", "Unknown", ""},
      {1, "04 ", "Unknown", ""},
      {1, "", "Unknown", ""},
      {1, "09", "Œuvres finies", "ŒUVRES FINIES"},
      {1, "99", "Travaux d’Haÿ", "TRAVAUX D’HAŸ"},
      {0, "16", "Électricité", "ÉLECTRICITÉ"},
      {2, "03", "", ""},  // no such catalog
      {-7, "03", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.catalog) + " " + c.number);
    // The field is public and takes whatever it is given. For 2 and -7 the look-ups must test the
    // range before using it as an index, since the arrays have two catalogs.
    titles.currentCatalog = c.catalog;
    EXPECT_EQ(utf8(titles.titleOf(ansi(c.number))), c.title);
    EXPECT_EQ(utf8(titles.upperTitleOf(ansi(c.number))), c.upper);
  }
}

TEST_F(DivisionTitlesTest, AnEmptyTableAnswersUnknownOnceACatalogIsChosen) {
  makeDivisionTitlesDatabase(dir / "empty.mdb", {});
  DivisionTitles titles(DivisionTitlesFiles{dir / "empty.mdb", {}}, &notices);
  ASSERT_EQ(titles.load(0), 0);
  EXPECT_EQ(titles.catalogRowCounts[0] + titles.catalogRowCounts[1], 0);
  // No catalog is chosen yet, so the text is empty; with one chosen, the same number in the same
  // empty table gives "Unknown".
  EXPECT_EQ(titles.titleOf("01"), "");
  titles.currentCatalog = 0;
  EXPECT_EQ(titles.titleOf("01"), "Unknown");
  EXPECT_EQ(titles.upperTitleOf("01"), "");
}

// The bounds are two characters for a number, 80 for a title and 40 rows for a catalog. A row with
// another catalog, a longer number or no room left is skipped whole; a title that is too long is
// cut and its row kept. In each case load still returns 0.
TEST_F(DivisionTitlesTest, RowsBeyondTheFieldsAreSkippedOrCutWithATraceLine) {
  std::vector<DivisionRow> rows = {
      {"0", "01", "catalog zero", "x"},
      {"3", "01", "catalog three", "x"},
      {"-1", "01", "catalog minus one", "x"},
      {"one", "01", "catalog as a word", "x"},
      {"1", "011", "three-character number", "x"},
      {"1", "01", std::string(81, 'e'), "x"},
      {"1", "02", std::string(255, 'f'), "x"},
      {"2", "", "empty number", "x"},
      {" 2", "03", "blank before the catalog", "x"},
  };
  // Numbers "10" to "50" with titles "row 1" to "row 41", one row more than a catalog can hold
  // even if it were empty.
  for (int i = 0; i < 41; ++i) rows.push_back({"2", std::to_string(10 + i), "row " + std::to_string(i + 1), "x"});
  // Assigns the fixture's `path` on the way, so that cache() below opens this file and not the one
  // the constructor made.
  makeDivisionTitlesDatabase(path = dir / "bounds.mdb", rows);

  trace::Capture trace;
  DivisionTitles titles = cache();
  ASSERT_EQ(titles.load(0), 0);
  // Three rows name catalog 1. The one numbered "011" is left out, not shortened to "01", which
  // would put it ahead of the real "01" in look-ups.
  ASSERT_EQ(titles.catalogRowCounts[0], 2);
  EXPECT_EQ(titles.divisionNumbers[0][0].view(), "01");
  EXPECT_EQ(titles.divisionTitles[0][0].view(), std::string(80, 'e'));
  EXPECT_EQ(titles.divisionTitles[0][1].view(), std::string(80, 'f'));
  // Catalog 2: the empty number, " 2" read as atoi reads it, then 38 of the 41 rows.
  ASSERT_EQ(titles.catalogRowCounts[1], 40);
  // An empty number is within the two characters, so its row is kept and takes a place.
  EXPECT_EQ(titles.divisionNumbers[1][0].view(), "");
  EXPECT_EQ(titles.divisionTitles[1][1].view(), "blank before the catalog");
  EXPECT_EQ(titles.divisionTitles[1][39].view(), "row 38");
  titles.currentCatalog = 1;
  // Two places are taken before the numbered rows, so 38 of them fit: "row 38" has the number 10 +
  // 37 = 47, and "48" is the first left out.
  EXPECT_EQ(titles.titleOf("47"), "row 38");
  EXPECT_EQ(titles.titleOf("48"), "Unknown");

  const std::vector<std::string>& lines = trace.lines();
  // Both texts must be in the same line, so a line from other code that happens to hold the words
  // does not count.
  auto traced = [&](const std::string& words) {
    for (const std::string& l : lines)
      if (l.find("DivisionTitles::load") != std::string::npos && l.find(words) != std::string::npos) return true;
    return false;
  };
  for (const char* words :
       {"catalog \"0\" is neither 1 nor 2", "catalog \"3\"", "catalog \"-1\"", "catalog \"one\"",
        "\"011\" is longer than 2", "cut from 81 to 80", "cut from 255 to 80", "catalog 2 already holds 40 rows"}) {
    SCOPED_TRACE(words);
    EXPECT_TRUE(traced(words));
  }
  EXPECT_TRUE(notices.shown.empty()) << "skipped rows are no failure";
}

// Makes no database of its own: each test decides what stands at `path`, if anything.
class UnreadableDatabaseTest : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string path = dir / "DivnTitl.mdb";
  KeptNotices notices;
};

TEST_F(UnreadableDatabaseTest, GivesACodeAndOneMessageAndLeavesTheCacheUnloaded) {
  struct Case {
    const char* what;
    std::function<void()> make;
    int rc;
    const char* reason;
  } cases[] = {
      {"a missing file", [] {}, DivisionTitles::kDatabaseMissing, "does not exist"},
      {"a text file of that name", [&] { testing_support::writeFile(path, "01\tGeneral Requirements\n"); },
       DivisionTitles::kDatabaseUnusable, "not a SQLite database"},
      {"a Jet file",
       [&] {
         // The length is given because the text begins with a zero byte: built from the bare
         // literal, the string would end there and be empty.
         testing_support::writeFile(path, std::string("\x00\x01\x00\x00Standard Jet DB\x00\x01\x00\x00\x00", 24) +
                                              std::string(2048, '\x33'));
       },
       DivisionTitles::kDatabaseUnusable, "Jet database"},
      {"a damaged file",
       [&] { testing_support::writeFile(path, std::string("SQLite format 3\0", 16) + std::string(4096, '\x7E')); },
       DivisionTitles::kDatabaseUnusable, "SQLite"},
      {"no [Titles] table", [&] { makeDivisionTitlesDatabase(path, {}, "CREATE TABLE [Xref] ([MF_1995] TEXT);"); },
       DivisionTitles::kDatabaseUnusable, "no table [Titles]"},
      {"a table without [FTitle]",
       [&] {
         // The row is part of the SQL because the helper's own INSERT names [FTitle] and could not
         // be prepared on this table.
         makeDivisionTitlesDatabase(
             path, {},
             "CREATE TABLE [Titles] ([CatalogID] INTEGER, [SubCatalog] INTEGER, [Division] " "TEXT, [ETitle] TEXT); INSERT INTO [Titles] VALUES (1, 0, '01', 'General');");
       },
       DivisionTitles::kDatabaseUnusable, "has no column [FTitle]"},
      {"the titles in the other order",
       [&] {
         // Both title columns are there, so a check by name alone would accept this table.
         // Positions count from 0: [ETitle] belongs at 3, after [CatalogID], [SubCatalog] and
         // [Division], and here it is at 4.
         makeDivisionTitlesDatabase(
             path, {},
             "CREATE TABLE [Titles] ([CatalogID] INTEGER, [SubCatalog] INTEGER, [Division] " "TEXT, [FTitle] TEXT, [ETitle] TEXT);");
       },
       DivisionTitles::kDatabaseUnusable, "has column [ETitle] at position 4, not 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the database that the case before left at the end of its round; for a file that is
    // not there this does nothing.
    std::filesystem::remove(path);
    c.make();
    const std::string before = testing_support::readFile(path);
    notices.shown.clear();
    // One object serves the three failing calls and the mended one, since the rule of a single
    // message is kept across calls. The user copy named here does not exist, so the file at `path`
    // is read.
    DivisionTitles titles(DivisionTitlesFiles{path, dir / "user/DivnTitl.mdb"}, &notices);
    // Every list refresh loads again: one message in the run, each call a fresh try.
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Asks for languages 0, 1 and 0. A failed load leaves loadedLanguage at -1, so the third
      // call is not taken for one already answered.
      EXPECT_EQ(titles.load(attempt % 2), c.rc);
      EXPECT_EQ(titles.loadedLanguage, -1);
      EXPECT_EQ(titles.catalogRowCounts[0] + titles.catalogRowCounts[1], 0);
      // With a catalog chosen, the empty answers below can only come from the failed load.
      titles.currentCatalog = 0;
      EXPECT_EQ(titles.titleOf("01"), "");
      EXPECT_EQ(titles.upperTitleOf("01"), "");
    }
    // Stops the test here if there is no message, as the next line reads the first one.
    ASSERT_EQ(notices.shown.size(), 1u);
    const std::string& message = notices.shown[0];
    EXPECT_NE(message.find("DivisionTitles::load"), std::string::npos) << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_NE(message.find("rc=" + std::to_string(c.rc)), std::string::npos) << message;
    // Nothing was written: the file is as it was, no copy was made.
    EXPECT_EQ(testing_support::readFile(path), before);
    // Loading only reads: the copy for the user is made by makeUserCopy, and not even its folder
    // may appear here.
    EXPECT_FALSE(std::filesystem::exists(dir / "user"));

    // Mended, the next call loads.
    std::filesystem::remove(path);
    makeDivisionTitlesDatabase(path, {{"1", "01", "General Requirements", "Exigences générales"}});
    // The failure is not remembered as a result: the same object tries the file again and
    // succeeds.
    EXPECT_EQ(titles.load(0), 0);
    titles.currentCatalog = 0;
    EXPECT_EQ(titles.titleOf("01"), "General Requirements");
    EXPECT_EQ(notices.shown.size(), 1u);
  }
}

TEST_F(UnreadableDatabaseTest, ThePerUserCopyIsReadWhenThereIsOne) {
  makeDivisionTitlesDatabase(path, {{"1", "01", "Shipped", "Livré"}});
  const std::string copy = dir / "user/VXO/ZEQ-Edit Varnel/DivnTitl.mdb";
  DivisionTitles titles(DivisionTitlesFiles{path, copy}, &notices);
  ASSERT_EQ(titles.load(0), 0);
  titles.currentCatalog = 0;
  EXPECT_EQ(titles.titleOf("01"), "Shipped");

  // The copy appears while English is already loaded from the shipped file, as after a user's
  // first change.
  std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
  makeDivisionTitlesDatabase(copy, {{"1", "01", "Edited by the user", "Modifié"}});
  // The detour through French is needed: load(0) alone would find English loaded and return
  // without looking for the copy. Each load that reads the file chooses anew between the two.
  ASSERT_EQ(titles.load(1), 0);
  ASSERT_EQ(titles.load(0), 0);
  titles.currentCatalog = 0;
  EXPECT_EQ(titles.titleOf("01"), "Edited by the user");
}

}  // namespace
}  // namespace zeq
