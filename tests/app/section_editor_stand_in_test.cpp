// The stand-in section editor as the program meets it: a separate process in scripted mode
// (an empty script is its own handling, without a window), driven over real sockets.
// What it refuses to start on, its hold on the data file, the order of its reports and
// answers, printing, one instance per user, and what its script makes it do.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/file.hpp"
#include "store/series_file.hpp"
#include "tests/app/section_editor_driver.hpp"
#include "tests/support/libreoffice.hpp"

namespace {

using namespace zeq;
using namespace zeq::editor_testing;
using namespace std::string_literals;
using testing_support::readFile;
using testing_support::readFixture;

// One handle ties both sides together: indexFile gets it for the line the editor starts on, and
// its formatted text is the topic a driver connects to. If the two differed, the connect would ask
// for a section the editor was never given.
const SectionHandle kHandle = SectionHandle::make(1, 2, 3);
const std::string kTopic = formatHandle(kHandle);

// Holds one editor process and the driver connected to it. A test calls open or openOn first, then
// startLoops if it expects reports, then executes commands, and shutDown last; original keeps the
// starting bytes, so a test can show that the data file was left alone.
class StandIn : public StandInTest {
 protected:
  // A section being edited: its data file and index file, the editor started on them
  // and a driver connected to its topic.
  void open(const std::string& script = {}, std::vector<std::string> more = {},
            const std::string& fixture = "sections/edit_note_marks.mas") {
    // The order is fixed: the index file names the data file, and the editor is started on the
    // index file, so each must exist before the next step. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    original = readFixture(fixture);
    data = dataFile(original);
    index = indexFile(kHandle, data);
    pid = startScripted(index, script, std::move(more));
    ASSERT_EQ(driver.connect(kTopic), dde::kDone) << standardError();
  }
  // The same on a data file of the bytes given (a series file).
  void openOn(const std::string& bytes, std::vector<std::string> more) {
    // Overwrites the paths and the pid of an earlier round, so a loop may call it again once it
    // has shut the last editor down and waited for its exit.
    original = bytes;
    data = dataFile(original);
    index = indexFile(kHandle, data);
    pid = startScripted(index, {}, std::move(more));
    ASSERT_EQ(driver.connect(kTopic), dde::kDone) << standardError();
  }
  // What the program does when a run ends: the loops stopped, the shutdown, the end.
  void shutDown() {
    // The loops and the shutdown both need the conversation, so the disconnect comes last.
    driver.stopLoops();
    EXPECT_EQ(driver.execute("/CMDSHUTDOWN"), dde::kDone);
    driver.client().disconnect(driver.conversation);
  }
  Driver driver;
  std::string original, data, index;
  // The editor started last; a test that starts another one on purpose either keeps that pid apart
  // or assigns it here before waiting.
  pid_t pid = 0;
};

// ---- Start ----

struct RefusedStart {
  // Becomes the end of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Run inside the test body, not when the cases are registered, because the files it makes need
  // the folders of a living fixture. It returns the path the editor is started on.
  std::function<std::string(StandInTest&)> indexFile;
};

class StandInRefusal : public StandInTest, public ::testing::WithParamInterface<RefusedStart> {};

// A refusal is judged from outside the process: it ends by itself with status 1, names the index
// file on standard error and leaves no socket that a program could connect to.
TEST_P(StandInRefusal, EndsWithAMessageAndNoSocket) {
  const std::string index = GetParam().indexFile(*this);
  const pid_t pid = start({"--script", writeScript(""), index});
  const EditorExit e = waitExit(pid);
  EXPECT_FALSE(e.blocked);
  EXPECT_EQ(e.status, 1);
  // Only the base name is looked for: a path ending in "/XKBgone.spd" gives "XKBgone.spd". Without
  // a slash, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole string.
  EXPECT_NE(standardError().find(index.substr(index.rfind('/') + 1)), std::string::npos) << standardError();
  EXPECT_FALSE(testing_support::exists(socketPath()));
}

// Each case spoils one thing and keeps the rest in order, so that the refusal can be put down to
// that one thing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandInRefusal,
    ::testing::Values(
        RefusedStart{"NotAnIndexLine",
                     [](StandInTest& fixture) {
                       const std::string path = fixture.privateFolder() + "/XKBnotes.spd";
                       testing_support::writeFile(path, "not the line of an editing run\r\n");
                       return path;
                     }},
        RefusedStart{"MissingIndexFile", [](StandInTest& fixture) { return fixture.privateFolder() + "/XKBgone.spd"; }},
        RefusedStart{"IndexOutsideThePrivateFolder",
                     [](StandInTest& fixture) {
                       // A proper index file is made first and its bytes copied, so the copy
                       // differs from an accepted one in its place only.
                       const std::string inside = fixture.indexFile(kHandle, fixture.dataFile("\0x\r\n"s));
                       const std::string outside = fixture.dir / "XKBoutside.spd";
                       testing_support::writeFile(outside, readFile(inside));
                       return outside;
                     }},
        RefusedStart{"DataFileOutsideThePrivateFolder",
                     [](StandInTest& fixture) {
                       const std::string outside = fixture.dir / "ZEQoutside.spd";
                       // The s suffix matters: it keeps the leading zero byte, where a plain
                       // literal turned into a string would end at that byte and leave the file
                       // empty.
                       testing_support::writeFile(outside, "\0x\r\n"s);
                       return fixture.indexFile(kHandle, outside);
                     }},
        RefusedStart{"DataFileThroughALink",
                     [](StandInTest& fixture) {
                       // The link lies in the private folder and leads to an ordinary data file of
                       // the fixture, so neither a wrong folder nor a missing target can be the
                       // cause of the refusal.
                       const std::string link = fixture.privateFolder() + "/ZEQlink.spd";
                       EXPECT_EQ(::symlink(fixture.dataFile("\0x\r\n"s).c_str(), link.c_str()), 0);
                       return fixture.indexFile(kHandle, link);
                     }},
        RefusedStart{
            "MissingDataFile",
            [](StandInTest& fixture) { return fixture.indexFile(kHandle, fixture.privateFolder() + "/ZEQgone.spd"); }},
        RefusedStart{"AnotherEditorsLine",
                     [](StandInTest& fixture) {
                       // The data file is an ordinary one; what differs is the editor that the
                       // index line is written for.
                       return fixture.indexFile(kHandle, fixture.dataFile("\0x\r\n"s), {}, ui::kShellPrintEditor);
                     }}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(StandIn, RefusesADataFileAnotherEditorHolds) {
  open();
  // The first editor is still running and holds the file. The name "second" keeps this process's
  // standard error apart, so the message is known to come from the one that was refused.
  const pid_t second = startScripted(indexFile(kHandle, data), "", {}, "second");
  const EditorExit e = waitExit(second);
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(standardError("second").find("another editor holds the data file"), std::string::npos)
      << standardError("second");
}

// ---- The data file ----

TEST_F(StandIn, HoldsTheDataFileWritesInPlaceAfterEachAcknowledgementAndFreesItForTheFinalReport) {
  // Both texts must be on disk before the script runs, since its replace steps name them. The
  // first byte of a line is its level, here 0.
  testing_support::writeFile(dir / "first.mas", "\0First text\r\n"s);
  testing_support::writeFile(dir / "second.mas", "\0Second text\r\n"s);
  open(
      "on execute /FILEOPEN\n"
      "  default\n"
      "  replace first.mas\n"
      "  report /DOSAVE\n"
      "  replace second.mas\n"
      "  report /DOSAVE\n"
      "  set-line 1 2 Final text\n"
      "  report /DOSAVEEXIT\n");
  // Taken before any save: writing in place keeps the inode, whereas writing a new file and
  // renaming it over the old one would change it.
  const ino_t inode = inodeOf(data);
  // EAGAIN means that another process holds the lock, 0 that the file is free.
  EXPECT_EQ(probeLock(data), EAGAIN);

  std::vector<std::string> seen;
  std::vector<int> probes;
  std::vector<ino_t> inodes;
  // Runs before the report is acknowledged, so the content, inode and lock read here are those at
  // the moment of the report.
  driver.onAdvise = [&](const std::string& item, const std::string&) {
    seen.push_back(item + " " + readFile(data));
    inodes.push_back(inodeOf(data));
    probes.push_back(probeLock(data));
    // True for the first report alone: that call adds two entries to seen, so the second report
    // finds three there after its own push.
    if (seen.size() == 1) {
      // The editor must not write again before this report is acknowledged, which
      // happens only when this returns.
      std::this_thread::sleep_for(300ms);
      seen.push_back("still " + readFile(data));
    }
  };
  driver.startLoops();
  EXPECT_EQ(driver.execute("/FILEOPEN"), dde::kDone);
  // Three reports and the one "still" entry make four.
  ASSERT_TRUE(driver.pumpUntil([&] { return seen.size() == 4; })) << standardError();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "/DOSAVE " + readFile(dir / "first.mas"), "still " + readFile(dir / "first.mas"),
                      "/DOSAVE " + readFile(dir / "second.mas"), std::string("/DOSAVEEXIT \x02" "Final text\r\n")}));
  EXPECT_EQ(inodes, (std::vector<ino_t>{inode, inode, inode}));
  // Held through the saves; free when the final report comes.
  EXPECT_EQ(probes, (std::vector<int>{EAGAIN, EAGAIN, 0}));
  shutDown();
  EXPECT_EQ(waitExit(pid).status, 0);
}

// ---- Reports before the answer ----

class StandInBatch : public StandIn, public ::testing::WithParamInterface<const char*> {};

TEST_P(StandInBatch, ReportsDiscardWithThePageCountBeforeItAnswersAndLeavesTheSection) {
  // A driver of its own, since the point is that the report and the answer both arrive within the
  // waits the program really uses. The fixture's driver stays unconnected here.
  Driver program{dde::Timeouts{}};  // the program's own time-outs
  original = readFixture("sections/edit_note_marks.mas");
  data = dataFile(original);
  pid = startScripted(indexFile(kHandle, data));
  ASSERT_EQ(program.connect(kTopic), dde::kDone) << standardError();
  // Neither 0 nor an error number, so a report that never came can't pass for a free file.
  int lockWhenReported = -1;
  program.onAdvise = [&](const std::string&, const std::string&) { lockWhenReported = probeLock(data); };
  EXPECT_EQ(program.client().poke(program.conversation, "/SETPAGEWIDTH", "650"), dde::kDone);
  program.startLoops();
  EXPECT_EQ(program.execute(GetParam()), dde::kDone);
  // The log keeps arrival order, so this also proves that the report precedes the answer. In the
  // report, 0001 is the page count and 650 the width poked above; the 0 after the command is the
  // result of the execute.
  EXPECT_EQ(program.log.events(),
            (std::vector<std::string>{"advise /DODISCARD 0001650066", std::string("answered ") + GetParam() + " 0"}));
  EXPECT_EQ(lockWhenReported, 0);
  EXPECT_EQ(readFile(data), original);
  program.stopLoops();
  EXPECT_EQ(program.execute("/CMDSHUTDOWN"), dde::kDone);
  program.client().disconnect(program.conversation);
  // Its last section ended: the editor ends.
  EXPECT_EQ(waitExit(pid).status, 0);
}

// No name generator is given, so the cases are numbered; the commands hold slashes and blanks,
// which test names can't.
INSTANTIATE_TEST_SUITE_P(Commands, StandInBatch,
                         ::testing::Values("/STDSCHECK", "/RENUMBER [SUPPRESSREFORMAT]", "/EXPORTWP6 /tmp/out.wpd"));

TEST_F(StandIn, PrintsThroughThePrintProgramAndReportsBeforeItsAnswer) {
  open({}, {"--print-program", recordingPrintProgram()}, "sections/struct_french.mas");
  driver.startLoops();
  EXPECT_EQ(driver.execute("/PRINTDOCUMENT N N 0 0"), dde::kDone);
  // No width was poked in this run, so 000 stands where the batch test has 650.
  EXPECT_EQ(driver.log.events(),
            (std::vector<std::string>{"advise /DODISCARD 0001000066", "answered /PRINTDOCUMENT N N 0 0 0"}));

  // One call: "--" and the absolute path of a private file, gone once printed.
  const std::vector<std::vector<std::string>> calls = printCalls();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].size(), 2u);
  EXPECT_EQ(calls[0][0], "--");
  // rfind with position 0 can match only at the start, which makes this a test for the prefix.
  EXPECT_EQ(calls[0][1].rfind(privateFolder() + "/", 0), 0u) << calls[0][1];
  EXPECT_FALSE(testing_support::exists(calls[0][1]));
  // One page of PDF whose text reads as the section's, the format line left out (where
  // each line stands is the page layout's own test).
  EXPECT_EQ(printedLines(), (std::vector<std::string>{"SECTION 09 91 00", "PARTIE 1 G\u00c9N\u00c9RALIT\u00c9S",
                                                      "R\u00c9DACTEUR: choisir.", "R\u2554DACTEUR: ancien texte.",
                                                      "PARTIE 2 PRODUITS"}));
  const std::string printed = printedText();
  // The extracted text has one form feed for each page, so one form feed means one page.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 1);
  shutDown();
}

// Builds the file in memory. The writer is told the number of texts before the first is added, and
// the texts are numbered from 1; an empty text is added like the others and keeps its number.
std::string seriesBytes(const std::vector<std::string>& texts) {
  files::MemoryFile file;
  series::SeriesFileWriter w(file);
  EXPECT_EQ(w.begin(static_cast<std::uint32_t>(texts.size())), 0);
  for (std::size_t i = 0; i < texts.size(); ++i) w.add(static_cast<std::uint32_t>(i + 1), texts[i]);
  return std::string(file.data().begin(), file.data().end());
}

TEST_F(StandIn, PrintsEachReleasedTextOfTheSeriesFileAndReportsBeforeTheStopsAnswer) {
  // Three places, the middle one empty, so release 1 prints the first text, release 2 the third,
  // and release 3 finds nothing left.
  openOn(seriesBytes({"\0SECTION ONE\r\n"s, ""s, "\0SECTION THREE\r\n"s}),
         {"--print-program", recordingPrintProgram()});
  driver.startLoops();
  EXPECT_EQ(driver.execute("/PRINTDOCUMENTSERIES N N 0 0"), dde::kDone);
  // The releases count the sections that gave a text: the second is the file's third.
  EXPECT_EQ(driver.execute("/PRINTRELEASEDOCUMENT 1"), dde::kDone);
  EXPECT_EQ(driver.execute("/PRINTRELEASEDOCUMENT 2"), dde::kDone);
  EXPECT_EQ(driver.execute("/PRINTRELEASEDOCUMENT 3"), dde::kRefused);
  EXPECT_EQ(driver.execute("/STOPPRINTER"), dde::kDone);
  // The releases bring no report of their own: one report covers the series and comes with the
  // stop. The refused release is logged too, and it doesn't end the series.
  EXPECT_EQ(driver.log.events(),
            (std::vector<std::string>{"answered /PRINTDOCUMENTSERIES N N 0 0 0", "answered /PRINTRELEASEDOCUMENT 1 0",
                                      "answered /PRINTRELEASEDOCUMENT 2 0",
                                      "answered /PRINTRELEASEDOCUMENT 3 " + std::to_string(dde::kRefused),
                                      "advise /DODISCARD 0001000066", "answered /STOPPRINTER 0"}));
  EXPECT_EQ(printCalls().size(), 2u);
  EXPECT_EQ(printedLines(), (std::vector<std::string>{"SECTION ONE", "SECTION THREE"}));
  shutDown();
}

// A table may hold a text of no bytes (two equal offsets, or the last at the end of the
// file): releasing it prints nothing, where a print of the section's rows would print the
// series file itself.
TEST_F(StandIn, RefusesAReleaseOfATextOfNoBytes) {
  for (const std::string& series : {"\x02\0\0\0\x0c\0\0\0\x0c\0\0\0\0SECTION TWO\r\n"s, "\x01\0\0\0\x08\0\0\0"s}) {
    openOn(series, {"--print-program", recordingPrintProgram()});
    driver.startLoops();
    EXPECT_EQ(driver.execute("/PRINTDOCUMENTSERIES N N 0 0"), dde::kDone);
    EXPECT_EQ(driver.execute("/PRINTRELEASEDOCUMENT 1"), dde::kRefused);
    // The length tells the two rounds apart: the longer series has a second text, which still
    // prints after the refused release, while the other is 8 bytes in all and has no text behind
    // its table.
    EXPECT_EQ(driver.execute("/PRINTRELEASEDOCUMENT 2"), series.size() > 8 ? dde::kDone : dde::kRefused);
    shutDown();
    // The old editor must be gone before the next round, or the new one could find it still
    // serving instead of starting on its own file.
    waitExit(pid);
  }
  // Read after both rounds, so the one line also shows that none of the refused releases printed
  // anything.
  EXPECT_EQ(printedLines(), (std::vector<std::string>{"SECTION TWO"}));
}

TEST_F(StandIn, RefusesASeriesFileWhoseTablePointsOutsideIt) {
  for (const std::string& bad : {"\x64\0\0\0\0\0\0\0"s, "\x01\0\0\0\x63\0\0\0text"s}) {
    openOn(bad, {"--print-program", recordingPrintProgram()});
    driver.startLoops();
    EXPECT_EQ(driver.execute("/PRINTDOCUMENTSERIES N N 0 0"), dde::kRefused);
    // The refused series leaves nothing open to release from, yet the conversation goes on and can
    // be shut down as usual.
    EXPECT_EQ(driver.execute("/PRINTRELEASEDOCUMENT 1"), dde::kRefused);
    shutDown();
    waitExit(pid);
  }
  EXPECT_TRUE(printCalls().empty());
}

TEST_F(StandIn, AnswersThePageCountAndRefusesWhatItDoesNotKnow) {
  std::string section;
  // 61 lines are more than one page holds, so the count below must be "0002", padded to four
  // digits.
  for (int i = 0; i < 61; ++i) section += "\0line "s + std::to_string(i) + "\r\n";
  testing_support::writeFile(dir / "long.mas", section);
  open("on execute /FILEOPEN\n  replace long.mas\n");
  EXPECT_EQ(driver.execute("/FILEOPEN"), dde::kDone);
  std::string pages;
  EXPECT_EQ(driver.client().request(driver.conversation, "/GETPAGECNT", pages), dde::kDone);
  EXPECT_EQ(pages, "0002");
  EXPECT_EQ(driver.client().request(driver.conversation, "/GETWIDTH", pages), dde::kRefused);
  EXPECT_EQ(driver.execute("/NOSUCHCOMMAND"), dde::kRefused);
  // A command the editor knows is refused as well when its arguments make no sense.
  EXPECT_EQ(driver.execute("/PRINTDOCUMENT maybe"), dde::kRefused);
  shutDown();
}

// ---- Printing to the printing system ----

// Run with a private print queue that writes PDF (tests/print/start_cups_pdf.sh): the
// editor prints with lp to the printing system's default queue, which it names.
class StandInPrintQueue : public StandIn {
 protected:
  // With the error code given, a folder that can't be opened yields an empty list rather than an
  // exception, so the caller can go on polling.
  static std::vector<std::string> pdfsIn(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder, ec))
      if (e.path().extension() == ".pdf") out.push_back(e.path().string());
    return out;
  }
};

TEST_F(StandInPrintQueue, PrintsEveryPageToTheDefaultQueue) {
  // The folder is needed to find the PDFs; the other variable only has to be set. Without both the
  // test is skipped, not failed.
  const char* out = std::getenv("ZEQ_PDF_QUEUE_OUT");
  if (!out || !std::getenv("ZEQ_PDF_QUEUE"))
    GTEST_SKIP() << "no PDF print queue: run through tests/print/start_cups_pdf.sh";
  std::string section = readFixture("sections/struct_french.mas");
  for (int i = 1; i <= 130; ++i) section += "\x01Ligne " + std::to_string(i) + " du texte.\r\n";
  // Used for its plain bytes, not for a series: the text is built here rather than read unchanged
  // from a fixture. No print program is passed, so the real one runs.
  openOn(section, {});
  driver.startLoops();
  EXPECT_EQ(driver.execute("/PRINTDOCUMENT N N 2 0"), dde::kDone);
  // The report gives the pages of the whole section, 0003, although only two of them are printed.
  EXPECT_EQ(driver.log.events(),
            (std::vector<std::string>{"advise /DODISCARD 0003000066", "answered /PRINTDOCUMENT N N 2 0 0"}));
  // The scheduler writes the job's PDF once lp has handed it over; a backstop, not a timing.
  std::vector<std::string> lines;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < until) {
    const std::vector<std::string> pdfs = pdfsIn(out);
    std::string error;
    const std::string text = pdfs.empty() ? std::string() : testing_support::pdfLayoutText(pdfs.front(), error);
    // A PDF that is missing, half written or not yet readable gives an error or too few form
    // feeds, and the loop tries again. Two form feeds stand for the two pages asked for.
    if (error.empty() && std::count(text.begin(), text.end(), '\f') == 2) {
      lines = testing_support::squeezedLines(text);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Pages 2 and 3 of the three: from the line the second page starts with to the last.
  ASSERT_FALSE(lines.empty()) << standardError();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SECTION 09 91 00"), 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Ligne 130 du texte."), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Ligne 40 du texte."), lines.end());
  shutDown();
}

// ---- One editor per user ----

TEST_F(StandIn, HandsASecondIndexFileToTheRunningEditor) {
  open();
  // A different handle gives a different topic, so the driver below can reach only the section
  // that was handed over.
  const SectionHandle other = SectionHandle::make(2, 5, 7);
  const std::string otherIndex = indexFile(other, dataFile(original));
  // Started without a script, with just the index file. Status 0 and an empty standard error show
  // that it passed the file on and did not try to serve.
  const pid_t second = start({otherIndex}, "second");
  const EditorExit e = waitExit(second);
  EXPECT_EQ(e.status, 0) << standardError("second");
  EXPECT_EQ(standardError("second"), "");

  Driver another;
  ASSERT_EQ(another.connect(formatHandle(other)), dde::kDone);
  EXPECT_EQ(another.execute("/FILEOPEN"), dde::kDone);
  // The running editor's transcript shows how the file came in: as a command executed on its
  // "SYSTEM" topic, carrying the path.
  const std::vector<nlohmann::json> lines = transcript();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const nlohmann::json& l) {
    return l["type"] == "execute" && l["topic"] == "SYSTEM" && l["command"] == "/OPENINDEXFILE " + otherIndex;
  }));
  shutDown();
}

TEST_F(StandIn, ServesANumberedIndexFileWrittenWhileItRuns) {
  open();
  const SectionHandle other = SectionHandle::make(3, 1, 1);
  // No second process is started here: the file is written under a numbered name, and the editor
  // already running has to find it.
  indexFile(other, dataFile(original), "XKBExec1.spd");
  Driver another;
  ASSERT_EQ(another.connect(formatHandle(other), true), dde::kDone) << standardError();
  EXPECT_EQ(another.execute("/FILEOPEN"), dde::kDone);
  shutDown();
}

TEST_F(StandIn, ReplacesASocketFileLeftBehind) {
  {
    // The descriptor closes at the end of the block, but closing a listening socket doesn't remove
    // its file, so a path stays behind that nobody serves.
    dde_testing::Fd left = dde_testing::listenByHand();
  }
  ASSERT_TRUE(testing_support::exists(socketPath()));
  open();
  EXPECT_EQ(driver.execute("/FILEOPEN"), dde::kDone);
  shutDown();
}

// ---- Scripted answers ----

TEST_F(StandIn, RefusesTheFirstConnectsItIsTold) {
  original = readFixture("sections/edit_note_marks.mas");
  // Started by hand because open asserts that its first connect succeeds.
  pid = startScripted(indexFile(kHandle, dataFile(original)), "refuse-connects 2\n");
  ConversationId c = 0;
  int first = dde::kNoServer;
  const auto until = std::chrono::steady_clock::now() + dde_testing::kBackstop;
  // While the editor is still starting, a connect finds no server; such tries never reach it and
  // don't use up the two refusals. The first other result, or the backstop, ends the loop.
  while (first == dde::kNoServer) {
    first = driver.client().connect(kTopic, c);
    if (first == dde::kNoServer && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(25ms);
    else
      break;
  }
  EXPECT_EQ(first, dde::kRefused);
  EXPECT_EQ(driver.client().connect(kTopic, c), dde::kRefused);
  EXPECT_EQ(driver.client().connect(kTopic, c), dde::kDone);
  // Refused connects are in the transcript as well, so it must show the same three outcomes the
  // client saw.
  std::vector<std::string> connects;
  for (const nlohmann::json& l : transcript())
    if (l["type"] == "connect") connects.push_back(l["data"]);
  EXPECT_EQ(connects, (std::vector<std::string>{"refused", "refused", "served"}));
}

struct ScriptedAnswer {
  const char* name;
  const char* rule;
  // Set against the delay in the rule, this decides the outcome: late 800 with a wait of 200 ms
  // times out, late 100 with a wait of 5 s is done.
  std::chrono::milliseconds executeTimeout;
  int expected;
};

class StandInAnswer : public StandIn, public ::testing::WithParamInterface<ScriptedAnswer> {};

TEST_P(StandInAnswer, AnswersTheNamedTransactionAsScripted) {
  // Only the wait for an execute is taken from the case; the others stay patient, so the poke that
  // follows can't fail for lack of time.
  dde::Timeouts t = dde_testing::patientTimeouts();
  t.execute = GetParam().executeTimeout;
  open(std::string("on execute /STDSCHECK\n") + GetParam().rule + "\n");
  driver.client().setTimeouts(t);
  EXPECT_EQ(driver.execute("/STDSCHECK"), GetParam().expected);
  // A late answer satisfies nothing after it.
  EXPECT_EQ(driver.client().poke(driver.conversation, "/SETPROJNAME", "p.spp"), dde::kDone);
  driver.client().setTimeouts(dde_testing::patientTimeouts());
  EXPECT_EQ(driver.execute("/FILEOPEN"), dde::kDone);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StandInAnswer,
    ::testing::Values(ScriptedAnswer{"Refused", "answer refused", 5s, dde::kRefused},
                      ScriptedAnswer{"Busy", "answer busy", 5s, dde::kBusy},
                      ScriptedAnswer{"Never", "answer never", 300ms, dde::kTimedOut},
                      ScriptedAnswer{"LateBeyondTheWait", "answer late 800", 200ms, dde::kTimedOut},
                      ScriptedAnswer{"LateWithinTheWait", "answer late 100", 5s, dde::kDone}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(StandIn, SendsAReportAfterItsAnswerOnlyToLoopsStillOpen) {
  // The /SPELLCHECK rule is the control: it shows that a report sent after the answer does arrive
  // while the loops are open. The pause in /STDSCHECK gives the test 300 ms to stop them before
  // the report is due.
  open(
      "on execute /STDSCHECK\n"
      "  answer done\n"
      "  pause 300\n"
      "  report /DODISCARD\n"
      "  disconnect\n"
      "on execute /SPELLCHECK\n"
      "  answer done\n"
      "  report /DOSAVE 0003\n");
  driver.startLoops();
  EXPECT_EQ(driver.execute("/SPELLCHECK"), dde::kDone);
  ASSERT_TRUE(driver.pumpUntil([&] { return driver.log.count("advise /DOSAVE 0003") == 1; }));
  EXPECT_EQ(driver.execute("/STDSCHECK"), dde::kDone);
  driver.stopLoops();
  // The editor's disconnect comes after the report it would have sent.
  ASSERT_TRUE(driver.pumpUntil([&] { return driver.log.count("disconnect") == 1; }));
  // The text must be exactly what the report would carry, or a count of zero would prove nothing.
  EXPECT_EQ(driver.log.count("advise /DODISCARD 0001000066"), 0u);
  EXPECT_EQ(readFile(data), original);
}

TEST_F(StandIn, DisconnectsAndExitsWhenTheScriptSays) {
  // The first half never sends /CMDSHUTDOWN: ending its one section is enough to end the editor.
  // The exit rule is put to use by the second editor below.
  open("on execute /FILEOPEN\n  answer done\n  disconnect\non execute /CMDSHUTDOWN\n  exit\n");
  EXPECT_EQ(driver.execute("/FILEOPEN"), dde::kDone);
  ASSERT_TRUE(driver.pumpUntil([&] { return driver.log.count("disconnect") == 1; }));
  // The file is free, and with no section left the editor has ended.
  EXPECT_EQ(probeLock(data), 0);
  EXPECT_EQ(waitExit(pid).status, 0);

  Driver second;
  pid = startScripted(indexFile(kHandle, data), "on execute /CMDSHUTDOWN\n  exit\n");
  ASSERT_EQ(second.connect(kTopic), dde::kDone);
  // The result is left unchecked because the script ends the process on this command; the exit
  // status and the removed socket file are what counts.
  second.execute("/CMDSHUTDOWN");
  EXPECT_EQ(waitExit(pid).status, 0);
  EXPECT_FALSE(testing_support::exists(socketPath()));
}

// ---- The transcript ----

TEST_F(StandIn, WritesOneLinePerTransactionReceived) {
  open();
  EXPECT_EQ(driver.client().poke(driver.conversation, "/SETPROJNAME", "/home/me/p.spp"), dde::kDone);
  // The kind of loop asked for appears in the transcript as the data "3".
  EXPECT_EQ(driver.client().adviseStart(driver.conversation, "/DOSAVE", kHotWithAck), dde::kDone);
  EXPECT_EQ(driver.execute("/FILEOPEN"), dde::kDone);
  std::string pages;
  EXPECT_EQ(driver.client().request(driver.conversation, "/GETPAGECNT", pages), dde::kDone);
  EXPECT_EQ(driver.client().adviseStop(driver.conversation, "/DOSAVE"), dde::kDone);
  EXPECT_EQ(driver.execute("/CMDSHUTDOWN"), dde::kDone);
  driver.client().disconnect(driver.conversation);
  // The editor has ended before the transcript is read, so no line can still be on its way.
  EXPECT_EQ(waitExit(pid).status, 0);

  const std::vector<nlohmann::json> expected = {
      {{"type", "connect"}, {"topic", kTopic}, {"data", "served"}},
      {{"type", "poke"}, {"topic", kTopic}, {"item", "/SETPROJNAME"}, {"data", "/home/me/p.spp"}},
      {{"type", "advise-start"}, {"topic", kTopic}, {"item", "/DOSAVE"}, {"data", "3"}},
      {{"type", "execute"}, {"topic", kTopic}, {"command", "/FILEOPEN"}},
      {{"type", "request"}, {"topic", kTopic}, {"item", "/GETPAGECNT"}},
      {{"type", "advise-stop"}, {"topic", kTopic}, {"item", "/DOSAVE"}},
      {{"type", "execute"}, {"topic", kTopic}, {"command", "/CMDSHUTDOWN"}},
  };
  // Compared whole and in order, so an extra line fails too: the answers and the closing
  // disconnect leave none. An execute carries its text under "command", where the others use
  // "item".
  EXPECT_EQ(transcript(), expected);
}

}  // namespace
