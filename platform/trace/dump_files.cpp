/*
 * Keeps one process-wide dump folder and opens files beneath it, making subfolders on the way.
 * openDumpFolder must succeed before openDumpFile returns anything but null. Each name is checked
 * part by part before the disk is touched.
 */
#include "platform/trace/dump_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace zeq::trace {

namespace {

std::string g_folder;
bool g_open = false;

// Each '/'-separated part of a dump name is a plain name: no empty part, ".", "..".
bool safeRelativeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  std::size_t start = 0;
  // The "<=" gives a trailing slash one more round: for "a/" start becomes 2, the part is empty
  // and the name is refused.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

int openDumpFolder(const std::string& folder) {
  struct stat st{};
  if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -48;
  g_folder = folder;
  while (g_folder.size() > 1 && g_folder.back() == '/') g_folder.pop_back();
  g_open = true;
  return 0;
}

void closeDumpFolder() {
  g_open = false;
  g_folder.clear();
}

bool dumpFolderOpen() { return g_open; }
const std::string& dumpFolder() { return g_folder; }

std::string dumpNamePart(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 && u < 0x80) {
      out.push_back(c);
    } else if (c == '.' && !out.empty() && out.back() != '.') {
      out.push_back(c);
    }
  }
  return out;
}

std::FILE* openDumpFile(std::string_view name, bool append) {
  if (!g_open || !safeRelativeName(name)) return nullptr;
  std::string path = g_folder;
  std::size_t start = 0;
  for (std::size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', start)) {
    path += '/';
    path.append(name.substr(start, slash - start));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
    struct stat st{};
    // mkdir also reports EEXIST for a file or a link; lstat looks at the entry itself, so even a
    // link to a directory is refused.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    start = slash + 1;
  }
  path += '/';
  path.append(name.substr(start));
  // O_NOFOLLOW covers only the last part of the path, which is why the loop checks the subfolders
  // itself.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, append ? "ab" : "wb");
  // On success the stream owns the descriptor and fclose ends both; on failure it is still ours to
  // close.
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace zeq::trace
