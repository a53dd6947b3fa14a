// The built program given a command line it refuses: it says so and ends before the
// toolkit starts (no display is needed) and before it reads or writes any setting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "app/shell/command_line.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scratch.hpp"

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
  const std::vector<std::string> env = testing_support::environmentWithout(
      {"DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"},
      {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
       "XDG_CACHE_HOME=" + home + "/.cache",
       // Only an X display would do, and there is none.
       "GDK_BACKEND=x11"});
  std::vector<std::string> argv{ZEQ_VANTORQ_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string outPath = home + "/out", errPath = home + "/err";
  Ended ended;
  const pid_t pid = testing_support::spawnProgram(argv, env, outPath, errPath);
  if (pid == 0) return ended;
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
  for (const auto& e : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(e.path(), folder).string());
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
