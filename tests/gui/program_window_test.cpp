// The built program itself, started with a fresh home on the tests' display: its main
// window appears under its title, and a request to end closes it cleanly.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/registry/registry.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/gui/x_windows.hpp"
#include "tests/support/child_process.hpp"

namespace zeq::gui_testing {
namespace {

// The program with HOME and the XDG folders in `home`; its output goes to files there.
class Program {
 public:
  Program(const std::string& home, const std::vector<std::string>& args) : home_(home) {
    const std::vector<std::string> env = testing_support::environmentWithout(
        {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"},
        {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_DATA_HOME=" + home + "/.local/share",
         "XDG_CACHE_HOME=" + home + "/.cache"});
    std::vector<std::string> argv{ZEQ_VANTORQ_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = testing_support::spawnProgram(argv, env, home + "/out", home + "/err");
  }
  ~Program() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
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
std::vector<std::string> windowsTitled(const std::string& title) {
  std::vector<std::string> found;
  FILE* pipe = ::popen("xwininfo -root -tree 2>/dev/null", "r");
  if (!pipe) return found;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe))
    if (std::strstr(line, ("\"" + title + "\":").c_str())) found.emplace_back(line);
  ::pclose(pipe);
  return found;
}

struct Run {
  const char* name;
  const char* option;
  const char* title;
  const char* newProject;
  const char* storedLanguage;
};

class ProgramWindow : public ::testing::TestWithParam<Run> {
 protected:
  testing_support::ScratchDir home{"zeq-gui-home"};
};

TEST_P(ProgramWindow, ShowsItsMainWindowAndEndsCleanlyWhenAskedTo) {
  Program program(home.path(), {GetParam().option});
  // The window appears under the program's name and the new project's that File New made
  // (the start-up window carries the program's name alone).
  const std::string title = std::string(GetParam().title) + " - " + GetParam().newProject;
  std::vector<std::string> windows;
  const bool shown = pumpUntil(
      [&] {
        windows = windowsTitled(title);
        return !windows.empty();
      },
      60000);
  ASSERT_TRUE(shown) << program.errors();
  // Drawn before the shot: the window shows more than its background (menus, bars,
  // texts), and what it shows is the same from one look to the next.
  const std::optional<ScreenRect> place = shownWindowTitled(title);
  ASSERT_TRUE(place) << shownWindowTitles();
  ScreenLook last;
  EXPECT_TRUE(pumpUntil(
      [&] {
        const ScreenLook now = screenLook(*place);
        const bool still = now.colours >= 16 && now.digest == last.digest;
        last = now;
        return still;
      },
      60000))
      << last.colours << " colours";
  EXPECT_FALSE(saveScreenShot(std::string("program-window-") + GetParam().name).empty());

  program.signal(SIGTERM);
  EXPECT_EQ(program.wait(60), 0) << program.errors();
  EXPECT_TRUE(windowsTitled(title).empty());

  // Closed as the user closes it: the placement and the language are kept.
  registry::Store store(home.path() + "/.config/VXO/ZEQ-Edit Varnel/registry", false);
  std::string message;
  ASSERT_EQ(store.load(message), registry::kOk) << message;
  const auto position = store.get("Settings", "WindowPos");
  ASSERT_TRUE(position);
  EXPECT_FALSE(position->text.empty());
  const auto language = store.get("Settings", "UILanguage");
  ASSERT_TRUE(language);
  EXPECT_EQ(language->text, GetParam().storedLanguage);
}

TEST_P(ProgramWindow, RefusesAnUnknownOptionBeforeAnyWindow) {
  Program program(home.path(), {GetParam().option, "-Embedding"});
  EXPECT_EQ(program.wait(60), 2);
  EXPECT_NE(program.errors().find("-Embedding"), std::string::npos) << program.errors();
  EXPECT_FALSE(std::filesystem::exists(home.path() + "/.config/VXO"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramWindow,
                         ::testing::Values(Run{"english", "-e", "ZEQ-Edit Varnel", "Project1", "English"},
                                           Run{"french", "-f", "PLW-Edit Varnelle", "Projet1", "French"}),
                         [](const ::testing::TestParamInfo<Run>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zeq::gui_testing
