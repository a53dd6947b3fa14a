/*
 * Exercises the file helpers against real files in a scratch folder, comparing the return codes,
 * the bytes left on disk and the output arguments. Calls that would start a program or show a
 * notice land in two recording doubles, whose scripted results steer the code and whose logs are
 * checked afterwards. The fixture installs those doubles and points the runtime folder into the
 * scratch folder before each test, then removes the shell double again. Many tests are tables:
 * each row names an input and its expected code, and outputs are seeded with stale values so that
 * an unwritten result shows up. The exclusive-open test also forks a second process to hold a
 * lock.
 */
#include "store/file_utils.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "../platform/bounded_call.hpp"
#include "tests/support/scratch.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/shell/shell.hpp"
#include "store/app_context.hpp"

namespace {

using namespace zeq::fileutil;
using zeq::NoticeIcon;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::exists;
using zeq::testing_support::modeOf;
using zeq::testing_support::readFile;
using zeq::testing_support::ScratchDir;
using zeq::testing_support::writeFile;

// Warnings are kept in full and in order, because tests compare text, caption and icon; the other
// two kinds of notice just raise a counter.
class RecordingNotices final : public zeq::UserNotices {
 public:
  struct Warning {
    std::string text, caption;
    NoticeIcon icon;
  };
  void information(int, const std::vector<std::string>&) override { ++others; }
  void warning(const std::string& text, const std::string& caption, NoticeIcon icon) override {
    warnings.push_back({text, caption, icon});
  }
  void fileError(const std::string&, int) override { ++others; }

  std::vector<Warning> warnings;
  int others = 0;
};

// Stands in for the system shell: each call is logged first and then answered with the result the
// test has set. That result stays in force for later calls until the test changes it, so table
// loops must set it on every pass.
class RecordingShell final : public zeq::shell::Shell {
 public:
  struct Run {
    std::string program;
    std::vector<std::string> args;
    bool wait;
    std::string folder;
  };
  struct Execute {
    std::string verb, file, parameters, folder;
    std::string contentAtCall;  // what the file held when the viewer was asked for
  };
  zeq::shell::RunResult run(const std::string& program, const std::vector<std::string>& args, bool wait,
                            const std::string& folder) override {
    runs.push_back({program, args, wait, folder});
    return runResult;
  }
  int execute(const std::string& verb, const std::string& file, const std::string& parameters,
              const std::string& folder) override {
    // The file is read during the call, not afterwards, so a test can tell a file that was
    // complete when the viewer was asked for from one that was filled in later.
    executes.push_back({verb, file, parameters, folder, readFile(file)});
    return executeResult;
  }

  std::vector<Run> runs;
  std::vector<Execute> executes;
  zeq::shell::RunResult runResult;
  // 33 is the lowest value that counts as success, since results up to 32 are errors; a test that
  // sets nothing therefore gets a viewer that starts.
  int executeResult = 33;
};

// A private temporary folder inside a scratch folder, recording doubles for the shell
// and the notices; nothing real is ever opened or printed.
class FileUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must exist before the environment names it, and mode 0700 keeps it private to the
    // user. An ASSERT here stops the test body from running with a half-made setup.
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ctx.setNotices(&notices);
    // The current shell is held outside the fixture, while the double is a member that dies with
    // it. TearDown therefore resets it to null, or the next user would reach a destroyed object.
    zeq::shell::setCurrentShell(&shell);
  }
  void TearDown() override { zeq::shell::setCurrentShell(nullptr); }

  std::string privateFolder() {
    std::string folder;
    // EXPECT is used because ASSERT needs a function that returns void; after a failure the test
    // goes on with whatever the string holds.
    EXPECT_EQ(zeq::files::privateTempFolder(folder), 0);
    return folder;
  }

  // Members are built in declaration order, so this one has to stay above the runtime path, whose
  // initialiser uses it.
  ScratchDir dir;
  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  std::string runtime = dir / "runtime";
  zeq::AppContext ctx;
  RecordingNotices notices;
  RecordingShell shell;
};

// ---- whole files and lines ----

TEST_F(FileUtils, ReadWholeFile) {
  writeFile(dir / "ten", "0123456789");
  writeFile(dir / "empty", "");
  struct Case {
    std::string path;
    std::size_t max;
    int rc;
    std::string data;
  };
  // A maximum of 0 means no limit: the ten-byte file comes back whole. With 4 it is cut to "0123"
  // and still reports success, and 99 is simply more than there is. The two failing rows must
  // leave the output string as it was.
  const Case cases[] = {
      {dir / "ten", 0, 0, "0123456789"},  {dir / "ten", 4, 0, "0123"},    {dir / "ten", 99, 0, "0123456789"},
      {dir / "empty", 0, 0, ""},          {dir / "missing", 0, -40, "untouched"},
      {dir.path(), 0, -48, "untouched"},  // a folder is not a file to read
  };
  for (const auto& c : cases) {
    std::string out = "untouched";
    EXPECT_EQ(readWholeFile(c.path, out, c.max), c.rc) << c.path << " max " << c.max;
    EXPECT_EQ(out, c.data) << c.path;
    EXPECT_EQ(out.c_str()[out.size()], '\0');  // the zero byte after the data
  }
}

TEST_F(FileUtils, WriteWholeFileCodesAndFlags) {
  struct Case {
    const char* name;
    const char* before;  // null: no file
    unsigned flags;
    int rc;
    const char* after;  // null: no file
  };
  // Creating also truncates, unless the no-truncate flag is set: "abc" over "0123456789" leaves
  // "abc" in the first case and "abc3456789" in the second. Without the create flag an existing
  // file is overwritten from the start and keeps its tail. A missing folder gives -49 when
  // creating but -40 when not, the same code as a missing file. Access without write is refused
  // with -55 and the content stays.
  const Case cases[] = {
      {"new", nullptr, kModeCreate | kModeWrite, 0, "abc"},
      {"missing-no-create", nullptr, kModeWrite, -40, nullptr},
      {"no-folder/x", nullptr, kModeCreate | kModeWrite, -49, nullptr},
      {"no-folder/y", nullptr, kModeWrite, -40, nullptr},
      {"create-empties", "0123456789", kModeCreate | kModeWrite, 0, "abc"},
      {"no-truncate", "0123456789", kModeCreate | kModeNoTruncate | kModeWrite, 0, "abc3456789"},
      {"existing", "0123456789", kModeReadWrite, 0, "abc3456789"},
      {"read-only-access", "0123456789", kModeRead, -55, "0123456789"},
  };
  for (const auto& c : cases) {
    std::string path = dir / c.name;
    if (c.before) writeFile(path, c.before);
    EXPECT_EQ(writeWholeFile(path, "abc", c.flags), c.rc) << c.name;
    if (c.after)
      EXPECT_EQ(readFile(path), c.after) << c.name;
    else
      EXPECT_FALSE(exists(path)) << c.name;
  }
  // Mode 0400 lets the owner read but not write, so the failure comes from the file's permissions,
  // not from the flags passed in.
  writeFile(dir / "locked", "x");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0400), 0);
  if (::geteuid() != 0) {  // root may write anyway
    EXPECT_EQ(writeWholeFile(dir / "locked", "abc", kModeCreate | kModeWrite), -48);
  }
}

TEST_F(FileUtils, LinesAreWrittenWithCrLfAndReadBackWithoutIt) {
  // The explicit length 8 is needed because a plain literal would end at the zero byte, giving
  // "nul". The zero must pass through both writing and reading as ordinary text.
  const Lines lines = {"first", "", std::string("nul\0byte", 8), "last"};
  ASSERT_EQ(writeFileLines(dir / "lines.txt", lines, kModeCreate | kModeReadWrite), 0);
  // The 25 bytes are 5+2 for "first", 0+2 for the empty line, 8+2 for the one with the zero byte
  // and 4+2 for "last". The last line gets its CR LF too.
  EXPECT_EQ(readFile(dir / "lines.txt"), std::string("first\r\n\r\nnul\0byte\r\nlast\r\n", 25));

  // Seeded with a line that must disappear, which shows that reading replaces the list instead of
  // appending to it.
  Lines back = {"stale"};
  ASSERT_EQ(readFileLines(dir / "lines.txt", back), 0);
  EXPECT_EQ(back, lines);

  EXPECT_EQ(writeFileLines(dir / "no-folder/x.txt", lines, kModeCreate | kModeWrite), -49);
  EXPECT_EQ(writeFileLines(dir / "missing.txt", lines, kModeWrite), -40);
}

TEST_F(FileUtils, ReadFileLinesSplitsAtLineFeeds) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  // A line feed ends a line and does not open a new one, so "x\n" is one line and "\n\n" is two
  // empty ones, while text after the last feed still counts as a line. A CR is dropped just when a
  // feed follows it, which is why "tail\r" keeps its own.
  const std::vector<Case> cases = {
      {"", {}},
      {"abc\nde\r\nf", {"abc", "de", "f"}},  // an LF-only line keeps its last character
      {"x\n", {"x"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"a\rb\n", {"a\rb"}},  // a lone CR is text
      {"tail\r", {"tail\r"}},
  };
  for (const auto& c : cases) {
    writeFile(dir / "in.txt", c.bytes);
    Lines got = {"stale"};
    EXPECT_EQ(readFileLines(dir / "in.txt", got), 0);
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.bytes);
  }
  Lines got = {"stale"};
  EXPECT_EQ(readFileLines(dir / "missing.txt", got), -40);
  EXPECT_EQ(readFileLines(dir.path(), got), -48);
}

TEST_F(FileUtils, JoinHeaderAndLines) {
  std::string out = "untouched";
  // The size goes in as the header length and comes out as the total. 1025 is one past the largest
  // header accepted, and the refusal leaves both the size and the string alone; 1024 passes
  // further down and grows to 1027 with the three bytes of "x\r\n".
  std::size_t n = 1025;
  EXPECT_EQ(joinHeaderAndLines(out, n, {"a"}), -59);
  EXPECT_EQ(n, 1025u);
  EXPECT_EQ(out, "untouched");

  n = 0;
  // No header and no lines is still a success, and it clears what the string held before.
  EXPECT_EQ(joinHeaderAndLines(out, n, {}), 0);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(out, "");

  n = 4;
  ASSERT_EQ(joinHeaderAndLines(out, n, {"ab", "", "c"}), 0);
  // The header's 4 bytes, then "ab\r\n" with 4, a bare "\r\n" with 2 and "c\r\n" with 3, make 13.
  // The header part is filled with zero bytes and the lines start right behind it.
  EXPECT_EQ(n, 4u + 4 + 2 + 3);
  EXPECT_EQ(out, std::string("\0\0\0\0ab\r\n\r\nc\r\n", 13));

  n = 1024;
  EXPECT_EQ(joinHeaderAndLines(out, n, {"x"}), 0);
  EXPECT_EQ(n, 1027u);
}

// ---- the line parser over a buffer ----

TEST(FileParserTest, SplitsWithinTheWindow) {
  // These widths sit around the edge of the search window. After 254 characters the line feed is
  // the 255th byte and is still found; after 255 it is the 256th and is not. The remainder then
  // becomes one line with its feeds inside, so its length is 255+1+4+1 = 261.
  const std::string wide254(254, 'w');
  const std::string wide255(255, 'w');
  const std::string wide300(300, 'w');
  struct Case {
    std::string text;
    Lines lines;
    std::uint32_t longest;
  };
  const std::vector<Case> cases = {
      {"", {}, 0},
      {"no line feed at all", {"no line feed at all"}, 19},
      {"one\r\ntwo\r\n", {"one", "two"}, 3},  // no empty last line
      {"abc\ndef\n", {"abc", "def"}, 3},     // the byte before a bare LF is kept
      {"\nx", {"", "x"}, 1},
      {"a\r\rb\r\n", {"a\r\rb"}, 4},
      {wide254 + "\nnext", {wide254, "next"}, 254},
      // The line end lies past the window: everything left becomes one last line.
      {wide255 + "\nnext\n", {wide255 + "\nnext\n"}, 261},
      {"a\n" + wide300 + "\nb\n", {"a", wide300 + "\nb\n"}, 303},
  };
  for (const auto& c : cases) {
    FileParser parser(c.text);
    // Only the first 40 characters go into the failure message, to keep the wide cases readable.
    EXPECT_EQ(parser.lines(), c.lines) << c.text.substr(0, 40);
    EXPECT_EQ(parser.longestLine(), c.longest) << c.text.substr(0, 40);
  }
}

TEST(FileParserTest, CountsDelimiters) {
  // The balance starts at 99 to show that the call resets it. The return value is the number of
  // opening delimiters, here 3, and the balance is openings minus closings, 3-3 = 0. The second
  // call has 1 opening and 3 closings, so it returns 1 with a balance of -2.
  DelimiterCount count{'{', '}', 99};
  EXPECT_EQ(countDelimiterBalance(count, {"{a}{", "}}", "", "{"}), 3);
  EXPECT_EQ(count.balance, 0);
  DelimiterCount more{'(', ')', 0};
  EXPECT_EQ(countDelimiterBalance(more, {")))", "("}), 1);
  EXPECT_EQ(more.balance, -2);
}

// ---- paths, folders, times ----

TEST_F(FileUtils, ExistenceChecks) {
  writeFile(dir / "five", "12345");
  // Seeded with a value no file here has. A missing file must set the size to 0, not leave it, and
  // the size pointer may be left out altogether.
  std::uint64_t size = 77;
  EXPECT_EQ(fileExistsWithSize(dir / "five", &size), 1);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(fileExistsWithSize(dir / "missing", &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(fileExistsWithSize(dir.path()), 0);

  // Only the folder part is looked at: anything.txt does not exist, yet the answer is 1. For "/x"
  // the folder part is the root.
  EXPECT_EQ(folderOfPathExists(dir / "anything.txt"), 1);
  EXPECT_EQ(folderOfPathExists(dir / "missing/anything.txt"), 0);
  EXPECT_EQ(folderOfPathExists(dir / "five/anything.txt"), 0);  // a file is not a folder
  EXPECT_EQ(folderOfPathExists("/x"), 1);
}

TEST_F(FileUtils, CreateFolderPath) {
  // Success is any nonzero value, so these checks compare against 0 instead of a fixed number.
  EXPECT_NE(createFolderPath(dir / "a/b/c/file.txt"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
  EXPECT_FALSE(exists(dir / "a/b/c/file.txt"));  // the file part is not made

  EXPECT_NE(createFolderPath(dir / "x/y/"), 0);  // a trailing '/' names the folder itself
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y"));
  EXPECT_NE(createFolderPath(dir / "x/y/"), 0);  // already there

  writeFile(dir / "plain", "");
  // An ordinary file stands in the middle of the path, so no folder can be made below it.
  EXPECT_EQ(createFolderPath(dir / "plain/sub/f"), 0);
  EXPECT_EQ(createFolderPath(dir / "plain/"), 0);  // a file where the folder should be
}

TEST_F(FileUtils, SetFileTimes) {
  const std::time_t when = 946684800;  // 2000-01-01 00:00:00 UTC
  // A missing file also gives 1, so that result alone does not prove that any times were set; the
  // next check makes sure no file was created either.
  EXPECT_EQ(setFileTimes(dir / "missing", when), 1);
  EXPECT_FALSE(exists(dir / "missing"));

  writeFile(dir / "f", "x");
  ASSERT_EQ(setFileTimes(dir / "f", when), 1);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, when);
  EXPECT_EQ(st.st_atime, when);

  // A link at the path is not followed: the file it points at keeps its times.
  writeFile(dir / "target", "y");
  // The target's time is taken before the link is touched. Comparing with it afterwards shows the
  // target kept its time, and the last check rules out that it happened to equal the new one.
  struct stat before {};
  ASSERT_EQ(::stat((dir / "target").c_str(), &before), 0);
  std::filesystem::create_symlink(dir / "target", dir / "link");
  EXPECT_EQ(setFileTimes(dir / "link", when), 0);
  struct stat after {};
  ASSERT_EQ(::stat((dir / "target").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtime, before.st_mtime);
  EXPECT_NE(after.st_mtime, when);
}

TEST_F(FileUtils, RemoveAndRenameQuietly) {
  writeFile(dir / "a", "A");
  writeFile(dir / "b", "B");
  EXPECT_EQ(renameFileQuiet(dir / "a", dir / "b"), 0);  // never over an existing file
  EXPECT_EQ(readFile(dir / "b"), "B");
  // This move succeeds because "c" is free. It also takes "a" away, so the later rename from "a"
  // fails for want of a source.
  EXPECT_EQ(renameFileQuiet(dir / "a", dir / "c"), 1);
  EXPECT_EQ(readFile(dir / "c"), "A");
  EXPECT_EQ(renameFileQuiet(dir / "a", dir / "d"), 0);

  EXPECT_EQ(removeFileQuiet(dir / "c"), 1);
  EXPECT_FALSE(exists(dir / "c"));
  // Removing the same file twice gives 0 the second time, and a folder is refused with 0 as well;
  // neither is treated as an error to show.
  EXPECT_EQ(removeFileQuiet(dir / "c"), 0);
  EXPECT_EQ(removeFileQuiet(dir.path()), 0);
}

TEST_F(FileUtils, TemporaryNamesAreNewFilesInThePrivateFolder) {
  std::string folder;
  ASSERT_EQ(tempFolderPath(folder), 0);
  // The same folder as the private one, but with a trailing slash, so a file name can be appended
  // directly.
  EXPECT_EQ(folder, privateFolder() + "/");

  std::string first, second, other;
  ASSERT_EQ(makeTempFileName(first), 0);
  ASSERT_EQ(makeTempFileName(second), 0);
  ASSERT_EQ(makeTempFileName(other, "prj"), 0);
  EXPECT_NE(first, second);
  for (const auto& [path, prefix] : {std::pair{first, "zxq"}, {second, "zxq"}, {other, "prj"}}) {
    // rfind with start position 0 can match only at the very beginning, so this is a starts-with
    // test on folder plus prefix.
    EXPECT_EQ(path.rfind(folder + prefix, 0), 0u) << path;
    EXPECT_TRUE(exists(path)) << path;  // made, so no one else can take the name
    EXPECT_EQ(modeOf(path), 0600u) << path;
  }
  // A slash in the prefix would lead into another folder, so it is refused with its own code.
  EXPECT_EQ(makeTempFileName(other, "a/b"), -41);
}

// ---- starting programs ----

TEST_F(FileUtils, ShellExecuteMessages) {
  struct Case {
    int result;
    int rc;
    std::string message;
  };
  const Case cases[] = {
      {33, 1, ""},
      {42, 1, ""},
      {1155, 1, ""},  // above 32 is success, whatever the table lists for such values
      {32, 0, "The specified dynamic-link library was not found."},
      {0, 0, "The operating system is out of memory or resources."},
      {2, 0, "The specified file was not found."},
      {3, 0, "The specified path was not found."},
      {5, 0, "The operating system denied access to the specified file."},
      {8, 0, "There was not enough memory to perform the specified action."},
      {26, 0, "A sharing violation occurred."},
      {27, 0, "The file name association is incomplete or invalid."},
      {28, 0, "The DDE transaction could not be completed because the request timed out."},
      {29, 0, "The DDE transaction failed."},
      {30, 0,
       "The DDE transaction could not be completed because other DDE transactions were being processed."},
      {31, 0, "There is no application associated with the given file name extension."},
      {1, 0, "Error (unknown) running ShellExecute!"},
      {4, 0, "Error (unknown) running ShellExecute!"},
  };
  for (const auto& c : cases) {
    shell.executeResult = c.result;
    // The message must be overwritten in every case: success has to clear it to an empty string,
    // and not leave the text of an earlier failure.
    std::string message = "stale";
    EXPECT_EQ(shellExecuteWithMessage("print", "a.txt", "-n 2", "/work", message), c.rc) << c.result;
    EXPECT_EQ(message, c.message) << c.result;
  }
  ASSERT_FALSE(shell.executes.empty());
  // Every pass sends the same arguments, so the first record is enough to check that they reach
  // the shell unchanged.
  EXPECT_EQ(shell.executes[0].verb, "print");
  EXPECT_EQ(shell.executes[0].file, "a.txt");
  EXPECT_EQ(shell.executes[0].parameters, "-n 2");
  EXPECT_EQ(shell.executes[0].folder, "/work");
  EXPECT_TRUE(notices.warnings.empty());  // the caller shows the message, if it wants
}

TEST_F(FileUtils, RunProgramReportsTheStartsOwnError) {
  struct Case {
    int error;
    bool quietMissing;
    int rc;
    const char* text;  // null: no notice
    NoticeIcon icon;
  };
  // The quiet flag silences ENOENT and nothing else: EACCES with the same flag still warns. An
  // error without a text of its own, such as ECHILD, gets the unknown text and the Error icon. In
  // rows without a text the icon is not compared.
  const Case cases[] = {
      {0, false, 1, nullptr, NoticeIcon::Warning},
      {ENOENT, false, 0, "Error locating / running executable!", NoticeIcon::Warning},
      {ENOENT, true, 0, nullptr, NoticeIcon::Warning},
      {EACCES, true, 0, "Error: file access permission violation!", NoticeIcon::Warning},
      {E2BIG, false, 0, "Error: command interpreter argument list is too big!", NoticeIcon::Warning},
      {ENOEXEC, false, 0, "Specified file not executable!", NoticeIcon::Warning},
      {ENOMEM, false, 0, "Error allocating memory for command interpreter!", NoticeIcon::Warning},
      {EINVAL, false, 0, "Error: mode argument is invalid!", NoticeIcon::Warning},
      {ECHILD, false, 0, "Error (unknown) running command interpreter!", NoticeIcon::Error},
  };
  for (const auto& c : cases) {
    notices.warnings.clear();
    // Resetting the whole result keeps fields from an earlier pass out of this one; the error is
    // then set on its own.
    shell.runResult = {};
    shell.runResult.error = c.error;
    errno = c.error == 0 ? ENOENT : 0;  // a leftover errno must not matter
    EXPECT_EQ(runProgram("conv", "6 a.mas b.wpd", true, false, c.quietMissing), c.rc) << c.error;
    if (!c.text) {
      EXPECT_TRUE(notices.warnings.empty()) << c.error;
      continue;
    }
    ASSERT_EQ(notices.warnings.size(), 1u) << c.error;
    EXPECT_EQ(notices.warnings[0].text, c.text);
    EXPECT_EQ(notices.warnings[0].caption, "ZEQ-Edit Varnel");
    EXPECT_EQ(notices.warnings[0].icon, c.icon) << c.error;
  }
  // A program that ran gives 1 whatever its exit status.
  shell.runResult = {};
  shell.runResult.exitStatus = 3;
  EXPECT_EQ(runProgram("conv", "", false, true, false), 1);

  ASSERT_GE(shell.runs.size(), 2u);
  EXPECT_EQ(shell.runs[0].program, "conv");
  // The first run came from the table and shows the argument string handed over as a single
  // element. The last run had an empty string, which must give no argument at all, not one empty
  // argument.
  EXPECT_EQ(shell.runs[0].args, std::vector<std::string>{"6 a.mas b.wpd"});  // one argument, unsplit
  EXPECT_TRUE(shell.runs[0].wait);
  EXPECT_TRUE(shell.runs.back().args.empty());
  EXPECT_FALSE(shell.runs.back().wait);
}

TEST_F(FileUtils, RunProgramThroughTheSystemShell) {
  // Taking the recorder out makes runProgram start real processes, which checks that the error
  // codes of the real road lead to the same results as the scripted ones.
  zeq::shell::setCurrentShell(nullptr);
  errno = ENOENT;
  EXPECT_EQ(runProgram("/bin/true", "", true, true, false), 1);
  EXPECT_TRUE(notices.warnings.empty());

  // The quiet call goes first, so the single warning counted below can only come from the second
  // call.
  EXPECT_EQ(runProgram("zeq-no-such-program-anywhere", "x", true, false, true), 0);
  EXPECT_TRUE(notices.warnings.empty());
  EXPECT_EQ(runProgram("zeq-no-such-program-anywhere", "x", true, false, false), 0);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].text, "Error locating / running executable!");
}

// ---- the viewer road ----

TEST_F(FileUtils, ShowLinesWritesAFileThatOutlivesTheCall) {
  ASSERT_EQ(showLinesInNotepad({"Report", "", "two"}, "Project Report"), 1);
  // The given name becomes the file name in the private folder, with ".txt" added.
  const std::string path = privateFolder() + "/Project Report.txt";
  ASSERT_EQ(shell.executes.size(), 1u);
  EXPECT_EQ(shell.executes[0].verb, "open");
  EXPECT_EQ(shell.executes[0].file, path);
  // The content is checked at two moments: it must be complete when the viewer is asked for, and
  // the file must remain after the call, since a viewer may open it later.
  EXPECT_EQ(shell.executes[0].contentAtCall, "Report\r\n\r\ntwo\r\n");
  EXPECT_EQ(readFile(path), "Report\r\n\r\ntwo\r\n");  // still there for the viewer
  EXPECT_EQ(modeOf(path), 0600u);

  // The same name again replaces our own file, leaving nothing of the longer text.
  ASSERT_EQ(showLinesInNotepad({"x"}, "Project Report"), 1);
  // Three bytes replace fifteen, so a leftover tail would show at once if the file were not cut.
  EXPECT_EQ(readFile(path), "x\r\n");

  // Without a name: a new unique file with the default prefix.
  ASSERT_EQ(showLinesInNotepad({"y"}), 1);
  ASSERT_EQ(shell.executes.size(), 3u);
  const std::string& unique = shell.executes[2].file;
  EXPECT_EQ(unique.rfind(privateFolder() + "/zxq", 0), 0u) << unique;
  EXPECT_EQ(unique.substr(unique.size() - 4), ".txt");
  EXPECT_EQ(readFile(unique), "y\r\n");
  EXPECT_TRUE(notices.warnings.empty());
}

TEST_F(FileUtils, ShowLinesRefusesWhatIsNotOurs) {
  const std::string folder = privateFolder();
  writeFile(dir / "target", "precious");
  // A link planted under the expected name would carry the write to its target, so the call must
  // fail and the target must keep its text.
  ASSERT_EQ(::symlink((dir / "target").c_str(), (folder + "/linked.txt").c_str()), 0);
  EXPECT_EQ(showLinesInNotepad({"x"}, "linked"), 0);
  EXPECT_EQ(readFile(dir / "target"), "precious");

  ASSERT_EQ(::mkdir((folder + "/dir.txt").c_str(), 0700), 0);
  EXPECT_EQ(showLinesInNotepad({"x"}, "dir"), 0);

  writeFile(dir / "outside.txt", "precious");
  // A name that climbs out of the folder must be refused before anything is written. None of the
  // three refused names gets as far as asking for a viewer.
  EXPECT_EQ(showLinesInNotepad({"x"}, "../../outside"), 0);
  EXPECT_EQ(readFile(dir / "outside.txt"), "precious");
  EXPECT_TRUE(shell.executes.empty());
}

TEST_F(FileUtils, ShowLinesReportsAViewerThatCannotStart) {
  // 31 is one of the failing results, so its message from the table reaches the user as a warning;
  // here the function shows it itself, unlike shellExecuteWithMessage.
  shell.executeResult = 31;
  EXPECT_EQ(showLinesInNotepad({"x"}, "nothing opens this"), 0);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].text, "There is no application associated with the given file name extension.");
  EXPECT_EQ(notices.warnings[0].caption, "ZEQ-Edit Varnel");
}

// ---- exclusive open with retry ----

// A second process holding the whole-file lock until told to let go.
class LockHolder {
 public:
  // Two pipes link parent and child. The child opens and locks the file, reports one byte, 1 for
  // locked and 0 for not, and then waits. The parent blocks on that byte, so the outcome is
  // settled when the constructor returns.
  explicit LockHolder(const std::string& path) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // The handle lives until the child exits, and the process end is what gives up the lock.
      // _exit leaves without running destructors or the test program's exit handlers, which belong
      // to the parent.
      std::unique_ptr<zeq::files::File> f;
      char ok = 0;
      if (zeq::files::PosixFile::openExisting(path, zeq::files::Access::ReadWrite, f) == 0 &&
          f->tryLockWholeFile() == 0)
        ok = 1;
      (void)!::write(ready[1], &ok, 1);
      // No byte is ever sent here: the read returns when the parent closes its end. That works
      // because the child closed its own copy of the write end first; otherwise it would wait for
      // itself.
      char c;
      (void)!::read(release[0], &c, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 0;
    // If the child dies before reporting, the read returns 0 instead of hanging, because the
    // parent has already closed its copy of the write end. The lock then counts as not held.
    locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
  }
  ~LockHolder() { letGo(); }
  bool locked() const { return locked_; }
  void letGo() {
    // Covers a failed pipe or fork as well as a second call, such as the destructor after an
    // explicit release.
    if (pid_ <= 0) return;
    ::close(release_);
    // Waiting for the child's exit means the lock is gone when this returns, so the caller can
    // open the file straight away. Clearing the id afterwards keeps the descriptor from being
    // closed twice.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  int release_ = -1;
  bool locked_ = false;
};

TEST_F(FileUtils, OpenFileWithRetry) {
  std::unique_ptr<zeq::files::File> f;
  EXPECT_EQ(openFileWithRetry(f, dir / "missing", kModeReadWrite | kShareExclusive), -40);
  EXPECT_FALSE(exists(dir / "missing"));
  // A FIFO is refused at once, not waited on for a writer.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, so the call runs under a time
  // bound and an empty result means that it hung.
  const std::optional<int> fifo = zeq::testing_support::callBounded([&] {
    std::unique_ptr<zeq::files::File> g;
    return openFileWithRetry(g, dir / "fifo", kModeRead);
  });
  ASSERT_TRUE(fifo.has_value()) << "the open blocked";
  EXPECT_EQ(*fifo, -48);

  ASSERT_EQ(openFileWithRetry(f, dir / "made", kModeCreate | kModeReadWrite | kShareExclusive), 0);
  ASSERT_TRUE(f);
  EXPECT_TRUE(exists(dir / "made"));
  f.reset();

  const std::string held = dir / "held";
  writeFile(held, "editor's text");
  {
    LockHolder editor(held);
    // Without a lock really held, the failing open below would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(editor.locked());
    // Waits the full two seconds, then gives up; the holder's data is not truncated.
    EXPECT_EQ(openFileWithRetry(f, held, kModeCreate | kModeReadWrite | kShareExclusive), -48);
    EXPECT_FALSE(f);
    EXPECT_EQ(readFile(held), "editor's text");
    editor.letGo();
    // The same open succeeds once the holder has gone, and the 13 bytes of "editor's text" are
    // still counted below.
    EXPECT_EQ(openFileWithRetry(f, held, kModeReadWrite | kShareExclusive), 0);
  }
  ASSERT_TRUE(f);
  std::uint64_t length = 0;
  ASSERT_EQ(f->length(length), 0);
  EXPECT_EQ(length, 13u);  // no kModeCreate: nothing truncated
}

}  // namespace
