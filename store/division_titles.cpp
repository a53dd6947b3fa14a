/*
 * Fills two fixed tables, one per catalog, from the rows of the title database and answers title
 * lookups from them. load empties the tables, walks a CDAODivisionSet once and appends each usable
 * row to its catalog, with catalogRowCounts as both the fill position and the search limit. Since
 * that also resets currentCatalog, a caller has to choose the catalog after a load that changes
 * the language, and before titleOf or upperTitleOf.
 */
#include "store/division_titles.hpp"

#include <utility>

#include "platform/codepage/codepage.hpp"
#include "platform/trace/trace.hpp"
#include "store/settings_store.hpp"
#include "store/workspace_calls.hpp"

namespace zeq {

namespace {

constexpr std::string_view kLoad = "DivisionTitles::load";

}  // namespace

DivisionTitles::DivisionTitles(DivisionTitlesFiles files, UserNotices* notices)
    : files_(std::move(files)), notices_(notices) {}

void DivisionTitles::clear() {
  for (auto& catalog : divisionNumbers)
    for (Number& n : catalog) n.assign("");
  for (auto& catalog : divisionTitles)
    for (Title& t : catalog) t.assign("");
  catalogRowCounts = {0, 0};
  currentCatalog = -1;
}

int DivisionTitles::load(int language) {
  const int wanted = language != 0 ? 1 : 0;
  // The early return leaves currentCatalog as the caller set it; only a real reload resets it.
  if (wanted == loadedLanguage) return 0;
  // Marked unloaded before anything can fail, so an early return makes lookups give empty text and
  // the next load tries again.
  loadedLanguage = -1;
  clear();

  CDAODivisionSet set(files_);
  std::string reason;
  if (!set.open(&reason)) {
    const int rc = set.records().error().kind == db::ErrorKind::MissingFile ? kDatabaseMissing : kDatabaseUnusable;
    const std::string text = "the division titles cannot be read: " + reason + ", rc=" + std::to_string(rc);
    trace::line(kLoad, text);
    // Once a run: every list refresh asks again, and the user has been told.
    if (notices_ && !failureReported_)
      notices_->warning(codepage::hostToUtf8(std::string(kLoad) + ": " + text), kApplicationName, NoticeIcon::Warning);
    failureReported_ = true;
    return rc;
  }

  const int titleField = wanted == 1 ? CDAODivisionSet::kFrenchTitleField : CDAODivisionSet::kEnglishTitleField;
  const db::RecordSet& row = set.records();
  // The step also runs after a continue, so index counts skipped rows too and the trace names the
  // row's true place.
  for (std::int64_t index = 1; !set.isEOF(); set.moveNext(), ++index) {
    const int catalog = set.catalog();
    const std::string where = "row " + std::to_string(index) + " (rowid " + std::to_string(set.rowid()) + ")";
    if (catalog != 1 && catalog != 2) {
      trace::line(kLoad, where + " skipped: catalog \"" + set.catalogText + "\" is neither 1 nor 2");
      continue;
    }
    const std::size_t c = static_cast<std::size_t>(catalog - 1);
    const std::string number = row.text(CDAODivisionSet::kDivisionField);
    // A number that is too long is skipped, not cut: "123" cut to "12" would answer for division
    // 12. A long title loses only its tail.
    if (number.size() > kNumberLength) {
      trace::line(kLoad, where + " skipped: division number \"" + number + "\" is longer than " +
                             std::to_string(kNumberLength) + " characters");
      continue;
    }
    // Checked before the count is used as an index: with 40 rows held, the next place would be
    // outside the array.
    if (catalogRowCounts[c] >= kRowsPerCatalog) {
      trace::line(kLoad, where + " skipped: catalog " + std::to_string(catalog) + " already holds " +
                             std::to_string(kRowsPerCatalog) + " rows");
      continue;
    }
    std::string title = row.text(titleField);
    if (title.size() > kTitleLength) {
      trace::line(kLoad, where + ": the title of division \"" + number + "\" cut from " + std::to_string(title.size()) +
                             " to " + std::to_string(kTitleLength) + " characters");
      title.resize(kTitleLength);
    }
    const std::size_t r = static_cast<std::size_t>(catalogRowCounts[c]);
    divisionNumbers[c][r].assign(number);
    divisionTitles[c][r].assign(title);
    ++catalogRowCounts[c];
  }
  set.close();
  // Set only after the last row, because lookups take a value of 0 or 1 as a filled cache.
  loadedLanguage = wanted;
  return 0;
}

const DivisionTitles::Title* DivisionTitles::find(std::string_view number) const {
  // Both callers have already refused a currentCatalog outside 0 and 1, which this index relies
  // on.
  const std::size_t c = static_cast<std::size_t>(currentCatalog);
  for (int r = 0; r < catalogRowCounts[c]; ++r)
    if (divisionNumbers[c][static_cast<std::size_t>(r)].view() == number)
      return &divisionTitles[c][static_cast<std::size_t>(r)];
  return nullptr;
}

std::string DivisionTitles::titleOf(std::string_view number) const {
  if (loadedLanguage < 0 || currentCatalog < 0 || currentCatalog >= kCatalogs) return {};
  const Title* title = find(number);
  return title ? std::string(title->view()) : std::string("Unknown");
}

std::string DivisionTitles::upperTitleOf(std::string_view number) const {
  if (loadedLanguage < 0 || currentCatalog < 0 || currentCatalog >= kCatalogs) return {};
  const Title* title = find(number);
  return title ? codepage::upperCaseCp1252(title->view()) : std::string();
}

}  // namespace zeq
