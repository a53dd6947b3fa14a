// A file named to a second start of the program while it runs (as the file manager
// opens one): the second start hands it to the running program over the local link and
// ends with status 0, and the file opens in the running program.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

#include <string>

#include "app/shell/wx_documents.hpp"
#include "app/shell/wx_main_frame.hpp"
#include "tests/gui/gui_support.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/files.hpp"

namespace zeq::gui_testing {
namespace {

// `vantorq FILE` while the program runs: the second start hands the file over and ends
// with status 0; the file opens in the running program.
class FileHandOver : public ProgramRun {};

TEST_F(FileHandOver, ASecondStartHandsItsFileToTheRunningProgram) {
  const std::string project = makeNativeProject("handed.spp");
  ASSERT_EQ(start({"-e"}), 0);
  ASSERT_TRUE(pumpUntil([] { return app().mainFrame() && app().mainFrame()->IsShownOnScreen(); }));
  const std::size_t before = app().documents()->projectDocuments().size();
  const pid_t second =
      testing_support::spawnProgram({ZEQ_VANTORQ_PATH, project}, testing_support::environmentWithout({}),
                                    scratch / "second.out", scratch / "second.err");
  ASSERT_GT(second, 0);
  int status = -1;
  // The running program answers from its event loop: it is pumped while the second waits.
  // A backstop, not a timing: a sanitized start on a loaded machine takes its time.
  const bool ended = pumpUntil([&] { return ::waitpid(second, &status, WNOHANG) == second; }, 120000);
  if (!ended) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
  }
  ASSERT_TRUE(ended) << testing_support::readFile(scratch / "second.err");
  ASSERT_TRUE(WIFEXITED(status)) << testing_support::readFile(scratch / "second.err");
  EXPECT_EQ(WEXITSTATUS(status), 0) << testing_support::readFile(scratch / "second.err");
  EXPECT_TRUE(pumpUntil([&] {
    for (ui::WxProjectDocument* d : app().documents()->projectDocuments())
      if (d->controller().pathName() == project) return true;
    return false;
  }));
  EXPECT_EQ(app().documents()->projectDocuments().size(), before + 1);
}

}  // namespace
}  // namespace zeq::gui_testing
