// The batch commands through the stand-in editor's protocol, as the program sends them,
// with the editor in scripted mode (no windows): a rewrite that changes the section
// writes it and reports "/DOSAVEEXIT" before the answer, one that changes nothing reports
// "/DODISCARD"; a run the editor does not perform says so on standard error and leaves
// the file; a run that needs the user cannot run without windows and says so.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/section_editor_driver.hpp"
#include "tests/support/files.hpp"

namespace zeq::editor_testing {
namespace {

using namespace std::string_literals;
using testing_support::readFile;

const SectionHandle kHandle = SectionHandle::make(1, 2, 4);
const std::string kTopic = formatHandle(kHandle);

std::string pair(int level, const std::string& text, const std::string& marks = {}) {
  std::string out(1, static_cast<char>(level));
  out += text + "\r\n";
  if (!marks.empty()) out += static_cast<char>('@' + level) + marks + "\r\n";
  return out;
}

struct BatchCase {
  const char* name;
  std::string command;
  std::string before;
  std::string after;   // the data file once reported
  std::string report;  // the advise seen before the answer
  std::string said;    // on standard error; empty for nothing
};

class StandInBatchRun : public StandInTest, public ::testing::WithParamInterface<BatchCase> {
 protected:
  std::string data;
  pid_t pid = 0;
};

TEST_P(StandInBatchRun, ReportsWhatItDidBeforeItAnswers) {
  const BatchCase& c = GetParam();
  Driver program{dde::Timeouts{}};  // the program's own time-outs
  data = dataFile(c.before);
  pid = startScripted(indexFile(kHandle, data));
  ASSERT_EQ(program.connect(kTopic), dde::kDone) << standardError();
  EXPECT_EQ(program.client().poke(program.conversation, "/SETPAGEWIDTH", "500"), dde::kDone);
  program.startLoops();
  EXPECT_EQ(program.execute(c.command), dde::kDone);
  EXPECT_EQ(program.log.events(), (std::vector<std::string>{c.report, "answered " + c.command + " 0"}));
  EXPECT_EQ(readFile(data), c.after);
  if (!c.said.empty()) {
    // The message follows the answer, so that the program is never held up by it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (standardError().find(c.said) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(standardError().find(c.said), std::string::npos) << standardError();
  }
  program.stopLoops();
  EXPECT_EQ(program.execute("/CMDSHUTDOWN"), dde::kDone);
  program.client().disconnect(program.conversation);
  EXPECT_EQ(waitExit(pid).status, 0);
}

const std::string kTitle = pair(0, "SECTION 09 91 00") + pair(0, "");
// A line of 500 hundredths of an inch holds 60 characters: 39 at level 1 (column 22).
const std::string kLong = "Apply two coats of paint to every surface that shows.";

INSTANTIATE_TEST_SUITE_P(
    Commands, StandInBatchRun,
    ::testing::Values(
        BatchCase{"DropSpecNotes", "/DROPSPECS",
                  kTitle + pair(1, ".1 First.") + pair(0, "") + pair(1, "SPEC NOTE: choose.", "*********") +
                      pair(1, "Delete the rest.") + pair(0, "") + pair(1, ".2 Second.", "   ______"),
                  kTitle + pair(1, ".1 First.") + pair(0, "") + pair(1, ".2 Second.", "   ______"),
                  "advise /DOSAVEEXIT 0001500066", ""},
        BatchCase{"Renumber", "/RENUMBER [SUPPRESSREFORMAT]",
                  kTitle + pair(0, "PART 1  GENERAL") + pair(0, "1.3  SUMMARY") + pair(1, ".2 One.", "**") +
                      pair(1, ".5 Two."),
                  kTitle + pair(0, "PART 1  GENERAL") + pair(0, "1.1  SUMMARY") + pair(1, ".1 One.", "**") +
                      pair(1, ".2 Two."),
                  "advise /DOSAVEEXIT 0001500066", ""},
        BatchCase{"ReformatToThePokedWidth", "/REFORMAT", kTitle + pair(1, ".1 " + kLong),
                  kTitle + pair(1, ".1 Apply two coats of paint to every") + pair(1, "surface that shows."),
                  "advise /DOSAVEEXIT 0001500066", ""},
        BatchCase{"ARewriteThatChangesNothingIsNoNewVersion", "/REFORMAT", kTitle + pair(1, ".1 Short."),
                  kTitle + pair(1, ".1 Short."), "advise /DODISCARD 0001500066", ""},
        BatchCase{"NotPerformed", "/SEPARATE_Y", kTitle + pair(1, ".1 Kept."), kTitle + pair(1, ".1 Kept."),
                  "advise /DODISCARD 0001500066", "\"/SEPARATE_Y\" (Separate, with options)"},
        BatchCase{"ExportNotPerformed", "/EXPORTWP6 /tmp/out.wpd", kTitle + pair(1, ".1 Kept."),
                  kTitle + pair(1, ".1 Kept."), "advise /DODISCARD 0001500066", "\"/EXPORTWP6\""},
        BatchCase{"SpellingNeedsTheWindows", "/SPELLCHECK", kTitle + pair(1, ".1 Recieve."),
                  kTitle + pair(1, ".1 Recieve."), "advise /DODISCARD 0001500066", "\"/SPELLCHECK\" needs you"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zeq::editor_testing
