// Transactions and commits: one or two sections, a list of sections, or the whole
// project. Every commit gathers its in-place writes and hands them to the journaled
// commit (commit_journal.cpp).

#include "platform/codepage/codepage.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"

namespace zeq {

// While it lives, the store's in-place writes are gathered into `writes`. Every commit
// starts with one: the cause of an earlier failed write is not this commit's.
class GatherScope {
 public:
  GatherScope(ZEQPIO& store, std::vector<ZEQPIO::PendingWrite>& writes) : store_(store) {
    store_.gather_ = &writes;
    store_.clearWriteFailure();
  }
  ~GatherScope() { store_.gather_ = nullptr; }
  GatherScope(const GatherScope&) = delete;
  GatherScope& operator=(const GatherScope&) = delete;

 private:
  ZEQPIO& store_;
};

namespace {

// The project header's version byte follows its three magic bytes and the magic byte.
constexpr std::uint64_t kHeaderVersionOffset = 4;

// The change flags of a project, kept so that a failed commit leaves them as they were:
// what it could not write is written by the next commit.
struct FlagSnapshot {
  std::uint8_t headerDirty = 0;
  std::vector<bool> events;
  struct Division {
    int entries, link, count;
    std::array<int, kSectionsPerDivision> sections;
  };
  std::vector<Division> divisions;

  explicit FlagSnapshot(const ProjectSlot& s) : headerDirty(s.headerDirty) {
    for (int i = 0; i < s.events->count; ++i) events.push_back(s.events->blocks[i].dirty);
    for (int d = 0; d < s.divisions->count; ++d) {
      const DivisionSideTable& side = *s.divisions->sides[d];
      divisions.push_back({side.entriesChanged, side.linkChanged, side.countChanged, side.sectionChanged});
    }
  }
  void restore(ProjectSlot& s) const {
    s.headerDirty = headerDirty;
    for (std::size_t i = 0; i < events.size() && i < static_cast<std::size_t>(s.events->count); ++i)
      s.events->blocks[i].dirty = events[i];
    for (std::size_t d = 0; d < divisions.size() && d < s.divisions->count; ++d) {
      DivisionSideTable& side = *s.divisions->sides[d];
      side.entriesChanged = divisions[d].entries;
      side.linkChanged = divisions[d].link;
      side.countChanged = divisions[d].count;
      side.sectionChanged = divisions[d].sections;
    }
  }
};

}  // namespace

void ZEQPIO::sendStatus(int stringId) {
  messages::Message m;
  m.id = messages::kSetMessageText;
  m.payload = messages::StatusText{stringId, {}};
  services_.messages->send(m);
}

// ---- Transactions ----

int ZEQPIO::openTransaction(std::uint16_t kind, std::uint16_t scope) {
  TransactionRecord& t = *services_.transactions;
  if (!t.enabled) return 1;
  if (t.kind != txkind::kNone) return 0;
  t.kind = kind;
  t.scope = scope;
  return 1;
}

int ZEQPIO::closeTransactionSectionProperties(SectionHandle h) {
  TransactionRecord& t = *services_.transactions;
  const std::uint16_t kind = t.kind;
  if (t.enabled) {
    if (kind == txkind::kNone) return rc::kNoTransaction;
    t.kind = txkind::kNone;
    t.scope = txscope::kNone;
  }
  if (h.isNone() || checkSlot(h.slot()) != 0 || !slot(h.slot()).autoSave) return 0;
  const std::string path = slot(h.slot()).path;
  const std::string number = codepage::cp437ToUtf8(formatSectionNumber(h));
  int rc = commitSectionIfChanged(h);
  if (rc != 0 && failedWriting(rc)) {
    warnWriteFailure(*services_.notices, write_msg::kAutoSaveSection,
                     {std::string("ZEQPIO::closeTransactionSectionProperties (") + transactionKindName(kind) + ")",
                      number},
                     writeFailureFor(rc, path), rc);
  } else if (rc != 0) {
    char text[256];
    std::snprintf(text, sizeof text, "ZEQPIO::closeTransactionSectionProperties - Error auto-saving '%s', rc=%d.",
                  transactionKindName(kind), rc);
    services_.notices->warning(text, {}, NoticeIcon::Warning);
  }
  return rc;
}

// ---- Commits ----

bool ZEQPIO::isWritable(int n) const {
  if (checkSlot(n) != 0) return false;
  const ProjectSlot& s = slot(n);
  // A project opened for reading only never writes, whatever its header says.
  if (s.readOnlyOpen()) return false;
  return s.header->readOnly == 0 || s.writeAllowed;
}

void ZEQPIO::markCommitted(int n) {
  ProjectSlot& s = slot(n);
  s.committedEnd = s.endOffset;
  // The commit's sync put everything it references on the disk.
  s.durableEnd = s.endOffset;
  s.appended = 0;
  // What the session wrote over is part of the commit now.
  s.overwritten.clear();
  s.recordsSinceCommit.clear();
}

// The header's version byte tells older readers whether there are more than 16 divisions:
// a section commit that opened the 17th takes the byte with it, and only the byte, so that
// the header's other changes still wait for the project's commit. The byte on the file
// decides: in memory a project made in this session says 2 while its file says 1.
int ZEQPIO::raiseVersionByteIfBehind(int n, bool& raised) {
  raised = false;
  ProjectSlot& s = slot(n);
  if (s.divisions->count <= 16) return 0;
  std::array<std::uint8_t, 1> stored{};
  if (files::File* f = s.target(); f == nullptr || f->read(kHeaderVersionOffset, stored) != 0)
    stored[0] = s.header->version;
  if (stored[0] >= 2) return 0;
  static constexpr std::array<std::uint8_t, 1> kVersion2{2};
  if (int rc = writeAt(n, kHeaderVersionOffset, kVersion2, false); rc != 0) return rc;
  raised = true;
  return 0;
}

int ZEQPIO::commitSection(SectionHandle h, SectionHandle second) {
  const int n = h.slot();
  if (h.isNone() || !isWritable(n)) return 0;
  ProjectSlot& s = slot(n);
  FlagSnapshot before(s);
  sendStatus(203);
  std::vector<PendingWrite> writes;
  int rc = 0;
  bool versionUp = false;
  {
    GatherScope gather(*this, writes);
    // One commit is one project's file: a second section of another project waits for its own.
    if (!second.isNone() && second.slot() == n) rc = writeSectionEntry(second);
    if (rc == 0) rc = writeSectionEntry(h);
    if (rc == 0) rc = writeDivisionCount(h);
    if (rc == 0) rc = writeDivisionLink(h);
    if (rc == 0) rc = raiseVersionByteIfBehind(n, versionUp);
  }
  if (rc == 0) rc = runCommit(n, writes);
  if (rc != 0) {
    if (checkSlot(n) == 0) before.restore(s);
    return rc;
  }
  if (versionUp) s.header->version = 2;
  sendStatus(204);
  return 0;
}

int ZEQPIO::commitSections(const SectionSortList& list, bool writeCounts) {
  if (list.lastIndex < 0) return 0;
  SectionHandle first = SectionHandle::none();
  const int last = std::min<int>(list.lastIndex, static_cast<int>(list.handles.size()) - 1);
  for (int i = 0; i <= last && first.isNone(); ++i) first = list.handles[i];
  if (first.isNone()) return 0;
  const int n = first.slot();
  if (!isWritable(n)) return 0;
  ProjectSlot& s = slot(n);
  FlagSnapshot before(s);
  sendStatus(203);
  std::vector<PendingWrite> writes;
  int rc = 0;
  bool versionUp = false;
  {
    GatherScope gather(*this, writes);
    SectionHandle previous = SectionHandle::none();
    for (int i = 0; i <= last; ++i) {
      SectionHandle h = list.handles[i];
      // One commit is one project: a handle of another slot has no place in it.
      if (h.isNone() || h.slot() != n) continue;
      if (!previous.isNone() && previous.division() != h.division() && rc == 0 && writeCounts) {
        rc = writeDivisionCount(previous);
        if (rc == 0) rc = writeDivisionLink(h);
      }
      if (rc == 0) rc = writeSectionEntry(h);
      previous = h;
    }
    if (rc == 0 && writeCounts && !previous.isNone()) {
      rc = writeDivisionCount(previous);
      if (rc == 0) rc = writeDivisionLink(previous);
    }
    // Without the counts the new divisions are not on the file yet.
    if (rc == 0 && writeCounts) rc = raiseVersionByteIfBehind(n, versionUp);
  }
  if (rc == 0) rc = runCommit(n, writes);
  if (rc != 0) {
    if (checkSlot(n) == 0) before.restore(s);
    return rc;
  }
  if (versionUp) s.header->version = 2;
  sendStatus(204);
  return 0;
}

int ZEQPIO::commitSectionIfChanged(SectionHandle h) {
  const int n = h.slot();
  if (h.isNone() || !isWritable(n)) return 0;
  if (!getSectionRecord(h) || !sideTable(h).sectionChanged[h.section() - 1]) return 0;
  ProjectSlot& s = slot(n);
  FlagSnapshot before(s);
  std::vector<PendingWrite> writes;
  int rc;
  {
    GatherScope gather(*this, writes);
    rc = writeSectionEntry(h);
  }
  if (rc == 0) rc = runCommit(n, writes);
  if (rc != 0 && checkSlot(n) == 0) before.restore(s);
  return rc;
}

int ZEQPIO::commitProject(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  // Opened for reading: its changes stay in memory and go when it is closed.
  if (s.readOnlyOpen()) return 0;
  if (!s.scratch && s.file) {
    if (int rc = checkProjectHeader(*s.file, nullptr); rc != 0) return rc;
  }
  // A project without sections gets its first blocks all the same (appended, and so cut
  // off again by a failed commit).
  if (int rc = addFirstBlocks(n); rc != 0) return rc;
  FlagSnapshot before(s);
  std::vector<PendingWrite> writes;
  bool blocks = false;
  int rc = 0;
  {
    GatherScope gather(*this, writes);
    rc = writeProjectHeader(n);
    for (int i = 1; rc == 0 && i <= s.events->count; ++i) rc = writeEventBlock(n, i, false);
    DivisionTable& t = *s.divisions;
    for (int d = 1; rc == 0 && d <= t.count; ++d) {
      const DivisionSideTable& side = t.side(d);
      bool force = side.linkChanged || side.countChanged ||
                   std::any_of(side.sectionChanged.begin(), side.sectionChanged.end(), [](int f) { return f != 0; });
      rc = writeDivisionBlock(n, d, false, force);
    }
    for (const auto& w : writes) blocks = blocks || w.block;
  }
  if (rc == 0) rc = runCommit(n, writes);
  if (rc != 0 && checkSlot(n) == 0) {
    // A block that could not be written takes the project out of the store, as any
    // failed block write does; the file holds its last commit again. Refused because
    // another program changed the file, the project stays, for a Save As.
    if (blocks && rc != rc::kChangedElsewhere)
      freeSlotAfterFailedCommit(n);
    else
      before.restore(s);
  }
  return rc;
}

int ZEQPIO::commitProjectWithNotices(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  if (!isWritable(n)) return 0;
  sendStatus(203);
  int rc = commitProject(n);
  if (rc != 0) return rc;
  sendStatus(204);
  return 0;
}

}  // namespace zeq
