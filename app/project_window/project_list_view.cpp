/*
 * Runs the section list pane of a project window: it sets up and sizes the columns, turns clicks
 * and keys into a selection record, and carries out the drop of a copy drag. Window events end up
 * in selectRow, which writes the current section and the record into the filler; the context menu,
 * double-click and division selection then work from that record. A left click has two halves,
 * onLeftButtonDown before the list's default handling and afterLeftButtonDefault after it, linked
 * by hitRow_, dropped_, dropOnSource_ and copied_. The views of a workspace share one
 * ProjectListViews, which finds a view by slot and remembers whose selection the status bar tells.
 */
#include "app/project_window/project_list_view.hpp"

#include <algorithm>
#include <set>

#include "app/project_window/project_view_commands.hpp"
#include "app/reports/cross_reference_report.hpp"
#include "app/reports/list_of_contents.hpp"
#include "app/shell/main_frame.hpp"
#include "app/workspace.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/resource_ids.hpp"
#include "store/project_document.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"

namespace zeq::ui {

namespace {

constexpr std::int32_t kExternalKind = 3;
// The windowsClass value for which listColumnWidths makes the History and Hdr Date shares 2 wider
// before scaling.
constexpr int kWindowsClassWithSpare = 4;
constexpr int kEditorRunMode = 0;
constexpr int kProjectLanguageChoice = 2;
constexpr int kDragImageOffset = 8;

// The captions are UTF-8, and `failure` is the whole warning shown when the list refuses the
// column.
struct Column {
  const char* english;
  const char* french;
  ColumnAlignment alignment;
  const char* failure;
};
// The position in this table is the column number, and the shares in listColumnWidths follow the
// same order, so a change here must be made there too. A hex escape swallows any hex digits after
// it; here an r, a t or the closing quote ends each one, but a caption with a letter from a to f
// after the escape would have to be split into two literals.
constexpr Column kColumns[kListColumns] = {
    {"Section", "Section", ColumnAlignment::centre, "ZEQPView: Unable to format ListBox column 0."},
    {"L", "L", ColumnAlignment::centre, "ZEQPView: Unable to format ListBox 'Language' column."},
    {"History", "Histoire", ColumnAlignment::centre, "ZEQPView: Unable to format ListBox 'History' column."},
    {"User#", "Usag\xC3\xA9", ColumnAlignment::right, "ZEQPView: Unable to format ListBox 'User ID' column."},
    {"Last Edited", "Derni\xC3\xA8re modification", ColumnAlignment::centre,
     "ZEQPView: Unable to format ListBox 'Edited' column."},
    {"Pages", "Pages", ColumnAlignment::right, "ZEQPView: Unable to format ListBox 'Pages' column."},
    {"Hdr Date", "Dat en-t\xC3\xAAte", ColumnAlignment::centre, "ZEQPView: Unable to format ListBox 'Date' column."},
    {"Title", "Titre", ColumnAlignment::left, "ZEQPView: Unable to format ListBox 'Title' column."},
};

// Builds a filter of one item. The call to add takes no kind, so the kind is written into the item
// afterwards.
SectionFilter criterion(std::int32_t kind, std::int32_t type, std::int32_t state, std::uint8_t markMask) {
  SectionFilter f;
  f.clear();
  f.add(type, state, markMask, 0);
  f.items[0].kind = kind;
  return f;
}

// Applies the plan at every depth. Deleted commands go first, so the retitling loop sees only what
// stays; popups are searched recursively but never removed, even when all their commands are gone.
// A string the bundle lacks leaves the item's text as it was.
void dropItems(std::vector<strings::MenuItem>& items, const ContextMenuPlan& plan, const strings::StringBundle& texts) {
  std::erase_if(items, [&](const strings::MenuItem& i) {
    return i.kind == strings::MenuItem::Kind::command &&
           std::find(plan.deleted.begin(), plan.deleted.end(), i.id) != plan.deleted.end();
  });
  for (strings::MenuItem& i : items) {
    if (i.kind == strings::MenuItem::Kind::popup) dropItems(i.items, plan, texts);
    if (i.kind != strings::MenuItem::Kind::command) continue;
    for (const auto& [command, stringId] : plan.retitled)
      if (command == i.id)
        if (const std::string* text = texts.text(stringId)) i.text = *text;
  }
}

}  // namespace

// ---- Pure rules ----

ContextMenuPlan tailorContextMenu(int selectedImage, int sectionAvailable, int notRetired, int projectLanguage) {
  // Example: image 7 in a project of language 0, with sectionAvailable 1 and notRetired 0,
  // retitles three items (edit, edit other language to its French text, retire to restore) and
  // deletes none.
  ContextMenuPlan plan;
  // Image 0 is a record that no row has filled, and the default plan shows no menu.
  if (selectedImage == 0) return plan;
  plan.show = true;
  if (selectedImage == 1 || (selectedImage >= 6 && selectedImage <= 15))
    plan.retitled.emplace_back(cmd::kEdit, CVantorqPView::kEditString);
  // Image 7 alone keeps the other-language command, titled with the language the project does not
  // have. It also lies in the range 6 to 15 above, so it gets both retitles.
  if (selectedImage == 7)
    plan.retitled.emplace_back(cmd::kEditOtherLanguage, projectLanguage == 0 ? CVantorqPView::kEditFrenchString
                                                                             : CVantorqPView::kEditEnglishString);
  else
    plan.deleted.push_back(cmd::kEditOtherLanguage);
  // selectRow sets both values to 0 for a heading row, so testing notRetired alone would offer
  // "restore" on a heading.
  if (sectionAvailable && !notRetired) plan.retitled.emplace_back(cmd::kRetireOrRestore, CVantorqPView::kRestoreString);
  return plan;
}

// Works on a copy of the first popup, so the loaded menu stays unchanged for the next call. A menu
// without items gives a default item.
strings::MenuItem tailoredContextMenu(const strings::Menu& menu, const ContextMenuPlan& plan,
                                      const strings::StringBundle& texts) {
  if (menu.items.empty()) return {};
  strings::MenuItem popup = menu.items.front();
  dropItems(popup.items, plan, texts);
  return popup;
}

// Hands out the width from left to right, and the title gets what remains, so the widths add up to
// the total. With width 576, form 3, no divisions, no spare and a scale that changes nothing, the
// seven shares take 418 and the title 158. With width 100 the columns get 68, 21 and 11, and the
// rest 0.
std::array<int, kListColumns> listColumnWidths(int width, int numberForm, bool byDivision, int windowsClass,
                                               const FontScale& scale) {
  // Form 0, the value before any sections were counted, falls into the narrowest case. The 12 for
  // the division layout is added before scaling, so it grows with the font.
  const int section = (numberForm <= 3 ? 68 : numberForm == 4 ? 80 : 96) + (byDivision ? 12 : 0);
  const int spare = windowsClass == kWindowsClassWithSpare ? 2 : 0;
  const int shares[kListColumns - 1] = {scale(section), scale(21), scale(61 + spare), scale(42),
                                        scale(118),     scale(42), scale(66 + spare)};
  std::array<int, kListColumns> out{};
  // A negative total counts as 0; otherwise the first column would take the negative width.
  int left = std::max(width, 0);
  for (int c = 0; c < kListColumns - 1; ++c) {
    out[static_cast<std::size_t>(c)] = std::min(shares[c], left);
    left -= out[static_cast<std::size_t>(c)];
  }
  out[kTitleColumn] = left;
  return out;
}

// A filter that already holds kMaxItems items is left unchanged, and the caller is not told.
void addPrintableExternals(SectionFilter& filter, std::uint8_t markMask, std::uint8_t flag) {
  if (filter.count >= SectionFilter::kMaxItems) return;
  filter.add(texttype::kExternalFile, state::kExternal, markMask, 0);
  // The item just added is the last one. Its kind and flag fields are filled in here because add
  // does not take them.
  SectionFilterItem& x = filter.items[static_cast<std::size_t>(filter.count - 1)];
  x.kind = kExternalKind;
  // Mask and value are the same, so a section matches only when every bit of `flag` is set.
  x.flagMask = flag;
  x.flagValue = flag;
}

std::string projectTitleOf(ZEQPIO& store, int slot) {
  // The range is tested first, so checkSlot is asked only about slot numbers that can exist.
  if (slot < 1 || slot > ZEQPIO::kSlots || store.checkSlot(slot) != 0) return {};
  const ProjectSlot& s = store.slot(slot);
  // The store keeps titles in code page 437. A slot without a header gives an empty title.
  return codepage::cp437ToUtf8(s.header ? s.header->title.view() : std::string_view{});
}

void reportAddFailure(UserNotices& notices, int rc, const std::string& what) {
  // The parameter has the same name as the namespace. In front of `::` the compiler looks only for
  // namespaces and types, so `rc::` still finds the namespace.
  if (rc == rc::kDivisionsFull)
    notices.notice(CVantorqPView::kProjectFullString, {}, NoticeIcon::Warning);
  else
    notices.warning(what + ", rc=" + std::to_string(rc), {}, NoticeIcon::Warning);
}

// ---- The main frame's drag ----

bool MainFrameCopyDrag::dragInProgress() const { return frame_.dragInProgress != 0; }

// Anything outside 1 to kSlots becomes 0, which onLeftButtonDown treats as a drag with no source
// and does not copy.
int MainFrameCopyDrag::sourceSlot() const {
  const int value = frame_.dragSectionHandle.value;
  return value >= 1 && value <= ZEQPIO::kSlots ? value : 0;
}

std::uint8_t MainFrameCopyDrag::copyFlags() const { return frame_.dragSourceKind; }

// The image is released only while a drag is running, so a second call does no harm. That test has
// to come before dragInProgress is cleared.
void MainFrameCopyDrag::endDrag() {
  if (image_ && frame_.dragInProgress) image_->endDragImage();
  frame_.dragInProgress = 0;
  frame_.dragSourceKind = 0;
  frame_.dragSectionHandle = SectionHandle::none();
}

void MainFrameCopyDrag::moveDragImage(ListPoint screen) {
  if (image_) image_->moveDragImage(screen);
}

void MainFrameCopyDrag::beginDrag(std::uint8_t flags, int sourceSlot, ListPoint screen) {
  if (image_) image_->beginDragImage(screen);
  frame_.dragInProgress = 1;
  // The copy flags are kept in dragSourceKind, where copyFlags reads them back at the drop.
  frame_.dragSourceKind = flags;
  // The slot travels in the handle's value: the drop copies the project's marked sections.
  frame_.dragSectionHandle = SectionHandle(static_cast<std::uint16_t>(sourceSlot));
}

// ---- The view ----

CVantorqPView::CVantorqPView(Workspace& workspace, const ProjectViewPorts& ports, const ProjectViewOptions& options)
    : workspace_(workspace),
      store_(workspace.store()),
      prefs_(workspace.preferences()),
      fontScale_(options.fontScale),
      transactions_(workspace.transactions()),
      notices_(workspace.notices()),
      bus_(workspace.bus()),
      strings_(workspace.strings()),
      router_(options.router),
      document_(options.document),
      views_(options.views),
      showReport_(options.showReport),
      list_(*ports.list),
      host_(ports.host ? *ports.host : noHost_),
      drag_(ports.drag),
      header_(ports.header ? *ports.header : noHeader_),
      madeWithEditor_(ports.editor ? ports.editor : &noEditor_),
      editor_(madeWithEditor_) {
  // The table sees the view only through the side the view keeps private for it.
  table_ = std::make_unique<ProjectViewCommands>(static_cast<ProjectCommandsView&>(*this), options.handlers);
  // The handlers capture this view, which is sound because the view owns the table that holds
  // them.
  table_->setHandler(cmd::kRebuildLinks, [this] { rebuildSectionLinks(); });
  // The handlers keep the bare pointer, so the adding port must live as long as this view. Without
  // a port the two commands get no handler here.
  if (SectionAddingPort* adding = ports.adding) {
    table_->setHandler(cmd::kAddExternalSection, [adding] { adding->addExternalSections(); });
    table_->setHandler(cmd::kLinkProject, [adding] { adding->linkToProject(); });
  }
  // slot() is read when the command runs, not here: the filler, and with it the slot, arrives only
  // after construction.
  table_->setHandler(cmd::kListOfContents, [this] { buildLOC(slot()); });
  table_->setHandler(cmd::kCrossReference, [this] { buildProjectCrossReference(slot()); });
  // From here on the list reports its selected rows into selection_, so the destructor has to
  // detach it before that member goes.
  list_.keepSelectionIn(&selection_);
  if (views_) views_->add(this);
}

// slot() reads the filler, so a filler that was set must still be alive when the view is destroyed
// while a drag runs.
CVantorqPView::~CVantorqPView() {
  // A drag that waits for its drop copies the marks of this project: with the project's
  // view gone, a later click elsewhere would copy from a slot that is closed or reused.
  if (drag_ && drag_->dragInProgress() && drag_->sourceSlot() == slot()) drag_->endDrag();
  if (headerDocument) {
    header_.closeHeaderWindow(headerDocument);
    headerDocument = nullptr;
  }
  // Another view may have become active since, and its commands must stay in place; the target is
  // cleared only when it is still this view's.
  if (router_ && router_->target(CommandRouter::Level::view) == &commands)
    router_->setTarget(CommandRouter::Level::view, nullptr);
  if (document_) document_->setProjectView(nullptr);
  if (views_) views_->remove(this);
  list_.keepSelectionIn(nullptr);
}

// Null goes back to madeWithEditor_, which the constructor never leaves null, so editor_ can be
// used without a test.
void CVantorqPView::setEditor(SectionEditorPort* editor) { editor_ = editor ? editor : madeWithEditor_; }

// The view only borrows the filler. The document is given the same pointer, null included, so the
// two stay in step.
void CVantorqPView::setFiller(PFileViewers* f) {
  filler = f;
  if (document_) document_->setProjectView(f);
}

void CVantorqPView::onInitialUpdate() {
  if (!filler) return;
  // The slot comes first because slot() and everything below read it from the filler.
  if (document_) filler->slot = document_->slot;
  host_.setCurrentProjectView(this);
  if (prefs_.AutoOpenHeaderWindow) headerDocument = header_.openHeaderWindow(*this);
  // The columns, the number form and the division setting must be in place before the refresh
  // fills the rows.
  formatListColumns(filler->slot);
  filler->refreshViewers(0, 99);
  // A new window comes to the front: the status bar no longer tells another's selection.
  onFrameActivated();
}

// takeStatus claims the status bar and is true only when another or a closed view held it. The
// first view to claim it, or one that holds it already, therefore sends nothing.
void CVantorqPView::onFrameActivated() {
  if (!views_ || !views_->takeStatus(this)) return;
  if (isSectionSelectable(false, nullptr) > 0)
    showSelectionStatus();
  else
    sendStatus(strings::ids::kIdleMessage, "");
}

void CVantorqPView::onActivateView(bool activating) {
  // Losing activation changes nothing: the router keeps this view's commands until another view
  // replaces them or this one is destroyed.
  if (!activating) return;
  host_.notifyViewActivated(*this);
  host_.setCurrentProjectView(this);
  if (router_) router_->setTarget(CommandRouter::Level::view, &commands);
}

// ---- Columns ----

void CVantorqPView::formatListColumns(int /*slot*/) {
  const bool french = prefs_.interfaceLanguage != 0;
  for (int c = 0; c < kListColumns; ++c) {
    const Column& column = kColumns[c];
    if (!list_.insertColumn(c, french ? column.french : column.english, column.alignment))
      notices_.warning(column.failure, {}, NoticeIcon::Warning);
  }
  // Form 0 means the project has not been counted yet, so a second call keeps the known form and
  // division setting.
  if (filler && filler->numberForm == 0) {
    SectionFilter filter = criterion(0, 9, 12, 255);
    filter.add(texttype::kExternalFile, state::kExternal, markbit::kOwnNumberAndTitle, 0);
    // The added item gets its kind by hand, as in criterion.
    filter.items[1].kind = kExternalKind;
    int total = 0, form = 0, hidden = 0;
    // Of the three results only the form is kept.
    filler->countListedSections(total, nullptr, form, filter, prefs_.ViewRetiredSections == 0, false, hidden);
    filler->numberForm = form;
    filler->divisionCounts.fill(0);
    // The project's own setting wins; the preference decides only when the filler has no frame.
    ListFrameHost* frame = filler->frame();
    filler->listByDivision =
        frame ? (frame->projectSetting(1) != 0 ? 1 : 0) : (prefs_.ViewSectionListByDivision != 0 ? 1 : 0);
  }
  // Comes last because the Section width depends on numberForm and listByDivision, both set just
  // above.
  sizeListColumns(fontScale_(kInitialListWidth));
}

void CVantorqPView::sizeListColumns(int width) {
  const std::array<int, kListColumns> widths = listColumnWidths(
      width, filler ? filler->numberForm : 0, filler && filler->listByDivision, prefs_.windowsClass, fontScale_);
  for (int c = 0; c < kListColumns; ++c) list_.setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  // The total is remembered, not the single widths, so reapplyColumnWidths can divide it again
  // after the form or the division setting has changed.
  lastListWidth = width;
}

void CVantorqPView::reapplyColumnWidths() {
  if (lastListWidth != 0) sizeListColumns(lastListWidth);
}

void CVantorqPView::saveColumnOrder() {
  if (!filler || list_.columnCount() == 0) return;
  const std::array<int, kListColumns> order = list_.columnOrder();
  // An order that fails isColumnOrder is dropped, and the filler keeps the last good one.
  if (isColumnOrder(order)) filler->columnOrder = order;
}

void CVantorqPView::restoreColumnOrder() {
  if (!filler || list_.columnCount() == 0) return;
  if (filler->columnOrder != list_.columnOrder()) list_.setColumnOrder(filler->columnOrder);
}

// ---- Selection ----

int CVantorqPView::selectRow(int row, int clickKind) {
  // Fills the selection record that onContextMenu, onDoubleClick and headingRowSelected read
  // later. It returns 0 when the row or its section cannot be read or no view is active.
  if (!filler) return 0;
  CVantorqPView* active = host_.activeView();
  // Cleared before the checks that can fail, so a refused row does not leave the previous row's
  // record behind.
  filler->clearSelectionRecord();
  if (!filler->hasRow(row)) return 0;
  const RowKey key = filler->rowKey(row);
  const int image = filler->listRow(row).image;
  // A heading row has no current section, so this stays none unless a section is read below.
  filler->currentSection = SectionHandle::none();
  if (!active) return 0;

  // A heading returns here, before the tree, the header window and the project frame are touched.
  if (key.isHeading()) {
    filler->selectedImage = image;
    filler->sectionAvailable = 0;
    filler->notRetired = 0;
    filler->selectedDivision = key.divisionIndex();
    return 1;
  }

  const SectionHandle h = key.handleIn(filler->slot);
  const SectionEntry* e = store_.getSectionRecord(h);
  if (!e) return 0;
  filler->currentSection = h;
  if (prefs_.TrackListToTree) filler->selectTreeItem(h);

  if (e->isExternal()) {
    if (active->headerDocument) active->reopenHeaderWindow();
  } else if (host_.hasActiveProjectFrame()) {
    if (active->headerDocument) {
      // The window's place must be taken while it still exists, because reopenHeaderWindow closes
      // it first.
      active->headerWindowPlace = header_.captureWindowRect(active->headerDocument);
      active->headerWindowReopened = 1;
      active->reopenHeaderWindow();
    } else {
      active->headerWindowReopened = 0;
    }
    host_.activateProjectFrame(*this);
    header_.dumpLayout(h, clickKind == kRightClick ? 1 : 0);
  }

  const DivisionSideTable& side = store_.sideTable(h);
  // Section numbers start at 1 and the side table's arrays at 0, so section 1 is entry 0.
  const auto i = static_cast<std::size_t>(h.section() - 1);
  // headingRowSelected takes any division from 0 up as a heading, so a section row must store -1.
  filler->selectedDivision = -1;
  filler->selectedImage = image;
  // Available means that no text is loaded and the section is not superseded. isSectionSelectable
  // applies the same test, so the two should change together.
  filler->sectionAvailable = store_.getLoadedSectionText(h) == nullptr && e->desc.state != state::kSuperseded ? 1 : 0;
  filler->notRetired = e->isRetired() ? 0 : 1;
  filler->twinCount = (side.firstSuccessor[i] != 0 ? 1 : 0) + (side.secondSuccessor[i] != 0 ? 1 : 0);
  return 1;
}

void CVantorqPView::closeHeaderDocument() {
  if (!headerDocument) return;
  header_.closeHeaderWindow(headerDocument);
  headerDocument = nullptr;
}

void CVantorqPView::reopenHeaderWindow() {
  // The header command twice: the window closes and opens again on the current section.
  if (headerDocument) header_.closeHeaderWindow(headerDocument);
  // The result is stored even when it is null, so headerDocument never keeps pointing at the
  // window just closed.
  headerDocument = header_.openHeaderWindow(*this);
  if (!headerDocument) return;
  const SectionHandle shown = table_->headerSectionToShow();
  if (!shown.isNone()) header_.drawHeader(headerDocument, shown);
}

bool CVantorqPView::openHeaderDocument() {
  // A window that is already open is left as it is, without being drawn again.
  if (headerDocument) return true;
  host_.setCurrentProjectView(this);
  headerDocument = header_.openHeaderWindow(*this);
  if (!headerDocument) return false;
  const SectionHandle shown = table_->headerSectionToShow();
  if (!shown.isNone()) header_.drawHeader(headerDocument, shown);
  return true;
}

// Ends a running drag even when the point hits no row, so a caller that needs the drag's source or
// flags must read them first. A miss leaves the selection record as it was.
int CVantorqPView::hitTestRow(ListPoint point, int clickKind) {
  if (drag_ && drag_->dragInProgress()) drag_->endDrag();
  hitRow_ = list_.hitTest(point);
  if (hitRow_ < 0) return 0;
  return selectRow(hitRow_, clickKind);
}

// Calls `visit` for each section of the shown slot that matches the filter and has a record. A
// slot that is out of range or not open visits nothing.
template <typename Visit>
void CVantorqPView::walk(const SectionFilter& filter, Visit visit) {
  const int s = slot();
  if (s < 1 || s > ZEQPIO::kSlots || store_.checkSlot(s) != 0) return;
  for (SectionHandle h = store_.findFirstSection(s, true, filter); !h.isNone() && h.slot() == s;
       h = store_.findNextSection(h, true, filter))
    if (const SectionEntry* e = store_.getSectionRecord(h)) visit(h, *e);
}

// Only -1 clears the list first; the other two cases add their rows to what is already selected.
void CVantorqPView::selectDivisionRows(int index) {
  if (!filler) return;
  if (index == -1) {
    selectSectionRow(SectionHandle::none());
    walk(criterion(0, 9, 12, 255), [&](SectionHandle h, const SectionEntry& e) {
      if (e.desc.type != texttype::kStructured && !e.isExternal()) selectSectionRow(h);
    });
  } else if (index == kExternalDivision) {
    walk(criterion(kExternalKind, texttype::kExternalFile, state::kExternal, markbit::kOwnNumberAndTitle),
         [&](SectionHandle h, const SectionEntry&) { selectSectionRow(h); });
  } else {
    walk(criterion(0, 9, 12, 255), [&](SectionHandle h, const SectionEntry& e) {
      if (divisionIndexOf(e) == index) selectSectionRow(h);
    });
  }
  showSelectionStatus();
}

int CVantorqPView::selectSectionRow(SectionHandle h) {
  if (!filler) return 0;
  if (h.isNone()) {
    // A copy: each row leaves the record as it goes.
    const std::set<int> selected = selection_.rows();
    for (int row : selected) list_.setRowSelected(row, false);
    return 1;
  }
  // A handle from another project is refused, because its section could otherwise be looked up
  // among this project's rows.
  if (h.slot() != filler->slot) return 0;
  const int row = filler->rowOfSection(h);
  if (row < 0) return 0;
  list_.setRowSelected(row, true);
  return 1;
}

// Counts the selected section rows and skips headings. With `enough` at 1 the walk stops after the
// first hit; the default -1 never equals the count, so it sets no limit.
int CVantorqPView::isSectionSelectable(bool onlyAvailable, std::vector<SectionHandle>* out, int enough) const {
  if (!filler) return 0;
  int count = 0;
  // The list and the filler can differ in length, so only rows that both have are read.
  const int rows = std::min(filler->rowCount(), list_.rowCount());
  for (int row : selection_.rows()) {
    // The rows come in ascending order, so the first one past the end finishes the walk.
    if (row >= rows || count == enough) break;
    const RowKey key = filler->rowKey(row);
    if (key.isHeading()) continue;
    const SectionHandle h = key.handleIn(filler->slot);
    if (onlyAvailable) {
      const SectionEntry* e = store_.getSectionRecord(h);
      if (!e || store_.getLoadedSectionText(h) || e->desc.state == state::kSuperseded) continue;
    }
    if (out) out->push_back(h);
    ++count;
  }
  return count;
}

// Heading rows count here too, unlike in isSectionSelectable.
bool CVantorqPView::hasSeveralSelected() const { return selection_.count() >= 2; }

// Gives -1 without a filler, and also for a row that the list or the filler no longer has.
int CVantorqPView::firstSelectedRow() const {
  const int rows = filler ? std::min(filler->rowCount(), list_.rowCount()) : 0;
  const int row = selection_.first();
  return row < rows ? row : -1;
}

bool CVantorqPView::headingRowSelected() const {
  // A record that was never filled names no division (its division field starts at 0).
  return filler && filler->selectedImage != 0 && filler->selectedDivision >= 0;
}

void CVantorqPView::sendStatus(int stringId, const std::string& text, bool queued) {
  messages::sendStatus(bus_, stringId, text, queued);
}

int CVantorqPView::showSelectionStatus(bool queued) {
  // Only the claim matters here; the text is sent whether or not another view held the bar.
  if (views_) views_->takeStatus(this);
  const int count = isSectionSelectable(false, nullptr);
  sendStatus(kSelectionStatusString, strings_ ? strings_->format(kSelectionStatusString, {std::to_string(count)}) : "",
             queued);
  return count;
}

// Shows the count it is given, and unlike showSelectionStatus does not claim the status bar.
int CVantorqPView::showCopyStatus(int count, bool queued) {
  sendStatus(kCopyStatusString, strings_ ? strings_->format(kCopyStatusString, {std::to_string(count)}) : "", queued);
  return count;
}

void CVantorqPView::rebuildSectionLinks() {
  if (!filler) return;
  store_.rebuildSectionLinks(filler->slot);
  filler->refreshViewers(0, 0);
}

void CVantorqPView::buildLOC(int n) {
  if (!filler || store_.checkSlot(n) != 0) return;
  // The qualified name reaches the free function; a bare buildLOC would find this member and not
  // compile.
  const LocResult result = zeq::ui::buildLOC(workspace_, n, filler->numberForm);
  if (!result.text.empty()) filler->refreshViewers(0, 0);
}

void CVantorqPView::buildProjectCrossReference(int n) {
  if (store_.checkSlot(n) != 0) return;
  zeq::ui::buildProjectCrossReference(workspace_, n, showReport_);
}

// ---- Mouse ----

void CVantorqPView::onLeftButtonDown(ListPoint point) {
  // The drag's state is copied first because hitTestRow ends the drag and clears it.
  const bool drop = drag_ && drag_->dragInProgress();
  const int source = drop ? drag_->sourceSlot() : 0;
  const std::uint8_t flags = drop ? drag_->copyFlags() : 0;
  const int target = slot();
  hitTestRow(point, kLeftClick);
  dropped_ = false;
  dropOnSource_ = false;
  copied_ = 0;
  if (!drop) return;
  // A click back into the list the drag started from only ends the drag: copying the
  // marked sections into their own project would duplicate them.
  if (source == target || source == 0) {
    dropOnSource_ = true;
    return;
  }
  // A project open for reading only takes nothing; the drag has ended all the same.
  if (target >= 1 && target <= ZEQPIO::kSlots && store_.checkSlot(target) == 0 && !store_.isWritable(target)) {
    notices_.notice(kProjectReadOnlyString, {projectTitleOf(store_, target)}, NoticeIcon::Warning);
    // Set here as well, so that afterLeftButtonDefault treats the refusal like a drop on the
    // source: no division is selected and the selection count is shown.
    dropOnSource_ = true;
    return;
  }
  // Set before the copy, so afterLeftButtonDefault reports a count even when the copy fails.
  dropped_ = true;
  TransactionMark mark(store_, transactions_, kCopyToProjectTransaction);
  int count = 0;
  const int rc = store_.copySectionsBetweenProjects(target, source, count, flags);
  // The transaction is closed before the list is refilled or a notice is shown.
  mark.close();
  copied_ = count;
  if (rc == 0) {
    if (filler) filler->refreshViewers(0, 0);
  } else {
    reportAddFailure(notices_, rc,
                     "CVantorqPView::OnLButtonDown::copySelectedSectionsToProject - error copying sections");
  }
}

// Runs after the list has set its own selection, so the section rows of a clicked heading are
// added on top of it. It also resets the drop flags for the next click.
void CVantorqPView::afterLeftButtonDefault() {
  if (!dropped_ && !dropOnSource_ && hitRow_ >= 0 && filler && filler->listByDivision && headingRowSelected())
    selectDivisionRows(filler->selectedDivision);
  // A drop tells what it copied wherever it landed: the user ends a copy with a click on a
  // row, and the refilled list has no selection to count.
  if (dropped_)
    showCopyStatus(copied_);
  else if (hitRow_ >= 0 || dropOnSource_)
    showSelectionStatus();
  dropped_ = false;
  dropOnSource_ = false;
}

// The result depends on the hit alone: a row that selectRow refused still counts, and only a hit
// moves lastRightClick.
bool CVantorqPView::onRightButtonDown(ListPoint point) {
  hitTestRow(point, kRightClick);
  if (hitRow_ < 0) return false;
  lastRightClick = point;
  return true;
}

void CVantorqPView::onDoubleClick() {
  // The section comes from this view's filler, but the active view's editor opens it.
  CVantorqPView* active = host_.activeView();
  if (!filler || !active) return;
  const SectionHandle h = filler->currentSection;
  if (h.isNone()) return;
  const SectionEntry* e = store_.getSectionRecord(h);
  if (!e) return;
  if (e->isExternal()) {
    active->editor_->editExternalSection(h);
    return;
  }
  const DivisionSideTable& side = store_.sideTable(h);
  const auto i = static_cast<std::size_t>(h.section() - 1);
  const int twins = (side.firstSuccessor[i] != 0 ? 1 : 0) + (side.secondSuccessor[i] != 0 ? 1 : 0);
  // Types other than structured always open, and so does a structured section without twins. With
  // two twins it never opens, and the status bar says so.
  bool open = e->desc.type != texttype::kStructured || twins == 0;
  if (!open && twins == 1) {
    // A master opens only toward the language its one twin lacks.
    if (const SectionEntry* t = onlyTwinOf(store_, h))
      open = filler->projectLanguage() == 0 ? t->isFrench() : !t->isFrench();
  }
  if (open)
    active->editor_->openSectionForOperation(h, kEditorRunMode, kProjectLanguageChoice);
  else
    sendStatus(kTwinInProjectLanguageString, "");
}

void CVantorqPView::onMouseMove(ListPoint client, ListPoint windowOrigin) {
  if (!drag_ || !drag_->dragInProgress()) return;
  // Turns the client point into a screen point: origin (100, 50) and client (20, 30) put the image
  // at (112, 72).
  drag_->moveDragImage({windowOrigin.x + client.x - kDragImageOffset, windowOrigin.y + client.y - kDragImageOffset});
}

ContextMenuPlan CVantorqPView::onContextMenu() {
  if (!filler) return {};
  // The right click has already filled the record through selectRow. On a heading the whole
  // division is selected first, unless a drag is running.
  if (!(drag_ && drag_->dragInProgress()) && filler->listByDivision && headingRowSelected())
    selectDivisionRows(filler->selectedDivision);
  host_.activateProjectFrame(*this);
  return tailorContextMenu(filler->selectedImage, filler->sectionAvailable, filler->notRetired,
                           filler->projectLanguage());
}

// ---- Keys, header, help ----

void CVantorqPView::onKeyDown(ListKey key) {
  if (key == ListKey::control) ctrlDown = 1;
}

// Arrow keys are handled on release, from the row the list then shows as selected. The two keypad
// arrows are separate values and only reach the last line.
void CVantorqPView::onKeyUp(ListKey key) {
  if (key == ListKey::letterA && ctrlDown) {
    selectDivisionRows(-1);
  } else if (key == ListKey::up || key == ListKey::down) {
    const int row = firstSelectedRow();
    if (row >= 0) {
      selectRow(row, kLeftClick);
      if (filler->listByDivision && headingRowSelected()) selectDivisionRows(filler->selectedDivision);
    }
  }
  // The release of any key clears the flag, not only that of control.
  ctrlDown = 0;
}

void CVantorqPView::onColumnClick(int column) {
  if (!filler) return;
  SectionHandle h = SectionHandle::none();
  const int row = firstSelectedRow();
  // Sorting moves the rows, so the handle is kept, not the row number. A heading or an empty
  // selection leaves it none.
  if (row >= 0 && !filler->rowKey(row).isHeading()) h = filler->rowKey(row).handleIn(filler->slot);
  filler->listSortContext.sortColumn = column;
  filler->refreshViewers(0, column);
  filler->selectListItem(h);
  if (prefs_.TrackListToTree) filler->selectTreeItem(h);
}

int CVantorqPView::onHelp() {
  return showContextHelp(this, workspace_.helpFile(), kHelpShowTopic, kHelpTopic, workspace_.help());
}

// ---- The workspace's views ----

void ProjectListViews::add(CVantorqPView* view) {
  // A view is listed once however often it is added.
  if (std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void ProjectListViews::remove(CVantorqPView* view) {
  std::erase(views_, view);
  // statusTold_ stays true, so the next view to call takeStatus learns that the bar still tells a
  // closed view's selection.
  if (statusOwner_ == view) statusOwner_ = nullptr;
}

bool ProjectListViews::takeStatus(CVantorqPView* view) {
  // If A claims the bar first it gets false, B after it gets true, and B again gets false.
  const bool another = statusTold_ && statusOwner_ != view;
  statusOwner_ = view;
  statusTold_ = true;
  return another;
}

CVantorqPView* ProjectListViews::findProjectView(int slot) const {
  // A view without a filler reports slot -1, so it matches no real slot.
  for (CVantorqPView* v : views_)
    if (v->slot() == slot) return v;
  return nullptr;
}

void ProjectListViews::refreshViewers(int slot, int keepScroll, int mode) {
  CVantorqPView* v = findProjectView(slot);
  // Mode 99 is passed on as 0, and a slot that no view shows is ignored.
  if (v && v->filler) v->filler->refreshViewers(keepScroll, mode == 99 ? 0 : mode);
}

}  // namespace zeq::ui
