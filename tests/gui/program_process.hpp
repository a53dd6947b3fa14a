#pragma once
// The built program run as a process of its own on the tests' display, with a fresh home:
// its output goes to files there, and the test finds its windows through the X server.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {

// The program with HOME and the XDG folders in `home`; its output goes to files there. With
// `ownLeakRules` the leak checker of a sanitized build runs on the program's own
// suppressions alone, not the tests' list. `extra` ("NAME=value") is set besides, over
// what the tests' own environment holds.
class ProgramProcess {
 public:
  ProgramProcess(const std::string& home, const std::vector<std::string>& args, bool ownLeakRules = false,
                 const std::vector<std::string>& extra = {})
      : home_(home) {
    std::vector<std::string> dropped{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    if (ownLeakRules) dropped.push_back("LSAN_OPTIONS");
    std::vector<std::string> added{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                   "XDG_DATA_HOME=" + home + "/.local/share", "XDG_CACHE_HOME=" + home + "/.cache"};
    for (const std::string& e : extra) {
      dropped.push_back(e.substr(0, e.find('=')));
      added.push_back(e);
    }
    const std::vector<std::string> env = testing_support::environmentWithout(dropped, added);
    std::vector<std::string> argv{ZEQ_VANTORQ_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = testing_support::spawnProgram(argv, env, home + "/out", home + "/err");
  }
  ~ProgramProcess() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  // The exit status once it ended within `seconds`; -1 when it did not (or was killed).
  int wait(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  void signal(int number) const {
    if (pid_ > 0) ::kill(pid_, number);
  }
  std::string errors() const { return testing_support::readFile(home_ + "/err"); }

 private:
  std::string home_;
  pid_t pid_ = 0;
  bool ended_ = false;
};

// The lines of `xwininfo -root -tree` that name a window titled `title`.
inline std::vector<std::string> windowsTitled(const std::string& title) {
  std::vector<std::string> found;
  FILE* pipe = ::popen("xwininfo -root -tree 2>/dev/null", "r");
  if (!pipe) return found;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe))
    if (std::strstr(line, ("\"" + title + "\":").c_str())) found.emplace_back(line);
  ::pclose(pipe);
  return found;
}

}  // namespace zeq::gui_testing
