#pragma once
// The division title cache: the numbers and titles of both catalogs of "DivnTitl.mdb" in
// one language, for the project list, the division tree and the list of contents. The
// application makes one at start-up; callers choose the catalog (currentCatalog) before
// they look a title up.
//
// The database is outside input: rows that do not fit the fields are skipped or cut, each
// with a trace line, and a database that cannot be read leaves the cache unloaded, says
// so once per run, and is tried again at the next load. Nothing here ever writes a file.
//
// Numbers and titles are ANSI (Windows-1252).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/file_codes.hpp"
#include "store/division_titles_set.hpp"
#include "store/fixed_text.hpp"

namespace zeq {

class UserNotices;

class DivisionTitles {
 public:
  static constexpr int kCatalogs = 2;
  static constexpr int kRowsPerCatalog = 40;
  static constexpr std::size_t kNumberLength = 2;  // a division number's characters
  static constexpr std::size_t kTitleLength = 80;  // a title's characters
  using Number = FixedText<kNumberLength + 1>;
  using Title = FixedText<kTitleLength + 1>;

  // load's results besides 0: the database file is missing, or it cannot be used (not
  // readable, not a SQLite file, no [Titles] table or not its five columns).
  static constexpr int kDatabaseMissing = files::kNoSuchFile;
  static constexpr int kDatabaseUnusable = files::kOpenFailed;

  // Every number and title empty, both counts 0, nothing loaded, no catalog chosen.
  // `notices`, when given, gets the one message of a run in which the database cannot be
  // read.
  explicit DivisionTitles(DivisionTitlesFiles files = {}, UserNotices* notices = nullptr);

  std::array<std::array<Number, kRowsPerCatalog>, kCatalogs> divisionNumbers{};
  std::array<std::array<Title, kRowsPerCatalog>, kCatalogs> divisionTitles{};
  std::array<int, kCatalogs> catalogRowCounts{};
  int currentCatalog = -1;  // 0 catalog 1, 1 catalog 2, -1 none
  int loadedLanguage = -1;  // 0 English, 1 French, -1 nothing loaded

  // Makes the cache hold the titles of `language` (0 English, any other value French),
  // in the database's row order. The language already loaded is not read again. Another
  // one empties the cache and sets currentCatalog to -1 first. Returns 0, or
  // kDatabaseMissing / kDatabaseUnusable with the cache left unloaded; never throws.
  int load(int language);

  // The title of the division number in the current catalog: the first row whose number
  // equals it byte for byte; "Unknown" when the catalog has none; empty when nothing is
  // loaded or no catalog is chosen.
  std::string titleOf(std::string_view number) const;
  // The same title in upper case (Windows-1252, accented letters included); empty also
  // when the catalog has no such number.
  std::string upperTitleOf(std::string_view number) const;

  const DivisionTitlesFiles& files() const { return files_; }

 private:
  void clear();
  const Title* find(std::string_view number) const;

  DivisionTitlesFiles files_;
  UserNotices* notices_;
  bool failureReported_ = false;
};

}  // namespace zeq
