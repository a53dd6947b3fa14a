// A text-converter module that reads word-processor documents (compound-file documents,
// Write files and RTF) by having LibreOffice convert them to RTF. It links nothing of the
// program: the converter calls, a copy, a spawn and a wait.
//
// The document is never handed to LibreOffice where it lies: it is copied under a fixed
// name into a private folder (0700), so that its name can never read as an option and
// LibreOffice never writes beside it. LibreOffice runs with a profile of its own in that
// folder, seeded with macros at the highest security, in a process group of its own so
// that a cancel or a time-out can kill it with everything it started. The folder is
// removed on every way out.
//
// Results of ForeignToRtf32 and RtfToForeign32 (0 is success):
//   1 the file-name or shared block is unusable
//   2 LibreOffice is not installed (no program at kSofficePath)
//   3 the private folder, its profile or the copy could not be made
//   4 LibreOffice could not be started, or failed, or wrote no RTF
//   5 LibreOffice took longer than the time limit and was killed
//   6 the program cancelled the conversion
//   7 not supported (RtfToForeign32: this module only reads)
// ConverterErrorText32 says which of these it was, with the details (LibreOffice's exit
// status or signal, the last line it printed, the limit it ran over).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/converters/converter_abi.h"
#include "platform/files/file_url.hpp"

extern char** environ;

namespace {

// Where the Debian package installs LibreOffice; never looked up on PATH. A separate test
// build of the module points this elsewhere.
#ifdef ZEQ_OFFICE_SOFFICE_PATH
constexpr const char* kSofficePath = ZEQ_OFFICE_SOFFICE_PATH;
#else
constexpr const char* kSofficePath = "/usr/lib/libreoffice/program/soffice";
#endif

constexpr int32_t kBadArguments = 1;
constexpr int32_t kNoSoffice = 2;
constexpr int32_t kNoPrivateFolder = 3;
constexpr int32_t kConversionFailed = 4;
constexpr int32_t kTimedOut = 5;
constexpr int32_t kCancelled = 6;
constexpr int32_t kNotSupported = 7;

// A large document takes LibreOffice seconds on an idle machine, but its first start
// with a fresh profile on a loaded one can take minutes; the limit only ends a conversion
// that is stuck, and grows with the document. The program can cancel at any time. A
// separate test build of the module sets a short base.
#ifdef ZEQ_OFFICE_TIME_LIMIT_BASE_MS
constexpr auto kTimeLimitBase = std::chrono::milliseconds(ZEQ_OFFICE_TIME_LIMIT_BASE_MS);
#else
constexpr auto kTimeLimitBase = std::chrono::milliseconds(600'000);
#endif
constexpr auto kTimeLimitPerMebibyte = std::chrono::milliseconds(60'000);
constexpr auto kPollInterval = std::chrono::milliseconds(50);
// How much of LibreOffice's own output a reason quotes.
constexpr std::size_t kQuotedOutput = 200;

constexpr std::string_view kCompoundMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kWriteMagic1 = std::string_view("\x31\xBE\x00\x00", 4);
constexpr std::string_view kWriteMagic2 = std::string_view("\x32\xBE\x00\x00", 4);
constexpr std::string_view kRtfMagic = "{\\rtf";

constexpr const char* kProfileSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
    "<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

// Why the last conversion failed, for ConverterErrorText32 (asked after the conversion,
// maybe from another thread).
std::mutex reasonMutex;
std::string lastReason;

void setReason(std::string reason) {
  std::lock_guard lock(reasonMutex);
  lastReason = std::move(reason);
}

int32_t fail(int32_t result, std::string reason) {
  setReason(std::move(reason));
  return result;
}

std::string errnoText(int err) { return std::strerror(err); }

std::chrono::milliseconds timeLimitFor(long long documentBytes) {
  const long long bytes = documentBytes > 0 ? documentBytes : 0;
  return kTimeLimitBase + std::chrono::milliseconds(kTimeLimitPerMebibyte.count() * bytes / (1 << 20));
}

// The last line LibreOffice printed that holds something, printable characters only and
// cut short; empty when there is none.
std::string lastOutputLine(const std::string& logPath) {
  const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string tail;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    tail.append(buffer, static_cast<std::size_t>(n));
    if (tail.size() > 2 * sizeof buffer) tail.erase(0, tail.size() - sizeof buffer);
  }
  ::close(fd);
  std::string line;
  std::size_t end = tail.size();
  while (end > 0) {
    const std::size_t start = tail.find_last_of('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    line.clear();
    for (std::size_t i = from; i < end; ++i) {
      const auto c = static_cast<unsigned char>(tail[i]);
      if (c >= 0x20 && c != 0x7F) line += static_cast<char>(c);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty() || start == std::string::npos) break;
    end = start;
  }
  if (line.size() > kQuotedOutput) line = line.substr(0, kQuotedOutput) + "...";
  return line;
}

std::string withOutput(std::string reason, const std::string& logPath) {
  const std::string said = lastOutputLine(logPath);
  if (!said.empty()) reason += " (it said: " + said + ")";
  return reason;
}

enum class Kind { None, Compound, Write, Rtf };

const char* pathOf(const ZeqConverterBlock* block) {
  if (block == nullptr || block->data == nullptr || block->size == 0) return nullptr;
  const char* text = static_cast<const char*>(block->data);
  if (std::memchr(text, 0, block->size) == nullptr || *text == '\0') return nullptr;
  return text;
}

Kind kindOf(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Kind::None;
  char head[8] = {};
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const std::string_view bytes(head, got);
  if (bytes.starts_with(kCompoundMagic)) return Kind::Compound;
  if (bytes.starts_with(kWriteMagic1) || bytes.starts_with(kWriteMagic2)) return Kind::Write;
  if (bytes.starts_with(kRtfMagic)) return Kind::Rtf;
  return Kind::None;
}

// The fixed name of the private copy; the extension tells LibreOffice what to expect.
const char* copyNameOf(Kind kind) {
  switch (kind) {
    case Kind::Compound: return "document.doc";
    case Kind::Write: return "document.wri";
    default: return "document.rtf";
  }
}

bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool writeNewFile(const std::string& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, text.data(), text.size());
  return ::close(fd) == 0 && ok;
}

bool copyFile(const char* from, const std::string& to) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!writeAll(out, buffer, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ::close(out) == 0 && ok;
}

// The private folder, removed with the object.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp != nullptr && tmp[0] == '/') ? tmp : "/tmp";
    pattern += "/zeq-office-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Kills the child's whole process group and reaps the child.
void killGroup(pid_t pid) {
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Runs LibreOffice on the copy and waits, polling the program for a cancel: 0 when it
// exited with status 0, else one of the result codes with its reason set. Its output
// goes to logPath, so that a failure can quote it.
int32_t runSoffice(const std::string& folder, const std::string& copy, const std::string& logPath,
                   std::chrono::milliseconds timeLimit, ZeqOutputCallback output) {
  const std::vector<std::string> args = {kSofficePath,
                                         "--headless",
                                         "--norestore",
                                         "--nologo",
                                         "--nolockcheck",
                                         "-env:UserInstallation=" + zeq::files::fileUrl(folder + "/profile"),
                                         "--convert-to",
                                         "rtf",
                                         "--outdir",
                                         folder,
                                         copy};
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return fail(kConversionFailed, "LibreOffice could not be started");
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return fail(kConversionFailed, "LibreOffice could not be started");
  }
  // LibreOffice's chatter must not reach the program's terminal; it is kept for the reason.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, kSofficePath, &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) {
    if (spawned == ENOENT)
      return fail(kNoSoffice, std::string("LibreOffice is not installed: there is no ") + kSofficePath);
    return fail(kConversionFailed, "LibreOffice could not be started: " + errnoText(spawned));
  }

  const auto deadline = std::chrono::steady_clock::now() + timeLimit;
  for (;;) {
    // Seen exited but not yet reaped, so that the group id cannot have been reused when
    // anything it left running in its group is killed.
    siginfo_t info{};
    const int seen = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if (seen == 0 && info.si_pid == pid) {
      killGroup(pid);
      if (info.si_code == CLD_EXITED && info.si_status == 0) return 0;
      if (info.si_code == CLD_EXITED)
        return fail(kConversionFailed,
                    withOutput("LibreOffice failed with exit status " + std::to_string(info.si_status), logPath));
      return fail(kConversionFailed,
                  withOutput("LibreOffice was ended by signal " + std::to_string(info.si_status), logPath));
    }
    if (seen < 0 && errno != EINTR) {
      const int err = errno;
      killGroup(pid);
      return fail(kConversionFailed, "LibreOffice could not be waited for: " + errnoText(err));
    }
    if (output(0, 0) != ZEQ_CONVERTER_GO_ON) {
      killGroup(pid);
      return fail(kCancelled, "the conversion was cancelled");
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      killGroup(pid);
      const long long seconds = (timeLimit.count() + 999) / 1000;
      return fail(kTimedOut,
                  withOutput("LibreOffice did not finish within " + std::to_string(seconds) + " s and was stopped",
                             logPath));
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Hands the RTF file over in blocks of at most the shared block's size.
int32_t streamFile(const std::string& path, const std::string& logPath, ZeqConverterBlock* shared,
                   ZeqOutputCallback output) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    if (errno == ENOENT) return fail(kConversionFailed, withOutput("LibreOffice wrote no RTF", logPath));
    return fail(kConversionFailed, "the RTF that LibreOffice wrote cannot be read: " + errnoText(errno));
  }
  struct stat info{};
  const long long total = (::fstat(fd, &info) == 0 && info.st_size > 0) ? static_cast<long long>(info.st_size) : 0;
  if (total == 0) {
    ::close(fd);
    return fail(kConversionFailed, withOutput("LibreOffice wrote an empty RTF file", logPath));
  }
  const std::size_t blockSize =
      shared->size < ZEQ_CONVERTER_SHARED_BLOCK_SIZE ? shared->size : ZEQ_CONVERTER_SHARED_BLOCK_SIZE;
  char* block = static_cast<char*>(shared->data);
  long long sent = 0;
  int32_t result = 0;
  for (;;) {
    std::size_t got = 0;
    while (got < blockSize) {
      const ssize_t n = ::read(fd, block + got, blockSize - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) result = fail(kConversionFailed, "the RTF that LibreOffice wrote cannot be read: " + errnoText(errno));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (result != 0 || got == 0) break;
    sent += static_cast<long long>(got);
    const auto percent = static_cast<int32_t>(sent >= total ? 100 : sent * 100 / total);
    if (output(static_cast<int32_t>(got), percent) != ZEQ_CONVERTER_GO_ON) {
      result = fail(kCancelled, "the conversion was cancelled");
      break;
    }
    if (got < blockSize) break;
  }
  ::close(fd);
  return result;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t InitConverter32(void* /*mainWindow*/, const char* /*name*/) { return 0; }

__attribute__((visibility("default"))) int32_t IsFormatCorrect32(ZeqConverterBlock* fileName,
                                                                 ZeqConverterBlock* /*className*/) {
  const char* path = pathOf(fileName);
  return (path != nullptr && kindOf(path) != Kind::None) ? 1 : 0;
}

__attribute__((visibility("default"))) int32_t ForeignToRtf32(ZeqConverterBlock* fileName, void* /*reserved*/,
                                                              ZeqConverterBlock* shared,
                                                              ZeqConverterBlock* /*className*/,
                                                              ZeqConverterBlock* /*subset*/, ZeqOutputCallback output) {
  setReason({});
  const char* path = pathOf(fileName);
  if (path == nullptr || shared == nullptr || shared->data == nullptr || shared->size == 0 || output == nullptr)
    return fail(kBadArguments, "the converter was called without a usable file name or block");
  if (::access(kSofficePath, X_OK) != 0)
    return fail(kNoSoffice, std::string("LibreOffice is not installed: there is no ") + kSofficePath);

  PrivateFolder folder;
  if (folder.path().empty())
    return fail(kNoPrivateFolder, "no private folder for LibreOffice can be made: " + errnoText(errno));
  const std::string source = folder.path() + "/source";
  const std::string profileUser = folder.path() + "/profile/user";
  std::error_code ec;
  std::filesystem::create_directories(profileUser, ec);
  if (ec) return fail(kNoPrivateFolder, "LibreOffice's profile folder cannot be made: " + ec.message());
  if (::mkdir(source.c_str(), 0700) != 0)
    return fail(kNoPrivateFolder, "the private folder cannot be made: " + errnoText(errno));
  if (!writeNewFile(profileUser + "/registrymodifications.xcu", kProfileSettings))
    return fail(kNoPrivateFolder, "LibreOffice's profile settings cannot be written: " + errnoText(errno));

  // The copy lies in a folder of its own, so that an RTF document's copy and the RTF that
  // LibreOffice writes into the private folder never share a name.
  const char* copyName = copyNameOf(kindOf(path));
  const std::string copy = source + "/" + copyName;
  if (!copyFile(path, copy))
    return fail(kNoPrivateFolder, "the document cannot be copied for LibreOffice: " + errnoText(errno));
  struct stat copied{};
  const long long bytes = ::stat(copy.c_str(), &copied) == 0 ? static_cast<long long>(copied.st_size) : 0;

  const std::string log = folder.path() + "/soffice.log";
  const int32_t ran = runSoffice(folder.path(), copy, log, timeLimitFor(bytes), output);
  if (ran != 0) return ran;
  std::string rtf = folder.path() + "/" + copyName;
  rtf.replace(rtf.size() - 3, 3, "rtf");
  return streamFile(rtf, log, shared, output);
}

__attribute__((visibility("default"))) int32_t RtfToForeign32(ZeqConverterBlock* /*fileName*/, void* /*reserved*/,
                                                              ZeqConverterBlock* /*shared*/,
                                                              ZeqConverterBlock* /*className*/,
                                                              ZeqInputCallback /*input*/) {
  return fail(kNotSupported, "this converter only reads documents");
}

__attribute__((visibility("default"))) int32_t ConverterErrorText32(int32_t /*result*/, char* text, size_t size) {
  std::lock_guard lock(reasonMutex);
  if (text != nullptr && size > 0) {
    const std::size_t n = lastReason.size() < size - 1 ? lastReason.size() : size - 1;
    std::memcpy(text, lastReason.data(), n);
    text[n] = '\0';
  }
  return static_cast<int32_t>(lastReason.size());
}

}  // extern "C"
