#pragma once
// zeqtool run as a separate program with exactly the given arguments (no shell): stdin
// from /dev/null, the output streams collected through files in a scratch folder.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace zeqtool_test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
  bool blocked = false;  // still running at the limit (and killed)
};

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Points the settings and the data sources at folders of the test's own (a fresh home,
// no configuration anywhere) and puts the environment back when it goes.
class SettingsSandbox {
 public:
  explicit SettingsSandbox(const std::filesystem::path& dir) {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "ODBCINI", "ODBCSYSINI"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    std::filesystem::create_directories(dir / "home");
    setenv("HOME", (dir / "home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_DIRS", (dir / "etc").c_str(), 1);
    // No data source anywhere: the tool must not reach the machine's ODBC set-up.
    setenv("ODBCSYSINI", (dir / "odbc").c_str(), 1);
    setenv("ODBCINI", (dir / "odbc/odbc.ini").c_str(), 1);
  }
  ~SettingsSandbox() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  SettingsSandbox(const SettingsSandbox&) = delete;
  SettingsSandbox& operator=(const SettingsSandbox&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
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
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn " << ZEQTOOL_PATH << ": " << std::strerror(rc);
    return r;
  }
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
  explicit ProjectFixture(std::string name) : name_(std::move(name)) {}
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zeqtool-" + name_ + ".XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "mkdtemp: " << std::strerror(errno);
    dir_ = pattern;
    sandbox_ = std::make_unique<SettingsSandbox>(dir_);
    project_ = (dir_ / "project.spp").string();
    ok({"project", "new", project_});
  }
  void TearDown() override {
    sandbox_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  RunResult run(const std::vector<std::string>& args) { return runTool(dir_, args); }
  RunResult ok(const std::vector<std::string>& args) {
    RunResult r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }

  std::filesystem::path dir_;
  std::unique_ptr<SettingsSandbox> sandbox_;
  std::string project_;

 private:
  std::string name_;
};

}  // namespace zeqtool_test
