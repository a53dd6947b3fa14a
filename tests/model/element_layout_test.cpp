// Laying one element out into a long line, collecting an element's first character data,
// and the language texts' output.

#include "model/element_layout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/inline_elements.hpp"
#include "model/line_layout.hpp"
#include "model/tag_tree.hpp"
#include "tests/support/model_builder.hpp"

namespace zeq {
namespace {

using testing_support::buildTag;
using testing_support::E;
using testing_support::RecordingPrint;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;
using ::testing::ElementsAre;

// Only the first `count` cells go into the string, so unused capacity of the record cannot slip
// into a comparison.
std::string recordText(const LineRecord& record) {
  std::string out;
  getTextFromAtr(out, record.cells, record.count);
  return out;
}

// Lays `element` out in `language` and returns the line's characters.
std::string laidOut(ScriptedTagSource& source, Tag& element, int language) {
  LineRecord record(kElementLineCells);
  RecordingPrint print;
  const int cells = layoutElementToLine(source.formatter(), element, record, language, print);
  // The returned count must match the record, and nothing may reach the print sink: the text
  // belongs in the record, not on a printed line. A mismatch is reported without leaving the
  // helper, so the caller still compares the text.
  EXPECT_EQ(cells, record.count);
  EXPECT_TRUE(print.lines.empty());
  return recordText(record);
}

// The element goes through the same formatter that still holds "before", since endParagraph has
// not been called yet. If the layout dropped or flushed that pending text, "after" could not join
// it on one line.
TEST(LayoutElementToLineTest, LeavesTheLineInHandAsItWas) {
  ScriptedTagSource source({S(37), E(37, "Inner title")});
  auto title = buildTag(source);
  LineFormatter& formatter = source.formatter();
  RecordingPrint print;
  formatter.formatText("before", 0x10, nullptr, 0, print);

  EXPECT_EQ(laidOut(source, *title, 0), "Inner title");

  formatter.formatText("after", 0x10, nullptr, 0, print);
  formatter.endParagraph(print);
  EXPECT_THAT(print.lines, ElementsAre("before after"));
}

TEST(LayoutElementToLineTest, LongTextStaysOnOneLine) {
  std::string words;
  // Builds "word0 word1 ... word39": 160 letters, 70 digits and 39 blanks, 269 characters in all.
  for (int i = 0; i < 40; ++i) words += (i > 0 ? " word" : "word") + std::to_string(i);
  ScriptedTagSource source({S(37), E(37, words)});
  auto title = buildTag(source);
  EXPECT_EQ(laidOut(source, *title, 0), words);
  EXPECT_GT(words.size(), 200u);
}

TEST(LayoutElementToLineTest, CharacterData) {
  // The script is empty because no tag is built here; the source just supplies the formatter.
  ScriptedTagSource source({});
  LineRecord record(kElementLineCells);
  PrintNULL null;
  // Leading blanks do not start a line; the record keeps what follows as it is.
  layoutElementToLine(source.formatter(), Text("  plain  text "), record, null);
  EXPECT_EQ(recordText(record), "plain  text ");
}

// A token's text comes before its tag, so "A", "/" and "Z" belong to 37 itself and stay in all
// three results. Language 0 adds the content of 55, language 1 that of 56, language 2 neither. The
// blanks between the pieces come from the layout, not from the script.
TEST(LanguageTextTest, EachLanguageLaysOutItsOwnPart) {
  ScriptedTagSource source({S(37), S(55, "A"), E(55, "English"), S(56, "/"), E(56, "French"), E(37, "Z")});
  auto title = buildTag(source);
  EXPECT_EQ(laidOut(source, *title, 0), "A English / Z");
  EXPECT_EQ(laidOut(source, *title, 1), "A / French Z");
  EXPECT_EQ(laidOut(source, *title, 2), "A / Z");
}

struct GlueCase {
  int elementId;
  std::string after;
  std::string expected;
};

class PunctuationAfterInlineTest : public ::testing::TestWithParam<GlueCase> {};

TEST_P(PunctuationAfterInlineTest, BlanksBeforePunctuation) {
  const GlueCase& c = GetParam();
  ScriptedTagSource source({S(37), S(55), S(c.elementId), E(c.elementId, "x"), E(55, c.after), E(37)});
  auto title = buildTag(source);
  EXPECT_EQ(laidOut(source, *title, 0), c.expected);
}

// In the first case "[x]" is followed by "  , next": the two blanks before the comma go, the one
// after it stays, giving "[x], next".
INSTANTIATE_TEST_SUITE_P(Cases, PunctuationAfterInlineTest,
                         ::testing::Values(GlueCase{60, "  , next", "[x], next"},     // action
                                           GlueCase{61, "  . end", "[______]. end"},  // empty
                                           GlueCase{49, "   ;", "x;"},                // section reference
                                           GlueCase{60, "  next", "[x]  next"},       // a letter keeps the blanks
                                           GlueCase{53, "  , next", "x  , next"}));   // term: nothing removed

TEST(LanguageTextTest, DeletedTextIsNeverOutput) {
  ScriptedTagSource source({S(37), S(55), S(168, "keep"), E(168, "gone"), E(55, "this"), E(37)});
  auto title = buildTag(source);
  EXPECT_EQ(laidOut(source, *title, 0), "keep this");
}

// --- collectText ---

// <p><no><eng>first</eng>second</no>third</p>
std::vector<Token> collectScript() { return {S(64), S(36), S(55), E(55, "first"), E(36, "second"), E(64, "third")}; }

// A filter of 0 accepts text in any element. `depth` is the number of levels below the root that
// may be entered; at -1 even the root's own text is out of reach.
struct CollectCase {
  int filter;
  int depth;
  std::string expected;
};

class CollectTextTest : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectTextTest, FirstCharacterData) {
  const CollectCase& c = GetParam();
  ScriptedTagSource source(collectScript());
  auto root = buildTag(source);
  std::string accumulator;
  EXPECT_EQ(collectText(*root, c.filter, c.depth, root->tagId(), false, accumulator).getString(), c.expected);
}

// The root is level 0, `no` level 1 and `eng` level 2. Filter 36 yields "second" and not "first",
// so it tests the element directly holding the text, not one further up.
INSTANTIATE_TEST_SUITE_P(Cases, CollectTextTest,
                         ::testing::Values(CollectCase{0, 5, "first"},   // depth first
                                           CollectCase{0, 1, "second"},  // eng is too deep
                                           CollectCase{0, 0, "third"},   // own text only
                                           CollectCase{0, -1, ""},
                                           CollectCase{36, 5, "second"},  // only text inside `no`
                                           CollectCase{56, 5, ""}));

TEST(CollectTextTest, RemoveTakesTheNodeOut) {
  ScriptedTagSource source(collectScript());
  auto root = buildTag(source);
  std::string accumulator;
  EXPECT_EQ(collectText(*root, 36, 5, root->tagId(), true, accumulator).getString(), "second");
  const Tag& no = *root->children()->front().element();
  // `no` held `eng` and "second". One child must be left before front() is used, and it has to be
  // the element.
  ASSERT_EQ(no.children()->size(), 1u);
  EXPECT_TRUE(no.children()->front().isElement());
  // A fresh string is needed, because a filled accumulator would itself be returned.
  std::string again;
  EXPECT_EQ(collectText(*root, 36, 5, root->tagId(), false, again).getString(), "");
}

// Text already held ends the search before it starts, so even with removal requested the root
// keeps both children.
TEST(CollectTextTest, FilledAccumulatorCollectsNothing) {
  ScriptedTagSource source(collectScript());
  auto root = buildTag(source);
  std::string accumulator = "held";
  EXPECT_EQ(collectText(*root, 0, 5, root->tagId(), true, accumulator).getString(), "held");
  EXPECT_EQ(root->children()->size(), 2u);
}

}  // namespace
}  // namespace zeq
