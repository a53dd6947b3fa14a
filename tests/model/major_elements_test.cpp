// The section processor: the header fields it fills, its progress lines and its events.

#include "model/major_elements.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/scripted_tag_source.hpp"

namespace zeq {
namespace {

using testing_support::E;
using testing_support::modelLines;
using testing_support::RecordingEvents;
using testing_support::RecordingPrint;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the section processor over a small scripted section and checks what it leaves behind. A
// SectionHead says which parts the script has; an unset field writes no tag at all, which differs
// from empty text. sectionScript turns it into tokens that stop just after the start tag of the
// body, and process hands those to processSection and gathers the filled header, the progress
// lines and the id of the tag read next. The capture has to be open before processSection runs,
// because model trace lines are dropped while tracing is closed.
struct SectionHead {
  int tagId = 25;
  std::optional<std::string> id;
  std::optional<std::string> number;
  std::optional<std::string> english;
  std::optional<std::string> french;
};

// The section's start tag, its header and the start of its body.
std::vector<Token> sectionScript(const SectionHead& head) {
  std::vector<Token> script;
  std::vector<std::pair<std::string, std::string>> attrs;
  if (head.id) attrs.emplace_back("ID", *head.id);
  script.push_back(S(head.tagId, "", attrs));
  script.push_back(S(30));
  if (head.number) {
    script.push_back(S(36));
    script.push_back(E(36, *head.number));
  }
  // One title element covers both languages, so a French title alone still gives a 37 element,
  // with just a 56 inside.
  if (head.english || head.french) {
    script.push_back(S(37));
    if (head.english) {
      script.push_back(S(55));
      script.push_back(E(55, *head.english));
    }
    if (head.french) {
      script.push_back(S(56));
      script.push_back(E(56, *head.french));
    }
    script.push_back(E(37));
  }
  script.push_back(E(30));
  // Left unread by the header processing; process reads it afterwards to show where the processor
  // stopped.
  script.push_back(S(31));
  return script;
}

struct Result {
  SGMLSectionHeader header;
  std::vector<std::string> trace;
  int next = -1;  // the tag id the caller reads next
};

Result process(const SectionHead& head, int language = 0) {
  ScriptedTagSource source(sectionScript(head));
  Result result;
  // An old number in the header must not survive: a section without number text and without an S
  // id ends with an empty one.
  result.header.number = "stale";
  trace::Capture capture;
  // processSection expects the section's start tag to be read already and takes its id as an
  // argument.
  const int id = source.takeStart();
  RecordingPrint sink;
  EXPECT_EQ(processSection(source, id, 1, false, result.header, language, sink, nullptr), 0);
  result.trace = modelLines(capture);
  bool start = false;
  // nextTag returns 0 at the end of the script; -1 then stands for no tag left.
  if (source.nextTag(start, result.next) == 0) result.next = -1;
  return result;
}

struct NumberCase {
  std::string numberText;
  std::string expected;
};

class SectionNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SectionNumberTest, TrimmedOnlyWhileLongerThanFive) {
  const NumberCase& c = GetParam();
  const Result r = process({25, "X1", c.numberText, std::nullopt, std::nullopt});
  EXPECT_EQ(r.header.number, c.expected);
}

// Trailing blanks go before leading ones, one at a time: "  12  " has six characters and loses a
// single trailing blank, while "    123" has seven, no trailing blank, and loses two leading ones.
// "12   " is already five long and stays.
INSTANTIATE_TEST_SUITE_P(Cases, SectionNumberTest,
                         ::testing::Values(NumberCase{"  01 10 00  ", "01 10 00"},
                                           NumberCase{"  12  ", "  12 "},  // stops at five characters
                                           NumberCase{"    123", "  123"}, NumberCase{"12   ", "12   "},
                                           NumberCase{"1", "1"}));

TEST(ProcessSectionTest, FieldsAndProgressLineWithTitles) {
  const Result r = process({25, "S033000", "03 30 00", "Forming", "Coffrages"});
  EXPECT_EQ(r.header.number, "03 30 00");
  EXPECT_EQ(r.header.id, "S033000");
  EXPECT_EQ(r.header.englishTitle, "Forming");
  EXPECT_EQ(r.header.frenchTitle, "Coffrages");
  EXPECT_THAT(r.trace, ElementsAre("Process section 'S033000', number 03 30 00, 'Forming'..."));
  EXPECT_EQ(r.next, 31);  // the body is the caller's

  const Result fr = process({25, "S033000", "03 30 00", "Forming", "Coffrages"}, 1);
  EXPECT_THAT(fr.trace, ElementsAre("Process section 'S033000', number 03 30 00, 'Coffrages'..."));
}

TEST(ProcessSectionTest, LevelIndentsTheProgressLine) {
  // The indent grows by four blanks per tag id from 25: none for 25, 4 for 26, 8 for 27 and 12 for
  // 28. The number part is left out when the section has none.
  const Result l3 = process({27, "A", "1", std::nullopt, std::nullopt});
  EXPECT_THAT(l3.trace, ElementsAre("        Process section 'A', number 1..."));
  const Result l4 = process({28, "B", std::nullopt, std::nullopt, std::nullopt});
  EXPECT_THAT(l4.trace, ElementsAre("            Process section 'B'..."));
  const Result l2 = process({26, "C", std::nullopt, std::nullopt, std::nullopt});
  EXPECT_THAT(l2.trace, ElementsAre("    Process section 'C'..."));
}

TEST(ProcessSectionTest, FrenchTitleOnlyWithAnEnglishOne) {
  const Result r = process({25, "X", "1", std::nullopt, "Titre"});
  EXPECT_EQ(r.header.englishTitle, "");
  EXPECT_EQ(r.header.frenchTitle, "");
  EXPECT_THAT(r.trace, ElementsAre("Process section 'X', number 1..."));
}

TEST(ProcessSectionTest, IdIsCutToElevenCharacters) {
  const Result r = process({25, "ABCDEFGHIJKLMNOP", "1", std::nullopt, std::nullopt});
  EXPECT_EQ(r.header.id, "ABCDEFGHIJK");
  // The cut applies to the header field; the progress line still shows the full sixteen
  // characters.
  EXPECT_THAT(r.trace, ElementsAre("Process section 'ABCDEFGHIJKLMNOP', number 1..."));
}

TEST(ProcessSectionTest, NumberFromAnSIdWhenThereIsNoNumberText) {
  const Result r = process({25, "S012345", std::nullopt, "Title", std::nullopt});
  EXPECT_EQ(r.header.number, "012345");
  // On this path the digits after the S become the number, while the id and the title stay empty
  // although the script has both.
  EXPECT_EQ(r.header.id, "");
  EXPECT_EQ(r.header.englishTitle, "");
  EXPECT_THAT(r.trace, ElementsAre("Process section 'S012345'..."));

  // Any other id leaves the number empty, also over the previous section's.
  EXPECT_EQ(process({25, "X012345", std::nullopt, std::nullopt, std::nullopt}).header.number, "");
  EXPECT_EQ(process({25, std::nullopt, std::nullopt, std::nullopt, std::nullopt}).header.number, "");
}

TEST(ProcessSectionTest, LongNumbersAreCutToFourteenCharacters) {
  const Result r = process({25, "X", "12 34 56 78 90 12", std::nullopt, std::nullopt});
  EXPECT_EQ(r.header.number, "12 34 56 78 90");
  // The 17-character number gives a warning line first; the progress line after it already shows
  // the cut number.
  ASSERT_EQ(r.trace.size(), 2u);
  EXPECT_THAT(r.trace[0], HasSubstr("longer than 14"));
  EXPECT_EQ(r.trace[1], "Process section 'X', number 12 34 56 78 90...");

  // An 11-character number fits whole.
  EXPECT_EQ(process({25, "X", "01 10 00.01", std::nullopt, std::nullopt}).header.number, "01 10 00.01");
  // So does the number taken from an id, up to the same length.
  EXPECT_EQ(process({25, "S123456789012345", std::nullopt, std::nullopt, std::nullopt}).header.number,
            "12345678901234");
}

TEST(ProcessSectionTest, LongTitlesAreCutToTheField) {
  const std::string longTitle(300, 'T');
  const Result r = process({25, "X", "1", longTitle, std::nullopt});
  EXPECT_EQ(r.header.englishTitle, std::string(240, 'T'));
}

TEST(ProcessSectionTest, EventsOnlyForTheExportSink) {
  for (const int letter : {sink_letter::kExport, sink_letter::kBuffer}) {
    ScriptedTagSource source(sectionScript({25, "S1", "1", "E", "F"}));
    SGMLSectionHeader header;
    RecordingPrint sink(letter);
    RecordingEvents events;
    const int id = source.takeStart();
    processSection(source, id, 1, false, header, 0, sink, &events);
    if (letter == sink_letter::kExport) {
      // The list ends at the header's end tag, since the body is not read here. Text events carry
      // 0 as their id.
      EXPECT_THAT(events.events, ElementsAre("1 25 [ID] =S1", "1 30", "1 36", "3 0 [1]", "2 36", "1 37", "1 55",
                                             "3 0 [E]", "2 55", "1 56", "3 0 [F]", "2 56", "2 37", "2 30"));
    } else {
      EXPECT_THAT(events.events, IsEmpty());
    }
    EXPECT_TRUE(sink.lines.empty());
  }
}

}  // namespace
}  // namespace zeq
