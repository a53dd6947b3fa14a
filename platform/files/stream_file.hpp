#pragma once
// A file read and written in sequence from a current position, for the document
// framework's file objects (the import's files). Failures return -1 and leave errno
// saying why, as the system calls do, so that the caller can choose its message by it.

#include <cstddef>
#include <string>

namespace zeq::files {

class StreamFile {
 public:
  // Read: an existing regular file only (a FIFO or device is refused, never waited on).
  // WriteEmptied: made when missing, else emptied. WriteKept: made when missing, its bytes
  // kept.
  enum class Mode { Read, WriteEmptied, WriteKept };
  enum class Origin { Begin, Current, End };

  StreamFile() = default;
  ~StreamFile();
  StreamFile(StreamFile&& other) noexcept;
  StreamFile& operator=(StreamFile&& other) noexcept;
  StreamFile(const StreamFile&) = delete;
  StreamFile& operator=(const StreamFile&) = delete;

  // 0 or -1. A file still open is closed first.
  int open(const std::string& path, Mode mode);
  bool isOpen() const { return fd_ >= 0; }

  // Bytes read (fewer at the end of the file, 0 there) or -1.
  long long read(char* out, std::size_t n);
  // n or -1.
  long long write(const char* data, std::size_t n);
  // The new position or -1.
  long long seek(long long offset, Origin origin);
  long long length() const;
  long long position() const;
  int setLength(long long length);
  // An exclusive (process) lock over a byte range, without waiting; 0 or -1.
  int lockRange(long long position, long long count);
  int unlockRange(long long position, long long count);
  // A second file on the same open file (sharing its position): 0 or -1.
  int duplicate(StreamFile& out) const;
  // Writes the data through to the disk: 0 (also when not open) or -1.
  int sync();
  // 0 (also when not open) or -1; closed either way.
  int close();
  // Closed, whatever the close says.
  void abort();

 private:
  int fd_ = -1;
};

}  // namespace zeq::files
