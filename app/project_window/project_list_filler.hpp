#pragma once
// PFileViewers: the one object per project frame that fills the section list and the
// division tree from the project store. It keeps what it shows in a model (the rows with
// their keys, the tree's items), sorts the model and pushes it to the controls in order;
// the controls never sort. Every change to a project ends in refreshViewers, which
// empties both and builds them again: nothing of the store is kept between refreshes.
//
// The controls are ports (ListSink, TreeSink) that the window side implements; either may
// be missing, and that part of every operation is skipped.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/project_window/image_lists.hpp"
#include "app/project_window/list_order.hpp"
#include "app/project_window/list_selection.hpp"
#include "app/project_window/row_key.hpp"
#include "dialogs/header_editor/header_run_list.hpp"
#include "store/section_entry.hpp"
#include "store/section_filter.hpp"
#include "store/section_handle.hpp"
#include "store/workspace_calls.hpp"

namespace zeq {
class ZEQPIO;
struct SystemPreferences;
struct HeaderData;
}  // namespace zeq

namespace zeq::ui {

class PFileViewers;

// A row as it reaches the list control: texts in UTF-8.
struct ListSinkRow {
  std::array<std::string, kListColumns> texts;
  int image = 0;          // an index of the project icons (ImageLst::loadProjectIcons)
  bool overlay = false;   // shown as ImageLst::withOverlay5(image)
  int indent = 0;         // levels
  int data = 0;           // the row's data value
  bool selected = false;  // selected and focused
};

// The report-style list control.
class ListSink {
 public:
  virtual ~ListSink() = default;
  virtual void deleteAllRows() = 0;
  // Puts the row at `row` (rows 0 to row - 1 are in): false when the control refused it.
  virtual bool insertRow(int row, const ListSinkRow& r) = 0;
  virtual int rowCount() const = 0;
  virtual void setRowSelected(int row, bool selected) = 0;
  virtual void setRowFocused(int row, bool focused) = 0;
  // What the control shows selected; the view reads its record instead (below).
  virtual bool isRowSelected(int row) const = 0;
  // The control keeps `record` of its selection: it tells it the rows selected now and
  // every change after, the user's and those made through this port (the rows going,
  // rows inserted selected, setRowSelected). Null: no record. The record's owner goes
  // before the control or gives null first.
  virtual void keepSelectionIn(ListSelection* record) = 0;
  // The first row shown, the rows a page shows, the distance from row 0 to row 1 in
  // pixels, and a scroll down by pixels.
  virtual int topIndex() const = 0;
  virtual int rowsPerPage() const = 0;
  virtual int rowHeight() const = 0;
  virtual void scrollBy(int pixels) = 0;
  // Shows another image in a row that is in (an opening marks a section open in an
  // editing run); a control that cannot does nothing.
  virtual void setRowImage(int /*row*/, int /*image*/) {}
};

// The tree control; an item id is the control's own, 0 none.
using TreeItemId = std::intptr_t;
struct TreeSinkItem {
  std::string text;  // UTF-8
  int image = 0;     // an index of the tree icons (ImageLst::loadTreeIcons)
  int selectedImage = 0;
  bool bold = false;
  bool expanded = false;
  int data = 0;  // the item's index in treeItems and treeKeys; -1 the root
};

class TreeSink {
 public:
  virtual ~TreeSink() = default;
  virtual void deleteAllItems() = 0;
  // Under `parent` (0: at the top), after its other children: the new item, 0 when refused.
  virtual TreeItemId insertItem(TreeItemId parent, const TreeSinkItem& item) = 0;
  virtual void selectItem(TreeItemId item) = 0;
  virtual void ensureVisible(TreeItemId item) = 0;
  virtual bool hasChildren(TreeItemId item) const = 0;
};

// The division titles of the headings, from the program's division title cache.
class DivisionTitleSource {
 public:
  virtual ~DivisionTitleSource() = default;
  // The titles of a project language (0 English, any other value French).
  virtual void load(std::uint8_t language) = 0;
  // 0 the catalog of five-character numbers, 1 that of six-digit numbers.
  virtual void setCurrentCatalog(int catalog) = 0;
  // The title of a division number in upper case, Windows-1252; empty when absent.
  virtual std::string upperTitleOf(std::string_view number) = 0;
};

// The project frame around the list, with its settings (1 list by division, 2 show
// structured sections, 3 the hidden count) and its list form.
class ListFrameHost {
 public:
  virtual ~ListFrameHost() = default;
  virtual bool hasWindow() const = 0;
  virtual int projectSetting(int index) const = 0;
  virtual void setProjectSetting(int index, int value) = 0;
  virtual bool hasListForm() const = 0;
  virtual int setCapacityText(int count) = 0;
  virtual void showCountText(const std::string& text) = 0;
  virtual bool hasListPane() const = 0;
  // The list view re-applies its column widths (the Section column follows the numbers).
  virtual void reapplyColumnWidths() = 0;
};

struct ListServices {
  ZEQPIO* store = nullptr;                   // required
  SystemPreferences* preferences = nullptr;  // required; the column order is written back into it
  UserNotices* notices = nullptr;            // required
  DivisionTitleSource* titles = nullptr;     // null: headings without titles
  // "USER on COMPUTER" in code page 437 (SYSIO::getUserOnComputer).
  std::function<std::string()> userOnComputer;
};

// ---- The rules of the texts, images and divisions ----

inline constexpr int kDivisionIndexes = 59;
inline constexpr int kFirstLetterDivision = 49;
inline constexpr std::string_view kDivisionLetters = "ABCDEFGZ";

// The status image of a section (0: no row) and, when `word` is given, its history word
// (Windows-1252), in the interface language (0 English, else French).
int sectionStatusImage(int cls, bool inUse, const SectionEntry& e, std::string* word, bool removed, int language,
                       bool viewSaveOverSections);
// The one letter of the "L" column.
std::string languageLetterOf(const SectionEntry& e, int textFormat, int language);
// The master issue label of an issue byte: "1996-01" .. "2010-01" for 1 to 34, else "unknown".
std::string masterIssueLabel(int issue);
// The division index a section counts in (0-58).
int divisionIndexOf(const SectionEntry& e);
// 5 with a second sub-number, 4 with a first, 3 for six characters, else 1.
int numberFormOf(const SectionDescription& d);
// The ten-character number field of a tree group's text.
std::string treeNumberField(const SectionDescription& d);
// "%2.2d ", "%c  ", "EX " or "?? " followed by eight bytes 149.
std::string headingText(int divisionIndex);
// The row as the control shows it: numbers and header texts from code page 437, titles,
// words and the headings' bullets from Windows-1252.
ListSinkRow displayRow(const ListRow& row, bool heading);

class PFileViewers final : public ProjectViewFields, public HeaderRunList {
 public:
  PFileViewers(const ListServices& services, ListSink* list, TreeSink* tree);
  // Writes a changed column order back into the preferences.
  ~PFileViewers() override;
  PFileViewers(const PFileViewers&) = delete;
  PFileViewers& operator=(const PFileViewers&) = delete;

  void setFrame(ListFrameHost* frame) { frame_ = frame; }
  ListFrameHost* frame() const { return frame_; }
  ListSink* list() const { return list_; }
  TreeSink* tree() const { return tree_; }

  // ---- Fields ----
  SectionHandle selectedSection = SectionHandle::none();
  int listByDivision = 0;
  std::array<int, kDivisionIndexes> divisionCounts{};
  ImageLst treeIcons;
  ImageLst treeStateIcons;
  std::vector<std::uint64_t> treeKeys;
  std::vector<TreeItemId> treeItems;
  SectionHandle currentSection = SectionHandle::none();
  ImageLst projectIcons;
  std::vector<std::uint64_t> listKeys;  // by data value
  int numberForm = 0;
  // The selection record.
  int selectedImage = 0;
  int sectionAvailable = 0;
  int notRetired = 0;
  int twinCount = 0;
  int selectedDivision = 0;
  std::array<int, kListColumns> columnOrder{};
  std::array<int, kListColumns> loadedColumnOrder{};
  int slot = -1;
  int treeSyncInProgress = 0;
  int interfaceLanguage = 0;
  struct ListSortContext {
    PFileViewers* owner = nullptr;
    ListSink* list = nullptr;
    int sortColumn = 0;
  } listSortContext;
  struct TreeSortContext {
    PFileViewers* owner = nullptr;
    TreeSink* tree = nullptr;
  } treeSortContext;

  // ---- Operations ----
  // Rebuilds list and tree; sortColumn 0-7 sorts by that column, 99 reads as 0. 1 when
  // there is a list (sorted), else 0.
  int refreshViewers(int keepScroll, int sortColumn) override;
  // Selects and focuses the rows of the section (every other section row loses both);
  // the handle becomes selectedSection in every case.
  void selectListItem(SectionHandle h) override;
  // Selects and shows the tree item that stands for the section.
  void selectTreeItem(SectionHandle h);
  // Appends one row to the model at the next data value, a heading for the none handle:
  // 1, or 0 when the section has no status image.
  int drawItemAttributes(SectionHandle h, const std::string& numberText, bool selected);
  // The counting pass over the slot's sections; sectionRows null asks for the number form
  // only (no division counts).
  void countListedSections(int& total, int* sectionRows, int& outNumberForm, const SectionFilter& filter,
                           bool skipRetired, bool hideStructured, int& hiddenCount);
  std::string languageLetter(SectionHandle h, int textFormat) const;
  void clearSelectionRecord();

  // ---- The rows as the list shows them (row: the place in the control) ----
  int rowCount() const { return static_cast<int>(shown_.size()); }
  bool hasRow(int row) const { return row >= 0 && row < rowCount(); }
  // The row's data value, key and model row; the caller checks hasRow.
  int rowData(int row) const { return shown_[static_cast<std::size_t>(row)]; }
  RowKey rowKey(int row) const { return RowKey::unpack(listKeys[static_cast<std::size_t>(rowData(row))]); }
  const ListRow& listRow(int row) const { return rows_[static_cast<std::size_t>(rowData(row))]; }
  // The row of a section, -1 when it has none.
  int rowOfSection(SectionHandle h) const;
  // The image of the section's first row, -1 when it has none.
  int imageOfSection(SectionHandle h) const;
  // Gives the row another image, in the model and in the list; the caller checks hasRow.
  void setRowImage(int row, int image);

  // ---- The tree as it was pushed ----
  struct TreeNode {
    TreeSinkItem item;
    std::uint64_t key = 0;
    std::string order;  // group text, or the edit date for a version
    int parent = -1;    // the group's index; -1 the root
    std::vector<int> children;
  };
  const std::vector<TreeNode>& treeNodes() const { return nodes_; }
  TreeItemId treeRoot() const { return rootItem_; }

  // ---- ProjectViewFields ----
  int viewerSlot() const override { return slot; }
  void setViewerSlot(int s) override { slot = s; }

  // The slot's project language byte (0 English), 0 while no project is shown.
  int projectLanguage() const;
  // ---- HeaderRunList ----
  int projectSlot() const override { return slot; }
  const SystemPreferences& preferences() const override { return *prefs_; }
  ZEQPIO& store() const override { return *store_; }
  UserNotices& notices() const override { return *notices_; }

 private:
  void rebuildViewers(SectionHandle selected);
  void insertRootItem();
  int insertTreeItem(SectionHandle h, int parent, bool group);
  void pushList(int scrollOffset);
  void pushTree();
  bool slotInUse() const;
  SectionHandle handleAt(std::uint16_t position) const;
  bool isRemoved(SectionHandle h) const;

  ZEQPIO* store_;
  SystemPreferences* prefs_;
  UserNotices* notices_;
  DivisionTitleSource* titles_;
  std::function<std::string()> userOnComputer_;
  ListSink* list_;
  TreeSink* tree_;
  ListFrameHost* frame_ = nullptr;

  std::vector<ListRow> rows_;    // by data value
  std::vector<int> shown_;       // data values in the control's order
  std::vector<int> firstRowOf_;  // by section position: its first row, -1 none
  std::vector<TreeNode> nodes_;
  bool hasRoot_ = false;
  TreeSinkItem root_;
  TreeItemId rootItem_ = 0;
  std::map<std::string, int> groups_;
};

}  // namespace zeq::ui
