#include "platform/shell/shell.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace zeq::shell {

namespace {

// Shell-style results of execute().
constexpr int kExecuteOk = 33;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;
constexpr int kNoAssociation = 31;
constexpr int kUnknownFailure = 1;  // no specific text: the caller's "unknown" message

// Children not waited for. Each is reaped by a small detached thread that waits for
// that one pid, so it leaves no zombie behind and never collects a child another part
// of the program started (no SIGCHLD handler, no waitpid(-1)). When no thread can be
// made, the pid is kept here and collected with WNOHANG by later calls.
std::mutex pendingMutex;
std::vector<pid_t> pendingChildren;

void collectPending() {
  std::lock_guard lock(pendingMutex);
  std::erase_if(pendingChildren, [](pid_t pid) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

int exitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

// `ended`, when given, hears how the child ended; a child collected elsewhere (SIGCHLD
// ignored) is not heard of.
void reapLater(pid_t pid, std::function<void(int)> ended = {}) {
  try {
    std::thread([pid, ended = std::move(ended)] {
      int status = 0;
      pid_t w;
      do {
        w = ::waitpid(pid, &status, 0);
      } while (w < 0 && errno == EINTR);
      if (w == pid && ended) ended(exitStatusOf(status));
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard lock(pendingMutex);
    pendingChildren.push_back(pid);
  }
}

// posix_spawnp's own result: 0, or the errno of the failed start (the exec's ENOENT,
// EACCES, ENOEXEC, or a failed chdir into `folder`). The child starts with no blocked
// signals and SIGPIPE at its default, as a program started from a terminal would.
int spawn(const std::string& program, const std::vector<std::string>& args, const std::string& folder, pid_t& pid,
          bool ownGroup = false) {
  // A NUL inside a text would silently cut the argument short: refuse it instead.
  auto hasNul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  if (hasNul(program) || hasNul(folder) || std::any_of(args.begin(), args.end(), hasNul)) return EINVAL;

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (int rc = ::posix_spawn_file_actions_init(&actions); rc != 0) return rc;
  posix_spawnattr_t attr;
  if (int rc = ::posix_spawnattr_init(&attr); rc != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return rc;
  }
  int rc = 0;
  // The child changes folder before its exec; a program path holding a '/' but not
  // starting with one is therefore found from `folder`.
  if (!folder.empty()) rc = ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (rc == 0) rc = ::posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (ownGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    if (rc == 0) rc = ::posix_spawnattr_setpgroup(&attr, 0);
  }
  if (rc == 0) rc = ::posix_spawnattr_setflags(&attr, flags);
  // A program in its own group is run by its path alone: never looked up on PATH.
  if (rc == 0)
    rc = ownGroup ? ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                  : ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Parameters become arguments at every run of blanks; no quoting is interpreted.
std::vector<std::string> splitOnBlanks(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

class SystemShell final : public Shell {
 public:
  RunResult run(const std::string& program, const std::vector<std::string>& args, bool wait,
                const std::string& folder) override {
    collectPending();
    RunResult result;
    pid_t pid = 0;
    if (int rc = spawn(program, args, folder, pid); rc != 0) {
      result.error = rc;
      return result;
    }
    if (!wait) {
      result.pid = pid;
      reapLater(pid);
      return result;
    }
    int status = 0;
    pid_t w;
    do {
      w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w < 0) {
      // Only when the child was collected behind our back (SIGCHLD set to be ignored):
      // the program ran, but how it ended is not known.
      result.error = errno;
      return result;
    }
    result.exitStatus = exitStatusOf(status);
    return result;
  }

  RunResult start(const std::string& program, const std::vector<std::string>& args,
                  std::function<void(int)> ended) override {
    collectPending();
    RunResult result;
    pid_t pid = 0;
    if (int rc = spawn(program, args, {}, pid); rc != 0) {
      result.error = rc;
      return result;
    }
    result.pid = pid;
    reapLater(pid, std::move(ended));
    return result;
  }

  // "open" (or no verb): xdg-open FILE; "print": lp FILE. The parameters, split on
  // blanks, come before the file. A relative file is taken from `folder` (else the
  // current folder) and passed absolute, so it can never read as an option. The opener
  // is not waited for: outside a full desktop xdg-open runs the viewer itself and ends
  // only when the user closes it; its start is what can be told. lp queues the job and
  // ends, and its status says whether the job was taken.
  int execute(const std::string& verb, const std::string& file, const std::string& parameters,
              const std::string& folder) override {
    std::string program;
    if (verb.empty() || verb == "open")
      program = "xdg-open";
    else if (verb == "print")
      program = "lp";
    else
      return kNoAssociation;
    if (file.empty()) return kFileNotFound;

    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base;
    if (!folder.empty()) {
      struct stat st{};
      if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
      base = fs::absolute(folder, ec);
    } else {
      base = fs::current_path(ec);
    }
    if (ec) return kPathNotFound;
    fs::path target = fs::path(file).is_absolute() ? fs::path(file) : base / file;
    if (::access(target.c_str(), F_OK) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return kFileNotFound;
      return errno == EACCES ? kAccessDenied : kUnknownFailure;
    }

    std::vector<std::string> args = splitOnBlanks(parameters);
    args.push_back(target.string());
    const bool printing = program == "lp";
    RunResult r = run(program, args, printing, folder.empty() ? std::string() : base.string());
    if (r.error == ENOENT) return kNoAssociation;  // no opener (or printing system) installed
    if (r.error != 0) return kUnknownFailure;
    if (!printing) return kExecuteOk;
    switch (r.exitStatus) {
      case 0: return kExecuteOk;
      case 2: return kFileNotFound;
      case 3: return kNoAssociation;  // no tool found for the file
      default: return kUnknownFailure;
    }
  }
};

std::atomic<Shell*> current{nullptr};

// Waits for the child for at most `ms` milliseconds: true and its status when it ended.
bool waitAtMost(pid_t pid, long ms, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) return true;
    if (w < 0 && errno != EINTR) {
      status = 0;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

BoundedRunResult runBounded(const std::string& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds timeout, std::chrono::milliseconds grace) {
  BoundedRunResult result;
  if (program.empty() || program.front() != '/') {
    result.error = ENOENT;
    return result;
  }
  pid_t pid = 0;
  if (int rc = spawn(program, args, {}, pid, true); rc != 0) {
    result.error = rc;
    return result;
  }
  int status = 0;
  if (!waitAtMost(pid, static_cast<long>(timeout.count()), status)) {
    // The whole group goes: a converter that started helpers leaves none behind.
    result.timedOut = true;
    ::kill(-pid, SIGTERM);
    if (!waitAtMost(pid, static_cast<long>(grace.count()), status)) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  result.exitStatus = exitStatusOf(status);
  return result;
}

Shell& systemShell() {
  static SystemShell shell;
  return shell;
}

Shell& currentShell() {
  Shell* s = current.load();
  return s ? *s : systemShell();
}

void setCurrentShell(Shell* shell) { current.store(shell); }

}  // namespace zeq::shell
