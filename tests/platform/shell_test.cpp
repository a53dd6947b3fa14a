#include "platform/shell/shell.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.hpp"

namespace {

using zeq::shell::RunResult;
using zeq::shell::systemShell;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::ScratchDir;

using zeq::testing_support::readFile;

void writeFile(const std::string& path, const std::string& text, mode_t mode) {
  zeq::testing_support::writeFile(path, text);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

std::string realPath(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Points one of our descriptors (1 or 2) at a file while it lives, so that what a
// started program writes there can be read back. The programs inherit it.
class Redirect {
 public:
  Redirect(int fd, const std::string& path) : fd_(fd) {
    std::fflush(nullptr);
    saved_ = ::dup(fd);
    int f = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(f, fd);
    ::close(f);
  }
  Redirect(int fd, int target) : fd_(fd) {
    std::fflush(nullptr);
    saved_ = ::dup(fd);
    ::dup2(target, fd);
  }
  ~Redirect() {
    std::fflush(nullptr);
    ::dup2(saved_, fd_);
    ::close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_;
  int saved_;
};

// Whether the process is gone for good: reaped, not a zombie. Polled for a while, as
// the reaper runs on its own.
bool reapedSoon(pid_t pid) {
  std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int i = 0; i < 2000; ++i) {
    if (::access(stat.c_str(), F_OK) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(ShellRun, WaitsAndReturnsTheExitStatus) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"/bin/true", {}, 0},
      {"false", {}, 1},                  // found on PATH
      {"test", {"a b", "=", "a b"}, 0},  // one argument with a blank stays one
      {"test", {"a", "=", "b"}, 1},
  };
  for (const auto& c : cases) {
    RunResult r = systemShell().run(c.program, c.args, true);
    EXPECT_EQ(r.error, 0) << c.program;
    EXPECT_EQ(r.exitStatus, c.status) << c.program;
  }
}

TEST(ShellRun, AProgramKilledBySignalGives128PlusTheSignal) {
  // `yes` writing into a pipe that nobody reads dies of SIGPIPE (the child starts with
  // SIGPIPE at its default, even if we ignore it).
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  RunResult r;
  {
    Redirect out(1, fds[1]);
    r = systemShell().run("yes", {}, true);
  }
  ::close(fds[1]);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.exitStatus, 128 + SIGPIPE);
}

TEST(ShellRun, AFailedStartGivesTheSpawnsOwnError) {
  ScratchDir dir;
  writeFile(dir / "not-executable", "#!/bin/true\n", 0644);
  writeFile(dir / "no-format", "\x01\x02\x03 not a program", 0755);
  struct Case {
    std::string program;
    int error;
  };
  const Case cases[] = {
      {"zeq-no-such-program-anywhere", ENOENT},
      {dir / "missing", ENOENT},
      {dir / "not-executable", EACCES},
      {dir / "no-format", ENOEXEC},
  };
  for (const auto& c : cases) {
    for (bool wait : {true, false}) {
      RunResult r = systemShell().run(c.program, {}, wait);
      EXPECT_EQ(r.error, c.error) << c.program << " wait " << wait;
      EXPECT_EQ(r.pid, 0) << c.program;
    }
  }
  // A leftover errno from earlier code never reads as a failure.
  errno = ENOENT;
  EXPECT_EQ(systemShell().run("/bin/true", {}, true).error, 0);
}

TEST(ShellRun, ArgumentsArriveVerbatimWithTheProgramAsArgvZero) {
  ScratchDir dir;
  ScratchDir other;
  // Texts a shell would split, expand, unquote or read as options.
  const std::vector<std::string> tricky = {"a b", "-x",          "--long=1",   "\"quoted\"", "'single'", "$HOME",
                                           "*",   "back\\slash", "semi;colon", "tab\there",  ""};
  for (const auto& name : tricky) {
    if (!name.empty()) writeFile(dir / name, "", 0644);
  }
  std::vector<std::string> args = {"--", "/proc/self/cmdline"};
  args.insert(args.end(), tricky.begin(), tricky.end());
  RunResult r;
  {
    Redirect out(1, other / "cmdline");
    Redirect err(2, "/dev/null");
    // Run in the folder: the relative names are the files made above (the empty one
    // is not a file, so cat ends with 1).
    r = systemShell().run("cat", args, true, dir.path());
  }
  std::string got = readFile(other / "cmdline");
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.exitStatus, 1);
  std::string expected = std::string("cat") + '\0';
  for (const auto& a : args) expected += a + '\0';
  EXPECT_EQ(got, expected);
}

TEST(ShellRun, RunsInTheGivenFolder) {
  ScratchDir dir;
  ScratchDir other;
  RunResult r;
  {
    Redirect out(1, other / "pwd.txt");
    r = systemShell().run("/bin/pwd", {}, true, dir.path());
  }
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(readFile(other / "pwd.txt"), realPath(dir.path()) + "\n");

  // A folder that does not exist fails the start, not the program.
  EXPECT_EQ(systemShell().run("/bin/true", {}, true, dir / "missing").error, ENOENT);
}

TEST(ShellRun, AProgramNotWaitedForIsReapedAndOtherChildrenAreLeftAlone) {
  // A child of our own, started behind the shell's back: the shell must not collect it.
  pid_t mine = ::fork();
  ASSERT_GE(mine, 0);
  if (mine == 0) ::_exit(7);

  std::vector<pid_t> started;
  for (int i = 0; i < 3; ++i) {
    RunResult r = systemShell().run("/bin/true", {}, false);
    ASSERT_EQ(r.error, 0);
    ASSERT_GT(r.pid, 0);
    started.push_back(r.pid);
  }
  EXPECT_EQ(systemShell().run("/bin/true", {}, true).exitStatus, 0);
  for (pid_t pid : started) EXPECT_TRUE(reapedSoon(pid)) << "pid " << pid << " left as a zombie";

  int status = 0;
  ASSERT_EQ(::waitpid(mine, &status, 0), mine);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// execute() against a stand-in opener on PATH (never the desktop's own): it records its
// folder and arguments, marks that it is done and exits with the status the test asks
// for. With ZEQ_FAKE_HOLD set it first stays until that file appears, as a viewer stays
// open until the user closes it.
class ShellExecute : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(bin.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(emptyBin.c_str(), 0700), 0);
    const std::string script =
        "#!/bin/sh\n"
        "{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$ZEQ_FAKE_OUT\"\n"
        "n=0\n"
        "while [ -n \"$ZEQ_FAKE_HOLD\" ] && [ ! -e \"$ZEQ_FAKE_HOLD\" ] && [ $n -lt 600 ]; do\n"
        "  /bin/sleep 0.05; n=$((n+1))\n"
        "done\n"
        ": > \"$ZEQ_FAKE_OUT.done\"\n"
        "exit \"$ZEQ_FAKE_EXIT\"\n";
    writeFile(bin + "/xdg-open", script, 0755);
    writeFile(bin + "/lp", script, 0755);
    writeFile(dir / "doc.txt", "text", 0644);
    ::setenv("PATH", bin.c_str(), 1);
    ::setenv("ZEQ_FAKE_OUT", out.c_str(), 1);
    ::unsetenv("ZEQ_FAKE_HOLD");
    setExit(0);
  }
  void setExit(int status) { ::setenv("ZEQ_FAKE_EXIT", std::to_string(status).c_str(), 1); }
  bool openerDone() const { return ::access((out + ".done").c_str(), F_OK) == 0; }
  // What the opener recorded, once it is done (the opener is not waited for).
  std::string recorded() {
    for (int i = 0; i < 600 && !openerDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(openerDone()) << "the opener did not finish";
    ::unlink((out + ".done").c_str());
    return readFile(out);
  }

  EnvGuard env{"PATH", "ZEQ_FAKE_OUT", "ZEQ_FAKE_EXIT", "ZEQ_FAKE_HOLD"};
  ScratchDir dir;
  ScratchDir work;
  std::string bin = work / "bin";
  std::string emptyBin = work / "empty";
  std::string out = work / "opener.txt";
};

TEST_F(ShellExecute, PrinterExitStatusMapsToShellResultsAndTheOpenersStartIsTheResult) {
  struct Case {
    int exit;
    int result;
  };
  const Case cases[] = {{0, 33}, {2, 2}, {3, 31}, {1, 1}, {4, 1}};
  for (const auto& c : cases) {
    setExit(c.exit);
    EXPECT_EQ(systemShell().execute("print", dir / "doc.txt", "", ""), c.result) << "exit " << c.exit;
    EXPECT_TRUE(openerDone()) << "lp is waited for";
    recorded();
    // The opener is started, not waited for: how it ends is not its caller's answer.
    EXPECT_EQ(systemShell().execute("open", dir / "doc.txt", "", ""), 33) << "exit " << c.exit;
    recorded();
  }
}

TEST_F(ShellExecute, OpenReturnsWhileTheViewerIsStillOpen) {
  const std::string closed = work / "closed";
  ::setenv("ZEQ_FAKE_HOLD", closed.c_str(), 1);
  ASSERT_EQ(systemShell().execute("open", dir / "doc.txt", "", ""), 33);
  EXPECT_FALSE(openerDone());
  writeFile(closed, "", 0600);
  EXPECT_EQ(recorded(), realPath(".") + "\n[" + dir.path() + "/doc.txt]\n");
}

TEST_F(ShellExecute, FailuresBeforeTheOpenerRuns) {
  EXPECT_EQ(systemShell().execute("open", dir / "missing.txt", "", ""), 2);
  EXPECT_EQ(systemShell().execute("open", "", "", ""), 2);
  EXPECT_EQ(systemShell().execute("open", "doc.txt", "", dir / "no-folder"), 3);
  EXPECT_EQ(systemShell().execute("explore", dir / "doc.txt", "", ""), 31);
  EXPECT_FALSE(std::ifstream(out).good()) << "the opener should not have run";
  ::setenv("PATH", emptyBin.c_str(), 1);  // no opener installed
  EXPECT_EQ(systemShell().execute("open", dir / "doc.txt", "", ""), 31);
  EXPECT_EQ(systemShell().execute("print", dir / "doc.txt", "", ""), 31);
}

TEST_F(ShellExecute, PassesAnAbsolutePathAndSplitsParameters) {
  writeFile(dir / "-rf", "", 0644);  // a name that would read as an option
  ASSERT_EQ(systemShell().execute("", "-rf", "", dir.path()), 33);
  EXPECT_EQ(recorded(), realPath(dir.path()) + "\n[" + dir.path() + "/-rf]\n");

  ASSERT_EQ(systemShell().execute("print", "doc.txt", "-d  office\t-n 2", dir.path()), 33);
  EXPECT_EQ(recorded(), realPath(dir.path()) + "\n[-d]\n[office]\n[-n]\n[2]\n[" + dir.path() + "/doc.txt]\n");
}

}  // namespace
