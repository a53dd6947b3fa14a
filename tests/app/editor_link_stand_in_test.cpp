// The program's editor link (the client, the link and the main frame's messages) driving
// the stand-in section editor as a separate process, as a run does: a project file of the
// store with its section checked out into a data file, the index file written as the
// opening writes it, the editor started on it. The batch contract (the final report
// reaches the main frame before the command returns, and a report after the answer is
// lost), an editing run from its set-up to the editor's end, and its check-in beside the
// command line's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "app/editing/editor_link.hpp"
#include "app/editing/section_checkin.hpp"
#include "app/editing/temp_index_file.hpp"
#include "app/workspace.hpp"
#include "store/char_format.hpp"
#include "store/project_store.hpp"
#include "store/section_checkout.hpp"
#include "store/system_preferences.hpp"
#include "tests/app/section_editor_driver.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/child_process.hpp"

namespace zeq::ui {
namespace {

using editor_testing::StandInTest;
using nlohmann::json;
using namespace std::string_literals;

// Where the test stands when a message reaches the main frame.
enum class Phase { starting, sending, open, ending, ended };

struct Arrival {
  Phase phase = Phase::starting;
  std::string waitingFor;  // the item of the client's transaction under way (empty for an execute or none)
  messages::EditorReport report;
};

struct Close {
  std::uint16_t handle = 0;
  bool insideTransaction = false;
  friend bool operator==(const Close&, const Close&) = default;
};

// Sixty-one text lines after the format line: two of the editor's pages.
std::string twoPageText() {
  std::string text = zeq::testing::defaultFormatLineText() + "\0SECTION 02 20 00\r\n"s;
  for (int i = 1; i <= 60; ++i) text += "\x01." + std::to_string(i) + " Item of the work.\r\n";
  return text;
}

class LinkToStandIn : public StandInTest {
 protected:
  LinkToStandIn() {
    bus.setHandler(messages::kEditorReport, [this](const messages::Message& m) -> std::intptr_t {
      const int record = client->findTopic(link->topic);
      arrivals.push_back({phase, record >= 0 ? client->record(record).item : std::string(),
                          std::get<messages::EditorReport>(m.payload)});
      if (onReport) onReport();
      return 0;
    });
    bus.setHandler(messages::kCloseSectionDoc, [this](const messages::Message& m) -> std::intptr_t {
      closes.push_back({std::get<std::uint16_t>(m.payload), client->insideTransaction()});
      return 0;
    });
    EXPECT_EQ(store.createProjectSlot(0, slot, 0, 0, projectPath, true), 0);
    store.slot(slot).header->margins = {10, 20, 30, 40};
    addSection("01 10 00", zeq::testing::defaultFormatLineText() + "\0SECTION 01 10 00\r\n"s);
    // Not the project's first section, so that its handle has bits to lose.
    section = addSection("02 20 00", twoPageText());
    EXPECT_EQ(store.extractSectionToTempFile(section, dataPath, 0), 0);
    EXPECT_EQ(indexName.reserve(0, 0), 0);
    EXPECT_EQ(indexName.write({section, kExternalEditor, kRunEdit, 0, 0, dataPath}, notices), 0);
  }
  ~LinkToStandIn() override {
    link.reset();
    client.reset();
    store.closeAllProjects();
  }

  SectionHandle addSection(const std::string& number, const std::string& text) {
    SectionDescription d = zeq::testing::description(number, "Title " + number);
    // The name the add-files command gives a section: its file's base name.
    std::string base = number;
    std::erase(base, ' ');
    std::memcpy(d.rest.data(), base.data(), base.size());
    SectionHandle h;
    EXPECT_EQ(store.addSectionWithText(slot, d, text, h, nullptr, nullptr), 0);
    return h;
  }

  // The editor started on the run's index file, and the program's client and link for
  // the run's topic, registered as the section view registers it. Connecting is left to
  // the link; the wait for the editor's socket only keeps a slow start on a loaded
  // machine from using up the link's eight seconds of tries.
  void startEditor(const std::string& script, std::vector<std::string> options = {},
                   DdeClientOptions clientOptions = {dde_testing::patientTimeouts(), ::getuid()}) {
    editor = startScripted(indexName.path(), script, std::move(options));
    ASSERT_TRUE(dde_testing::eventually([&] { return testing_support::exists(socketPath()); })) << standardError();
    client = std::make_unique<TDDEClient>(kEditorService, editorLinkCallbacks(bus), &notices, clientOptions);
    link = std::make_unique<EDIIntrf>(EditorLinkServices{client.get(), &store, &prefs, {}});
    link->setSection(section, dataPath);
    ASSERT_EQ(client->addTopic(link->topic), 1);
  }

  // The run's command and its end, as the section view makes them; `phase` tells what a
  // message arrived during.
  int sendCommand(const std::string& command) {
    phase = Phase::sending;
    const int rc = link->sendCommand(command, nullptr);
    phase = Phase::open;
    return rc;
  }
  int endRun() {
    phase = Phase::ending;
    const int rc = link->ddeTerm();
    phase = Phase::ended;
    return rc;
  }

  std::uint32_t expectedLparam() const { return 0x00420000u | section.value; }  // character size 66

  // A poke as the transcript has it.
  static json poke(const std::string& topic, const std::string& item, const std::string& data) {
    return {{"type", "poke"}, {"topic", topic}, {"item", item}, {"data", data}};
  }

  std::vector<json> entriesOfType(const std::string& type) const {
    std::vector<json> out;
    for (const json& line : transcript())
      if (line["type"] == type) out.push_back(line);
    return out;
  }

  ZEQPIO store;
  int slot = 0;
  std::string projectPath = dir / "Tower.spp";
  SectionHandle section;
  std::string dataPath;
  TempIndexName indexName;
  SystemPreferences prefs;
  testing::RecordingNotices notices;
  messages::MessageBus bus;
  std::unique_ptr<TDDEClient> client;
  std::unique_ptr<EDIIntrf> link;
  pid_t editor = 0;

  Phase phase = Phase::starting;
  std::vector<Arrival> arrivals;
  std::vector<Close> closes;
  std::function<void()> onReport;
};

// ---- The batch contract ----

struct BatchRun {
  const char* name;
  const char* command;
  std::size_t printCalls;
  friend void PrintTo(const BatchRun& run, std::ostream* out) { *out << run.command; }
};

class BatchContract : public LinkToStandIn, public ::testing::WithParamInterface<BatchRun> {};

TEST_P(BatchContract, TheFinalReportReachesTheMainFrameBeforeTheCommandReturns) {
  // The program's own time-outs.
  startEditor({}, {"--print-program", recordingPrintProgram()}, DdeClientOptions{});
  // The check-in removes the data file while it handles the final report.
  int removal = 1;
  onReport = [&] { removal = removeDataFileWhenFree(dataPath); };

  EXPECT_EQ(sendCommand(GetParam().command), 0) << standardError();
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].phase, Phase::sending);
  // "/DODISCARD" (3), two pages, the width the link poked.
  EXPECT_EQ(arrivals[0].report.wparam, 0x03020000u | 660u);
  EXPECT_EQ(arrivals[0].report.lparam, expectedLparam());
  EXPECT_EQ(bus.pending(), 0u);  // sent, not posted
  EXPECT_EQ(removal, 0);
  EXPECT_FALSE(testing_support::exists(dataPath));

  const std::vector<std::vector<std::string>> calls = printCalls();
  ASSERT_EQ(calls.size(), GetParam().printCalls);
  for (const std::vector<std::string>& args : calls) {
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--");
    EXPECT_TRUE(std::filesystem::path(args[1]).is_absolute()) << args[1];
  }

  // The batch run's window closes at once: the run ends, and so does the editor.
  EXPECT_EQ(endRun(), 0);
  EXPECT_EQ(waitExit(editor).status, 0) << standardError();
  EXPECT_EQ(arrivals.size(), 1u);
  EXPECT_TRUE(closes.empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, BatchContract,
                         ::testing::Values(BatchRun{"StandardsCheck", "/STDSCHECK", 0},
                                           BatchRun{"Print", "/PRINTDOCUMENT", 1}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(LinkToStandIn, AReportAfterTheCommandsAnswerIsLostOnceTheRunHasStoppedTheLoops) {
  startEditor("on execute /STDSCHECK\n" "  answer done\n" "  pause 500\n" "  report /DODISCARD\n");
  EXPECT_EQ(sendCommand("/STDSCHECK"), 0) << standardError();
  EXPECT_TRUE(arrivals.empty());

  EXPECT_EQ(endRun(), 0);
  // The editor answers "/CMDSHUTDOWN" only after the pause and the report: the report was
  // tried while the run was ending, and nothing is left to come.
  EXPECT_EQ(waitExit(editor).status, 0) << standardError();
  client->pump();
  // On a loaded machine the half second may run out before the stops reach the editor:
  // the report is then still taken while the first two loops are being stopped. None
  // comes once the stop of its own loop has gone out.
  for (const Arrival& a : arrivals) {
    EXPECT_EQ(a.phase, Phase::ending);
    EXPECT_THAT(a.waitingFor, ::testing::AnyOf("/DOSAVE", "/DOSAVEEXIT"));
  }
  EXPECT_EQ(entriesOfType("advise-stop").size(), 4u);
  const std::vector<json> executes = entriesOfType("execute");
  ASSERT_EQ(executes.size(), 2u);
  EXPECT_EQ(executes[1]["command"], "/CMDSHUTDOWN");
  EXPECT_EQ(client->findTopic(link->topic), -1);
}

// ---- An editing run ----

TEST_F(LinkToStandIn, AnEditRunSetsTheEditorUpTakesItsFinalSaveAndClosesTheDocumentWhenTheEditorEnds) {
  startEditor("on execute /FILEOPEN\n" "  default\n" "  report /DOSAVEEXIT\n" "  wait-ack\n" "  disconnect\n");
  ASSERT_EQ(sendCommand("/FILEOPEN"), 0) << standardError();
  EXPECT_EQ(link->connected, 1);

  // The editor's save and its end come while the run is open, from the event loop.
  ASSERT_TRUE(dde_testing::pumpUntil(*client, [&] { return !closes.empty(); })) << standardError();
  EXPECT_EQ(waitExit(editor).status, 0) << standardError();
  client->pump();
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].phase, Phase::open);
  // "/DOSAVEEXIT" (2), two pages, the width the link poked.
  EXPECT_EQ(arrivals[0].report.wparam, 0x02020000u | 660u);
  EXPECT_EQ(arrivals[0].report.lparam, expectedLparam());
  EXPECT_EQ(closes, (std::vector<Close>{{section.value, false}}));

  // The editor is gone: the run's end fails at the first stop and sends no shutdown.
  EXPECT_EQ(endRun(), kEditorTransactionFailed);

  const std::string topic = link->topic;
  EXPECT_EQ(topic, formatHandle(section));
  const std::string layout = "01 03 001 025 01 03 027 055 01 01 057 072 02 02 057 072 03 03 057 072";
  std::vector<json> expected = {
      {{"type", "connect"}, {"topic", topic}, {"data", "served"}},
      poke(topic, "/SETSYSTEMFLAGS", "[OPENWINDOWSFULL][ICONBAR]"),
      poke(topic, "/SETPROJECTFLAGS", ""),
      poke(topic, "/SETPRINTMARGINS", "10 20 30 40"),
      poke(topic, "/SETPROJNAME", projectPath),
      poke(topic, "/SETFILESPEC", dataPath),
      poke(topic, "/SETSECTIONNAME", "022000"),
      poke(topic, "/SETPAGEWIDTH", "660"),
      poke(topic, "/SETHEADERMAINLAYOUT", layout),
      poke(topic, "/SETHEADERLINES", "Y Y"),
      poke(topic, "/SETHEADERJUST", "1 1 1 1 1"),
  };
  for (const char* item : kEditorAdviseItems)
    expected.push_back({{"type", "advise-start"}, {"topic", topic}, {"item", item}, {"data", "3"}});
  expected.push_back({{"type", "execute"}, {"topic", topic}, {"command", "/FILEOPEN"}});
  const std::vector<json> lines = transcript();
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<json>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
  EXPECT_EQ(entriesOfType("execute").size(), 1u);
  EXPECT_TRUE(entriesOfType("advise-stop").empty());
}

// The newest version of `h` in the slot: the section whose link names it.
SectionHandle successorOf(ZEQPIO& store, int slot, SectionHandle h) {
  DivisionTable& t = *store.slot(slot).divisions;
  for (int d = 1; d <= t.count; ++d)
    for (int s = 1; s <= t.record(d).count; ++s) {
      const SectionHandle v = SectionHandle::make(slot, d, s);
      if (store.getSectionRecord(v)->linkWord == (h.position() | 0x8000)) return v;
    }
  return SectionHandle::none();
}

// The window's check-in of the editor's final save and zeqtool's check-in of the same text
// into a copy of the same project record the same pages: the count the editor laid the
// text out on (under the project's margins and its own width) and that width.
TEST_F(LinkToStandIn, TheCommandLinesCheckInRecordsThePagesTheWindowsCheckInRecords) {
  ProjectHeader& header = *store.slot(slot).header;
  header.defaultFormat.width = 700;
  header.defaultFormat.flags |= charflag::kOwnWidth | charflag::kSet;
  store.slot(slot).headerDirty = 1;
  ASSERT_EQ(store.commitProject(slot), 0);
  const std::string toolProject = dir / "Tower-tool.spp";
  std::filesystem::copy_file(projectPath, toolProject);

  // Five of the editor's pages at the project's width.
  std::string edited = zeq::testing::defaultFormatLineText() + "\0SECTION 02 20 00\r\n"s;
  for (int i = 1; i <= 250; ++i) edited += "\x01." + std::to_string(i) + " Item of the work, as edited.\r\n";
  testing_support::writeFile(dir / "edited.mas", edited);
  startEditor(
      "on execute /FILEOPEN\n"
      "  default\n"
      "  replace edited.mas\n"
      "  report /DOSAVEEXIT\n"
      "  wait-ack\n"
      "  disconnect\n");
  ASSERT_EQ(sendCommand("/FILEOPEN"), 0) << standardError();
  ASSERT_TRUE(dde_testing::pumpUntil(*client, [&] { return !closes.empty(); })) << standardError();
  EXPECT_EQ(waitExit(editor).status, 0) << standardError();
  client->pump();
  ASSERT_EQ(arrivals.size(), 1u);
  const messages::EditorReport& report = arrivals[0].report;
  EXPECT_EQ(report.pageWidth(), 700);
  EXPECT_GT(report.pageCount(), 2);
  Workspace workspace{[&] {
    Workspace::Parts p;
    p.store = &store;
    p.preferences = &prefs;
    p.transactions = store.services().transactions;
    p.notices = &notices;
    return p;
  }()};
  ASSERT_EQ(closeEditingRun(workspace, CheckInView{}, kCheckInSaveAndEnd, section, nullptr, report.details()), 0);
  const SectionHandle windowMade = successorOf(store, slot, section);
  ASSERT_FALSE(windowMade.isNone());
  const SectionEntry window = *store.getSectionRecord(windowMade);

  const std::vector<std::string> argv{ZEQTOOL_PATH, "project",  "checkin", toolProject,
                                      "--number",   "02 20 00", "--from",  dir / "edited.mas"};
  const pid_t pid =
      testing_support::spawnProgram(argv, testing_support::environmentWithout({}), dir / "tool.out", dir / "tool.err");
  ASSERT_NE(pid, 0);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::readFile(dir / "tool.err");
  ZEQPIO reader;
  int toolSlot = 0;
  ASSERT_EQ(reader.openProjectFile(toolProject, 1, toolSlot), 0);
  ASSERT_EQ(reader.loadProjectTables(toolSlot), 0);
  const SectionHandle toolMade =
      successorOf(reader, toolSlot, SectionHandle::make(toolSlot, section.division(), section.section()));
  ASSERT_FALSE(toolMade.isNone());
  const SectionEntry tool = *reader.getSectionRecord(toolMade);
  reader.closeAllProjects();

  EXPECT_EQ(window.desc.pageCount, report.pageCount());
  EXPECT_EQ(window.format.effectiveWidth(), 700);
  EXPECT_EQ(tool.desc.pageCount, window.desc.pageCount);
  EXPECT_EQ(tool.format.effectiveWidth(), window.format.effectiveWidth());
  EXPECT_EQ(tool.format.flags, window.format.flags);
}

}  // namespace
}  // namespace zeq::ui
