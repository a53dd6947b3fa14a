/*
 * Turns one project slot's sections into the rows of the section list and the nodes of the
 * division tree. A refresh empties both controls, walks the sections once to number and count them
 * and again to build rows, keys and nodes in memory, then sorts and pushes the results into the
 * sinks. A row's data value is its index in rows_ and listKeys, a node's its index in nodes_, so
 * the sorts move indexes and the data stays in place. The free functions decide texts, images and
 * division indexes, and the selection calls work on what the last push left.
 */
#include "app/project_window/project_list_filler.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "dialogs/header_editor/header_apply.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"

namespace zeq::ui {

namespace {

constexpr std::uint16_t kUnassigned = kUnassignedPosition;
constexpr std::int32_t kLinkKind = 4;
constexpr std::int32_t kExternalKind = 3;
constexpr int kNoLinkedSlot = 0xFFFF;
constexpr int kRootImage = 25;
constexpr int kRootSelectedImage = 26;
constexpr int kFilteredImage = 8;
constexpr int kCapacityThreshold = 12;
constexpr int kMostHiddenShown = 999;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string formatted(const char* pattern, int value) {
  char out[32];
  std::snprintf(out, sizeof out, pattern, value);
  return out;
}

// The number's characters up to its terminator, at most six.
std::string_view numberChars(const SectionDescription& d) {
  // The search stops at six because a number may fill the array without a terminator. The view
  // points into d and must not outlive it.
  const void* nul = std::memchr(d.number.data(), 0, 6);
  return {d.number.data(), nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - d.number.data()) : 6};
}

// "B" is a structured section's letter with an English interface and "D" the same letter
// with a French one (languageLetterOf): both mark the structured section, whichever
// interface the list is shown in.
bool isStructuredLetter(std::string_view letter) {
  return letter.find('B') != std::string_view::npos || letter.find('D') != std::string_view::npos;
}

// The sections the list and tree show: ordinary sections, links into other projects and
// external sections.
SectionFilter listedSections() {
  SectionFilter f;
  f.clear();
  f.add(9, 12, 255, 0);
  f.add(9, 12, 255, 0);
  f.items[1].kind = kLinkKind;
  f.add(texttype::kExternalFile, state::kExternal, markbit::kOwnNumberAndTitle, 0);
  f.items[2].kind = kExternalKind;
  return f;
}

}  // namespace

// ---- The rules of the texts, images and divisions ----

int sectionStatusImage(int cls, bool inUse, const SectionEntry& e, std::string* word, bool removed, int language,
                       bool viewSaveOverSections) {
  // An image of 0 means the row is not shown: drawItemAttributes drops it. The words are
  // Windows-1252 bytes because displayRow converts them to UTF-8 later; a literal already in UTF-8
  // would be converted twice.
  const bool french = language != 0;
  const std::uint8_t mark = e.desc.marks;
  // Being in use outranks the marks, and among these the lowest bit wins: marks 0x06 in a section
  // not in use give 10.
  auto byMark = [&] {
    if (inUse) return 2;
    if (mark & 0x01) return 9;
    if (mark & 0x02) return 10;
    if (mark & 0x04) return 11;
    return 1;
  };
  int image = 0;
  const char* text = "";
  switch (cls) {
    case 0:
      image = inUse ? 2 : e.desc.type == texttype::kStructured ? 7 : 6;
      text = e.desc.type == texttype::kStructured ? (french ? "Balis\xE9" : "Structured")
                                                  : (french ? "Ma\xEEtre" : "Master");
      break;
    case 1:
      image = inUse ? 2 : 6;
      text = french ? "Import\xE9" : "Imported";
      break;
    case 2:
      image = inUse ? 2 : 8;
      text = french ? "Filtr\xE9" : "Filtered";
      break;
    case 3:
      image = byMark();
      text = "Section";
      break;
    case 4:
      image = byMark();
      text = french ? "Revis\xE9" : "Edited";
      break;
    case 5:
      image = 3;
      text = french ? "Sauvegard\xE9" : "Saved";
      break;
    case 6:
      image = viewSaveOverSections ? 4 : 0;
      text = "INVALID";
      break;
    case state::kExternal:
      image = (mark & markbit::kOwnNumberAndTitle) ? ((mark & markbit::kExternalFile) ? 14
                                                      : (mark & markbit::kOptionB)    ? 13
                                                                                      : 12)
                                                   : 15;
      text = french ? "Externale" : "External";
      break;
    case 8:
      image = 16;
      text = "Division";
      break;
    case 9:
    case 10:
      image = cls == 9 ? 17 : 18;
      text = french ? "Projet" : "Project";
      break;
    case 12: image = 4; break;
    default: break;
  }
  // Removal replaces the word of whatever class was found; the image still follows the class.
  if (removed) text = french ? "Enlev\xE9" : "Removed";
  if (word) *word = text;
  return image;
}

// The order of the tests is the rule: a structured format wins over a given language, a given
// language over the kOther format, and the entry's own language decides last. A French section is
// F in either interface; one that is not French is E in the English interface and A in the French
// one.
std::string languageLetterOf(const SectionEntry& e, int textFormat, int language) {
  const bool french = language != 0;
  const char* otherLetter = french ? "A" : "E";
  if (textFormat == texttype::kStructured) return french ? "D" : "B";
  if (e.desc.languageGiven()) return e.desc.givenLanguageFrench() ? "F" : otherLetter;
  if (textFormat == texttype::kOther) return french ? "D" : "B";
  return e.isFrench() ? "F" : otherLetter;
}

// Issues run through years with different numbers of issues: 2 gives 1996-02, 3 gives 1997-01, 10
// gives 2004-01 and 13 gives 2004-04. From 14 on there are four a year, so 33 gives 2005 + 19 / 4
// = 2009 and 19 % 4 + 1 = 4, hence 2009-04.
std::string masterIssueLabel(int issue) {
  char out[16];
  if (issue < 1 || issue > 34) return "unknown";
  if (issue <= 2) {
    std::snprintf(out, sizeof out, "1996-%2.2d", issue);
  } else if (issue <= 10) {
    std::snprintf(out, sizeof out, "%d-01", 1994 + issue);
  } else if (issue <= 13) {
    std::snprintf(out, sizeof out, "2004-%2.2d", issue - 9);
  } else if (issue <= 33) {
    std::snprintf(out, sizeof out, "%d-%2.2d", 2005 + (issue - 14) / 4, (issue - 14) % 4 + 1);
  } else {
    return "2010-01";
  }
  return out;
}

// A number of five characters may begin with a division letter or a digit, one of six only with 0
// to 4; the rest must be digits. "03300" and "033000" both give 3. Any other length or character
// leaves value at -1 and ends as kUnknownDivision, so the result can index divisionCounts without
// a further test.
int divisionIndexOf(const SectionEntry& e) {
  if (e.isExternal()) return kExternalDivision;
  const std::string_view n = numberChars(e.desc);
  auto digitsFrom = [&](std::size_t first) {
    return std::all_of(n.begin() + static_cast<std::ptrdiff_t>(first), n.end(), isDigit);
  };
  int value = -1;
  if (n.size() == 5 && digitsFrom(1)) {
    const std::size_t letter = kDivisionLetters.find(n[0]);
    if (letter != std::string_view::npos) return kFirstLetterDivision + static_cast<int>(letter);
    if (isDigit(n[0])) value = (n[0] - '0') * 10 + (n[1] - '0');
  } else if (n.size() == 6 && n[0] >= '0' && n[0] <= '4' && digitsFrom(1)) {
    value = (n[0] - '0') * 10 + (n[1] - '0');
  }
  // From 49 up a number's value would fall on the places of the letters and of "EX".
  if (value < 0 || value >= kFirstLetterDivision) return kUnknownDivision;
  return value;
}

// Tested from the longest form down, so a larger result means a longer number and
// countListedSections can take the maximum over the list. The result 2 does not occur.
int numberFormOf(const SectionDescription& d) {
  if (d.hasSecondSuffix()) return 5;
  if (d.hasFirstSuffix()) return 4;
  if (d.number[5] != 0) return 3;
  return 1;
}

// The field is always ten characters, five for the number, one for the sixth and two for each
// suffix, so that texts built on it compare position by position. "03300" is padded with five
// blanks; with a sixth character 1 and a first suffix of 7 it becomes "0330017" and three blanks.
// A suffix above 99 keeps its first two digits.
std::string treeNumberField(const SectionDescription& d) {
  std::string out(numberChars(d).substr(0, 5));
  out.resize(5, ' ');
  if (d.number[5] == 0) return out + "     ";
  out += d.number[5];
  auto subNumber = [](std::uint8_t byte) {
    std::string digits = std::to_string(byte & ~SectionDescription::kSuffixPresent).substr(0, 2);
    digits.resize(2, ' ');
    return digits;
  };
  if (!d.hasFirstSuffix()) return out + "    ";
  out += subNumber(d.suffix1);
  out += d.hasSecondSuffix() ? subNumber(d.suffix2) : std::string("  ");
  return out;
}

std::string headingText(int divisionIndex) {
  std::string out;
  if (divisionIndex >= 0 && divisionIndex < kFirstLetterDivision) {
    out = formatted("%2.2d ", divisionIndex);
  } else if (divisionIndex >= kFirstLetterDivision && divisionIndex < kExternalDivision) {
    out = std::string(1, kDivisionLetters[static_cast<std::size_t>(divisionIndex - kFirstLetterDivision)]) + "  ";
  } else if (divisionIndex == kExternalDivision) {
    out = "EX ";
  } else {
    out = "?? ";
  }
  // Byte 0x95 is a bullet in Windows-1252 but a letter in code page 437, which is why displayRow
  // treats a heading's section text differently from a section's number.
  return out + std::string(8, '\x95');
}

ListSinkRow displayRow(const ListRow& row, bool heading) {
  ListSinkRow out;
  for (int c = 0; c < kListColumns; ++c) {
    const std::string& text = row.texts[static_cast<std::size_t>(c)];
    const bool oem = (c == kSectionColumn && !heading) || c == kHeaderDateColumn;
    out.texts[static_cast<std::size_t>(c)] = oem ? codepage::cp437ToUtf8(text) : codepage::cp1252ToUtf8(text);
  }
  out.image = row.image;
  out.overlay = row.overlay;
  out.indent = row.indent;
  out.selected = row.selected;
  return out;
}

// ---- PFileViewers ----

PFileViewers::PFileViewers(const ListServices& services, ListSink* list, TreeSink* tree)
    : store_(services.store),
      prefs_(services.preferences),
      notices_(services.notices),
      titles_(services.titles),
      userOnComputer_(services.userOnComputer),
      list_(list),
      tree_(tree) {
  treeIcons.loadTreeIcons();
  treeStateIcons.loadTwoIcons();
  projectIcons.loadProjectIcons();
  projectIcons.afterProjectIcons();
  treeKeys.reserve(40);
  treeItems.reserve(40);
  listKeys.reserve(40);
  interfaceLanguage = prefs_->interfaceLanguage != 0 ? 1 : 0;
  // The order comes from the registry: anything but a permutation of the eight columns
  // would hide a column or show one twice.
  std::array<int, kListColumns> order{};
  std::copy_n(prefs_->FileListColumnOrderIndices.begin(), kListColumns, order.begin());
  if (!isColumnOrder(order)) std::iota(order.begin(), order.end(), 0);
  columnOrder = order;
  // The order as loaded is kept beside the working one, so that the destructor writes to the
  // preferences only after a real change. An order rejected above is therefore not overwritten
  // unless the columns are moved.
  loadedColumnOrder = order;
  listSortContext = {this, list_, 0};
  treeSortContext = {this, tree_};
}

PFileViewers::~PFileViewers() {
  if (columnOrder != loadedColumnOrder && isColumnOrder(columnOrder))
    std::copy(columnOrder.begin(), columnOrder.end(), prefs_->FileListColumnOrderIndices.begin());
}

bool PFileViewers::slotInUse() const {
  // Slots count from 1. The range is tested before the store is asked, and a true answer also
  // means that the division table exists, which rebuildViewers relies on.
  return slot >= 1 && slot <= ZEQPIO::kSlots && store_->checkSlot(slot) == 0 && store_->slot(slot).divisions;
}

int PFileViewers::projectLanguage() const {
  if (!slotInUse() || !store_->slot(slot).header) return 0;
  return store_->slot(slot).header->language;
}

// The slot less one goes into the top four bits and the position into the lower twelve: slot 3
// with position 0x025 gives 0x2025.
SectionHandle PFileViewers::handleAt(std::uint16_t position) const {
  return SectionHandle(static_cast<std::uint16_t>(((slot - 1) << 12) | (position & 0x0FFF)));
}

// Removed means retired with nothing in its place; a retired section with either successor is an
// older version. Section numbers count from 1, the side table's arrays from 0.
bool PFileViewers::isRemoved(SectionHandle h) const {
  const SectionEntry* e = store_->getSectionRecord(h);
  if (!e || !e->isRetired()) return false;
  const DivisionSideTable& side = store_->sideTable(h);
  const auto i = static_cast<std::size_t>(h.section() - 1);
  return side.firstSuccessor[i] == 0 && side.secondSuccessor[i] == 0;
}

void PFileViewers::clearSelectionRecord() {
  selectedImage = 0;
  sectionAvailable = 0;
  notRetired = 0;
  twinCount = 0;
  selectedDivision = 0;
}

std::string PFileViewers::languageLetter(SectionHandle h, int textFormat) const {
  const SectionEntry* e = store_->getSectionRecord(h);
  return e ? languageLetterOf(*e, textFormat, interfaceLanguage)
           : languageLetterOf(SectionEntry{}, textFormat, interfaceLanguage);
}

int PFileViewers::rowOfSection(SectionHandle h) const {
  // Answers from the table that pushList fills, without a search through the rows. Sections of
  // another slot, and those that got no row in the last refresh, give -1.
  if (h.isNone() || h.slot() != slot || h.position() >= firstRowOf_.size()) return -1;
  return firstRowOf_[h.position()];
}

int PFileViewers::imageOfSection(SectionHandle h) const {
  const int row = rowOfSection(h);
  return hasRow(row) ? listRow(row).image : -1;
}

void PFileViewers::setRowImage(int row, int image) {
  // row is a place on the screen and rowData turns it into the index in rows_. Both copies are
  // changed, since imageOfSection reads the stored one.
  rows_[static_cast<std::size_t>(rowData(row))].image = image;
  if (list_) list_->setRowImage(row, image);
}

// ---- Refresh ----

int PFileViewers::refreshViewers(int keepScroll, int sortColumn) {
  if (sortColumn == 99 || sortColumn < 0 || sortColumn >= kListColumns) sortColumn = 0;
  listSortContext.sortColumn = sortColumn;
  divisionCounts.fill(0);
  // Headings belong to the default order alone, so any other sort column turns the grouping off.
  // With a window, its own setting overrides the preference.
  listByDivision = 0;
  if (sortColumn == 0) {
    listByDivision = frame_ && frame_->hasWindow() ? (frame_->projectSetting(1) != 0 ? 1 : 0)
                                                   : (prefs_->ViewSectionListByDivision != 0 ? 1 : 0);
  }

  int scrollOffset = 0;
  if (list_) {
    // The position has to be read before the rows are deleted; it is kept as an offset, rows times
    // row height, and applied by pushList once the new rows are in.
    if (keepScroll && list_->rowCount() >= 2 && list_->topIndex() > 0 && list_->rowsPerPage() >= 2)
      scrollOffset = list_->topIndex() * list_->rowHeight();
    list_->deleteAllRows();
  }
  listKeys.clear();
  rows_.clear();
  shown_.clear();
  firstRowOf_.assign(static_cast<std::size_t>(kMaxDivisions * kSectionsPerDivision), -1);
  if (tree_) tree_->deleteAllItems();
  treeKeys.clear();
  treeItems.clear();
  nodes_.clear();
  groups_.clear();
  hasRoot_ = false;
  rootItem_ = 0;

  if (slotInUse()) {
    if (listByDivision) {
      divisionCounts.fill(0);
      if (titles_) titles_->load(static_cast<std::uint8_t>(projectLanguage()));
    }
    rebuildViewers(selectedSection);
  }
  pushTree();
  pushList(scrollOffset);
  return list_ ? 1 : 0;
}

// With the project as root, the title is the root's text. Otherwise the root is the current
// section, and only if it is loaded, in this slot and structured; failing that hasRoot_ stays
// false and pushTree inserts nothing.
void PFileViewers::insertRootItem() {
  if (!tree_) return;
  const ProjectSlot& s = store_->slot(slot);
  if (prefs_->treeShowsProjectRoot) {
    root_.text = codepage::cp437ToUtf8(s.header ? s.header->title.view() : std::string_view{});
  } else {
    const SectionEntry* e = store_->isLoadedSectionHandle(currentSection) && currentSection.slot() == slot
                                ? store_->getSectionRecord(currentSection)
                                : nullptr;
    if (!e || e->desc.type != texttype::kStructured) return;
    root_.text = codepage::cp437ToUtf8(section_number::formatNumber(e->desc));
  }
  root_.image = kRootImage;
  root_.selectedImage = kRootSelectedImage;
  root_.bold = true;
  root_.expanded = true;
  root_.data = -1;
  hasRoot_ = true;
}

// Adds a node in memory only; the control gets it in pushTree. h must have a record, as it is
// dereferenced untested, and a parent of -1 makes the node a group.
int PFileViewers::insertTreeItem(SectionHandle h, int parent, bool group) {
  const SectionEntry& e = *store_->getSectionRecord(h);
  TreeNode node;
  node.parent = parent;
  node.key = RowKey::forSection(store_->getSectionParentCode(h), store_->getSectionBaseCode(h), h,
                                e.isExternal() ? RowKey::kExternalMarker : RowKey::kSectionMarker, 0)
                 .pack();
  const int index = static_cast<int>(nodes_.size());
  node.item.data = index;
  if (group) {
    const std::string letter = languageLetter(h, e.desc.type);
    std::string text = codepage::cp437ToUtf8(section_number::formatNumber(e.desc)) + "(" + letter + ")";
    if (!isStructuredLetter(letter))
      text += " - " + codepage::cp1252ToUtf8(e.desc.title.view());
    else
      text += interfaceLanguage == 0 ? " - [Structured]" : " - [Balis\xC3\xA9]";
    node.item.text = std::move(text);
    node.item.image = kRootImage;
    node.item.selectedImage = kRootSelectedImage;
  } else {
    const bool inUse = store_->getLoadedSectionText(h) != nullptr;
    const int image = sectionStatusImage(e.desc.state, inUse, e, nullptr, false, interfaceLanguage,
                                         prefs_->ViewSaveOverSections != 0);
    std::string text = std::string(e.desc.lastEdited().date()) + " " + std::string(e.desc.lastEdited().time());
    if (image == kFilteredImage) {
      const std::uint8_t mask = e.desc.flagMaskByte();
      const std::uint8_t values = e.desc.flagValuesByte();
      constexpr std::uint8_t kEither = descflag::kPublic | descflag::kPrivate;
      if ((mask & kEither) != 0 && (values & kEither) == 0)
        text += ": no filtering";
      else if (!(mask & descflag::kPublic) || (values & descflag::kPublic))
        text += ": PUBLIC Filtering";
      else
        text += ": PRIVATE Filtering";
    } else {
      text += ": " + codepage::cp437ToUtf8(userOnComputer_ ? userOnComputer_() : std::string());
    }
    if (store_->followSectionLink(h, prefs_->ViewSaveOverSections == 0, nullptr, false) == 0) text += " [Not Compared]";
    node.item.text = std::move(text);
    node.item.image = image;
    node.item.selectedImage = kRootSelectedImage;
    node.item.expanded = true;
    // A version sorts by the date of its last edit. A group gets its order text from
    // rebuildViewers, which also uses it as the key in groups_.
    node.order = treeDateText(e.desc.lastEdited().date(), e.desc.lastEdited().time());
  }
  // Appending can move the whole array, so the parent is reached by its index afterwards and not
  // by a reference taken earlier.
  nodes_.push_back(std::move(node));
  if (parent >= 0) nodes_[static_cast<std::size_t>(parent)].children.push_back(index);
  return index;
}

// Numbers the listed sections 1, 2, 3 and so on in their link words and counts the sections of
// each division for the headings. Ten sections in three divisions give a total of 13 and
// sectionRows of 10; without grouping the total is 10 and sectionRows 0. divisionCounts is only
// added to, so refreshViewers has to clear it first.
void PFileViewers::countListedSections(int& total, int* sectionRows, int& outNumberForm, const SectionFilter& filter,
                                       bool skipRetired, bool hideStructured, int& hiddenCount) {
  total = 0;
  if (sectionRows) *sectionRows = 0;
  outNumberForm = 0;
  hiddenCount = 0;
  if (!slotInUse()) return;
  store_->clearSectionLinkWords(slot);
  int sequence = 0;
  int distinct = 0;
  for (SectionHandle h = store_->findFirstSection(slot, skipRetired, filter); !h.isNone() && h.slot() == slot;
       h = store_->findNextSection(h, skipRetired, filter)) {
    const SectionEntry* e = store_->getSectionRecord(h);
    if (!e) continue;
    if (hideStructured && e->desc.type == texttype::kStructured) {
      ++hiddenCount;
      continue;
    }
    if (e->desc.state == state::kSuperseded && !prefs_->ViewSaveOverSections) continue;
    store_->setSectionLinkWord(h, static_cast<std::uint16_t>(++sequence));
    // A retired section has its sequence number by now but counts for neither the number form nor
    // its division, so a division with retired sections alone gets no heading.
    if (e->isRetired()) continue;
    outNumberForm = std::max(outNumberForm, numberFormOf(e->desc));
    if (sectionRows && listByDivision) {
      if (divisionCounts[static_cast<std::size_t>(divisionIndexOf(*e))]++ == 0) ++distinct;
    }
  }
  total = sequence + distinct;
  if (sectionRows) *sectionRows = distinct > 0 ? sequence : 0;
}

void PFileViewers::rebuildViewers(SectionHandle selected) {
  const SystemPreferences& p = *prefs_;
  DivisionTable& table = *store_->slot(slot).divisions;
  const int divisions = std::min<int>(table.count, kMaxDivisions);

  // All divisions but the last count as full: with 13 of them this is twelve times
  // kSectionsPerDivision plus the count of the thirteenth.
  if (frame_ && frame_->hasListForm() && divisions > kCapacityThreshold)
    frame_->setCapacityText((divisions - 1) * kSectionsPerDivision + table.record(divisions).count);

  insertRootItem();

  const SectionFilter filter = listedSections();
  const bool hideStructured = frame_ && frame_->projectSetting(2) == 0;
  const bool skipRetired = p.ViewRetiredSections == 0;
  int total = 0, sectionRows = 0, form = 0, hidden = 0;
  // Has to come before the rows are built: it gives the number form that picks the title catalog
  // and the column widths, and the division counts that decide which headings are added at the
  // end.
  countListedSections(total, &sectionRows, form, filter, skipRetired, hideStructured, hidden);
  if (titles_) titles_->setCurrentCatalog(form == 1 ? 0 : 1);
  if (form != numberForm) {
    numberForm = form;
    if (frame_ && frame_->hasWindow() && frame_->hasListPane()) frame_->reapplyColumnWidths();
  }

  const bool treeItemsShown = p.treeShowsProjectRoot && tree_;
  // The rows of the group sections, found once every row is in: a group (the newest
  // version of a chain) usually comes after its older versions.
  std::vector<std::pair<std::size_t, std::uint16_t>> groupOfRow;
  std::map<std::uint16_t, int> rowOfPosition;
  for (SectionHandle h = store_->findFirstSection(slot, skipRetired, filter); !h.isNone() && h.slot() == slot;
       h = store_->findNextSection(h, skipRetired, filter)) {
    const SectionEntry* e = store_->getSectionRecord(h);
    if (!e) continue;
    const std::uint16_t base = store_->getSectionBaseCode(h);
    const std::uint16_t parent = store_->getSectionParentCode(h);
    const int cls = e->desc.state;
    std::uint8_t marker = RowKey::kSectionMarker;
    if (cls == state::kExternal)
      marker = listByDivision ? RowKey::kExternalByDivisionMarker : RowKey::kExternalMarker;
    else if (listByDivision && divisionIndexOf(*e) == kUnknownDivision)
      marker = RowKey::kUnknownByDivisionMarker;
    // A section is grouped under its base section if that one is loaded and within its division's
    // count; otherwise, and for structured sections, it is its own group.
    SectionHandle group = h;
    if (base != kUnassigned && e->desc.type != texttype::kStructured) {
      const SectionHandle b = handleAt(base);
      if (store_->isLoadedSectionHandle(b) && b.section() <= table.record(b.division()).count) group = b;
    }
    if (hideStructured && e->desc.type == texttype::kStructured) continue;

    if (treeItemsShown && (cls != state::kSuperseded || p.ViewSaveOverSections) &&
        e->desc.type != texttype::kExternalFile && (!isRemoved(group) || p.ViewRemovedSections)) {
      const SectionEntry& g = *store_->getSectionRecord(group);
      const std::string letter = languageLetter(h, e->desc.type);
      // The number comes from the group but the letter from the section itself, so versions with
      // different letters fall into different groups. Number 03300, letter E and base 12 give
      // "03300     E0012|"; the zeros make byte order agree with the order of the positions.
      const std::string groupText = treeNumberField(g.desc) + letter + formatted("%4.4d", base) + "|";
      auto found = groups_.find(groupText);
      int groupIndex = 0;
      if (found == groups_.end()) {
        groupIndex = insertTreeItem(group, -1, true);
        nodes_[static_cast<std::size_t>(groupIndex)].order = groupText;
        groups_.emplace(groupText, groupIndex);
      } else {
        groupIndex = found->second;
      }
      // A structured master is its group: no version of its own below it, in either
      // interface language.
      if (!isStructuredLetter(letter)) insertTreeItem(h, groupIndex, false);
    }

    if (list_) {
      // Taken before drawItemAttributes, which appends the row. A key is added only when a row
      // was, which keeps listKeys and rows_ in step.
      const int data = static_cast<int>(rows_.size());
      if (drawItemAttributes(h, section_number::formatNumber(e->desc), h == selected)) {
        listKeys.push_back(RowKey::forSection(parent, base, h, marker, 0).pack());
        rowOfPosition[h.position()] = data;
        if (base != kUnassigned) groupOfRow.emplace_back(static_cast<std::size_t>(data), group.position());
      }
    }
  }
  // Second pass: each key is pointed at its group's row, whose data value may be higher than the
  // row's own. The reference is that value plus one, so a group at 4 is stored as 5. If the group
  // got no row, the key stays as it was built.
  for (const auto& [data, position] : groupOfRow) {
    auto found = rowOfPosition.find(position);
    if (found == rowOfPosition.end()) continue;
    RowKey k = RowKey::unpack(listKeys[data]);
    k.rowReference = static_cast<std::uint16_t>(found->second + 1);
    listKeys[data] = k.pack();
  }

  if (list_ && listByDivision) {
    for (int i = 0; i < kDivisionIndexes; ++i) {
      // Headings are appended after all sections, and the sort in pushList moves them to the front
      // of their divisions. Each one refers to its own row, again as data value plus one.
      if (divisionCounts[static_cast<std::size_t>(i)] < 1) continue;
      const int data = static_cast<int>(rows_.size());
      if (drawItemAttributes(SectionHandle::none(), headingText(i), false))
        listKeys.push_back(RowKey::forHeading(i, static_cast<std::uint16_t>(data + 1)).pack());
    }
  }

  if (frame_) {
    frame_->setProjectSetting(3, hidden);
    frame_->showCountText(hidden > kMostHiddenShown ? std::string("****") : std::to_string(hidden));
  }
}

// Appends one row to rows_ and returns 1, or returns 0 and adds nothing when the record is missing
// or the image is 0. The control is not touched here. A handle of none makes a heading, built on
// an empty entry of class 8.
int PFileViewers::drawItemAttributes(SectionHandle h, const std::string& numberText, bool selected) {
  const bool heading = h.isNone();
  SectionEntry e;
  bool inUse = false, retired = false, removed = false;
  int cls = 0;
  if (heading) {
    e.desc.type = texttype::kOther;
    e.desc.state = 8;
    cls = 8;
  } else {
    const SectionEntry* stored = store_->getSectionRecord(h);
    if (!stored) return 0;
    e = *stored;
    inUse = store_->getLoadedSectionText(h) != nullptr;
    retired = e.isRetired();
    removed = isRemoved(h);
    cls = e.desc.state;
    // A link that is neither in use nor retired shows the state of its project instead of its own:
    // 9 when a slot is found for it, 10 when none is.
    if (e.desc.kind == kLinkKind && !inUse && !retired) cls = store_->getLinkedProjectSlot(h) != kNoLinkedSlot ? 9 : 10;
  }
  std::string word;
  const int image =
      sectionStatusImage(cls, inUse, e, &word, removed, interfaceLanguage, prefs_->ViewSaveOverSections != 0);
  if (image == 0) return 0;

  ListRow r;
  r.texts[kSectionColumn] = numberText;
  const int format = e.desc.type;
  if (!heading) r.texts[kLanguageColumn] = languageLetterOf(e, format, interfaceLanguage);
  const int issue = e.desc.issue();
  r.texts[kHistoryColumn] =
      issue != 0 && (format == texttype::kStructured || cls == 0) ? masterIssueLabel(issue) : word;
  if (e.desc.userNumber() != 0) {
    if (prefs_->ShowUserNameOverUserNumber) {
      char out[16];
      std::snprintf(out, sizeof out, "%8s", "UserName");
      r.texts[kUserColumn] = out;
    } else {
      r.texts[kUserColumn] = formatted("%4.4d", e.desc.userNumber());
    }
  }
  if (!e.desc.lastEdited().date().empty())
    r.texts[kEditedColumn] = std::string(e.desc.lastEdited().date()) + "  " + std::string(e.desc.lastEdited().time());
  const int pages = e.desc.pageCount;
  // Headings and external files leave a page count of 0 blank, other sections show the 0, and
  // structured sections show no count at all.
  if (format == texttype::kExternalFile || (format == texttype::kOther && cls == 8)) {
    if (pages != 0) r.texts[kPagesColumn] = std::to_string(pages);
  } else if (format != texttype::kStructured) {
    r.texts[kPagesColumn] = std::to_string(pages);
  }
  r.texts[kHeaderDateColumn] = std::string(e.desc.headerDate());
  if (heading) {
    // The division's title by its two characters; every letter division is titled as "PB".
    if (titles_ && numberText.rfind("EX ", 0) != 0 && numberText.size() >= 2) {
      const std::string number =
          kDivisionLetters.find(numberText[0]) != std::string_view::npos ? std::string("PB") : numberText.substr(0, 2);
      r.texts[kTitleColumn] = titles_->upperTitleOf(number);
    }
  } else {
    r.texts[kTitleColumn] = std::string(e.desc.title.view());
  }
  r.image = image;
  r.overlay = e.desc.overlay() != 0;
  // The two steps add up: a retired section in a list by division stands two levels in.
  r.indent = (retired ? 1 : 0) + (!heading && listByDivision ? 1 : 0);
  r.selected = selected;
  rows_.push_back(std::move(r));
  return 1;
}

// Sorts data values, then inserts the rows in their final order, so the control itself never has
// to sort. The comparators look up both spans by data value, so rows_ and listKeys must have equal
// length here.
void PFileViewers::pushList(int scrollOffset) {
  if (!list_) return;
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  sortListRows(order, ListOrderContext{rows_, listKeys, listSortContext.sortColumn});
  for (int data : order) {
    const ListRow& row = rows_[static_cast<std::size_t>(data)];
    const RowKey key = RowKey::unpack(listKeys[static_cast<std::size_t>(data)]);
    ListSinkRow shown = displayRow(row, key.isHeading());
    shown.data = data;
    if (!list_->insertRow(rowCount(), shown)) {
      char text[96];
      std::snprintf(text, sizeof text, "PFileViewers::drawItemAttributes - Error setting codenum into item %d.",
                    data + 1);
      notices_->warning(text, {}, NoticeIcon::Warning);
      continue;
    }
    // A heading has no section to register, and for a section with several rows the test keeps the
    // first.
    if (!key.isHeading() && firstRowOf_[key.sectionPosition] < 0) firstRowOf_[key.sectionPosition] = rowCount();
    shown_.push_back(data);
  }
  if (scrollOffset > 0) list_->scrollBy(scrollOffset);
}

void PFileViewers::pushTree() {
  // Both arrays are indexed like nodes_, not in display order, and are sized even if nothing is
  // inserted. An item id of 0 marks a node that is not in the control.
  treeKeys.assign(nodes_.size(), 0);
  treeItems.assign(nodes_.size(), 0);
  for (std::size_t i = 0; i < nodes_.size(); ++i) treeKeys[i] = nodes_[i].key;
  if (!tree_ || !hasRoot_) return;
  rootItem_ = tree_->insertItem(0, root_);
  std::vector<int> groups;
  for (std::size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].parent < 0) groups.push_back(static_cast<int>(i));
  auto orderOf = [&](int i) -> const std::string& { return nodes_[static_cast<std::size_t>(i)].order; };
  std::stable_sort(groups.begin(), groups.end(),
                   [&](int a, int b) { return compareTreeGroupText(orderOf(a), orderOf(b)) < 0; });
  for (int g : groups) {
    TreeNode& group = nodes_[static_cast<std::size_t>(g)];
    const TreeItemId id = tree_->insertItem(rootItem_, group.item);
    treeItems[static_cast<std::size_t>(g)] = id;
    // Without its group item the versions have no parent to go under, so they keep the id 0.
    if (id == 0) continue;
    std::vector<int> children = group.children;
    std::stable_sort(children.begin(), children.end(),
                     [&](int a, int b) { return compareTreeDatesDescending(orderOf(a), orderOf(b)) < 0; });
    for (int c : children)
      treeItems[static_cast<std::size_t>(c)] = tree_->insertItem(id, nodes_[static_cast<std::size_t>(c)].item);
  }
}

// ---- Selection ----

void PFileViewers::selectListItem(SectionHandle h) {
  // Each section row is set on or off, so the earlier selection is cleared in the same pass. Rows
  // are compared by position alone, so h must belong to the slot shown. The section is remembered
  // even when the list is empty, and the next refresh marks its row as selected.
  if (!h.isNone() && list_ && rowCount() > 0) {
    for (int row = 0; row < rowCount(); ++row) {
      const RowKey k = rowKey(row);
      if (k.isHeading()) continue;
      const bool on = k.sectionPosition == h.position();
      list_->setRowSelected(row, on);
      list_->setRowFocused(row, on);
    }
  }
  selectedSection = h;
}

void PFileViewers::selectTreeItem(SectionHandle h) {
  if (h.isNone() || !tree_) return;
  for (std::size_t i = 0; i < treeItems.size(); ++i) {
    const TreeItemId id = treeItems[i];
    if (id == 0) continue;
    if (RowKey::unpack(treeKeys[i]).handleIn(slot) != h) continue;
    // A group stands for its section only while it has no versions below it.
    if (nodes_[i].parent < 0 && tree_->hasChildren(id)) continue;
    // Raised around the two calls so that code they set off can tell this selection from one made
    // by the user, and lowered again before returning.
    treeSyncInProgress = 1;
    tree_->ensureVisible(id);
    tree_->selectItem(id);
    treeSyncInProgress = 0;
    return;
  }
}

}  // namespace zeq::ui
