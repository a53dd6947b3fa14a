#pragma once
// The division titles window (template 133) without windows: the document that owns the
// record set and counts the open windows, the view that lists one catalog with both
// titles and edits a division's titles through dialog 212, and the rules of that dialog.
// The adapter (wx_division_titles_window) gives the list control and the dialog.
//
// Titles are written only into the per-user copy of the database (made on the first
// change), and only into the record of the row that was chosen: each listed row keeps
// the rowid of its record.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/division_titles_set.hpp"

namespace zeq {
class UserNotices;
namespace strings {
class StringBundle;
}
}  // namespace zeq

namespace zeq::ui {

// Ids of the window's parts in the resource bundles.
namespace division_titles_ids {
inline constexpr int kTemplate = 133;
inline constexpr int kFormDialog = 199;
inline constexpr int kEditDialog = 212;
inline constexpr int kList = 1001;
inline constexpr int kSecondCatalogRadio = 1204;  // catalog 2, the six-digit numbers
inline constexpr int kFirstCatalogRadio = 1205;   // catalog 1, the five-character numbers
inline constexpr int kNumberField = 1002;
inline constexpr int kEnglishField = 1003;
inline constexpr int kFrenchField = 1004;
// The labels of the three fields, and the buttons.
inline constexpr int kNumberLabel = 1012;
inline constexpr int kEnglishLabel = 1013;
inline constexpr int kFrenchLabel = 1014;
inline constexpr int kOkButton = 1;
inline constexpr int kCancelButton = 2;
// Numbered strings.
inline constexpr int kCannotShow = 3100;      // %1 the reason
inline constexpr int kRecordGone = 3101;      // %1 the division number
inline constexpr int kNotSaved = 3102;        // %1 the division number, %2 the reason
inline constexpr int kEnglishTooLong = 3103;  // %1 its characters, %2 the most a title holds
inline constexpr int kFrenchTooLong = 3104;
inline constexpr int kEnglishCharacter = 3105;  // %1 the character
inline constexpr int kFrenchCharacter = 3106;
}  // namespace division_titles_ids

// The window's title: "Division Titles" with an English interface, else "Titres de
// divisions".
std::string divisionTitlesTitle(int interfaceLanguage);

// The document: owns the record set for its lifetime and counts itself among the open
// division titles windows (the main frame's divisionTitlesDocCount). The count goes down
// when the document goes, however it goes: a document refused at its start is discarded
// without being closed.
class CDAODivisionDoc {
 public:
  // The record write's results besides 0 and the file layer's codes.
  static constexpr int kRecordGone = -21;

  CDAODivisionDoc(DivisionTitlesFiles files, int& documentCount);
  ~CDAODivisionDoc();
  CDAODivisionDoc(const CDAODivisionDoc&) = delete;
  CDAODivisionDoc& operator=(const CDAODivisionDoc&) = delete;

  // Counts this window; false, and no message, when another one is open.
  bool OnNewDocument();
  CDAODivisionSet& recordSet() { return set_; }
  const DivisionTitlesFiles& files() const { return files_; }

  // Writes the titles given (null: unchanged) into the record `rowid`, in the per-user
  // copy (made first when there is none; the record set is opened on it for writing).
  // 0; kRecordGone when the record is no longer in the table (nothing written); else a
  // negative code with the reason. The record set stays on the record.
  int writeTitles(std::int64_t rowid, const std::string* english, const std::string* french, std::string* reason);

 private:
  DivisionTitlesFiles files_;
  CDAODivisionSet set_;
  int& documentCount_;
  bool counted_ = false;
};

// The report list of form 199, as the adapter shows it.
enum class ColumnAlign { left, centre };
class DivisionListPort {
 public:
  virtual ~DivisionListPort() = default;
  // Adds grid lines, header drag-and-drop and full-row selection to the list's styles.
  virtual void addStyles() = 0;
  virtual bool insertColumn(int column, const std::string& caption, ColumnAlign align) = 0;
  virtual void setColumnWidth(int column, int width) = 0;
  virtual void deleteAllRows() = 0;
  // Inserts a row at `index` (past the end: at the end) with its item data, selected and
  // focused when asked: the row's index, or -1 when the list refuses it.
  virtual int insertRow(int index, std::int64_t data, bool selected) = 0;
  virtual void setCellText(int row, int column, const std::string& utf8) = 0;
  // The first selected row, -1 when none is.
  virtual int firstSelectedRow() const = 0;
  virtual std::int64_t rowData(int row) const = 0;
  virtual void repaintNow() = 0;
};

// The texts of dialog 212, UTF-8 as shown and typed.
struct TitleTexts {
  std::string division, english, french;
};

// Dialog 212, modal.
class EditTitlePort {
 public:
  virtual ~EditTitlePort() = default;
  using Check = std::function<std::string(const TitleTexts&)>;
  // Shows the texts; each OK asks `check`, and a non-empty answer is a refusal that the
  // dialog shows while it stays open with the texts as typed. True for an OK that was
  // accepted (the texts hold what was typed), false for Cancel.
  virtual bool run(TitleTexts& texts, const Check& check) = 0;
};

class daoEditTitle {
 public:
  void setTexts(std::string division, std::string english, std::string french);
  const TitleTexts& texts() const { return texts_; }
  // Runs the dialog with `check`: true with the typed texts on OK.
  bool doModal(EditTitlePort& port, const EditTitlePort::Check& check);

  // Why a typed title cannot be stored, as the message the dialog shows (empty when it
  // can): a character Windows-1252 lacks, or more than DivisionTitles::kTitleLength
  // characters. Nothing is ever cut to fit.
  static std::string refusal(const TitleTexts& texts, const strings::StringBundle& strings);

 private:
  TitleTexts texts_;
};

class CDAODivisionView {
 public:
  // The columns: their captions, as the warnings name them.
  static constexpr std::array<const char*, 3> kColumnCaptions = {"Division", "English Title", "French Title"};
  static constexpr int kInitialWidth = 576;

  CDAODivisionView(CDAODivisionDoc& document, DivisionListPort& list, EditTitlePort& dialog, UserNotices& notices,
                   const strings::StringBundle& strings);

  CDAODivisionSet* OnGetRecordset() { return set_; }
  // Opens the record set (a database that cannot be read is said, and the list stays
  // empty), sets the columns up and lists catalog 2 with its first row selected.
  void OnInitialUpdate();
  void setUpColumns();
  void setColumnWidths(int total);
  // Column 0 up to 50; column 1 what is left up to 250 past 50; column 2 what is left up
  // to 250 past 300.
  static std::array<int, 3> columnWidths(int total);
  // Lists the records of `catalog` in the table's order, the row numbered `rowToSelect`
  // (from 1) selected; rows of records read afresh from the table.
  void fillDivisionList(int catalog, int rowToSelect);
  // Lists the current record at `index` when it belongs to `catalog`: 1, else 0.
  int addDivisionRow(int index, int catalog, bool select);
  void OnSecondCatalog();
  void OnFirstCatalog();
  void OnDblClkDivisionList();

  int catalogId = 2;
  int selectedRadio = 0;  // 0 the second catalog (1204), 1 the first (1205)

  // The listed rows: each row's record and its texts as they were read (Windows-1252).
  struct Row {
    std::int64_t rowid = 0;
    std::string division, english, french;
  };
  const std::vector<Row>& rows() const { return rows_; }

 private:
  void listCatalog(int catalog);

  CDAODivisionDoc& document_;
  CDAODivisionSet* set_ = nullptr;
  DivisionListPort& list_;
  EditTitlePort& dialog_;
  UserNotices& notices_;
  const strings::StringBundle& strings_;
  std::vector<Row> rows_;
};

}  // namespace zeq::ui
