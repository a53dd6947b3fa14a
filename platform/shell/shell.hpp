#pragma once
// Starting other programs: never through a shell, always with an argument vector.

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zeq::shell {

struct RunResult {
  int error = 0;       // 0 started; else the errno of the failed start (ENOENT, EACCES, ...)
  int exitStatus = 0;  // when waited for: the program's exit status (128 + signal when killed)
  pid_t pid = 0;       // when not waited for
};

// The platform layer the program goes through; tests install a double that records calls.
class Shell {
 public:
  virtual ~Shell() = default;
  // Starts `program` (searched on PATH when it holds no '/') with `args` (argv[1..]),
  // in `folder` when not empty. With `wait`, waits for it; otherwise it is reaped later.
  virtual RunResult run(const std::string& program, const std::vector<std::string>& args, bool wait,
                        const std::string& folder = {}) = 0;
  // Starts `program` as run() does without waiting, and once it has ended hands `ended`
  // its exit status (128 + signal when killed), on a thread of its own. A failed start is
  // returned and `ended` is never called; nor is it by a shell that cannot tell (this
  // default, which tests' doubles keep).
  virtual RunResult start(const std::string& program, const std::vector<std::string>& args,
                          std::function<void(int exitStatus)> ended) {
    (void)ended;
    return run(program, args, false);
  }
  // Opens a file with the desktop's opener (xdg-open, started and not waited for), or
  // prints it (lp, waited for) for verb "print". Returns the shell-style result: above 32
  // on success, 2 file not found, 31 no application associated, other small values for
  // other failures.
  virtual int execute(const std::string& verb, const std::string& file, const std::string& parameters,
                      const std::string& folder) = 0;
};

struct BoundedRunResult {
  int error = 0;          // 0 started; else the errno of the failed start
  int exitStatus = 0;     // how it ended (128 + signal when killed)
  bool timedOut = false;  // it ran past the time-out and was stopped
};

// Runs `program` (an absolute path: never searched on PATH, never through a shell) with
// `args` in a process group of its own and waits for it, at most `timeout`: then the
// group gets SIGTERM and, when it has not ended after `grace`, SIGKILL; the wait is
// always completed, so no zombie stays.
BoundedRunResult runBounded(const std::string& program, const std::vector<std::string>& args,
                            std::chrono::milliseconds timeout,
                            std::chrono::milliseconds grace = std::chrono::milliseconds(500));

// The real shell (posix_spawnp).
Shell& systemShell();
// The shell the program uses (systemShell unless a test set another); never null.
Shell& currentShell();
void setCurrentShell(Shell* shell);  // nullptr restores the system shell

}  // namespace zeq::shell
