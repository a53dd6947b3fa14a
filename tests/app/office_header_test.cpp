// The page header's steps replayed by an office program: the UNO commands LibreOfficeKit's
// view takes, and the flat OpenDocument text a LibreOffice Writer window opens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editing/office_header.hpp"
#include "app/editing/word_road.hpp"
#include "store/workspace_calls.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scratch.hpp"
#include "tests/support/xmllint.hpp"
#include "text/word_automation.hpp"

namespace zeq::ui {
namespace {

using K = OfficeStepKind;

// Both numbers stay 0 in a text step. The expected vectors are compared step by step, so a stray
// value here would fail the comparison.
OfficeStep text(std::string t) { return {K::text, 0, 0, std::move(t)}; }
OfficeStep step(K kind, int value = 0) { return {kind, value, 0, {}}; }

// What the program's page header writer tells a document, through the recording target.
std::vector<OfficeStep> writtenHeader(int largeHeading) {
  // The automation needs a notice sink to be built. This one drops what it gets, so a notice does
  // not show up in these tests.
  struct Quiet final : UserNotices {
    void information(int, const std::vector<std::string>&) override {}
    void warning(const std::string&, const std::string&, NoticeIcon) override {}
    void fileError(const std::string&, int) override {}
  } notices;
  // The clock is fixed so that the date text is the same on each run. tm_year counts from 1900 and
  // tm_mon from 0, so 126, 0 and 5 make January 5, 2026, written as "1/5/26".
  HeaderRecordingDocument document([] {
    std::tm day{};
    day.tm_year = 126;
    day.tm_mon = 0;
    day.tm_mday = 5;
    return day;
  });
  WordAutomation automation(notices);
  // The document is attached and the heading size chosen before the writer runs, because the
  // writer's output goes to the attached document and the steps are read from its record
  // afterwards.
  automation.attachToDocument(&document);
  automation.largeHeading = largeHeading;
  automation.writePageHeader("Text Header", "Column Heading", 1);
  return document.record().steps;
}

TEST(OfficeHeader, ThePageHeaderWriterIsReplayedInTheHeaderAndEndsInTheMainText) {
  const std::vector<OfficeStep> steps = writtenHeader(0);
  // The date comes as a text step of its own right after the title, and the two line breaks come
  // as one step. Both matter to the replays below, which join the first pair and split the second.
  EXPECT_EQ(steps,
            (std::vector<OfficeStep>{step(K::seekHeader), step(K::align, 1), text("Text Header"), text("1/5/26"),
                                     text("\n\n"), step(K::align, 0), text("Column Heading"), step(K::seekMain)}));
  const std::string pageStyle =
      "{\"PageStyle\":{\"type\":\"string\",\"value\":\"Default Page Style\"},\"On\":{\"type\":\"boolean\",\"value\":true}}";
  // Eight steps become nine commands, because the one "\n\n" step turns into two InsertPara
  // commands. The alignment values 1 and 0 become CenterPara and LeftPara.
  EXPECT_EQ(
      unoCommandsOf(steps),
      (std::vector<UnoCommand>{{".uno:InsertPageHeader", pageStyle},
                               {".uno:CenterPara", ""},
                               {".uno:InsertText", "{\"Text\":{\"type\":\"string\",\"value\":\"Text Header\"}}"},
                               {".uno:InsertText", "{\"Text\":{\"type\":\"string\",\"value\":\"1/5/26\"}}"},
                               {".uno:InsertPara", ""},
                               {".uno:InsertPara", ""},
                               {".uno:LeftPara", ""},
                               {".uno:InsertText", "{\"Text\":{\"type\":\"string\",\"value\":\"Column Heading\"}}"},
                               {".uno:JumpToHeader", ""}}));
  // Neighbouring texts share a paragraph until a break ends it, so title and date run together.
  // The empty second paragraph is still centred (1), because the change to left comes only after
  // both breaks.
  EXPECT_EQ(headerParagraphsOf(steps),
            (std::vector<OfficeParagraph>{
                {1, false, 0, "Text Header1/5/26"}, {1, false, 0, ""}, {0, false, 0, "Column Heading"}}));
}

TEST(OfficeHeader, ALargeHeadingIsBoldAtFourteenPointsInBothReplays) {
  const std::vector<OfficeStep> steps = writtenHeader(1);
  const std::vector<UnoCommand> commands = unoCommandsOf(steps);
  // The size is asserted first, since the lines below index up to 3.
  ASSERT_GE(commands.size(), 4u);
  // Bold and height come after the header is opened and the paragraph centred, at indexes 0 and 1,
  // and so before the first text is inserted.
  EXPECT_EQ(commands[2], (UnoCommand{".uno:Bold", "{\"Bold\":{\"type\":\"boolean\",\"value\":true}}"}));
  EXPECT_EQ(commands[3],
            (UnoCommand{".uno:FontHeight", "{\"FontHeight.Height\":{\"type\":\"float\",\"value\":\"14\"}}"}));
  const std::vector<OfficeParagraph> paragraphs = headerParagraphsOf(steps);
  ASSERT_FALSE(paragraphs.empty());
  // The title and the date carry the same format, so they still merge into one paragraph, now bold
  // at 14 points.
  EXPECT_EQ(paragraphs.front(), (OfficeParagraph{1, true, 14, "Text Header1/5/26"}));
  const std::string document = flatOpenDocumentText(steps);
  EXPECT_NE(document.find("fo:font-weight=\"bold\" fo:font-size=\"14pt\""), std::string::npos) << document;
}

TEST(OfficeHeader, TextIsQuotedForEachReader) {
  struct Case {
    const char* text;
    const char* json;
  };
  for (const Case& c : {Case{"plain", "\"plain\""}, Case{"a \"b\" \\ c", "\"a \\\"b\\\" \\\\ c\""},
                        Case{"tab\there", "\"tab\\u0009here\""}, Case{"caf\xC3\xA9", "\"caf\xC3\xA9\""}})
    EXPECT_EQ(jsonString(c.text), c.json) << c.text;
  // Markup in a header's text stays text in the document.
  const std::string document =
      flatOpenDocumentText({step(K::seekHeader), text("<b>R&D</b> \"x\"\x01"), step(K::seekMain)});
  // The closing tag follows the last quote directly, which shows that the \x01 byte was dropped.
  // XML 1.0 does not allow that character, even as a reference.
  EXPECT_NE(document.find("&lt;b&gt;R&amp;D&lt;/b&gt; &quot;x&quot;</text:p>"), std::string::npos) << document;
}

TEST(OfficeHeader, TheFlatDocumentIsWellFormedWithTheHeaderOnlyInThePageStyle) {
  if (!testing_support::haveXmllint()) GTEST_SKIP() << "no xmllint";
  testing_support::ScratchDir scratch;
  struct Case {
    const char* name;
    std::vector<OfficeStep> steps;
    bool header;
  };
  // The flag says whether a header element is expected. Text that comes before any seekHeader step
  // belongs to the main text and must not create one.
  for (const Case& c : {Case{"written", writtenHeader(1), true}, Case{"empty", {}, false},
                        Case{"main text only", {text("Main words")}, false}}) {
    SCOPED_TRACE(c.name);
    const std::string document = flatOpenDocumentText(c.steps);
    const std::string path = scratch / "doc.fodt";
    testing_support::writeFile(path, document);
    const testing_support::ToolRun lint = testing_support::runXmllint(scratch, {"--noout", path});
    EXPECT_EQ(lint.status, 0) << lint.err;
    EXPECT_EQ(document.find("<style:header>") != std::string::npos, c.header);
    const std::string body = document.substr(document.find("<office:body>"));
    // The header's words may stand in the page style but not in the body, where they would print
    // as ordinary text.
    EXPECT_EQ(body.find("Text Header"), std::string::npos);
    // Main text steps are left out of the flat document altogether; the third case is the one that
    // puts this to the test.
    EXPECT_EQ(document.find("Main words"), std::string::npos);
    EXPECT_NE(document.find("fo:page-width=\"8.5in\""), std::string::npos);
  }
}

}  // namespace
}  // namespace zeq::ui
