/*
 * Lists the division titles of one catalog and lets the user edit a row by double-click. The view
 * reads the document's record set into the list, keeping each row's rowid, and passes a copy of
 * the texts through the edit dialog, whose check refuses what the table cannot hold. Changed
 * titles go to the document, which writes them to the user's own copy of the database and from
 * then on lists from that copy. Texts are Windows-1252 in the table and UTF-8 in the windows, so
 * they are converted on the way in and out.
 */
#include "dialogs/division_titles_window.hpp"

#include <algorithm>
#include <utility>

#include "platform/codepage/codepage.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/division_titles.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace ids = division_titles_ids;

namespace {

std::string utf8(const std::string& ansi) { return codepage::cp1252ToUtf8(ansi); }

// The first character of the UTF-8 text that Windows-1252 cannot hold, or empty.
std::string firstCharacterOutsideCp1252(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes the character takes: C5 82 is one character of 2 bytes,
    // and having no place in Windows-1252 it is returned whole. A stray continuation byte counts
    // as 1, and the next line keeps a cut-off sequence within the text.
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    length = std::min(length, text.size() - i);
    const std::string character = text.substr(i, length);
    // '\0' stands for "no place", as for a NUL typed into the field, which no title holds.
    if (codepage::utf8ToCp1252(character, '\0').find('\0') != std::string::npos) return character;
    i += length;
  }
  return {};
}

}  // namespace

std::string divisionTitlesTitle(int interfaceLanguage) {
  return interfaceLanguage == 0 ? "Division Titles" : "Titres de divisions";
}

// ---- The document ----

CDAODivisionDoc::CDAODivisionDoc(DivisionTitlesFiles files, int& documentCount)
    : files_(std::move(files)), set_(files_), documentCount_(documentCount) {}

// Gives back only what OnNewDocument counted, so a document that never got that far leaves the
// shared count alone.
CDAODivisionDoc::~CDAODivisionDoc() {
  if (counted_) --documentCount_;
}

// The document counts itself before the test. With one already open the count becomes 2 and the
// result is false; the refused document's destructor then brings it back to 1.
bool CDAODivisionDoc::OnNewDocument() {
  ++documentCount_;
  counted_ = true;
  return documentCount_ <= 1;
}

// A null title means leave that field as it is. The result is 0 when written or when there is
// nothing to write, and otherwise a code, with the text in reason for most failures to be shown.
int CDAODivisionDoc::writeTitles(std::int64_t rowid, const std::string* english, const std::string* french,
                                 std::string* reason) {
  if (!english && !french) return 0;
  if (const int rc = makeUserCopy(files_, reason); rc != 0) return rc;
  // True at the first write, while set_ still reads another file or is open for reading only.
  // Later writes find the copy already in place and skip this.
  if (!set_.isUpdatable() || set_.databasePath() != files_.userCopy) {
    // The set that lists stays open until the copy opens for writing, so a copy that
    // cannot be written leaves the window listing what it listed.
    CDAODivisionSet copy(files_.userCopy);
    if (!copy.openForUpdate(reason)) return files::kOpenFailed;
    set_.close();
    set_ = std::move(copy);
  }
  // The record of the row, by its rowid; a table changed meanwhile never hands another.
  set_.requery();
  if (!set_.moveToRowid(rowid)) return kRecordGone;
  db::RecordSet& records = set_.records();
  // The chain stops at the first step that fails, so update() is reached only when every given
  // title was accepted.
  const bool written = records.edit() && (!english || records.setText(CDAODivisionSet::kEnglishTitleField, *english)) &&
                       (!french || records.setText(CDAODivisionSet::kFrenchTitleField, *french)) && records.update();
  if (!written) {
    // Kind and text are taken before the further calls on the set, which could replace the error.
    const db::ErrorKind kind = records.error().kind;
    if (reason) *reason = records.error().text;
    records.cancelUpdate();
    set_.moveToRowid(rowid);
    return kind == db::ErrorKind::RecordGone ? kRecordGone : files::kWriteFailed;
  }
  set_.moveToRowid(rowid);  // binds the fields as written
  return 0;
}

// ---- Dialog 212 ----

void daoEditTitle::setTexts(std::string division, std::string english, std::string french) {
  texts_ = {std::move(division), std::move(english), std::move(french)};
}

// The dialog works on a copy, so a cancel leaves texts_ as they were.
bool daoEditTitle::doModal(EditTitlePort& port, const EditTitlePort::Check& check) {
  TitleTexts typed = texts_;
  if (!port.run(typed, check)) return false;
  texts_ = std::move(typed);
  return true;
}

// Returns the message for the first fault found, English before French, or an empty string when
// both titles can be stored.
std::string daoEditTitle::refusal(const TitleTexts& texts, const strings::StringBundle& strings) {
  struct Field {
    const std::string& text;
    int characterId, lengthId;
  };
  for (const Field& f : {Field{texts.english, ids::kEnglishCharacter, ids::kEnglishTooLong},
                         Field{texts.french, ids::kFrenchCharacter, ids::kFrenchTooLong}}) {
    if (const std::string bad = firstCharacterOutsideCp1252(f.text); !bad.empty())
      return strings.format(f.characterId, {bad});
    // Counted in Windows-1252, one byte a character, as the table holds it: é takes two bytes in
    // UTF-8 but counts as 1 here.
    const std::size_t length = codepage::utf8ToCp1252(f.text).size();
    if (length > DivisionTitles::kTitleLength)
      return strings.format(f.lengthId, {std::to_string(length), std::to_string(DivisionTitles::kTitleLength)});
  }
  return {};
}

// ---- The view ----

CDAODivisionView::CDAODivisionView(CDAODivisionDoc& document, DivisionListPort& list, EditTitlePort& dialog,
                                   UserNotices& notices, const strings::StringBundle& strings)
    : document_(document), list_(list), dialog_(dialog), notices_(notices), strings_(strings) {}

// If the set cannot be opened the user is told, and the window still gets its columns;
// fillDivisionList then leaves the list empty.
void CDAODivisionView::OnInitialUpdate() {
  set_ = &document_.recordSet();
  if (!set_->isOpen()) {
    std::string reason;
    if (!set_->open(&reason)) notices_.notice(ids::kCannotShow, {codepage::hostToUtf8(reason)}, NoticeIcon::Warning);
  }
  setUpColumns();
  fillDivisionList(catalogId, 1);
}

void CDAODivisionView::setUpColumns() {
  list_.addStyles();
  for (int column = 0; column < 3; ++column) {
    const std::string caption = kColumnCaptions[static_cast<std::size_t>(column)];
    if (!list_.insertColumn(column, caption, column == 0 ? ColumnAlign::centre : ColumnAlign::left))
      notices_.warning("CDAODivisionView: Unable to format ListBox '" + caption + "' column.", {}, NoticeIcon::Warning);
  }
  setColumnWidths(kInitialWidth);
}

// Fills the columns from the left, up to 50, 250 and 250. A total of 200 gives 50, 150, 0; 400
// gives 50, 250, 100; above 550 the rest stays unused.
std::array<int, 3> CDAODivisionView::columnWidths(int total) {
  const int first = std::clamp(total, 0, 50);
  const int second = total <= 50 ? 0 : total < 300 ? total - 50 : 250;
  const int third = total <= 300 ? 0 : total < 550 ? total - 300 : 250;
  return {first, second, third};
}

void CDAODivisionView::setColumnWidths(int total) {
  const std::array<int, 3> widths = columnWidths(total);
  for (int column = 0; column < 3; ++column) list_.setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

// rowToSelect counts from 1 among the rows of this catalog, not among all records.
void CDAODivisionView::fillDivisionList(int catalog, int rowToSelect) {
  list_.deleteAllRows();
  rows_.clear();
  if (!set_ || !set_->isOpen()) return;
  // Another program, or another user of the copy, may have changed the table.
  set_->requery();
  // Both ends at once means an empty set, which has no first record to move to.
  if (set_->isBOF() && set_->isEOF()) return;
  set_->moveFirst();
  int row = 0;
  // The row number advances only for records of the catalog, so the list has no gaps where others
  // were passed over.
  for (; !set_->isEOF(); set_->moveNext())
    if (addDivisionRow(row, catalog, row + 1 == rowToSelect)) ++row;
}

int CDAODivisionView::addDivisionRow(int index, int catalog, bool select) {
  if (set_->catalog() != catalog) return 0;
  Row row{set_->rowid(), set_->division, set_->eTitle, set_->fTitle};
  const int at = list_.insertRow(index, row.rowid, select);
  if (at < 0) {
    notices_.warning("CDAODivisionView: Error inserting item " + std::to_string(index + 1) + ".", {},
                     NoticeIcon::Warning);
    return 1;
  }
  list_.setCellText(at, 0, utf8(row.division));
  list_.setCellText(at, 1, utf8(row.english));
  list_.setCellText(at, 2, utf8(row.french));
  rows_.push_back(std::move(row));
  return 1;
}

// The radio index runs against the catalog number: catalog 2 is button 0 and catalog 1 is button
// 1.
void CDAODivisionView::listCatalog(int catalog) {
  catalogId = catalog;
  selectedRadio = catalog == 2 ? 0 : 1;
  fillDivisionList(catalogId, 1);
  list_.repaintNow();
}

void CDAODivisionView::OnSecondCatalog() { listCatalog(2); }

void CDAODivisionView::OnFirstCatalog() { listCatalog(1); }

void CDAODivisionView::OnDblClkDivisionList() {
  const int selected = list_.firstSelectedRow();
  if (selected < 0) return;
  // The row is identified by its rowid rather than its place in the list, and the same rowid finds
  // the record again when writing.
  const std::int64_t rowid = list_.rowData(selected);
  const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r.rowid == rowid; });
  if (found == rows_.end()) return;
  const Row row = *found;  // the list is filled anew below

  daoEditTitle edit;
  edit.setTexts(utf8(row.division), utf8(row.english), utf8(row.french));
  const bool ok = edit.doModal(dialog_, [this](const TitleTexts& t) { return daoEditTitle::refusal(t, strings_); });
  if (!ok) return;
  // Accepted texts all have their place in Windows-1252.
  const std::string english = codepage::utf8ToCp1252(edit.texts().english);
  const std::string french = codepage::utf8ToCp1252(edit.texts().french);
  // Compared in the table's own encoding, so that only a title that really differs is written;
  // with no difference the database is not touched.
  const bool englishChanged = english != row.english;
  const bool frenchChanged = french != row.french;
  if (!englishChanged && !frenchChanged) return;

  std::string reason;
  const int rc =
      document_.writeTitles(rowid, englishChanged ? &english : nullptr, frenchChanged ? &french : nullptr, &reason);
  if (rc == CDAODivisionDoc::kRecordGone)
    notices_.notice(ids::kRecordGone, {utf8(row.division)}, NoticeIcon::Warning);
  else if (rc != 0)
    notices_.notice(ids::kNotSaved, {utf8(row.division), codepage::hostToUtf8(reason)}, NoticeIcon::Warning);
  // Fetched again because writeTitles may have put another set in place. The list is refilled
  // after a failure too, and selected + 1 turns the list's index from 0 into the count from 1.
  set_ = &document_.recordSet();
  fillDivisionList(catalogId, selected + 1);
}

}  // namespace zeq::ui
