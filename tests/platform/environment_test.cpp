/*
 * Checks the folders and host facts that systemEnvironment() reports against values the tests set
 * up or read from the system themselves. Several tests change process-wide environment variables,
 * each under an EnvGuard naming them, and call systemEnvironment() again after each change, so an
 * answer has to follow the variables as they are now and not as they were at the first call. The
 * documents folder tests also write a user-dirs.dirs file in a scratch configuration folder and
 * compare the parsed entry with the scratch home folder.
 */
#include "platform/environment/environment.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using zeq::environment::systemEnvironment;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::ScratchDir;

// A home folder and a configuration folder in a scratch folder, through $HOME and
// $XDG_CONFIG_HOME.
class DocumentsFolderTest : public ::testing::Test {
 protected:
  // The members are initialized before this body runs, so both paths are ready and the guard
  // exists before either variable changes.
  DocumentsFolderTest() {
    fs::create_directories(home);
    fs::create_directories(config);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next query. Opening it truncates, so each call replaces the previous entry.
  void userDirs(const std::string& content) { std::ofstream(config + "/user-dirs.dirs") << content; }

  EnvGuard guard{"HOME", "XDG_CONFIG_HOME"};
  ScratchDir dir;
  // Must stay below dir, because this initializer and the next one use it and members are built in
  // declaration order.
  std::string home = dir / "home";
  std::string config = dir / "config";
};

TEST_F(DocumentsFolderTest, TheUserDirsEntry) {
  struct Case {
    std::string content, expected;  // "~" in expected stands for the home folder
  } cases[] = {
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
       "~/Papers"},
      {"XDG_DOCUMENTS_DIR=\"/srv/shared/docs/\"\n", "/srv/shared/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "~"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "~"},
      {"  XDG_DOCUMENTS_DIR = \"$HOME/Spaced Out\"\n", "~/Spaced Out"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Work\\\" \\$HOME\"\n", "~/My \"Work\" $HOME"},         // shell escapes
      {"XDG_DOCUMENTS_DIR=\"$HOME/First\"\nXDG_DOCUMENTS_DIR=\"$HOME/Second\"\n", "~/Second"},  // sourced: last wins
      {"XDG_DOCUMENTS_DIR=\"$HOME/Good\"\nXDG_DOCUMENTS_DIR=\"Relative\"\n", "~/Good"},         // a bad line is skipped
      {"#XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"Relative/Docs\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK/Docs\"\n", ""},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Unclosed\n", ""},
      {"XDG_DOCUMENTS_DIRECTORY=\"$HOME/Other\"\n", ""},
      {"", ""},
  };
  // No Documents folder is made in the scratch home, so an empty expected value means both that
  // the line was rejected and that there was nothing to fall back on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    userDirs(c.content);
    std::string expected = c.expected;
    // "~/Papers" becomes home + "/Papers", and a lone "~" becomes home itself. An empty string is
    // tested first and stays empty.
    if (!expected.empty() && expected[0] == '~') expected = home + expected.substr(1);
    EXPECT_EQ(systemEnvironment().documentsFolder(), expected);
  }
}

TEST_F(DocumentsFolderTest, FallsBackToDocumentsInTheHomeFolderWhenItExists) {
  EXPECT_EQ(systemEnvironment().documentsFolder(), "") << "no entry and no folder";
  fs::create_directories(home + "/Documents");
  EXPECT_EQ(systemEnvironment().documentsFolder(), home + "/Documents");
  // The Papers folder is not created, so an entry is reported without its folder existing, unlike
  // the fallback.
  userDirs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  EXPECT_EQ(systemEnvironment().documentsFolder(), home + "/Papers") << "the entry wins";
}

TEST_F(DocumentsFolderTest, TheConfigFolderDefaultsToDotConfig) {
  fs::create_directories(home + "/.config");
  std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dot\"\n";
  // The two files name different folders, so the result tells which one was read.
  userDirs("XDG_DOCUMENTS_DIR=\"$HOME/Xdg\"\n");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(systemEnvironment().documentsFolder(), home + "/Dot");
  ::setenv("XDG_CONFIG_HOME", "relative/config", 1);  // ignored, as the conventions ask
  EXPECT_EQ(systemEnvironment().documentsFolder(), home + "/Dot");
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(systemEnvironment().documentsFolder(), home + "/Xdg");
}

TEST(SystemEnvironmentTest, HostFacts) {
  auto& env = systemEnvironment();
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(env.currentFolder(), cwd);
  EXPECT_EQ(fs::path(env.programPath()), fs::canonical("/proc/self/exe"));

  // The zeroed array and the size less one keep the name terminated even if it fills the buffer.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(env.hostName(), host);

  const std::string data = env.installDataFolder();
  // "/share" has six characters; a shorter string would make size() - 6 wrap around in the next
  // line.
  ASSERT_GE(data.size(), 6u);
  EXPECT_EQ(data.substr(data.size() - 6), "/share");
  EXPECT_EQ(data[0], '/');
}

TEST(SystemEnvironmentTest, AProgramInTheBuildTreeUsesTheSourceTreesDataFolder) {
  // These tests run from the build tree.
  const std::string source = systemEnvironment().sourceDataFolder();
  EXPECT_EQ(fs::path(source).filename(), "data");
  EXPECT_EQ(fs::path(source).parent_path().filename(), "resources");
}

TEST(SystemEnvironmentTest, FilesTheBuildMakesComeFromTheBuildTreesDataFolder) {
  // These tests run from the build tree: its data folder is beside the programs' bin/.
  const std::string built = systemEnvironment().buildDataFolder();
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(fs::path(built).filename(), "data");
  const std::string tree = fs::path(built).parent_path().string();
  // Comparing one character more than the tree's length includes the slash, so a program under
  // /x/build2 would not count as inside /x/build.
  EXPECT_EQ(systemEnvironment().programPath().compare(0, tree.size() + 1, tree + "/"), 0)
      << built << " is not in the tree of " << systemEnvironment().programPath();
  EXPECT_NE(built, systemEnvironment().sourceDataFolder());
}

TEST(SystemEnvironmentTest, TheDataHomeIsXdgDataHomeElseDotLocalShare) {
  EnvGuard guard{"HOME", "XDG_DATA_HOME"};
  ::setenv("HOME", "/home/ada", 1);
  struct Case {
    const char* value;  // null: unset
    const char* expected;
  } cases[] = {
      {"/srv/data", "/srv/data"},
      {"/srv/data//", "/srv/data"},
      {nullptr, "/home/ada/.local/share"},
      {"", "/home/ada/.local/share"},
      {"relative/data", "/home/ada/.local/share"},  // ignored, as the conventions ask
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // An empty value is set, not unset, so the null and "" cases reach the same default by
    // different routes.
    if (c.value)
      ::setenv("XDG_DATA_HOME", c.value, 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(systemEnvironment().dataHomeFolder(), c.expected);
  }
}

TEST(SystemEnvironmentTest, HomeFromTheVariableElseThePasswordEntry) {
  EnvGuard guard{"HOME"};
  ::setenv("HOME", "/somewhere/else/", 1);
  EXPECT_EQ(systemEnvironment().homeFolder(), "/somewhere/else");
  ::unsetenv("HOME");
  const passwd* entry = ::getpwuid(::getuid());
  // The check of $HOME above has already run by now; only the comparisons that need the entry are
  // skipped.
  if (entry == nullptr) GTEST_SKIP() << "this user has no password entry";
  EXPECT_EQ(systemEnvironment().homeFolder(), fs::path(entry->pw_dir).string());
  EXPECT_EQ(systemEnvironment().userName(), entry->pw_name);
}

}  // namespace
