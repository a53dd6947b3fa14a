#include "platform/files/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <span>

#include "platform/files/file.hpp"
#include "platform/files/regular_file.hpp"

namespace zeq::files {

namespace {

// The descriptor of a file to be read whole and how many bytes to read: its size, cut to
// maxBytes when that is not 0. 0, or the code of the failure (nothing is left open).
int openWhole(const std::string& path, std::size_t maxBytes, const InputKind* kind, std::string* why, int& fd,
              std::size_t& want) {
  struct stat st{};
  fd = openRegularFile(path, O_RDONLY, &st);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kNoSuchFile : kOpenFailed;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (kind) {
    if (int rc = checkInputSize(path, size, *kind, why); rc != 0) {
      ::close(fd);
      return rc;
    }
  }
  want = static_cast<std::size_t>(size);
  if (maxBytes != 0 && maxBytes < want) want = maxBytes;
  return 0;
}

// Reads n bytes into dst: 0, kReadFailed, or kShortRead when the file ends first.
int readExactly(int fd, char* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::read(fd, dst + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return kReadFailed;
    }
    if (got == 0) return kShortRead;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

// What a string is grown by at a time.
constexpr std::size_t kReadChunk = std::size_t{32} << 10;

int readOpen(const std::string& path, std::string& out, std::size_t maxBytes, const InputKind* kind, std::string* why) {
  int fd = -1;
  std::size_t want = 0;
  if (int rc = openWhole(path, maxBytes, kind, why, fd, want); rc != 0) return rc;
  std::string buf;
  try {
    buf.reserve(want);
  } catch (const std::exception&) {  // too large to hold: a read error, not a crash
    ::close(fd);
    return kReadFailed;
  }
  // The string grows by what each read brought: its bytes are written once, by the copy
  // of what was read, instead of being zero-filled first.
  char chunk[kReadChunk];
  int rc = 0;
  while (rc == 0 && buf.size() < want) {
    const std::size_t n = std::min(kReadChunk, want - buf.size());
    rc = readExactly(fd, chunk, n);
    if (rc == 0) buf.append(chunk, n);
  }
  ::close(fd);
  if (rc != 0) return rc;
  out = std::move(buf);
  return 0;
}

}  // namespace

std::string tooLargeText(std::uint64_t size, const InputKind& kind) {
  return "is " + std::to_string(size) + " bytes, more than the " + std::to_string(kind.limit) + " bytes " + kind.what +
         " may have";
}

int checkInputSize(const std::string& path, std::uint64_t size, const InputKind& kind, std::string* why) {
  if (size <= kind.limit) return 0;
  if (why) *why = path + " " + tooLargeText(size, kind);
  return kTooLarge;
}

int readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes) {
  return readOpen(path, out, maxBytes, nullptr, nullptr);
}

int readWholeFile(const std::string& path, std::string& out, const InputKind& kind, std::string* why) {
  return readOpen(path, out, 0, &kind, why);
}

int readWholeFile(const std::string& path, FileBytes& out, const InputKind& kind, std::string* why) {
  out.size_ = 0;
  int fd = -1;
  std::size_t want = 0;
  if (int rc = openWhole(path, 0, &kind, why, fd, want); rc != 0) return rc;
  if (want > out.capacity_) {
    try {
      out.bytes_ = std::make_unique_for_overwrite<char[]>(want);
    } catch (const std::exception&) {  // too large to hold: a read error, not a crash
      out.bytes_.reset();
      out.capacity_ = 0;
      ::close(fd);
      return kReadFailed;
    }
    out.capacity_ = want;
  }
  const int rc = readExactly(fd, out.bytes_.get(), want);
  ::close(fd);
  if (rc != 0) return rc;
  out.size_ = want;
  return 0;
}

int writeWholeFile(const std::string& path, std::string_view bytes, unsigned flags) {
  std::unique_ptr<File> file;
  if (const int rc = openWithMode(path, flags, file); rc != 0) return rc;
  int rc = file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  int err = rc != 0 ? file->lastError() : 0;
  // A failing close (a deferred write error) is a write error too.
  if (file->close() != 0 && rc == 0) {
    rc = kWriteFailed;
    err = file->lastError();
  }
  if (rc != 0) errno = err;
  return rc;
}

int fileModificationTime(const std::string& path, std::time_t& out) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return kNoSuchFile;
  out = st.st_mtime;
  return 0;
}

}  // namespace zeq::files
