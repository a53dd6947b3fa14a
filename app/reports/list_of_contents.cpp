/*
 * Builds a project's list of contents as a section of fixed-width text and stores it in the
 * project. Run does one build: it borrows the header of the first editable section that has a
 * readable one, puts the list's own title and number into it, appends the optional top text, the
 * rows by division and the optional bottom text to lines_, and serialises these into buffer_.
 * store() then adds a new section or replaces the one found earlier, and finish() sets its record
 * and commits it when the project saves automatically.
 */
#include "app/reports/list_of_contents.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/workspace.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "model/inline_elements.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/division_titles.hpp"
#include "store/hdr_utils.hpp"
#include "store/master_file_description.hpp"
#include "store/project_store.hpp"
#include "store/section_filter.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"
#include "text/structure_list.hpp"

namespace zeq::ui {

namespace {

constexpr std::size_t kDateTextLength = 15;
constexpr int kAnyType = 9;
constexpr int kAnyState = 12;
constexpr std::uint8_t kAnyMark = 255;
constexpr std::int32_t kTopTextKind = 1;
constexpr std::int32_t kBottomTextKind = 2;
constexpr std::int32_t kExternalKind = 3;
constexpr std::int32_t kListClass = 4;
// The language selector of the loads: the section as it is stored.
constexpr int kStoredLanguage = 2;

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A header row as the list's text holds it. The header builder marks a row's leading blank
// with the hard blank 0xB0 for the native header it writes into a section; here the row is
// a line of its own, whose blanks stand as they are. An empty row keeps the byte, which
// stops it from ending the header.
std::string headerRowText(std::string row) {
  // Trimming comes first: a row of the hard blank and spaces shrinks to that one byte and keeps it
  // through the size test, while a hard blank before text turns into a space.
  row = trimRight(std::move(row));
  if (row.size() > 1 && row[0] == '\xB0') row[0] = ' ';
  return row;
}

// A negative count gives no blanks; cast unchecked, it would become a huge size.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

std::string padded(std::string s, int width) {
  if (static_cast<int>(s.size()) < width) s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

std::string formattedCount(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", n);
  return buf;
}

std::string colsDirective(int c, int w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "$COLS %d R%2d", c, w);
  return buf;
}

SectionFilter editableSections() {
  SectionFilter f;
  f.clear();
  f.add(texttype::kLinePair, kAnyState, kAnyMark, 0);
  return f;
}

SectionFilter sectionsOfKind(std::int32_t kind) {
  SectionFilter f;
  f.clear();
  f.add(kAnyType, kAnyState, kAnyMark, 0);
  // add() takes no kind, so it is set afterwards on the item just added; index 0 holds because
  // clear() comes first.
  f.items[0].kind = kind;
  return f;
}

SectionFilter existingListOfContents() {
  SectionFilter f;
  f.clear();
  f.add(kAnyType, kAnyState, markbit::kListOfContents, 0);
  return f;
}

SectionFilter listedSections() {
  SectionFilter f;
  f.clear();
  f.add(texttype::kLinePair, kAnyState, kAnyMark, 0);
  f.add(texttype::kExternalFile, state::kExternal, markbit::kListed, 0);
  f.items[1].kind = kExternalKind;
  return f;
}

// visit returns false to end the walk and true to go on.
template <typename Visit>
void walk(ZEQPIO& store, int slot, const SectionFilter& filter, Visit visit) {
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone();
       h = store.findNextSection(h, true, filter))
    if (!visit(h)) return;
}

// The lines of a plain text; a line's leading control byte is not part of its text.
std::vector<std::string> splitTextLines(std::string_view text) {
  // The text "a\r\nb\r\n" gives two lines, a and b: a closing line end starts no further one. The
  // CR goes before the control byte is looked at, and just one leading byte below 0x20 is dropped,
  // such as the zero byte that serializeLocLines() writes.
  std::vector<std::string> out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && static_cast<unsigned char>(line.front()) < 0x20) line.remove_prefix(1);
    out.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// Title text to the section text's code page, with no zero byte.
std::string toOem(std::string_view ansi) { return ansiToOemText(trimRight(std::string(ansi))); }

std::string upperOem(std::string s) {
  for (char& c : s) c = static_cast<char>(foldUpperCaseByte(static_cast<unsigned char>(c)));
  return s;
}

// One build for one slot, made for a single run(). lines_ grows in output order, is written to
// buffer_ and then emptied; existing_ holds the list found in the project, and whether it is none
// decides between adding and replacing. store_ refers into the workspace, which must outlive the
// object.
class Run {
 public:
  Run(Workspace& ws, int slot, int numberForm) : ws_(ws), store_(ws.store()), slot_(slot), numberForm_(numberForm) {}

  LocResult run();

 private:
  void warn(const std::string& text) { ws_.notices().warning(text, {}, NoticeIcon::Warning); }
  bool french() const { return store_.slot(slot_).header->language != 0; }
  // The section's plain text, appended line by line up to `most` lines: the lines taken.
  int insertText(SectionHandle h, int most, const char* failure);
  void addRows();
  void addLine(std::string text) { lines_.push_back({std::move(text), false, {}}); }
  void addUnderlined(std::string text, std::string marks) {
    lines_.push_back({std::move(text), true, std::move(marks)});
  }
  LocResult store(LocResult result);
  void finish(SectionHandle h);

  Workspace& ws_;
  ZEQPIO& store_;
  int slot_;
  int numberForm_;
  HDRUtils header_;
  HeaderLayout layout_;
  std::vector<LocLine> lines_;
  int width_ = 72;
  int numberColumn_ = 9;
  std::uint8_t options_ = 0;
  SectionHandle existing_ = SectionHandle::none();
  std::string buffer_;
};

LocResult Run::run() {
  LocResult result;
  if (!store_.isWritable(slot_)) {
    warn("CVantorqPView::buildLOC - the project is read-only: no List-of-Contents was built.");
    result.outcome = LocOutcome::readOnly;
    return result;
  }
  const ProjectHeader& project = *store_.slot(slot_).header;
  options_ = project.locOptions;
  const int layoutKind = project.defaultHeaderLayout > 1 ? 2 : 1;
  HeaderLayout local;
  local.clearItems();
  local.selectLayout(1);
  header_.layoutNumber = layoutKind;
  header_.resetHeaderGrid();
  header_.headerLanguage = french() ? 1 : 0;

  // The header of the first editable section whose header can be read.
  bool anyEditable = false;
  bool found = false;
  bool failed = false;
  // Stops at the first section whose header reads well. A header that cannot be read lets the walk
  // go on, but a text that cannot be loaded ends the whole build.
  walk(store_, slot_, editableSections(), [&](SectionHandle h) {
    anyEditable = true;
    const SectionEntry& e = *store_.getSectionRecord(h);
    header_.buildHeaderGrid(&e.layout);
    if (store_.loadSectionText(h, kStoredLanguage, 0, 0, 0, nullptr, 0) != 0) {
      failed = true;
      return false;
    }
    const SectionTextOut* out = store_.getLoadedSectionText(h);
    const int read = out && out->inMemory() ? header_.loadHeader(nullptr, out->text(), e.desc.type) : 0;
    store_.releaseSectionText(h);
    found = read == 1 && header_.loaded == 1;
    return !found;
  });
  if (failed) {
    warn("CVantorqPView::buildLOC - openSection FAILURE.");
    result.outcome = LocOutcome::unreadable;
    return result;
  }
  if (!anyEditable) {
    warn(ws_.preferences().interfaceLanguage == 0
             ? "You must have at least one editable section in your project for a List-of-Contents."
             : "Pour cr\xC3\xA9" "er table des mati\xC3\xA8res, il faut au moins une section \xC3\xA0 r\xC3\xA9viser dans "
               "votre projet.");
    result.outcome = LocOutcome::noEditable;
    return result;
  }
  if (!found) {
    // No notice is raised here; the caller learns of it from the outcome.
    result.outcome = LocOutcome::noHeader;
    return result;
  }
  // Copied now, as the same header_ is refilled below with the list's own items. An absent item
  // becomes an empty text.
  const std::string projectName = header_.data.has(1) ? header_.data.item(1) : std::string();
  const std::string alternateTitle = header_.data.has(2) ? header_.data.item(2) : std::string();
  const std::string date = header_.data.has(6) ? header_.data.item(6) : std::string();

  existing_ = store_.findFirstSection(slot_, true, existingListOfContents());
  const std::string number =
      locSectionNumber(project.locNumberSuffix.view(),
                       existing_.isNone() ? std::string() : store_.formatSectionNumber(existing_), numberForm_);

  HeaderLayout stored;
  if (store_.getProjectHeaderLayout(slot_, &stored) == 1) {
    layout_ = stored.layoutToUse();
  } else {
    layout_ = local;
    layout_.setLayout(layoutKind);
  }
  width_ = std::max<int>(layout_.columns, 1);
  numberColumn_ = locNumberColumnWidth(numberForm_);

  std::string title = french() ? "Table des mati\xE8res" : "List of Contents";
  title = ansiToOemText(title);
  // An existing list titled in capitals keeps its capitals. The French search text ends before the
  // accented letter, so it matches however that letter is encoded. upperOem() folds OEM bytes, so
  // the title is converted first.
  if (!existing_.isNone()) {
    const std::string_view had = store_.getSectionRecord(existing_)->desc.title.view();
    if (had.find("LIST OF CONTENTS") != std::string_view::npos || had.find("TABLE DES MATI") != std::string_view::npos)
      title = upperOem(title);
  }

  std::string numberItem = "Section " + number;
  // Spreads a five-character number as far as the column span allows: 7 letters, 3 blanks and 5
  // characters fill 15 columns, 2 blanks fill 14, and a narrower span keeps the single blank.
  if (number.size() == 5) {
    const int span = layout_.columnSpan(3);
    if (span >= 15)
      numberItem = "Section   " + number;
    else if (span == 14)
      numberItem = "Section  " + number;
  }

  header_.data.setItem1Text(projectName);
  header_.data.setItem2Text(alternateTitle);
  header_.data.setItem3Text(title);
  header_.data.setItem4Text(numberItem);
  header_.data.setItem5Text("Page  1");
  header_.data.setItem6Text(date);
  header_.layoutNumber = layout_.kind();
  header_.buildHeaderGrid(&layout_);
  if (const int rc = header_.setHdrDataIntoLayout(layout_.items, layout_.lines, layout_.columns); rc != 0) {
    char text[96];
    std::snprintf(text, sizeof text, "CVantorqPView::buildLOC - setHdrDataIntoLayout FAILURE, errcod=%d", rc);
    warn(text);
    result.outcome = LocOutcome::layoutFailed;
    return result;
  }

  // The section identification line and the header.
  std::string ident = "A-ZEQ";
  // Blanks are left out of the identification: 00 01 11 gives A-ZEQ000111++.
  for (char c : number)
    if (c != ' ') ident += c;
  addUnderlined(ident + "++", std::string(static_cast<std::size_t>(width_), '_'));
  const int headerLines = std::clamp(headerLineCount(layout_), 1, header_.laidOutLines());
  for (int n = 1; n <= headerLines; ++n) addLine(headerRowText(header_.headerLine(n)));
  // back() is the last header row here; it gets an underline of the full width, which closes off
  // the header.
  lines_.back().hasAttributes = true;
  lines_.back().attributes = std::string(static_cast<std::size_t>(width_), '_');
  addLine({});
  addLine({});

  if (options_ & locoption::kTopText) {
    const SectionHandle top = store_.findFirstSection(slot_, true, sectionsOfKind(kTopTextKind));
    if (!top.isNone()) {
      const int taken = insertText(top, kTopTextLines, "CVantorqPView::buildLOC - openSection TOP file FAILURE.");
      // -1 means that the load failed and insertText() has already warned; the list is then built
      // without the top text. Reaching the line limit is what brings the notice.
      if (taken >= 0) {
        addLine({});
        if (taken > kTopTextLines - 1)
          ws_.notices().notice(kTopTextLongString, {std::to_string(taken)}, NoticeIcon::Warning);
      }
    }
  }

  addLine("$TABLE");
  addLine(colsDirective(numberColumn_, width_ - 4));
  const bool frenchHeading = french();
  // With a width of 72 the heading is padded to 67 columns, so the five letters of Pages end at
  // 72. Title and Titre are equally long, so one string of marks underlines either.
  addUnderlined(padded("Section" + blanks(numberColumn_ - 8) + (frenchHeading ? "Titre" : "Title"), width_ - 5) +
                    "Pages",
                padded("_______" + blanks(numberColumn_ - 8) + "_____", width_ - 5) + "_____");
  addRows();

  if (options_ & locoption::kBottomText) {
    const SectionHandle bottom = store_.findFirstSection(slot_, true, sectionsOfKind(kBottomTextKind));
    if (!bottom.isNone()) {
      addLine({});
      const int taken =
          insertText(bottom, kBottomTextLines, "CVantorqPView::buildLOC - openSection BOTTOM file FAILURE.");
      if (taken > kTopTextLines - 1)
        ws_.notices().notice(kBottomTextLongString, {std::to_string(taken)}, NoticeIcon::Warning);
    }
  }
  addLine("$END");

  buffer_ = serializeLocLines(lines_, width_);
  lines_.clear();
  // Copied rather than moved, because store() still needs buffer_ and empties it.
  result.text = buffer_;
  result = store(std::move(result));
  store_.rebuildSectionLinks(slot_);
  return result;
}

int Run::insertText(SectionHandle h, int most, const char* failure) {
  // Gives -1 for a failed load, but 0 for a text that is not in memory or has no lines, so that
  // callers can tell the two apart.
  if (store_.loadSectionText(h, kStoredLanguage, 0, 0, 1, nullptr, 0) != 0) {
    warn(failure);
    return -1;
  }
  int taken = 0;
  if (const SectionTextOut* out = store_.getLoadedSectionText(h); out && out->inMemory()) {
    for (std::string& line : splitTextLines(out->text())) {
      if (taken > most - 1) break;
      addLine(std::move(line));
      ++taken;
    }
  }
  store_.releaseSectionText(h);
  return taken;
}

void Run::addRows() {
  DivisionTitles* const divisionTitles = ws_.divisionTitles();
  const bool titles = (options_ & locoption::kDivisionTitle) != 0 && divisionTitles;
  // Titles are loaded only when the option asks for them and the workspace has them; both this and
  // the choice of catalog below come ahead of the titleOf() calls.
  if (titles) divisionTitles->load(french() ? 1 : 0);
  // Each number formatted once, for the sort and for its row.
  std::vector<std::pair<std::string, SectionHandle>> listed;
  walk(store_, slot_, listedSections(), [&](SectionHandle h) {
    const SectionDescription& d = store_.getSectionRecord(h)->desc;
    if (!d.isListOfContents()) listed.emplace_back(section_number::formatNumber(d), h);
    return true;
  });
  // Stable: twins of one number keep their store order, so an unchanged project gives
  // the same text again.
  std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
    return section_number::compareFormattedText(a.first, b.first) < 0;
  });
  if (titles) divisionTitles->currentCatalog = numberForm_ >= 3 ? 1 : 0;

  std::string previous;
  bool firstRow = true;
  for (const auto& [number, h] : listed) {
    const SectionDescription& d = store_.getSectionRecord(h)->desc;
    std::string division = number.substr(0, 2);
    // Below form 3, numbers starting with 00 share a heading with division 01: 00700 and 01010
    // both give 01 and, as the rows are sorted, meet under one heading.
    if (division == "00" && numberForm_ < 3) division = "01";
    if (firstRow || division != previous) {
      firstRow = false;
      previous = division;
      addLine({});
      addLine("$COLS");
      std::string heading;
      if (options_ & locoption::kDivisionNumber) heading += "Division " + division;
      if ((options_ & locoption::kDivisionNumber) && (options_ & locoption::kDivisionTitle)) heading += " - ";
      if (options_ & locoption::kDivisionTitle) {
        if (divisionTitles) heading += toOem(divisionTitles->titleOf(division));
      }
      if (options_ & locoption::kUnderlineHeading)
        addUnderlined(heading, std::string(heading.size(), '_'));
      else
        addLine(heading);
      // Written anew under each division heading, one column wider than for the table's own
      // heading: R69 against R68 at a width of 72.
      addLine(colsDirective(numberColumn_, width_ - 3));
    }
    for (std::string& row : locSectionRows(number, d.title.view(), d.pageCount, numberColumn_, width_))
      addLine(std::move(row));
  }
}

LocResult Run::store(LocResult result) {
  TransactionRecord& record = ws_.transactions();
  SectionHandle stored = SectionHandle::none();
  if (existing_.isNone()) {
    SectionDescription d;
    d.kind = 0;
    d.type = texttype::kLinePair;
    d.state = kListClass;
    d.source.setLocal(ws_.clock() ? ws_.clock()() : store_.now());
    d.marks = markbit::kListOfContents;
    setNumberFromHeaderText(d, header_.findSectionNumberText());
    d.dateText.assign(header_.data.item(6), kDateTextLength);
    d.setTitle(oemToAnsiTitle(header_.data.item(3), SectionDescription::kMaxTitle));
    // close() is called only once the section is stored; on failure the mark goes out of scope
    // unclosed.
    TransactionMark mark(store_, record, kListOfContentsTransaction);
    const int rc = store_.addSectionWithText(slot_, d, buffer_, stored, nullptr, nullptr);
    // Swapping with a temporary gives the memory back, which clear() need not do.
    std::string().swap(buffer_);
    if (rc != 0) {
      if (rc == rc::kDivisionsFull)
        ws_.notices().notice(kLocProjectFullString, {}, NoticeIcon::Warning);
      else
        warn("CVantorqPView::buildLOC - addSectionBuffer FAILURE.");
      result.outcome = LocOutcome::storeFailed;
      return result;
    }
    mark.close();
    result.outcome = LocOutcome::added;
  } else {
    // The old text is loaded for the comparison below. If it equals the new one, nothing is
    // written, no transaction is marked and finish() is skipped, so the record keeps its layout
    // and flags too.
    if (store_.loadSectionText(existing_, kStoredLanguage, 0, 0, 1, nullptr, 0) != 0) {
      warn("CVantorqPView::buildLOC - ZopenSection existing LOC FAILURE.");
      result.outcome = LocOutcome::existingUnreadable;
      return result;
    }
    const SectionTextOut* out = store_.getLoadedSectionText(existing_);
    if (out && out->inMemory() && out->text() == buffer_) {
      store_.releaseSectionText(existing_);
      ws_.notices().information(kUnchangedString, {});
      result.outcome = LocOutcome::unchanged;
      result.section = existing_;
      return result;
    }
    TransactionMark mark(store_, record, kListOfContentsTransaction);
    // From here on the section is the one in stored, which need not be the handle passed in;
    // finish() allows for both cases.
    const int rc = store_.replaceSectionText(existing_, std::move(buffer_), stored, 1);
    std::string().swap(buffer_);
    if (rc != 0) {
      if (rc == rc::kDivisionsFull)
        ws_.notices().notice(kLocProjectFullString, {}, NoticeIcon::Warning);
      else
        warn("CVantorqPView::buildLOC - zcloseSection FAILURE.");
      // The old text stays out after a refused replace: given back, so that the section
      // is not held as in use.
      if (store_.getLoadedSectionText(existing_)) store_.releaseSectionText(existing_);
      result.outcome = LocOutcome::storeFailed;
      return result;
    }
    SectionEntry& e = *store_.getSectionRecord(stored);
    if (e.desc.marks & 0x03) {
      e.desc.marks = static_cast<std::uint8_t>(e.desc.marks & ~0x03);
      store_.markSectionChanged(stored);
    }
    mark.close();
    result.outcome = LocOutcome::replaced;
  }
  finish(stored);
  result.section = stored;
  return result;
}

void Run::finish(SectionHandle h) {
  SectionEntry& e = *store_.getSectionRecord(h);
  if (!e.isListOfContents()) e.desc.marks |= markbit::kListOfContents;
  const std::uint8_t language = french() ? 1 : 0;
  // Replaces the language bit and keeps the other flags; nothing is touched if the format is set
  // and the language is already right.
  if (!e.format.isSet() || (e.format.flags & charflag::kTextSwitch) != language)
    e.format.flags = static_cast<std::uint8_t>((e.format.flags & ~charflag::kTextSwitch) | charflag::kSet | language);
  e.layout = layout_;
  store_.markSectionChanged(h);
  if (store_.slot(slot_).autoSave) {
    // When the replacement stands under another handle, the old section is committed along with
    // the new one; for an added list or an unchanged handle there is no second.
    const SectionHandle second = existing_.isNone() || existing_ == h ? SectionHandle::none() : existing_;
    // Named before the commit: a failed one may take the project out of the store.
    const std::string path = store_.slot(slot_).path;
    const std::string number = codepage::cp437ToUtf8(store_.formatSectionNumber(h));
    // A failed commit is told to the user only: the result keeps its outcome of added or replaced.
    if (const int rc = store_.commitSection(h, second); rc != 0 && store_.failedWriting(rc)) {
      warnWriteFailure(ws_.notices(), write_msg::kAutoSaveSection, {"PRJFuncs", number},
                       store_.writeFailureFor(rc, path), rc);
    } else if (rc != 0) {
      char text[96];
      std::snprintf(text, sizeof text, "PRJFuncs: Error auto-saving the new List-of-Contents, rc=%d.", rc);
      warn(text);
    }
  }
}

}  // namespace

int locNumberColumnWidth(int numberForm) {
  switch (numberForm) {
    case 3: return 12;
    case 4: return 15;
    case 5: return 18;
    default: return 9;
  }
}

// A line starts with a zero byte and ends with CR LF; a second line starting with @ carries its
// marks, if it has them. At width 5, "Sections" is written as "Secti"; the marks are not cut, so
// their length is up to the caller.
std::string serializeLocLines(const std::vector<LocLine>& lines, int width) {
  std::string out;
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  for (const LocLine& line : lines) {
    out += '\0';
    out.append(line.text, 0, std::min(line.text.size(), w));
    out += "\r\n";
    if (line.hasAttributes) {
      out += '@';
      out += line.attributes;
      out += "\r\n";
    }
  }
  return out;
}

// The digits that open the project's number win, in the paired form whatever numberForm says: 111
// gives 00 01 11, 7 gives 00 00 07, and 1234 keeps its last three digits, 00 02 34. A text that is
// empty, starts with another character or amounts to zero falls back to the existing list's
// number, then to a default for the form.
std::string locSectionNumber(std::string_view projectNumber, const std::string& existingNumber, int numberForm) {
  int value = 0;
  for (char c : projectNumber) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  if (value > 0) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", value);
    const std::string_view d(digits);
    const std::string_view last = d.substr(d.size() - 3);
    return "00 0" + std::string(last.substr(0, 1)) + " " + std::string(last.substr(1));
  }
  if (!existingNumber.empty()) return existingNumber;
  return numberForm >= 3 ? "00 01 11" : "00000";
}

// Lays out one section as one row or several. With a column of 9, a width of 72 and a
// five-character number, the title starts after 8 columns and has 72 - 9 - 11 = 52, unless
// kMinimumTitleWidth is larger. A 20-character title is then followed by 52 - 20 + 9 = 41 blanks,
// so the page count comes after column 69, as it does for other titles that fit.
std::vector<std::string> locSectionRows(const std::string& number, std::string_view title, int pageCount,
                                        int numberColumn, int width) {
  const std::string numberText = number + blanks(std::max(numberColumn - static_cast<int>(number.size()) - 1, 1));
  const int m = std::max(width - numberColumn - 11, kMinimumTitleWidth);
  const std::string plain = trimRight(std::string(title));
  std::vector<std::string> pieces;
  if (static_cast<int>(plain.size()) <= m) {
    pieces.push_back(plain);
  } else {
    std::string line(static_cast<std::size_t>(m), ' ');
    for (int n = 1;; ++n) {
      // Blanked for each piece, so that no letters of the previous one remain behind a shorter
      // one.
      std::fill(line.begin(), line.end(), ' ');
      const int length = fitTextInLine(line, m, plain, n);
      if (length <= 0) break;
      pieces.push_back(line.substr(0, static_cast<std::size_t>(length)));
    }
    // Keeps at least one row, without which the number and page count would be lost.
    if (pieces.empty()) pieces.push_back({});
  }
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string piece = toOem(pieces[i]);
    std::string row = (i == 0 ? numberText : blanks(static_cast<int>(numberText.size()))) + piece;
    const bool lastPiece = i + 1 == pieces.size();
    if (i == 0 || lastPiece) row += blanks(std::max(m - static_cast<int>(piece.size()) + 9, 1));
    if (lastPiece) row += formattedCount(pageCount);
    rows.push_back(std::move(row));
  }
  return rows;
}

LocResult buildLOC(Workspace& workspace, int slot, int numberForm) {
  // A bad slot gives a default LocResult without a notice, before Run reads the slot's header.
  if (workspace.store().checkSlot(slot) != 0) return {};
  Run run(workspace, slot, numberForm);
  return run.run();
}

}  // namespace zeq::ui
