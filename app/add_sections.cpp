#include "app/add_sections.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/project_list_view.hpp"
#include "app/transaction_mark.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "store/folder_layout.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_document.hpp"
#include "store/project_store.hpp"
#include "store/section_filter.hpp"
#include "store/transactions.hpp"

namespace zeq::ui {

namespace {

constexpr std::size_t kDateTextLength = 15;
constexpr std::size_t kBaseNameOffset = 0;  // of the description's bytes from 160 on
constexpr std::size_t kBaseNameLength = 47;
constexpr int kHeaderLayoutNumber = 1;
constexpr int kEditorRunMode = 0;
constexpr int kProjectLanguageChoice = 2;
constexpr std::uint8_t kSubNumberPresent = 0x80;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Character i of the text, or 0 past its end.
char at(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

// Up to two digits from position i, as a present sub-number; nullopt when no digit is there.
std::optional<std::uint8_t> subNumberAt(std::string_view text, std::size_t i) {
  if (!isDigit(at(text, i))) return std::nullopt;
  unsigned value = static_cast<unsigned>(at(text, i) - '0');
  if (isDigit(at(text, i + 1))) value = value * 10 + static_cast<unsigned>(at(text, i + 1) - '0');
  return static_cast<std::uint8_t>(kSubNumberPresent | value);
}

bool plainForm(std::string_view t) {
  if (t.size() < 6) return false;
  for (std::size_t i = 0; i < 6; ++i)
    if (!isDigit(t[i])) return false;
  // Six digits followed by more digits are no six-digit number.
  return !isDigit(at(t, 6));
}

bool spacedForm(std::string_view t) {
  if (t.size() < 8) return false;
  for (std::size_t pair = 0; pair < 3; ++pair) {
    if (!isDigit(t[3 * pair]) || !isDigit(t[3 * pair + 1])) return false;
    if (pair < 2 && isDigit(t[3 * pair + 2])) return false;
  }
  return !isDigit(at(t, 8));
}

std::string fileBaseName(const std::string& path) {
  std::string name = files::fileNameOf(path);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The file's name and number as the messages show them.
std::string shown(const std::string& path) { return codepage::hostToUtf8(path); }

std::string formatted(const char* pattern, const std::string& text, int code) {
  const int n = std::snprintf(nullptr, 0, pattern, text.c_str(), code);
  std::string out(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern, text.c_str(), code);
  out.resize(static_cast<std::size_t>(std::max(n, 0)));
  return out;
}

void warn(const AddSectionServices& s, const std::string& text) { s.notices->warning(text, {}, NoticeIcon::Warning); }

// The layout the header reader fitted to the parsed header: built-in layout 1 with the
// parsed header's line count and width and its items' rectangles.
HeaderLayout foundLayout(const HDRUtils& h) {
  HeaderLayout layout;
  layout.clearItems();
  layout.selectLayout(kHeaderLayoutNumber);
  layout.lines = static_cast<std::uint8_t>(std::clamp(h.parsedLineCount, 0, HeaderLayout::kMaxLines));
  layout.columns = static_cast<std::uint8_t>(std::clamp(h.parsedWidth, 0, HeaderLayout::kMaxColumns));
  for (int i = 0; i < layout.items && i < HeaderLayout::kMaxItems; ++i) {
    layout.item[static_cast<std::size_t>(i)].takePlaceOf(h.itemTable[static_cast<std::size_t>(i)]);
  }
  return layout;
}

}  // namespace

std::int32_t sectionClassOf(std::string_view path) {
  const bool master = file_extensions::hasExtension(path, file_extensions::kNativeSection) ||
                      file_extensions::hasExtension(path, file_extensions::kStructuredSection);
  return master ? state::kFromMaster : state::kFromDocument;
}

void setNumberFromHeaderText(SectionDescription& d, std::string_view text) {
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t end = 0;
  if (plainForm(text)) {
    section_number::parseNumber(d, text.substr(0, 6));
    end = 6;
  } else if (spacedForm(text)) {
    section_number::parseNumber(d, text.substr(0, 8));
    end = 8;
  } else {
    // Neither form (and every text under six characters): what the store keeps of an old
    // number, its first five characters.
    section_number::setShortNumber(d, text);
    return;
  }
  d.suffix1 = 0;
  d.suffix2 = 0;
  // A character behind the number (the point) brings the first sub-number.
  if (end >= text.size()) return;
  if (auto first = subNumberAt(text, end + 1)) d.suffix1 = *first;
  // The second is read only where the spaced form keeps it: behind a first sub-number of
  // two digits and a point, at characters 13-14.
  if (end == 8 && isDigit(at(text, 9)) && isDigit(at(text, 10)) && at(text, 11) == '.')
    if (auto second = subNumberAt(text, 12)) d.suffix2 = *second;
}

int autoSaveSection(const AddSectionServices& s, SectionHandle h, const std::string& description) {
  ZEQPIO& store = *s.store;
  if (store.checkSlot(h.slot()) != 0 || !store.slot(h.slot()).autoSave) return 0;
  const int rc = store.commitSection(h, SectionHandle::none());
  if (rc != 0) warn(s, formatted("ZEQPView: Error auto-saving '%s', rc=%d.", description, rc));
  return rc;
}

int warnWhenNearlyFull(const AddSectionServices& s, int slot) {
  ZEQPIO& store = *s.store;
  if (store.checkSlot(slot) != 0) return 0;
  const DivisionTable& t = *store.slot(slot).divisions;
  std::uint16_t count = 0;
  for (int d = 1; d <= t.count; ++d) count = static_cast<std::uint16_t>(count + t.records[d - 1]->count);
  if (count > kCapacityWarningAbove) s.notices->information(kCapacityWarningString, {std::to_string(count)});
  return count;
}

int addMasterFileToProject(const AddSectionServices& s, int slot, const std::string& path, int keepLayout,
                           std::optional<std::string_view> buffer, AddedSection* added) {
  ZEQPIO& store = *s.store;
  if (added) *added = AddedSection{};

  if (const int rc = store.checkSlot(slot); rc != 0) {
    warn(s, formatted("ZEQPView: Unable to add section '%s' to the project, rc=%d.", shown(path), rc));
    return rc;
  }
  // Nothing goes into a project that cannot be written; the store would only refuse the
  // first append.
  if (!store.isWritable(slot)) {
    warn(s, formatted("ZEQPView: The project is read-only: section '%s' was not added to it, rc=%d.", shown(path),
                      kProjectReadOnly));
    return kProjectReadOnly;
  }

  int result = 0;
  SectionHandle handle = SectionHandle::none();
  SectionDescription d;
  std::time_t modified{};
  const files::PathKind kind = files::pathKind(path);
  if (kind == files::PathKind::None || files::fileModificationTime(path, modified) != 0) {
    // A file gone between the choice and the addition is no section: said, not skipped.
    result = rc::kNoSuchFile;
  } else if (kind != files::PathKind::RegularFile) {
    // A folder, a FIFO or a device is never read as a section.
    result = rc::kOpenFailed;
  } else {
    d.kind = 0;
    d.state = sectionClassOf(path);
    d.source.setLocal(modified);

    HDRUtils h;
    h.headerLanguage = store.slot(slot).header->language != 0 ? 1 : 0;
    h.layoutNumber = kHeaderLayoutNumber;
    h.resetHeaderGrid();
    const int read = buffer ? h.loadHeader(nullptr, *buffer, formatkind::kOther) : h.loadHeaderFromFile(path);
    if (read == 0) {
      result = kHeaderNotDecoded;
    } else {
      const bool found = h.loaded != 0;
      if (found) {
        setNumberFromHeaderText(d, h.findSectionNumberText());
        d.numberText.assign(h.data.item(6), kDateTextLength);
        static const ANSI_OEM_Cnvrt convert;
        std::string title = h.data.item(3);
        for (char& c : title) c = convert.toAnsi(c);
        d.setTitle(title);
        // A converted document is native text, whatever its first bytes looked like.
        d.type = buffer ? formatkind::kNative : h.formatKind;
      } else {
        d.type = formatkind::kOther;
      }
      const std::string base = fileBaseName(path);
      std::memcpy(d.rest.data() + kBaseNameOffset, base.data(), std::min(base.size(), kBaseNameLength));

      if (buffer) {
        TransactionMark mark(store, *s.transactions, kAddDocumentTransaction);
        result = store.addSectionWithText(slot, d, *buffer, handle, &path, nullptr);
      } else {
        TransactionMark mark(store, *s.transactions, kAddMasterTransaction);
        result = store.addSectionRecord(slot, d, &path, handle, nullptr, nullptr);
      }
      // Only a parsed native header has a layout of its own to keep.
      if (result == 0 && !buffer && keepLayout == kCompareLayout && found && h.parsedLineCount > 0) {
        const HeaderLayout layout = foundLayout(h);
        SectionEntry& entry = *store.getSectionRecord(handle);
        if (!(entry.layout == layout)) {
          entry.layout = layout;
          store.markSectionChanged(handle);
        }
      }
    }
  }

  const bool stored = result == 0;
  if (stored) result = autoSaveSection(s, handle, "the new master");
  // A section the auto-save could not commit is in the project all the same.
  if (stored && added) {
    added->handle = handle;
    added->format = d.type;
  }
  if (result == 0) {
    warnWhenNearlyFull(s, slot);
    return 0;
  }
  if (result == rc::kDivisionsFull) s.notices->notice(kProjectFullString, {}, NoticeIcon::Warning);
  warn(s, formatted(result == kHeaderNotDecoded ? "ZEQPView: Unable to decode header for section '%s', rc=%d."
                                                : "ZEQPView: Unable to add section '%s' to the project, rc=%d.",
                    shown(path), result));
  return result;
}

int addMasterFileToProject(const AddSectionServices& s, CVantorqPView& view, const std::string& path, int keepLayout,
                           std::optional<std::string_view> buffer, AddedSection* added) {
  return addMasterFileToProject(s, view.slot(), path, keepLayout, buffer, added);
}

int addNewSection(const AddSectionServices& s, CVantorqPView& view, ProjectDocumentController& document,
                  const std::string& path, SectionEditorPort& editor) {
  const int slot = document.slot;
  if (const int rc = addMasterFileToProject(s, slot, path, kCompareLayout); rc != 0) return rc;

  if (view.filler) view.filler->slot = slot;
  view.formatListColumns(slot);
  if (view.filler) view.filler->refreshViewers(0, 0);

  // The file is the project: nothing of it is a change to save.
  ZEQPIO& store = *s.store;
  document.setModifiedFlag(false);
  ProjectSlot& p = store.slot(slot);
  p.headerDirty = 0;
  if (p.divisions->count > 0) p.divisions->side(1).clearChanged();

  SectionFilter filter;
  filter.clear();
  filter.add(9, 12, 255, 0);
  const SectionHandle first = store.findFirstSection(slot, true, filter);
  if (!first.isNone()) editor.openSectionForOperation(first, kEditorRunMode, kProjectLanguageChoice);
  return 0;
}

}  // namespace zeq::ui
