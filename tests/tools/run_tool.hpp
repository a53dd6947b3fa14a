#pragma once
// zeqtool run as a separate program with exactly the given arguments (no shell): stdin
// from /dev/null, the output streams collected through files in a scratch folder.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.hpp"
#include "tests/support/scratch.hpp"

namespace zeqtool_test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  bool blocked = false;  // still running at the limit (and killed)
};

using zeq::testing_support::readFile;
using zeq::testing_support::writeFile;

// Points the settings and the data sources at folders of the test's own (a fresh home,
// no configuration anywhere) and puts the environment back when it goes.
class SettingsSandbox {
 public:
  explicit SettingsSandbox(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir / "home");
    setenv("HOME", (dir / "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_DIRS", (dir / "etc").c_str(), 1);
    // No data source anywhere: the tool must not reach the machine's ODBC set-up.
    setenv("ODBCSYSINI", (dir / "odbc").c_str(), 1);
    setenv("ODBCINI", (dir / "odbc/odbc.ini").c_str(), 1);
  }

 private:
  zeq::testing_support::EnvGuard saved_{"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "ODBCINI", "ODBCSYSINI"};
};

// With `limitSeconds` above 0, a run that has not ended by then is killed and marked
// blocked: a backstop for "waits for ever", far above any real run.
inline RunResult runTool(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                         int limitSeconds = 0) {
  RunResult r;
  const std::string outPath = (scratch / "stdout.bin").string();
  const std::string errPath = (scratch / "stderr.txt").string();
  std::vector<std::string> all{ZEQTOOL_PATH};
  all.insert(all.end(), args.begin(), args.end());
  const pid_t pid =
      zeq::testing_support::spawnProgram(all, zeq::testing_support::environmentWithout({}), outPath, errPath);
  if (pid == 0) return r;
  int status = 0;
  if (limitSeconds > 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
      r.blocked = true;
      kill(pid, SIGKILL);
    }
    if (done <= 0) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) {
    r.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.status = 128 + WTERMSIG(status);
  }
  r.out = readFile(outPath);
  r.err = readFile(errPath);
  return r;
}

// A scratch folder holding a new project, the settings pointed into it, and the tool run
// there. `name` tells the scratch folders of the test programs apart.
class ProjectFixture : public ::testing::Test {
 protected:
  explicit ProjectFixture(const std::string& name) : scratch_("zeqtool-" + name), dir_(scratch_.path()) {}
  void SetUp() override {
    sandbox_ = std::make_unique<SettingsSandbox>(dir_);
    project_ = (dir_ / "project.spp").string();
    ok({"project", "new", project_});
  }
  void TearDown() override { sandbox_.reset(); }
  RunResult run(const std::vector<std::string>& args) { return runTool(dir_, args); }
  RunResult ok(const std::vector<std::string>& args) {
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  zeq::testing_support::ScratchDir scratch_;
  std::filesystem::path dir_;
  std::unique_ptr<SettingsSandbox> sandbox_;
  std::string project_;
};

}  // namespace zeqtool_test
