// The built program given a command line it refuses: it says so and ends before the
// toolkit starts (no display is needed) and before it reads or writes any setting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/command_line.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "tests/support/scratch.hpp"

extern char** environ;

namespace zeq::ui {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

struct Ended {
  int status = -1;  // the exit status; -1 when it did not exit by itself
  std::string out, err;
};

// The program with no display and HOME and the XDG folders in `home`.
Ended runProgram(const std::string& home, const std::vector<std::string>& args) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "GDK_BACKEND=", "HOME=", "XDG_CONFIG_HOME=",
                             "XDG_DATA_HOME=", "XDG_CACHE_HOME="})
      dropped = dropped || entry.rfind(name, 0) == 0;
    if (!dropped) env.push_back(entry);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
  env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
  env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
  // Only an X display would do, and there is none.
  env.push_back("GDK_BACKEND=x11");
  std::vector<std::string> argv{ZEQ_VANTORQ_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> argp, envp;
  for (auto& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string outPath = home + "/out", errPath = home + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  Ended ended;
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn " << argp[0] << ": " << std::strerror(rc);
    return ended;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  ended.out = readFile(outPath);
  ended.err = readFile(errPath);
  return ended;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(fs::relative(e.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ProgramCommandLine, ARefusedLineIsToldWithoutADisplayAndLeavesADamagedRegistryAsItWas) {
  struct Case {
    std::vector<std::string> args;
    std::string refused;
    int language;  // of the message: the line's own switch, English without one
  };
  const Case cases[] = {
      {{"-zz"}, "-zz", 0},
      {{"-Embedding"}, "-Embedding", 0},
      {{"-p", "x.spp"}, "-p", 0},
      {{"a.spp", "b.spp"}, "b.spp", 0},
      {{"-f", "-Automation"}, "-Automation", 1},
      {{"/F", "-dde"}, "-dde", 1},
  };
  // A registry that a start would set aside as damaged, with a warning box.
  const std::string damaged = "[Settings]\n\"UILanguage\"=\"French\"\nstray line\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    testing_support::ScratchDir home{"zeq-refused"};
    const fs::path settings = home / ".config/VXO/ZEQ-Edit Varnel";
    fs::create_directories(settings);
    writeFile(settings / "registry", damaged);

    const Ended ended = runProgram(home.path(), c.args);

    EXPECT_EQ(ended.status, kRefusedCommandLineStatus) << ended.err;
    strings::StringBundle bundle;
    ASSERT_EQ(bundle.load(strings::bundlePath(ZEQ_SOURCE_DATA_DIR, c.language)), 0);
    EXPECT_EQ(ended.err, bundle.format(strings::ids::kRefusedCommandLine, {c.refused}) + "\n");
    EXPECT_EQ(ended.out, "");
    // Not read, so not set aside: the file is as it was and nothing was added beside it.
    EXPECT_EQ(readFile(settings / "registry"), damaged);
    EXPECT_EQ(namesIn(home.path()), (std::vector<std::string>{".config", ".config/VXO", ".config/VXO/ZEQ-Edit Varnel",
                                                              ".config/VXO/ZEQ-Edit Varnel/registry", "err", "out"}));
  }
}

}  // namespace
}  // namespace zeq::ui
