// The editor link against a section editor on a thread of its own, over real sockets:
// the exact transactions of each run mode's set-up and command, the connect's tries and
// pauses (an injected sleeper), time-outs, reports that arrive while a transaction waits
// and are handled before the call returns, a disconnect that reaches the main frame only
// from the event loop, the end of a run, the window notices, and the reading of the
// editor's reports into the main frame's messages.

#include "app/editing/editor_link.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/trace/trace.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "tests/app/editor_peer.hpp"
#include "tests/app/ui_doubles.hpp"
#include "tests/store/store_fixture.hpp"

namespace zeq::ui {
namespace {

using namespace std::chrono_literals;
using dde_testing::kService;
using dde::ConversationId;
using testing::EditorPeer;
using Texts = std::vector<std::string>;

// Each layout text holds five groups of four numbers, one group per header item. A group starts
// with the item's first line and ends with its last column; lines take two digits and columns
// three.
const std::string kLayoutOne = "01 03 001 025 01 03 027 055 01 01 057 072 02 02 057 072 03 03 057 072";
const std::string kLayoutTwo = "02 02 001 020 02 02 022 072 01 01 057 072 03 03 066 072 01 01 001 055";

// The second option is the user id the server must run under; the connect test passes another one
// to see the server turned down.
DdeClientOptions patient() { return {dde_testing::patientTimeouts(), ::getuid()}; }
// Four of the five time-outs are cut to 150ms so that tests with an editor that never answers end
// quickly. Use it only where an answer is meant to stay out, since a slow machine could exceed it.
DdeClientOptions brief() { return {{1000ms, 150ms, 150ms, 150ms, 150ms}, ::getuid()}; }

// The page-layout pokes of a width and a layout text (lines "Y Y", justification all left).
Texts layoutPokes(int width, const std::string& layout = kLayoutOne, const std::string& just = "1 1 1 1 1") {
  // The four pokes stand in the order the link sends them, because the tests compare whole
  // sequences. The defaults describe a section still on built-in layout 1.
  return {"POKE /SETPAGEWIDTH|" + std::to_string(width), "POKE /SETHEADERMAINLAYOUT|" + layout,
          "POKE /SETHEADERLINES|Y Y", "POKE /SETHEADERJUST|" + just};
}

// The end of a run stops the loops in this same order, and the series test uses the last entry to
// find where the set-up ends.
Texts adviseStarts() {
  return {"ADVSTART /DOSAVE 3", "ADVSTART /DOSAVEEXIT 3", "ADVSTART /DODISCARD 3", "ADVSTART /READYTOPRINT 3"};
}

// The left operand is taken by value and extended, so expected sequences can be chained from
// temporaries without changing a named list.
Texts operator+(Texts a, const Texts& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Holds both ends of a link: the peer logs what the editor receives, while the bus handlers
// collect what the main frame would get. Tests start the peer themselves, so that they can install
// their own handlers or leave the editor absent. The usual order is peer.start, then checkOut
// where a data file matters, then makeLink, then a command.
class EditorLink : public dde_testing::DdeTest {
 protected:
  EditorLink() {
    bus.setHandler(messages::kEditorReport, [this](const messages::Message& m) -> std::intptr_t {
      const auto& r = std::get<messages::EditorReport>(m.payload);
      reports.push_back(r);
      // The entry goes into the editor's own log so that the handling of a report can be ordered
      // against the acknowledgement the editor sees.
      peer.log.add("REPORT HANDLED");
      if (onReport) onReport(r);
      return 0;
    });
    bus.setHandler(messages::kCloseSectionDoc, [this](const messages::Message& m) -> std::intptr_t {
      closes.push_back(std::get<std::uint16_t>(m.payload));
      return 0;
    });
    ZEQPIO& store = project.store;
    ProjectHeader& header = *store.slot(project.slot).header;
    header.margins = {10, 20, 30, 40};
    // The mask alone yields empty project flags; the value bit has to be set as well before
    // "[TOPLINE]" is sent, as the preferences test does.
    header.flagMask = 0x04;
    // With the project's own-width bit cleared, the section's width is the one sent, which is what
    // the default expectations of 700 rest on.
    header.defaultFormat.flags = static_cast<std::uint8_t>(header.defaultFormat.flags & ~charflag::kOwnWidth);
    section = project.addText("01 10 00", "SECTION 01 10 00\r\n1.1 Work.\r\n");
    SectionEntry& e = *store.getSectionRecord(section);
    // These eight bytes at the start of the description's remaining data are what the link later
    // pokes as the section name.
    std::memcpy(e.desc.rest.data(), "SECTNAME", 8);
  }

  // The client and a link over it, its topic registered as the section view does.
  EDIIntrf& makeLink(SectionHandle h, DdeClientOptions options = patient()) {
    // Making a second link in one test replaces the client too, so topics and conversations of the
    // earlier one do not carry over.
    client = std::make_unique<TDDEClient>(kService, editorLinkCallbacks(bus), &notices, options);
    // The injected sleeper notes each requested pause and returns at once. Thirty-two connect
    // pauses of 250ms would otherwise cost eight seconds per case.
    EditorLinkServices s{client.get(), &project.store, &prefs,
                         [this](std::chrono::milliseconds d) { sleeps.push_back(d); }};
    link = std::make_unique<EDIIntrf>(s);
    // The path given here is not the one the editor is told: the expected /SETFILESPEC carries the
    // store's checked-out path, and it is empty for a handle without a loaded section.
    link->setSection(h, "/data/path");
    // The topic must be registered before the link connects. A connect that runs out of tries
    // removes it again, so a later command on the same link fails too.
    EXPECT_EQ(client->addTopic(link->topic), 1);
    return *link;
  }
  // The section checked out into its data file, with its own width.
  std::string checkOut(int width = 700) {
    std::string path;
    EXPECT_EQ(project.store.extractSectionToTempFile(section, path, 0), 0);
    // The high bit is set beside the width, and the editor must still be sent the plain number:
    // 0x8000 | 700 is stored as 0x82BC and poked as "700".
    project.store.getSectionFormatOverride(section)->width = static_cast<std::uint16_t>(0x8000 | width);
    // Without a copy beside the text, the layout comes from the section's entry, which is what
    // layoutPokes expects by default. Section numbers start at 1 and the vector at 0, hence the
    // subtraction.
    project.store.sideTable(section).headerCopies[static_cast<std::size_t>(section.section() - 1)].reset();
    return path;
  }
  // The set-up pokes of the fixture's section with the default preferences.
  Texts setUpPokes(const std::string& dataPath, const std::string& projectFlags = "") {
    // The flags follow from the default preferences, and the margins and name from the fixture's
    // project. The order counts, since callers compare it with the full transaction list.
    return {"POKE /SETSYSTEMFLAGS|[OPENWINDOWSFULL][ICONBAR]",
            "POKE /SETPROJECTFLAGS|" + projectFlags,
            "POKE /SETPRINTMARGINS|10 20 30 40",
            "POKE /SETPROJNAME|memory.spp",
            "POKE /SETFILESPEC|" + dataPath,
            "POKE /SETSECTIONNAME|SECTNAME"};
  }
  bool pumpUntil(const std::function<bool()>& done) { return dde_testing::pumpUntil(*client, done); }
  // Lets the event loop run a little while nothing is expected; only after what proves
  // that the program got as far as the unexpected would come from (a close already made,
  // the editor's end of the conversation closed).
  void pumpAWhile() {
    const auto until = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < until) {
      client->pump();
      std::this_thread::sleep_for(10ms);
    }
  }
  // The editor's disconnect closes the document of section 0x004A once, from the event loop.
  void expectOneCloseFromTheLoop() {
    ASSERT_TRUE(pumpUntil([&] { return !closes.empty(); }));
    // Pumping goes on after the first close so that a second one for the same disconnect would be
    // caught by the comparison.
    pumpAWhile();
    EXPECT_EQ(closes, (std::vector<std::uint16_t>{0x004A}));
  }
  // An entry that was not logged gives the log's size, which sorts after all real positions. A
  // test that only asks whether one entry precedes another must therefore also check that the
  // later one is below the size.
  std::size_t positionOf(const std::string& entry) const {
    const Texts all = peer.log.events();
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), entry) - all.begin());
  }

  // Declared ahead of the client and the link, so it is destroyed after them: the client's
  // callbacks refer to it.
  messages::MessageBus bus;
  zeq::testing::MemoryProject project;
  SectionHandle section;
  SystemPreferences prefs;
  testing::RecordingNotices notices;
  EditorPeer peer;
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<messages::EditorReport> reports;
  std::vector<std::uint16_t> closes;
  // Runs inside the report handler after the report has been stored, so a test can act while the
  // link is still waiting in a transaction.
  std::function<void(const messages::EditorReport&)> onReport;
  // The link holds a plain pointer to this client. Being declared later, the link is destroyed
  // first.
  std::unique_ptr<TDDEClient> client;
  std::unique_ptr<EDIIntrf> link;
};

// ---- What the editor is sent ----

TEST_F(EditorLink, AnEditRunSendsTheSetUpThePageLayoutTheFourLoopsAndFileOpen) {
  ASSERT_EQ(peer.start(), dde::kDone);
  const std::string dataPath = checkOut(700);
  EDIIntrf& l = makeLink(section);
  // The topic is the section's handle as eight hexadecimal digits. The fixture's section has
  // handle 0, while 0x004A would give "0000004A".
  EXPECT_EQ(l.topic, "00000000");
  ASSERT_EQ(l.sendCommand("/FILEOPEN", nullptr), 0);
  // The editor must have its settings, its page layout and all four loops before the command, so
  // that a report sent while the command runs already has a loop to travel on.
  const Texts expected = setUpPokes(dataPath) + layoutPokes(700) + adviseStarts() + Texts{"EXECUTE /FILEOPEN"};
  EXPECT_EQ(peer.transactions(), expected);
  EXPECT_EQ(peer.entries("CONNECT"), Texts{"CONNECT 00000000"});
  // One pause is taken although the first try succeeds: the link waits before each try, not only
  // after a refusal.
  EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>{250ms}));
  EXPECT_EQ(l.connected, 1);
}

TEST_F(EditorLink, TheSetUpFollowsThePreferencesAndTheProjectsTopLineFlag) {
  ASSERT_EQ(peer.start(), dde::kDone);
  const std::string dataPath = checkOut(700);
  // Only the flags that are on appear, so switching off the two defaults and switching on fitting
  // leaves "[FITTEXT]" alone.
  prefs.EditOpenWindowsFull = 0;
  prefs.EditFitTextInWindow = 1;
  prefs.EditShowIconBar = 0;
  // This adds a poke with empty data between the project name and the file path; its presence is
  // the whole message.
  prefs.SuppressRepaginateOnSave = 1;
  project.store.slot(project.slot).header->flagValues = 0x04;  // 0x04 in both 434 and 436
  EDIIntrf& l = makeLink(section);
  ASSERT_EQ(l.sendCommand("/FILEOPEN", nullptr), 0);
  EXPECT_EQ(peer.entries("POKE"),
            (Texts{"POKE /SETSYSTEMFLAGS|[FITTEXT]", "POKE /SETPROJECTFLAGS|[TOPLINE]",
                   "POKE /SETPRINTMARGINS|10 20 30 40", "POKE /SETPROJNAME|memory.spp", "POKE /SUPPRESSREPAGINATE|",
                   "POKE /SETFILESPEC|" + dataPath, "POKE /SETSECTIONNAME|SECTNAME"} +
             layoutPokes(700)));
}

TEST_F(EditorLink, ThePageWidthIsTheProjectsWhereOnlyTheProjectSetsItsOwn) {
  ASSERT_EQ(peer.start(), dde::kDone);
  checkOut(700);
  ProjectHeader& header = *project.store.slot(project.slot).header;
  SectionEntry& e = *project.store.getSectionRecord(section);
  struct Case {
    const char* what;
    bool projectOwns;
    bool sectionOwns;
    int width;
  };
  // The project's 640 wins in just one combination. When neither side or both sides claim a width,
  // the section's 700 is sent.
  const Case cases[] = {
      {"neither sets its own", false, false, 700},
      {"the project only", true, false, 640},
      {"both", true, true, 700},
  };
  EDIIntrf& l = makeLink(section);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The stored project width has its high bit set as well; 640 and not the raw word must reach
    // the editor.
    header.defaultFormat.width = 0x8000 | 640;
    header.defaultFormat.flags = c.projectOwns ? charflag::kOwnWidth : 0;
    e.format.flags = c.sectionOwns ? charflag::kOwnWidth : 0;
    peer.log.clear();
    ASSERT_EQ(l.ddeInit(), 0);
    ASSERT_EQ(l.setPageLayout(section), 0);
    EXPECT_EQ(peer.entries("POKE /SETPAGEWIDTH"), Texts{"POKE /SETPAGEWIDTH|" + std::to_string(c.width)});
    // Each pass calls ddeInit anew, so the conversation is dropped and the topic registered again
    // before the next case.
    client->disconnectTopic(l.topic);
    ASSERT_EQ(client->addTopic(l.topic), 1);
  }
}

TEST_F(EditorLink, TheHeaderLayoutIsTheCopyBesideTheTextElseTheEntrys) {
  ASSERT_EQ(peer.start(), dde::kDone);
  checkOut(700);
  EDIIntrf& l = makeLink(section);
  ASSERT_EQ(l.ddeInit(), 0);
  // The entry's: built-in layout 1 with both header lines.
  ASSERT_EQ(l.setPageLayout(section), 0);
  EXPECT_EQ(peer.entries("POKE"), layoutPokes(700));

  // The copy beside the loaded text wins: layout 2, one header line, every justification code.
  auto copy = std::make_unique<HeaderLayout>();
  copy->selectLayout(2);
  // Bit 0x02 stands for the first header line and 0x04 for the second, so 0x04 alone is sent as "N
  // Y".
  copy->underlines = 0x04;
  const std::uint8_t codes[5] = {0, 1, 2, 7, 3};
  // The codes include 7, outside the small values, to show that it falls to the same result as 3.
  // The first two items differ so that their swapped order in the text is visible.
  for (std::size_t k = 0; k < 5; ++k) copy->item[k].justification = codes[k];
  project.store.sideTable(section).headerCopies[static_cast<std::size_t>(section.section() - 1)] = std::move(copy);
  peer.log.clear();
  ASSERT_EQ(l.setPageLayout(section), 0);
  // Items 1, 0, 2, 3, 4: 1 stays 1, 0 stays 0, 2 is sent as 3, any other code as 2.
  EXPECT_EQ(peer.entries("POKE"), (Texts{"POKE /SETPAGEWIDTH|700", "POKE /SETHEADERMAINLAYOUT|" + kLayoutTwo,
                                         "POKE /SETHEADERLINES|N Y", "POKE /SETHEADERJUST|1 0 3 2 2"}));
}

TEST_F(EditorLink, APrintCarriesItsOptionsOrNoneAndNeitherPausesNorReleases) {
  ASSERT_EQ(peer.start(), dde::kDone);
  checkOut(700);
  EditorRunOptions o;
  o.firstPage = 2;
  o.lastPage = 5;
  o.optionFlag = 1;
  o.floatingFooter = 0;
  struct Case {
    const char* what;
    const EditorRunOptions* options;
    const char* command;
  };
  // The two letters come from optionFlag and floatingFooter and the numbers from the page range:
  // 1, 0, 2 and 5 become "Y N 2 5". Null options read as both flags off and pages 0 to 0.
  const Case cases[] = {
      {"with options", &o, "EXECUTE /PRINTDOCUMENT Y N 2 5"},
      {"without", nullptr, "EXECUTE /PRINTDOCUMENT N N 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer.log.clear();
    sleeps.clear();
    EDIIntrf& l = makeLink(section);
    ASSERT_EQ(l.sendCommand("/PRINTDOCUMENT", c.options), 0);
    EXPECT_EQ(peer.entries("EXECUTE"), Texts{c.command});
    EXPECT_EQ(sleeps.size(), 1u);  // the connect's pause only
  }
}

TEST_F(EditorLink, ASeriesPausesOnceThenReleasesEachSectionWithItsLayoutAndStopsThePrinter) {
  ASSERT_EQ(peer.start(), dde::kDone);
  checkOut(700);
  EditorRunOptions o;
  o.pauseSeconds = 2;
  o.suppressReformat = 1;
  // Three distinct widths make each release traceable to its section. The digit in the section
  // number comes from the width: 610 % 100 / 10 is 1, giving "01 20 01".
  for (int width : {610, 620, 630}) {
    const SectionHandle h = project.addText("01 20 0" + std::to_string(width % 100 / 10), "SECTION\r\n");
    project.store.getSectionRecord(h)->format.width = static_cast<std::uint16_t>(width);
    o.seriesHandles.push_back(h);
  }
  EDIIntrf& l = makeLink(section);
  ASSERT_EQ(l.sendCommand("/PRINTDOCUMENTSERIES", &o), 0);
  // The set-up is the same as for other runs, so only what follows the last loop start is
  // compared.
  const Texts after = [&] {
    const Texts all = peer.transactions();
    const auto at = std::find(all.begin(), all.end(), "ADVSTART /READYTOPRINT 3");
    return Texts(at + 1, all.end());
  }();
  // Each section's layout goes out just before its release, and releases are numbered from 1 by
  // position in the series. A layout sent after its release would reach the editor too late for
  // that section.
  const Texts expected = Texts{"EXECUTE /PRINTDOCUMENTSERIES N N 0 0 [SUPPRESSREFORMAT]"} + layoutPokes(610) +
                         Texts{"EXECUTE /PRINTRELEASEDOCUMENT 1 [SUPPRESSREFORMAT]"} + layoutPokes(620) +
                         Texts{"EXECUTE /PRINTRELEASEDOCUMENT 2 [SUPPRESSREFORMAT]"} + layoutPokes(630) +
                         Texts{"EXECUTE /PRINTRELEASEDOCUMENT 3 [SUPPRESSREFORMAT]", "EXECUTE /STOPPRINTER"};
  EXPECT_EQ(after, expected);
  // The 2000ms come from pauseSeconds = 2 and appear once for the whole series, not once per
  // section; the 250ms belong to the connect.
  EXPECT_EQ(sleeps, (std::vector<std::chrono::milliseconds>{250ms, 2000ms}));
  // The link remembers the option after the command returns, because a release made later by
  // itself receives no options.
  EXPECT_EQ(l.suppressReformat, 1);
  // A later release keeps the suffix.
  EXPECT_EQ(l.printRelease(4), 0);
  EXPECT_EQ(peer.entries("EXECUTE").back(), "EXECUTE /PRINTRELEASEDOCUMENT 4 [SUPPRESSREFORMAT]");
}

TEST_F(EditorLink, ASeriesWhoseReleaseIsRefusedEndsWithThatFailure) {
  EditorPeer::Handlers h;
  // Only the second release is refused, so the command and the first release show that the series
  // was under way.
  h.execute = [](ConversationId, std::uint32_t, const std::string& command) {
    return command == "/PRINTRELEASEDOCUMENT 2" ? dde::Answer::refused : dde::Answer::done;
  };
  ASSERT_EQ(peer.start(h), dde::kDone);
  EditorRunOptions o;
  // One section listed three times still makes three releases, since the number sent is the
  // position and not the handle.
  o.seriesHandles = {section, section, section};
  EDIIntrf& l = makeLink(section);
  EXPECT_EQ(l.sendCommand("/PRINTDOCUMENTSERIES", &o), kEditorTransactionFailed);
  // The refused release is the last thing executed: neither the third section nor /STOPPRINTER
  // follows it.
  EXPECT_EQ(peer.entries("EXECUTE").back(), "EXECUTE /PRINTRELEASEDOCUMENT 2");
}

TEST_F(EditorLink, AnExecFileRunOpensTheFileWithoutPauseOrRelease) {
  ASSERT_EQ(peer.start(), dde::kDone);
  EditorRunOptions o;
  // A pause and a series are set on purpose, to show that this command ignores both.
  o.pauseSeconds = 3;
  o.seriesHandles = {section};
  EDIIntrf& l = makeLink(section);
  ASSERT_EQ(l.sendCommand("/NOCOMMAND", &o), 0);
  // The link's /NOCOMMAND never reaches the editor under that name; it is translated into a plain
  // opening of the file.
  EXPECT_EQ(peer.entries("EXECUTE"), Texts{"EXECUTE /FILEOPEN"});
  EXPECT_EQ(peer.transactions().back(), "EXECUTE /FILEOPEN");
  EXPECT_EQ(sleeps.size(), 1u);
}

TEST_F(EditorLink, AnExportNamesItsTargetAndOtherCommandsGoAsTheyAre) {
  ASSERT_EQ(peer.start(), dde::kDone);
  EditorRunOptions o;
  o.exportTarget = "/home/me/out/011000.wpd";
  EDIIntrf& l = makeLink(section);
  ASSERT_EQ(l.sendCommand("/EXPORTWP6", &o), 0);
  EXPECT_EQ(peer.entries("EXECUTE"), Texts{"EXECUTE /EXPORTWP6 /home/me/out/011000.wpd"});
  // The command text is built without a connection. Options are ignored for commands that take
  // none, and a series with null options gets the same defaults as a single print.
  EXPECT_EQ(EDIIntrf::commandText("/STDSCHECK", &o), "/STDSCHECK");
  EXPECT_EQ(EDIIntrf::commandText("/PRINTDOCUMENTSERIES", nullptr), "/PRINTDOCUMENTSERIES N N 0 0");
}

TEST_F(EditorLink, AHandleThatNamesNoLoadedSectionIsSetUpWithEmptyTexts) {
  ASSERT_EQ(peer.start(), dde::kDone);
  EDIIntrf& l = makeLink(SectionHandle(0x004A));
  // Without a loaded section the command still succeeds: the pokes are made with empty data
  // instead of being left out or failing the run.
  ASSERT_EQ(l.sendCommand("/FILEOPEN", nullptr), 0);
  EXPECT_EQ(peer.entries("POKE /SETFILESPEC"), Texts{"POKE /SETFILESPEC|"});
  EXPECT_EQ(peer.entries("POKE /SETSECTIONNAME"), Texts{"POKE /SETSECTIONNAME|"});
}

// ---- Connecting ----

TEST_F(EditorLink, TheConnectTriesThirtyTwoTimesAQuarterSecondApart) {
  struct Case {
    const char* what;
    bool listening;
    int refusals;
    uid_t peerUid;
    int result;
  };
  const uid_t other = ::getuid() + 1;
  // The editor starts listening after the first case.
  const Case cases[] = {
      {"no listener", false, 0, ::getuid(), kNoEditorConnection},
      {"refused 31 times, then accepted", true, 31, ::getuid(), 0},
      {"refused 32 times", true, 32, ::getuid(), kNoEditorConnection},
      {"a server of another user", true, 0, other, kNoEditorConnection},
  };
  int refusals = 0;
  EditorPeer::Handlers h;
  // Counts down one refusal per try. Starting at 31, tries 1 to 31 are refused and try 32 finds 0
  // and is accepted; starting at 32, the last allowed try uses up the last refusal.
  h.connect = [&](ConversationId, const std::string&) { return refusals-- <= 0; };
  bool listening = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.listening && !listening) {
      ASSERT_EQ(peer.start(h), dde::kDone);
      listening = true;
    }
    // The count is set through the server's call because the connect handler changes it on the
    // editor's thread.
    if (c.listening) peer.server.call([&](dde::Server&) { refusals = c.refusals; });
    peer.log.clear();
    sleeps.clear();
    EDIIntrf& l = makeLink(SectionHandle(0x004A), {dde_testing::patientTimeouts(), c.peerUid});
    trace::Capture trace;
    EXPECT_EQ(l.ddeInit(), c.result);
    // All four cases use up the 32 tries, even the accepted one, which gets through only on the
    // last.
    EXPECT_EQ(sleeps.size(), 32u);
    EXPECT_EQ(sleeps.front(), 250ms);
    EXPECT_EQ(l.connected, c.result == 0 ? 1 : 0);
    if (c.result == 0) {
      EXPECT_EQ(client->findTopic("0000004A"), 0);
      EXPECT_TRUE(trace.lines().empty());
    } else {
      // The topic is removed and the time-out traced, not shown.
      EXPECT_EQ(client->findTopic("0000004A"), -1);
      EXPECT_EQ(trace.lines(), Texts{"EDIIntrf::ddeInit: Timeout error attempting to connect to Server."});
      EXPECT_TRUE(notices.shown.empty());
    }
    // A server of another user never learns the topic.
    const std::size_t connects = c.peerUid == other || !c.listening ? 0 : std::min(c.refusals + 1, 32);
    EXPECT_EQ(peer.entries("CONNECT").size(), connects);
  }
}

// The peer is not started, so nothing listens and the link gives up before any transaction.
TEST_F(EditorLink, AConnectThatFailsEndsTheCommandWithItsCode) {
  EDIIntrf& l = makeLink(section);
  EXPECT_EQ(l.sendCommand("/FILEOPEN", nullptr), kNoEditorConnection);
  EXPECT_EQ(l.sendCommand("/FILEOPEN", nullptr), kNoEditorConnection);  // the topic is gone now
}

// ---- Time-outs ----

TEST_F(EditorLink, AnUnansweredPokeIsTracedAndTheRunGoesOn) {
  EditorPeer::Handlers h;
  // "later" without a following ack means no answer at all, so exactly one poke of the set-up runs
  // into its time-out.
  h.poke = [](ConversationId, std::uint32_t, const std::string& item, const std::string&) {
    return item == "/SETPROJNAME" ? dde::Answer::later : dde::Answer::done;
  };
  ASSERT_EQ(peer.start(h), dde::kDone);
  EDIIntrf& l = makeLink(section, brief());
  trace::Capture trace;
  // A poke without an answer does not fail the run: the remaining pokes, the loops and the command
  // still go out, and the trace is the only sign of it.
  EXPECT_EQ(l.sendCommand("/FILEOPEN", nullptr), 0);
  EXPECT_EQ(trace.lines(),
            Texts{"TDDEClient::poke: topic '00000000', item '/SETPROJNAME': no answer within the " "time-out, rc=-3."});
  EXPECT_EQ(peer.entries("EXECUTE"), Texts{"EXECUTE /FILEOPEN"});
}

TEST_F(EditorLink, AnUnansweredCommandFailsTheRun) {
  EditorPeer::Handlers h;
  // Here the command itself stays unanswered. Unlike a poke, that decides the run's result.
  h.execute = [](ConversationId, std::uint32_t, const std::string&) { return dde::Answer::later; };
  ASSERT_EQ(peer.start(h), dde::kDone);
  EDIIntrf& l = makeLink(section, brief());
  EXPECT_EQ(l.sendCommand("/STDSCHECK", nullptr), kEditorTransactionFailed);
}

TEST_F(EditorLink, ALateAnswerSatisfiesNothingAfterIt) {
  // The first command is answered only once the next one has arrived, which is refused.
  std::optional<std::uint32_t> late;
  EditorPeer::Handlers h;
  h.execute = [&](ConversationId c, std::uint32_t txid, const std::string& command) {
    if (command == "/FILEOPEN") {
      late = txid;
      return dde::Answer::later;
    }
    // The old transaction's id is answered with "done" while the client waits for the new one. A
    // client that took any answer as its own would report success instead of the refusal.
    peer.server.server().ack(c, *late, dde::Status::done);
    return dde::Answer::refused;
  };
  ASSERT_EQ(peer.start(h), dde::kDone);
  EDIIntrf& l = makeLink(section, brief());
  // This call has to time out first; only then does the next command arrive and release the old
  // answer.
  EXPECT_EQ(l.sendCommand("/FILEOPEN", nullptr), kEditorTransactionFailed);
  EXPECT_EQ(l.sendActiveState(true), kEditorTransactionFailed);
  EXPECT_EQ(peer.entries("EXECUTE"), (Texts{"EXECUTE /FILEOPEN", "EXECUTE /RETACTIVEWINDOW"}));
  EXPECT_TRUE(notices.shown.empty());  // the late answer is no protocol error
}

// ---- Reports while a transaction waits ----

TEST_F(EditorLink, AReportBeforeTheCommandsAnswerIsHandledBeforeTheCommandReturns) {
  std::optional<std::uint32_t> command;
  EditorPeer::Handlers h;
  h.execute = [&](ConversationId c, std::uint32_t txid, const std::string&) {
    command = txid;
    // The data reads as page count 0012, width 066 and character size 011. It is posted before the
    // command is answered, so the client must process it while waiting.
    EXPECT_EQ(peer.server.server().postAdvise(c, "/DOSAVEEXIT", "0012066011"), dde::kDone);
    return dde::Answer::later;
  };
  // The command is answered once the report was acknowledged.
  h.adviseAck = [&](ConversationId c, const std::string&) { peer.server.server().ack(c, *command, dde::Status::done); };
  ASSERT_EQ(peer.start(h), dde::kDone);
  EDIIntrf& l = makeLink(SectionHandle(0x004A));
  bool returned = false;
  // The flag is set only after sendCommand is back, so a report put off until later would trip
  // this check.
  onReport = [&](const messages::EditorReport&) { EXPECT_FALSE(returned); };
  EXPECT_EQ(l.sendCommand("/STDSCHECK", nullptr), 0);
  returned = true;
  ASSERT_EQ(reports.size(), 1u);
  // The packed words trace back to the data: 0x02 is the save-and-exit code, 0x0C is 12 pages and
  // 0x0042 is width 66. In the other word, 0x000B is character size 11 and 0x004A the section's
  // handle.
  EXPECT_EQ(reports[0].wparam, 0x020C0042u);
  EXPECT_EQ(reports[0].lparam, 0x000B004Au);
  EXPECT_EQ(bus.pending(), 0u);  // sent, not posted
  // Acknowledged after the handler ran.
  EXPECT_LT(positionOf("REPORT HANDLED"), positionOf("ADVACK /DOSAVEEXIT"));
  // A position below the log's size proves that the acknowledgement was really logged, which the
  // comparison before it cannot show by itself.
  EXPECT_LT(positionOf("ADVACK /DOSAVEEXIT"), peer.log.events().size());
}

TEST_F(EditorLink, AReportHandlerMayMakeATransactionOfItsOwn) {
  std::optional<std::uint32_t> command;
  EditorPeer::Handlers h;
  h.execute = [&](ConversationId c, std::uint32_t txid, const std::string&) {
    command = txid;
    peer.server.server().postAdvise(c, "/DOSAVE", "0003");
    return dde::Answer::later;
  };
  h.request = [&](ConversationId c, std::uint32_t, const std::string&, std::string& text) {
    // The command's answer goes first: the request must not take it for its own.
    peer.server.server().ack(c, *command, dde::Status::done);
    text = "0007";
    return dde::Answer::done;
  };
  ASSERT_EQ(peer.start(h), dde::kDone);
  EDIIntrf& l = makeLink(SectionHandle(0x004A));
  // Starts at a value other than success, so the 0 checked later must have come from the nested
  // request.
  int requested = 1;
  // The request runs inside the wait for /FILEOPEN. The client must keep the outer command's
  // answer, which arrives first, and hand each answer to the transaction whose id it carries.
  onReport = [&](const messages::EditorReport&) { requested = l.requestPageCount(); };
  EXPECT_EQ(l.sendCommand("/FILEOPEN", nullptr), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].pageCount(), 3);
  EXPECT_EQ(requested, 0);
  EXPECT_EQ(l.pageCountAnswer, "0007");
}

TEST_F(EditorLink, ReadyToPrintIsPostedAndHandledOnlyWhenTheBusDrains) {
  EditorPeer::Handlers h;
  h.execute = [&](ConversationId c, std::uint32_t, const std::string&) {
    peer.server.server().postAdvise(c, "/READYTOPRINT", "0003");
    return dde::Answer::done;
  };
  ASSERT_EQ(peer.start(h), dde::kDone);
  EDIIntrf& l = makeLink(SectionHandle(0x004A));
  ASSERT_EQ(l.sendCommand("/PRINTDOCUMENT", nullptr), 0);
  // The report may arrive after the command has returned, so the loop is pumped until it is
  // queued. It stays on the bus, unhandled, until the drain.
  ASSERT_TRUE(pumpUntil([&] { return bus.pending() == 1; }));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(bus.drain(), 1u);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code(), kReportReadyToPrint);
  EXPECT_EQ(reports[0].handle(), 0x004A);
}

// ---- Disconnects ----

TEST_F(EditorLink, APeerThatEndsTheConversationDuringTheCommandClosesTheDocumentOnlyFromTheEventLoop) {
  EditorPeer::Handlers h;
  h.execute = [&](ConversationId c, std::uint32_t, const std::string&) {
    // The conversation ends while the client waits for this very command. The wait must fail, yet
    // the close must not run inside it, because the caller is still using the link.
    peer.server.server().disconnect(c);
    return dde::Answer::later;
  };
  ASSERT_EQ(peer.start(h), dde::kDone);
  EDIIntrf& l = makeLink(SectionHandle(0x004A));
  EXPECT_EQ(l.sendCommand("/FILEOPEN", nullptr), kEditorTransactionFailed);
  EXPECT_TRUE(closes.empty());
  // Nothing is queued on the bus either: the disconnect is held back until the client's own event
  // loop runs.
  EXPECT_EQ(bus.pending(), 0u);
  expectOneCloseFromTheLoop();
  // The end of the run then fails at the first stop and sends no shutdown.
  EXPECT_EQ(l.ddeTerm(), kEditorTransactionFailed);
  EXPECT_TRUE(peer.entries("EXECUTE /CMDSHUTDOWN").empty());
}

TEST_F(EditorLink, APeerThatEndsAnIdleConversationClosesTheDocumentOnce) {
  ASSERT_EQ(peer.start(), dde::kDone);
  EDIIntrf& l = makeLink(SectionHandle(0x004A));
  ASSERT_EQ(l.sendCommand("/FILEOPEN", nullptr), 0);
  const std::vector<ConversationId> open = peer.open();
  ASSERT_EQ(open.size(), 1u);
  // The server belongs to the editor's thread, so the disconnect is passed to it through call.
  peer.server.call([&](dde::Server& s) { s.disconnect(open[0]); });
  expectOneCloseFromTheLoop();
  // Before the run's end: the stops find the topic no longer connected.
  EXPECT_EQ(l.ddeTerm(), kEditorTransactionFailed);
  // No stop is sent on a conversation already gone; the run's end fails before any transaction
  // goes out.
  EXPECT_TRUE(peer.entries("ADVSTOP").empty());
}

// Before the program ends a run: the editor asked whether it holds changes, and if so to
// put its question; the outcome read until it is not "WAIT" (the sleeper counts the looks).
TEST_F(EditorLink, BeforeItEndsARunTheProgramWaitsForTheAnswerToTheEditorsQuestion) {
  struct Case {
    const char* name;
    std::string held;                  // the answer to "/HASCHANGES"; "" refused
    std::vector<std::string> answers;  // to "/ENDANSWER", one a look; the last repeats
    int result;
    bool asked;
  };
  // A refusal of /HASCHANGES counts as nothing held, so an editor without that item can still be
  // ended. SAVED and DISCARDED let the run end; KEEP and silence each give their own code.
  const Case cases[] = {
      {"nothing held", "N", {}, 0, false},
      {"an editor that does not know the item", "", {}, 0, false},
      {"saved after a while", "Y", {"WAIT", "WAIT", "SAVED"}, 0, true},
      {"discarded", "Y", {"DISCARDED"}, 0, true},
      {"kept", "Y", {"WAIT", "KEEP"}, kEditorRunKept, true},
      {"never answered", "Y", {"WAIT"}, kEditorEndUnanswered, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t looks = 0;
    // Every case has an editor of its own, so the answers and the count of looks start afresh; the
    // fixture's peer stays unstarted here.
    EditorPeer fresh;
    EditorPeer::Handlers h;
    h.request = [&](ConversationId, std::uint32_t, const std::string& item, std::string& text) {
      if (item == "/HASCHANGES") {
        text = c.held;
        return c.held.empty() ? dde::Answer::refused : dde::Answer::done;
      }
      if (item == "/ENDANSWER") {
        // Each look moves one answer forward and stops at the last. With WAIT, WAIT, SAVED the
        // indexes are 0, 1, 2, while a single WAIT repeats at index 0 until the time runs out.
        text = c.answers.empty() ? "NONE" : c.answers[std::min(looks++, c.answers.size() - 1)];
        return dde::Answer::done;
      }
      text = "0001";
      return dde::Answer::done;
    };
    ASSERT_EQ(fresh.start(h), dde::kDone);
    client = std::make_unique<TDDEClient>(kService, editorLinkCallbacks(bus), &notices, patient());
    sleeps.clear();
    EditorLinkServices s{client.get(), &project.store, &prefs,
                         [this](std::chrono::milliseconds d) { sleeps.push_back(d); }};
    EDIIntrf l(s);
    l.setSection(section, "/data/path");
    client->addTopic(l.topic);
    ASSERT_EQ(l.sendCommand("/FILEOPEN", nullptr), 0);
    // Set-up transactions and the connect's pause are cleared away, so what is counted below
    // belongs to the question alone.
    fresh.log.clear();
    sleeps.clear();
    // A short wait: the sleeper does not sleep, so the unanswered case ends on the clock.
    EXPECT_EQ(l.askToEnd(300ms), c.result);
    EXPECT_EQ(!fresh.entries("EXECUTE /ASKSAVEEXIT").empty(), c.asked);
    if (c.asked && c.result != kEditorEndUnanswered) {
      // The looks stop with the first answer other than WAIT, so there is one look per listed
      // answer. The unanswered case is left out because its count depends on the clock.
      EXPECT_EQ(fresh.entries("REQUEST /ENDANSWER").size(), c.answers.size());
    }
    // Every look waited its pause first: the loop does not spin on the editor.
    EXPECT_EQ(sleeps.size(), fresh.entries("REQUEST /ENDANSWER").size());
    for (auto d : sleeps) EXPECT_EQ(d, kEndAnswerPoll);
    // Nothing of the run was ended by the question.
    EXPECT_TRUE(fresh.entries("ADVSTOP").empty());
    EXPECT_TRUE(fresh.entries("EXECUTE /CMDSHUTDOWN").empty());
    // The run is ended while the link, its client and this case's editor still exist.
    l.ddeTerm();
  }
}

TEST_F(EditorLink, ARunNotConnectedIsNotAsked) {
  ASSERT_EQ(peer.start(), dde::kDone);
  EDIIntrf& l = makeLink(section);
  // With no conversation there is nobody to hold changes, so the caller is told at once that it
  // may end the run.
  EXPECT_EQ(l.askToEnd(), 0);
  EXPECT_TRUE(peer.transactions().empty());
}

TEST_F(EditorLink, TheEndOfARunStopsTheLoopsInOrderShutsTheEditorDownAndRemovesTheTopic) {
  ASSERT_EQ(peer.start(), dde::kDone);
  EDIIntrf& l = makeLink(section);
  ASSERT_EQ(l.sendCommand("/FILEOPEN", nullptr), 0);
  peer.log.clear();
  // The loops are stopped before the shutdown command, so the editor has nothing left to report
  // through once it is told to go.
  EXPECT_EQ(l.ddeTerm(), 0);
  EXPECT_EQ(peer.transactions(), (Texts{"ADVSTOP /DOSAVE", "ADVSTOP /DOSAVEEXIT", "ADVSTOP /DODISCARD",
                                        "ADVSTOP /READYTOPRINT", "EXECUTE /CMDSHUTDOWN"}));
  EXPECT_EQ(l.connected, 0);
  EXPECT_EQ(client->findTopic(l.topic), -1);
  // The editor logs the disconnect on its own thread, so it is awaited first. Only then does
  // further pumping without a close prove anything.
  ASSERT_TRUE(pumpUntil([&] { return !peer.entries("DISCONNECT").empty(); }));
  pumpAWhile();
  EXPECT_TRUE(closes.empty());  // our own end is not the editor's disconnect
}

// ---- The window notices ----

TEST_F(EditorLink, TheWindowNoticesNeedAConnectionAndSayWhatChanged) {
  ASSERT_EQ(peer.start(), dde::kDone);
  EDIIntrf& l = makeLink(section);
  std::uint32_t word = 0;
  // Each notice is refused before a connection exists, and the empty transaction list shows that
  // none of them connects by itself.
  EXPECT_EQ(l.retMoveWindow(104, 223), kEditorNotConnected);
  EXPECT_EQ(l.retResizeWindow(2, 10, 20), kEditorNotConnected);
  EXPECT_EQ(l.sendActiveState(true), kEditorNotConnected);
  EXPECT_EQ(l.requestPageCount(), kEditorNotConnected);
  EXPECT_EQ(l.readSharedValue(word), kEditorNotConnected);
  EXPECT_TRUE(peer.transactions().empty());

  ASSERT_EQ(l.ddeInit(), 0);
  EXPECT_EQ(l.retMoveWindow(104, 223), 0);
  // Kind 2 is sent as MAX and 1 as MIN; 0 and the unlisted 5 both become NORM.
  for (int kind : {2, 1, 0, 5}) EXPECT_EQ(l.retResizeWindow(kind, 10, 20), 0);
  EXPECT_EQ(l.sendActiveState(true), 0);
  EXPECT_EQ(l.sendActiveState(false), 0);
  EXPECT_EQ(l.requestPageCount(), 0);
  EXPECT_EQ(l.pageCountAnswer, "0001");
  // No shared data word was ever made.
  EXPECT_EQ(l.readSharedValue(word), kEditorTransactionFailed);
  EXPECT_EQ(peer.transactions(),
            (Texts{"POKE /RETMOVEWINDOW|104 223", "POKE /RETRESIZEWINDOW|MAX 10 20", "POKE /RETRESIZEWINDOW|MIN 10 20",
                   "POKE /RETRESIZEWINDOW|NORM 10 20", "POKE /RETRESIZEWINDOW|NORM 10 20", "EXECUTE /RETACTIVEWINDOW",
                   "EXECUTE /RETINACTIVEWINDOW", "REQUEST /GETPAGECNT"}));
}

TEST_F(EditorLink, TheSectionWindowsMovesReachTheEditorThroughTheLink) {
  struct View final : SectionFrameView {
    Rect screenRect() const override { return {110, 220, 500, 520}; }
    void appendLogLine(const std::string& line) override { log.push_back(line); }
    EditorWindowLink* editorLink() override { return link; }
    EditorWindowLink* link = nullptr;
    Texts log;
  };
  ASSERT_EQ(peer.start(), dde::kDone);
  EDIIntrf& l = makeLink(section);
  ASSERT_EQ(l.ddeInit(), 0);
  View view;
  view.link = &l;
  CChildFrame frame;
  // The position sent is set against the view's screen rectangle, not the frame's 100, 200: 110
  // goes out as it is and 220 as 221. The size below loses 2 each way, from 400 by 300 to 398 by
  // 298.
  frame.OnMove({100, 200, 502, 502}, &view);
  frame.OnSize(CChildFrame::sizeKind(true, false), 400, 300, &view);
  EXPECT_EQ(peer.transactions(), (Texts{"POKE /RETMOVEWINDOW|110 221", "POKE /RETRESIZEWINDOW|MAX 398 298"}));
}

// ---- An editor of another process ----

// A server in a child process that answers everything done, writes what it received to
// `transcript` and ends when its conversation does. It says on `ready` once it listens.
void serveInAChild(const std::string& transcript, int ready) {
  std::ofstream out(transcript);
  bool ended = false;
  dde::Server server(
      {.onConnect = [](ConversationId, const std::string&) { return true; },
       .onPoke =
           [&](ConversationId, std::uint32_t, const std::string& item, const std::string& text) {
             out << "POKE " << item << "|" << text << "\n";
             return dde::Answer::done;
           },
       .onExecute =
           [&](ConversationId, std::uint32_t, const std::string& command) {
             out << "EXECUTE " << command << "\n";
             return dde::Answer::done;
           },
       .onAdviseStart = [](ConversationId, std::uint32_t, const std::string&,
                           std::uint8_t) { return dde::Answer::done; },
       .onAdviseStop = [](ConversationId, std::uint32_t, const std::string&) { return dde::Answer::done; },
       .onDisconnect = [&](ConversationId) { ended = true; }});
  // Exit code 2 marks a server that could not listen and 3 one whose conversation did not end in
  // time, so the parent can tell the two apart from the status.
  if (server.listen(kService) != dde::kDone) ::_exit(2);
  (void)!::write(ready, "r", 1);
  const auto until = std::chrono::steady_clock::now() + dde_testing::kBackstop;
  // The time limit keeps a child from living on if the parent fails before ending the
  // conversation.
  while (!ended && std::chrono::steady_clock::now() < until) {
    // The descriptor list is built anew on each pass, since connections come and go as the server
    // is pumped.
    std::vector<pollfd> fds;
    for (int fd : server.descriptors()) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 20);
    server.pump();
  }
  // _exit runs no destructors, so lines still in the stream's buffer would be lost without this
  // flush.
  out.flush();
  ::_exit(ended ? 0 : 3);
}

TEST_F(EditorLink, ARunIsDrivenAgainstAnEditorOfAnotherProcess) {
  const std::string transcript = runtime + "/transcript";
  const dde_testing::ChildServer child =
      dde_testing::startChildServer([&](int ready) { serveInAChild(transcript, ready); });
  ASSERT_GE(child.pid, 0);
  ::close(child.parentEnd);

  EDIIntrf& l = makeLink(section);
  EXPECT_TRUE(child.started);
  EXPECT_EQ(l.sendCommand("/STDSCHECK", nullptr), 0);
  // Ending the run ends the conversation, which lets the child leave its loop. The waitpid below
  // relies on that, and the transcript is complete only after it.
  EXPECT_EQ(l.ddeTerm(), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string text = testing_support::readFile(transcript);
  EXPECT_NE(text.find("POKE /SETSECTIONNAME|SECTNAME\n"), std::string::npos) << text;
  // The two commands stand on neighbouring lines because the child does not write down loop starts
  // and stops.
  EXPECT_NE(text.find("EXECUTE /STDSCHECK\nEXECUTE /CMDSHUTDOWN\n"), std::string::npos) << text;
}

// ---- The editor's reports as the main frame gets them ----

TEST(EditorReports, AreReadFromTheItemAndTheDataAndPackedAsTheMainFrameReadsThem) {
  struct Case {
    const char* item;
    const char* data;
    int code, pageCount, pageWidth, charSize;  // as packed: page count in 8 bits
    bool posted;
  };
  // The data is cut into fixed fields of four, three and three characters, and each is read up to
  // its first non-digit. "00a2x66011" splits into "00a2", "x66" and "011", giving 0, 0 and 11.
  // Absent fields are 0, characters after the tenth are ignored, and 300 in an 8-bit field becomes
  // 300 - 256 = 44.
  const Case cases[] = {
      {"/DOSAVE", "0012", 1, 12, 0, 0, false},
      {"/DOSAVE", "0012066011", 1, 12, 66, 11, false},
      {"/DOSAVE", "0300", 1, 44, 0, 0, false},  // 300 keeps its low 8 bits
      {"/DOSAVE", "12", 1, 12, 0, 0, false},
      {"/DOSAVE", "", 1, 0, 0, 0, false},
      {"/DOSAVE", "00120660", 1, 12, 66, 0, false},  // the character size is missing
      {"/DOSAVE", "0012066011xxxxxxxxxxxxxxxxxxxxx", 1, 12, 66, 11, false},
      {"/DOSAVE", "0012066300", 1, 12, 66, 44, false},  // so does the character size
      {"/DOSAVE", "00a2x66011", 1, 0, 0, 11, false},    // the leading digits of each field
      {"/DOSAVEAS", "0001", 4, 1, 0, 0, false},
      {"/DOSAVEEXIT", "0012066011", 2, 12, 66, 11, false},
      {"/DODISCARD", "0004", 3, 4, 0, 0, false},
      {"/READYTOPRINT", "0003", 6, 3, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.data);
    messages::MessageBus bus;
    std::vector<messages::EditorReport> got;
    bus.setHandler(messages::kEditorReport, [&](const messages::Message& m) -> std::intptr_t {
      got.push_back(std::get<messages::EditorReport>(m.payload));
      return 0;
    });
    onEditorAdvise(bus, "0000004A", c.item, c.data);
    EXPECT_EQ(bus.pending(), c.posted ? 1u : 0u);
    // Delivers the one posted kind; the other reports have already been handled inside
    // onEditorAdvise, so the drain finds nothing for them.
    bus.drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code(), c.code);
    EXPECT_EQ(got[0].pageCount(), c.pageCount);
    EXPECT_EQ(got[0].pageWidth(), c.pageWidth);
    EXPECT_EQ(got[0].charSize(), c.charSize);
    EXPECT_EQ(got[0].handle(), 0x004A);
  }
}

TEST(EditorReports, AnItemOfNoReportAndATopicOfNoHandleSendNothing) {
  messages::MessageBus bus;
  int handled = 0;
  bus.setHandler(messages::kEditorReport, [&](const messages::Message&) -> std::intptr_t { return ++handled; });
  bus.setHandler(messages::kCloseSectionDoc, [&](const messages::Message&) -> std::intptr_t { return ++handled; });
  // Items are matched whole and with their case, so a longer name, small letters or a trailing
  // blank make no report.
  for (const char* item : {"/DOSAVEX", "/dosave", "/DOSAVE ", "", "/GETPAGECNT"}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(editorReportCode(item), 0);
    onEditorAdvise(bus, "0000004A", item, "0012066011");
  }
  // The whole topic must be a hexadecimal number: two numbers with a blank between them or a
  // leading minus are turned down instead of being read in part.
  for (const char* topic : {"", "SYSTEM", "4A 4B", "-4A"}) {
    SCOPED_TRACE(topic);
    EXPECT_EQ(topicHandle(topic), std::nullopt);
    onEditorAdvise(bus, topic, "/DOSAVE", "0012");
    onEditorDisconnect(bus, topic);
  }
  EXPECT_EQ(bus.pending(), 0u);
  EXPECT_EQ(handled, 0);
}

// The close carries the editor's end for the user to be told of, unless the link ended
// the conversation for the editor's fault and told it already.
TEST(EditorReports, ADisconnectClosesTheDocumentOfTheTopicsLow16Bits) {
  struct Case {
    const char* topic;
    bool faulted;
    std::uint16_t handle;
    std::uintptr_t mark;
  };
  // A topic carries 32 bits but the close only 16: 0001F04A becomes 0xF04A. With the fault flag
  // set, the handle is unchanged and only the mark is dropped.
  const Case cases[] = {
      {"0000004A", false, 0x004A, messages::kEditorEndedMark},
      {"0001F04A", false, 0xF04A, messages::kEditorEndedMark},
      {"0000004A", true, 0x004A, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.topic) + (c.faulted ? " faulted" : ""));
    messages::MessageBus bus;
    std::vector<std::pair<std::uint16_t, std::uintptr_t>> closed;
    bus.setHandler(messages::kCloseSectionDoc, [&](const messages::Message& m) -> std::intptr_t {
      closed.emplace_back(std::get<std::uint16_t>(m.payload), m.wparam);
      return 0;
    });
    onEditorDisconnect(bus, c.topic, c.faulted);
    EXPECT_EQ(closed, (std::vector<std::pair<std::uint16_t, std::uintptr_t>>{{c.handle, c.mark}}));
  }
}

TEST(EditorReports, TheHeaderLayoutIsTwentyNumbersOneBlankApart) {
  HeaderLayout layout;
  EXPECT_EQ(headerMainLayoutText(layout), kLayoutOne);
  EXPECT_EQ(headerLinesText(layout), "Y Y");
  EXPECT_EQ(headerJustificationText(layout), "1 1 1 1 1");
  // Changing the first and the last number of one group shows both the order and the padding: "10
  // 03 001 160" is 13 characters, with two-digit lines and three-digit columns.
  layout.item[0].firstLine = 10;
  layout.item[0].lastColumn = 160;
  layout.underlines = 0x02;
  EXPECT_EQ(headerMainLayoutText(layout).substr(0, 13), "10 03 001 160");
  EXPECT_EQ(headerLinesText(layout), "Y N");
}

}  // namespace
}  // namespace zeq::ui
