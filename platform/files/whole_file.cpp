#include "platform/files/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <span>

#include "platform/files/file.hpp"
#include "platform/files/regular_file.hpp"

namespace zeq::files {

namespace {

int readOpen(const std::string& path, std::string& out, std::size_t maxBytes, const InputKind* kind,
             std::string* why) {
  struct stat st {};
  const int fd = openRegularFile(path, O_RDONLY, &st);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kNoSuchFile : kOpenFailed;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (kind) {
    if (int rc = checkInputSize(path, size, *kind, why); rc != 0) {
      ::close(fd);
      return rc;
    }
  }
  std::size_t want = static_cast<std::size_t>(size);
  if (maxBytes != 0 && maxBytes < want) want = maxBytes;
  std::string buf;
  try {
    buf.resize(want);
  } catch (const std::exception&) {  // too large to hold: a read error, not a crash
    ::close(fd);
    return kReadFailed;
  }
  std::size_t done = 0;
  int rc = 0;
  while (done < want) {
    ssize_t n = ::read(fd, buf.data() + done, want - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      rc = kReadFailed;
      break;
    }
    if (n == 0) {
      rc = kShortRead;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (rc != 0) return rc;
  out = std::move(buf);
  return 0;
}

}  // namespace

std::string tooLargeText(std::uint64_t size, const InputKind& kind) {
  return "is " + std::to_string(size) + " bytes, more than the " + std::to_string(kind.limit) + " bytes " +
         kind.what + " may have";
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

int writeWholeFile(const std::string& path, std::string_view bytes, unsigned flags) {
  std::unique_ptr<File> file;
  if (const int rc = openWithMode(path, flags, file); rc != 0) return rc;
  int rc = file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // A failing close (a deferred write error) is a write error too.
  if (file->close() != 0 && rc == 0) rc = kWriteFailed;
  return rc;
}

int fileModificationTime(const std::string& path, std::time_t& out) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kNoSuchFile;
  out = st.st_mtime;
  return 0;
}

}  // namespace zeq::files
