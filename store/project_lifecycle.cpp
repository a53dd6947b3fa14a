// Putting projects into slots and taking them out again: create, open in three modes,
// load, save as a new file, commit and reload, and the three closes.

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/files/file_ops.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/trace/trace.hpp"
#include "store/folder_layout.hpp"
#include "store/project_store.hpp"
#include "store/section_checkout.hpp"

namespace zeq {
namespace {

constexpr auto kReaderWait = std::chrono::seconds(10);

// A save-as writes NAME.spp (the store's names end so) under "NAME.spp.tmp" + its maker
// + a number first.
constexpr const char* kSaveTemporaryMarker = ".spp.tmp";

// A reader waits for a commit in flight (bounded) and keeps commits out while it loads.
int takeReaderLock(files::File& f, std::chrono::steady_clock::time_point until) {
  while (f.tryLock(files::LockByte::Commit, false) != 0) {
    if (std::chrono::steady_clock::now() >= until) return rc::kOpenFailed;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

// Accepts writes and moves nothing but the caller's end offset: a save-as first lays
// the new project out without writing it.
class DryRunSink final : public files::File {
 public:
  int read(std::uint64_t, std::span<std::uint8_t>) override { return rc::kReadFailed; }
  int write(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }
  int length(std::uint64_t& out) override {
    out = 0;
    return 0;
  }
  int truncate(std::uint64_t) override { return 0; }
  int sync() override { return 0; }
  int close() override { return 0; }
};

std::string withSppExtension(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".spp";
}

}  // namespace

int ZEQPIO::createProjectSlot(std::int32_t kind, int& outSlot, std::uint8_t language, std::uint8_t headerLayoutKind,
                              const std::string& path, bool createFile) {
  outSlot = 0;
  clearWriteFailure();
  int n = findFreeSlot();
  if (n == 0) return rc::kNoFreeSlot;
  ProjectSlot& s = slot(n);
  s.inUse = 1;
  if (path.empty()) {
    // A scratch project: a fresh name in the private temporary folder, made exclusively.
    std::unique_ptr<files::File> f;
    if (files::createPrivateTempFile("prj", ".spp", s.path, f) != 0) {
      const int err = errno;
      std::string folder;
      (void)files::privateTempFolder(folder);
      freeSlot(n);
      return noteWriteFailure(folder, err, rc::kOpenFailed);
    }
    if (createFile) s.file = std::move(f);
  } else {
    s.path = path;
    if (createFile) {
      if (int rc = files::PosixFile::createExclusive(path, s.file); rc != 0) {
        noteWriteFailure(path, errno, rc);
        freeSlot(n);
        return rc;
      }
    }
  }
  if (s.file) {
    s.file->tryLock(files::LockByte::Writer, true);  // a new file: nobody else can hold it
    s.holdsWriterLock = 1;
    s.journaled = 1;
    s.openMode = 2;
  }
  s.header = std::make_unique<ProjectHeader>(ProjectHeader::defaults(kind, language, headerLayoutKind));
  s.divisions = std::make_unique<DivisionTable>();
  s.events = std::make_unique<EventBlockChain>();
  // A new empty file must get its header at the first commit, sections or not.
  s.headerDirty = 1;
  s.autoSave = 0;
  s.endOffset = s.committedEnd = 0;
  s.scratch = 1;
  rememberFile(n);
  outSlot = n;
  return 0;
}

int ZEQPIO::waitForCommittedState(files::File& f, const std::string& path, FileProblem* problem) {
  auto fail = [problem](int code, FileProblem why) {
    if (problem) *problem = why;
    return code;
  };
  constexpr FileProblem kBusy = FileProblem::committerBusy;
  // Under the shared commit lock no commit or restore can start, so with no journal the
  // file holds a finished commit. A journal seen before the lock proves nothing: its
  // writer may die, or a new writer be about to restore it, before the lock is ours.
  // So the journal is looked for under the lock; a dead writer's is restored here, a
  // live writer's commit or restore is waited for (bounded).
  const auto until = std::chrono::steady_clock::now() + kReaderWait;
  while (true) {
    if (takeReaderLock(f, until) != 0) return fail(rc::kOpenFailed, kBusy);
    if (!files::pathExists(journalPath(path))) return 0;
    f.unlock(files::LockByte::Commit);
    if (int r = recoverJournalAsReader(path); r != 0) return fail(r, FileProblem::journalNotRolledBack);
    if (std::chrono::steady_clock::now() >= until) return fail(rc::kOpenFailed, kBusy);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int ZEQPIO::openProjectFile(const std::string& path, int mode, int& outSlot) {
  outSlot = 0;
  setProblem(FileProblem::none);
  clearWriteFailure();
  // The first reason found is the one the user is told; the code stays the operation's.
  auto fail = [this](int code, FileProblem problem) {
    if (problemKind_ == FileProblem::none) setProblem(problem);
    return code;
  };
  if (findFreeSlot() == 0) return fail(rc::kNoFreeSlot, FileProblem::tooManyOpen);
  removeLeftoverTemporaries(path);
  const files::PathKind kind = files::pathKind(path);
  if (kind == files::PathKind::None) return fail(rc::kProjectFileMissing, FileProblem::missing);
  if (kind == files::PathKind::Folder)
    setProblem(FileProblem::folder);
  else if (kind == files::PathKind::Other)
    setProblem(FileProblem::notRegular);

  std::unique_ptr<files::File> f;
  int result = 0;
  // Why an open for writing fell back to reading, for the message that says so.
  FileProblem readOnlyWhy = FileProblem::none;
  int finalMode = mode == 2 || mode == 3 ? mode : 1;
  if (finalMode != 1) {
    // The one writer of the project holds an exclusive lock that ends with its process.
    int rc = files::PosixFile::openExisting(path, files::Access::ReadWrite, f);
    const int err = rc != 0 ? errno : 0;
    const bool held = rc == 0 && f->tryLock(files::LockByte::Writer, true) != 0;
    if (held) rc = rc::kOpenFailed;
    if (rc != 0) {
      // The system says why the file cannot be written (a read-only file system is no
      // matter of permission); another program's writer lock is not a write that failed.
      if (!held) noteWriteFailure(path, err, rc::kOpenFailed);
      readOnlyWhy = held                                 ? FileProblem::writerElsewhere
                    : err == EACCES || err == EPERM      ? FileProblem::noWritePermission
                    : err == 0 && !files::mayWrite(path) ? FileProblem::noWritePermission
                                                         : FileProblem::notOpenableForWriting;
      if (finalMode == 2) return fail(rc::kOpenFailed, readOnlyWhy);
      f.reset();
      finalMode = 1;
      result = rc::kOpenedReadOnly;
    } else if (int r = recoverJournal(path, *f); r != 0) {
      return fail(r, FileProblem::journalNotRolledBack);
    }
  }
  if (finalMode == 1) {
    if (files::PosixFile::openExisting(path, files::Access::ReadOnly, f) != 0)
      return fail(rc::kOpenFailed, FileProblem::notOpenableForReading);
    FileProblem problem = FileProblem::unreadable;
    if (int r = waitForCommittedState(*f, path, &problem); r != 0) return fail(r, problem);
  }

  std::uint64_t len = 0;
  if (f->length(len) != 0) return fail(rc::kReadFailed, FileProblem::unreadable);
  if (len == 0) return fail(rc::kShortRead, FileProblem::empty);
  std::array<std::uint8_t, ProjectHeader::kSize> head{};
  if (int rc = checkProjectHeader(*f, &head); rc != 0) {
    switch (rc) {
      case rc::kShortRead: return fail(rc, FileProblem::shorterThanHeader);
      case rc::kBadMagic: return fail(rc, FileProblem::noHeader);
      case rc::kNewerVersion: return fail(rc, FileProblem::newerVersion);
      default: return fail(rc, FileProblem::unreadable);
    }
  }
  // A read-only project is not opened for writing at all: no slot is taken.
  if (mode == 2 && head[96] != 0) return fail(rc::kOpenedReadOnly, FileProblem::readOnlyProject);
  // The reader takes the lock again while it loads; between the two nothing is held.
  if (finalMode == 1) f->unlock(files::LockByte::Commit);

  int rc = openProjectOnFile(std::move(f), path, finalMode, outSlot);
  if (rc != 0) return fail(rc, FileProblem::notOpenable);
  ProjectSlot& s = slot(outSlot);
  s.journaled = 1;
  s.holdsWriterLock = finalMode != 1;
  s.autoSave = services_.settings->autoSaveSectionEdits() ? 1 : 0;
  setProblem(readOnlyWhy);
  return result;
}

void ZEQPIO::removeLeftoverTemporaries(const std::string& projectPath) {
  const std::string folder = files::folderOf(projectPath);
  files::removeEndedProcessFiles(folder, files::fileNameOf(projectPath) + ".tmp", "");
  // What a save-as or an import killed while it wrote left beside a project of another
  // name in the same folder, which may never be saved to again.
  files::removeEndedProcessFilesMarked(folder, kSaveTemporaryMarker);
  // The data files are no project's own: what ended processes left of them is swept at
  // the first open of this process, not read again at every open. A process that ends
  // later leaves its files to the next program's first open. The folder is swept anew
  // only when it is another (its variables changed).
  std::string temp;
  if (files::privateTempFolder(temp) != 0) return;
  static std::mutex sweeping;
  static std::string swept;
  const std::lock_guard lock(sweeping);
  if (temp == swept) return;
  swept = temp;
  files::removeEndedProcessFiles(temp, kDataFilePrefix, kDataFileSuffix);
  // So are the read-only index files of editing runs whose program was killed: the
  // section document that removes one at the run's end never ran it.
  const std::string indexPrefix(file_extensions::kTemporaryIndexPrefix);
  for (std::string_view suffix : {file_extensions::kTemporaryIndexEnglish, file_extensions::kTemporaryIndexFrench})
    files::removeEndedProcessPrivateFiles(indexPrefix, std::string(suffix));
}

int ZEQPIO::recoverJournalAsReader(const std::string& path) {
  if (!files::pathExists(journalPath(path))) return 0;
  std::unique_ptr<files::File> probe;
  if (files::PosixFile::openExisting(path, files::Access::ReadOnly, probe) != 0) return rc::kOpenFailed;
  // A live writer's journal belongs to its commit (or its restore), which the reader waits out.
  if (probe->lockedByOther(files::LockByte::Writer, true)) return 0;
  probe.reset();
  std::unique_ptr<files::File> rw;
  if (files::PosixFile::openExisting(path, files::Access::ReadWrite, rw) != 0) {
    services_.notices->fileError(codepage::hostToUtf8(journalPath(path)), rc::kOpenFailed);
    return rc::kOpenFailed;
  }
  // A writer that came first rolls it back itself.
  if (rw->tryLock(files::LockByte::Writer, true) != 0) return 0;
  return recoverJournal(path, *rw);
}

int ZEQPIO::openProjectOnFile(std::unique_ptr<files::File> file, const std::string& path, int mode, int& outSlot) {
  outSlot = 0;
  int n = findFreeSlot();
  if (n == 0) return rc::kNoFreeSlot;
  std::uint64_t len = 0;
  if (int rc = file->length(len); rc != 0) return rc;
  if (len == 0) return rc::kShortRead;
  if (len > files::kMaxOffset) return rc::kSeekFailed;
  std::array<std::uint8_t, ProjectHeader::kSize> head{};
  if (int rc = checkProjectHeader(*file, &head); rc != 0) return rc;
  if (mode == 2 && head[96] != 0) return rc::kOpenedReadOnly;

  ProjectSlot& s = slot(n);
  s.inUse = 1;
  s.header = std::make_unique<ProjectHeader>(ProjectHeader::defaults(0, 0, 0));
  s.divisions = std::make_unique<DivisionTable>();
  s.events = std::make_unique<EventBlockChain>();
  s.headerDirty = 0;
  s.openMode = mode == 2 || mode == 3 ? mode : 1;
  s.endOffset = s.committedEnd = static_cast<std::uint32_t>(len);
  s.scratch = 0;
  s.file = std::move(file);
  s.path = path;
  rememberFile(n);
  outSlot = n;
  return 0;
}

int ZEQPIO::loadProjectTables(int n) {
  setProblem(FileProblem::none);
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  // A reader reads one finished commit: no commit starts while it reads the tables.
  if (s.readOnlyOpen() && s.journaled && s.file) {
    FileProblem problem = FileProblem::unreadable;
    if (int rc = waitForCommittedState(*s.file, s.path, &problem); rc != 0) {
      setProblem(problem);
      freeSlot(n);
      return rc;
    }
    s.holdsCommitReadLock = 1;
  }
  if (int rc = readProjectHeader(n); rc != 0) {
    setProblem(FileProblem::headerUnreadable);
    freeSlot(n);
    return rc;
  }
  int divisions = 0;
  if (int rc = loadTables(n, divisions); rc != 0) {
    setProblem(rc == rc::kShortRead  ? FileProblem::eventsCutShort
               : rc == rc::kBadMagic ? FileProblem::eventsDamaged
                                     : FileProblem::unreadable);
    if (checkSlot(n) == 0) freeSlot(n);
    return rc;
  }
  if (s.holdsCommitReadLock) {
    s.file->unlock(files::LockByte::Commit);
    s.holdsCommitReadLock = 0;
  }
  // Sections that were checked out when the program last ended come back as normal ones.
  int reset = 0;
  DivisionTable& t = *s.divisions;
  for (int d = 1; d <= t.count; ++d) {
    DivisionRecord& rec = t.record(d);
    for (int sec = 1; sec <= rec.count; ++sec) {
      if (rec.entries[sec - 1].desc.state == state::kCheckedOut) {
        rec.entries[sec - 1].desc.state = state::kNormal;
        markSectionChanged(SectionHandle::make(n, d, sec));
        ++reset;
      }
    }
  }
  if (reset > 0) services_.notices->information(202, {std::to_string(reset)});
  // A series print's temporary section that a run left behind (it ended without its
  // clean-up) goes as it would have gone at the end of that run.
  for (int d = 1; d <= t.count; ++d) {
    DivisionRecord& rec = t.record(d);
    for (int sec = rec.count; sec >= 1; --sec) {
      const SectionEntry& e = rec.entries[sec - 1];
      if (e.desc.kind == kTemporarySectionKind && (sec == rec.count || !e.edit.isSet()))
        removeTemporarySection(SectionHandle::make(n, d, sec));
    }
  }
  rebuildSectionLinks(n);
  if (divisions != 0) s.partialLoad = 1;
  if (s.cutInFirstBlocks) {
    // Whoever opened it, for whatever mode: the next append of a writer would go over
    // what is left of the file. It is held for reading, the writer's lock given up.
    if (!s.readOnlyOpen()) {
      if (s.holdsWriterLock && s.file) s.file->unlock(files::LockByte::Writer);
      s.holdsWriterLock = 0;
      s.openMode = 1;
    }
    setProblem(FileProblem::cutInFirstBlocks);
    return rc::kLoadWarnings;
  }
  if (s.partialLoad)
    setProblem(FileProblem::divisionsDamaged);
  else if (s.damagedRecords != 0)
    setProblem(FileProblem::recordsDamaged);
  return divisions != 0 || s.damagedRecords != 0 ? rc::kLoadWarnings : 0;
}

void ZEQPIO::setProblem(FileProblem problem) {
  problemKind_ = problem;
  problem_ = std::string(fileProblemText(problem));
}

bool ZEQPIO::isSectionRecordReadable(SectionHandle h) {
  const SectionEntry* e = getSectionRecord(h);
  if (!e) return false;
  if (e->edit.isSet() && (e->desc.state == state::kSuperseded || (e->desc.marks & 0x03))) return false;
  if (e->desc.type == texttype::kExternalFile && !e->desc.hasExternalFile()) return true;
  std::uint64_t at = recordFileOffset(h);
  if (at == 0) return false;
  SectionRecordHeader header;
  return readSectionRecord(h.slot(), at, &header, nullptr, nullptr, nullptr) == 0;
}

// Save-as lays the new project out twice over the same walk: a dry run that fixes every
// entry's record offset, then the writing, in file order from offset 0.
int ZEQPIO::copySectionsForSaveAs(int src, int dst, bool dryRun) {
  DivisionTable& from = *slot(src).divisions;
  int written = 0;
  int division = 0;
  for (int d = 1; d <= from.count; ++d) {
    DivisionRecord& rec = from.record(d);
    DivisionSideTable& side = from.side(d);
    for (int sec = 1; sec <= rec.count; ++sec) {
      SectionHandle h = SectionHandle::make(src, d, sec);
      const SectionEntry& e = rec.entries[sec - 1];
      if (dryRun) {
        if (!isSectionRecordReadable(h)) {
          side.linkPosition[sec - 1] |= 0x8000;
          continue;
        }
        if (side.text[sec - 1]) return rc::kTextOut;
        SectionDescription desc = e.desc;
        if (desc.type == texttype::kExternalSection) desc.type = 9;
        SectionHandle nh;
        if (int rc = addSectionRecord(dst, desc, nullptr, nh, nullptr, nullptr); rc != 0) return rc;
        SectionEntry& ne = *getSectionRecord(nh);
        if (ne.desc.type == texttype::kOther) ne.desc.type = texttype::kLinePair;
        ne.edit = e.edit;
        std::uint64_t recordSize = 0;
        if (e.recordOffset != 0) {
          SectionRecordHeader header;
          if (int rc = readSectionRecord(src, recordFileOffset(h), &header, nullptr, nullptr, nullptr); rc != 0)
            return rc;
          ne.recordOffset = slot(dst).endOffset - slot(dst).divisions->offsets[nh.division() - 1];
          recordSize = header.recordSize();
        }
        ne.format = e.format;
        ne.layout = e.layout;
        ne.linkWord = 0;
        ne.copied450 = e.copied450;
        ne.copyLevel = e.copyLevel;
        std::uint16_t target = 0;
        if (followSectionLink(h, true, &target, true)) {
          SectionEntry* te = getSectionRecord(SectionHandle::make(src, (target >> 6) + 1, (target & 63) + 1));
          if (te) {
            DivisionSideTable& tside = from.side((target >> 6) + 1);
            ne.linkWord = static_cast<std::uint16_t>(tside.linkPosition[target & 63] | 0x8000);
          }
        }
        // Where this section stands in the new project, for the links of later ones.
        side.linkPosition[sec - 1] = nh.position();
        slot(dst).divisions->side(nh.division()).clearChanged();
        if (slot(dst).endOffset + recordSize > files::kMaxOffset)
          return noteWriteFailure(slot(dst).path, EFBIG, rc::kWriteFailed);
        slot(dst).endOffset += static_cast<std::uint32_t>(recordSize);
        continue;
      }
      if (side.linkPosition[sec - 1] & 0x8000) continue;
      if (written == 0) {
        slot(dst).events->blocks[0].dirty = true;
        if (int rc = writeEventBlock(dst, 1, true); rc != 0) return rc;
      }
      if (written % kSectionsPerDivision == 0) {
        if (int rc = writeDivisionBlock(dst, ++division, true, true); rc != 0) return rc;
      }
      ++written;
      if (e.recordOffset == 0) continue;
      // The record is copied byte for byte: it is never changed once written.
      SectionRecordHeader header;
      std::uint64_t at = recordFileOffset(h);
      if (int rc = readSectionRecord(src, at, &header, nullptr, nullptr, nullptr); rc != 0) return rc;
      std::vector<std::uint8_t> bytes(static_cast<std::size_t>(header.recordSize()));
      if (const std::vector<std::uint8_t>* kept = recordKeptInMemory(src, at); kept && kept->size() == bytes.size()) {
        bytes = *kept;
      } else {
        std::uint64_t len = 0;
        if (int rc = fileLength(src, len); rc != 0) return rc;
        // The padding of a foreign file's last record may be missing: it reads as 0xFF.
        std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), len - at));
        std::fill(bytes.begin(), bytes.end(), 0xFF);
        if (int rc = slot(src).target()->read(at, std::span<std::uint8_t>(bytes).first(have)); rc != 0) return rc;
      }
      if (int rc = appendBytes(dst, bytes); rc != 0) return rc::kWriteFailed;
    }
  }
  // A project with no section to copy still gets its first blocks, as a commit gives
  // them: a file without them is a cut file.
  if (dryRun) return slot(dst).divisions->count == 0 ? addFirstBlocks(dst) : 0;
  if (written == 0) {
    slot(dst).events->blocks[0].dirty = true;
    if (int rc = writeEventBlock(dst, 1, true); rc != 0) return rc;
    if (int rc = writeDivisionBlock(dst, 1, true, true); rc != 0) return rc;
  }
  return 0;
}

int ZEQPIO::saveProjectAs(int n, const std::string& path, int& outSlot, std::int32_t kind, files::File* archive) {
  outSlot = 0;
  setProblem(FileProblem::none);
  clearWriteFailure();
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& src = slot(n);
  // The target: path's folder and name (the source's name when it names a folder), .spp.
  std::string folder;
  std::string name;
  if (!path.empty() && (path.back() == '/' || files::isFolder(path))) {
    folder = path.substr(0, path.find_last_not_of('/') + 1);
    name = files::fileNameOf(src.path);
  } else {
    std::size_t cut = path.rfind('/');
    if (cut != std::string::npos) folder = path.substr(0, cut);
    name = path.substr(cut == std::string::npos ? 0 : cut + 1);
    // No name at all (an empty path) takes the source's, as a bare folder does.
    if (name.empty()) name = files::fileNameOf(src.path);
  }
  const std::string newPath = (folder.empty() && !path.empty() && path[0] == '/' ? "/"
                               : folder.empty()                                  ? ""
                                                                                 : folder + "/") +
                              withSppExtension(name);
  // Writing a project over itself would destroy what it copies.
  if (files::sameFile(newPath, src.path)) return rc::kAlreadyExists;

  int dst = 0;
  if (int rc = createProjectSlot(kind, dst, src.header->language, 0, newPath, false); rc != 0) return rc;
  clearSectionLinkWords(n);

  TransactionRecord& tx = *services_.transactions;
  struct TxGuard {
    TransactionRecord& tx;
    bool owned;
    ~TxGuard() {
      if (owned && tx.kind == txkind::kSaveAsProject) {
        tx.kind = txkind::kNone;
        tx.scope = txscope::kNone;
        tx.enabled = 1;
      }
    }
  } guard{tx, false};
  if (tx.kind == txkind::kNone) {
    tx.kind = txkind::kSaveAsProject;
    tx.enabled = 0;
    guard.owned = true;
  }

  ProjectSlot& out = slot(dst);
  out.endOffset = ProjectHeader::kSize;
  ProjectHeader& h = *out.header;
  const ProjectHeader& sh = *src.header;
  h.kind = sh.kind;
  h.language = sh.language;
  h.title = sh.title;
  h.readOnly = 0;
  h.defaultHeaderLayout = sh.defaultHeaderLayout;
  h.customProjectHeader = sh.customProjectHeader;
  h.headerOption = sh.headerOption;
  h.layout = sh.layout;
  h.secondLayout = sh.secondLayout;
  h.layout.recountLines();
  h.int420 = sh.int420;
  h.word432 = sh.word432;
  h.flagMask = sh.flagMask;
  h.flagValues = sh.flagValues;
  h.margins = sh.margins;
  h.defaultFormat = sh.defaultFormat;
  h.copyCounter = sh.copyCounter;
  h.locOptions = sh.locOptions;
  h.bytes481 = sh.bytes481;
  h.settingsChanged = sh.settingsChanged;
  h.locNumberSuffix = sh.locNumberSuffix;
  h.word580 = sh.word580;
  h.word582 = sh.word582;
  h.int584 = sh.int584;
  if (h.title.view() == "NewProject") {
    std::string title = files::fileNameOf(newPath);
    h.setTitle(title.substr(0, title.rfind('.')));
  }

  auto fail = [&](int rc, const std::string& temp) {
    freeSlot(dst);
    if (!temp.empty()) files::removeFile(temp);
    return rc;
  };

  // The file that the new one is to replace, held as its writer until the rename: a
  // project another program is writing is not replaced under it (its later commits would
  // go to the replaced file and be lost).
  std::unique_ptr<files::File> replaced;
  if (!archive) {
    removeLeftoverTemporaries(newPath);
    if (int rc = lockReplacedProject(newPath, replaced); rc != 0) return fail(rc, {});
  }

  DryRunSink dry;
  out.dryRun = &dry;
  if (int rc = copySectionsForSaveAs(n, dst, true); rc != 0) {
    out.dryRun = nullptr;
    return fail(rc, {});
  }
  out.dryRun = nullptr;
  const std::uint32_t plannedEnd = out.endOffset;

  // The new file is written under a temporary name beside the target and renamed over
  // it only when complete: a failed or killed save-as leaves the old target as it was.
  std::string temp;
  if (archive) {
    out.archive = archive;
  } else {
    for (int attempt = 0; attempt < 100 && !out.file; ++attempt) {
      temp = files::ownPrefix(newPath + ".tmp") + std::to_string(attempt);
      int rc = files::PosixFile::createExclusive(temp, out.file);
      // The message names the target: the temporary name is the program's own business.
      if (rc != 0 && rc != files::kAlreadyExists) return fail(noteWriteFailure(newPath, errno, rc::kOpenFailed), {});
      if (rc != 0) temp.clear();
    }
    if (!out.file) return fail(noteWriteFailure(newPath, EEXIST, rc::kOpenFailed), {});
    out.file->tryLock(files::LockByte::Writer, true);
  }
  out.endOffset = out.committedEnd = 0;
  out.headerDirty = 1;
  if (out.divisions->count <= 16) h.version = 1;
  if (int rc = writeProjectHeader(dst); rc != 0)
    return checkSlot(dst) == 0 ? fail(rc, temp) : (files::removeFile(temp), rc);
  if (int rc = copySectionsForSaveAs(n, dst, false); rc != 0)
    return checkSlot(dst) == 0 ? fail(rc, temp) : (files::removeFile(temp), rc);
  if (out.endOffset != plannedEnd) {
    trace::line("ZEQPIO::saveProjectAs", "the written project does not match its layout");
    return fail(noteWriteFailure(newPath, 0, rc::kWriteFailed), temp);
  }
  if (out.file) {
    if (out.file->sync() != 0) return fail(noteWriteFailure(newPath, out.file->lastError(), rc::kWriteFailed), temp);
    if (files::renameFile(temp, newPath) != 0) return fail(noteWriteFailure(newPath, errno, rc::kWriteFailed), temp);
    files::syncFolderOf(newPath);
    replaced.reset();
    out.journaled = 1;
    out.holdsWriterLock = 1;
  } else {
    // The caller's archive ends with the save-as; the project is then the file it wrote,
    // opened when the slot next needs it.
    out.archive = nullptr;
    out.attachOnUse = 1;
  }
  out.openMode = 2;
  out.path = newPath;
  rememberFile(dst);

  releaseLinkedProjects(n);
  closeProjectDiscarding(n);
  out.scratch = 0;
  out.committedEnd = out.endOffset;
  // Synced before its rename; a file an archive wrote is on the disk as the caller left it.
  if (!out.attachOnUse) out.durableEnd = out.endOffset;
  out.appended = 0;
  outSlot = dst;
  return 0;
}

int ZEQPIO::lockReplacedProject(const std::string& path, std::unique_ptr<files::File>& out) {
  setProblem(FileProblem::none);
  const std::string journal = journalPath(path);
  int rc = files::PosixFile::openExisting(path, files::Access::ReadWrite, out);
  if (rc == files::kNoSuchFile) {
    // A journal without its project would be rolled back into the new file at its open.
    if (files::pathExists(journal)) {
      if (files::removeFile(journal) != 0) {
        setProblem(FileProblem::journalNotRemovable);
        return rc::kOpenFailed;
      }
      files::syncFolderOf(journal);
    }
    return 0;
  }
  if (rc != 0) {
    setProblem(FileProblem::notReplaceable);
    return noteWriteFailure(path, errno, rc::kOpenFailed);
  }
  if (out->tryLock(files::LockByte::Writer, true) != 0) {
    out.reset();
    setProblem(FileProblem::writerElsewhere);
    return rc::kOpenFailed;
  }
  // A dead writer's journal belongs to the old file: rolled back there, it cannot reach
  // the new one.
  if (recoverJournal(path, *out) != 0) {
    out.reset();
    setProblem(FileProblem::journalNotRolledBack);
    return rc::kOpenFailed;
  }
  return 0;
}

int ZEQPIO::attachSavedFile(int n) {
  ProjectSlot& s = slot(n);
  std::unique_ptr<files::File> f;
  if (files::PosixFile::openExisting(s.path, files::Access::ReadWrite, f) != 0)
    return noteWriteFailure(s.path, errno, rc::kOpenFailed);
  if (f->tryLock(files::LockByte::Writer, true) != 0) return rc::kOpenFailed;
  // Only the file the archive wrote is the project: its header and its length.
  std::uint64_t len = 0;
  if (checkProjectHeader(*f, nullptr) != 0 || f->length(len) != 0 || len != s.committedEnd) return rc::kOpenFailed;
  if (int rc = recoverJournal(s.path, *f); rc != 0) return rc;
  s.file = std::move(f);
  s.attachOnUse = 0;
  s.journaled = 1;
  s.holdsWriterLock = 1;
  rememberFile(n);
  return 0;
}

int ZEQPIO::commitAndReload(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  if (slot(n).header->readOnly == 0 || slot(n).writeAllowed) {
    if (int rc = commitProject(n); rc != 0) {
      // Another program's change of the file leaves the project here, for a Save As.
      if (checkSlot(n) == 0 && rc != rc::kChangedElsewhere) freeSlotAfterFailedCommit(n);
      return rc;
    }
  }
  rebuildSectionLinks(n);
  return 0;
}

int ZEQPIO::closeProject(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  if (slot(n).header->readOnly == 0 || slot(n).writeAllowed) {
    if (int rc = commitProject(n); rc != 0) return rc;
  }
  freeSlot(n);
  return 0;
}

int ZEQPIO::closeProjectDiscarding(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  const std::string path = s.path;
  // Every created project starts as scratch, but a file the caller named is the project
  // once a commit has written it: only a file in the private temporary folder, or one
  // that nothing was committed to, goes with the project.
  bool scratch = s.scratch != 0;
  if (scratch && s.committedEnd != 0) {
    std::string temp;
    scratch = files::privateTempFolder(temp) == 0 && files::sameFile(files::folderOf(path), temp);
  }
  // Records appended since the last commit are cut off; a project opened for reading
  // writes nothing, and a journal still waiting to be rolled back keeps every byte.
  // What the appends wrote over below the committed end goes back, so that the file is
  // again what the last commit (or the open) left.
  if (!scratch) restoreCommittedFile(n);
  freeSlot(n);
  if (scratch && !path.empty()) files::removeFile(path);
  return 0;
}

void ZEQPIO::restoreCommittedFile(int n) {
  ProjectSlot& s = slot(n);
  s.recordsSinceCommit.clear();
  if (!s.file || s.readOnlyOpen() || s.journalLeft) return;
  // What another program wrote to the file since is its own: nothing is cut off or put
  // back over it.
  if (checkFileUnchanged(n) != 0) {
    s.overwritten.clear();
    return;
  }
  const std::string& path = s.path;
  std::uint64_t len = 0;
  if (int rc = s.file->length(len); rc != 0) {
    services_.notices->fileError(codepage::hostToUtf8(path), rc);
  } else if (len > s.committedEnd) {
    if (int cut = s.file->truncate(s.committedEnd); cut != 0)
      services_.notices->fileError(codepage::hostToUtf8(path), cut);
  }
  for (auto it = s.overwritten.rbegin(); it != s.overwritten.rend(); ++it)
    if (int put = s.file->write(it->offset, it->old); put != 0) {
      services_.notices->fileError(codepage::hostToUtf8(path), put);
      break;
    }
  s.overwritten.clear();
  rememberFile(n);
}

void ZEQPIO::freeSlotAfterFailedCommit(int n) {
  restoreCommittedFile(n);
  freeSlot(n);
}

int ZEQPIO::closeAllProjects() {
  int lowest = 0;
  for (int n = 1; n <= kSlots; ++n) {
    if (!slot(n).inUse) continue;
    int rc = closeProject(n);
    if (rc < lowest) {
      // A failed commit leaves the project open: one more try decides.
      if (slot(n).inUse) rc = closeProject(n);
      lowest = std::min(lowest, rc);
    }
  }
  return lowest;
}

int ZEQPIO::getProjectChangeState(int n) const {
  if (checkSlot(n) != 0) return 0;
  const ProjectSlot& s = slot(n);
  const DivisionTable& t = *s.divisions;
  for (int d = 1; d <= t.count; ++d) {
    const DivisionSideTable& side = *t.sides[d - 1];
    if (side.countChanged || side.linkChanged ||
        std::any_of(side.sectionChanged.begin(), side.sectionChanged.end(), [](int f) { return f != 0; }))
      return 2;
  }
  if (s.headerDirty) return 1;
  for (int i = 0; i < s.events->count; ++i)
    if (s.events->blocks[i].dirty) return 1;
  return 0;
}

}  // namespace zeq
