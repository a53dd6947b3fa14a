// The journal that makes a commit atomic. The project file keeps its format; beside it,
// NAME.spp-journal holds the old bytes of every region a commit rewrites in place:
//   1. write the journal (magic, the length the file is cut back to, each region's offset,
//      length and old bytes, a CRC-32 over all of it), sync it and its folder;
//   2. rewrite the regions in place and sync the file (which takes the records appended
//      since the last commit to the disk as well);
//   3. remove the journal (the commit point) and sync the folder.
// The length a journal cuts back to is where the last commit left the file, which that
// commit's sync put on the disk: the records appended since need no sync of their own
// before the journal, as a rollback cuts them off. Where that end is not known (the first
// commit of a new file, a partial load), the file is synced first and the journal keeps
// its whole length. A complete, valid journal with no live writer is hot: the next open
// puts the old bytes back. A journal that is incomplete or invalid was written before any
// in-place write: it is set aside, never applied. docs/formats/commit-journal.md says
// why each sync is there.

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/bytes/byte_reader.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/bytes/byte_writer.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/trace/trace.hpp"
#include "store/project_store.hpp"

namespace zeq {
namespace {

constexpr std::array<std::uint8_t, 8> kJournalMagic{'V', 'X', 'O', 'J', 'R', 'N', 'L', 1};
constexpr std::size_t kJournalHead = 8 + 8 + 4;
constexpr std::size_t kRegionHead = 8 + 4;
// How long a commit waits for readers that are loading, and a reader for a commit.
constexpr auto kLockWait = std::chrono::seconds(10);

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

struct Region {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> old;  // the bytes the file held there (shorter past its end)
};

struct Journal {
  std::uint64_t length = 0;  // the file's length before the commit
  std::vector<Region> regions;
};

// The journal of `j` that cuts the file back to `cut` (at most j.length): only the
// regions that start below the cut, their old bytes up to it.
std::vector<std::uint8_t> encode(const Journal& j, std::uint64_t cut) {
  auto kept = [cut](const Region& r) { return r.offset < cut; };
  auto oldPart = [cut](const Region& r) {
    return std::span<const std::uint8_t>(r.old).first(
        static_cast<std::size_t>(std::min<std::uint64_t>(r.old.size(), cut - r.offset)));
  };
  std::size_t size = kJournalHead + 4;
  std::uint32_t count = 0;
  for (const auto& r : j.regions)
    if (kept(r)) {
      size += kRegionHead + oldPart(r).size();
      ++count;
    }
  std::vector<std::uint8_t> out(size);
  bytes::ByteWriter w(out);
  w.bytes(kJournalMagic);
  w.u32(static_cast<std::uint32_t>(cut));
  w.u32(static_cast<std::uint32_t>(cut >> 32));
  w.u32(count);
  for (const auto& r : j.regions) {
    if (!kept(r)) continue;
    const auto old = oldPart(r);
    w.u32(static_cast<std::uint32_t>(r.offset));
    w.u32(static_cast<std::uint32_t>(r.offset >> 32));
    w.u32(static_cast<std::uint32_t>(old.size()));
    w.bytes(old);
  }
  w.u32(crc32(std::span<const std::uint8_t>(out).first(size - 4)));
  return out;
}

// A journal from the disk is outside input: every field is checked before use.
bool decode(std::span<const std::uint8_t> in, std::uint64_t fileLength, Journal& j) {
  if (in.size() < kJournalHead + 4) return false;
  if (!std::equal(kJournalMagic.begin(), kJournalMagic.end(), in.begin())) return false;
  bytes::ByteReader tail(in.last(4));
  if (tail.u32() != crc32(in.first(in.size() - 4))) return false;
  bytes::ByteReader r(in.first(in.size() - 4));
  r.skip(8);
  j.length = r.u32();
  j.length |= std::uint64_t{r.u32()} << 32;
  std::uint32_t count = r.u32();
  if (j.length > fileLength) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    Region reg;
    reg.offset = r.u32();
    reg.offset |= std::uint64_t{r.u32()} << 32;
    std::uint32_t n = r.u32();
    if (r.failed() || n > r.remaining()) return false;
    if (reg.offset > j.length || n > j.length - reg.offset) return false;
    reg.old.resize(n);
    r.bytes(reg.old);
    j.regions.push_back(std::move(reg));
  }
  return !r.failed() && r.remaining() == 0;
}

// Puts the old bytes back (last region first, so overlapping regions end as they began)
// and cuts the file to its old length.
int rollBack(files::File& f, const Journal& j) {
  for (auto it = j.regions.rbegin(); it != j.regions.rend(); ++it)
    if (!it->old.empty())
      if (f.write(it->offset, it->old) != 0) return rc::kWriteFailed;
  std::uint64_t len = 0;
  if (f.length(len) != 0) return rc::kWriteFailed;
  if (len != j.length && f.truncate(j.length) != 0) return rc::kWriteFailed;
  return f.sync() == 0 ? 0 : rc::kWriteFailed;
}

// Takes a lock, waiting a bounded time for its holder.
int lockWithin(files::File& f, files::LockByte which, bool exclusive) {
  auto until = std::chrono::steady_clock::now() + kLockWait;
  while (true) {
    if (f.tryLock(which, exclusive) == 0) return 0;
    if (std::chrono::steady_clock::now() >= until) return rc::kOpenFailed;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// 0, or -55 with `error` the errno of the step that failed.
int writeJournalFile(const std::string& path, const std::vector<std::uint8_t>& bytes, int& error) {
  std::unique_ptr<files::File> jf;
  int rc = files::PosixFile::createExclusive(path, jf);
  if (rc == files::kAlreadyExists) {
    // A journal we set aside earlier could not be renamed; it is ours to replace (no
    // other writer exists while we hold the writer lock).
    files::removeFile(path);
    rc = files::PosixFile::createExclusive(path, jf);
  }
  if (rc != 0) {
    error = errno;
    return rc::kWriteFailed;
  }
  if (jf->write(0, bytes) != 0 || jf->sync() != 0 || jf->close() != 0) {
    error = jf->lastError();
    files::removeFile(path);
    return rc::kWriteFailed;
  }
  if (files::syncFolderOf(path) == 0) return 0;
  error = errno;
  return rc::kWriteFailed;
}

}  // namespace

std::string ZEQPIO::journalPath(const std::string& projectPath) { return projectPath + "-journal"; }

int ZEQPIO::runCommit(int n, std::vector<PendingWrite>& writes) {
  ProjectSlot& s = slot(n);
  // Nothing appended and nothing to rewrite: the file stays exactly as it is.
  if (!s.appended && writes.empty()) return 0;
  files::File* f = fileFor(n);
  if (!f) return rc::kWriteFailed;
  // Never over another program's change: the project keeps its changes for a Save As.
  if (f == s.file.get())
    if (int rc = checkFileUnchanged(n); rc != 0) return rc;
  // Whatever the commit does to the file from here on is this project's own.
  struct Remember {
    ZEQPIO& store;
    int n;
    ~Remember() { store.rememberFile(n); }
  } remember{*this, n};
  // Without a journal, or without a known end of the last commit for one to cut back to,
  // the records appended since the last commit reach the disk before anything points at
  // them; so does a commit that only appended.
  const bool cutKnown = s.journaled && s.durableEnd != 0;
  if ((writes.empty() || !cutKnown) && f->sync() != 0)
    return noteWriteFailure(s.path, f->lastError(), rc::kWriteFailed);
  if (writes.empty()) {
    markCommitted(n);
    return 0;
  }
  // The last failed commit is not rolled back yet.
  if (s.journalLeft) return noteWriteFailure(journalPath(s.path), 0, rc::kWriteFailed);

  // `j` undoes the commit in this process, which keeps what was appended since the last
  // commit; the journal on the disk cuts it off.
  Journal j;
  if (f->length(j.length) != 0) return noteWriteFailure(s.path, f->lastError(), rc::kReadFailed);
  const std::uint64_t cut = cutKnown ? std::min<std::uint64_t>(s.durableEnd, j.length) : j.length;
  for (const auto& w : writes) {
    Region reg;
    reg.offset = w.offset;
    if (w.offset < j.length) {
      reg.old.resize(static_cast<std::size_t>(std::min<std::uint64_t>(w.bytes.size(), j.length - w.offset)));
      if (int rc = f->read(w.offset, reg.old); rc != 0) return noteWriteFailure(s.path, f->lastError(), rc);
    }
    j.regions.push_back(std::move(reg));
  }
  const std::string jpath = journalPath(s.path);
  if (s.journaled) {
    int error = 0;
    if (int rc = writeJournalFile(jpath, encode(j, cut), error); rc != 0) return noteWriteFailure(jpath, error, rc);
    // Readers that are loading finish first; new readers wait for the commit.
    if (lockWithin(*f, files::LockByte::Commit, true) != 0) {
      files::removeFile(jpath);
      files::syncFolderOf(jpath);
      return noteWriteFailure(s.path, 0, rc::kWriteFailed);
    }
    // Another program may have written while the readers were waited for.
    if (f == s.file.get())
      if (int rc = checkFileUnchanged(n); rc != 0) {
        f->unlock(files::LockByte::Commit);
        files::removeFile(jpath);
        files::syncFolderOf(jpath);
        return rc;
      }
  }

  int rc = 0;
  for (const auto& w : writes)
    if ((rc = f->write(w.offset, w.bytes)) != 0) break;
  if (rc == 0 && f->sync() != 0) rc = rc::kWriteFailed;
  if (rc != 0) noteWriteFailure(s.path, f->lastError(), rc);
  if (rc == 0 && s.journaled) {
    int removed = files::removeFile(jpath);
    if (removed != 0 && removed != files::kNoSuchFile) rc = noteWriteFailure(jpath, errno, rc::kWriteFailed);
  }
  if (rc != 0) {
    rc = rc == rc::kSeekFailed ? rc : rc::kWriteFailed;
    // Undo what reached the file, so that the disk holds the last commit again.
    if (rollBack(*f, j) == 0) {
      if (s.journaled) {
        files::removeFile(jpath);
        files::syncFolderOf(jpath);
      }
    } else {
      // The journal stays and is rolled back by the next open; nothing may cut the file.
      s.journalLeft = 1;
      trace::line("ZEQPIO::commit", "rolling back a failed commit failed; the journal stays: " + jpath);
    }
    if (s.journaled) f->unlock(files::LockByte::Commit);
    return rc;
  }
  if (s.journaled) {
    // Only durability against a power cut hangs on this; the commit itself is done.
    if (files::syncFolderOf(jpath) != 0) trace::line("ZEQPIO::commit", "folder sync failed after the commit");
    f->unlock(files::LockByte::Commit);
  }
  markCommitted(n);
  return 0;
}

int ZEQPIO::recoverJournal(const std::string& projectPath, files::File& file) {
  const std::string jpath = journalPath(projectPath);
  std::string raw;
  int rc = files::readWholeFile(jpath, raw);
  if (rc == files::kNoSuchFile) return 0;
  if (rc != 0) {
    services_.notices->fileError(codepage::hostToUtf8(jpath), rc::kOpenFailed);
    return rc::kOpenFailed;
  }
  std::uint64_t len = 0;
  if (file.length(len) != 0) return rc::kReadFailed;
  Journal j;
  auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
  if (!decode(bytes, len, j)) {
    // Written before any in-place write: the file holds its last commit.
    const std::string aside = jpath + ".invalid";
    trace::line("ZEQPIO::recoverJournal", "incomplete or invalid journal set aside: " + aside);
    if (files::renameFile(jpath, aside) != 0) files::removeFile(jpath);
    files::syncFolderOf(jpath);
    return 0;
  }
  // Readers that are loading finish first; none reads while the old bytes go back.
  if (lockWithin(file, files::LockByte::Commit, true) != 0) return rc::kOpenFailed;
  int rolled = rollBack(file, j);
  file.unlock(files::LockByte::Commit);
  if (rolled != 0) {
    services_.notices->fileError(codepage::hostToUtf8(jpath), rc::kOpenFailed);
    return rc::kOpenFailed;
  }
  trace::line("ZEQPIO::recoverJournal", "an interrupted commit was rolled back: " + projectPath);
  // A journal left behind would be applied again over later commits: the project is not
  // opened while it stays.
  if (int removed = files::removeFile(jpath); removed != 0 && removed != files::kNoSuchFile) {
    services_.notices->fileError(codepage::hostToUtf8(jpath), rc::kOpenFailed);
    return rc::kOpenFailed;
  }
  files::syncFolderOf(jpath);
  return 0;
}

}  // namespace zeq
