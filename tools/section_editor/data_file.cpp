/*
 * Keeps one locked descriptor on a section's data file and moves the file's whole contents through
 * it. Opening checks the path first and the opened descriptor next, and stores the descriptor in
 * `fd_` only once the lock is held, so a non-negative `fd_` means checked and locked. Reading and
 * writing refuse a negative `fd_` and pass explicit offsets, so neither depends on the
 * descriptor's file position.
 */
#include "tools/section_editor/data_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/regular_file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"

namespace zeq::section_editor {

namespace {

std::string systemText(int err) { return std::strerror(err); }

}  // namespace

bool DataFile::open(const std::string& path, std::string& error) {
  // The file held before is let go first, so a failed open leaves the object closed; `path_`
  // changes only on success.
  close();
  if (!files::isInPrivateTempFolder(path)) {
    error = path + ": the data file is not in the private temporary folder";
    return false;
  }
  struct stat st{};
  const int fd = files::openRegularFile(path, O_RDWR | O_NOFOLLOW, &st);
  if (fd < 0) {
    // With O_NOFOLLOW, open(2) reports a symbolic link as the last path component with ELOOP,
    // hence the wording of its own.
    error = path + ": " + (errno == ELOOP ? std::string("is a symbolic link") : files::openFailureText(errno));
    return false;
  }
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    error = path + ": the data file is not yours";
    return false;
  }
  // Another name for the same file (a hard link) may lie outside the private folder.
  if (st.st_nlink != 1) {
    ::close(fd);
    error = path + ": the data file has other names (hard links), so it is not the run's own";
    return false;
  }
  // Zeroed `l_start` and `l_len` cover the file from its start to any later end, and F_OFD_SETLK
  // wants `l_pid` zero. The request does not wait: a conflicting lock fails at once.
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    // Saved first, because ::close may overwrite errno.
    const int err = errno;
    ::close(fd);
    error = path + ": " +
            (err == EAGAIN || err == EACCES ? std::string("another editor holds the data file")
                                            : "cannot be locked: " + systemText(err));
    return false;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

bool DataFile::read(std::string& out, std::string& error) const {
  if (fd_ < 0) {
    error = path_ + ": the data file is closed";
    return false;
  }
  struct stat st{};
  if (::fstat(fd_, &st) != 0) {
    error = path_ + ": " + systemText(errno);
    return false;
  }
  if (files::checkInputSize(path_, static_cast<std::uint64_t>(st.st_size), files::kSectionTextInput, &error) != 0)
    return false;
  out.assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path_ + ": " + systemText(errno);
      return false;
    }
    // End of file before the size fstat gave: the file shrank meanwhile, and the resize below cuts
    // `out` to what was read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return true;
}

bool DataFile::write(std::string_view bytes, std::string& error) {
  if (fd_ < 0) {
    error = path_ + ": the data file is closed";
    return false;
  }
  // A short write goes on where it stopped: 4096 of 10000 bytes written leaves 5904 to put at
  // offset 4096.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = path_ + ": cannot be written: " + systemText(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Cutting comes after writing and matters when the new text is shorter: 300 bytes over 500 would
  // otherwise keep the last 200 old ones.
  if (::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd_) != 0) {
    error = path_ + ": cannot be written: " + systemText(errno);
    return false;
  }
  return true;
}

void DataFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace zeq::section_editor
