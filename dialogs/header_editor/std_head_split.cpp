/*
 * Holds the header editor's working layout, which the item panes point into, and carries it from
 * loading through editing to the store. Loading picks the section's or the project's layout;
 * attaching has to follow, because the panes' marker flags and the controls' layout kind are taken
 * from what was loaded. Edit words from the splitters are decoded and applied to the working
 * layout, which goes back to a snapshot when the result is not usable. Mode commands keep a second
 * snapshot for the whole Resize mode: Cancel restores it, while OK stores the layout or hands
 * edited texts to the owner.
 */
#include "dialogs/header_editor/std_head_split.hpp"

#include <algorithm>
#include <cstdio>

#include "dialogs/header_editor/header_apply.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"

namespace zeq::ui {

namespace {

// Marks a transaction that the OK command opened itself, so that the same command can tell it from
// one already running and close no other.
constexpr std::uint16_t kResizeStoreTransaction = 3;
// Stands in for each line break in a text on its way to the owner.
constexpr char kSeparator = 14;
constexpr int kSmallDesktop = 900;
constexpr std::uint8_t kSmallDesktopFontCap = 9;

// Items are numbered from 1 and stored from 0, so an item of 0 would index outside the array;
// callers check the range first.
HeaderLayoutItem& itemOf(HeaderLayout& l, int i) { return l.item[static_cast<std::size_t>(i - 1)]; }
const HeaderLayoutItem& itemOf(const HeaderLayout& l, int i) { return l.item[static_cast<std::size_t>(i - 1)]; }
int heightOf(const HeaderLayoutItem& it) { return it.lastLine - it.firstLine + 1; }
int widthOf(const HeaderLayoutItem& it) { return it.lastColumn - it.firstColumn + 1; }

// Moves an item to start at `row`, keeping its height.
void moveToRow(HeaderLayoutItem& it, int row) {
  // The height has to be read before firstLine changes, since it is worked out from both ends.
  const int h = heightOf(it);
  it.firstLine = static_cast<std::uint8_t>(row);
  it.lastLine = static_cast<std::uint8_t>(row + h - 1);
}
void setHeight(HeaderLayoutItem& it, int h) { it.lastLine = static_cast<std::uint8_t>(it.firstLine + h - 1); }

// The marker line is shown on items 1, 2, 5 (layout 1) and 4, 6 (layout 2).
bool showsMarker(int kind, int item) {
  return kind == 2 ? (item == 4 || item == 6) : (item == 1 || item == 2 || item == 5);
}

}  // namespace

StdHeadSplit::StdHeadSplit(const HeaderEditorServices& services) : services_(services) {}

// ---- Building ----

int StdHeadSplit::loadItemLayout(int slotNumber, SectionHandle h, int& outLines) {
  slot = slotNumber;
  ZEQPIO& store = *services_.store;
  const bool sectionLayouts = services_.preferences->ViewHeaderSectionLayout != 0;
  // The project's layout is the fallback for a missing or unloaded section as well as the choice
  // when section layouts are switched off.
  if (!sectionLayouts || h.isNone() || !store.isLoadedSectionHandle(h)) {
    HeaderLayout shown;
    // Without a shown layout, a valid slot gets the standard layout of its header's class; with an
    // invalid slot the working layout stays as it was.
    if (shownProjectLayout(store, slot, shown) == 1) {
      working = shown.layoutToUse();
      for (int i = 2; i <= 6; ++i)
        if (!working.checkItemWidth(i)) working.setItemGap(i);
    } else if (store.checkSlot(slot) == 0) {
      working.setLayout(store.slot(slot).header->defaultHeaderLayout > 1 ? 2 : 1);
    }
  } else {
    HeaderLayout own;
    store.getSectionHeaderLayout(h, &own);
    working = own.layoutToUse();
  }
  // The kind and the line count are read from the layout just chosen, so they cannot disagree with
  // it.
  editorKind = working.kind();
  outLines = headerLineCount(working);
  return editorKind;
}

void StdHeadSplit::attachPanes() {
  for (int i = 1; i <= 6; ++i) {
    HeaderItemPaneCore& p = panes[static_cast<std::size_t>(i - 1)];
    p.item = i;
    p.markerFlag = showsMarker(editorKind, i) ? 1 : 0;
    p.slot = slot;
    // The pane points into the working layout and not at a copy, so it sees later edits in place.
    // An item without a pane gets null.
    p.record = paneExists(i) ? &itemOf(working, i) : nullptr;
    // Justifications 0 and 1 leave the pane's present alignment alone; other values replace it.
    const std::uint8_t j = itemOf(working, i).justification;
    if (j != 1 && j != 0) p.alignment = j;
  }
  controls.slot = slot;
  controls.layoutKind = editorKind;
  controls.sectionLayoutsShown = services_.preferences->ViewHeaderSectionLayout != 0;
}

HeaderItemPaneCore* StdHeadSplit::itemPane(int item) {
  // Callers must test for null, as not every item has a pane in each layout.
  if (!paneExists(item)) return nullptr;
  return &panes[static_cast<std::size_t>(item - 1)];
}

void StdHeadSplit::measureCell(int measuredCharWidth, int measuredLineHeight, int fontPoints) {
  int cw = measuredCharWidth;
  // A measured width more than 2 below the point size is replaced. At 10 points a width of 7
  // becomes 9 and a width of 8 stays; at 16 points a width of 13 becomes 14. A negative width
  // means not measured and passes through.
  if (cw >= 0 && cw < fontPoints - 2) cw = fontPoints < 16 ? fontPoints - 1 : fontPoints - 2;
  charWidth = cw;
  lineHeight = measuredLineHeight;
  // With project layouts shown, the layout is loaded afresh, and the panes are attached again
  // because the layout kind may have changed.
  if (services_.preferences->ViewHeaderSectionLayout == 0) {
    int lines = 0;
    loadItemLayout(slot, SectionHandle::none(), lines);
    attachPanes();
  }
  // Taken last, because the reload above can change the column count.
  lineLength = working.columns;
}

void StdHeadSplit::applyDesktopWidth(int desktopWidth) {
  // A desktop of 900 pixels or more leaves the font caps untouched; it does not lift a cap set
  // earlier.
  if (desktopWidth >= kSmallDesktop) return;
  for (HeaderItemPaneCore& p : panes) p.fontCap = kSmallDesktopFontCap;
  controls.fontCap = kSmallDesktopFontCap;
}

void StdHeadSplit::setFieldText(int item, const std::string& text, int lineCount) {
  if (HeaderItemPaneCore* p = itemPane(item)) p->setFieldText(text, lineCount);
}

void StdHeadSplit::checkPaneWidths() {
  for (int i = 1; i <= 6; ++i) {
    HeaderItemPaneCore* p = itemPane(i);
    if (!p) continue;
    // The background is updated after the width check, against the columns the item spans at this
    // moment.
    p->checkLineWidths(working.columnSpan(i));
    p->updateBackground();
  }
}

// ---- Layout edits ----

bool StdHeadSplit::keepIfUsable(const HeaderLayout& before) {
  // The caller must copy the layout before its first change and pass that copy here. On false the
  // layout is already back as it was, and the caller should report the edit as dropped.
  if (working.isUsable()) return true;
  working = before;
  return false;
}

bool StdHeadSplit::layoutEditCallback(std::uint32_t word) {
  const LayoutEditCode code = LayoutEditCode::decode(word);
  const int i = code.item;
  // RestackRows carries a row index, for which 0 is valid, so it is exempt from the item range.
  if (code.op != LayoutEditOp::RestackRows && (i < 1 || i > HeaderLayout::kMaxItems)) return false;
  const HeaderLayout before = working;
  switch (code.op) {
    case LayoutEditOp::SetItemColumns:
      // An unchanged span counts as applied and skips the pane refresh.
      if (working.columnSpan(i) == code.value) return true;
      return setItemColumns(i, code.value);
    case LayoutEditOp::AdjustItemColumns: {
      HeaderLayoutItem& it = itemOf(working, i);
      // A cut wider than the item is dropped at once. For columns 10 to 14, a change of -6 stops
      // here, while -5 gives a last column of 9 and is left to the usability check.
      if (code.value < 0 && -code.value > widthOf(it)) return false;
      it.lastColumn = static_cast<std::uint8_t>(it.lastColumn + code.value);
      break;
    }
    // The set operations take their own snapshot and refresh the pane themselves, hence the direct
    // return.
    case LayoutEditOp::SetItemLines: return setItemLines(i, code.value);
    case LayoutEditOp::AdjustItemLines: {
      HeaderLayoutItem& it = itemOf(working, i);
      if (code.value < 0 && -code.value > heightOf(it)) return false;
      it.lastLine = static_cast<std::uint8_t>(it.lastLine + code.value);
      break;
    }
    case LayoutEditOp::ShiftItemColumns: {
      HeaderLayoutItem& it = itemOf(working, i);
      // Both ends move by the same amount, so the width stays: columns 10 to 19 shifted by -3
      // become 7 to 16.
      it.firstColumn = static_cast<std::uint8_t>(it.firstColumn + code.value);
      it.lastColumn = static_cast<std::uint8_t>(it.lastColumn + code.value);
      break;
    }
    case LayoutEditOp::RestackRows: return restackRows(i);
    case LayoutEditOp::ShiftItemLines: {
      HeaderLayoutItem& it = itemOf(working, i);
      it.firstLine = static_cast<std::uint8_t>(it.firstLine + code.value);
      it.lastLine = static_cast<std::uint8_t>(it.lastLine + code.value);
      break;
    }
    // Decoding casts the low byte without checking it, so a word with an unknown operation ends
    // here with nothing changed.
    default: return false;
  }
  // Byte arithmetic wraps; a wrapped or out-of-grid item is not a layout.
  if (!keepIfUsable(before)) return false;
  // A shift keeps the item's width and height, so only the two size changes refresh the pane's
  // text.
  if (code.op == LayoutEditOp::AdjustItemColumns || code.op == LayoutEditOp::AdjustItemLines) refreshItemPanes(i);
  return true;
}

bool StdHeadSplit::setItemLines(int item, int n) {
  if (item < 1 || item > HeaderLayout::kMaxItems || n < 1) return false;
  const HeaderLayout before = working;
  setHeight(itemOf(working, item), n);
  if (!keepIfUsable(before)) return false;
  refreshItemPanes(item);
  return true;
}

bool StdHeadSplit::setItemColumns(int item, int n) {
  if (item < 1 || item > HeaderLayout::kMaxItems || n < 1) return false;
  const HeaderLayout before = working;
  HeaderLayoutItem& it = itemOf(working, item);
  // The last column is inclusive: from column 10, a count of 20 ends at 29. The limit of 255 keeps
  // the cast to a byte from wrapping.
  it.lastColumn = static_cast<std::uint8_t>(std::min(255, it.firstColumn + n - 1));
  if (!keepIfUsable(before)) return false;
  refreshItemPanes(item);
  return true;
}

bool StdHeadSplit::setHeaderLines(int n) {
  // Fewer than 3 lines would end items before their first row.
  if (n < 3) return false;
  const HeaderLayout before = working;
  // The old line count and the old height of item 4 decide how lines are shared out below, so both
  // are read before anything changes.
  const int oldLines = headerLineCount(working);
  const int oldPage = heightOf(itemOf(working, 4));
  if (n <= 9)
    working.lines = static_cast<std::uint8_t>(n);
  else
    n = 9;
  // Layout 2 has three rows: items 5 and 3, then 1 and 2, then 6 and 4. The outer rows get one
  // line each and the middle row the other n - 2, so 6 lines divide as 1, 4 and 1.
  if (working.kind() == 2) {
    for (int i : {3, 4, 5, 6}) setHeight(itemOf(working, i), 1);
    for (int i : {1, 2}) itemOf(working, i).lastLine = static_cast<std::uint8_t>(itemOf(working, i).firstLine + n - 3);
    const int below = itemOf(working, 1).lastLine + 1;
    moveToRow(itemOf(working, 6), below);
    moveToRow(itemOf(working, 4), below);
  } else {
    // In layout 1, items 1 and 2 run the full height, while items 3, 4 and 5 are stacked and share
    // the same n lines.
    for (int i : {1, 2}) itemOf(working, i).lastLine = static_cast<std::uint8_t>(itemOf(working, i).firstLine + n - 1);
    HeaderLayoutItem& number = itemOf(working, 3);
    HeaderLayoutItem& page = itemOf(working, 4);
    HeaderLayoutItem& date = itemOf(working, 5);
    setHeight(number, 1);
    moveToRow(page, number.lastLine + 1);
    // Growing from 3 lines gives the new lines to item 4: with n at 5 the stack becomes 1, 3 and
    // 1.
    if (oldLines == 3) {
      page.lastLine = static_cast<std::uint8_t>(page.firstLine + n - 3);
      moveToRow(date, page.lastLine + 1);
      setHeight(date, 1);
    } else {
      int pageHeight = oldPage;
      // Item 4 keeps its height while a line remains for item 5, which takes the rest: an old
      // height of 2 with n at 6 gives 1, 2 and 3. Otherwise item 4 shrinks to n - 2: an old height
      // of 4 with n at 5 gives 1, 3 and 1.
      if (n <= oldPage + 1) {
        page.lastLine = static_cast<std::uint8_t>(page.firstLine + n - 3);
        pageHeight = n - 2;
      }
      moveToRow(date, page.lastLine + 1);
      setHeight(date, std::max(1, n - pageHeight - 1));
    }
  }
  if (!keepIfUsable(before)) return false;
  refreshItemPanes(-1);
  return true;
}

bool StdHeadSplit::restackRows(int row) {
  // Only layout 2 is built of full rows that can be stacked again; for layout 1 the request is
  // dropped.
  if (working.kind() != 2) return false;
  const HeaderLayout before = working;
  // A change in row 0 moves the middle row first, and the last row is then placed by the middle
  // row's new end. Reversing the two steps would place the last row by an outdated line.
  if (row == 0) {
    const int below = itemOf(working, 5).lastLine + 1;
    moveToRow(itemOf(working, 1), below);
    moveToRow(itemOf(working, 2), below);
  }
  if (row == 0 || row == 1) {
    const int below = itemOf(working, 1).lastLine + 1;
    moveToRow(itemOf(working, 6), below);
    moveToRow(itemOf(working, 4), below);
  }
  // One item stands for the height of each row, so rows of 1, 3 and 1 lines give a total of 5.
  // This is recomputed for any row index.
  working.lines = static_cast<std::uint8_t>(heightOf(itemOf(working, 5)) + heightOf(itemOf(working, 1)) +
                                            heightOf(itemOf(working, 6)));
  return keepIfUsable(before);
}

void StdHeadSplit::refreshItemPanes(int item) {
  for (int i = 1; i <= 6; ++i)
    if (item == -1 || item == i)
      if (HeaderItemPaneCore* p = itemPane(i)) p->refreshText(false);
}

// ---- Modes ----

std::uint32_t StdHeadSplit::itemText(int item, std::string& out) const {
  out.clear();
  const HeaderItemPaneCore& p = panes[static_cast<std::size_t>(item - 1)];
  // The result tells whether the text was changed; the text itself is handed out through the
  // parameter for the caller to pass on.
  const int changed = p.getEditedText(out);
  std::replace(out.begin(), out.end(), '\n', kSeparator);
  return static_cast<std::uint32_t>(changed);
}

int StdHeadSplit::onModeCommand(int code) {
  switch (code) {
    case header_code::kEnterResize:
      editMode = header_mode::kResize;
      // Cancel, a refused OK on a read-only project and the test for unsaved changes all rely on
      // this copy.
      saved = working;
      break;
    // No copy is needed here, since edited texts stay in the panes until OK collects them.
    case header_code::kEnterChange: editMode = header_mode::kChange; break;
    case header_code::kOk:
      // Nothing of a read-only project changes, not even the layout the editor shows.
      if (!services_.store->isWritable(slot)) {
        if (services_.refuseReadOnly)
          services_.refuseReadOnly("StdHeadSplit: The project is read-only: the section headers were not changed, rc=" +
                                   std::to_string(rc::kOpenedReadOnly) + ".");
        // On a read-only project OK ends like Cancel: the layout and its ruler go back, and no
        // text is sent.
        if (editMode == header_mode::kResize) {
          working = saved;
          controls.showLineRuler(headerLineCount(working));
        }
        editMode = header_mode::kIdle;
        break;
      }
      if (editMode == header_mode::kResize) {
        // This is the pane of item 3. The return of 0 also skips the panes' state update at the
        // end, so they remain in Resize.
        if (panes[2].tooWide) {
          // Refused: the mode and the saved layout stay, so Cancel still restores it.
          if (services_.refuseTooWideNumber) services_.refuseTooWideNumber();
          return 0;
        }
        TransactionRecord& tx = *services_.transactions;
        // A transaction already running is left in charge; one is opened here only when none is.
        if (tx.enabled && tx.kind == txkind::kNone) {
          tx.kind = kResizeStoreTransaction;
          tx.scope = txscope::kProject;
        }
        services_.store->setProjectHeaderLayout(slot, working, 1);
        // Closes only the transaction marked with this command's own kind.
        if (tx.kind == kResizeStoreTransaction) {
          tx.kind = txkind::kNone;
          tx.scope = txscope::kNone;
        }
        // Sent after the store has the new layout, so that an owner reading it back finds the new
        // one.
        if (owner_) owner_({}, headerCommandWord(headercmd::kApplyLayout, false));
      } else if (owner_) {
        std::string t1, t5, t6;
        const std::uint32_t c1 = itemText(1, t1);
        const std::uint32_t c5 = itemText(5, t5);
        const std::uint32_t c6 = paneExists(6) ? itemText(6, t6) : 0;
        // One changed text is enough to send them all, each with its own changed flag, between a
        // start and an apply command. With none changed the owner hears nothing.
        if (c1 || c5 || c6) {
          owner_({}, headerCommandWord(headercmd::kStartChange, false));
          owner_(t1, headerCommandWord(headercmd::kProjectText, c1 != 0));
          owner_(t5, headerCommandWord(headercmd::kDateText, c5 != 0));
          if (paneExists(6)) owner_(t6, headerCommandWord(headercmd::kSecondProjectLine, c6 != 0));
          owner_({}, headerCommandWord(headercmd::kApplyTexts, false));
        }
      }
      editMode = header_mode::kIdle;
      break;
    case header_code::kCancel:
      if (editMode == header_mode::kResize) {
        working = saved;
        controls.showLineRuler(headerLineCount(working));
      }
      editMode = header_mode::kIdle;
      break;
    default: editMode = header_mode::kIdle;
  }
  // Runs after the mode is settled, so the panes get the new mode together with the command that
  // led to it.
  for (HeaderItemPaneCore& p : panes) p.setEditState(editMode, code);
  return 1;
}

bool StdHeadSplit::hasUnsavedChanges() const {
  // Compares whole layouts, so an edit that was dragged back to its start does not count as a
  // change.
  if (editMode == header_mode::kResize) return !(working == saved);
  if (editMode != header_mode::kChange) return false;
  std::string t;
  // These are the same three items whose texts OK sends.
  for (int i : {1, 5, 6})
    if (paneExists(i) && itemText(i, t)) return true;
  return false;
}

bool StdHeadSplit::closeRequested() {
  if (!hasUnsavedChanges()) return true;
  // With no question to ask, the answer counts as no and the edits are cancelled.
  const bool save = services_.askSaveChanges && services_.askSaveChanges();
  if (save) {
    // A result of 0 means OK was refused; the close is then refused too, and the edits stay open.
    if (onModeCommand(header_code::kOk) == 0) return false;
  } else {
    onModeCommand(header_code::kCancel);
  }
  controls.state = header_mode::kIdle;
  controls.restoreCaptions();
  return true;
}

std::string describeHeaderLayout(std::string_view prefix, const HeaderLayout& l, bool stored, int kindClass) {
  char buf[256];
  const std::string p(prefix);
  auto c1 = [&](int i) { return static_cast<int>(itemOf(l, i).firstColumn); };
  auto c2 = [&](int i) { return static_cast<int>(itemOf(l, i).lastColumn); };
  auto h = [&](int i) { return heightOf(itemOf(l, i)); };
  // With nothing stored, the text shows the column ranges of a freshly selected standard layout
  // instead of those passed in. A class other than 2 is taken as layout 1.
  if (!stored) {
    HeaderLayout b;
    b.selectLayout(kindClass == 2 ? 2 : 1);
    auto b1 = [&](int i) { return static_cast<int>(itemOf(b, i).firstColumn); };
    auto b2 = [&](int i) { return static_cast<int>(itemOf(b, i).lastColumn); };
    if (kindClass == 2)
      std::snprintf(buf, sizeof buf,
                    "%s: 3 ht; cols(1 row each): Dt:%d-%d S#:%d-%d; P:%d-%d S:%d-%d; P2:%d-%d Pg:%d-%d", p.c_str(),
                    b1(5), b2(5), b1(3), b2(3), b1(1), b2(1), b1(2), b2(2), b1(6), b2(6), b1(4), b2(4));
    else
      std::snprintf(buf, sizeof buf, "%s: 3 ht; cols(default rows): P:%d-%d; S:%d-%d; rest:%d-%d", p.c_str(), b1(1),
                    b2(1), b1(2), b2(2), b1(3), b2(3));
    return buf;
  }
  // A stored layout of 5 lines and 80 columns begins with 5x80 after the prefix. In layout 2 the
  // height in brackets after each pair comes from its first item; in layout 1 item 3 gives the
  // columns for the whole stack.
  if (kindClass == 2)
    std::snprintf(buf, sizeof buf, "%s: %dx%d; Dt:%d-%d S#:%d-%d (%d); P:%d-%d S:%d-%d (%d); P2:%d-%d Pg:%d-%d (%d)",
                  p.c_str(), l.lines, l.columns, c1(5), c2(5), c1(3), c2(3), h(5), c1(1), c2(1), c1(2), c2(2), h(1),
                  c1(6), c2(6), c1(4), c2(4), h(6));
  else
    std::snprintf(buf, sizeof buf, "%s: %dx%d; cols(rows): P:%d-%d(%d); S:%d-%d(%d); rest:%d-%d(S#:%d Pg:%d Dt:%d)",
                  p.c_str(), l.lines, l.columns, c1(1), c2(1), h(1), c1(2), c2(2), h(2), c1(3), c2(3), h(3), h(4),
                  h(5));
  return buf;
}

std::string StdHeadSplit::dumpLayout(SectionHandle h, int /*flag*/) {
  // A handle with bit 15 set gives an empty string before the store is asked.
  if ((h.value & 0x8000) != 0) return {};
  ZEQPIO& store = *services_.store;
  if (!store.isLoadedSectionHandle(h)) return {};
  std::string line;
  if (services_.preferences->ViewHeaderSectionLayout) {
    HeaderLayout own;
    store.getSectionHeaderLayout(h, &own);
    line = describeHeaderLayout("Sec", own, true, own.kind());
  } else {
    HeaderLayout stored;
    const int projectClass = store.slot(h.slot()).header->defaultHeaderLayout > 1 ? 2 : 1;
    // A stored project layout of the other class is treated as not stored, so the standard layout
    // of the header's class is described.
    const bool has = store.getProjectHeaderLayout(h.slot(), &stored) == 1 && stored.kind() == projectClass;
    line = describeHeaderLayout("Prj", stored, has, projectClass);
  }
  if (services_.setPane1Text) services_.setPane1Text(line);
  return line;
}

int StdHeadSplit::activationHeight() const {
  const int base = layoutKind() == 2 ? 124 : 116;
  const int n = headerLineCount(working);
  if (n <= 0) return base;
  // The base height covers 3 lines, and each further line adds the line height, or 18 pixels while
  // none is measured. Layout 2 with 5 lines of 16 pixels gives 124 + 32 = 156.
  return base + (lineHeight > 0 ? lineHeight : 18) * (n - 3);
}

StdHeadSplit::RootRows StdHeadSplit::rootRowsForHeight(int frameHeight) {
  constexpr int kHeaderRow = 110;
  constexpr int kLeast = 10;
  // A frame of 300 pixels gives 110 and 190. The least body height can push the sum past the
  // frame: 118 gives 110 and 10.
  if (frameHeight > 115) return {std::max(kLeast, kHeaderRow), std::max(kLeast, frameHeight - kHeaderRow)};
  // Smaller frames are halved, with the odd pixel going to the header: 115 gives 58 and 57.
  const int body = frameHeight / 2;
  return {frameHeight - body, body};
}

}  // namespace zeq::ui
