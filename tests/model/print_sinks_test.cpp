/*
 * Drives the print sinks and the line and event writers with hand-made input and compares the
 * bytes that come out. Text becomes cells of character and attribute, a sink is called with them,
 * and a SinkOutput carries the result on to a string buffer, an open file or a dump writer.
 * SinkOutput also keeps the held-brace state, so a test with several calls depends on what the
 * earlier ones left behind. The Word dump tests work in a scratch folder behind a recording shell:
 * open, write, close, and the close asks the shell to show the file.
 */
#include "model/print_sinks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model/tag_names.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/shell/shell.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/scratch.hpp"

namespace {

using zeq::LineInfo;
using zeq::SinkOutput;
using zeq::TextAtr;
using zeq::testing_support::EnvGuard;
using zeq::testing_support::modeOf;
using zeq::testing_support::readFile;
using zeq::testing_support::ScratchDir;
using ::testing::HasSubstr;

// The default attribute 0x70 lacks the underline bit 0x80 and is not exactly 0x20 or 0x40, so such
// cells make an ordinary line without marks. The cast to an unsigned byte keeps characters such as
// 0xB6 between 0 and 255 where char is signed.
std::vector<TextAtr> cellsOf(std::string_view text, std::uint8_t attribute = 0x70) {
  std::vector<TextAtr> cells;
  for (char c : text) cells.push_back({static_cast<std::uint8_t>(c), attribute});
  return cells;
}

// Cells from runs of (text, attribute).
std::vector<TextAtr> runs(std::initializer_list<std::pair<std::string_view, std::uint8_t>> parts) {
  std::vector<TextAtr> cells;
  for (const auto& [text, attribute] : parts) {
    auto more = cellsOf(text, attribute);
    cells.insert(cells.end(), more.begin(), more.end());
  }
  return cells;
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }
// Takes ints so that a zero control byte can stand in the expected text: bytes({0}) is a string of
// length one, while a plain literal would end at the zero.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A buffer sink over a fresh sink state, as the store's road uses it.
class BufferSink : public ::testing::Test {
 protected:
  void SetUp() override { output.setBuffer(&buffer); }

  // Prints the whole vector as kind 3; kinds below 'n' are print requests. With last at 0, a
  // set-apart run at the end leaves its brace open for the next call.
  void print(const std::vector<TextAtr>& cells, int last = 1) {
    EXPECT_EQ(sink(3, cells, 0, static_cast<int>(cells.size()), last), 1);
  }

  // Declared before the sink because members are initialised in declaration order and the sink is
  // built from this object.
  SinkOutput output;
  std::string buffer;
  zeq::PrintBuffer sink{output};
};

// From 21 leading blanks on, the level is 1 + (blanks - 21) / 5, at most 9, and 21 + 5 * (level -
// 1) blanks are dropped because the control byte stands for them. For 60 blanks: 39 / 5 = 7, so
// level 8, 56 dropped and 4 kept. For 80 the formula gives 12, the cap makes it 9, 61 are dropped
// and 19 kept.
TEST_F(BufferSink, LevelsComeFromLeadingBlanks) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {blanks(20) + "ABC", bytes({0}) + blanks(20) + "ABC\r\n"},  // fewer than 21: level 0, all kept
      {blanks(21) + "ABC", bytes({1}) + "ABC\r\n"},
      {blanks(25) + "ABC", bytes({1}) + blanks(4) + "ABC\r\n"},
      {blanks(26) + "ABC", bytes({2}) + "ABC\r\n"},
      {blanks(60) + "ABC", bytes({8}) + blanks(4) + "ABC\r\n"},
      {blanks(80) + "ABC", bytes({9}) + blanks(19) + "ABC\r\n"},  // at most 9: 61 dropped
      {blanks(80), bytes({9}) + blanks(19) + "\r\n"},
      {"", bytes({0}) + "\r\n"},
  };
  for (const auto& c : cases) {
    // The sink appends, so the previous case's text has to go first.
    buffer.clear();
    print(cellsOf(c.text));
    EXPECT_EQ(buffer, c.expected) << c.text.size();
  }
}

// The pad is the byte 0xB6. Pads behind the last other character go, while one between two letters
// stays. The literals are split before the B because B is a hex digit and would be read as part of
// the escape.
TEST_F(BufferSink, PadsAreDroppedOnlyAtTheEnd) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"ABC\xB6\xB6\xB6", bytes({0}) + "ABC\r\n"},
      {"\xB6\xB6\xB6\xB6", bytes({0}) + "\r\n"},
      {"A\xB6" "B\xB6", bytes({0}) + "A\xB6" "B\r\n"},
      {"A  \xB6", bytes({0}) + "A  \r\n"},  // blanks stay: only pads go
  };
  for (const auto& c : cases) {
    buffer.clear();
    print(cellsOf(c.text));
    EXPECT_EQ(buffer, c.expected);
  }
}

TEST_F(BufferSink, AZeroCellEndsTheText) {
  // The explicit length 5 carries the zero and the letters behind it into the cells; without it
  // the string would already end at AB and the sink would have nothing to cut.
  print(cellsOf(std::string("AB\0CD", 5)));
  EXPECT_EQ(buffer, bytes({0}) + "AB\r\n");
}

TEST_F(BufferSink, AnUnderlinedWordGetsAMarksLine) {
  // 0xF0 is 0x70 plus the underline bit 0x80. The word starts at column 8, so the marks line has 8
  // blanks and five underscores, and it stops there although the text goes on. Its control byte is
  // '@' plus the level, here level 0.
  print(runs({{"one two ", 0x70}, {"three", 0xF0}, {" four", 0x70}}));
  EXPECT_EQ(buffer, bytes({0}) + "one two three four\r\n" + "@" + blanks(8) + "_____\r\n");
}

// The marks start at 25 + 3 = 28, and (28 - 21) / 5 = 1 gives level 2. That level stands for 26
// blanks, so 2 remain, and the control byte is '@' + 2 = 'B'. The text line is worked out
// separately: level 1 and 4 blanks.
TEST_F(BufferSink, TheMarksLineHasTheLevelOfItsOwnBlanks) {
  // The text has 25 leading blanks (level 1); the marks start at 28 (level 2).
  print(runs({{blanks(25) + "ab ", 0x10}, {"cd", 0x90}}));
  EXPECT_EQ(buffer, bytes({1}) + blanks(4) + "ab cd\r\n" + "B" + blanks(2) + "__\r\n");
}

TEST_F(BufferSink, UnderlinedPadsKeepTheirMarks) {
  // The section id line: underlined text padded to 72 with underlined pads.
  std::vector<TextAtr> cells = cellsOf("A-ZEQ012345++", 0x80);
  // The text fills 13 cells and the other 59 are pads that carry the underline bit. The text line
  // loses them, but the marks line is built from the attributes and keeps its full width of 72.
  cells.resize(72, TextAtr{0xB6, 0x80});
  print(cells);
  EXPECT_EQ(buffer, bytes({0}) + "A-ZEQ012345++\r\n" + "@" + std::string(72, '_') + "\r\n");
}

TEST_F(BufferSink, NoMarksLineWhenNoTextIsWritten) {
  // All ten cells are underlined, yet dropping the pads leaves an empty text, and that suppresses
  // the marks line as well.
  std::vector<TextAtr> cells(10, TextAtr{0xB6, 0x80});
  print(cells);
  EXPECT_EQ(buffer, bytes({0}) + "\r\n");
}

// The format record that opens every formatted section: 0x03, 43 values + 32, the
// language + 32, a zero. Becomes control byte 0, 45 bytes and CR LF: the 48 bytes the
// store drops.
TEST_F(BufferSink, TheFormatRecordBecomesTheFortyEightByteLine) {
  // Adding 32 turns a value of 0 into a blank, so it cannot be taken for the zero cell that ends
  // the text. For example 22 becomes 0x36 and 72 becomes 0x68. The last 14 values are zeros, which
  // is why the expected line has 14 blanks before the language byte.
  const int values[43] = {1, 1, 22, 0, 22, 27, 32, 37, 42, 47, 52, 57, 62, 67, 72, 72, 72, 72, 72, 72, 1, 1,
                          0, 1, 0,  1, 0,  3,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
  // Language 0 becomes a blank at the very end of the line. It has to survive, or the line would
  // be 47 bytes long instead of 48.
  for (int language : {0, 1}) {
    std::vector<TextAtr> cells{{0x03, 0x10}};
    for (int v : values) cells.push_back({static_cast<std::uint8_t>(v + 32), 0x10});
    cells.push_back({static_cast<std::uint8_t>(language + 32), 0x10});
    // The zero cell ends the text and is not written itself: 46 cells give 45 characters.
    cells.push_back({0, 0x10});
    ASSERT_EQ(cells.size(), 46u);

    buffer.clear();
    EXPECT_EQ(sink(0, cells, 0, 46, 1), 1);
    const std::string expected =
        bytes({0x00, 0x03, 0x21, 0x21, 0x36, 0x20, 0x36, 0x3B, 0x40, 0x45, 0x4A, 0x4F, 0x54, 0x59, 0x5E, 0x63,
               0x68, 0x68, 0x68, 0x68, 0x68, 0x68, 0x21, 0x21, 0x20, 0x21, 0x20, 0x21, 0x20, 0x23, 0x21}) +
        blanks(14) + (language == 0 ? " " : "!") + "\r\n";
    ASSERT_EQ(expected.size(), 48u);
    EXPECT_EQ(buffer, expected) << language;
  }
}

TEST_F(BufferSink, LinesAppendToTheCallersText) {
  buffer = "kept";
  for (int i = 0; i < 200; ++i) print(cellsOf(blanks(30) + std::string(40, static_cast<char>('a' + i % 26))));
  // 30 blanks give level 2 with 26 dropped, so a line takes 1 control byte, 4 blanks, 40 letters
  // and CR LF, 47 bytes in all. The last one has i = 199, and 199 % 26 = 17 is the letter 'r'.
  ASSERT_EQ(buffer.size(), 4 + 200 * (1 + 4 + 40 + 2));
  EXPECT_EQ(buffer.substr(0, 4), "kept");
  EXPECT_EQ(buffer.substr(buffer.size() - 47), bytes({2}) + blanks(4) + std::string(40, 'r') + "\r\n");
}

// The count is clipped to the cells behind the start: start 5 of 7 cells leaves 2, although 10 are
// asked for. A start beyond the end is no error either; it gives an empty line with its control
// byte.
TEST_F(BufferSink, StartAndCountChooseTheCells) {
  const auto cells = cellsOf("xxABCxx");
  EXPECT_EQ(sink(0, cells, 2, 3, 1), 1);
  EXPECT_EQ(sink(0, cells, 5, 10, 1), 1);  // cut to the cells there are
  EXPECT_EQ(sink(0, cells, 9, 1, 1), 1);
  EXPECT_EQ(buffer, bytes({0}) + "ABC\r\n" + bytes({0}) + "xx\r\n" + bytes({0}) + "\r\n");
}

// A missing buffer is not reported: the sink still answers 1, both before a buffer was ever set
// and after it was taken away again.
TEST(PrintBufferWithoutBuffer, WritesNothing) {
  SinkOutput output;
  zeq::PrintBuffer sink(output);
  const auto cells = cellsOf("text");
  EXPECT_EQ(sink(0, cells, 0, 4, 1), 1);
  std::string buffer;
  output.setBuffer(&buffer);
  output.setBuffer(nullptr);  // the parse reset
  EXPECT_EQ(sink(0, cells, 0, 4, 1), 1);
  EXPECT_TRUE(buffer.empty());
}

// Set-apart runs (attribute exactly 0x20 or 0x40 somewhere in the line) are written
// between braces and without a control byte. No element writes them; the cells are
// made by hand.
TEST_F(BufferSink, SetApartRunsMidText) {
  // A '}' goes in front of the set-apart run and a '{' behind it.
  print(runs({{"ab", 0x10}, {"CD", 0x20}, {"ef", 0x10}}));
  EXPECT_EQ(buffer, "ab}CD{ef\r\n");
}

// With last at 1 there is no following run to close the brace, so the '{' comes just before the
// line end.
TEST_F(BufferSink, SetApartRunsOnTheLastLineCloseThere) {
  print(runs({{"ab", 0x10}, {"CD", 0x40}}), 1);
  EXPECT_EQ(buffer, "ab}CD{\r\n");
}

// With last at 0 neither the '{' nor the line end is written, and SinkOutput remembers the open
// brace. The next ordinary line first pays that debt with '{' and CR LF, then writes its own
// control byte and text.
TEST_F(BufferSink, ABraceLeftOpenIsClosedByAnOrdinaryLine) {
  print(runs({{"ab", 0x10}, {"CD", 0x40}}), 0);
  EXPECT_EQ(buffer, "ab}CD");
  EXPECT_TRUE(output.braceHeld());
  print(cellsOf("xyz", 0x10), 1);
  EXPECT_EQ(buffer, "ab}CD{\r\n" + bytes({0}) + "xyz\r\n");
  EXPECT_FALSE(output.braceHeld());
}

TEST_F(BufferSink, ABraceLeftOpenContinuesIntoTheNextSetApartRun) {
  // The open brace carries over, so no second '}' appears before IJ. The '{' comes when the
  // ordinary run kl follows.
  print(runs({{"ab", 0x10}, {"CD", 0x20}}), 0);
  // The ordinary run is held and written after the line end in front of the next run.
  print(runs({{"gh", 0x10}, {"IJ", 0x20}, {"kl", 0x10}}), 1);
  EXPECT_EQ(buffer, "ab}CD\r\nghIJ{kl\r\n");
}

// The choice has two steps. A line enters the brace branch if some attribute, without the
// underline bit, equals 0x20 or 0x40: 0xA0 & 0x7F = 0x20 does, 0x60 does not. Inside the branch a
// single bit is enough, so 0x30 is set apart there although it could not have started it.
TEST_F(BufferSink, WhichAttributesStartTheBraceBranch) {
  struct Case {
    std::vector<TextAtr> cells;
    std::string expected;
  };
  const Case cases[] = {
      // 0xA0 is 0x20 once the underline bit is taken off; no marks line is written there.
      {runs({{"ab", 0x10}, {"CD", 0xA0}}), "ab}CD{\r\n"},
      // Bits alone do not: 0x60 and 0x30 are ordinary lines.
      {runs({{"ab", 0x10}, {"CD", 0x60}, {"e", 0x30}}), bytes({0}) + "abCDe\r\n"},
      // Once in the branch, any run with bit 0x20 or 0x40 is set apart.
      {runs({{"ab", 0x20}, {"CD", 0x10}, {"ef", 0x30}}), "}ab{CD}ef{\r\n"},
      // Pads go before the test: set-apart pads at the end do not count.
      {runs({{"ab", 0x10}, {"\xB6\xB6", 0x20}}), bytes({0}) + "ab\r\n"},
  };
  for (const auto& c : cases) {
    buffer.clear();
    // The brace state lives in the shared output, so it is reset with the buffer to keep the cases
    // independent.
    output.resetBraceState();
    print(c.cells, 1);
    EXPECT_EQ(buffer, c.expected);
  }
}

// After the reset the open brace is neither closed nor followed by a line end, so the next line's
// control byte comes directly behind CD.
TEST_F(BufferSink, ResetBraceStateForgetsAHeldBrace) {
  print(runs({{"ab", 0x10}, {"CD", 0x40}}), 0);
  output.resetBraceState();
  print(cellsOf("xyz", 0x10), 1);
  EXPECT_EQ(buffer, "ab}CD" + bytes({0}) + "xyz\r\n");
}

// The file sink forms lines as the buffer sink does but ends them with a bare line feed. The marks
// start at 25 + 4 = 29, which gives level 2 and 29 - 26 = 3 blanks. The attached buffer stays
// empty throughout: without an open file the output is dropped, not sent there instead.
TEST(PrintTrFileTest, WritesLinePairsWithLineFeedsWhileTheFileIsOpen) {
  ScratchDir dir;
  SinkOutput output;
  std::string buffer;
  output.setBuffer(&buffer);
  zeq::PrintTrFile sink(output);
  const auto cells = runs({{blanks(25) + "one ", 0x10}, {"two", 0x90}});
  EXPECT_EQ(sink(0, cells, 0, static_cast<int>(cells.size()), 1), 1);  // no file: nothing
  EXPECT_TRUE(buffer.empty());

  const std::string path = dir / "out.mas";
  ASSERT_EQ(output.openOutputFile(path), 0);
  // An ordinary line gets its line end even with last at 0; the flag matters to the brace branch.
  EXPECT_EQ(sink(0, cells, 0, static_cast<int>(cells.size()), 0), 1);
  EXPECT_EQ(sink(0, runs({{"ab", 0x10}, {"CD", 0x40}, {"e", 0x10}}), 0, 5, 1), 1);
  EXPECT_EQ(output.closeOutputFile(), 0);
  EXPECT_FALSE(output.hasOutputFile());
  EXPECT_EQ(readFile(path), bytes({1}) + blanks(4) + "one two\n" + "B" + blanks(3) + "___\n" + "ab}CD{e\n");
  EXPECT_TRUE(buffer.empty());

  // The parent folder is not created. The open fails with -48 and leaves no file attached.
  EXPECT_EQ(output.openOutputFile(dir / "missing/out.mas"), -48);
  EXPECT_FALSE(output.hasOutputFile());
}

TEST(PrintCoutTest, TracesTheTextWithPadsAndMarksAsBlanks) {
  zeq::trace::Capture capture;
  zeq::PrintCout sink;
  // In the trace the pad 0xB6 and the byte 0xFA become blanks, the underscore becomes a hyphen and
  // trailing pads vanish. Text is indented by three blanks behind the prefix, while a call with no
  // cells still gives a line, holding the prefix alone.
  const auto cells = cellsOf("A\xB6" "B_C\xFA" "D\xB6\xB6");
  EXPECT_EQ(sink(0, cells, 0, static_cast<int>(cells.size()), 1), 1);
  EXPECT_EQ(sink(0, cells, 0, 0, 1), 1);
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0], "model:    A B-C D");
  EXPECT_EQ(capture.lines()[1], "model: ");
}

TEST(PrintBothTest, TracesAndWritesTheFile) {
  ScratchDir dir;
  zeq::trace::Capture capture;
  SinkOutput output;
  zeq::PrintBoth sink(output);
  ASSERT_EQ(output.openOutputFile(dir / "both.mas"), 0);
  EXPECT_EQ(sink(0, cellsOf("Line"), 0, 4, 1), 1);
  EXPECT_EQ(output.closeOutputFile(), 0);
  EXPECT_EQ(readFile(dir / "both.mas"), bytes({0}) + "Line\n");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_THAT(capture.lines()[0], HasSubstr("   Line"));
}

TEST(PrintHierTest, WritesTheCharactersToTheDumpWhileOneIsOpen) {
  SinkOutput output;
  zeq::PrintHier sink(output);
  // The length of 10 takes in the zero and one x behind it. The dump stops at the zero but keeps
  // leading blanks and the bytes 0xB6 and 0xFE, and it adds a line feed without a control byte.
  const auto cells = cellsOf(std::string("  sect\xB6\xFE\0xx", 10));
  EXPECT_EQ(sink(0, cells, 0, 10, 1), 1);  // no dump: nothing, no failure
  std::vector<std::string> dump;
  output.setDumpWriter([&](std::string_view line) { dump.emplace_back(line); });
  EXPECT_EQ(sink(0, cells, 0, 10, 1), 1);
  EXPECT_EQ(sink(0, cells, 2, 2, 1), 1);
  EXPECT_EQ(dump, (std::vector<std::string>{"  sect\xB6\xFE\n", "se\n"}));
}

// From 'n' up, the first argument asks a sink whether it is the one with that letter. The expected
// letter is 'o' plus the index, so the order of the push_backs is part of the test: index 0
// answers to 'o', index 3 to 'r' and index 8 to 'w'. A sink put in the middle would shift those
// behind it.
TEST(SinkIdentity, EachSinkAnswersOnlyToItsOwnLetter) {
  SinkOutput output;
  std::vector<std::unique_ptr<zeq::PrintCallback>> sinks;
  sinks.push_back(std::make_unique<zeq::PrintNULL>());
  sinks.push_back(std::make_unique<zeq::PrintCout>());
  sinks.push_back(std::make_unique<zeq::PrintTrFile>(output));
  sinks.push_back(std::make_unique<zeq::PrintBuffer>(output));
  sinks.push_back(std::make_unique<zeq::PrintBoth>(output));
  sinks.push_back(std::make_unique<zeq::PrintHier>(output));
  sinks.push_back(std::make_unique<zeq::PrintExport>());
  sinks.push_back(std::make_unique<zeq::PrintSearch4Text>());
  sinks.push_back(std::make_unique<zeq::PrintWordDump>());
  const auto cells = cellsOf("x");
  for (std::size_t i = 0; i < sinks.size(); ++i) {
    const int own = 'o' + static_cast<int>(i);
    for (int letter = 'n'; letter <= 'z'; ++letter)
      EXPECT_EQ((*sinks[i])(letter, cells, 0, 1, 1), letter == own ? 1 : 0)
          << static_cast<char>(own) << " asked " << static_cast<char>(letter);
    // Anything below 'n' is a print request, answered 1.
    for (int kind : {0, 3, 13, int{'m'}}) EXPECT_EQ((*sinks[i])(kind, cells, 0, 1, 1), 1);
  }
  zeq::PrintNULL null;
  zeq::PrintBuffer buffer(output);
  EXPECT_EQ(buffer('r', cells, 0, 1, 1), 1);
  EXPECT_EQ(null('r', cells, 0, 1, 1), 0);
}

// The labels fill a fixed column between brackets, so shorter ones are padded. An unknown kind
// gives ten blanks, which keeps the record aligned, and an unknown language gives XXX.
TEST(LineKinds, LabelsAreTenCharacters) {
  for (const auto label : zeq::kLineKindLabels) EXPECT_EQ(label.size(), 10u) << label;
  EXPECT_EQ(zeq::lineKindLabel(5), "SPEC NOTE ");
  EXPECT_EQ(zeq::lineKindLabel(13), "TBL ENTRY ");
  EXPECT_EQ(zeq::lineKindLabel(99), "          ");
  EXPECT_EQ(zeq::languageSuffix(0), "ENG");
  EXPECT_EQ(zeq::languageSuffix(1), "FRN");
  EXPECT_EQ(zeq::languageSuffix(2), "XXX");
}

LineInfo kindOf(zeq::LineKind kind) {
  LineInfo info;
  info.kind = static_cast<std::int32_t>(kind);
  return info;
}

// A record opens with the label in brackets and a second field of 12 characters: the bracketed
// number for a paragraph, the row and column for a table entry, blanks for the title and for kind
// 0. A call with a null info continues the started line, and last at 1 ends it.
TEST(WordApiLines, RecordsOfASection) {
  SinkOutput output;
  std::string buffer;
  output.setBuffer(&buffer);
  zeq::WordApiLineSink sink(output);
  const LineInfo title = kindOf(zeq::LineKind::HeaderTitle);
  const LineInfo para = kindOf(zeq::LineKind::Para);
  const LineInfo none = kindOf(zeq::LineKind::None);

  EXPECT_EQ(sink.line(&title, "Cast-in-Place Concrete", 1), 1);
  // A paragraph: its number as a 10-character field, then the text in pieces.
  sink.line(&para, "1.10", 0);
  // The first text of a paragraph went into the number field; from here on the pieces are joined
  // as they come.
  sink.line(nullptr, "Submit ", 0);
  sink.line(&none, "samples.", 0);  // kind 0 inside a started line opens no record
  sink.line(nullptr, std::nullopt, 1);
  // Numbers longer than the field are cut.
  sink.line(&para, "1.2345678901", 0);
  sink.line(nullptr, std::nullopt, 1);
  // Table entries of the head and the body.
  const LineInfo head = LineInfo::tableEntry(false, 0, 1);
  // Row and column are set to two places each, so body row 12 and column 3 give BODY 12: 3, ten
  // characters like a paragraph number.
  const LineInfo body = LineInfo::tableEntry(true, 12, 3);
  sink.line(&head, "Type", 1);
  sink.line(&body, "A", 1);
  // Kind 0 at the start of a line still opens a record.
  sink.line(&none, std::nullopt, 1);
  // An end with nothing started writes no line end.
  sink.line(nullptr, std::nullopt, 1);
  sink.line(nullptr, "", 1);

  EXPECT_EQ(buffer,
            "[HDR TITLE ]            Cast-in-Place Concrete\r\n"
            "[PARA      ][1.10      ]Submit samples.\r\n"
            "[PARA      ][1.23456789]\r\n"
            "[TBL ENTRY ][HEAD  0: 1]Type\r\n"
            "[TBL ENTRY ][BODY 12: 3]A\r\n"
            "[          ]            \r\n");
}

TEST(WordApiLines, TheSearchTwinWritesTheSameRecords) {
  SinkOutput output;
  std::string buffer;
  output.setBuffer(&buffer);
  zeq::SearchLineSink sink(output);
  const LineInfo para = kindOf(zeq::LineKind::SubPara);
  // A SubPara has no number field: its first text goes behind the blank field, unlike that of a
  // Para.
  sink.line(&para, "text with flame", 1);
  EXPECT_EQ(buffer, "[SUBPARA   ]            text with flame\r\n");
}

// The Word dump in the private temporary folder, shown through a recording shell.
class RecordingShell final : public zeq::shell::Shell {
 public:
  struct Execute {
    std::string verb, file, parameters, folder, contentAtCall;
  };
  zeq::shell::RunResult run(const std::string&, const std::vector<std::string>&, bool, const std::string&) override {
    ++runs;
    return {};
  }
  int execute(const std::string& verb, const std::string& file, const std::string& parameters,
              const std::string& folder) override {
    // The file is read at the moment of the call, which shows whether the dump was complete before
    // the viewer was asked to open it.
    executes.push_back({verb, file, parameters, folder, readFile(file)});
    return executeResult;
  }
  std::vector<Execute> executes;
  int runs = 0;
  // The tests take 33 as started and 31 as failed. This matches the Win32 ShellExecute convention,
  // where a result above 32 means success.
  int executeResult = 33;
};

class WordDump : public ::testing::Test {
 protected:
  // The variables have to point at the scratch directory before the private folder is looked up,
  // because dumpPath is built from the answer.
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    ::setenv("TMPDIR", dir.path().c_str(), 1);
    zeq::shell::setCurrentShell(&shell);
    ASSERT_EQ(zeq::files::privateTempFolder(folder), 0);
    dumpPath = folder + "/APIWord.txt";
  }
  // The shell is a member of this fixture, so the global pointer must be cleared before the
  // fixture is destroyed.
  void TearDown() override { zeq::shell::setCurrentShell(nullptr); }

  // Writes one record in two calls, the number first and then the text with the line end. The base
  // class parameter lets other line sinks be passed too.
  void writeSection(zeq::ExportLineSink& line) {
    const LineInfo para = kindOf(zeq::LineKind::Para);
    line.line(&para, "1.1", 0);
    line.line(nullptr, "Text", 1);
  }

  ScratchDir dir;
  EnvGuard env{"XDG_RUNTIME_DIR", "TMPDIR"};
  RecordingShell shell;
  std::string folder;
  std::string dumpPath;
  SinkOutput output;
  zeq::WordApiLineSink sink{output};
};

TEST_F(WordDump, IsWrittenToThePrivateFolderAndShown) {
  {
    // The inner block closes the stream before the dump is opened. The old text is longer than the
    // new record, so a file that was not truncated would show its tail.
    std::ofstream old(dumpPath, std::ios::binary);
    old << "an older, longer dump that must not survive\n";
  }
  ASSERT_EQ(zeq::openWordDump(sink), 0);
  writeSection(sink);
  EXPECT_EQ(zeq::closeWordDump(sink), 0);

  ASSERT_EQ(shell.executes.size(), 1u);
  EXPECT_EQ(shell.executes[0].verb, "open");
  EXPECT_EQ(shell.executes[0].file, dumpPath);
  EXPECT_EQ(shell.executes[0].parameters, "");
  EXPECT_EQ(shell.executes[0].contentAtCall, "[PARA      ][1.1       ]Text\n");
  EXPECT_EQ(shell.runs, 0);  // never a command processor
  // The viewer reads at its own pace: the file stays, private.
  EXPECT_EQ(readFile(dumpPath), "[PARA      ][1.1       ]Text\n");
  EXPECT_EQ(modeOf(dumpPath), 0600u);
  EXPECT_FALSE(output.hasOutputFile());
}

TEST_F(WordDump, ThatCannotBeCreatedWritesNothingAndIsTracedOnce) {
  // A directory under the dump's name makes the creation fail. Until the close, the records are
  // dropped and do not fall back to the attached buffer; the close repeats the -48, and the
  // failure is traced once for both sections.
  ASSERT_EQ(::mkdir(dumpPath.c_str(), 0700), 0);
  std::string buffer;
  output.setBuffer(&buffer);
  zeq::trace::Capture capture;
  EXPECT_EQ(zeq::openWordDump(sink), -48);
  writeSection(sink);
  writeSection(sink);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(zeq::closeWordDump(sink), -48);
  EXPECT_TRUE(shell.executes.empty());
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_THAT(capture.lines()[0], HasSubstr("APIWord.txt"));

  // Once closed, the buffer road works again.
  writeSection(sink);
  EXPECT_EQ(buffer, "[PARA      ][1.1       ]Text\r\n");
}

TEST_F(WordDump, ALinkInItsPlaceIsNotFollowed) {
  const std::string target = dir / "elsewhere.txt";
  {
    std::ofstream keep(target, std::ios::binary);
    keep << "keep";
  }
  // The link points to a file that could be opened, so the -48 comes from the link itself and not
  // from a missing target. The target's unchanged text shows that nothing was written through it.
  ASSERT_EQ(::symlink(target.c_str(), dumpPath.c_str()), 0);
  EXPECT_EQ(zeq::openWordDump(sink), -48);
  writeSection(sink);
  EXPECT_EQ(zeq::closeWordDump(sink), -48);
  EXPECT_EQ(readFile(target), "keep");
  EXPECT_TRUE(shell.executes.empty());
}

TEST_F(WordDump, AViewerThatDoesNotStartIsReported) {
  // Opening and writing succeed here. The failure first appears in the close, which returns -48
  // and traces the shell's result after a single attempt.
  shell.executeResult = 31;
  zeq::trace::Capture capture;
  ASSERT_EQ(zeq::openWordDump(sink), 0);
  writeSection(sink);
  EXPECT_EQ(zeq::closeWordDump(sink), -48);
  EXPECT_EQ(shell.executes.size(), 1u);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_THAT(capture.lines()[0], HasSubstr("rc=31"));
}

TEST_F(WordDump, OtherLineSinksOpenNothing) {
  zeq::SearchLineSink search(output);
  EXPECT_EQ(zeq::openWordDump(search), 0);
  EXPECT_FALSE(output.hasOutputFile());
  EXPECT_EQ(zeq::closeWordDump(search), 0);
  EXPECT_TRUE(shell.executes.empty());
  // lstat looks at the name itself, so its failure shows that not even a link was left in the
  // dump's place.
  struct stat st{};
  EXPECT_NE(::lstat(dumpPath.c_str(), &st), 0);
}

// The first argument of event() is its kind: 1 starts an element, 2 ends it, 3 is text. The
// helpers also check the answer 1, which comes back even for events that write nothing.
class EventSink : public ::testing::Test {
 protected:
  void SetUp() override { output.setBuffer(&buffer); }
  void start(int id, std::optional<std::string_view> name = std::nullopt,
             std::optional<std::string_view> value = std::nullopt) {
    EXPECT_EQ(events.event(1, id, name, value), 1);
  }
  void end(int id) { EXPECT_EQ(events.event(2, id, std::nullopt, std::nullopt), 1); }
  void text(int id, std::string_view t) { EXPECT_EQ(events.event(3, id, t, std::nullopt), 1); }

  SinkOutput output;
  std::string buffer;
  zeq::ExportEventWriter events{output};
};

// A name with a value becomes an attribute, and a name alone is written bare into the tag. The
// byte 0xB7 in a text becomes a blank. Kind 7 writes nothing, and the end of 25 is written without
// a start, so the writer does not pair starts with ends.
TEST_F(EventSink, ASectionAsEvents) {
  start(31);
  start(32);
  text(0, "2006-01-15");
  end(32);
  start(38, "id", "p1");
  text(38, "See\xB7section ");
  start(49, "RID", "033000");  // inline: no line end before it
  text(49, "03 30 00");
  end(49);
  start(52);  // PARENTrf: ignored altogether
  text(52, "(parent)");
  end(52);
  start(61);  // empty: its end is implied
  end(61);
  end(38);
  start(63, "figure.gif");  // a text without a value
  end(63);
  events.event(0, 0, std::nullopt, std::nullopt);  // a break writes nothing
  events.event(7, 38, "x", "y");
  end(31);
  end(25);
  EXPECT_EQ(buffer,
            "\r\n<sectcon>"
            "\r\n<APRVLDT>2006-01-15</APRVLDT>"
            "\r\n<para id=\"p1\">See section <sectref RID=\"033000\">03 30 00</sectref><empty>"
            "\r\n</para>"
            "\r\n<graphic figure.gif>"
            "\r\n</sectcon>"
            "\r\n</sect>");
}

// The names keep their mixed case from the table. A start normally begins on a new line; the
// inline elements, such as 49 and 57, continue the current one, and 52 gives nothing.
TEST_F(EventSink, NamesAndInlineIds) {
  struct Case {
    int id;
    std::string expected;  // what a start event writes
  };
  // clang-format off
  const Case cases[] = {
      {32, "\r\n<APRVLDT>"},  {35, "\r\n<execution>"}, {39, "\r\n<SubPara>"}, {40, "\r\n<SpecNote>"},
      {43, "\r\n<snsupport>"}, {11, "\r\n<zeqdesc>"},  {78, "\r\n<var>"},     {163, "\r\n<tol.unit>"},
      {48, "\r\n<figure>"},   {49, "<sectref>"},      {50, "<termref>"},    {51, "<standref>"},
      {52, ""},               {53, "\r\n<term>"},      {56, "\r\n<fr>"},      {57, "<sup>"},
      {60, "<action>"},       {62, "<options>"},      {63, "\r\n<graphic>"},
  };
  // clang-format on
  for (const auto& c : cases) {
    buffer.clear();
    start(c.id);
    EXPECT_EQ(buffer, c.expected) << c.id;
  }
}

TEST_F(EventSink, EndsOfEmptyElementsAreSuppressed) {
  // Names compared upper-cased on their first 8 characters with the empty-element list.
  for (int id : {1, 2, 7, 18, 21, 24, 45, 61, 63, 67, 73}) {
    buffer.clear();
    end(id);
    EXPECT_EQ(buffer, "") << id;
  }
  for (int id : {22, 38, 64, 65}) {
    buffer.clear();
    end(id);
    EXPECT_THAT(buffer, HasSubstr("</")) << id;
  }
}

// The ids run from 0 to 168, and 169 cells of 8 characters make 1352. Shorter names are padded
// with blanks, and an id outside the range gives an empty view. Ids 74 and 141 differ only in
// case.
TEST(TagNames, CellsByTagId) {
  EXPECT_EQ(zeq::kTagNameTable.size(), 1352u);
  EXPECT_EQ(zeq::kEmptyElementList.size(), 96u);
  EXPECT_EQ(zeq::tagNameCell(0), "zeq     ");
  EXPECT_EQ(zeq::tagNameCell(38), "para    ");
  EXPECT_EQ(zeq::tagNameCell(74), "nu      ");
  EXPECT_EQ(zeq::tagNameCell(141), "NU      ");
  EXPECT_EQ(zeq::tagNameCell(164), "TOL.BASE");
  EXPECT_EQ(zeq::tagNameCell(168), "DEL     ");
  EXPECT_EQ(zeq::tagNameCell(-1), "");
  EXPECT_EQ(zeq::tagNameCell(169), "");
}

// A byte matches when it has every bit of the mask: 0x90 & 0x81 is 0x80, so it fails, while 0x91
// passes. The scan ends at a zero byte, which hides the 0x80 behind it. With mask 0 the result is
// the position of that zero, or the length if there is none.
TEST(OutputHelpers, FindMaskedByte) {
  EXPECT_EQ(zeq::findMaskedByte("ab\x90" "c", 0x80), 2u);
  EXPECT_EQ(zeq::findMaskedByte("ab\x90" "c", 0x81), std::string_view::npos);
  EXPECT_EQ(zeq::findMaskedByte("ab\x91", 0x81), 2u);
  EXPECT_EQ(zeq::findMaskedByte("abc", 0), 3u);
  EXPECT_EQ(zeq::findMaskedByte(std::string_view("a\0\x80", 3), 0x80), std::string_view::npos);
  EXPECT_EQ(zeq::findMaskedByte(std::string_view("a\0\x80", 3), 0), 1u);
}

TEST(OutputHelpers, ElementClassNameIsCutAt24) {
  struct Named final : zeq::ClassNamed {
    std::string name;
    std::string_view className() const override { return name; }
  };
  Named shortName;
  shortName.name = "SectCon";
  Named longName;
  longName.name = "AVeryLongElementClassNameIndeed";
  EXPECT_EQ(zeq::elementClassName(shortName), "SectCon");
  EXPECT_EQ(zeq::elementClassName(longName), "AVeryLongElementClassNam");
  // The copy goes by the view's length and not by a terminator, so the embedded zero and the b
  // behind it are kept.
  EXPECT_EQ(zeq::copyForOutput(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
