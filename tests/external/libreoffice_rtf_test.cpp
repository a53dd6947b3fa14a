// The RTF writer's documents read back by LibreOffice: each is converted to UTF-8 text
// headless, and the section's words must come through, accented ones included.

#include <gtest/gtest.h>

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
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch.hpp"
#include "text/rtf_writer.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zeq::testing_support::readFile;
using zeq::testing_support::readFixture;
using zeq::testing_support::ScratchDir;
using zeq::testing_support::writeFile;

// A conversion that takes longer than this is stuck; its process group is killed. A first
// start with a fresh profile on a loaded machine can take minutes.
constexpr auto kTimeLimit = std::chrono::seconds(600);

std::string findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string all = path;
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find(':', start), all.size());
    const std::string dir = all.substr(start, end - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// Runs the program with its arguments in a process group of its own, output to log.
// Returns the exit status, or a message in error.
int runWithTimeLimit(const std::string& program, const std::vector<std::string>& args, const std::string& log,
                     std::string& error) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attr);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  ::posix_spawnattr_setpgroup(&attr, 0);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start " + program + ": errno " + std::to_string(rc);
    return -1;
  }

  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      error = "waitpid failed: errno " + std::to_string(errno);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      error = program + " did not finish within the time limit and was killed";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Helpers it left behind in its group go too.
  ::kill(-pid, SIGKILL);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The document as LibreOffice reads it, as UTF-8 text; empty with a failure on error.
std::string convertedText(const std::string& soffice, const std::string& rtf) {
  const ScratchDir folder("zeq-rtf-lo");
  const fs::path input = fs::path(folder.path()) / "section.rtf";
  writeFile(input, rtf);
  const std::string log = folder / "soffice.log";
  std::string error;
  const int status = runWithTimeLimit(soffice,
                                      {"--headless", "--norestore",
                                       "-env:UserInstallation=file://" + folder / "profile", "--convert-to",
                                       "txt:Text (encoded):UTF8", "--outdir", folder.path(), input.string()},
                                      log, error);
  const fs::path output = fs::path(folder.path()) / "section.txt";
  if (status != 0 || !fs::exists(output)) {
    ADD_FAILURE() << "conversion failed (" << status << ") " << error << "\n" << readFile(log);
    return {};
  }
  return readFile(output);
}

std::string sampleSection() {
  return readFixture("sections/rtf_sample.mas");
}

class LibreOfficeRtf : public ::testing::TestWithParam<bool> {};

TEST_P(LibreOfficeRtf, SectionWordsComeThrough) {
  const std::string soffice = findOnPath("soffice");
  if (soffice.empty()) GTEST_SKIP() << "soffice (LibreOffice) is not on PATH: run scripts/setup to install it";

  const std::string section = sampleSection();
  ASSERT_FALSE(section.empty());
  zeq::WordExportOptions options;
  options.listNumbering = GetParam();
  std::vector<std::string> lines;
  ASSERT_TRUE(zeq::sectionTextToRtf(section, false, &options, lines));
  const std::string text = convertedText(soffice, zeq::joinRtfLines(lines));
  ASSERT_FALSE(text.empty());

  // From the header, PART lines, a title, items of levels 1, 2, 8 and 11, a note and a
  // text line; section text with braces and a backslash stays text.
  const char* words[] = {
      "GENERAL",  "SUMMARY", "Section includes", "caf\xc3\xa9",  "{braces}", "back\\slash",
      "second line of the item", "Sub item with b\xc3\xa9ton", "SPEC NOTE: Edit to suit.",
      "Plain text line at 50\xc2\xb0", "PRODUCTS", "MATERIALS", "Primer: r\xc3\xa9sistant.",
      "Deep item of level eight.", "Deepest item of level eleven.", "END OF SECTION",
  };
  for (const char* w : words) EXPECT_NE(text.find(w), std::string::npos) << w << "\n---\n" << text;
}

INSTANTIATE_TEST_SUITE_P(ListNumbering, LibreOfficeRtf, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "WithList" : "WithoutList"; });

}  // namespace
