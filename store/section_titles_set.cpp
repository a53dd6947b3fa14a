#include "store/section_titles_set.hpp"

#include <array>
#include <utility>

namespace zeq {

namespace {

// The table's own column order. The numbers and titles are read by position, so the
// first six must stand where they are listed; the flags are read by name and may stand
// anywhere after them.
constexpr std::array<std::string_view, 6> kPositionalColumns = {
    "MF_1995", "MF_2004", "ETitle_1995", "FTitle_1995", "ETitle_2004", "FTitle_2004",
};
constexpr std::array<std::string_view, 3> kNamedColumns = {"EChange", "FChange", "Duplicate_1995"};

void setReason(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
}

}  // namespace

CDAOSectionTitlesSet::CDAOSectionTitlesSet(const SystemPreferences& prefs) : path_(GetDefaultDBName(prefs)) {}

CDAOSectionTitlesSet::CDAOSectionTitlesSet(std::string databasePath) : path_(std::move(databasePath)) {}

std::string CDAOSectionTitlesSet::GetDefaultDBName(const SystemPreferences& prefs) {
  std::string folder(prefs.programFolder.view());
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder + std::string(kSectionTitlesFileName);
}

bool CDAOSectionTitlesSet::open(std::string* reason) {
  if (!records_.open(path_, kSectionTitlesTable)) {
    setReason(reason, records_.error().text);
    bindCurrent();
    return false;
  }
  const std::string where = path_ + ": [" + std::string(kSectionTitlesTable) + "]";
  for (std::size_t i = 0; i < kPositionalColumns.size(); ++i) {
    const int at = records_.fieldPosition(kPositionalColumns[i]);
    if (at == static_cast<int>(i)) continue;
    setReason(reason, at < 0 ? where + " has no column [" + std::string(kPositionalColumns[i]) + "]"
                             : where + " has column [" + std::string(kPositionalColumns[i]) + "] at position " +
                                   std::to_string(at) + ", not " + std::to_string(i));
    close();
    return false;
  }
  for (std::string_view name : kNamedColumns) {
    if (records_.fieldPosition(name) >= 0) continue;
    setReason(reason, where + " has no column [" + std::string(name) + "]");
    close();
    return false;
  }
  // The seek needs the index; a table without it is refused here, with the reason.
  if (!records_.setCurrentIndex(kSectionTitlesIndex)) {
    setReason(reason, records_.error().text);
    close();
    return false;
  }
  bindCurrent();
  return true;
}

void CDAOSectionTitlesSet::close() {
  records_.close();
  bindCurrent();
}

void CDAOSectionTitlesSet::moveFirst() {
  records_.moveFirst();
  bindCurrent();
}

void CDAOSectionTitlesSet::moveNext() {
  records_.moveNext();
  bindCurrent();
}

void CDAOSectionTitlesSet::movePrevious() {
  records_.movePrevious();
  bindCurrent();
}

bool CDAOSectionTitlesSet::setCurrentIndex(std::string_view name) {
  if (records_.currentIndex() == name) return true;
  return records_.setCurrentIndex(name);
}

bool CDAOSectionTitlesSet::seek(std::string_view key) {
  if (!records_.seek(key)) return false;
  bindCurrent();
  return true;
}

void CDAOSectionTitlesSet::bindCurrent() {
  // By column name, as a binding is; a closed set or one off its rows reads empty.
  mf1995 = records_.text("MF_1995");
  mf2004 = records_.text("MF_2004");
  eTitle1995 = records_.text("ETitle_1995");
  fTitle1995 = records_.text("FTitle_1995");
  eTitle2004 = records_.text("ETitle_2004");
  fTitle2004 = records_.text("FTitle_2004");
  duplicate1995 = records_.flag("Duplicate_1995");
  eChange = records_.flag("EChange");
  fChange = records_.flag("FChange");
}

std::unique_ptr<CDAOSectionTitlesSet> openSectionTitlesSet(const std::string& databasePath, std::string* reason) {
  auto set = std::make_unique<CDAOSectionTitlesSet>(databasePath);
  if (!set->open(reason)) return nullptr;
  if (set->isBOF() && set->isEOF()) {
    setReason(reason, databasePath + ": [" + std::string(kSectionTitlesTable) + "] holds no rows");
    closeSectionTitlesSet(std::move(set));
    return nullptr;
  }
  return set;
}

int seekSectionTitleByOldNumber(CDAOSectionTitlesSet& set, int french, std::string_view indexName, std::string_view key,
                                std::string& field0, std::string& field1, std::string& oldTitle, std::string& newTitle,
                                int& flag) {
  // The index name never reaches the database: only the one index is sought on.
  if (indexName != kSectionTitlesIndex) return 0;
  if (!set.setCurrentIndex(indexName) || !set.seek(key)) return 0;
  const db::RecordSet& row = set.records();
  field0 = row.text(0);
  field1 = row.text(1);
  oldTitle = row.text(french ? 3 : 2);
  newTitle = row.text(french ? 5 : 4);
  // The flags by name: where they stand depends on how the file was made.
  flag = row.flag(french ? std::string_view("FChange") : std::string_view("EChange")) ? 1 : 0;
  return 1;
}

int closeSectionTitlesSet(std::unique_ptr<CDAOSectionTitlesSet> set) {
  if (set) set->close();
  return 1;
}

}  // namespace zeq
