// The system-defaults data source for real: unixODBC with the SQLite driver over SQLite
// files that the tests write. Every process gets its own ODBC configuration, written
// before the first ODBC call.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../store/fake_environment.hpp"
#include "dialogs/system_property_sheet.hpp"
#include "platform/odbc/odbc.hpp"
#include "platform/registry/registry.hpp"
#include "store/project_defaults.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "tests/support/scratch.hpp"

// The SQLite driver keeps its configuration reads (through libodbcinst) for the life of the
// process, and the library that allocated them is unloaded before the leak check: the
// slow unwinder finds the driver's frames below it. Our own handles are allocated by the
// driver manager and are still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsqlite3odbc.so\nleak:libodbcinst.so\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

namespace fs = std::filesystem;
using zeq::ProjectHeader;
using zeq::SYSIO;
namespace pdcol = zeq::pdcol;

fs::path gFolder;

fs::path databasePath(const std::string& name) { return gFolder / (name + ".db"); }

// The configuration: one driver, and one source per database the tests use.
class OdbcConfiguration : public ::testing::Environment {
 public:
  void SetUp() override {
    scratch_ = std::make_unique<zeq::testing_support::ScratchDir>("zeq-odbc-test");
    gFolder = scratch_->path();
    std::ofstream(gFolder / "odbcinst.ini") << "[ZEQ Test SQLite3]\nDriver=" ZEQ_SQLITE_ODBC_DRIVER "\n";
    std::ofstream ini(gFolder / "odbc.ini");
    for (const char* dsn :
         {"ZEQEditSystemDefaults", "ZEQTestNulls", "ZEQTestEmpty", "ZEQTestNoTable", "ZEQTestOdd", "ZEQTestNoFile"}) {
      // NoCreat: a database file that is not there is an error, not a new empty file.
      ini << "[" << dsn << "]\nDriver=ZEQ Test SQLite3\nDatabase=" << databasePath(dsn).string() << "\nNoCreat=1\n\n";
    }
    ini.close();
    ::setenv("ODBCSYSINI", gFolder.c_str(), 1);
    ::setenv("ODBCINI", (gFolder / "odbc.ini").c_str(), 1);
    ::unsetenv("ODBCINSTINI");
  }
  void TearDown() override { scratch_.reset(); }

 private:
  std::unique_ptr<zeq::testing_support::ScratchDir> scratch_;
};

const auto* const gConfiguration = ::testing::AddGlobalTestEnvironment(new OdbcConfiguration);

// Runs `sql` on a fresh SQLite file for the source `dsn`.
void makeDatabase(const std::string& dsn, const std::string& sql) {
  fs::path path = databasePath(dsn);
  fs::remove(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// CREATE TABLE [Project] with the 33 columns, typed as the data source keeps them.
std::string createProjectTable() {
  std::string sql = "CREATE TABLE \"Project\" (";
  for (std::size_t i = 0; i < zeq::ProjectDefaultColumns.size(); ++i) {
    const auto& c = zeq::ProjectDefaultColumns[i];
    if (i) sql += ", ";
    sql += std::string("\"") + c.name + "\" " + (c.type == zeq::odbc::ColumnType::Text ? "TEXT" : "INTEGER");
  }
  return sql + ");";
}

std::string tabs() {
  // Bytes 0-14, the 13 high halves of 15-27, the 13 low halves.
  std::string s = "001,004,010,015,020,025,030,035,040,045,050,055,060,065,070";
  for (int i = 0; i < 13; ++i) s += ",002";
  for (int i = 0; i < 13; ++i) s += ",009";
  return s;
}

// The first row holds a value in every column; a second row must not be read.
std::string fullRow() {
  return "INSERT INTO Project VALUES (1, 0, 0, 'org', 4, 4, '020,030,040,050', 126, -1, 700, "
         "'Times New Roman', 12, '" +
         tabs() +
         "', 1, 0, 1, '.', 2, 1, 2, 1, 3, 80, 2, 6, "
         "'001,000,000,001,001,002,020,002', '002,000,001,003,022,002,080,002', "
         "'003,000,001,003,057,001,080,001', '004,000,001,003,066,003,080,003', "
         "'005,000,000,001,001,001,055,001', '006,000,000,001,001,003,064,003', NULL, NULL);"
         "INSERT INTO Project (ID, ProjectBM) VALUES (2, '099,099,099,099');";
}

class RecordingNotices final : public zeq::UserNotices {
 public:
  void information(int, const std::vector<std::string>&) override { texts.push_back("information"); }
  void warning(const std::string& text, const std::string&, zeq::NoticeIcon) override { texts.push_back(text); }
  void fileError(const std::string&, int) override { texts.push_back("file error"); }
  std::vector<std::string> texts;
};

// A settings store over an in-memory registry and one project in slot 1.
class SystemDefaultsTest : public ::testing::Test {
 protected:
  SystemDefaultsTest() : user((gFolder / "registry").string(), true), sysio(user, nullptr, notices, env) {
    user.beginBatch();
    sysio.setStore(&store);
    EXPECT_EQ(store.createProjectSlot(0, slot, 0, 1, "", false), 0);
  }
  void SetUp() override {
    if (std::string_view(ZEQ_SQLITE_ODBC_DRIVER).empty())
      GTEST_SKIP() << "the SQLite ODBC driver (package libsqliteodbc) is not installed";
  }
  ProjectHeader& header() { return *store.slot(slot).header; }

  zeq::testing_support::FakeEnvironment env;
  RecordingNotices notices;
  zeq::registry::Store user;
  SYSIO sysio;
  zeq::ZEQPIO store;
  int slot = 0;
};

TEST_F(SystemDefaultsTest, FirstRowIsApplied) {
  makeDatabase("ZEQEditSystemDefaults", createProjectTable() + fullRow());
  EXPECT_EQ(sysio.checkSystemDefaults(), 1);
  sysio.prefs.OpenProjectWithSavedProperties = 2;
  EXPECT_EQ(zeq::applyNewProjectSettings(sysio, slot), 2);
  EXPECT_TRUE(notices.texts.empty());

  const ProjectHeader& h = header();
  EXPECT_EQ(h.flagMask, 4);
  EXPECT_EQ(h.flagValues, 4);
  EXPECT_EQ(h.margins, (std::array<std::uint16_t, 4>{20, 30, 40, 50}));
  using namespace zeq::charflag;
  EXPECT_EQ(h.defaultFormat.flags, kSet | kJustify | kOwnJustify | kOwnWidth | kOwnFace | kOwnSize | kOwnTabs);
  EXPECT_EQ(h.defaultFormat.width, 700);
  EXPECT_EQ(h.defaultFormat.face.view(), "Times New Roman");
  EXPECT_EQ(h.defaultFormat.size, 12);
  EXPECT_EQ(h.defaultFormat.para.bytes[0], 1);
  EXPECT_EQ(h.defaultFormat.para.bytes[14], 70);
  EXPECT_EQ(h.defaultFormat.para.bytes[15], 0x29);
  EXPECT_EQ(h.defaultFormat.para.bytes[27], 0x29);
  EXPECT_EQ(h.locOptions, 0x05);
  EXPECT_EQ(h.locNumberSuffix.view(), ".");
  EXPECT_EQ(h.defaultHeaderLayout, 2);
  EXPECT_EQ(h.customProjectHeader, 1);
  EXPECT_EQ(h.layout.layout, 2);
  EXPECT_EQ(h.layout.underlines & 0x06, 0x04);
  EXPECT_EQ(h.layout.lines, 3);
  EXPECT_EQ(h.layout.columns, 80);
  EXPECT_EQ(h.layout.revision, 2);
  EXPECT_EQ(h.layout.items, 6);
  EXPECT_EQ(h.layout.item[1].lastColumn, 80);
  EXPECT_EQ(h.layout.item[1].justification, 3);
  EXPECT_EQ(h.layout.item[0].lastColumn, 20);
  EXPECT_EQ(h.layout.item[6], zeq::HeaderLayoutItem{});
}

TEST_F(SystemDefaultsTest, StartUpKeepsTheDataSourceChoiceOnlyWhenItHoldsARow) {
  zeq::registry::Value three;
  three.type = zeq::registry::Type::Dword;
  three.dword = 3;
  ASSERT_EQ(user.set("Settings", "OpenProjectWithSavedProperties", three), 0);
  makeDatabase("ZEQEditSystemDefaults", createProjectTable() + fullRow());
  sysio.loadSettings();
  EXPECT_EQ(sysio.prefs.OpenProjectWithSavedProperties, 2);

  makeDatabase("ZEQEditSystemDefaults", createProjectTable());
  sysio.loadSettings();
  EXPECT_EQ(sysio.prefs.OpenProjectWithSavedProperties, 0);
}

// NULL numbers are absent; NULL texts are empty texts.
TEST_F(SystemDefaultsTest, NullColumnsAreAbsent) {
  makeDatabase("ZEQTestNulls", createProjectTable() + "INSERT INTO Project DEFAULT VALUES;");
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  h.locNumberSuffix.assign(".");
  ProjectHeader expected = h;
  zeq::SystemDefaultsRead r = zeq::readSystemDefaults("ZEQTestNulls", h);
  EXPECT_EQ(r.rc, 1) << r.diagnostic;
  // Only the two texts whose empty value means something: the face and the suffix.
  zeq::ProjectDefaultColumnSet applied;
  applied.set(pdcol::ProjectSFDefFont);
  applied.set(pdcol::ProjectLOCNumberSuffix);
  EXPECT_EQ(r.applied, applied);
  expected.defaultFormat.face.assign("");
  expected.defaultFormat.flags = zeq::charflag::kSet | zeq::charflag::kOwnFace;
  expected.locNumberSuffix.assign("");
  EXPECT_EQ(h.toBytes(), expected.toBytes());
}

TEST_F(SystemDefaultsTest, EmptyTableGivesZero) {
  makeDatabase("ZEQTestEmpty", createProjectTable());
  sysio.systemDefaultsSource = "ZEQTestEmpty";
  EXPECT_EQ(sysio.checkSystemDefaults(), 0);
  ProjectHeader before = header();
  sysio.initProjectFromSystemDefaults(slot);
  EXPECT_EQ(header().toBytes(), before.toBytes());
  EXPECT_TRUE(notices.texts.empty());
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  EXPECT_EQ(zeq::readSystemDefaults("ZEQTestEmpty", h).rc, 0);
}

// A source that is not configured, whose file is gone, or without the table: 0 from the
// check, and a warning that names the operation and carries the driver's message.
TEST_F(SystemDefaultsTest, SourceThatCannotBeReadWarns) {
  makeDatabase("ZEQTestNoTable", "CREATE TABLE Other (x INTEGER);");
  fs::remove(databasePath("ZEQTestNoFile"));
  for (const char* dsn : {"ZEQTestNotConfigured", "ZEQTestNoFile", "ZEQTestNoTable"}) {
    SCOPED_TRACE(dsn);
    notices.texts.clear();
    sysio.systemDefaultsSource = dsn;
    EXPECT_EQ(sysio.checkSystemDefaults(), 0);
    ProjectHeader before = header();
    sysio.initProjectFromSystemDefaults(slot);
    EXPECT_EQ(header().toBytes(), before.toBytes());
    ASSERT_EQ(notices.texts.size(), 1u);
    const std::string& text = notices.texts[0];
    EXPECT_NE(text.find("SYSIO::initProjectFromSystemDefaults"), std::string::npos) << text;
    EXPECT_NE(text.find(dsn), std::string::npos) << text;

    ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
    zeq::SystemDefaultsRead r = zeq::readSystemDefaults(dsn, h);
    EXPECT_LT(r.rc, 0);
    ASSERT_FALSE(r.diagnostic.empty());
    EXPECT_NE(text.find(r.diagnostic), std::string::npos) << text;
  }
  ProjectHeader h = ProjectHeader::defaults(0, 0, 1);
  EXPECT_NE(zeq::readSystemDefaults("ZEQTestNotConfigured", h).diagnostic.find("IM002"), std::string::npos);
}

// Names are quoted with the driver's character (SQLite's is the double quote), a quote
// inside a name doubled: names that only work quoted are read.
TEST_F(SystemDefaultsTest, QueryQuotesNamesWithTheDriversCharacter) {
  makeDatabase(
      "ZEQTestOdd",
      "CREATE TABLE \"Odd \"\"Table\" (\"select\" INTEGER, \"two words\" TEXT, \"quo\"\"te\" INTEGER);" "INSERT INTO \"Odd \"\"Table\" VALUES (7, 'x', NULL);");
  std::vector<zeq::odbc::Column> columns = {{"select", zeq::odbc::ColumnType::Long},
                                            {"two words", zeq::odbc::ColumnType::Text},
                                            {"quo\"te", zeq::odbc::ColumnType::Bool}};
  zeq::odbc::Row row;
  zeq::odbc::ReadResult r = zeq::odbc::readFirstRow("ZEQTestOdd", "Odd \"Table", columns, row);
  ASSERT_EQ(r.rc, 1) << r.diagnostic;
  EXPECT_EQ(r.query, "SELECT \"select\", \"two words\", \"quo\"\"te\" FROM \"Odd \"\"Table\"");
  EXPECT_EQ(row.numbers[0], 7);
  EXPECT_EQ(row.texts[1], "x");
  EXPECT_EQ(row.numbers[2], std::nullopt);

  makeDatabase("ZEQEditSystemDefaults", createProjectTable() + fullRow());
  zeq::odbc::Row projectRow;
  r = zeq::odbc::readFirstRow("ZEQEditSystemDefaults", zeq::kSystemDefaultsTable, zeq::systemDefaultsColumns(),
                              projectRow);
  ASSERT_EQ(r.rc, 1) << r.diagnostic;
  EXPECT_EQ(r.query.rfind("SELECT \"ID\", \"ProjectAccess\", \"ProjectARevision\", \"ProjectAUser\", ", 0), 0u)
      << r.query;
  EXPECT_NE(r.query.find(", \"ProjectHdrCustomItem8\" FROM \"Project\""), std::string::npos) << r.query;
}

// Texts arrive as UTF-8 and are kept in code page 437; longer ones are cut at 255 bytes.
TEST_F(SystemDefaultsTest, TextsAreConvertedAndBounded) {
  makeDatabase("ZEQTestOdd", "CREATE TABLE T (a TEXT, b TEXT); INSERT INTO T VALUES ('Caf\xC3\xA9', '" +
                                 std::string(300, 'y') + "');");
  std::vector<zeq::odbc::Column> columns = {{"a", zeq::odbc::ColumnType::Text}, {"b", zeq::odbc::ColumnType::Text}};
  zeq::odbc::Row row;
  zeq::odbc::ReadResult r = zeq::odbc::readFirstRow("ZEQTestOdd", "T", columns, row);
  ASSERT_EQ(r.rc, 1) << r.diagnostic;
  EXPECT_EQ(row.texts[0], "Caf\x82");
  EXPECT_EQ(row.texts[1], std::string(255, 'y'));
}

// The preference sheet offers the data source for new projects only while it answers.
TEST_F(SystemDefaultsTest, ThePreferenceSheetOffersTheSourceOnlyWhileItAnswers) {
  makeDatabase("ZEQEditSystemDefaults", createProjectTable() + fullRow());
  zeq::ui::PreferenceSheetServices services;
  services.prefs = &sysio.prefs;
  services.checkSystemDefaults = [this] { return sysio.checkSystemDefaults(); };
  zeq::ui::SystemPropertySheet sheet(services);
  sheet.onSetActiveSystemPage();
  EXPECT_TRUE(sheet.systemDefaultsEnabled());
  sysio.systemDefaultsSource = "ZEQTestNotConfigured";
  sheet.onSetActiveSystemPage();
  EXPECT_FALSE(sheet.systemDefaultsEnabled());
}

}  // namespace
