// The processors of divisions, mini-specs, front matter and section contents, run through
// the parser: their progress lines, the header fields they fill, the dump files they write
// only while the dump folder is open, and the outputs chosen by the sink.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/major_elements.hpp"
#include "model/sgml_parser.hpp"
#include "platform/shell/shell.hpp"
#include "platform/trace/dump_files.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/model_builder.hpp"
#include "tests/support/scratch.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using testing_support::modelLines;
using testing_support::ParsedText;
using testing_support::readFile;
using testing_support::readFixture;
using testing_support::RecordingPrint;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The French literal is split after 0x82 because the following e is a hex digit and would be read
// as part of the escape. This string must stay above kWithFrontMatter, which is initialised from
// it in order of definition.
const std::string kSection =
    "<sect id=\"S033000\"><header><no>03 30 00</no><title><eng>Concrete</eng><fr>B\x82ton</fr></title></header>"
    "<sectcon><aprvldt>2005-05-17</aprvldt><general><para><title><eng>Scope</eng><fr>Port\x82"
    "e</fr></title><text><eng>Work.</eng><fr>Travaux.</fr></text></para></general></sectcon></sect>";

// Number and title are optional, but the title is traced only together with a number: the third
// head has a title and no number, and its line stops after the id.
TEST(DivisionProcessorTest, TraceLineForms) {
  struct Case {
    std::string head;
    std::string line;
  };
  const Case cases[] = {
      {"<div id=\"D03\"><header><no>03</no><title><eng>Concrete</eng></title></header></div>",
       "Process division 'D03', number '03', 'Concrete'..."},
      {"<div id=\"D03\"><header><no>03</no></header></div>", "Process division 'D03', number '03'..."},
      {"<div id=\"D03\"><header><title><eng>Concrete</eng></title></header></div>", "Process division 'D03'..."},
  };
  for (const Case& c : cases) {
    // The capture has to exist first, because constructing ParsedText already runs the parse that
    // writes the trace lines.
    trace::Capture capture;
    ParsedText parsed(c.head);
    EXPECT_THAT(modelLines(capture), Contains(c.line)) << c.head;
  }
}

// Without a number element the number comes from the id: MS01234567 gives its last five
// characters, 34567, and the short ABC is taken whole. A number that is present is kept with its
// blanks, in the header and in the trace line. The first case also shows that a number derived
// from the id does not bring the title into the line.
TEST(MiniSpecProcessorTest, HeaderFromTheMiniSpec) {
  struct Case {
    std::string text;
    std::string number;
    std::string line;
  };
  const Case cases[] = {
      {"<minispec id=\"MS01234567\"><header><title><eng>Mini</eng></title></header></minispec>", "34567",
       "Process minispec 'MS01234567'..."},
      {"<minispec id=\"M1\"><header><no>  12 34  </no><title><eng>Mini</eng><fr>Mini F</fr></title></header>" "</minispec>",
       "  12 34  ", "Process minispec 'M1', number   12 34  , 'Mini'..."},
      {"<minispec id=\"ABC\"></minispec>", "ABC", "Process minispec 'ABC'..."},
  };
  for (const Case& c : cases) {
    trace::Capture capture;
    ParsedText parsed(c.text);
    EXPECT_EQ(parsed.parser.header().number, c.number) << c.text;
    EXPECT_THAT(modelLines(capture), Contains(c.line)) << c.text;
  }
  // A mini-master leaves the header alone.
  ParsedText master("<minimast id=\"MM1\"><header><no>99</no></header></minimast>");
  EXPECT_EQ(master.parser.header().number, "");
}

// The leading S is cut off, so S033000 gives 033000, and the header's id field stays empty. With
// X033000 nothing is derived.
TEST(SectionProcessorTest, NumberFromTheIdOnlyWhenItStartsWithS) {
  ParsedText fromId("<sect id=\"S033000\"><header></header><sectcon><general></general></sectcon></sect>");
  EXPECT_EQ(fromId.parser.header().number, "033000");
  EXPECT_EQ(fromId.parser.header().id, "");
  ParsedText other("<sect id=\"X033000\"><header></header><sectcon><general></general></sectcon></sect>");
  EXPECT_EQ(other.parser.header().number, "");
  // Without a number the section is in no range: it gets no text.
  EXPECT_EQ(other.output, "");
}

TEST(SectionContentProcessorTest, OneSectionGivesFormatRecordHeaderAndBody) {
  ParsedText parsed(kSection);
  ASSERT_EQ(parsed.rc, 0);
  EXPECT_EQ(parsed.length, parsed.output.size());
  // The first 48 bytes are the format record line.
  ASSERT_GT(parsed.output.size(), 48u);
  // Byte 0 is the level control byte, byte 1 the 0x03 that opens the format record, and bytes 46
  // and 47 are its line end.
  EXPECT_EQ(parsed.output.substr(46, 2), "\r\n");
  EXPECT_EQ(parsed.output[1], '\x03');
  EXPECT_THAT(parsed.output, HasSubstr("A-ZEQ033000++\r\n"));
  EXPECT_THAT(parsed.output, HasSubstr("Section 03 30 00\r\n"));
  EXPECT_THAT(parsed.output, HasSubstr("PART 1 - GENERAL\r\n"));
  EXPECT_THAT(parsed.output, HasSubstr("1.1 Scope            Work.\r\n"));

  // The second argument selects the language: 1 changes the id line, the part heading and the
  // paragraph. The text starts at column 21 in both languages, after 9 + 12 characters in English
  // and 10 + 11 in French.
  ParsedText french(kSection, 1);
  EXPECT_THAT(french.output, HasSubstr("A-PLW033000++\r\n"));
  EXPECT_THAT(french.output, HasSubstr("PARTIE 1 - GENERALITES\r\n"));
  EXPECT_THAT(french.output, HasSubstr("1.1 Port\x82" "e           Travaux.\r\n"));
}

TEST(SectionContentProcessorTest, StatisticsWithoutOutputBuffer) {
  // With null output pointers the parse still runs to the end and counts. The section's one
  // paragraph lies in part 1 and has no private or public mark, so it is counted as neutral.
  SGMLParser parser;
  parser.OpenBuffer(kSection);
  ParseSelection selection;
  ASSERT_EQ(parser.ParseAndCopyText(0, 0, 0, nullptr, nullptr, 1, selection), 0);
  EXPECT_EQ(parser.statistics()
                .blocks[SectionStatistics::kPart1][SectionStatistics::kParagraphs][SectionStatistics::kNeutral],
            1);
  // A new input empties the summaries, even without a new parse.
  std::string out;
  std::size_t length = 0;
  parser.OpenBuffer(
      "<sect id=\"S1\"><sectcon><general><para><title><eng>T</eng></title><text><eng>" "<standref IDREF=\"OTHR\">ABC 1</standref></eng></text></para></general></sectcon></sect>");
  ASSERT_EQ(parser.ParseAndCopyText(0, 0, 0, &out, &length, 1, selection), 0);
  EXPECT_EQ(parser.standardsSummary().items.size(), 1u);
  parser.OpenBuffer(kSection);
  // No parse follows this OpenBuffer, so the summary from the input before it must have been
  // emptied by the call itself.
  EXPECT_THAT(parser.standardsSummary().items, IsEmpty());
}

// The dump folder, open for one test.
class DumpFolder : public ::testing::Test {
 protected:
  // The open dump folder is global state, so it is closed here to keep later tests from writing
  // into this one's directory.
  void TearDown() override { trace::closeDumpFolder(); }
  // Gives paths relative to the dump folder. They are sorted because directory iteration has no
  // fixed order, and the tests compare whole lists.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir_).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Declared before dir_, which takes its path from here during initialisation.
  testing_support::ScratchDir scratch_{"zeq-dumps"};
  fs::path dir_{scratch_.path()};
};

const std::string kWithFrontMatter =
    "<zeq><front><logo>L</logo><pubttl>Title</pubttl></front>" + kSection +
    "<minispec id=\"MS1\"><header><no>1</no></header></minispec><bm><glossary>G</glossary></bm></zeq>";

TEST_F(DumpFolder, ClosedFolderWritesNothing) {
  ParsedText parsed(kWithFrontMatter);
  EXPECT_FALSE(trace::dumpFolderOpen());
  EXPECT_THAT(files(), IsEmpty());
}

TEST_F(DumpFolder, OpenFolderGetsTheTreeDumps) {
  ASSERT_EQ(trace::openDumpFolder(dir_.string()), 0);
  ParsedText parsed(kWithFrontMatter);
  // The exact list also shows what is absent: the input holds a section, but this parse leaves no
  // section dump, and with no division there is no Trace/PDIV.TRC.
  EXPECT_THAT(files(), ElementsAre("PBACK.TRC", "PFRONT.TRC", "PMINI.TRC"));
  EXPECT_THAT(readFile(dir_ / "PFRONT.TRC"), HasSubstr("Logo"));
  EXPECT_THAT(readFile(dir_ / "PFRONT.TRC"), HasSubstr("TagTop"));
  EXPECT_THAT(readFile(dir_ / "PBACK.TRC"), HasSubstr("Glossary"));
  // The section text is not touched by the dumps.
  EXPECT_THAT(parsed.output, HasSubstr("A-ZEQ033000++"));
}

TEST_F(DumpFolder, DivisionDumpNewThenAppended) {
  ASSERT_EQ(trace::openDumpFolder(dir_.string()), 0);
  // The script is the same each time, so two dumps in one file must read as the first text twice.
  // The count decides how the file is opened: 1 starts it afresh, a higher one appends.
  auto dumpDivision = [](int count) {
    testing_support::ScriptedTagSource source({testing_support::S(30), testing_support::E(30)});
    processDivision(source, count, true);
  };
  const fs::path file = dir_ / "Trace" / "PDIV.TRC";
  dumpDivision(1);
  const std::string one = readFile(file);
  ASSERT_FALSE(one.empty());
  dumpDivision(2);
  EXPECT_EQ(readFile(file), one + one);
  // The first division of the next parse starts the file again.
  dumpDivision(1);
  EXPECT_EQ(readFile(file), one);
  EXPECT_EQ(files(), std::vector<std::string>{"Trace/PDIV.TRC"});
}

TEST_F(DumpFolder, SectionDumpOnlyWithItsFlag) {
  ASSERT_EQ(trace::openDumpFolder(dir_.string()), 0);
  auto section = [](int count, bool dump) {
    testing_support::ScriptedTagSource source({testing_support::S(30), testing_support::E(30)});
    SGMLSectionHeader header;
    RecordingPrint sink;
    processSection(source, 25, count, dump, header, 0, sink, nullptr);
  };
  // The run without the flag comes first, while the folder is still empty, so a file written in
  // spite of it would be seen. After that the count works as for divisions: 1 starts the file and
  // 2 appends.
  section(1, false);
  EXPECT_THAT(files(), IsEmpty());
  section(1, true);
  const std::string one = readFile(dir_ / "PSECT.TRC");
  ASSERT_FALSE(one.empty());
  section(2, true);
  EXPECT_EQ(readFile(dir_ / "PSECT.TRC"), one + one);
}

TEST_F(DumpFolder, SectionNumbersNeverLeaveTheFolder) {
  struct Case {
    std::string text;
    std::string reduced;
  };
  // Blanks, slashes and bytes such as 0x82 and 0xE9 are dropped. Leading dots go too, and a run of
  // dots between letters shrinks to one, so a..b becomes a.b. A text of dots alone leaves an empty
  // name.
  const Case cases[] = {{"03 30 00", "033000"}, {"../../etc/x", "etcx"}, {"a..b", "a.b"},
                        {"/abs", "abs"},        {"\x82t\xE9", "t"},      {"...", ""}};
  for (const Case& c : cases) EXPECT_EQ(trace::dumpNamePart(c.text), c.reduced) << c.text;

  ASSERT_EQ(trace::openDumpFolder(dir_.string()), 0);
  // A name is refused with a null result if it climbs to a parent, is absolute or empty, or has an
  // empty component. A plain subfolder, as in Trace/PDIV.TRC, is accepted.
  for (const char* bad : {"../x", "/tmp/x", "a/../b", "", "a//b"})
    EXPECT_EQ(trace::openDumpFile(bad, false), nullptr) << bad;
  // A link planted under the dump's name is not followed.
  fs::create_symlink(dir_ / "target", dir_ / "PFRONT.TRC");
  EXPECT_EQ(trace::openDumpFile("PFRONT.TRC", false), nullptr);
  // The target did not exist before, so opening through the link would have created it.
  EXPECT_FALSE(fs::exists(dir_ / "target"));
}

TEST_F(DumpFolder, SectionContentDumpAndOutputFileByName) {
  ASSERT_EQ(trace::openDumpFolder(dir_.string()), 0);
  SGMLParser parser;
  parser.OpenBuffer(
      "<sect id=\"S1\"><header><no>0330/../x</no></header><sectcon><aprvldt>2007-01-01</aprvldt>" "<general></general></sectcon></sect>");
  // These steps are done by hand because the test passes its own sink to parseDocument: reset,
  // open the input, add a range, parse, close. Without a matching range the section would get no
  // text.
  parser.resetParse();
  ASSERT_EQ(parser.tokenizer().openBufferInput(), 1);
  parser.addSectionRange(1, "000000", "999999");
  PrintTrFile trFile(parser.sinkOutput());
  parser.parseDocument(0, true, 1, trFile);
  parser.tokenizer().closeInputs();
  // The number 0330/../x is reduced to 0330.x: the slashes go and the two dots become one. Both
  // file names are built from the reduced form, so the files stay in their subfolders.
  EXPECT_THAT(files(), ElementsAre("OutputE/ES0330.x.ENG", "Trace/X0330.x.TRC"));
}

class RecordingShell final : public shell::Shell {
 public:
  shell::RunResult run(const std::string&, const std::vector<std::string>&, bool, const std::string&) override {
    return {};
  }
  int execute(const std::string& verb, const std::string& file, const std::string&, const std::string&) override {
    calls.push_back(verb + " " + file);
    // Reads the file during the call, so the test can check that the dump was already complete
    // when it was shown.
    contents.push_back(readFile(file));
    return 33;
  }
  std::vector<std::string> calls;
  std::vector<std::string> contents;
};

TEST(WordDumpOutputTest, RecordsWrittenAndShownOnlyOnceClosed) {
  RecordingShell recording;
  shell::setCurrentShell(&recording);
  SGMLParser parser;
  parser.OpenBuffer(kSection);
  ParseSelection selection;
  EXPECT_EQ(parser.ParseAndCopyText(0, 1, 0, nullptr, nullptr, 0, selection), 0);
  // The recording shell is local to this test, so the global pointer is cleared as soon as the
  // parse is done.
  shell::setCurrentShell(nullptr);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_THAT(recording.calls[0], HasSubstr("APIWord.txt"));
  // Complete when shown: the id line first, the body's last paragraph in it.
  EXPECT_THAT(recording.contents[0], HasSubstr("A-ZEQ033000++"));
  EXPECT_THAT(recording.contents[0], HasSubstr("Work."));
}

TEST(SelectionParseTest, SkipCountersHandedBack) {
  const std::string text =
      "<sect id=\"S1\"><header><no>1</no></header><sectcon><general>"
      "<para PRIVPUB=\"private\"><title><eng>A</eng></title><text><eng>private</eng></text></para>"
      "<para PRIVPUB=\"public\"><title><eng>B</eng></title><text><eng>public</eng></text></para>"
      "</general></sectcon></sect>";
  // The third argument chooses the paragraphs: 0 takes both, 1 the private ones, 2 the public
  // ones. Their texts repeat the words private and public, so a search of the output shows which
  // paragraph was laid out, and the skip counter must account for the other.
  ParsedText privateOnly(text, 0, 1);
  EXPECT_THAT(privateOnly.output, HasSubstr("private"));
  EXPECT_THAT(privateOnly.output, ::testing::Not(HasSubstr("public")));
  EXPECT_EQ(privateOnly.selection.skippedParagraphs(), 1);
  ParsedText publicOnly(text, 0, 2);
  EXPECT_THAT(publicOnly.output, ::testing::Not(HasSubstr("private")));
  EXPECT_EQ(publicOnly.selection.skippedParagraphs(), 1);
  ParsedText all(text, 0, 0);
  EXPECT_EQ(all.selection.skippedParagraphs(), 0);
}

}  // namespace
}  // namespace zeq

namespace zeq {
namespace {

// B33000 is mapped to a place inside the range and laid out with its letter kept in the id line.
// H33000 has no such place and gives no text, but the header still records its number, so the
// number is read before the range decides.
TEST(SelectionParseTest, OnlyLettersMappedIntoTheRangeAreLaidOut) {
  const auto text = [](const std::string& number) {
    return "<sect id=\"S" + number + "\"><header><no>" + number +
           "</no></header><sectcon><general><para><title>" "<eng>T</eng></title><text><eng>Body.</eng></text></para></general></sectcon></sect>";
  };
  ParsedText lettered(text("B33000"));
  EXPECT_THAT(lettered.output, HasSubstr("A-ZEQB33000++"));
  EXPECT_THAT(lettered.output, HasSubstr("Body."));
  ParsedText unmapped(text("H33000"));
  EXPECT_EQ(unmapped.output, "");
  EXPECT_EQ(unmapped.parser.header().number, "H33000");
}

TEST(ExportSinkParseTest, EventTextOfASection) {
  SGMLParser parser;
  parser.OpenBuffer(kSection);
  parser.resetParse();
  ASSERT_EQ(parser.tokenizer().openBufferInput(), 1);
  parser.addSectionRange(1, "000000", "999999");
  std::string text;
  // The writer puts its events into this buffer through the parser's SinkOutput, the same object
  // it was built from, so the result can be read from text after the parse.
  parser.sinkOutput().setBuffer(&text);
  PrintExport exportSink;
  ExportEventWriter writer(parser.sinkOutput());
  parser.parseDocument(0, false, 0, exportSink, &writer);
  parser.tokenizer().closeInputs();
  // The string is declared after the parser and is destroyed before it, so the buffer is detached
  // to leave no pointer to a dead string.
  parser.sinkOutput().setBuffer(nullptr);
  // The section head, then the content: approval date, the PART, the titled paragraph
  // with its text, and the section's end.
  EXPECT_EQ(text, readFixture("sgml/section_events.txt"));
}

}  // namespace
}  // namespace zeq
