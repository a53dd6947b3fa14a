#pragma once
// The division titles: table [Titles] of "DivnTitl.mdb" (a SQLite file that keeps the old
// name), one row per division and catalog with its number and its English and French
// title. The title cache reads it; the division titles window reads it and changes
// titles.
//
// The program folder is read-only once the program is installed, and the shipped file is
// never written: the first change copies it to the user's data folder, and from then on
// the copy is the database of that user.
//
// Texts come out, and go in, as ANSI (Windows-1252).

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/record_set.hpp"

namespace zeq {

class SYSIO;

inline constexpr std::string_view kDivisionTitlesTable = "Titles";

// The two places of the database, both fixed by the program.
struct DivisionTitlesFiles {
  std::string shipped;   // the program folder's file; for a build-tree program the build's
  std::string userCopy;  // the per-user copy; empty where the machine has no data home
};

// The files of this machine: the build's or the program folder's "DivnTitl.mdb", and the
// same name in the per-user data folder (SYSIO::userDataFolder).
DivisionTitlesFiles divisionTitlesFiles(SYSIO& sysio);

// Makes the per-user copy of the shipped file when there is none yet: read whole, written
// to a new file of its own in the same folder (made exclusively, synced), then renamed to
// the copy's name without replacing anything. A copy that is already there, or that
// another program made meanwhile, is kept. 0 when the copy exists afterwards; else a
// negative code of the file layer with the reason (no data home -49, a non-file in the
// way -48, the shipped file missing -40 or unreadable, the write failed -55). The shipped
// file is only read.
int makeUserCopy(const DivisionTitlesFiles& files, std::string* reason = nullptr);

class CDAODivisionSet {
 public:
  // The table's column order; the program reads these by position.
  static constexpr int kCatalogField = 0;
  static constexpr int kSubCatalogField = 1;
  static constexpr int kDivisionField = 2;
  static constexpr int kEnglishTitleField = 3;
  static constexpr int kFrenchTitleField = 4;

  // Built without a database: it opens GetDefaultDBName itself.
  explicit CDAODivisionSet(const DivisionTitlesFiles& files);
  // Another database file (a test).
  explicit CDAODivisionSet(std::string databasePath);

  // The per-user copy when it exists, else the shipped file.
  static std::string GetDefaultDBName(const DivisionTitlesFiles& files);
  // The table read.
  static std::string_view GetDefaultSQL() { return kDivisionTitlesTable; }

  // Opens the table read-only and binds the first row. False with a reason (which file,
  // what is wrong) when the file or the table is missing, the file is no SQLite database
  // (a Jet file of that name says so), or the five columns do not stand at positions 0-4
  // in their order.
  bool open(std::string* reason = nullptr);
  // The same, open for writing (the file must exist).
  bool openForUpdate(std::string* reason = nullptr);
  void close();
  bool isOpen() const { return records_.isOpen(); }
  bool isUpdatable() const { return records_.isUpdatable(); }

  bool isBOF() const { return records_.isBOF(); }
  bool isEOF() const { return records_.isEOF(); }
  std::int64_t recordCount() const { return records_.recordCount(); }
  void moveFirst();
  void moveNext();
  void movePrevious();
  void requery();
  std::int64_t rowid() const { return records_.rowid(); }
  bool moveToRowid(std::int64_t rowid);

  const std::string& databasePath() const { return path_; }
  // The record set underneath, for reads by position and the edit of the current row.
  db::RecordSet& records() { return records_; }
  const db::RecordSet& records() const { return records_; }

  // The catalog number of the current row, read as the C library's atoi reads the
  // column's text (leading blanks, a sign, digits; 0 when there are none), without its
  // overflow: a number too large for an int reads as INT_MAX (or INT_MIN).
  int catalog() const { return catalogNumber(catalogText); }
  static int catalogNumber(std::string_view text);

  // The five fields of the current row, bound by column name; empty at BOF or EOF.
  std::string catalogText;
  std::string subCatalogText;  // read by nothing
  std::string division;
  std::string eTitle;
  std::string fTitle;

 private:
  bool checkColumns(std::string* reason);
  void bindCurrent();

  std::string path_;
  db::RecordSet records_;
};

}  // namespace zeq
