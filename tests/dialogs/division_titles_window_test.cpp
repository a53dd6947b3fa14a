// The division titles window without windows: listing a catalog, the column widths, the
// edit of a division's titles through a scripted dialog 212, and one window at a time.

#include "dialogs/division_titles_window.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/strings/resource_bundle.hpp"
#include "tests/store/division_titles_fixture.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
namespace ids = division_titles_ids;
using testing::DivisionRow;
using testing::KeptNotices;
using testing::storedDivisionRows;
using testing_support::readFile;
using testing_support::ScratchDir;

struct FakeList final : DivisionListPort {
  struct Column {
    std::string caption;
    ColumnAlign align;
  };
  struct Item {
    std::int64_t data = 0;
    bool selected = false;
    std::vector<std::string> cells = std::vector<std::string>(3);
  };
  void addStyles() override { ++styled; }
  bool insertColumn(int column, const std::string& caption, ColumnAlign align) override {
    if (refusedColumns.count(column)) return false;
    columns.push_back({caption, align});
    return true;
  }
  void setColumnWidth(int column, int width) override { widths[static_cast<std::size_t>(column)] = width; }
  void deleteAllRows() override { items.clear(); }
  int insertRow(int index, std::int64_t data, bool selected) override {
    if (refusedRows.count(index)) return -1;
    Item item;
    item.data = data;
    item.selected = selected;
    // Past the end goes to the end, as a list control does.
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(index), items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), item);
    return static_cast<int>(at);
  }
  void setCellText(int row, int column, const std::string& utf8) override {
    items.at(static_cast<std::size_t>(row)).cells.at(static_cast<std::size_t>(column)) = utf8;
  }
  int firstSelectedRow() const override {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].selected) return static_cast<int>(i);
    return -1;
  }
  std::int64_t rowData(int row) const override { return items.at(static_cast<std::size_t>(row)).data; }
  void repaintNow() override { ++repaints; }

  // The user's click on a row.
  void select(int row) {
    for (Item& i : items) i.selected = false;
    items.at(static_cast<std::size_t>(row)).selected = true;
  }
  // Each row as "number|English|French".
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const Item& i : items) out.push_back(i.cells[0] + "|" + i.cells[1] + "|" + i.cells[2]);
    return out;
  }

  int styled = 0;
  std::vector<Column> columns;
  std::array<int, 3> widths{-1, -1, -1};
  std::vector<Item> items;
  std::set<int> refusedColumns, refusedRows;
  int repaints = 0;
};

// Dialog 212 answered from a script: each attempt is what the user types before pressing
// OK; a refusal keeps the dialog open for the next one; when the script runs out the user
// presses Cancel.
struct ScriptedDialog final : EditTitlePort {
  struct Typing {
    std::optional<std::string> english, french;  // unset: left as shown
  };
  bool run(TitleTexts& texts, const Check& check) override {
    shown.push_back(texts);
    for (const Typing& t : script) {
      if (t.english) texts.english = *t.english;
      if (t.french) texts.french = *t.french;
      const std::string refusal = check(texts);
      if (refusal.empty()) return true;
      refusals.push_back(refusal);
    }
    return false;
  }
  std::vector<Typing> script;
  std::vector<TitleTexts> shown;
  std::vector<std::string> refusals;
};

// Catalogs 1 and 2 interleave in the table.
const std::vector<DivisionRow> kInterleaved = {
    {"2", "00", "Procurement", "Approvisionnement", 1},
    {"1", "01", "General Requirements", "Exigences générales", 2},
    {"2", "03", "Concrete", "Béton", 3},
    {"1", "03", "Concrete", "Béton", 4},
    {"2", "04", "Masonry", "Maçonnerie", 5},
    {"1", "PB", "Lettered Divisions", "Divisions à lettre", 6},
    {"2", "09", "Finishes", "Finitions", 7},
};

class DivisionTitlesWindowTest : public ::testing::Test {
 protected:
  DivisionTitlesWindowTest() {
    fs::create_directories(dir / "program");
    testing::makeDivisionTitlesDatabase(files.shipped, kInterleaved);
    std::string error;
    EXPECT_EQ(bundle.load(testing_support::fixturePath("../../resources/data/ZEQResE.strings"), &error), 0) << error;
  }
  // A window as the adapter makes one: the document started, the view's initial update.
  void open() {
    document = std::make_unique<CDAODivisionDoc>(files, count);
    ASSERT_TRUE(document->OnNewDocument());
    view = std::make_unique<CDAODivisionView>(*document, list, dialog, notices, bundle.strings());
    view->OnInitialUpdate();
  }
  // Double-clicks the row with `script` for the dialog.
  void edit(int row, std::vector<ScriptedDialog::Typing> script) {
    list.select(row);
    dialog.script = std::move(script);
    view->OnDblClkDivisionList();
  }

  ScratchDir dir;
  DivisionTitlesFiles files{dir / "program/DivnTitl.mdb", dir / "data/VXO/ZEQ-Edit Varnel/DivnTitl.mdb"};
  int count = 0;
  strings::ResourceBundle bundle;
  FakeList list;
  ScriptedDialog dialog;
  KeptNotices notices;
  std::unique_ptr<CDAODivisionDoc> document;
  std::unique_ptr<CDAODivisionView> view;
};

TEST_F(DivisionTitlesWindowTest, OpensOnCatalogTwoWithItsFirstRowSelectedAndTheRadiosSwitchCatalogs) {
  open();
  EXPECT_EQ(list.styled, 1);
  ASSERT_EQ(list.columns.size(), 3u);
  EXPECT_EQ(list.columns[0].caption, "Division");
  EXPECT_EQ(list.columns[0].align, ColumnAlign::centre);
  EXPECT_EQ(list.columns[1].caption, "English Title");
  EXPECT_EQ(list.columns[2].caption, "French Title");
  EXPECT_EQ(list.columns[2].align, ColumnAlign::left);
  EXPECT_EQ(list.widths, (std::array<int, 3>{50, 250, 250}));

  const std::vector<std::string> catalog2 = {"00|Procurement|Approvisionnement", "03|Concrete|Béton",
                                             "04|Masonry|Maçonnerie", "09|Finishes|Finitions"};
  EXPECT_EQ(view->catalogId, 2);
  EXPECT_EQ(list.shown(), catalog2);
  EXPECT_EQ(list.firstSelectedRow(), 0);
  EXPECT_EQ(list.items[2].data, 5) << "a row keeps its record's rowid";

  view->OnFirstCatalog();
  EXPECT_EQ(view->catalogId, 1);
  EXPECT_EQ(view->selectedRadio, 1);
  EXPECT_EQ(list.shown(), (std::vector<std::string>{"01|General Requirements|Exigences générales", "03|Concrete|Béton",
                                                    "PB|Lettered Divisions|Divisions à lettre"}));
  EXPECT_EQ(list.firstSelectedRow(), 0);
  EXPECT_EQ(list.items[1].data, 4);
  EXPECT_EQ(list.repaints, 1);

  view->OnSecondCatalog();
  EXPECT_EQ(view->selectedRadio, 0);
  EXPECT_EQ(list.shown(), catalog2);
  EXPECT_EQ(list.repaints, 2);
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(DivisionTitlesWindowTest, ColumnWidthsFollowTheTotalWidth) {
  struct Case {
    int total;
    std::array<int, 3> widths;
  } cases[] = {
      {-5, {0, 0, 0}},       {0, {0, 0, 0}},        {50, {50, 0, 0}},       {51, {50, 1, 0}},
      {299, {50, 249, 0}},   {300, {50, 250, 0}},   {301, {50, 250, 1}},    {549, {50, 250, 249}},
      {550, {50, 250, 250}}, {576, {50, 250, 250}}, {2000, {50, 250, 250}},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(CDAODivisionView::columnWidths(c.total), c.widths);
    view->setColumnWidths(c.total);
    EXPECT_EQ(list.widths, c.widths);
  }
}

TEST_F(DivisionTitlesWindowTest, AColumnOrRowTheListRefusesIsSaidAndTheRestGoesOn) {
  list.refusedColumns = {1};
  list.refusedRows = {1};
  open();
  ASSERT_EQ(list.columns.size(), 2u);
  EXPECT_EQ(list.columns[1].caption, "French Title");
  EXPECT_EQ(list.widths, (std::array<int, 3>{50, 250, 250}));
  EXPECT_EQ(notices.shown,
            (std::vector<std::string>{"CDAODivisionView: Unable to format ListBox 'English Title' column.",
                                      "CDAODivisionView: Error inserting item 2."}));
  // The other rows are there, each with its own record.
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[2].data, 7);
}

TEST_F(DivisionTitlesWindowTest, OkWithoutAChangeWritesNothing) {
  const std::string before = readFile(files.shipped);
  open();
  edit(1, {{}});
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].division, "03");
  EXPECT_EQ(dialog.shown[0].english, "Concrete");
  EXPECT_EQ(dialog.shown[0].french, "Béton");
  // Typed again as it was: still no change.
  edit(1, {{std::string("Concrete"), std::string("Béton")}});
  // Cancel after typing.
  edit(1, {});
  EXPECT_EQ(readFile(files.shipped), before);
  EXPECT_FALSE(fs::exists(files.userCopy));
  EXPECT_TRUE(notices.shown.empty());
}

TEST_F(DivisionTitlesWindowTest, AChangedFrenchTitleIsWrittenAloneIntoTheRecordOfThatRowInTheUsersCopy) {
  const std::string before = readFile(files.shipped);
  open();
  view->OnFirstCatalog();
  edit(1, {{std::nullopt, std::string("Béton et œuvres")}});
  EXPECT_TRUE(notices.shown.empty()) << notices.shown.front();
  EXPECT_EQ(readFile(files.shipped), before) << "the shipped file is never written";
  const std::vector<std::string> expected = {"1|2|00|Procurement|Approvisionnement",
                                             "2|1|01|General Requirements|Exigences générales",
                                             "3|2|03|Concrete|Béton",
                                             "4|1|03|Concrete|Béton et œuvres",
                                             "5|2|04|Masonry|Maçonnerie",
                                             "6|1|PB|Lettered Divisions|Divisions à lettre",
                                             "7|2|09|Finishes|Finitions"};
  EXPECT_EQ(storedDivisionRows(files.userCopy), expected);
  // The list shows the new title, the same row selected.
  EXPECT_EQ(list.shown()[1], "03|Concrete|Béton et œuvres");
  EXPECT_EQ(list.firstSelectedRow(), 1);

  // The next change goes into the copy as well; the English title alone this time.
  edit(2, {{std::string("Lettered divisions (A to Z)"), std::nullopt}});
  EXPECT_EQ(storedDivisionRows(files.userCopy)[5], "6|1|PB|Lettered divisions (A to Z)|Divisions à lettre");
  EXPECT_EQ(readFile(files.shipped), before);

  // A window opened afterwards reads the copy.
  view.reset();
  document.reset();
  open();
  view->OnFirstCatalog();
  EXPECT_EQ(list.shown()[1], "03|Concrete|Béton et œuvres");
}

TEST_F(DivisionTitlesWindowTest, TheEditFollowsTheRecordWhenTheTableChangedUnderTheWindow) {
  open();  // catalog 2: rowids 1, 3, 5, 7
  // Another program removes the first division of catalog 2 and adds one to catalog 1:
  // the row's place among its catalog's records is no longer what it was when listed.
  testing::changeDatabase(files.shipped,
                          "DELETE FROM [Titles] WHERE rowid = 1;"
                          "INSERT INTO [Titles] (rowid, [CatalogID], [SubCatalog], [Division], [ETitle], [FTitle]) "
                          "VALUES (8, 1, 0, '16', 'Electrical', 'Électricité');");
  edit(2, {{std::string("Masonry units"), std::nullopt}});  // listed as 04, rowid 5
  EXPECT_TRUE(notices.shown.empty()) << notices.shown.front();
  const std::vector<std::string> rows = storedDivisionRows(files.userCopy);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[3], "5|2|04|Masonry units|Maçonnerie");
  EXPECT_EQ(rows[5], "7|2|09|Finishes|Finitions");
  EXPECT_EQ(rows[6], "8|1|16|Electrical|Électricité");
  // Listed afresh: the removed division is gone.
  EXPECT_EQ(list.shown(),
            (std::vector<std::string>{"03|Concrete|Béton", "04|Masonry units|Maçonnerie", "09|Finishes|Finitions"}));
}

TEST_F(DivisionTitlesWindowTest, ARecordThatVanishedIsSaidAndNothingIsWritten) {
  ASSERT_EQ(makeUserCopy(files), 0);  // an earlier edit made the copy
  open();
  testing::changeDatabase(files.userCopy, "DELETE FROM [Titles] WHERE rowid = 7;");
  const std::vector<std::string> before = storedDivisionRows(files.userCopy);
  edit(3, {{std::string("Finishes and coatings"), std::nullopt}});  // 09, rowid 7
  EXPECT_EQ(notices.shown, (std::vector<std::string>{"string 3101 | 09"}));
  EXPECT_EQ(storedDivisionRows(files.userCopy), before);
  EXPECT_EQ(list.shown().size(), 3u);
}

TEST_F(DivisionTitlesWindowTest, ATitleThatCannotBeStoredIsRefusedInTheDialogAsTyped) {
  const std::string before = readFile(files.shipped);
  open();
  const std::string eighty(80, 'x');
  edit(1, {
              {std::string("Concrete \u0101"), std::nullopt},  // a character Windows-1252 lacks
              {std::string("Concrete"), std::string("B\u00e9ton \u2192")},
              {std::string(81, 'e'), std::string("Béton")},  // one character too many
              {std::string("Concrete"), std::string(80, 'f') + "\u00e9"},
          });
  ASSERT_EQ(dialog.refusals.size(), 4u);
  EXPECT_EQ(dialog.refusals[0], bundle.strings().format(ids::kEnglishCharacter, {"\u0101"}));
  EXPECT_NE(dialog.refusals[0].find("\u0101"), std::string::npos);
  EXPECT_EQ(dialog.refusals[1], bundle.strings().format(ids::kFrenchCharacter, {"\u2192"}));
  EXPECT_EQ(dialog.refusals[2], bundle.strings().format(ids::kEnglishTooLong, {"81", "80"}));
  EXPECT_EQ(dialog.refusals[3], bundle.strings().format(ids::kFrenchTooLong, {"81", "80"}));
  // The script ran out: Cancel; nothing was written or cut.
  EXPECT_EQ(readFile(files.shipped), before);
  EXPECT_FALSE(fs::exists(files.userCopy));

  // Eighty characters, accented ones counted as one, fit.
  edit(1, {{eighty, std::string(79, 'f') + "\u0153"}});
  EXPECT_EQ(dialog.refusals.size(), 4u);
  EXPECT_EQ(storedDivisionRows(files.userCopy)[2], "3|2|03|" + eighty + "|" + std::string(79, 'f') + "\u0153");
}

TEST_F(DivisionTitlesWindowTest, AChangeThatCannotBeWrittenIsSaid) {
  open();
  // What stands at the copy's place is no database: it is not overwritten either.
  fs::create_directories(fs::path(files.userCopy).parent_path());
  testing_support::writeFile(files.userCopy, "damaged");
  const std::string shipped = readFile(files.shipped);
  edit(0, {{std::string("Procurement and contracting"), std::nullopt}});
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].rfind("string 3102 | 00 | ", 0), 0u) << notices.shown[0];
  EXPECT_NE(notices.shown[0].find("not a SQLite database"), std::string::npos) << notices.shown[0];
  EXPECT_EQ(readFile(files.userCopy), "damaged");
  EXPECT_EQ(readFile(files.shipped), shipped);
  // The window still lists the titles it showed, and another row can still be chosen.
  EXPECT_FALSE(list.items.empty());
}

TEST_F(DivisionTitlesWindowTest, ADatabaseThatCannotBeReadIsSaidAndTheListStaysEmpty) {
  testing_support::writeFile(files.shipped, "not a database");
  open();
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].rfind("string 3100 | ", 0), 0u);
  EXPECT_NE(notices.shown[0].find("not a SQLite database"), std::string::npos) << notices.shown[0];
  EXPECT_TRUE(list.items.empty());
  EXPECT_EQ(list.columns.size(), 3u);
  view->OnDblClkDivisionList();  // no row: nothing
  EXPECT_TRUE(dialog.shown.empty());
}

TEST(DivisionTitlesDocument, OneWindowAtATimeCountedForTheDocumentsLifetime) {
  ScratchDir dir;
  const DivisionTitlesFiles files{dir / "DivnTitl.mdb", {}};
  int count = 0;
  auto first = std::make_unique<CDAODivisionDoc>(files, count);
  EXPECT_TRUE(first->OnNewDocument());
  EXPECT_EQ(count, 1);
  {
    // Refused and then discarded without a close: the count goes back with it.
    CDAODivisionDoc second(files, count);
    EXPECT_FALSE(second.OnNewDocument());
    EXPECT_EQ(count, 2);
  }
  EXPECT_EQ(count, 1);
  {
    CDAODivisionDoc neverStarted(files, count);  // made, then its start failed elsewhere
  }
  EXPECT_EQ(count, 1);
  first.reset();
  EXPECT_EQ(count, 0);
  CDAODivisionDoc again(files, count);
  EXPECT_TRUE(again.OnNewDocument());
  EXPECT_EQ(count, 1);
}

TEST(DivisionTitlesDocument, TheTitleFollowsTheInterfaceLanguage) {
  EXPECT_EQ(divisionTitlesTitle(0), "Division Titles");
  EXPECT_EQ(divisionTitlesTitle(1), "Titres de divisions");
}

}  // namespace
}  // namespace zeq::ui
