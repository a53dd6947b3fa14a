#pragma once
// Opening a file that is to be read. Only a regular file is opened: a FIFO, device,
// socket or folder named where a file is expected is refused before anything can wait on
// it (the open itself does not block, and the type is checked on the open descriptor).

#include <sys/stat.h>

#include <string>

#include "platform/files/file.hpp"

namespace zeq::files {

// Opens `path` with `flags` (O_RDONLY or O_RDWR, with O_NOFOLLOW where a link must not be
// followed); O_CLOEXEC and O_NOCTTY are added. Returns the descriptor, in blocking mode,
// or -1 with errno set: the open's own error, EISDIR for a folder, EINVAL for any other
// file that is not regular and for a path holding a NUL byte. `st`, when given, receives
// the file's status.
int openRegularFile(const std::string& path, int flags, struct stat* st = nullptr);

// What is wrong with a file whose open failed with `err`, for messages: "is a folder",
// "is not a regular file", or the system's text.
std::string openFailureText(int err);

// The identity a file's status tells.
inline FileIdentity identityOf(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return id;
}

}  // namespace zeq::files
