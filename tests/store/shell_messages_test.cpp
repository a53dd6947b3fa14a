/*
 * Checks how starting a program or a viewer is turned into a return code and a message, and how
 * lines of text reach a viewer through a file in the private temporary folder. A fixture puts
 * recording doubles in place of the shell and the notices and points the runtime folder into a
 * scratch folder. Tests set the result the shell double is to give, make the call, then compare
 * the return code with the recorded calls, the notices and the files on disk. The current shell is
 * shared by the whole process, so the fixture installs it before a test and takes it out again
 * afterwards.
 */
#include "store/shell_messages.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/temp_folder.hpp"
#include "platform/shell/shell.hpp"
#include "store/app_context.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"

namespace {

using namespace zeq;
using zeq::NoticeIcon;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::exists;
using zeq::testing_support::readFile;
using zeq::testing_support::writeFile;
using zeq::testing_support::modeOf;
using zeq::testing_support::ScratchDir;

// Keeps warnings in full, in the order they came, so that a test can check text, caption and icon.
// The other kinds of notice are only counted.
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

// Starts nothing: it notes the arguments of each call and answers with the result the test has
// set, which stays in force until the test changes it.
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
    // The file is read during the call, so a file that was written or completed only afterwards
    // would show up as a wrong content here.
    executes.push_back({verb, file, parameters, folder, readFile(file)});
    return executeResult;
  }

  std::vector<Run> runs;
  std::vector<Execute> executes;
  zeq::shell::RunResult runResult;
  // The smallest value that means success, so a test that sets nothing gets a viewer that started.
  int executeResult = 33;
};

// A private temporary folder inside a scratch folder, recording doubles for the shell
// and the notices; nothing real is ever opened or printed.
class ShellMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must exist before the variable names it. If it cannot be made, the failed ASSERT
    // keeps the test body from running.
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ctx.setNotices(&notices);
    // The shell is held by pointer for the whole process and not by the context, so it stays
    // installed until someone replaces it.
    zeq::shell::setCurrentShell(&shell);
  }
  // Runs while the members are still alive. Without it the process would keep a pointer to this
  // fixture's shell after the fixture is gone. Null brings back the system shell.
  void TearDown() override { zeq::shell::setCurrentShell(nullptr); }

  // Asks for the folder through the same call the library offers, so the tests need not know how
  // its path is built. It uses EXPECT because a fatal assertion cannot stand in a function that
  // returns a value.
  std::string privateFolder() {
    std::string folder;
    EXPECT_EQ(zeq::files::privateTempFolder(folder), 0);
    return folder;
  }

  ScratchDir dir;
  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  // Built from the scratch folder, so it has to be declared after it: members are initialised in
  // the order of their declaration.
  std::string runtime = dir / "runtime";
  zeq::AppContext ctx;
  RecordingNotices notices;
  RecordingShell shell;
};

// ---- starting programs ----

TEST_F(ShellMessages, ShellExecuteMessages) {
  struct Case {
    int result;
    int rc;
    std::string message;
  };
  // 33 and 32 are the two sides of the border between success and failure. The last two rows, 1
  // and 4, have no text of their own and get the general one.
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
      {30, 0, "The DDE transaction could not be completed because other DDE transactions were being processed."},
      {31, 0, "There is no application associated with the given file name extension."},
      {1, 0, "Error (unknown) running ShellExecute!"},
      {4, 0, "Error (unknown) running ShellExecute!"},
  };
  for (const auto& c : cases) {
    shell.executeResult = c.result;
    // Starts with a leftover text, so the success rows also show that the message is emptied and
    // not just left alone.
    std::string message = "stale";
    EXPECT_EQ(shellExecuteWithMessage("print", "a.txt", "-n 2", "/work", message), c.rc) << c.result;
    EXPECT_EQ(message, c.message) << c.result;
  }
  // The first row's call stands for all of them: verb, file, parameters and folder reach the shell
  // unchanged.
  ASSERT_FALSE(shell.executes.empty());
  EXPECT_EQ(shell.executes[0].verb, "print");
  EXPECT_EQ(shell.executes[0].file, "a.txt");
  EXPECT_EQ(shell.executes[0].parameters, "-n 2");
  EXPECT_EQ(shell.executes[0].folder, "/work");
  EXPECT_TRUE(notices.warnings.empty());  // the caller shows the message, if it wants
}

TEST_F(ShellMessages, RunProgramReportsTheStartsOwnError) {
  struct Case {
    int error;
    bool quietMissing;
    int rc;
    const char* text;  // null: no notice
    NoticeIcon icon;
  };
  // The quiet flag silences a missing program only: ENOENT with it gives 0 and no notice, while
  // EACCES with it is still reported. ECHILD has no text of its own and gets the general one, with
  // the error icon instead of the warning icon. In rows without a text the icon is not looked at.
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
    // The list is emptied for each row, so that the count of one below belongs to this row's call.
    notices.warnings.clear();
    shell.runResult = {};
    shell.runResult.error = c.error;
    // Set to contradict the row: ENOENT where the start succeeds, 0 where it fails. The outcome
    // can then only come from the error in the run result.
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

  // The first and the last recorded run are compared next, and they must be two different calls.
  ASSERT_GE(shell.runs.size(), 2u);
  EXPECT_EQ(shell.runs[0].program, "conv");
  EXPECT_EQ(shell.runs[0].args, std::vector<std::string>{"6 a.mas b.wpd"});  // one argument, unsplit
  EXPECT_TRUE(shell.runs[0].wait);
  // An empty parameter string becomes no argument at all, and not one empty argument.
  EXPECT_TRUE(shell.runs.back().args.empty());
  EXPECT_FALSE(shell.runs.back().wait);
}

TEST_F(ShellMessages, RunProgramThroughTheSystemShell) {
  // Takes the fixture's double out, so the calls below start real processes.
  zeq::shell::setCurrentShell(nullptr);
  errno = ENOENT;
  EXPECT_EQ(runProgram("/bin/true", "", true, true, false), 1);
  EXPECT_TRUE(notices.warnings.empty());

  // The same missing program twice: with the quiet flag it gives 0 in silence, without it 0 and
  // one warning.
  EXPECT_EQ(runProgram("zeq-no-such-program-anywhere", "x", true, false, true), 0);
  EXPECT_TRUE(notices.warnings.empty());
  EXPECT_EQ(runProgram("zeq-no-such-program-anywhere", "x", true, false, false), 0);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].text, "Error locating / running executable!");
}

// ---- the viewer road ----

TEST_F(ShellMessages, ShowLinesWritesAFileThatOutlivesTheCall) {
  // The middle line is empty and must still come out as a line. Each line is closed with CR LF,
  // the last one too, and the given name gets ".txt" added.
  ASSERT_EQ(showLinesInNotepad({"Report", "", "two"}, "Project Report"), 1);
  const std::string path = privateFolder() + "/Project Report.txt";
  ASSERT_EQ(shell.executes.size(), 1u);
  EXPECT_EQ(shell.executes[0].verb, "open");
  EXPECT_EQ(shell.executes[0].file, path);
  EXPECT_EQ(shell.executes[0].contentAtCall, "Report\r\n\r\ntwo\r\n");
  EXPECT_EQ(readFile(path), "Report\r\n\r\ntwo\r\n");  // still there for the viewer
  // Readable and writable for the owner alone.
  EXPECT_EQ(modeOf(path), 0600u);

  // The same name again replaces our own file, leaving nothing of the longer text.
  ASSERT_EQ(showLinesInNotepad({"x"}, "Project Report"), 1);
  EXPECT_EQ(readFile(path), "x\r\n");

  // Without a name: a new unique file with the default prefix.
  ASSERT_EQ(showLinesInNotepad({"y"}), 1);
  ASSERT_EQ(shell.executes.size(), 3u);
  // The reference is good only as long as no further call is recorded, since a new entry may move
  // the vector's storage.
  const std::string& unique = shell.executes[2].file;
  // A search that may only match at position 0, so this asks whether the path begins with the
  // folder and the prefix.
  EXPECT_EQ(unique.rfind(privateFolder() + "/zxq", 0), 0u) << unique;
  EXPECT_EQ(unique.substr(unique.size() - 4), ".txt");
  EXPECT_EQ(readFile(unique), "y\r\n");
  EXPECT_TRUE(notices.warnings.empty());
}

TEST_F(ShellMessages, ShowLinesRefusesWhatIsNotOurs) {
  const std::string folder = privateFolder();
  writeFile(dir / "target", "precious");
  // The link already carries the ".txt" that the call will add to "linked", so the call meets it
  // under its final name. Writing through it would overwrite the target.
  ASSERT_EQ(::symlink((dir / "target").c_str(), (folder + "/linked.txt").c_str()), 0);
  EXPECT_EQ(showLinesInNotepad({"x"}, "linked"), 0);
  EXPECT_EQ(readFile(dir / "target"), "precious");

  ASSERT_EQ(::mkdir((folder + "/dir.txt").c_str(), 0700), 0);
  EXPECT_EQ(showLinesInNotepad({"x"}, "dir"), 0);

  writeFile(dir / "outside.txt", "precious");
  // A name that holds path steps is refused as a whole. It is not shortened to its last part and
  // written into the private folder.
  EXPECT_EQ(showLinesInNotepad({"x"}, "../../outside"), 0);
  EXPECT_EQ(readFile(dir / "outside.txt"), "precious");
  // None of the three refusals got as far as asking for a viewer.
  EXPECT_TRUE(shell.executes.empty());
}

TEST_F(ShellMessages, ShowLinesReportsAViewerThatCannotStart) {
  // 31 is below the success border. Here the warning is shown by the call itself, whereas
  // shellExecuteWithMessage only hands the text back.
  shell.executeResult = 31;
  EXPECT_EQ(showLinesInNotepad({"x"}, "nothing opens this"), 0);
  ASSERT_EQ(notices.warnings.size(), 1u);
  EXPECT_EQ(notices.warnings[0].text, "There is no application associated with the given file name extension.");
  EXPECT_EQ(notices.warnings[0].caption, "ZEQ-Edit Varnel");
}

}  // namespace
