#pragma once
// A section-titles cross-walk loaded from a CSV file into "SectXref.mdb": every row is
// read and checked first, and the database is written only when none is bad, all rows
// in one transaction. The file is outside input; its values reach the database only as
// bound parameters.
//
// The CSV: UTF-8 (a byte-order mark is allowed), fields separated by commas, lines ended
// by LF or CR LF, a field quoted with '"' when it holds a comma or a quote (a quote inside
// doubled); blanks around a field are dropped, those inside quotes kept; blank lines are
// passed over. Its first line names the nine columns of the table in the table's order
// (kCrossWalkColumns, brackets and case as you like); each further line is one row:
// - MF_1995: the old number, five digits or a letter A-G or Z and four digits;
// - MF_2004: the new number, six digits without blanks;
// - the four titles: not empty, at most 255 Windows-1252 characters, each one that both
//   the table (Windows-1252) and section text (code page 437) can keep;
// - Duplicate_1995, EChange, FChange: 1 yes, 0 or empty no.
// An old number may stand on one row only, unless its later rows say Duplicate_1995 1
// (the renumbering reads the first).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zeq {

inline constexpr std::array<std::string_view, 9> kCrossWalkColumns = {"MF_1995",        "MF_2004",     "ETitle_1995",
                                                                      "FTitle_1995",    "ETitle_2004", "FTitle_2004",
                                                                      "Duplicate_1995", "EChange",     "FChange"};

// One row as it goes into the table: texts UTF-8, in the order of kCrossWalkColumns.
struct CrossWalkRow {
  int line = 0;  // where the row starts in the file, from 1
  std::string mf1995;
  std::string mf2004;
  std::string eTitle1995;
  std::string fTitle1995;
  std::string eTitle2004;
  std::string fTitle2004;
  bool duplicate1995 = false;
  bool eChange = false;
  bool fChange = false;
};

// A bad line: its number and all that is wrong with it (UTF-8).
struct CrossWalkProblem {
  int line = 0;
  std::string text;
};

struct CrossWalkFile {
  std::vector<CrossWalkRow> rows;
  std::vector<CrossWalkProblem> problems;  // in line order; any problem: nothing may be written
};

// Reads and checks the CSV's bytes; never fails otherwise.
CrossWalkFile readCrossWalkCsv(std::string_view bytes);

// The schema of a new "SectXref.mdb" (resources/sectxref_schema.sql, compiled in).
std::string_view sectionTitlesSchema();

struct CrossWalkImport {
  int code = 0;                            // 0, or the failing step's code
  std::vector<CrossWalkProblem> problems;  // the bad lines (code is then kBadCrossWalkRows)
  std::string reason;                      // why reading or writing failed (UTF-8)
  std::size_t rows = 0;                    // rows written
  bool created = false;                    // the database file was made
};

// The code of a CSV with bad lines: nothing was written.
inline constexpr int kBadCrossWalkRows = -53;

// Reads the CSV at csvPath and, when every line is good, makes the cross-walk at
// databasePath hold exactly its rows: a missing file is made with the schema, an existing
// one must be a cross-walk (CDAOSectionTitlesSet opens it) and has its rows replaced.
// Nothing is written when a line is bad or any step fails.
CrossWalkImport importCrossWalk(const std::string& csvPath, const std::string& databasePath);

}  // namespace zeq
