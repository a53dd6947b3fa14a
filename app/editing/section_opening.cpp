#include "app/editing/section_opening.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "app/workspace.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/editor_run_options.hpp"
#include "store/project_document.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

constexpr const char* kCaption = "ZEQPView";
constexpr std::int32_t kProjectLinkKind = 4;
constexpr int kNoLinkedSlot = 0xFFFF;

// The section's run options go when the call that was given them ends, however it ends.
class FreeRunOptions {
 public:
  FreeRunOptions(ZEQPIO& store, SectionHandle h) : store_(store), h_(h) {}
  ~FreeRunOptions() {
    if (store_.isLoadedSectionHandle(h_)) store_.freeSectionWordArray(h_);
  }
  FreeRunOptions(const FreeRunOptions&) = delete;
  FreeRunOptions& operator=(const FreeRunOptions&) = delete;

 private:
  ZEQPIO& store_;
  SectionHandle h_;
};

std::string numberOf(ZEQPIO& store, SectionHandle h) { return codepage::cp437ToUtf8(store.formatSectionNumber(h)); }

}  // namespace

int exportSectionForPrinting(ZEQPIO& store, UserNotices& notices, SectionHandle h, const std::string& stem,
                             const std::string& folder, std::string& outPath) {
  std::string path = stem;
  int rc = store.exportSectionToFile(h, path, folder, nullptr, false, nullptr);
  if (rc == rc::kAlreadyExists) {
    files::removePrivateTempFile(path);
    path = stem;
    rc = store.exportSectionToFile(h, path, folder, nullptr, false, nullptr);
  }
  if (rc != 0) {
    notices.notice(kExportForEditingMessage,
                   {rc == rc::kAlreadyExists ? "File already exists" : std::to_string(rc),
                    codepage::hostToUtf8(folder)},
                   NoticeIcon::Warning);
    return rc;
  }
  outPath = std::move(path);
  return 0;
}

SectionOpening::SectionOpening(Workspace& workspace, const SectionOpeningPorts& ports)
    : store_(workspace.store()),
      prefs_(workspace.preferences()),
      transactions_(workspace.transactions()),
      notices_(workspace.notices()),
      bus_(workspace.bus()),
      strings_(workspace.strings()),
      list_(*ports.list),
      filter_(*ports.filter),
      opener_(*ports.opener),
      execFileCount_(ports.execFileCount ? ports.execFileCount : &ownExecCount_),
      keepOpen_(ports.keepOpen),
      externalSections_(ports.externalSections) {}

int SectionOpening::editExternalSection(SectionHandle h) {
  return externalSections_ ? externalSections_->editExternalSection(h) : 0;
}

void SectionOpening::warn(const std::string& text) { notices_.warning(text, kCaption, NoticeIcon::Warning); }

int SectionOpening::usableEditor() {
  const int editor = prefs_.DefaultProjectEditor;
  if (editor == kExternalEditor || editor == kWordEditor) return 0;
  warn("ZEQPView: Unable to create temporary data file for editing, rc=" + std::to_string(kNoUsableEditor) + ".");
  return kNoUsableEditor;
}

int SectionOpening::listRowOf(SectionHandle h) const {
  // The whole handle: a row of another project at the same place is another section.
  for (int row = 0; row < list_.rowCount(); ++row) {
    const SectionHandle s = list_.rowSection(row);
    if (!s.isNone() && s == h) return row;
  }
  return -1;
}

void SectionOpening::tellLinkedProject(SectionHandle h) {
  const int linked = store_.getLinkedProjectSlot(h);
  const bool open = linked != kNoLinkedSlot && store_.checkSlot(linked) == 0;
  std::string path;
  if (open)
    path = store_.slot(linked).path;
  else
    store_.readSectionRecordText(h, path);
  // The file's name alone: the status bar's field has no room for a whole path.
  if (const std::size_t cut = path.find_last_of("/\\"); cut != std::string::npos) path.erase(0, cut + 1);
  const int id = open ? kLinkedProjectOpenStatus : kLinkedProjectMissingStatus;
  messages::sendStatus(bus_, id, strings_ ? strings_->format(id, {codepage::hostToUtf8(path)}) : std::string());
}

int SectionOpening::openSectionForOperation(SectionHandle h, int runMode, int languageChoice) {
  FreeRunOptions freeOptions(store_, h);
  if (!store_.isLoadedSectionHandle(h) || !store_.getSectionRecord(h)) return 0;
  // The editor word comes from the table by the preference: with none named, nothing is
  // prepared on any road, a master's census and filter included.
  if (usableEditor() != 0) return 0;

  // The language of the text.
  int languageFlag = 0;
  if (languageChoice == 1)
    languageFlag = 1;
  else if (languageChoice == 2)
    languageFlag = store_.slot(h.slot()).header->language != 0 ? 1 : 0;

  // Already open in a run.
  if (const int row = listRowOf(h); row >= 0) {
    const int image = list_.rowImage(row);
    if (image == kOpenImage || image == kOpenSavedImage) {
      messages::sendStatus(bus_, kAlreadyOpenStatus);
      return 1;
    }
  }

  const SectionEntry& e = *store_.getSectionRecord(h);
  // A retired section.
  if (e.isRetired()) {
    messages::sendStatus(bus_, kRetiredStatus);
    return 0;
  }
  // An external section opens only with its file.
  if (e.isExternal() && !e.desc.externalFilePrints()) {
    messages::sendStatus(bus_, kExternalWithoutFileStatus);
    return 0;
  }
  // A link's stored text is the path of the project it links to: no editor gets it.
  if (e.desc.kind == kProjectLinkKind) {
    tellLinkedProject(h);
    return 0;
  }
  // A master is opened through a working section made from it.
  SectionHandle opened = h;
  if (e.desc.type == texttype::kStructured) {
    if (spawnSection(opened, languageFlag) == 0) return 1;
    list_.refresh();
  }
  // An exec-file run takes the next numbered index file; then the run's document opens
  // and starts the editor.
  if (runMode == kRunExecFile) ++*execFileCount_;
  const int keepOpen = keepOpen_ ? keepOpen_() : 1;
  if (openSectionDocument(opened, runMode, languageFlag, keepOpen, *execFileCount_) != 0) return 0;
  // The row shows the run, unless the run is over already.
  if (keepsWindowOpen(runMode) && !closedAtOnce_) {
    if (const int row = listRowOf(opened); row >= 0) list_.setRowImage(row, kOpenImage);
  }
  return 1;
}

void SectionOpening::giveBack(SectionHandle h, Taken taken, const std::string& path, std::int64_t token) {
  switch (taken) {
    case Taken::nothing: break;
    case Taken::dataFile: store_.discardSectionTempFile(h); break;
    case Taken::memoryText:
      store_.releaseSectionText(h);
      runTextTokens().remove(token);
      break;
    case Taken::exportedFile: files::removePrivateTempFile(path); break;
  }
}

int SectionOpening::openSectionDocument(SectionHandle h, int runMode, int languageFlag, int keepOpen, int execCount) {
  closedAtOnce_ = false;
  FreeRunOptions freeOptions(store_, h);
  if (const int rc = usableEditor(); rc != 0) return rc;
  const int editor = prefs_.DefaultProjectEditor;
  const bool known = store_.isLoadedSectionHandle(h) && store_.getSectionRecord(h);
  const SectionEntry* e = known ? store_.getSectionRecord(h) : nullptr;
  const bool series = e && e->desc.kind == ZEQPIO::kTemporarySectionKind;

  // The index file's name.
  TempIndexName name;
  // errno tells only of a system call that failed in the reserve: a folder refused as not
  // private is the reserve's own refusal, told by its code.
  errno = 0;
  if (const int code = name.reserve(prefs_.interfaceLanguage, runMode == kRunExecFile ? execCount : 0); code != 0) {
    const int err = errno;
    // The folder's refusal is judged again to say what is wrong with it.
    const files::FolderCheck folder = files::explainPrivateTempFolder();
    std::string reason = folder.refusal != files::FolderRefusal::none
                             ? codepage::hostToUtf8(files::folderRefusalText(folder))
                         : err != 0 ? std::string(std::strerror(err))
                                    : std::string("no private temporary file could be made");
    warn("ZEQPView: Unable to create temporary index file for editing, msg='" + reason +
         "', rc=" + std::to_string(err != 0 ? err : code) + ".");
    return kIndexFileFailed;
  }

  // The temporary section of a series print lends its file to this run only: the file
  // and its recorded name go when the opening ends.
  const auto endSeries = [&] {
    if (!series) return;
    const SectionTextOut* out = store_.getLoadedSectionText(h);
    if (out && out->inDataFile()) files::removePrivateTempFile(out->path());
    store_.releaseSectionText(h);
  };

  // The text, as the editor takes it.
  TempIndexLine line;
  line.handle = h;
  line.editorKind = editor;
  line.runMode = runMode;
  line.languageFlag = languageFlag;
  Taken taken = Taken::nothing;
  std::int64_t token = 0;
  int rc = 0;
  if (series || runMode == kRunExportWp) {
    const SectionTextOut* out = known ? store_.getLoadedSectionText(h) : nullptr;
    if (out && out->inDataFile()) line.dataPath = out->path();
  } else if (e && e->desc.type == texttype::kExternalFile) {
    // Printed through the desktop whatever editor the preference names.
    line.editorKind = kShellPrintEditor;
    rc = exportSectionForPrinting(store_, notices_, h, name.stem(), name.folder(), line.dataPath);
    if (rc == 0) taken = Taken::exportedFile;
  } else if (editor == kExternalEditor) {
    rc = store_.extractSectionToTempFile(h, line.dataPath, languageFlag);
    if (rc == 0) taken = Taken::dataFile;
  } else {
    int skip = 0;
    rc = store_.loadSectionText(h, languageFlag, 1, 1, 0, &skip, 1);
    if (rc == 0) {
      taken = Taken::memoryText;
      const SectionTextOut* out = store_.getLoadedSectionText(h);
      token = runTextTokens().add(h);
      line.dataPath = std::to_string(token);
      line.dataLength = static_cast<std::int32_t>(out ? out->text().size() : 0);
    }
  }
  // What failed to come out was not taken: a text some other run holds out (-22)
  // stays with it.
  if (rc != 0) {
    if (known && store_.failedWriting(rc))
      warnWriteFailure(notices_, write_msg::kDataFile, {kCaption, numberOf(store_, h)},
                       store_.writeFailureFor(rc, store_.slot(h.slot()).path), rc, kCaption);
    else
      warn("ZEQPView: Unable to create temporary data file for editing, rc=" + std::to_string(rc) + ".");
    endSeries();
    return rc;
  }

  // The index file.
  if (name.write(line, notices_) != 0) {
    giveBack(h, taken, line.dataPath, token);
    endSeries();
    return kIndexFileFailed;
  }

  // The run's options.
  if (known) {
    if (!store_.getSectionWordArray(h)) store_.setSectionWordArray(h, std::make_unique<EditorRunOptions>());
    EditorRunOptions& options = *store_.getSectionWordArray(h);
    if (keepOpen == 0) options.suppressRepaginate = 1;
    if (prefs_.SuppressAutoFormatOnOpenAndPrint) options.suppressReformat = 1;
  }

  // The document. It is recorded as the section's before its view starts the editor,
  // whose reports arrive inside the open and look for it.
  bool recorded = false;
  SectionRunDocument* document = opener_.openDocument(name.path(), [&](SectionRunDocument& d) {
    if (known) store_.setOpenSectionDocument(h, &d);
    recorded = true;
  });
  if (document) {
    if (!recorded && known) store_.setOpenSectionDocument(h, document);
    name.keep();
    document->setTitle(numberOf(store_, h) + " of Project " +
                       (known ? codepage::hostToUtf8(store_.slot(h.slot()).path) : std::string()));
  } else {
    // No run: nothing may stay out for a document that will never end it.
    if (recorded && known) store_.clearOpenSectionDocument(h);
    rc = kNoSectionDocument;
    warn("ZEQPView: Unable to open the section document for editing, rc=" + std::to_string(rc) + ".");
    giveBack(h, taken, line.dataPath, token);
  }

  // Clean-up. A print through the desktop has handed the exported file over by now.
  endSeries();
  const bool printOnly = line.editorKind == kShellPrintEditor;
  if (document && printOnly) giveBack(h, Taken::exportedFile, line.dataPath, 0);
  name.release();

  // A batch run's window, and a print-only run's, closes once the editor has its command;
  // the runs that wait for the user in the editor stay until the editor ends them.
  if (document && (!keepsWindowOpen(runMode) || printOnly)) {
    closedAtOnce_ = true;
    if (SectionDocumentView* view = document->firstView()) view->destroyWindow();
  }
  return rc;
}

int SectionOpening::spawnSection(SectionHandle& h, int languageFlag) {
  // The parser's census of the master, for the dialog.
  if (const int rc = store_.refreshSectionFormat(h, languageFlag); rc != 0) {
    warn("ZEQPView: Unable to make a working section of '" + numberOf(store_, h) + "', rc=" + std::to_string(rc) + ".");
    return 0;
  }
  // The filtering.
  std::uint8_t choice = 0;
  if (!filter_.showSectionFilter(choice)) return 0;
  const int option = choice == 2 ? 2 : choice == 1 ? 4 : 0;
  // Word opens the master itself.
  if (prefs_.DefaultProjectEditor == kWordEditor) return 1;
  if (prefs_.DefaultProjectEditor != kExternalEditor) return 0;
  // The copy runs under its own transaction kind when none is open.
  TransactionMark mark(store_, transactions_, kFilterMasterTransaction);
  SectionHandle made;
  const int rc = store_.storeSectionText(h, made, option, languageFlag);
  mark.close();
  // The working section is what opens, saved at once when the project auto-saves.
  if (rc == 0) {
    autoSaveSection(made, "the spawned section");
    h = made;
    return 1;
  }
  if (rc == rc::kDivisionsFull)
    notices_.notice(kProjectFullMessage, {}, NoticeIcon::Warning);
  else if (store_.failedWriting(rc))
    warnWriteFailure(notices_, write_msg::kAddSection, {kCaption, numberOf(store_, h)},
                     store_.writeFailureFor(rc, store_.slot(h.slot()).path), rc, kCaption);
  else
    warn("ZEQPView: Unable to make a working section of '" + numberOf(store_, h) + "', rc=" + std::to_string(rc) + ".");
  return 0;
}

int SectionOpening::autoSaveSection(SectionHandle h, const std::string& what) {
  if (!store_.isLoadedSectionHandle(h) || !store_.slot(h.slot()).autoSave) return 0;
  // Named before the commit: a failed one may take the project out of the store.
  const std::string path = store_.slot(h.slot()).path;
  const std::string number = numberOf(store_, h);
  const int rc = store_.commitSection(h, SectionHandle::none());
  if (rc != 0 && store_.failedWriting(rc))
    warnWriteFailure(notices_, write_msg::kAutoSaveSection, {kCaption, number}, store_.writeFailureFor(rc, path), rc,
                     kCaption);
  else if (rc != 0)
    warn("ZEQPView: Error auto-saving '" + what + "', rc=" + std::to_string(rc) + ".");
  return rc;
}

// ---- The opening of a project list view ----

ProjectViewOpening::ProjectViewOpening(CVantorqPView& view, Workspace& workspace, SectionFilterPort& filter,
                                       SectionDocumentOpener& opener, const ProjectDocumentController* document)
    : view_(view),
      rows_(view),
      // The port the view had keeps the external sections' dialog.
      opening_(workspace,
               SectionOpeningPorts{&rows_, &filter, &opener, &view.execFileCount,
                                   [document] { return document ? document->persistent : 1; }, &view.editor()}) {
  view_.setEditor(&opening_);
}

ProjectViewOpening::~ProjectViewOpening() { view_.setEditor(nullptr); }

int ProjectViewOpening::ViewRows::rowCount() const { return view_.filler ? view_.filler->rowCount() : 0; }

SectionHandle ProjectViewOpening::ViewRows::rowSection(int row) const {
  const PFileViewers* f = view_.filler;
  if (!f || !f->hasRow(row) || f->rowKey(row).isHeading()) return SectionHandle::none();
  return f->rowKey(row).handleIn(f->slot);
}

int ProjectViewOpening::ViewRows::rowImage(int row) const {
  const PFileViewers* f = view_.filler;
  return f && f->hasRow(row) ? f->listRow(row).image : 0;
}

void ProjectViewOpening::ViewRows::setRowImage(int row, int image) {
  if (view_.filler && view_.filler->hasRow(row)) view_.filler->setRowImage(row, image);
}

void ProjectViewOpening::ViewRows::refresh() {
  if (view_.filler) view_.filler->refreshViewers(1, 0);
}

}  // namespace zeq::ui
