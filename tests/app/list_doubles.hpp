/*
 * Replaces the windows, controls and frames around the project list, so that the real filler, view
 * and store can run without a screen. The doubles keep what they are told in public members, which
 * a test presets or reads afterwards. The fixtures build on one another: ListProject creates a
 * project and adds sections, ListViewProject puts a filler and a view over the recording controls,
 * and StatusListViewProject also collects status texts. Choices such as `headerPort`, `handlers`
 * and `viewWorkspace` take effect in make(), so they must be set before it.
 */
#pragma once
// Recording doubles of the project list's controls and of what surrounds them, and a
// small project built section by section in the store.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/shell/main_frame.hpp"
#include "app/workspace.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/app/workspace_parts.hpp"
#include "tests/support/scratch.hpp"

namespace zeq::ui::testing {

// A list control: rows in order, selection and focus per row, a scroll position in rows.
struct RecordingList : ListSink {
  // `row` stays as the filler passed it, apart from its image; `selected` and `focused` hold the
  // control's present state and may move away from `row.selected`.
  struct Row {
    ListSinkRow row;
    bool selected = false;
    bool focused = false;
  };
  void deleteAllRows() override {
    rows.clear();
    top = 0;
    ++cleared;
    // The record holds row numbers, which mean nothing once the rows are gone.
    if (record) record->clear();
  }
  bool insertRow(int at, const ListSinkRow& r) override {
    // A refused row leaves the list as it was, so the caller must use the same index again: after
    // a refusal at 3, the next row must come at 3 too, or the check below fails.
    if (refuse.count(r.data)) return false;
    EXPECT_EQ(at, static_cast<int>(rows.size()));
    // A row inserted as selected also receives the focus.
    rows.push_back({r, r.selected, r.selected});
    if (record && r.selected) record->set(at, true);
    return true;
  }
  int rowCount() const override { return static_cast<int>(rows.size()); }
  void setRowSelected(int row, bool on) override {
    // at() throws for a row that does not exist, so a wrong index ends the test instead of
    // touching other memory.
    rows.at(static_cast<std::size_t>(row)).selected = on;
    if (record) record->set(row, on);
  }
  void setRowFocused(int row, bool on) override { rows.at(static_cast<std::size_t>(row)).focused = on; }
  // Counted: the view reads its record of the selection, not the control row by row.
  bool isRowSelected(int row) const override {
    ++selectionReads;
    return rows.at(static_cast<std::size_t>(row)).selected;
  }
  void keepSelectionIn(ListSelection* r) override {
    // The pointer is borrowed and must stay valid while the list reports to it. It is filled at
    // once, so that a selection made earlier is not lost; null ends the recording.
    record = r;
    reportSelection();
  }
  int topIndex() const override { return top; }
  int rowsPerPage() const override { return perPage; }
  int rowHeight() const override { return height; }
  void scrollBy(int pixels) override {
    scrolled.push_back(pixels);
    // Whole rows only, because the division drops the rest: at height 17, both 34 and 40 pixels
    // move two rows, and -40 moves two back. `top` is not held within the rows.
    top += pixels / height;
  }
  void setRowImage(int row, int image) override { rows.at(static_cast<std::size_t>(row)).row.image = image; }

  std::vector<std::string> column(int c) const {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(r.row.texts[static_cast<std::size_t>(c)]);
    return out;
  }
  std::vector<int> selectedRows() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].selected) out.push_back(static_cast<int>(i));
    return out;
  }
  // The user's selection of exactly these rows, which the control reports.
  void selectOnly(std::initializer_list<int> chosen) { selectOnly(std::vector<int>(chosen)); }
  // The record is replaced in one step after all rows are set, so it never shows a half-made
  // selection. The focus is left alone.
  void selectOnly(const std::vector<int>& chosen) {
    for (Row& r : rows) r.selected = false;
    for (int i : chosen) rows.at(static_cast<std::size_t>(i)).selected = true;
    reportSelection();
  }
  void reportSelection() {
    if (record) record->assign(selectedRows());
  }

  std::vector<Row> rows;
  ListSelection* record = nullptr;
  // Mutable because isRowSelected() is const and still has to count.
  mutable int selectionReads = 0;
  std::set<int> refuse;  // data values the control refuses
  int cleared = 0;
  int top = 0;
  int perPage = 20;
  // rowPoint() has the same 17 written into it. With another height its points miss: at 20, row 6
  // gives y = 105, and 105 / 20 is row 5.
  int height = 17;
  std::vector<int> scrolled;
};

// A tree control: items with their parents, the selection and what was shown.
struct RecordingTree : TreeSink {
  struct Item {
    TreeSinkItem item;
    TreeItemId parent = 0;
  };
  // `syncFlag` is an int owned by the test or the view, read at each selection; it may be null.
  explicit RecordingTree(const int* syncFlag = nullptr) : sync(syncFlag) {}
  // Ids start at 1 again after this, while `selected` and `shown` keep their last values.
  void deleteAllItems() override { items.clear(); }
  TreeItemId insertItem(TreeItemId parent, const TreeSinkItem& item) override {
    items.push_back({item, parent});
    // An id is the item's index plus 1, which leaves 0 free for "no item" and for the parent of
    // top-level items. Items are only appended, so ids hold until the tree is emptied.
    return static_cast<TreeItemId>(items.size());
  }
  void selectItem(TreeItemId id) override {
    selected = id;
    // Notes the flag's value at the very moment of selection, so a test can tell whether the
    // caller had raised it before the call and not after. Without a flag the entry is -1.
    syncWhileSelecting.push_back(sync ? *sync : -1);
  }
  void ensureVisible(TreeItemId id) override { shown = id; }
  bool hasChildren(TreeItemId id) const override {
    for (const Item& i : items)
      if (i.parent == id) return true;
    return false;
  }
  // Id 0 turns into a huge index, for which at() throws.
  const Item& at(TreeItemId id) const { return items.at(static_cast<std::size_t>(id - 1)); }
  // The texts of the children of `parent`, in order.
  std::vector<std::string> childTexts(TreeItemId parent) const {
    std::vector<std::string> out;
    for (const Item& i : items)
      if (i.parent == parent) out.push_back(i.item.text);
    return out;
  }
  std::vector<TreeItemId> children(TreeItemId parent) const {
    std::vector<TreeItemId> out;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].parent == parent) out.push_back(static_cast<TreeItemId>(i + 1));
    return out;
  }

  const int* sync;
  std::vector<Item> items;
  TreeItemId selected = 0;
  TreeItemId shown = 0;
  std::vector<int> syncWhileSelecting;
};

// The list control of the view: columns, their widths and order, and a hit test of rows
// `height` pixels high from y = 0.
struct RecordingListControl : RecordingList, ListControlPort {
  // The rows part is RecordingList's.
  void deleteAllRows() override { RecordingList::deleteAllRows(); }
  // Both bases declare the row calls, so the class must override them once for both. Through
  // either base a caller then reaches the same rows, and the qualified names keep the calls from
  // calling themselves.
  bool insertRow(int at, const ListSinkRow& r) override { return RecordingList::insertRow(at, r); }
  int rowCount() const override { return RecordingList::rowCount(); }
  void setRowSelected(int row, bool on) override { RecordingList::setRowSelected(row, on); }
  void setRowFocused(int row, bool on) override { RecordingList::setRowFocused(row, on); }
  bool isRowSelected(int row) const override { return RecordingList::isRowSelected(row); }
  void keepSelectionIn(ListSelection* r) override { RecordingList::keepSelectionIn(r); }
  int topIndex() const override { return RecordingList::topIndex(); }
  int rowsPerPage() const override { return RecordingList::rowsPerPage(); }
  int rowHeight() const override { return RecordingList::rowHeight(); }
  void scrollBy(int pixels) override { RecordingList::scrollBy(pixels); }
  void setRowImage(int row, int image) override { RecordingList::setRowImage(row, image); }

  bool insertColumn(int column, const std::string& caption, ColumnAlignment alignment) override {
    // A refused column is not added to the captions, so columnCount() does not count it.
    if (refuseColumns.count(column)) return false;
    captions.push_back(caption);
    alignments.push_back(alignment);
    return true;
  }
  int columnCount() const override { return static_cast<int>(captions.size()); }
  // Not range-checked: `column` must be from 0 to kListColumns - 1.
  void setColumnWidth(int column, int width) override { widths[static_cast<std::size_t>(column)] = width; }
  std::array<int, kListColumns> columnOrder() const override { return order; }
  void setColumnOrder(const std::array<int, kListColumns>& o) override {
    order = o;
    ++orderSets;
  }
  int hitTest(ListPoint p) const override {
    // Row 2 covers y from 34 to 50 at height 17, so its rowPoint(), y = 37, hits it. The y >= 0
    // test is needed because -5 / 17 is 0 and would otherwise hit row 0. The x value and the
    // scroll position play no part.
    const int row = p.y / height;
    return p.y >= 0 && row < RecordingList::rowCount() ? row : -1;
  }
  // The point of a row.
  static ListPoint rowPoint(int row) { return {5, row * 17 + 3}; }

  std::set<int> refuseColumns;
  std::vector<std::string> captions;
  std::vector<ColumnAlignment> alignments;
  std::array<int, kListColumns> widths{};
  std::array<int, kListColumns> order{0, 1, 2, 3, 4, 5, 6, 7};
  int orderSets = 0;
};

// Counts the view's calls to its surroundings and carries none of them out. make() points `active`
// at the new view; a test may change it or `frameActive` to play another window in front.
struct FakeHost : ProjectViewHost {
  CVantorqPView* activeView() override { return active; }
  void setCurrentProjectView(CVantorqPView* v) override { current = v; }
  bool hasActiveProjectFrame() override { return frameActive; }
  void activateProjectFrame(CVantorqPView&) override { ++activated; }
  void notifyViewActivated(CVantorqPView&) override { ++notified; }
  void markProjectModified() override { ++modified; }
  void closeProjectDocument() override { ++documentCloses; }
  CVantorqPView* active = nullptr;
  CVantorqPView* current = nullptr;
  bool frameActive = true;
  int activated = 0;
  int notified = 0;
  int modified = 0;
  int documentCloses = 0;
};

// A test starts a drag by setting `inProgress`, `source` and `flags`. Ending it clears
// `inProgress` alone, so the other two can still be read.
struct FakeDrag : CopyDragPort {
  bool dragInProgress() const override { return inProgress; }
  int sourceSlot() const override { return source; }
  std::uint8_t copyFlags() const override { return flags; }
  void endDrag() override {
    inProgress = false;
    ++ended;
  }
  void moveDragImage(ListPoint p) override { moves.push_back(p); }
  bool inProgress = false;
  int source = 0;
  std::uint8_t flags = 0;
  int ended = 0;
  std::vector<ListPoint> moves;
};

// The port the main frame and the commands reach a project list view through; its
// refreshes reach the filler when it has one.
struct ListViewPort final : ProjectViewPort {
  int closeEditingRun(int, SectionHandle, SectionDocument*, std::uint32_t) override { return 0; }
  void editorDone(SectionHandle) override {}
  void saveSectionAs(SectionHandle) override {}
  void updateMovedSection() override {}
  void refreshViewers(int keepScroll, int sortMode) override {
    // Counted before the filler is asked, so a refresh shows even when there is no filler to pass
    // it to.
    ++refreshes;
    if (filler) filler->refreshViewers(keepScroll, sortMode);
  }
  bool scratchProject() const override { return false; }
  void closeProjectDocument() override {}
  CVantorqPView* listView() override { return view; }
  CVantorqPView* view = nullptr;
  PFileViewers* filler = nullptr;
  int refreshes = 0;
};

struct FakeHeader : HeaderWindowPort {
  HeaderDocument* openHeaderWindow(CVantorqPView&) override {
    log.push_back("open");
    // The address of the log serves as a window that is not null. It may be compared and passed
    // back, but never used as a HeaderDocument, since there is no such object behind it.
    return reinterpret_cast<HeaderDocument*>(&log);
  }
  void closeHeaderWindow(HeaderDocument*) override { log.push_back("close"); }
  WindowSnapshot captureWindowRect(HeaderDocument*) override {
    log.push_back("capture");
    return place;
  }
  // The handle's raw value and the flag go into the entry, so section 7 with flag 1 would read
  // "dump 7 1" if its value were 7.
  void dumpLayout(SectionHandle h, int flag) override {
    log.push_back("dump " + std::to_string(h.value) + " " + std::to_string(flag));
  }
  void drawHeader(HeaderDocument*, SectionHandle h) override { log.push_back("draw " + std::to_string(h.value)); }
  std::vector<std::string> log;
  WindowSnapshot place{10, 20, 300, 400, 7};
};

struct FakeEditor : SectionEditorPort {
  // Logs the handle's value, the run mode and the language choice in this order, and answers 1 for
  // an opened section.
  int openSectionForOperation(SectionHandle h, int runMode, int languageChoice) override {
    log.push_back("open " + std::to_string(h.value) + " " + std::to_string(runMode) + " " +
                  std::to_string(languageChoice));
    return 1;
  }
  int editExternalSection(SectionHandle h) override {
    log.push_back("external " + std::to_string(h.value));
    return 1;
  }
  std::vector<std::string> log;
};

// Shares the word "external" with FakeEditor, but in a log of its own: here it means adding such
// sections, there editing one.
struct FakeAdding : SectionAddingPort {
  int addExternalSections() override {
    log.push_back("external");
    return 0;
  }
  int linkToProject() override {
    log.push_back("link");
    return 0;
  }
  std::vector<std::string> log;
};

struct FakeFrame : ListFrameHost {
  bool hasWindow() const override { return window; }
  int projectSetting(int index) const override {
    // Looked up with find() because the method is const: a setting that was never given reads as 0
    // and is not added to the map.
    auto it = settings.find(index);
    return it == settings.end() ? 0 : it->second;
  }
  void setProjectSetting(int index, int value) override { settings[index] = value; }
  bool hasListForm() const override { return listForm; }
  int setCapacityText(int count) override {
    capacities.push_back(count);
    return 0;
  }
  void showCountText(const std::string& text) override { counts.push_back(text); }
  bool hasListPane() const override { return listPane; }
  void reapplyColumnWidths() override { ++reapplied; }

  bool window = true;
  bool listForm = true;
  bool listPane = true;
  // The settings a view starts from: 1 and 3 off, 2 on. Writes through setProjectSetting() land
  // here too, so a test can read back what the view stored.
  std::map<int, int> settings{{1, 0}, {2, 1}, {3, 0}};
  std::vector<int> capacities;
  std::vector<std::string> counts;
  int reapplied = 0;
};

struct FakeTitles : DivisionTitleSource {
  void load(std::uint8_t language) override { loads.push_back(language); }
  void setCurrentCatalog(int c) override { catalogs.push_back(c); }
  std::string upperTitleOf(std::string_view number) override {
    // A number without an entry gives an empty title, not a failure.
    auto it = titles.find(std::string(number));
    return it == titles.end() ? std::string() : it->second;
  }
  std::vector<int> loads;
  std::vector<int> catalogs;
  // The title of "09" ends in a byte outside ASCII, so a test can see what becomes of such a
  // character on its way to the list.
  std::map<std::string, std::string> titles{{"05", "CONCRETE"}, {"PB", "PROJECT BOOKS"}, {"09", "FINISHES \xC9"}};
};

// One section to add, with the fields the list reads.
struct SectionFields {
  SectionFields(std::string n = {}) : number(std::move(n)) {}  // a number alone makes one
  std::string number;  // five characters or fewer as stored, or six digits ("NN NN NN" too)
  std::int32_t kind = 0;
  std::int32_t format = 0;  // text format
  std::int32_t cls = 3;     // class
  std::string title = "Title";
  std::uint8_t marks = 0;
  std::string edited;  // "YYYY/MM/DD HH:MM:SS", empty: none
  bool retired = false;
  std::uint8_t flagMask = 0, flagValues = 0, languageFlags = 0;
  std::uint16_t user = 0;
  std::uint8_t issue = 0;
  std::uint8_t pages = 0;
  std::uint8_t overlay = 0;
  // -1 is needed for "absent" because 0 is a sub-number of its own.
  int suffix1 = -1, suffix2 = -1;  // sub-numbers, -1 absent
};

// A project of the store, filled by the test.
class ListProject : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so the store is ready and `slot` is 0 when
  // the first project is made.
  ListProject() { newProject(); }
  // A new empty project in the slot.
  void newProject() {
    // `slot` is 0 until a first project exists; afterwards the old one is closed, so that a test
    // has one project at a time. Handles of the old project are void from here on.
    if (slot != 0) store().closeAllProjects();
    // The counter gives each project a new file, p1.spp, then p2.spp, so a second project never
    // meets the file of the first.
    EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / ("p" + std::to_string(++projects) + ".spp"), true), 0);
    store().slot(slot).header->setTitle("Tower \x8A");
  }
  ~ListProject() override { store().closeAllProjects(); }

  ZEQPIO& store() { return context.store(); }

  // A filler over the controls, in the frame, as the project frame makes it.
  std::unique_ptr<PFileViewers> makeFiller(ListControlPort& list, TreeSink& tree, ListFrameHost& frame) {
    ListServices ls;
    ls.store = &store();
    ls.preferences = &prefs;
    ls.notices = &notices;
    ls.titles = &titles;
    // The cast picks the ListSink inside ListControlPort. A RecordingListControl also has one
    // through RecordingList, and its overrides make the two act alike.
    auto made = std::make_unique<PFileViewers>(ls, static_cast<ListSink*>(&list), &tree);
    made->setFrame(&frame);
    return made;
  }

  SectionHandle add(const SectionFields& s) {
    SectionDescription d;
    // Six characters are "033000" and eight are "03 30 00"; any other length is stored as a short
    // number.
    const bool six = s.number.size() == 6 || s.number.size() == 8;
    if (six)
      section_number::parseNumber(d, s.number);
    else
      section_number::setShortNumber(d, s.number);
    // The top bit says that the sub-number is present: 5 is stored as 0x85, and 0 as 0x80, which
    // differs from an absent one. Values must stay below 128 to keep clear of that bit.
    if (s.suffix1 >= 0) d.suffix1 = static_cast<std::uint8_t>(0x80 | s.suffix1);
    if (s.suffix2 >= 0) d.suffix2 = static_cast<std::uint8_t>(0x80 | s.suffix2);
    d.setTitle(s.title);
    SectionHandle h;
    EXPECT_EQ(store().addSectionRecord(slot, d, nullptr, h, nullptr, nullptr), 0);
    // The remaining fields are written into the entry after the store has added it, so they stand
    // as the test gave them whatever the store filled in. Number, sub-numbers and title have to be
    // there before the call.
    SectionEntry& e = *store().getSectionRecord(h);
    e.desc.kind = s.kind;
    e.desc.type = s.format;
    e.desc.state = s.cls;
    e.desc.marks = s.marks;
    e.desc.flagBits = s.flagMask;
    e.desc.flagValues = s.flagValues;
    e.format.flags = s.languageFlags;
    e.desc.word50 = s.user;
    e.desc.byte56 = s.issue;
    e.desc.pageCount = s.pages;
    e.desc.mustHave = s.overlay;
    if (!s.edited.empty()) stamp(e.desc.source, s.edited);
    // What makes a section retired here is that the `edit` stamp is set; the date itself is
    // arbitrary.
    if (s.retired) e.edit.set(2020, 1, 1, 0, 0, 0);
    return h;
  }
  SectionHandle add(const std::string& number, std::int32_t format = 0, std::int32_t cls = 3) {
    SectionFields s;
    s.number = number;
    s.format = format;
    s.cls = cls;
    return add(s);
  }
  static void stamp(DateStamp& d, const std::string& text) {
    int y = 0, mo = 0, da = 0, h = 0, mi = 0, se = 0;
    // All six parts must be present. A failed ASSERT_EQ leaves this function alone: the test is
    // marked as failed, the date stays unset, and add() carries on.
    ASSERT_EQ(std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d", &y, &mo, &da, &h, &mi, &se), 6);
    d.set(y, mo, da, h, mi, se);
  }
  // `newer` is the version checked in from `older`.
  void chain(SectionHandle older, SectionHandle newer) {
    // The link is kept in the newer entry and points back to the older one: the top bit marks it
    // as a link and the rest is the position, so position 3 gives 0x8003.
    store().getSectionRecord(newer)->linkWord = static_cast<std::uint16_t>(0x8000 | older.position());
  }

  testing_support::ScratchDir dir;
  int projects = 0;
  // The order of these members matters. `context` takes the address of `notices`, and `ws` is
  // built from `context`, `prefs` and `notices`, so it must come after all three.
  RecordingNotices notices;
  AppContext context{[this] {
    AppOptions o;
    o.notices = &notices;
    // An explicitly empty list, so that the context has no converter folder to look in.
    o.converterFolders = std::vector<std::string>{};
    return o;
  }()};
  SystemPreferences prefs = [] {
    SystemPreferences p;
    // A fixed home folder keeps the default paths the same on every machine.
    p.setDefaults("/home/u/");
    return p;
  }();
  FakeTitles titles;
  // The parts every workspace of these tests starts from.
  Workspace::Parts workspaceParts() {
    Workspace::Parts p = coreWorkspaceParts(context, prefs, notices);
    return p;
  }
  // What every list view and core of these tests is made with.
  Workspace ws{workspaceParts()};
  int slot = 0;
};

// A project of the store shown by a list view over recording controls.
class ListViewProject : public ListProject {
 protected:
  ~ListViewProject() override {
    // The view holds a plain pointer to the filler, so it goes first. Both go before ListProject's
    // destructor closes the projects they show.
    view.reset();
    filler.reset();
  }

  CVantorqPView& make() {
    filler = makeFiller(list, tree, frame);
    // The bus and the strings are put into whichever workspace is chosen, before the view is built
    // from it.
    Workspace& w = viewWorkspace ? *viewWorkspace : ws;
    w.parts().bus = &bus;
    w.parts().strings = &bundle;
    ProjectViewOptions options;
    options.router = &router;
    options.views = &views;
    options.handlers = handlers;
    view = std::make_unique<CVantorqPView>(w, ProjectViewPorts{&list, &host, &drag, headerPort, &editor, &adding},
                                           options);
    // The view gets a plain pointer and the fixture keeps the ownership, so a test may take the
    // filler away from the view and put it back.
    view->setFiller(filler.get());
    // Ties the filler to the project without filling the list; shown() does that through the
    // initial update.
    filler->slot = slot;
    host.active = view.get();
    return *view;
  }
  // Made and filled as the frame's initial update leaves it.
  CVantorqPView& shown() {
    CVantorqPView& v = make();
    v.onInitialUpdate();
    return v;
  }
  int rowOf(const std::string& shownNumber) const {
    // Compares the number as the list shows it, and the first match wins. If there is none, the
    // failure is recorded and the test goes on with -1.
    for (std::size_t i = 0; i < list.rows.size(); ++i)
      if (list.rows[i].row.texts[kSectionColumn] == shownNumber) return static_cast<int>(i);
    ADD_FAILURE() << "no row " << shownNumber;
    return -1;
  }
  std::vector<std::string> selectedNumbers() const {
    std::vector<std::string> out;
    for (int r : list.selectedRows()) out.push_back(list.rows[static_cast<std::size_t>(r)].row.texts[kSectionColumn]);
    return out;
  }
  // Makes the section of `h` the current section of the shown view, as a click on its row.
  void selectSection(SectionHandle h) {
    for (int r = 0; r < view->filler->rowCount(); ++r)
      if (!view->filler->rowKey(r).isHeading() && view->filler->rowKey(r).handleIn(slot) == h) {
        // The row is asked whether it is a heading before its handle is taken, as a heading stands
        // for no section. The click goes straight to the view, so the recording control's own
        // selection is not set here as it is in leftClick().
        ASSERT_EQ(view->selectRow(r, CVantorqPView::kLeftClick), 1);
        return;
      }
    ADD_FAILURE() << "no row for " << h.value;
  }
  // A left click as the adapter passes it: the view, the list's own selection, the view again.
  void leftClick(int row) {
    // A negative row stands for a click below the rows: y = 10000 is row 588 at height 17, so it
    // misses in any list of up to 588 rows.
    view->onLeftButtonDown(row >= 0 ? RecordingListControl::rowPoint(row) : ListPoint{5, 10000});
    // The selection has to change between the two calls: the first sees the list as it was before
    // the click, and the second finds the new selection already in the record.
    if (row >= 0)
      list.selectOnly({row});
    else
      list.selectOnly({});
    view->afterLeftButtonDefault();
  }

  RecordingListControl list;
  RecordingTree tree;
  FakeFrame frame;
  FakeHost host;
  FakeDrag drag;
  FakeHeader header;
  HeaderWindowPort* headerPort = &header;  // set before make()
  FakeEditor editor;
  FakeAdding adding;
  messages::MessageBus bus;
  strings::StringBundle bundle;
  CommandRouter router;
  ProjectListViews views;
  const ProjectViewHandlerSet* handlers = nullptr;  // set before make()
  Workspace* viewWorkspace = nullptr;               // set before make(); null: the view's own
  std::unique_ptr<PFileViewers> filler;
  std::unique_ptr<CVantorqPView> view;
};

// The same, with the status texts the view sends the main frame kept, and the bundle's
// selection and copy counts.
class StatusListViewProject : public ListViewProject {
 protected:
  StatusListViewProject() {
    bus.setHandler(messages::kSetMessageText, [this](const messages::Message& m) -> std::intptr_t {
      const auto& t = std::get<messages::StatusText>(m.payload);
      // A message that carries only an id is kept as "string 153", so one list serves for both
      // kinds.
      status.push_back(t.text.empty() ? "string " + std::to_string(t.stringId) : t.text);
      return 0;
    });
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // when the bundle loads it. Each line is an id, a tab and the text, with %1 for the count.
    std::ofstream(dir / "b") << "153\t%1 section(s) selected\n154\t%1 section(s) copied\n";
    EXPECT_EQ(bundle.load(dir / "b"), 0);
  }

  std::vector<std::string> status;
};

}  // namespace zeq::ui::testing
