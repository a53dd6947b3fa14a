/*
 * Reads, writes, locks, names and renames files for the store, and starts viewers and other
 * programs on them. The whole-file and line writers share one path: the mode bits choose how the
 * file is opened, then the bytes are written and the descriptor closed. Two result conventions
 * live side by side: some functions return 0 or a result code, others 1 for success and 0 for
 * failure, so a caller must know which kind it has. Files made for a viewer are listed in one
 * process-wide object that removes them at exit.
 */
#include "store/file_utils.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/files/regular_file.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/shell/shell.hpp"
#include "store/app_context.hpp"
#include "store/result_codes.hpp"

namespace zeq::fileutil {

namespace {

constexpr const char* kCaption = "ZEQ-Edit Varnel";
constexpr const char* kDefaultTempPrefix = "zxq";
// An open that meets a lock tries for two seconds with 10 ms pauses, which makes about 200 tries
// at most.
constexpr auto kRetryTime = std::chrono::milliseconds(2000);
constexpr auto kRetryPause = std::chrono::milliseconds(10);

// Descriptor access for the mode bits; -1 for the undefined access value 3.
int accessFlags(unsigned flags) {
  switch (flags & 3u) {
    case kModeRead: return O_RDONLY;
    case kModeWrite: return O_WRONLY;
    case kModeReadWrite: return O_RDWR;
    default: return -1;
  }
}

// Opens for the write functions: 0 with fd set, or -40 / -49 / -48.
int openForWriting(const std::string& path, unsigned flags, int& fd) {
  int access = accessFlags(flags);
  if (access < 0) return rc::kOpenFailed;
  bool create = (flags & kModeCreate) != 0;
  int oflags = access | O_CLOEXEC;
  if (create) {
    oflags |= O_CREAT;
    // Emptying is tied to creating. Without the create bit an existing file keeps its length, so 3
    // bytes written over a 10-byte file leave its last 7 bytes in place.
    if (!(flags & kModeNoTruncate)) oflags |= O_TRUNC;
  }
  fd = ::open(path.c_str(), oflags, 0666);
  if (fd >= 0) return 0;
  // With O_CREAT a missing file is no error, so these codes then point to the folder part of the
  // path; without it they cover a missing file as well.
  if (errno == ENOENT || errno == ENOTDIR) return create ? rc::kNoFolder : rc::kNoSuchFile;
  return rc::kOpenFailed;
}

// A write may take fewer bytes than offered: if 4 of 10 go out, the next call offers the other 6
// from offset 4. An interrupted call is repeated, while another error stops at once and leaves
// what was already written in the file.
int writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return rc::kWriteFailed;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes and closes; a failing close (a deferred write error) is a write error too.
int writeAndClose(int fd, std::string_view bytes) {
  int result = writeAll(fd, bytes);
  if (::close(fd) != 0 && result == 0) result = rc::kWriteFailed;
  return result;
}

int openAndWrite(const std::string& path, std::string_view bytes, unsigned flags) {
  int fd = -1;
  if (int r = openForWriting(path, flags, fd); r != 0) return r;
  return writeAndClose(fd, bytes);
}

// Sizes are added up first so that the text is allocated once: the lines "ab" and "" need 4 + 2 =
// 6 bytes. Every line ends in CR LF, the last one too, and an empty list gives an empty text.
std::string joinWithCrLf(const Lines& lines) {
  std::size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// Viewer files stay until the program ends: the viewer reads them after we return.
// They are removed at exit, by the process that wrote them only (a forked child that
// exits must not take its parent's files away).
class ViewerFiles {
 public:
  ~ViewerFiles() {
    if (::getpid() != owner_) return;
    for (const auto& p : paths_) ::unlink(p.c_str());
  }
  void keep(const std::string& path) {
    std::lock_guard lock(mutex_);
    // The same base name shown twice gives the same path, which is listed once.
    if (std::find(paths_.begin(), paths_.end(), path) == paths_.end()) paths_.push_back(path);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> paths_;
  pid_t owner_ = ::getpid();
};

ViewerFiles& viewerFiles() {
  // Built on the first call, so the recorded process id is that of the process making it. The
  // destructor runs at a normal exit, not when a signal kills the process.
  static ViewerFiles files;
  return files;
}

// Keeps a viewer file inside its folder: a slash or ".." would lead out of it, and a zero byte
// would end the path early once it is passed as a C string.
bool isPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Writes the viewer file under a fixed name in the private folder. Only a regular file
// of ours with no other link is replaced; a symbolic link there is never followed.
int writeNamedViewerFile(const std::string& path, std::string_view bytes) {
  // O_TRUNC is absent because the file may be emptied only after the checks below. O_NONBLOCK
  // makes the open of a FIFO without a reader fail instead of waiting.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return rc::kOpenFailed;
  struct stat st {};
  // The checks look at the open descriptor, so they hold for the very file that is then emptied. A
  // link count of 2 would mean that another name shares the contents. The mode given to open
  // counts only for a new file, hence the fchmod for an old one.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 ||
      ::fchmod(fd, 0600) != 0 || ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return rc::kOpenFailed;
  }
  return writeAndClose(fd, bytes);
}

std::string shellExecuteMessage(int result) {
  switch (result) {
    case 0: return "The operating system is out of memory or resources.";
    case 2: return "The specified file was not found.";
    case 3: return "The specified path was not found.";
    case 5: return "The operating system denied access to the specified file.";
    case 8: return "There was not enough memory to perform the specified action.";
    // Code page 437 has no registered sign; "(R)" stands for it.
    case 11: return "The .exe file is invalid (non-Win32(R) .exe or error in .exe image).";
    case 26: return "A sharing violation occurred.";
    case 27: return "The file name association is incomplete or invalid.";
    case 28: return "The DDE transaction could not be completed because the request timed out.";
    case 29:
    case 1156: return "The DDE transaction failed.";
    case 30:
      return "The DDE transaction could not be completed because other DDE transactions were being "
             "processed.";
    case 31:
    case 1155: return "There is no application associated with the given file name extension.";
    case 32:
    case 1157: return "The specified dynamic-link library was not found.";
    case 1223:
      return "The function prompted the user for additional information, but the user canceled the "
             "request.";
    default: return "Error (unknown) running ShellExecute!";
  }
}

}  // namespace

// Links are followed, so a dangling one counts as absent. Anything but a folder counts as
// existing, and a failed stat for whatever reason gives 0 with size 0.
int fileExistsWithSize(const std::string& path, std::uint64_t* outSize) {
  struct stat st {};
  bool exists = ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  if (outSize) *outSize = exists ? static_cast<std::uint64_t>(st.st_size) : 0;
  return exists ? 1 : 0;
}

int folderOfPathExists(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // The slash stays in the folder part, so "/a.txt" looks at "/" and not at an empty name.
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes, unsigned flags) {
  (void)flags;  // a read needs only read access, and never creates
  return files::readWholeFile(path, out, maxBytes);
}

int readFileLines(const std::string& path, Lines& lines, unsigned flags) {
  (void)flags;
  // Cleared before the read, so a failed read leaves an empty list and not the caller's old lines.
  lines.clear();
  std::string text;
  int r = files::readWholeFile(path, text);
  if (r == rc::kShortRead) return rc::kReadFailed;  // the file changed under us
  if (r != 0) return r;
  std::size_t pos = 0;
  // "a\r\n\nb" gives "a", "" and "b". A line feed at the very end adds no empty line after it, and
  // an empty file gives no lines.
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    std::size_t end = lf;
    // The test against pos keeps an empty line from looking at the byte before its start, which at
    // position 0 would lie outside the text. One CR at most is dropped.
    if (end > pos && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(pos, end - pos));
    pos = lf + 1;
  }
  return 0;
}

int writeWholeFile(const std::string& path, std::string_view bytes, unsigned flags) {
  return openAndWrite(path, bytes, flags);
}

int writeFileLines(const std::string& path, const Lines& lines, unsigned flags) {
  return openAndWrite(path, joinWithCrLf(lines), flags);
}

// On entry n is the room to leave in front, on return the whole length: with n = 10 and the line
// "ab", out is 10 zero bytes, then "ab" and CR LF, and n becomes 14. When the room is refused, out
// and n stay as they were.
int joinHeaderAndLines(std::string& out, std::size_t& n, const Lines& lines) {
  if (n > kMaxHeaderRoom) return rc::kHeaderTooLong;
  std::string joined(n, '\0');
  joined += joinWithCrLf(lines);
  n = joined.size();
  out = std::move(joined);
  return 0;
}

// A given name leads to one fixed file, whose text each call replaces; an empty name gets a
// temporary file. The result is 1 only when the viewer was started.
int showLinesInNotepad(const Lines& lines, const std::string& baseName) {
  std::string content = joinWithCrLf(lines);
  std::string path;
  if (!baseName.empty()) {
    if (!isPlainName(baseName)) return 0;
    std::string folder;
    if (tempFolderPath(folder) != 0) return 0;
    path = folder + baseName + ".txt";
    int r = writeNamedViewerFile(path, content);
    if (r == rc::kOpenFailed) return 0;  // nothing of ours is there
    // Listed before the write result is judged, so that a partly written file is removed at exit
    // too.
    viewerFiles().keep(path);
    if (r != 0) return 0;
  } else {
    std::unique_ptr<files::File> file;
    if (files::createPrivateTempFile(kDefaultTempPrefix, ".txt", path, file) != 0) return 0;
    viewerFiles().keep(path);
    int r = file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
    // The close runs whatever the write returned, and its own failure counts only if the write had
    // none.
    if (file->close() != 0 && r == 0) r = rc::kWriteFailed;
    if (r != 0) return 0;
  }
  std::string message;
  if (shellExecuteWithMessage("open", path, "", "", message)) return 1;
  appContext().notices().warning(message, kCaption, NoticeIcon::Warning);
  return 0;
}

// Returns the count of opening characters and stores opening minus closing: "(a(b)" gives 2 and a
// balance of 1. Order plays no part, so ")(" balances to 0.
int countDelimiterBalance(DelimiterCount& count, const Lines& lines) {
  std::int64_t opening = 0, closing = 0;
  for (const auto& line : lines) {
    for (char c : line) {
      if (c == count.opening) ++opening;
      if (c == count.closing) ++closing;
    }
  }
  // A difference of 40000, for example, is stored as -25536.
  count.balance = static_cast<std::int16_t>(opening - closing);  // wraps, as a 16-bit field does
  return static_cast<int>(std::min<std::int64_t>(opening, std::numeric_limits<int>::max()));
}

int openFileWithRetry(std::unique_ptr<files::File>& out, const std::string& path, unsigned flags) {
  const bool create = (flags & kModeCreate) != 0;
  struct stat st {};
  // A missing file is reported at once instead of after the full wait.
  if (!create && ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return rc::kNoSuchFile;
  const bool truncate = create && !(flags & kModeNoTruncate);
  int access = accessFlags(flags);
  if (access < 0) return rc::kOpenFailed;
  // The emptying below needs write access even when only reading was asked for.
  if (access == O_RDONLY && truncate) access = O_RDWR;
  const int oflags = access | O_CLOEXEC | (create ? O_CREAT : 0);

  const auto deadline = std::chrono::steady_clock::now() + kRetryTime;
  std::unique_ptr<files::File> file;
  for (;;) {
    if (!file) {
      // An existing file is opened only when regular: a FIFO would wait for a writer.
      int fd = create ? ::open(path.c_str(), oflags, 0666) : files::openRegularFile(path, access);
      if (fd >= 0)
        file = files::PosixFile::adopt(fd);
      else if (!create && errno == ENOENT)
        return rc::kNoSuchFile;  // removed while we waited
      else if (!create && (errno == EISDIR || errno == EINVAL))
        return rc::kOpenFailed;
    }
    // Once opened, the file is kept across the tries and only the lock is tried again. The caller
    // receives it with the lock held; on every failure out is left untouched.
    if (file && file->tryLockWholeFile() == 0) {
      // Emptied only now: truncating before the lock would destroy a holder's data.
      if (truncate && file->truncate(0) != 0) return rc::kOpenFailed;
      out = std::move(file);
      return 0;
    }
    // Checked after a try, so even a late start gets at least one.
    if (std::chrono::steady_clock::now() >= deadline) return rc::kOpenFailed;
    std::this_thread::sleep_for(kRetryPause);
  }
}

// The file is created to claim the name and then closed, and the caller gets only the path. A null
// prefix selects the default one.
int makeTempFileName(std::string& outPath, const char* prefix) {
  std::unique_ptr<files::File> file;
  std::string path;
  if (int r = files::createPrivateTempFile(prefix ? prefix : kDefaultTempPrefix, "", path, file); r != 0)
    return r;
  file->close();
  outPath = std::move(path);
  return 0;
}

int tempFolderPath(std::string& out) {
  std::string folder;
  if (int r = files::privateTempFolder(folder); r != 0) return r;
  // The added slash lets callers append a name directly, as the viewer code does.
  out = folder + "/";
  return 0;
}

int removeFileQuiet(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 1 : 0; }

int renameFileQuiet(const std::string& oldPath, const std::string& newPath) {
  // A plain rename would silently replace an existing target; with this flag the kernel refuses in
  // the same step.
  if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) == 0) return 1;
  if (errno != EINVAL && errno != ENOSYS) return 0;
  // A file system without the no-replace rename: check, then rename.
  struct stat st {};
  // Goes on only if the lookup says that nothing is there. lstat sees a dangling link as a taken
  // name, where stat would report it missing.
  if (::lstat(newPath.c_str(), &st) == 0 || errno != ENOENT) return 0;
  return ::rename(oldPath.c_str(), newPath.c_str()) == 0 ? 1 : 0;
}

int createFolderPath(const std::string& path) {
  // What follows the last slash is taken as a file name and is not created: "a/b/c.txt" makes "a"
  // and "a/b".
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return 1;  // the current folder
  std::string folder = path.substr(0, slash + 1);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Each level from the top; levels that exist fail with EEXIST, which is fine. Whether
  // the folder now exists is what counts.
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    // Starting at 1 skips a leading slash, so "/a/b" makes "/a" at i = 2 and "/a/b" at i = 4.
    if (i == folder.size() || folder[i] == '/') (void)::mkdir(folder.substr(0, i).c_str(), 0777);
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int setFileTimes(const std::string& path, std::time_t time) {
  // Through the open file: a link put in its place is never followed, and what is timed is
  // what was opened. O_NONBLOCK: nothing here may wait on a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A file that does not exist counts as done; a link in its place or a lack of read permission
  // gives 0.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 1 : 0;
  // The same whole second is set as both access and modification time.
  const struct timespec times[2] = {{time, 0}, {time, 0}};
  const int done = ::futimens(fd, times) == 0 ? 1 : 0;
  ::close(fd);
  return done;
}

int runProgram(const std::string& program, const std::string& argument, bool wait, bool zeroExit,
               bool quietMissing) {
  (void)zeroExit;
  std::vector<std::string> args;
  // An empty argument is left out, so the program does not receive an empty string as its first
  // argument.
  if (!argument.empty()) args.push_back(argument);
  // The start's own error decides, never a leftover errno.
  shell::RunResult r = shell::currentShell().run(program, args, wait);
  // Success means that the program was started; no exit status is looked at here, even after
  // waiting.
  if (r.error == 0) return 1;
  // Only a missing program can be passed over quietly; the other start errors still show a notice.
  if (r.error == ENOENT && quietMissing) return 0;
  const char* text = nullptr;
  switch (r.error) {
    case ENOENT: text = "Error locating / running executable!"; break;
    case E2BIG: text = "Error: command interpreter argument list is too big!"; break;
    case ENOEXEC: text = "Specified file not executable!"; break;
    case ENOMEM: text = "Error allocating memory for command interpreter!"; break;
    case EACCES: text = "Error: file access permission violation!"; break;
    case EINVAL: text = "Error: mode argument is invalid!"; break;
    default: break;
  }
  if (text)
    appContext().notices().warning(text, kCaption, NoticeIcon::Warning);
  else
    appContext().notices().warning("Error (unknown) running command interpreter!", kCaption, NoticeIcon::Error);
  return 0;
}

int shellExecuteWithMessage(const std::string& verb, const std::string& file, const std::string& parameters,
                            const std::string& folder, std::string& outMessage) {
  int result = shell::currentShell().execute(verb, file, parameters, folder);
  // Follows the ShellExecute convention, where results above 32 mean success and lower ones are
  // error codes.
  if (result > 32) {
    outMessage.clear();
    return 1;
  }
  outMessage = shellExecuteMessage(result);
  return 0;
}

FileParser::FileParser(const char* text, std::size_t length) {
  // A null text is parsed as empty, whatever length came with it.
  if (!text) length = 0;
  std::size_t pos = 0;
  while (pos < length) {
    const std::size_t window = std::min(kWindow, length - pos);
    const void* found = std::memchr(text + pos, '\n', window);
    // No line feed within the window ends the splitting: the whole remainder becomes one last
    // line, even if line feeds follow further on.
    if (!found) break;
    const std::size_t lf = static_cast<std::size_t>(static_cast<const char*>(found) - text);
    std::size_t end = lf;
    if (end > pos && text[end - 1] == '\r') --end;
    add(std::string(text + pos, end - pos));
    pos = lf + 1;
  }
  // False when the text ended in a line feed, so no empty last line is added.
  if (pos < length) add(std::string(text + pos, length - pos));
}

void FileParser::add(std::string line) {
  // The length is capped before the cast, since a line over the 32-bit range would otherwise wrap
  // to a small number. It counts the bytes without the line break.
  longest_ = std::max(longest_, static_cast<std::uint32_t>(std::min<std::size_t>(line.size(), UINT32_MAX)));
  lines_.push_back(std::move(line));
}

}  // namespace zeq::fileutil
