#pragma once
// A random-access file as the project store uses it. Errors are returned as the
// program's result codes, never thrown:
//   -48 cannot open or create, -52 seek (an offset the format cannot hold),
//   -53 read error, -54 short read, -55 write, truncate or sync error.
// Why the last one failed stays with the file as the system's errno (lastError), so that
// a message can name the cause after the caller has moved on.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files/file_codes.hpp"

namespace zeq::files {

// Offsets in project files are 32-bit.
inline constexpr std::uint64_t kMaxOffset = 0xFFFFFFFFull;

// Advisory locks on single bytes far past any data a project file can hold (its offsets
// are 32-bit), so they never cover real bytes. Open-file-description locks: they belong
// to this File and end when it is closed or the process dies.
enum class LockByte { Writer, Commit };

// What tells one state of a file from another: the file itself (device and inode), its
// size and the time its contents last changed. Equal identities of one file: nothing was
// written to it in between, but for a change of the same size within one tick of the
// file system's clock.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

class File {
 public:
  virtual ~File() = default;

  // Reads exactly out.size() bytes at offset: 0, -52, -53, or -54 when the file ends first.
  virtual int read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
  // Writes all bytes at offset: 0, -52, -55.
  virtual int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
  virtual int length(std::uint64_t& out) = 0;
  virtual int truncate(std::uint64_t length) = 0;
  virtual int sync() = 0;
  virtual int close() = 0;

  // Tries a lock without waiting: 0 when taken, -48 when another holds a conflicting
  // one (or locking fails). An exclusive lock needs a file open for writing.
  virtual int tryLock(LockByte which, bool exclusive) {
    (void)which;
    (void)exclusive;
    return 0;
  }
  virtual int unlock(LockByte which) {
    (void)which;
    return 0;
  }
  // Whether another open file holds a lock that would conflict with `exclusive` (true
  // when it cannot be told).
  virtual bool lockedByOther(LockByte which, bool exclusive) {
    (void)which;
    (void)exclusive;
    return false;
  }
  // An exclusive lock over the whole file, lock bytes included, without waiting: 0 or -48.
  // On a read-only file: a shared lock, taken only when no other open file holds any lock
  // on it. Held until the file is closed; meant for files that take no byte locks.
  virtual int tryLockWholeFile() { return 0; }
  // The read-only attribute as this program keeps it on its own files: mode 0444, or
  // 0600 once cleared. Set through the open file, so no link is followed, and the file's
  // times stay as they are. 0, or -55 (errno says why).
  virtual int setReadOnly(bool readOnly) {
    (void)readOnly;
    return kWriteFailed;
  }
  // The open file's identity as it is now: false when it cannot be told (a file in
  // memory has none).
  virtual bool identity(FileIdentity& out) {
    (void)out;
    return false;
  }

  // Writes at the caller's end offset and advances it; refuses (-55, nothing written)
  // a write that would take the end past 32 bits.
  int append(std::uint32_t& endOffset, std::span<const std::uint8_t> bytes);

  // The errno of the last operation of this file that failed (EFBIG for an offset past
  // what the format holds, EIO for a cut write of a crash test); 0 while none has.
  int lastError() const { return lastError_; }

  // Counters for tests and benchmarks.
  std::uint64_t bytesWritten() const { return bytesWritten_; }
  std::uint64_t syncCount() const { return syncs_; }

 protected:
  // Keeps `error` as the cause and returns `code`, for the failing ways out.
  int failed(int code, int error) {
    lastError_ = error;
    return code;
  }
  std::uint64_t bytesWritten_ = 0;
  std::uint64_t syncs_ = 0;
  int lastError_ = 0;
};

enum class Access { ReadOnly, ReadWrite };
// Whether a symbolic link at the path itself is followed (folders above it always are).
enum class Links { Follow, Refuse };
// Shared: mode 0666 before the umask. Private: mode 0600, whatever the umask.
enum class Permissions { Shared, Private };

// A file over a POSIX descriptor (opened with O_CLOEXEC).
class PosixFile final : public File {
 public:
  ~PosixFile() override;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // An existing regular file: -40 when it does not exist, -48 when it cannot be opened,
  // is not a regular file (a FIFO is refused at once, not waited on) or, with
  // Links::Refuse, is a symbolic link. On failure errno says why, as openRegularFile
  // sets it (ELOOP for a refused link). `size`, when given, receives the file's size.
  static int openExisting(const std::string& path, Access access, std::unique_ptr<File>& out,
                          Links links = Links::Follow, std::uint64_t* size = nullptr);
  // A new file, refused when the path exists (O_EXCL, no symlink followed): -42 when
  // anything is there, -48 when it cannot be made (errno says why).
  static int createExclusive(const std::string& path, std::unique_ptr<File>& out,
                             Permissions permissions = Permissions::Shared);
  // A private file for writing at a fixed name: made when missing (mode 0600), else
  // emptied, but only a regular file of this user with no other name is (a hard link
  // to someone's file is not). Never through a symbolic link, never a FIFO or device:
  // those are refused with -48, as is a folder, and nothing is changed then.
  static int replacePrivate(const std::string& path, std::unique_ptr<File>& out);
  // replacePrivate for a file this program may have left read-only (setReadOnly): an
  // existing regular file of this user with no other name is made writable first (its
  // times kept), then emptied. -48 with errno set otherwise: ELOOP for a symbolic link,
  // EPERM for a file of another user or with other names, EINVAL for a file that is not
  // regular.
  static int rewritePrivate(const std::string& path, std::unique_ptr<File>& out);
  // Takes over an open descriptor.
  static std::unique_ptr<File> adopt(int fd);

  int read(std::uint64_t offset, std::span<std::uint8_t> out) override;
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  int length(std::uint64_t& out) override;
  int truncate(std::uint64_t length) override;
  int sync() override;
  int close() override;
  int tryLock(LockByte which, bool exclusive) override;
  int unlock(LockByte which) override;
  bool lockedByOther(LockByte which, bool exclusive) override;
  int tryLockWholeFile() override;
  int setReadOnly(bool readOnly) override;
  bool identity(FileIdentity& out) override;

 private:
  explicit PosixFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// replacePrivate as a buffered stdio stream, for writers that write as they go: 0 with
// `out` open for writing (the caller closes it), or -48.
int replacePrivateStream(const std::string& path, std::FILE*& out);
// A buffered stdio stream for writing the file at `path` as it goes: made when missing
// (mode 0666 before the umask), else emptied. 0 with `out` open for writing (the caller
// closes it), or -48.
int openWriteStream(const std::string& path, std::FILE*& out);

// Open mode bits of the callers that open whole files by flags (the numeric values the
// callers have always passed).
inline constexpr unsigned kModeRead = 0x0000;
inline constexpr unsigned kModeWrite = 0x0001;
inline constexpr unsigned kModeReadWrite = 0x0002;
inline constexpr unsigned kShareExclusive = 0x0010;
inline constexpr unsigned kModeCreate = 0x1000;      // create when missing; truncate unless...
inline constexpr unsigned kModeNoTruncate = 0x2000;  // ...this is set too

// Opens a file by the mode bits for writing it from the start (kShareExclusive is not
// looked at): 0; -40 when it is missing and kModeCreate is not asked for, -49 when
// kModeCreate is asked for and its folder is missing, -48 for other failures (errno
// says why).
int openWithMode(const std::string& path, unsigned flags, std::unique_ptr<File>& out);

// Opens the file exclusively, trying for 2000 ms while another holds it (an exclusive
// whole-file lock): 0 on success (out holds the open, locked file), -48 when the time
// runs out, -40 when it does not exist and kModeCreate is not asked for. Opened for
// reading only, it is held with a shared lock taken while no one else held any.
// kModeCreate empties the file only once the lock is held.
int openFileWithRetry(std::unique_ptr<File>& out, const std::string& path, unsigned flags);

// The in-memory twin, for unit tests and fuzzing. Faults can be planted to show what
// the callers do when the disk fails.
class MemoryFile final : public File {
 public:
  MemoryFile() = default;
  explicit MemoryFile(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

  int read(std::uint64_t offset, std::span<std::uint8_t> out) override;
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
  int length(std::uint64_t& out) override;
  int truncate(std::uint64_t length) override;
  int sync() override;
  int close() override;

  const std::vector<std::uint8_t>& data() const { return data_; }
  std::vector<std::uint8_t>& data() { return data_; }

  // Writes fail (-55, lastError `error`) once this many more bytes have been written;
  // the write that crosses the limit stores its bytes up to the limit, as a disk that
  // fills up does.
  void failWritesAfter(std::uint64_t bytes, int error = ENOSPC) {
    writeBudget_ = bytes;
    writeError_ = error;
  }
  void failReads(bool on) { failReads_ = on; }
  void failSync(bool on, int error = EIO) {
    failSync_ = on;
    syncError_ = error;
  }

 private:
  std::vector<std::uint8_t> data_;
  std::uint64_t writeBudget_ = UINT64_MAX;
  int writeError_ = ENOSPC;
  int syncError_ = EIO;
  bool failReads_ = false;
  bool failSync_ = false;
  bool closed_ = false;
};

}  // namespace zeq::files
