// The division titles the program ships: the file the build made from
// resources/divntitl_schema.sql and resources/divntitl_data.sql, where a program in the
// build tree finds it, and that every division heading of the project list has a title.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/project_window/project_list_filler.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/environment/environment.hpp"
#include "platform/registry/registry.hpp"
#include "platform/trace/trace.hpp"
#include "store/division_titles.hpp"
#include "store/settings_store.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/store/division_titles_fixture.hpp"
#include "tests/support/scratch.hpp"

#ifndef ZEQ_BUILT_DIVISION_TITLES
#error "the tests need the path of the division titles the build makes"
#endif

namespace zeq {
namespace {

namespace fs = std::filesystem;

struct ShippedRow {
  std::int64_t rowid = 0;
  int catalogType = 0;  // SQLITE_INTEGER for a catalog stored as a number
  std::int64_t catalog = 0;
  std::string division, english, french;  // UTF-8
};

std::vector<ShippedRow> shippedRows() {
  std::vector<ShippedRow> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(ZEQ_BUILT_DIVISION_TITLES, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << ZEQ_BUILT_DIVISION_TITLES;
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT rowid, * FROM [Titles] ORDER BY rowid", -1, &st, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  auto text = [&](int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return t ? std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(st, i))) : std::string();
  };
  while (st && sqlite3_step(st) == SQLITE_ROW)
    rows.push_back({sqlite3_column_int64(st, 0), sqlite3_column_type(st, 1), sqlite3_column_int64(st, 1), text(3),
                    text(4), text(5)});
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Whether every character of the UTF-8 text has a place in Windows-1252.
bool fitsWindows1252(const std::string& utf8) {
  const std::string ansi = codepage::utf8ToCp1252(utf8, '\0');
  return ansi.find('\0') == std::string::npos && codepage::cp1252ToUtf8(ansi) == utf8;
}

TEST(ShippedDivisionTitles, EveryRowFitsTheCacheAndNoNumberComesTwiceInACatalog) {
  const std::vector<ShippedRow> rows = shippedRows();
  ASSERT_FALSE(rows.empty());
  std::map<std::int64_t, std::set<std::string>> numbers;
  for (const ShippedRow& r : rows) {
    SCOPED_TRACE("rowid " + std::to_string(r.rowid) + " division " + r.division);
    EXPECT_EQ(r.catalogType, SQLITE_INTEGER);
    EXPECT_TRUE(r.catalog == 1 || r.catalog == 2) << r.catalog;
    EXPECT_EQ(r.division.size(), DivisionTitles::kNumberLength);
    EXPECT_TRUE(numbers[r.catalog].insert(r.division).second) << "a second row for the number";
    for (const std::string* title : {&r.english, &r.french}) {
      SCOPED_TRACE(*title);
      EXPECT_FALSE(title->empty());
      EXPECT_TRUE(codepage::isValidUtf8(*title));
      EXPECT_TRUE(fitsWindows1252(*title));
      EXPECT_LE(codepage::utf8ToCp1252(*title).size(), DivisionTitles::kTitleLength);
      EXPECT_EQ(title->find_first_of("\t\r\n"), std::string::npos);
    }
  }
  for (const auto& [catalog, set] : numbers) EXPECT_LE(set.size(), std::size_t(DivisionTitles::kRowsPerCatalog));

  // The cache takes every row whole: nothing skipped, nothing cut.
  trace::Capture trace;
  DivisionTitles titles(DivisionTitlesFiles{ZEQ_BUILT_DIVISION_TITLES, {}});
  for (int language : {0, 1}) {
    ASSERT_EQ(titles.load(language), 0);
    EXPECT_EQ(std::size_t(titles.catalogRowCounts[0]), numbers[1].size());
    EXPECT_EQ(std::size_t(titles.catalogRowCounts[1]), numbers[2].size());
  }
  EXPECT_TRUE(trace.lines().empty()) << trace.lines().front();
}

// The program's division title cache over the shipped file, as the project list reads it.
class ShippedTitleSource final : public ui::DivisionTitleSource {
 public:
  void load(std::uint8_t language) override { EXPECT_EQ(titles.load(language), 0); }
  void setCurrentCatalog(int catalog) override { titles.currentCatalog = catalog; }
  std::string upperTitleOf(std::string_view number) override { return titles.upperTitleOf(number); }
  DivisionTitles titles{DivisionTitlesFiles{ZEQ_BUILT_DIVISION_TITLES, {}}};
};

// The project list's own counting pass over a project of one section per number, listed
// by division: the heading each number comes under, and the title each heading shows.
class ListedDivisionHeadings : public ui::testing::ListProject {
 protected:
  struct Listed {
    std::map<std::string, std::string> headingOf;  // number -> its heading's three characters
    std::map<std::string, std::string> titleOf;    // heading -> its title (UTF-8)
  };
  Listed list(const std::vector<std::string>& numbers, std::uint8_t language) {
    newProject();
    store().slot(slot).header->language = language;
    Listed out;
    for (const std::string& number : numbers) {
      const SectionEntry& e = *store().getSectionRecord(add(number));
      out.headingOf[number] = ui::headingText(ui::divisionIndexOf(e)).substr(0, 3);
    }
    prefs.ViewSectionListByDivision = 1;
    ui::ListServices services;
    services.store = &store();
    services.preferences = &prefs;
    services.notices = &notices;
    services.titles = &source;
    ui::testing::RecordingList rows;
    ui::PFileViewers filler(services, &rows, nullptr);
    filler.slot = slot;
    filler.refreshViewers(0, 0);
    for (int row = 0; row < filler.rowCount(); ++row)
      if (filler.rowKey(row).isHeading()) {
        const ui::ListSinkRow& r = rows.rows.at(static_cast<std::size_t>(row)).row;
        out.titleOf[r.texts[ui::kSectionColumn].substr(0, 3)] = r.texts[ui::kTitleColumn];
      }
    return out;
  }

  ShippedTitleSource source;
};

TEST_F(ListedDivisionHeadings, EveryDivisionOfBothNumberingsHasATitleInBothLanguages) {
  // The five-character numbering: divisions 00 to 16, and the lettered divisions.
  std::vector<std::string> fiveCharacter;
  for (int d = 0; d <= 16; ++d) fiveCharacter.push_back((d < 10 ? "0" : "") + std::to_string(d) + "100");
  for (char letter : std::string("ABCDEFGZ")) fiveCharacter.push_back(std::string(1, letter) + "1010");
  // The six-digit numbering: 00 to 49 but for those it keeps in reserve. The list counts
  // 49 under the unknown numbers.
  const std::set<int> reserved = {15, 16, 17, 18, 19, 20, 24, 29, 30, 36, 37, 38, 39, 47, 49};
  std::vector<std::string> sixDigit;
  for (int d = 0; d <= 49; ++d) sixDigit.push_back((d < 10 ? "0" : "") + std::to_string(d) + "1000");

  for (const std::uint8_t language : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(language ? "French" : "English");
    const Listed five = list(fiveCharacter, language);
    for (const std::string& number : fiveCharacter) {
      SCOPED_TRACE(number);
      const std::string& heading = five.headingOf.at(number);
      ASSERT_TRUE(five.titleOf.count(heading)) << heading;
      EXPECT_NE(five.titleOf.at(heading), "");
    }
    const Listed six = list(sixDigit, language);
    for (const std::string& number : sixDigit) {
      SCOPED_TRACE(number);
      const std::string& heading = six.headingOf.at(number);
      ASSERT_TRUE(six.titleOf.count(heading)) << heading;
      EXPECT_EQ(six.titleOf.at(heading).empty(), reserved.count(std::stoi(number.substr(0, 2))) != 0)
          << six.titleOf.at(heading);
    }
    EXPECT_EQ(six.headingOf.at("491000"), "?? ");
    // Only a reserved division answers "Unknown".
    source.titles.currentCatalog = 1;
    for (int d : reserved) {
      const std::string key = (d < 10 ? "0" : "") + std::to_string(d);
      SCOPED_TRACE(key);
      EXPECT_EQ(source.titles.titleOf(key), "Unknown");
      EXPECT_EQ(source.titles.upperTitleOf(key), "");
    }
  }
}

TEST(ShippedDivisionTitles, AProgramInItsBuildTreeFindsTheBuiltFileAndTheSourceTreeHasNone) {
  testing_support::ScratchDir dir;
  testing_support::EnvGuard guard{"XDG_DATA_HOME"};
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  registry::Store user(dir / "registry", true);
  user.beginBatch();  // never written
  testing::KeptNotices notices;
  SYSIO sysio(user, nullptr, notices, environment::systemEnvironment());
  sysio.setCWD();

  const DivisionTitlesFiles files = divisionTitlesFiles(sysio);
  EXPECT_EQ(fs::weakly_canonical(files.shipped), fs::weakly_canonical(ZEQ_BUILT_DIVISION_TITLES));
  EXPECT_EQ(files.userCopy, dir / "data/VXO/ZEQ-Edit Varnel/DivnTitl.mdb");
  EXPECT_EQ(CDAODivisionSet::GetDefaultDBName(files), files.shipped);

  // The build wrote into its own tree only.
  const std::string source(sysio.prefs.programFolder.view());
  EXPECT_FALSE(fs::exists(source + "DivnTitl.mdb")) << source;
  DivisionTitles titles(files);
  EXPECT_EQ(titles.load(0), 0);
}

}  // namespace
}  // namespace zeq
