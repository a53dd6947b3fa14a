/*
 * Cuts the stored header of one section into six fields and lays each out in the rectangle the
 * header layout gives its item. drawAHeader drives the work: it loads the text, chooses the
 * section's or the project's layout, then passes the fields to layOutHeaderItem one at a time.
 * Those calls share one character grid, so what an earlier item wrote is still there when a later
 * one uses the same cells. The rows of an item also go to its editor pane; the ruler and the width
 * check come last, once the panes hold their text.
 */
#include "dialogs/header_editor/header_preview.hpp"

#include <algorithm>
#include <cstdio>
#include <span>

#include "dialogs/header_editor/header_run_list.hpp"
#include "model/line_layout.hpp"
#include "model/section_content.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/system_preferences.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

constexpr int kFailureString = 160;
constexpr char kSeparator = 14;
constexpr std::size_t kHeaderBytesRead = 1024;
constexpr std::size_t kFamilyTitlePrefix = 51;

// Whatever follows the compared prefix does not matter, but a text shorter than that prefix never
// matches.
bool startsWithFamilyTitle(std::string_view text) {
  const std::string_view title = std::string_view(familyTitleText(0)).substr(0, kFamilyTitlePrefix);
  return text.substr(0, kFamilyTitlePrefix) == title;
}

struct Rect {
  int firstRow, lastRow, firstColumn, lastColumn;
};
Rect rectOf(const HeaderLayoutItem& it) { return {it.firstLine, it.lastLine, it.firstColumn, it.lastColumn}; }

// The range tests come first so that the array is never indexed outside its bounds; an entry with
// code 0 counts as absent.
bool hasItem(const HeaderLayout& layout, int item) {
  return item >= 1 && item <= layout.items && item <= HeaderLayout::kMaxItems &&
         layout.item[static_cast<std::size_t>(item - 1)].code != 0;
}

}  // namespace

HeaderPreviewGrid blankPreviewGrid() {
  HeaderPreviewGrid g;
  for (std::string& row : g) row.assign(HeaderLayout::kMaxColumns, ' ');
  return g;
}

int headerLineCount(const HeaderLayout& layout) {
  const bool two = layout.kind() == 2;
  const HeaderLayoutItem& a = layout.item[two ? 4 : 0];
  const HeaderLayoutItem& b = layout.item[two ? 5 : 0];
  return b.lastLine - a.firstLine + 1;
}

int shownProjectLayout(ZEQPIO& store, int slot, HeaderLayout& out) {
  if (store.getProjectHeaderLayout(slot, &out) == 1) {
    // The conversion works on the store's record and not on `out`, so the layout is read again
    // after it. If it fails, the first reading stands and still counts as stored.
    if (out.layout != 0 && store.convertProjectHeaderLayout(slot) == 1) store.getProjectHeaderLayout(slot, &out);
    return 1;
  }
  // Drops whatever the failed read left in `out`. A slot that fails its check keeps this
  // default-constructed layout, and the result is 0 all the same.
  out = HeaderLayout();
  if (store.checkSlot(slot) == 0) out.setLayout(store.slot(slot).header->defaultHeaderLayout > 1 ? 2 : 1);
  return 0;
}

std::string headerNumberText(std::string_view number, bool sixDigit, int width) {
  char buf[64];
  if (sixDigit) {
    const std::string n(number);
    // The word with one blank and "NN NN NN" take 8 + 8 = 16 columns, so the second blank appears
    // only from 17 columns up.
    std::snprintf(buf, sizeof buf, width <= 16 ? "Section %s" : "Section  %s", n.c_str());
    return buf;
  }
  const std::string five(number.substr(0, 5));
  static constexpr std::string_view kWord = "Section   ";
  if (width >= 13) {
    // Five columns go to the number and at most ten to the word with its blanks: width 13 gives 8
    // + 5, width 15 and above 10 + 5.
    const std::string word(kWord.substr(0, static_cast<std::size_t>(std::min(width - 5, 10))));
    std::snprintf(buf, sizeof buf, "%s%5.5s", word.c_str(), five.c_str());
  } else if (width >= 7) {
    // The format adds one blank itself, so the word gets width - 6 letters: width 9 gives "Sec", a
    // blank and five columns for the number.
    const std::string word(kWord.substr(0, static_cast<std::size_t>(width - 6)));
    std::snprintf(buf, sizeof buf, "%s %5.5s", word.c_str(), five.c_str());
  } else {
    std::snprintf(buf, sizeof buf, "%5.5s", five.c_str());
  }
  return buf;
}

std::string takeGridLine(int firstColumn, int lastColumn, std::string_view rowText, bool newline) {
  if (firstColumn < 1 || lastColumn < firstColumn || static_cast<std::size_t>(firstColumn) > rowText.size()) return {};
  const std::string_view part = trimTrailingBlanks(rowText.substr(
      static_cast<std::size_t>(firstColumn - 1), static_cast<std::size_t>(lastColumn - firstColumn + 1)));
  if (part.empty()) return {};
  return (newline ? "\n" : "") + std::string(part);
}

int layOutHeaderItem(HeaderRunList& viewers, HeaderPreviewGrid& grid, int item, std::string_view text,
                     const HeaderLayout& layout) {
  if (!hasItem(layout, item)) return 1;
  const int kindClass = layout.kind();
  const HeaderLayoutItem& it = layout.item[static_cast<std::size_t>(item - 1)];
  Rect r = rectOf(it);
  const int width = r.lastColumn - r.firstColumn + 1;
  const int height = r.lastRow - r.firstRow + 1;
  const bool runsOn = kindClass == 2 && item == 1 && hasItem(layout, 6);
  const int item6LastRow = runsOn ? layout.item[5].lastLine : -1;

  std::string cells(text);
  bool separators = checkFieldSeparators(cells, height, width) == 1;
  // This item is wrapped as running text in kind 2, so its separators must not start new rows.
  if (kindClass == 2 && item == 2) {
    std::replace(cells.begin(), cells.end(), kSeparator, ' ');
    separators = false;
  }
  const bool family = kindClass == 1 && item == 1 && startsWithFamilyTitle(cells);

  std::string pane;
  bool inItem6 = false;
  bool firstRow = true;
  std::size_t pos = 0;
  for (int row = r.firstRow; row >= 1 && row <= HeaderLayout::kMaxLines;) {
    std::string& line = grid[static_cast<std::size_t>(row - 1)];
    // The first row of a family title ends four columns early: on columns 1 to 60 it takes text up
    // to column 56, and later rows use all 60.
    const int limit = (family && row == it.firstLine && !inItem6) ? r.lastColumn - 4 : r.lastColumn;
    bool usedUp = pos >= cells.size();
    if (!usedUp && separators) {
      std::size_t end = 0;
      std::string field;
      const int more = extractNextField(end, pos, cells.size(), field, cells);
      placeInRow(line, r.firstColumn, limit, field);
      // Only the first separator breaks the row here. The others become blanks, and from the next
      // row on the rest is wrapped.
      if (kindClass == 2 && item == 1 && more) {
        std::replace(cells.begin() + static_cast<std::ptrdiff_t>(pos), cells.end(), kSeparator, ' ');
        separators = false;
      }
      usedUp = pos >= cells.size();
    } else if (!usedUp && limit >= r.firstColumn) {
      // Layout columns count from 1 and string positions from 0, hence the subtractions; `index`
      // carries the reading position back into `pos`.
      int index = static_cast<int>(pos);
      int last = limit - 1;
      usedUp = copyTextToWidth(cells, index, static_cast<int>(cells.size()) - 1, std::span<char>(line),
                               r.firstColumn - 1, last, 1) == 1;
      pos = static_cast<std::size_t>(index);
    }
    if (runsOn && inItem6 && row == item6LastRow) break;
    pane += takeGridLine(r.firstColumn, r.lastColumn, line, !firstRow);
    firstRow = false;
    if (usedUp || pos >= cells.size()) break;
    while (pos < cells.size() && cells[pos] == ' ') ++pos;
    // Past its last row, item 1 continues at the top of item 6 if the layout allows it, and `r`
    // switches so that later rows use item 6's columns. Otherwise the text that is left is
    // dropped.
    if (row >= r.lastRow) {
      if (!runsOn || inItem6) break;
      inItem6 = true;
      r = rectOf(layout.item[5]);
      row = r.firstRow;
      continue;
    }
    ++row;
  }
  if (viewers.headerEditor) viewers.headerEditor->setFieldText(item, pane, -1);
  return 1;
}

bool drawAHeader(HeaderRunList& viewers, SectionHandle h) {
  // Cleared before the first check, so that an early return does not leave the section of a
  // previous call behind.
  viewers.headerSection = SectionHandle::none();
  HeaderPreviewPort* editor = viewers.headerEditor;
  if ((h.value & 0x8000) != 0 || !editor || !editor->editorPresent()) return false;
  ZEQPIO& store = viewers.store();
  const SystemPreferences& prefs = viewers.preferences();
  if (!store.isLoadedSectionHandle(h)) return false;

  HeaderLayout own;
  store.getSectionHeaderLayout(h, &own);
  HDRUtils reader;
  reader.layoutNumber = own.layout > 1 ? 2 : 1;
  reader.resetHeaderGrid();
  reader.buildHeaderGrid(&own);

  std::array<std::string, 6> texts;  // the HeaderData items, code page 437
  const int rc = store.loadSectionText(h, prefs.DefaultViewLanguage == 1 ? 1 : 0, 1, 0, 0, nullptr, 0);
  // kTextOut passes without a notice: the six fields stay empty, and the panes are still drawn
  // with the number from the section's record.
  if (rc != 0 && rc != rc::kTextOut) {
    viewers.notices().notice(kFailureString, {std::to_string(rc), "PFileViewers::drawAHeader::ZopenSection"},
                             NoticeIcon::Warning);
    return false;
  }
  if (rc == 0) {
    const SectionTextOut* out = store.getLoadedSectionText(h);
    const std::string head = out && out->inMemory() ? out->text().substr(0, kHeaderBytesRead) : std::string();
    if (reader.loadHeader(nullptr, head, formatkind::kOther, true) == 1) {
      for (int n = 1; n <= 6; ++n)
        texts[static_cast<std::size_t>(n - 1)] =
            reader.data.item(n).substr(0, HeaderData::kWidth[static_cast<std::size_t>(n - 1)]);
    }
    // The fields are already copied into `texts`, so the loaded text can go before the layout
    // starts. Only a load that returned 0 is paired with a release.
    store.releaseSectionText(h);
  }

  HeaderLayout chosen;
  if (prefs.ViewHeaderSectionLayout) {
    chosen = own;
  } else {
    shownProjectLayout(store, h.slot(), chosen);
  }
  // Layout bytes come from files: an unusable record is shown as its kind's built-in one.
  const HeaderLayout layout = chosen.layoutToUse();
  const int kindClass = layout.kind();

  HeaderPreviewGrid grid = blankPreviewGrid();
  std::string project = texts[0];
  // Kind 1 joins both project lines in item 1; kind 2 keeps the second one for item 6 below.
  if (kindClass == 1) project = std::string(trimTrailingBlanks(project)) + " " + texts[1];
  layOutHeaderItem(viewers, grid, 1, project, layout);
  layOutHeaderItem(viewers, grid, 2, texts[2], layout);

  const SectionEntry& e = *store.getSectionRecord(h);
  // A sixth character other than 0 means six digits. Otherwise at most five characters are read,
  // since no terminating zero is certain among them.
  const bool six = e.desc.number[5] != 0;
  const std::string number =
      six ? section_number::formatNumber(e.desc) : std::string(e.desc.number.data(), strnlen(e.desc.number.data(), 5));
  layOutHeaderItem(viewers, grid, 3, headerNumberText(number, six, layout.columnSpan(3)), layout);
  layOutHeaderItem(viewers, grid, 4, "Page  1", layout);
  char date[80];
  std::snprintf(date, sizeof date, "%10s", texts[5].c_str());
  layOutHeaderItem(viewers, grid, 5, date, layout);
  // The editor's panes may show another kind than `layout`, so both are asked: the editor here,
  // the layout inside layOutHeaderItem.
  if (editor->layoutKind() == 2 && editor->paneExists(6)) layOutHeaderItem(viewers, grid, 6, texts[1], layout);

  editor->showLineRuler(headerLineCount(layout));
  editor->checkPaneWidths();
  if (e.desc.kind == 0) viewers.headerSection = h;
  return true;
}

}  // namespace zeq::ui
