#pragma once
// The section-titles cross-walk: table [Xref] of "SectXref.mdb" (a SQLite file that keeps
// the old name), one row per section with its 1995 and 2004 numbers, the English and
// French titles under both, and an English and a French change flag. The renumbering
// reads it; it is loaded whole from a CSV file (section_titles_import.hpp).
//
// Texts come out in ANSI (Windows-1252), as the renumbering expects.

#include <memory>
#include <string>
#include <string_view>

#include "platform/db/record_set.hpp"
#include "store/system_preferences.hpp"

namespace zeq {

inline constexpr std::string_view kSectionTitlesFileName = "SectXref.mdb";
inline constexpr std::string_view kSectionTitlesTable = "Xref";
// The one index the renumbering seeks on, over [MF_1995].
inline constexpr std::string_view kSectionTitlesIndex = "MF_1995";

class CDAOSectionTitlesSet {
 public:
  // The database of the program's data folder (GetDefaultDBName).
  explicit CDAOSectionTitlesSet(const SystemPreferences& prefs);
  // Another database file (a tool's option, a test).
  explicit CDAOSectionTitlesSet(std::string databasePath);

  // The program's data folder (SystemPreferences::programFolder, which ends in '/')
  // followed by "SectXref.mdb".
  static std::string GetDefaultDBName(const SystemPreferences& prefs);
  // The table read.
  static std::string_view GetDefaultSQL() { return kSectionTitlesTable; }

  // Opens the table read-only, makes kSectionTitlesIndex current and binds the first
  // row. False with a reason (which file, what is wrong) when the file, the table, one
  // of the nine columns or the index is missing, or when the six text columns do not
  // stand at positions 0-5 in their order.
  bool open(std::string* reason = nullptr);
  void close();
  bool isOpen() const { return records_.isOpen(); }

  bool isBOF() const { return records_.isBOF(); }
  bool isEOF() const { return records_.isEOF(); }
  void moveFirst();
  void moveNext();
  void movePrevious();

  bool setCurrentIndex(std::string_view name);
  // On a hit the members hold the found row; on a miss they keep the row they held.
  bool seek(std::string_view key);

  const std::string& databasePath() const { return path_; }
  // The record set underneath, for reads by position.
  const db::RecordSet& records() const { return records_; }

  // The nine fields of the current row, bound by column name; empty and false at BOF
  // or EOF.
  std::string mf1995;
  std::string mf2004;
  std::string eTitle1995;
  std::string fTitle1995;
  std::string eTitle2004;
  std::string fTitle2004;
  bool duplicate1995 = false;  // read by nothing
  bool eChange = false;
  bool fChange = false;

 private:
  void bindCurrent();

  std::string path_;
  db::RecordSet records_;
};

// Opens the cross-walk at `databasePath` as a read-only table. Null when it cannot be
// opened (`reason` says why) or when it holds no row (it is closed again; `reason` says
// the table is empty).
std::unique_ptr<CDAOSectionTitlesSet> openSectionTitlesSet(const std::string& databasePath,
                                                           std::string* reason = nullptr);

// Makes `indexName` current and seeks the row whose 1995 number equals `key`. Found:
// field0 and field1 := the 1995 and 2004 numbers, oldTitle and newTitle := the 1995 and
// 2004 titles of the language (French when `french` is non-zero), flag := its change
// flag (0 or 1); returns 1. Not found: returns 0 and leaves the outputs as they were.
// Only kSectionTitlesIndex is accepted: any other name returns 0 without reaching the
// database.
int seekSectionTitleByOldNumber(CDAOSectionTitlesSet& set, int french, std::string_view indexName, std::string_view key,
                                std::string& field0, std::string& field1, std::string& oldTitle, std::string& newTitle,
                                int& flag);

// Closes and deletes the record set (null is allowed); returns 1.
int closeSectionTitlesSet(std::unique_ptr<CDAOSectionTitlesSet> set);

}  // namespace zeq
