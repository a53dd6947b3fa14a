#include "store/project_document.hpp"

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "store/app_context.hpp"
#include "store/editor_recoveries.hpp"
#include "store/old_project_import.hpp"
#include "store/recovery_file.hpp"
#include "store/section_walk.hpp"

namespace zeq {
namespace {

// The texts of the project documents' message boxes.
constexpr const char* kTooManyProjects = "ERROR: Too many projects open (maximum is 8).";
constexpr const char* kNewerVersion =
    "ERROR:\tUnable to open this project file as it was created in a newer version of ZEQ-Edit.\n" "\tPlease upgrade your version of ZEQ-Edit and try again.";
constexpr const char* kReadOnlyDiscarded =
    "Project is read-only; all changes are discarded.\nSaveAs to a new project to make changes.";
constexpr const char* kReadOnlyNotSaved =
    "Project is read-only; no changes were saved.\nSaveAs to a new project to make changes.";
constexpr const char* kReopenFailed = "ZEQ-3 Project: Unable to re-open an old project after save; error=";
constexpr const char* kReloadFailed = "ZEQ-3 Project: Unable to re-load an old project after save; error=";
constexpr const char* kDiscardFailed = "ZEQ-3 Project: Unable to discard and close an old project; error=";
constexpr const char* kImportCreateFailed = "Create ZEQ-2 Project: Unable to initialise a new project; error=";
constexpr const char* kImportFailed = "Create ZEQ-2 Project: Unable to import old project; error=";
constexpr const char* kImportKept =
    "Create ZEQ-2 Project: Some entries of the old project were not imported as they stand; error=";

// Numbered strings of the resource bundle.
constexpr int kSectionChangesLost = 114;
constexpr int kFailedToOpenDocument = 61700;
// A file that does not open or load (%1 the file, %2 why, %3 the code), one that loads
// with damage (%1, %2), one cut short inside its first blocks (%1, %2 its length), and
// the reasons, one per FileProblem after kFirstProblem.
constexpr int kFileNotOpened = 3550;
constexpr int kFileNotLoaded = 3551;
constexpr int kFileLoadedDamaged = 3552;
constexpr int kFileCutInFirstBlocks = 3553;
constexpr int kFileHeaderOnly = 3612;  // %1 the file
constexpr int kChangedByAnotherProgram = 3610;  // %1 the file, %2 the code; Yes for Save As
constexpr int kFirstProblem = 3560;
static_assert(kFirstProblem + kFileProblemCount - 1 <= 3599);

// The transaction an import runs in: "ImportTarnPRJ" over project and sections.
constexpr std::uint16_t kImportTransaction = 29;

// The import's code for a project kept with entries cut or left out.
constexpr int kEntriesCut = oldproject::kBadEntry;

std::string withCode(const char* text, int rc) { return text + std::to_string(rc) + "."; }

bool endsWithPrjAnyCase(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return tail == ".PRJ";
}

// The framework saves in place only onto an existing file that may be written.
bool writableExistingFile(const std::string& path) {
  return files::pathKind(path) == files::PathKind::RegularFile && files::mayWrite(path);
}

}  // namespace

std::string importWarningText(const OldImportReport& report) {
  std::string text = withCode(kImportKept, kEntriesCut);
  if (!report.cutTitles.empty()) {
    text += "\nTitles cut to 79 characters:";
    for (const auto& e : report.cutTitles) text += "\n\t\"" + codepage::cp437ToUtf8(e.title) + "\"";
  }
  if (!report.badNumbers.empty()) {
    text += "\nSection numbers out of range, left empty:";
    for (const auto& e : report.badNumbers) {
      text += "\n\t" + std::to_string(e.number);
      if (!e.title.empty()) text += " \"" + codepage::cp437ToUtf8(e.title) + "\"";
    }
  }
  if (report.ignoredTail != 0)
    text +=
        "\nAn incomplete entry at the end of the file was ignored (" + std::to_string(report.ignoredTail) + " bytes).";
  return text;
}

DocumentServices DocumentServices::fromContext(AppContext& context, UserQuestions& questions,
                                               const strings::StringBundle* strings) {
  DocumentServices s;
  s.store = &context.store();
  s.sysio = context.sysio();
  s.transactions = &context.transactions();
  s.questions = &questions;
  s.workspace = &context.workspace();
  s.strings = strings;
  return s;
}

ProjectDocumentController::ProjectDocumentController(const DocumentServices& services)
    : services_(services), store_(*services.store), questions_(*services.questions), workspace_(*services.workspace) {
  ownPrefs_.setDefaults("");
}

// ---- Small helpers ----

void ProjectDocumentController::setPathName(const std::string& path) {
  pathName_ = path;
  pathProposed_ = false;
  title_ = files::fileNameOf(path);
}

SystemPreferences& ProjectDocumentController::preferences() {
  return services_.sysio ? services_.sysio->prefs : ownPrefs_;
}

std::uint8_t ProjectDocumentController::newProjectLanguage() {
  return preferences().DefaultNewProjectLanguage == 1 ? 1 : 0;
}

std::uint8_t ProjectDocumentController::newProjectHeaderLayout() {
  return static_cast<std::uint8_t>(preferences().DefaultNewProjectHeaderLayout);
}

void ProjectDocumentController::forgetFreedSlot() {
  if (slot != 0 && store_.checkSlot(slot) != 0) slot = 0;
}

void ProjectDocumentController::record(int rc) {
  lastResult = rc;
  failed = rc != 0 ? 1 : 0;
}

void ProjectDocumentController::show(const std::string& text, MessageIcon icon) { questions_.message(text, icon); }

void ProjectDocumentController::showCode(const char* text, int rc) { show(withCode(text, rc)); }

std::string ProjectDocumentController::bundleText(int id, const std::vector<std::string>& args) const {
  return services_.strings ? services_.strings->format(id, args) : strings::StringBundle().format(id, args);
}

std::string ProjectDocumentController::problemText(FileProblem problem) const {
  if (problem == FileProblem::none) problem = FileProblem::notOpenable;
  const int id = kFirstProblem + static_cast<int>(problem);
  if (const std::string* text = services_.strings ? services_.strings->text(id) : nullptr) return *text;
  return std::string(fileProblemText(problem));
}

void ProjectDocumentController::showWriteFailure(int leadId, const std::string& path, int rc) {
  showWriteFailure(leadId, store_.writeFailureFor(rc, path), rc);
}

void ProjectDocumentController::showWriteFailure(int leadId, const WriteFailure& failure, int rc) {
  show(writeFailureMessage(leadId, {}, failure, rc, services_.strings));
}

void ProjectDocumentController::showOpenedReadOnly(const std::string& path) {
  const std::string shown = codepage::hostToUtf8(path);
  const FileProblem why = store_.lastFileProblemKind();
  if (why == FileProblem::writerElsewhere) {
    show(writeMessageText(write_msg::kWriterElsewhere, {shown}, services_.strings));
    return;
  }
  // The system's reason when it gave one ("read-only file system"), else the store's.
  const int error = store_.lastWriteFailure().error;
  const std::string reason = error != 0 ? writeCauseText(error, services_.strings) : problemText(why);
  show(writeMessageText(write_msg::kNotWritableHere, {shown, reason}, services_.strings));
}

void ProjectDocumentController::showFileProblem(int id, const std::string& path, int rc) {
  std::vector<std::string> args{codepage::hostToUtf8(path), problemText(store_.lastFileProblemKind())};
  if (rc != 0) args.push_back(std::to_string(rc));
  show(bundleText(id, args));
}

bool ProjectDocumentController::hasChangesToSave() const {
  if (!persistent || slot == 0 || store_.checkSlot(slot) != 0) return modified_;
  if (store_.getProjectChangeState(slot) != 0) return true;
  // Nothing in the store left to save (an auto-save committed it): the flag still counts
  // for a project that has no file of its own yet.
  return modified_ && store_.slot(slot).scratch;
}

std::string ProjectDocumentController::saveTarget(const std::string& path) const {
  // The store's rule: a folder takes the project's own file name; the extension is ".spp".
  std::string folder;
  std::string name;
  if (!path.empty() && (path.back() == '/' || files::isFolder(path))) {
    folder = path.substr(0, path.find_last_not_of('/') + 1) + "/";
    if (slot != 0 && store_.checkSlot(slot) == 0) name = files::fileNameOf(store_.slot(slot).path);
  } else {
    std::size_t cut = path.rfind('/');
    folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
  }
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.resize(dot);
  return folder + name + ".spp";
}

bool ProjectDocumentController::isAnotherSlotsFile(const std::string& path) const {
  const std::string target = saveTarget(path);
  for (int n = 1; n <= ZEQPIO::kSlots; ++n) {
    if (n == slot || store_.checkSlot(n) != 0) continue;
    const std::string& other = store_.slot(n).path;
    if (files::sameFile(path, other) || files::sameFile(target, other)) return true;
  }
  return false;
}

// ---- The framework's document base ----

bool ProjectDocumentController::newDocument() { return onNewDocument(); }

bool ProjectDocumentController::openDocumentFile(const std::string& path) {
  if (!onOpenDocument(path)) return false;
  // The template names the document after its file, whatever the open set as title.
  setPathName(path);
  return true;
}

bool ProjectDocumentController::baseOpenDocument(const std::string& path) {
  // The framework opens the file for its archive before anything is read; only a
  // regular file is opened (a FIFO would wait for a writer for ever).
  std::unique_ptr<files::File> archive;
  if (const int rc = files::PosixFile::openExisting(path, files::Access::ReadOnly, archive); rc != 0) {
    // The message names the file and what is wrong with it, as the open's errno says.
    const int err = errno;
    const FileProblem problem = rc == files::kNoSuchFile ? FileProblem::missing
                                : err == EISDIR          ? FileProblem::folder
                                : err == EINVAL          ? FileProblem::notRegular
                                                         : FileProblem::notOpenableForReading;
    show(bundleText(kFailedToOpenDocument, {codepage::hostToUtf8(path), problemText(problem)}));
    return false;
  }
  archive.reset();
  modified_ = true;  // while loading
  serialize(false, path);
  modified_ = false;
  return true;
}

bool ProjectDocumentController::baseSaveDocument(const std::string& path) {
  if (!serialize(true, path)) return false;
  modified_ = false;
  return true;
}

bool ProjectDocumentController::baseSaveModified() {
  if (!modified_) return true;
  const std::string name = pathName_.empty() ? title_ : files::fileNameOf(pathName_);
  const SaveAnswer answer = questions_.askToSave(name);
  // No throws the changes away knowingly, the editor's saves among them.
  discarding_ = answer == SaveAnswer::No;
  switch (answer) {
    case SaveAnswer::Cancel: return false;
    case SaveAnswer::Yes: return doFileSave();
    case SaveAnswer::No: return true;
  }
  return false;
}

bool ProjectDocumentController::baseDoFileSave() {
  // A proposed name is never written without the user confirming it in the prompt; a
  // damaged file is never written over.
  if (pathName_.empty() || pathProposed_ || damaged_ || !writableExistingFile(pathName_)) return doSave(nullptr);
  return doSave(&pathName_);
}

bool ProjectDocumentController::doSave(const std::string* path) {
  std::string target;
  if (path) {
    target = *path;
  } else {
    const std::string proposed = pathName_.empty() ? title_ : pathName_;
    if (!questions_.promptSaveAs(proposed, documentType_, target)) return false;
  }
  savedPath_.clear();
  // A failed save leaves the document as it was and deletes nothing.
  if (!onSaveDocument(target)) return false;
  setPathName(savedPath_.empty() ? target : savedPath_);
  return true;
}

// ---- CVantorqPrj ----

bool ProjectDocumentController::onNewDocument() {
  // The framework's new document: no path, nothing changed.
  pathName_.clear();
  pathProposed_ = false;
  modified_ = false;
  record(store_.createProjectSlot(kind, slot, newProjectLanguage(), newProjectHeaderLayout(), std::string(), true));
  if (lastResult == rc::kNoFreeSlot) {
    slot = 0;
    show(kTooManyProjects);
    return false;
  }
  if (lastResult != 0) {
    slot = 0;
    showWriteFailure(write_msg::kNewProject, std::string(), lastResult);
    return false;
  }
  if (services_.sysio) {
    if (preferences().OpenProjectWithSavedProperties == 1)
      services_.sysio->loadProjectSettings(slot);
    else if (preferences().OpenProjectWithSavedProperties == 2)
      services_.sysio->initProjectFromSystemDefaults(slot);
  }
  // The header the new project was made with is nobody's change to save: until someone
  // changes it the project closes without a question. Its file still gets the header
  // with the first block written into it, or the save that writes it.
  if (store_.slot(slot).endOffset == 0) store_.slot(slot).headerDirty = 0;
  return true;
}

bool ProjectDocumentController::onOpenDocument(const std::string& path) {
  if (!baseOpenDocument(path)) return false;
  if (kind == kImportedProject) return true;
  lastResult = store_.openProjectFile(path, 3, slot);
  switch (lastResult) {
    case 0: break;
    case rc::kOpenedReadOnly: showOpenedReadOnly(path); break;
    case rc::kNoFreeSlot:
      slot = 0;
      show(kTooManyProjects);
      return false;
    case rc::kNewerVersion:
      slot = 0;
      show(kNewerVersion);
      return false;
    default:
      slot = 0;
      showFileProblem(kFileNotOpened, path, lastResult);
      return false;
  }
  lastResult = store_.loadProjectTables(slot);
  if (lastResult == rc::kLoadWarnings && store_.slot(slot).cutInFirstBlocks) return holdCutFileReadOnly(path);
  if (lastResult == 0) {
    workspace_.openLinkedProjects(slot);
    // What the section editor kept of this project that the project does not hold (the
    // program or the editor ended before a commit held it) is offered back.
    if (!store_.slot(slot).readOnlyOpen() && store_.isWritable(slot) && services_.transactions)
      offerEditorRecoveries(store_, *services_.transactions, slot, questions_, services_.strings);
    return true;
  }
  if (lastResult == rc::kLoadWarnings) {
    showFileProblem(kFileLoadedDamaged, path, 0);
    return true;
  }
  // A failed load has taken the project out of the store.
  const int failedLoad = lastResult;
  forgetFreedSlot();
  if (slot != 0) {
    store_.closeProjectDiscarding(slot);
    slot = 0;
  }
  showFileProblem(kFileNotLoaded, path, failedLoad);
  return false;
}

bool ProjectDocumentController::holdCutFileReadOnly(const std::string& path) {
  // What the file held behind its header is gone; the store holds it for reading only
  // (a writer's next append would go over the rest of it), and every save goes to a new
  // file.
  std::uint64_t length = 0;
  if (files::File* f = store_.slot(slot).target(); !f || f->length(length) != 0) length = 0;
  damaged_ = true;
  // Nothing at all behind the header: an empty project of an earlier version looks the same.
  if (length == ProjectHeader::kSize)
    show(bundleText(kFileHeaderOnly, {codepage::hostToUtf8(path)}));
  else
    show(bundleText(kFileCutInFirstBlocks, {codepage::hostToUtf8(path), std::to_string(length)}));
  return true;
}

bool ProjectDocumentController::storeToNewFile(const std::string& path, int failureLead, int closeLead) {
  if (slot == 0) {
    record(rc::kBadSlot);
    showWriteFailure(failureLead, WriteFailure{saveTarget(path), 0}, lastResult);
    return false;
  }
  // Linux has no share modes to keep another open project's file from being replaced.
  if (isAnotherSlotsFile(path)) {
    record(rc::kOpenFailed);
    showWriteFailure(failureLead, WriteFailure{saveTarget(path), EBUSY}, lastResult);
    return false;
  }
  int newSlot = 0;
  // The editor's saves go into the new file with the rest: their files go once it is whole.
  std::vector<EditorSave> editorSaves = std::move(store_.slot(slot).editorSaves);
  store_.slot(slot).editorSaves.clear();
  record(store_.saveProjectAs(slot, path, newSlot, store_.slot(slot).header->kind, nullptr));
  forgetFreedSlot();
  if (lastResult != 0) {
    if (slot != 0) store_.slot(slot).editorSaves = std::move(editorSaves);
    const WriteFailure failure = store_.writeFailureFor(lastResult, saveTarget(path));
    // A file the save may not replace (another program writes it) is the store's reason.
    const FileProblem problem = store_.lastFileProblemKind();
    if (failure.error == 0 && problem != FileProblem::none)
      show(writeMessageText(failureLead,
                            {writeFailureText(failure.path, problemText(problem), lastResult, services_.strings)},
                            services_.strings));
    else
      showWriteFailure(failureLead, failure, lastResult);
    return false;
  }
  for (const EditorSave& e : editorSaves) removeRecoveryHolding(e.path, e.project, e.section, e.text);
  savedPath_ = store_.slot(newSlot).path;
  store_.releaseLinkedProjects(newSlot);
  if (store_.checkSlot(newSlot) == 0) {
    lastResult = store_.closeProject(newSlot);
    if (lastResult != 0 && store_.checkSlot(newSlot) == 0) {
      // The save has written the whole file: what the close could not commit is dropped.
      store_.closeProjectDiscarding(newSlot);
      showWriteFailure(closeLead, savedPath_, lastResult);
    }
  }
  slot = 0;
  return true;
}

bool ProjectDocumentController::serialize(bool storing, const std::string& path) {
  if (!storing) return true;
  if (!storeToNewFile(path, write_msg::kSaveNewProject, write_msg::kCloseNewProject)) return false;
  savedToNewFile = 1;
  return true;
}

bool ProjectDocumentController::onSaveDocument(const std::string& path) {
  if (slot == 0) {
    // The document lost its project (a failed reload or commit): there is nothing to save.
    record(rc::kBadSlot);
    showWriteFailure(write_msg::kSaveProject, WriteFailure{pathName_, 0}, lastResult);
    return false;
  }
  const std::string& own = store_.slot(slot).path;
  // Any spelling of the project's own file is a commit, never a save over the open file.
  const bool sameFileRoad = files::sameFile(path, own) || files::sameFile(saveTarget(path), own);
  if (!sameFileRoad) {
    if (!baseSaveDocument(path)) return false;
  } else {
    savedPath_ = own;
  }

  if (slot != 0) {
    if (!store_.isWritable(slot)) {
      show(kReadOnlyDiscarded, MessageIcon::Information);
      return true;
    }
    return commitInPlace();
  }

  // The project went to a new file: hold it there and point the workspace at it.
  const std::string reopen = savedPath_.empty() ? path : savedPath_;
  int rc = store_.openProjectFile(reopen, 3, slot);
  if (rc == rc::kOpenedReadOnly) {
    showOpenedReadOnly(reopen);
  } else if (rc != 0) {
    slot = 0;
    showCode(kReopenFailed, rc);
  }
  bool linked = false;
  if (slot != 0) {
    rc = store_.loadProjectTables(slot);
    forgetFreedSlot();
    if (rc != 0) showCode(kReloadFailed, rc);
    linked = rc == 0;
  }
  // The new file is whole, whatever the one it came from was.
  if (slot != 0) damaged_ = false;
  if (slot != 0 && linked) workspace_.openLinkedProjects(slot);
  if (view_) {
    // A view left on the given-up slot could show whichever project takes it next.
    if (view_->viewerSlot() != slot) view_->setViewerSlot(slot);
  }
  if (slot != 0) workspace_.refreshViewers(slot, 0, 0);
  return true;
}

void ProjectDocumentController::closeOpenSections() {
  if (slot == 0 || store_.checkSlot(slot) != 0 || !store_.slot(slot).divisions) return;
  // Every section of the project, listed or not: a document left open on a hidden,
  // retired, external or series-print section would outlive its slot. Gathered first,
  // since a close clears its entry.
  std::vector<SectionHandle> open;
  forEachSection(store_, slot, [&](SectionHandle h, const SectionEntry&) {
    if (store_.openSectionDocument(h)) open.push_back(h);
  });
  for (SectionHandle h : open) workspace_.closeSectionDocument(h);
}

bool ProjectDocumentController::mayEndEditingRuns() {
  if (slot == 0 || store_.checkSlot(slot) != 0 || !store_.slot(slot).divisions) return true;
  std::vector<SectionDocument*> open;
  forEachSection(store_, slot, [&](SectionHandle h, const SectionEntry&) {
    if (SectionDocument* d = store_.openSectionDocument(h)) open.push_back(d);
  });
  for (SectionDocument* d : open)
    if (!d->mayEndRun()) return false;
  return true;
}

bool ProjectDocumentController::onCloseDocument() {
  // A close may come without the save question (the hidden one-section project).
  closeOpenSections();
  if (slot != 0) {
    store_.releaseLinkedProjects(slot);
    forgetFreedSlot();
  }
  if (slot != 0) {
    if (discarding_) settleEditorSaves(store_, slot);
    lastResult = store_.closeProjectDiscarding(slot);
    forgetFreedSlot();
    if (lastResult != 0 && !questions_.okCancel(withCode(kDiscardFailed, lastResult), MessageIcon::Warning))
      return false;
    slot = 0;
  }
  modified_ = false;
  return true;
}

bool ProjectDocumentController::closeUnasked() {
  closeOpenSections();
  bool kept = true;
  if (slot != 0 && persistent && store_.checkSlot(slot) == 0 && !store_.slot(slot).scratch && store_.isWritable(slot) &&
      store_.getProjectChangeState(slot) != 0)
    kept = commitInPlace(false);
  modified_ = false;
  onCloseDocument();
  return kept;
}

void ProjectDocumentController::prepareProposedPath() {
  if (pathName_.empty()) {
    pathName_ = std::string(preferences().SaveFilePath.view()) + title_;
    pathProposed_ = true;
  }
  if (endsWithPrjAnyCase(pathName_)) {
    pathName_.resize(pathName_.size() - 4);
    pathProposed_ = true;
  }
}

void ProjectDocumentController::storeSaveFilePath() {
  std::size_t cut = pathName_.rfind('/');
  if (cut == std::string::npos) return;
  const std::string folder = pathName_.substr(0, cut + 1);
  // A folder too long for the field is not stored at all rather than cut.
  if (folder.size() >= sizeof(SystemPreferences::Path::bytes)) return;
  preferences().SaveFilePath.assign(folder);
}

bool ProjectDocumentController::saveModified() { return projectSaveModified(); }

bool ProjectDocumentController::projectSaveModified() {
  discarding_ = false;
  closeOpenSections();
  int state = slot != 0 ? store_.getProjectChangeState(slot) : 0;
  if (state != 0 && persistent)
    modified_ = true;
  else
    state = 0;
  // The question asks exactly what the window's mark shows.
  modified_ = hasChangesToSave();
  prepareProposedPath();
  savedToNewFile = 0;
  inFileSave = 0;
  bool result = baseSaveModified();
  if (state != 0) {
    if (!result) return false;
    if (state == 2 && !inFileSave) {
      const std::string text = services_.strings ? services_.strings->format(kSectionChangesLost, {})
                                                 : strings::StringBundle().format(kSectionChangesLost, {});
      switch (questions_.abortRetryIgnore(text, MessageIcon::Question, 2)) {
        case RetryAnswer::Abort: return false;
        case RetryAnswer::Retry: result = baseSaveModified(); break;
        case RetryAnswer::Ignore: break;
      }
    }
  }
  if (result && savedToNewFile) storeSaveFilePath();
  // A close the user kept open throws nothing away.
  if (!result) discarding_ = false;
  return result;
}

bool ProjectDocumentController::doFileSave() {
  inFileSave = 1;
  return baseDoFileSave();
}

bool ProjectDocumentController::commitInPlace(bool mayOfferSaveAs) {
  // Named before the commit: a failed one may take the project out of the store.
  const std::string path = store_.slot(slot).path;
  record(store_.commitAndReload(slot));
  forgetFreedSlot();
  if (slot != 0) store_.slot(slot).writeAllowed = 0;
  if (lastResult == rc::kChangedElsewhere && slot != 0 && mayOfferSaveAs) {
    // Nothing was written over the other program's change, and the project keeps every
    // change of this one: the user may save them to a new file.
    const std::string text = bundleText(
        kChangedByAnotherProgram, {codepage::hostToUtf8(store_.slot(slot).path), std::to_string(lastResult)});
    if (!questions_.yesNo(text, MessageIcon::Warning)) return false;
    return projectSaveAs();
  }
  if (lastResult != 0) {
    showWriteFailure(write_msg::kSaveProject, path, lastResult);
    return false;
  }
  // The file holds the editor's saves now: their recovery files go.
  settleEditorSaves(store_, slot);
  modified_ = false;
  return true;
}

bool ProjectDocumentController::onProjectSave() { return projectSave(); }

bool ProjectDocumentController::projectSave() {
  if (slot == 0) {
    record(rc::kBadSlot);
    showWriteFailure(write_msg::kSaveProject, WriteFailure{pathName_, 0}, lastResult);
    return false;
  }
  if (store_.slot(slot).scratch) {
    prepareProposedPath();
    const bool saved = doFileSave();
    storeSaveFilePath();
    return saved;
  }
  // A file held read-only for its damage is saved to another file only.
  if (damaged_) return projectSaveAs();
  if (store_.isWritable(slot)) return commitInPlace();
  show(kReadOnlyNotSaved, MessageIcon::Information);
  return false;
}

bool ProjectDocumentController::onProjectSaveAs() { return projectSaveAs(); }

bool ProjectDocumentController::projectSaveAs() {
  prepareProposedPath();
  const bool saved = doSave(nullptr);
  storeSaveFilePath();
  return saved;
}

bool ProjectDocumentController::onProjectClose() {
  if (!saveModified()) return false;
  return onCloseDocument();
}

// ---- CVantorqPjo ----

ImportedProjectDocument::ImportedProjectDocument(const DocumentServices& services)
    : ProjectDocumentController(services) {
  kind = kImportedProject;
  documentType_ = ".prj";
}

bool ImportedProjectDocument::onOpenDocument(const std::string& path) {
  // The imported project is a current-generation project; kind 5 only marks the import.
  record(store_.createProjectSlot(kCurrentProject, slot, newProjectLanguage(), newProjectHeaderLayout(), std::string(),
                                  true));
  if (lastResult != 0) {
    slot = 0;
    showCode(kImportCreateFailed, lastResult);
    return false;
  }
  failed = 0;
  const bool opened = baseOpenDocument(path);
  forgetFreedSlot();
  if (!opened || failed) {
    // Every failing way out gives back the slot this open took.
    if (slot != 0) {
      store_.closeProjectDiscarding(slot);
      slot = 0;
    }
    return false;
  }
  modified_ = true;  // the imported project has never been saved
  return true;
}

bool ImportedProjectDocument::serialize(bool storing, const std::string& path) {
  if (storing) return storeToNewFile(path, write_msg::kImportSave, write_msg::kImportClose);
  if (slot == 0) {
    record(rc::kBadSlot);
    showCode(kImportFailed, lastResult);
    return false;
  }
  TransactionRecord& tx = *services_.transactions;
  if (tx.enabled && tx.kind == txkind::kNone) {
    tx.kind = kImportTransaction;
    tx.scope = txscope::kProjectAndSection;
  }
  OldImportReport report;
  const int rc = store_.importOldProject(slot, path, &report);
  if (tx.kind == kImportTransaction) {
    tx.kind = txkind::kNone;
    tx.scope = txscope::kNone;
  }
  lastResult = rc;
  // Entries cut or left out keep the project: the user is told which.
  failed = rc != 0 && rc != kEntriesCut ? 1 : 0;
  forgetFreedSlot();
  if (failed || slot == 0) {
    failed = 1;
    showCode(kImportFailed, rc);
    return false;
  }
  title_ = codepage::cp437ToUtf8(store_.slot(slot).header->title.view());
  importedSections = report.imported;
  if (rc == kEntriesCut || report.needsWarning()) show(importWarningText(report));
  return true;
}

template <typename Run>
bool ImportedProjectDocument::useProjectTemplate(Run run) {
  const std::string remembered = documentType_;
  pathName_.clear();
  pathProposed_ = false;
  documentType_ = ".spp";
  const bool result = run();
  documentType_ = remembered;
  return result;
}

bool ImportedProjectDocument::saveModified() {
  return useProjectTemplate([this] { return projectSaveModified(); });
}

bool ImportedProjectDocument::onProjectSave() {
  return useProjectTemplate([this] { return projectSave(); });
}

bool ImportedProjectDocument::onProjectSaveAs() {
  return useProjectTemplate([this] { return projectSaveAs(); });
}

}  // namespace zeq
