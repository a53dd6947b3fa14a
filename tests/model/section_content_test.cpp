// The section content element: its header lines, statistics, outputs by sink and events.

#include "model/section_content.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/inline_elements.hpp"
#include "model/line_layout.hpp"
#include "model/sgml_parser.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/model_builder.hpp"

namespace zeq {
namespace {

using testing_support::buildElement;
using testing_support::E;
using testing_support::modelLines;
using testing_support::RecordingEvents;
using testing_support::RecordingPrint;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kSectCon = 31;
const std::string kPad = "\xB6";

struct Built {
  // The source is initialised first because the content is built from it in the body. As the
  // content is the later member, it is also destroyed before the source.
  explicit Built(std::vector<Token> inner, int language = 0, int sectionId = 25) : source(wrap(std::move(inner))) {
    content = buildElement<SectCon>(source, sectionId, language);
  }
  // Encloses the tokens in the section content element, so Built({}) still gives a valid element
  // without children.
  static std::vector<Token> wrap(std::vector<Token> inner) {
    inner.insert(inner.begin(), S(kSectCon));
    inner.push_back(E(kSectCon));
    return inner;
  }
  ScriptedTagSource source;
  std::unique_ptr<SectCon> content;
};

// The three header lines (after the format record and the id line) as handed over.
std::vector<std::string> headerLines(SectCon& content, std::string_view number, std::string_view title,
                                     std::string_view date, bool approval, int language = 0) {
  // Goes through writeTitleHeader alone, so index 0 of the result is the first header line and no
  // format record or id line has to be skipped.
  RecordingPrint print;
  content.writeTitleHeader(language, number, title, date, approval, print);
  return print.lines;
}

std::string at(const std::string& line, int column) {
  // Columns count from 1, so column 57 starts at offset 56. A column beyond the end gives an empty
  // string, where substr could throw; a short line then fails its comparison instead of aborting
  // the test.
  return column <= static_cast<int>(line.size()) ? line.substr(static_cast<std::size_t>(column - 1)) : "";
}

TEST(SectionHeaderTest, NumberEndsTheFirstLine) {
  struct Case {
    std::string number;
    int sectionColumn;
    std::string tail;  // from the "Section" column to the line's end
    bool cutNote;
  };
  // The right-hand block shifts left as the number grows, to end within 72 columns: "Section 03 30
  // 00.01" has 19 characters and runs from column 54 to 72. Six digits are spaced in pairs, five
  // are left as they are. The last number has 15 characters, so it is cut to 14 and noted.
  const Case cases[] = {
      {"03300", 57, "Section   03300", false},
      {"033000", 57, "Section 03 30 00", false},
      {"03 30 00.01", 54, "Section 03 30 00.01", false},
      {"03 30 00.01.02", 51, "Section 03 30 00.01.02", false},
      {"03 30 00.01.023", 51, "Section 03 30 00.01.02", true},
  };
  for (const Case& c : cases) {
    Built built({});
    // The capture has to exist before the header is written, otherwise the note about a cut number
    // would be missed.
    trace::Capture capture;
    const auto lines = headerLines(*built.content, c.number, "Title", "", false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(at(lines[0], c.sectionColumn), c.tail) << c.number;
    EXPECT_LE(lines[0].size(), 72u) << c.number;
    EXPECT_EQ(at(lines[1], c.sectionColumn), "Page  1") << c.number;
    // The title column moves with the right-hand block.
    EXPECT_EQ(lines[0].substr(static_cast<std::size_t>(c.sectionColumn - 57 + 26), 5), "Title") << c.number;
    // Searches all captured messages, because the test cares whether the note appeared and not
    // about its position or full wording.
    bool noted = false;
    for (const std::string& l : modelLines(capture))
      noted = noted || l.find("does not fit in the header") != std::string::npos;
    EXPECT_EQ(noted, c.cutNote) << c.number;
  }
}

TEST(SectionHeaderTest, FamilyTitleAndTitlePieces) {
  Built built({});
  trace::Capture capture;
  const auto lines =
      headerLines(*built.content, "03300", "Cast-in-Place Concrete Forming and Accessories for Buildings", "", false);
  EXPECT_EQ(lines[0].substr(0, 17), "MASTER GUIDE SPEC");
  EXPECT_EQ(lines[1].substr(0, 19), "SPECIFICATION TEXTS");
  EXPECT_EQ(lines[2].substr(0, 13), "ZEQ EDITION 1");
  // Whole words, at most 28 characters each, from column 27.
  EXPECT_EQ(lines[0].substr(26, 28), "Cast-in-Place Concrete      ");
  EXPECT_EQ(lines[1].substr(26, 28), "Forming and Accessories for ");
  EXPECT_EQ(lines[2].substr(26, 9), "Buildings");
  // Three pieces are just enough for this title, so no truncation note may be logged.
  EXPECT_THAT(modelLines(capture), ::testing::IsEmpty());

  const auto french = headerLines(*built.content, "03300", "Titre", "", false, 1);
  EXPECT_EQ(french[0].substr(0, 15), "DEVIS DIRECTEUR");
  EXPECT_EQ(french[1].substr(0, 18), "TEXTES DE CHANTIER");
  EXPECT_EQ(french[2].substr(0, 9), "PLW ED. 1");
}

TEST(SectionHeaderTest, TitleThatDoesNotFitIsTruncatedWithANote) {
  Built built({});
  // One letter longer than a title piece. Words are not split, so the title area of the first line
  // stays blank and the note is logged.
  const std::string oneWord(29, 'W');
  const std::string note = "   NOTE: section title does not fit in 3-line header, truncated.";
  {
    trace::Capture capture;
    const auto lines = headerLines(*built.content, "03300", oneWord, "", false);
    EXPECT_EQ(lines[0].substr(26, 28), std::string(28, ' '));
    EXPECT_THAT(modelLines(capture), ElementsAre("   " + note));
  }
  {
    trace::Capture capture;
    std::string four;
    // Each word has 27 letters, so two cannot share a piece of 28. The first three words take the
    // three lines, and the fourth is dropped with the same note.
    for (int i = 0; i < 4; ++i) four += std::string(27, static_cast<char>('a' + i)) + " ";
    const auto lines = headerLines(*built.content, "03300", four, "", false);
    EXPECT_EQ(lines[2].substr(26, 27), std::string(27, 'c'));
    EXPECT_THAT(modelLines(capture), ElementsAre("   " + note));
  }
}

TEST(SectionHeaderTest, DateRules) {
  struct Case {
    const char* date;
    bool approval;
    std::string shown;  // empty: no date on line 3
    int notes;
  };
  // With approval set, a date later than 2006-09-30 is shown as that day and an earlier one is
  // kept. A length other than 10 then shows nothing and logs two notes. Without approval the text
  // is taken as it comes, cut to ten characters. An empty date is silent.
  const Case cases[] = {
      {"2007-03-31", true, "2006-09-30", 0}, {"2005-12-31", true, "2005-12-31", 0},     {"2005-1-1", true, "", 2},
      {"2005-1-1", false, "2005-1-1", 0},    {"2005-05-17T10", false, "2005-05-17", 0}, {"", true, "", 0},
  };
  for (const Case& c : cases) {
    Built built({});
    trace::Capture capture;
    const auto lines = headerLines(*built.content, "03300", "Title", c.date, c.approval);
    const std::string line3 = lines[2];
    EXPECT_EQ(line3.size(), 72u) << c.date;
    if (c.shown.empty()) {
      // A missing date leaves 16 blanks, not pad bytes; the two fillings are not interchangeable.
      EXPECT_EQ(line3.substr(56), std::string(16, ' ')) << c.date;
    } else {
      EXPECT_EQ(line3.substr(56, c.shown.size()), c.shown) << c.date;
      // The rest of the line after the date is filled with pad bytes up to column 72: six after a
      // ten-character date, eight after "2005-1-1".
      EXPECT_EQ(line3.substr(56 + c.shown.size()), std::string(16 - c.shown.size(), kPad[0])) << c.date;
    }
    const auto notes = modelLines(capture);
    EXPECT_EQ(static_cast<int>(notes.size()), c.notes) << c.date;
    if (c.notes == 2) {
      EXPECT_EQ(notes[0], "      NOTE: section date format is non-standard,");
      EXPECT_EQ(notes[1], "            expected len 10, found len 8.");
    }
  }
}

TEST(SectionHeaderTest, FormatRecordAndIdLine) {
  Built built({});
  RecordingPrint print;
  built.content->writeFormatRecord(1, "033000", print);
  ASSERT_EQ(print.lines.size(), 2u);
  std::string record = "\x03";
  // Each value is stored as one character, raised by 32 so that 0 becomes a blank and 72 becomes
  // 'h'. The language is coded the same way, 1 giving '!'.
  for (int v : {1, 1, 22, 0, 22, 27, 32, 37, 42, 47, 52, 57, 62, 67, 72, 72, 72, 72, 72, 72, 1, 1, 0, 1, 0, 1, 0, 3, 1})
    record.push_back(static_cast<char>(v + 32));
  record += std::string(14, ' ');
  record += "!";  // French
  // The closing zero byte is part of the record. It is appended separately because a string
  // literal would lose it, and the comparison covers the string's full length.
  record.push_back('\0');
  EXPECT_EQ(print.lines[0], record);
  // The id text takes 13 characters, and 59 pad bytes bring the line to 72.
  EXPECT_EQ(print.lines[1], "A-PLW033000++" + std::string(72 - 13, kPad[0]));
}

TEST(SectionStatisticsTest, ReferencesGatherInRowOther) {
  // One paragraph in PART 2 with one text whose English part cites one standard.
  Built built({S(34), S(38), S(46), S(55), S(51, "", {{"IDREF", "OTHR"}}), E(51, "ABC 1"), E(55), E(46), E(38), E(34)});
  const SectionStatistics& st = built.content->statistics();
  using SS = SectionStatistics;
  // A count made in PART 2 must reach both that part's block and the total. PART 1 is compared
  // with a default block further down, which shows that nothing leaked into it.
  for (std::size_t block : {SS::kPart2, SS::kTotal}) {
    EXPECT_EQ(st.blocks[block][SS::kParagraphs][SS::kNeutral], 1) << block;
    EXPECT_EQ(st.blocks[block][SS::kTextBlocks][SS::kNeutral], 1) << block;
    EXPECT_EQ(st.blocks[block][SS::kOther][SS::kStandardRefs], 1) << block;
  }
  EXPECT_EQ(st.blocks[SS::kPart1], SS::Block{});
  EXPECT_EQ(st.standardRefTotal, 1);
  EXPECT_EQ(st.sectionRefTotal, 0);
  StandSummElem* e = nullptr;
  EXPECT_TRUE(built.content->standardsMap().lookup("ABC 1", e));
  // Index 2 belongs to neither language and gives null, so callers have to check the pointer
  // before using it.
  EXPECT_EQ(built.content->referenceMap(2), nullptr);
}

TEST(SectionContentTest, ApprovalDateTrimmedLaterOneWins) {
  // The second date element holds blanks alone and must not replace the date already found. The
  // next case shows that a later one with content does.
  Built one({S(32), E(32, "  2005-05-17 "), S(32), E(32, "   ")});
  ASSERT_NE(one.content->approvalDateText(), nullptr);
  EXPECT_EQ(one.content->approvalDateText()->getString(), "2005-05-17");
  Built two({S(32), E(32, "2005-05-17"), S(32), E(32, "2006-01-02")});
  EXPECT_EQ(two.content->approvalDateText()->getString(), "2006-01-02");
  Built none({});
  EXPECT_EQ(none.content->approvalDateText(), nullptr);
  // The level comes from the section's tag id and not from its content: 27 gives level 3.
  Built level({}, 0, 27);
  EXPECT_EQ(level.content->getLevel(), 3);
}

TEST(SectionContentTest, PrivateSectionNoteSkippedUnderPublicSelection) {
  Built built({S(40, "", {{"PRIVPUB", "private"}}), S(46), E(46, "hidden"), E(40), S(41), S(46), E(46, "shown"),
               E(41)});
  ParseSelection selection;
  selection.selection() = 2;
  RecordingPrint print;
  {
    // Formatting has to run while the selection is active; the scope ends it before the output is
    // examined.
    const ActiveSelection active(selection);
    built.content->formatSection(0, "03300", "T", "", false, built.source.formatter(), print);
  }
  std::string all;
  for (const std::string& l : print.lines) all += l + "\n";
  EXPECT_THAT(all, ::testing::Not(HasSubstr("hidden")));
  // The public note proves that the filter dropped one note and not the whole output. The skip
  // counter then confirms that just the private one was left out.
  EXPECT_THAT(all, HasSubstr("SPEC NOTE: DESCRIPTION: shown"));
  EXPECT_EQ(selection.skippedSpecNotes(), 1);
}

// Line-form export: kind and text of each call.
class KindLines final : public ExportLineSink {
 public:
  std::vector<std::string> items;
  int line(const LineInfo* info, std::optional<std::string_view> text, int endOfLine) override {
    std::string item = std::to_string(info != nullptr ? info->kind : -1) + ":" + std::string(text.value_or("<none>"));
    if (endOfLine) item += "|";
    items.push_back(item);
    return static_cast<int>(items.size());
  }
};

TEST(SectionContentTest, ExportStartsWithIdLineOnlyForTheFirstSink) {
  Built built({S(33), E(33)});
  KindLines first;
  // The first sink receives the id line of kind 6 ahead of the header. The date passed here is
  // later than 2006-09-30, so it comes out capped, and the page line of kind 11 precedes it.
  built.content->exportSection(0, "03300", "Title", "2007-01-01", &first, nullptr);
  ASSERT_GE(first.items.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(first.items.begin(), first.items.begin() + 6),
              ElementsAre("6:A-ZEQ03300++|", "7:MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1|", "8:Title|",
                          "9:Section   03300|", "11:Page  1|", "10:2006-09-30|"));
  // The export ends with a call that has neither line info nor text but still ends the line.
  EXPECT_EQ(first.items.back(), "-1:<none>|");

  KindLines second;
  // With the second sink the id line is left out and the output opens with the header texts. The
  // empty date produces no line of kind 10, and the returned value is that of the sink's last
  // call.
  const int last = built.content->exportSection(1, "03300", "Titre", "", nullptr, &second);
  EXPECT_EQ(second.items.front(), "7:DEVIS DIRECTEUR TEXTES DE CHANTIER PLW ED. 1|");
  EXPECT_EQ(std::count_if(second.items.begin(), second.items.end(),
                          [](const std::string& s) { return s.rfind("10:", 0) == 0; }),
            0);
  EXPECT_EQ(last, static_cast<int>(second.items.size()));
}

TEST(SectionContentTest, EventsWithAndWithoutApprovalDate) {
  Built dated({S(32), E(32, "2005-05-17"), S(33), E(33), S(46), E(46, "skipped")});
  RecordingEvents events;
  dated.content->emitEvents("03300", 0, "", events);
  // The date text is reported with id 0 inside the approval element. The loose text element at the
  // end produces no events, unlike the part before it.
  EXPECT_THAT(events.events, ElementsAre("1 31", "1 32", "3 0 [2005-05-17]", "2 32", "1 33", "2 33", "2 31"));

  Built undated({S(40), E(40)});
  RecordingEvents none;
  undated.content->emitEvents("03300", 0, "", none);
  // Without an approval date an empty date element is still sent, ahead of the first child, so a
  // receiver can count on finding one.
  EXPECT_THAT(none.events, ElementsAre("1 31", "1 32", "3 0 []", "2 32", "1 40", "2 40", "2 31"));
}

}  // namespace
}  // namespace zeq
