#include "app/section_commands/add_sections.hpp"
#include "app/workspace.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/section_commands/external_section_properties.hpp"
#include "app/project_window/project_list_view.hpp"
#include "dialogs/add_link_to_project.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/lines.hpp"
#include "platform/strings/string_bundle.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "store/folder_layout.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_document.hpp"
#include "store/project_store.hpp"
#include "store/section_filter.hpp"
#include "store/transactions.hpp"
#include "store/user_questions.hpp"

namespace zeq::ui {

namespace {

constexpr int kHeaderLayoutNumber = 1;
constexpr int kEditorRunMode = 0;
constexpr int kProjectLanguageChoice = 2;
// How many "_n" names the scratch save tries beside a file that is there already.
constexpr int kMaxOtherNames = 999;

// The file's name and number as the messages show them.
std::string shown(const std::string& path) { return codepage::hostToUtf8(path); }

std::string formatted(const char* pattern, const std::string& text, int code) {
  const int n = std::snprintf(nullptr, 0, pattern, text.c_str(), code);
  std::string out(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
  std::snprintf(out.data(), out.size(), pattern, text.c_str(), code);
  out.resize(static_cast<std::size_t>(std::max(n, 0)));
  return out;
}

void warn(Workspace& ws, const std::string& text) { ws.notices().warning(text, {}, NoticeIcon::Warning); }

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

int autoSaveSection(Workspace& ws, SectionHandle h, const std::string& description) {
  ZEQPIO& store = ws.store();
  if (store.checkSlot(h.slot()) != 0 || !store.slot(h.slot()).autoSave) return 0;
  // Named before the commit: a failed one may take the project out of the store.
  const std::string path = store.slot(h.slot()).path;
  const std::string number = codepage::cp437ToUtf8(store.formatSectionNumber(h));
  const int rc = store.commitSection(h, SectionHandle::none());
  if (rc != 0 && store.failedWriting(rc))
    warnWriteFailure(ws.notices(), write_msg::kAutoSaveSection, {"ZEQPView", number}, store.writeFailureFor(rc, path),
                     rc);
  else if (rc != 0)
    warn(ws, formatted("ZEQPView: Error auto-saving '%s', rc=%d.", description, rc));
  return rc;
}

int warnWhenNearlyFull(Workspace& ws, int slot) {
  ZEQPIO& store = ws.store();
  if (store.checkSlot(slot) != 0) return 0;
  const DivisionTable& t = *store.slot(slot).divisions;
  std::uint16_t count = 0;
  for (int d = 1; d <= t.count; ++d) count = static_cast<std::uint16_t>(count + t.records[d - 1]->count);
  if (count > kCapacityWarningAbove) ws.notices().information(kCapacityWarningString, {std::to_string(count)});
  return count;
}

int addMasterFileToProject(Workspace& ws, int slot, const std::string& path, int keepLayout,
                           std::optional<std::string_view> buffer, AddedSection* added) {
  ZEQPIO& store = ws.store();
  if (added) *added = AddedSection{};

  if (const int rc = store.checkSlot(slot); rc != 0) {
    warn(ws, formatted("ZEQPView: Unable to add section '%s' to the project, rc=%d.", shown(path), rc));
    return rc;
  }
  // Nothing goes into a project that cannot be written; the store would only refuse the
  // first append.
  if (!store.isWritable(slot)) {
    warn(ws, formatted("ZEQPView: The project is read-only: section '%s' was not added to it, rc=%d.", shown(path),
                       kProjectReadOnly));
    return kProjectReadOnly;
  }

  SectionHandle handle = SectionHandle::none();
  SectionDescription d;
  HDRUtils h;
  int result = describeMasterFile(path, store.slot(slot).header->language, buffer, h, d);
  if (result == 0) {
    const bool found = h.loaded != 0;
    if (buffer) {
      TransactionMark mark(store, ws.transactions(), kAddDocumentTransaction);
      result = store.addSectionWithText(slot, d, *buffer, handle, &path, nullptr);
    } else {
      TransactionMark mark(store, ws.transactions(), kAddMasterTransaction);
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

  const bool stored = result == 0;
  if (stored) result = autoSaveSection(ws, handle, "the new master");
  // A section the auto-save could not commit is in the project all the same.
  if (stored && added) {
    added->handle = handle;
    added->format = d.type;
  }
  if (result == 0) {
    warnWhenNearlyFull(ws, slot);
    return 0;
  }
  if (result == rc::kDivisionsFull) ws.notices().notice(kProjectFullString, {}, NoticeIcon::Warning);
  if (store.failedWriting(result)) {
    warnWriteFailure(ws.notices(), write_msg::kAddSection, {"ZEQPView", shown(path)},
                     store.writeFailureFor(result, store.slot(slot).path), result);
    return result;
  }
  warn(ws, formatted(result == kHeaderNotDecoded ? "ZEQPView: Unable to decode header for section '%s', rc=%d."
                                                 : "ZEQPView: Unable to add section '%s' to the project, rc=%d.",
                     shown(path), result));
  return result;
}

int addMasterFileToProject(Workspace& ws, CVantorqPView& view, const std::string& path, int keepLayout,
                           std::optional<std::string_view> buffer, AddedSection* added) {
  return addMasterFileToProject(ws, view.slot(), path, keepLayout, buffer, added);
}

int addNewSection(Workspace& ws, CVantorqPView& view, ProjectDocumentController& document, const std::string& path,
                  SectionEditorPort& editor) {
  const int slot = document.slot;
  if (const int rc = addMasterFileToProject(ws, slot, path, kCompareLayout); rc != 0) return rc;

  if (view.filler) view.filler->slot = slot;
  view.formatListColumns(slot);
  if (view.filler) view.filler->refreshViewers(0, 0);

  // The file is the project: nothing of it is a change to save.
  ZEQPIO& store = ws.store();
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

// ---- Before any addition ----

bool mayAddTo(Workspace& ws, int slot) {
  ZEQPIO& store = ws.store();
  if (const int rc = store.checkSlot(slot); rc != 0) {
    warn(ws, "ZEQPView: There is no project to add sections to, rc=" + std::to_string(rc) + ".");
    return false;
  }
  if (store.isWritable(slot)) return true;
  warn(ws, "ZEQPView: The project is read-only: no section can be added to it, rc=" + std::to_string(kProjectReadOnly) +
               ".");
  return false;
}

namespace {

// A new description with its three words.
SectionDescription describedAs(std::int32_t kind, std::int32_t type, std::int32_t cls) {
  SectionDescription d;
  d.kind = kind;
  d.type = type;
  d.state = cls;
  return d;
}

// The numbered text, with its arguments, for a question.
std::string bundleText(Workspace& ws, int id, const std::vector<std::string>& args) {
  return ws.strings() ? ws.strings()->format(id, args) : strings::StringBundle().format(id, args);
}

// The description of an external section from the record, appended to the project under
// transaction mark 7. In the file modes (without option B) the outside file gives the
// section its text, date, time and base name, and a second path in mark option 2 is kept
// with it.
int storeExternalSection(Workspace& ws, int slot, const ExternalSectionProperties& r, SectionHandle& h) {
  ZEQPIO& store = ws.store();
  SectionDescription d = describedAs(kExternalKind, texttype::kExternalFile, state::kExternal);
  applyExternalSectionProperties(d, r);
  const bool withFile = (r.mode == 2 || r.mode == 3) && !r.optionB;
  const std::string* path = nullptr;
  const std::string* data = nullptr;
  if (withFile) {
    std::time_t modified{};
    if (files::fileModificationTime(r.filePath, modified) == 0) d.source.setLocal(modified);
    setDescriptionBaseName(d, r.filePath);
    path = &r.filePath;
    if (r.markOption == 2) data = &r.secondPath;
  } else {
    d.source.setLocal(store.now());
  }
  TransactionMark mark(store, ws.transactions(), kAddExternalTransaction);
  return store.addSectionRecord(slot, d, path, h, data, nullptr);
}

// One stored external section auto-saved; a full project said. 0 or the code.
int addOneExternal(Workspace& ws, int slot, const ExternalSectionProperties& r, int& added) {
  SectionHandle h;
  int rc = storeExternalSection(ws, slot, r, h);
  if (rc == 0) {
    ++added;
    rc = autoSaveSection(ws, h, "the new external section");
  } else if (rc == rc::kDivisionsFull) {
    ws.notices().notice(kProjectFullString, {}, NoticeIcon::Warning);
  }
  return rc;
}

// The batch file's lines, each a section of its number, title and page count. A line
// without a separator is skipped and one without a page count added, each with its
// message; a bad number or page count stops the batch. A full project stops it too: no
// later line would fit either. 0, or the code that stopped it.
int addExternalBatch(Workspace& ws, int slot, const ExternalSectionProperties& record, int& added) {
  files::Lines lines;
  if (const int rc = files::readFileLines(record.batchFilePath, lines); rc != 0) {
    warn(ws, formatted("ZEQPView: Error reading file '%s' to the project, rc=%d.", shown(record.batchFilePath), rc));
    return rc;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = std::to_string(i + 1);
    const BatchLine b = readExternalBatchLine(lines[i]);
    switch (b.status) {
      case BatchLineStatus::noSeparator: ws.notices().information(kBatchNoSeparatorString, {line}); continue;
      case BatchLineStatus::badNumber:
        ws.notices().information(kBatchBadNumberString, {b.refused, line});
        return kBatchStopped;
      case BatchLineStatus::badPageCount:
        ws.notices().information(kBatchBadPageCountString, {b.refused, line});
        return kBatchStopped;
      case BatchLineStatus::noPageCount: ws.notices().information(kBatchNoPageCountString, {line}); break;
      case BatchLineStatus::added: break;
    }
    ExternalSectionProperties w(ws.store().now());
    w.numberText = b.number;
    w.titleText = b.title;
    w.pageCount = b.pageCount;
    if (const int rc = addOneExternal(ws, slot, w, added); rc != 0) return rc;
  }
  return 0;
}

// After additions: the capacity warning and one refresh of the list and tree.
void afterAdding(Workspace& ws, CVantorqPView& view, int slot) {
  warnWhenNearlyFull(ws, slot);
  if (view.filler) view.filler->refreshViewers(1, 0);
}

}  // namespace

// ---- External sections ----

int addExternalSections(Workspace& ws, CVantorqPView& view, SectionPropertyDialogs& dialogs) {
  if (!mayAddTo(ws, view.slot())) return kProjectReadOnly;
  ExternalSectionProperties record(ws.store().now());
  if (!dialogs.addExternalSection(record)) return 0;
  return addExternalSectionsFrom(ws, view, record);
}

int addExternalSectionsFrom(Workspace& ws, CVantorqPView& view, const ExternalSectionProperties& record) {
  if (record.mode == 0) return 0;
  const int slot = view.slot();
  if (!mayAddTo(ws, slot)) return kProjectReadOnly;
  int added = 0;
  int result = 0;
  std::string named;
  if (record.batch) {
    result = addExternalBatch(ws, slot, record, added);
    named = record.batchFilePath;
  } else {
    result = addOneExternal(ws, slot, record, added);
    if ((record.mode == 2 || record.mode == 3) && !record.optionB) named = record.filePath;
  }
  if (added > 0) afterAdding(ws, view, slot);
  if (result != 0 && ws.store().failedWriting(result))
    warnWriteFailure(ws.notices(), write_msg::kAddSection, {"ZEQPView", shown(named)},
                     ws.store().writeFailureFor(result, ws.store().slot(slot).path), result);
  else if (result != 0 && result != kHeaderNotDecoded)
    warn(ws, formatted("ZEQPView: Unable to add section '%s' to the project, rc=%d.", shown(named), result));
  return result;
}

// ---- Links to other projects ----

int linkToProject(Workspace& ws, CVantorqPView& view, SectionPropertyDialogs& dialogs) {
  const int slot = view.slot();
  if (!mayAddTo(ws, slot)) return kProjectReadOnly;
  LinkRecord record(ws.store().now());
  if (!dialogs.addLinkToProject(record, ws.store().slot(slot).path)) return 0;
  return addProjectLink(ws, view, record);
}

int addProjectLink(Workspace& ws, CVantorqPView& view, const LinkRecord& record) {
  if (record.linkType == 0) {
    ws.notices().warning("Project LinkType is Unknown!", {}, NoticeIcon::Information);
    return 0;
  }
  const int slot = view.slot();
  if (!mayAddTo(ws, slot)) return kProjectReadOnly;
  ZEQPIO& store = ws.store();
  SectionDescription d = describedAs(kLinkKind, texttype::kExternalSection, kLinkClass);
  applyLinkProperties(d, record);
  std::time_t modified{};
  if (files::pathKind(record.projectPath) == files::PathKind::RegularFile &&
      files::fileModificationTime(record.projectPath, modified) == 0)
    d.source.setLocal(modified);
  setDescriptionBaseName(d, record.projectPath);
  // The stored path is the link's text for both path kinds: the opening follows it.
  const std::string* file = record.linkType == 2 ? &record.projectPath : nullptr;
  SectionHandle h;
  int rc = 0;
  {
    TransactionMark mark(store, ws.transactions(), kAddExternalTransaction);
    rc = store.addSectionRecord(slot, d, file, h, &record.linkPath, nullptr);
  }
  const bool stored = rc == 0;
  if (stored)
    rc = autoSaveSection(ws, h, "the new external project link");
  else if (rc == rc::kDivisionsFull)
    ws.notices().notice(kProjectFullString, {}, NoticeIcon::Warning);
  if (stored) afterAdding(ws, view, slot);
  if (rc != 0 && store.failedWriting(rc))
    warnWriteFailure(ws.notices(), write_msg::kAddSection,
                     {"ZEQPView::OnProjectLinkToProject", shown(record.projectPath)},
                     store.writeFailureFor(rc, store.slot(slot).path), rc);
  else if (rc != 0 && rc != kHeaderNotDecoded)
    warn(ws, formatted("ZEQPView::OnProjectLinkToProject - Unable to add section '%s' to the project, rc=%d.",
                       shown(record.projectPath), rc));
  return rc;
}

// ---- The scratch project ----

namespace {

// The scratch project holds nothing to save: document, header and first division clean.
void markScratchClean(ZEQPIO& store, int slot, ProjectDocumentController& document) {
  document.setModifiedFlag(false);
  ProjectSlot& p = store.slot(slot);
  p.headerDirty = 0;
  if (p.divisions->count > 0) p.divisions->side(1).clearChanged();
}

std::string stemOf(const std::string& path) {
  std::string name = files::fileNameOf(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// The section exported into `folder` under the name the store chooses. A file of that
// name already there is replaced only when the user says so, and then by renaming the
// new file over it; else the text goes under the first free "_n" name, which is said.
int exportBeside(Workspace& ws, SectionHandle h, const std::string& folder, std::string& written) {
  ZEQPIO& store = ws.store();
  std::string name;
  int rc = store.exportSectionToFile(h, name, folder, nullptr, false, nullptr);
  if (rc != rc::kAlreadyExists) {
    written = name;
    return rc;
  }
  const std::string existing = name;
  const bool replace =
      ws.questions() &&
      ws.questions()->yesNo(bundleText(ws, kReplaceExistingString, {shown(existing)}), MessageIcon::Question);
  const std::string stem = stemOf(existing);
  std::vector<std::string> taken{stem};
  for (int n = 1; n <= kMaxOtherNames; ++n) {
    std::vector<std::string> used = taken;
    name.clear();
    rc = store.exportSectionToFile(h, name, folder, nullptr, true, &used);
    if (rc != rc::kAlreadyExists) break;
    taken.push_back(stem + "_" + std::to_string(n));
  }
  if (rc != 0) return rc;
  if (replace) {
    if (const int renamed = files::renameFile(name, existing); renamed != 0) {
      files::removeFile(name);
      return renamed;
    }
    written = existing;
    return 0;
  }
  written = name;
  ws.notices().information(kSavedUnderOtherNameString, {shown(name)});
  return 0;
}

}  // namespace

int saveSectionAs(Workspace& ws, int slot, ProjectDocumentController& document) {
  ZEQPIO& store = ws.store();
  if (store.checkSlot(slot) != 0) return 0;
  SectionFilter filter;
  filter.clear();
  filter.add(9, 12, 255, 0);
  const SectionHandle h = store.findFirstSection(slot, true, filter);
  if (h.isNone()) return 0;
  // Never saved as a new section: the file still holds the text.
  if (h.section() == 1) {
    if (store.getProjectChangeState(slot) != 0) markScratchClean(store, slot, document);
    return 0;
  }
  std::string original;
  if (const int rc = store.readSectionRecordText(h, original); rc != 0) return rc;
  const std::string folder = files::folderOf(original);
  const std::string file = files::fileNameOf(original);
  const std::size_t dot = file.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
  // An original of another kind is kept as the ".bak" (replacing an older one) before the
  // section's native file is written beside it; when it is gone (an earlier save moved
  // it), the ".bak" it became stays as it is.
  if (extension != ".mas" && files::pathKind(original) == files::PathKind::RegularFile)
    files::renameFile(original, (folder == "." ? std::string() : folder + "/") + stemOf(original) + ".bak");

  std::string written;
  const int rc = exportBeside(ws, h, folder, written);
  if (rc != 0) {
    ws.notices().notice(kSaveFailedString,
                        {rc == rc::kAlreadyExists ? std::string("File already exists") : std::to_string(rc),
                         shown(folder)},
                        NoticeIcon::Warning);
    // The text is in no file: the document keeps its changes for the close to ask about.
    document.setModifiedFlag(true);
    return rc;
  }
  std::time_t when{};
  const DateStamp& stamp = store.getSectionRecord(h)->desc.source;
  if (stamp.isSet() && stamp.toLocalTime(when)) files::setFileTimes(written, when);
  markScratchClean(store, slot, document);
  return 0;
}

void retryScratchSaveBeforeClose(Workspace& ws, int slot, ProjectDocumentController& document) {
  while (document.isModified() && ws.store().checkSlot(slot) == 0 && ws.questions()) {
    if (!ws.questions()->yesNo(
            "ZEQPView: The edited section is not saved in a file yet; closing it now loses its " "changes. Try to save it beside its file again?",
            MessageIcon::Warning)) {
      // Said and answered: the close asks nothing more (a scratch project has no file of
      // its own to be saved to).
      document.setModifiedFlag(false);
      return;
    }
    saveSectionAs(ws, slot, document);
  }
}

}  // namespace zeq::ui
