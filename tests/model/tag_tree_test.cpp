// The element tree: building from tokens, privacy and statistics, attribute lookup, the
// major elements' heads, the four walks and the nesting limit.

#include "model/tag_tree.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/inline_elements.hpp"
#include "tests/support/model_builder.hpp"

namespace zeq {
namespace {

using testing_support::buildTag;
using testing_support::E;
using testing_support::modelLines;
using testing_support::RecordingEvents;
using testing_support::RecordingLines;
using testing_support::RecordingPrint;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// An element child yields a placeholder, so a node of the wrong kind fails the string comparison
// instead of being read through its text pointer.
std::string textOf(const TagNode& node) { return node.isText() ? node.text()->getString() : "<element>"; }

TEST(TagBuildTest, ContentBecomesTextAndElementChildren) {
  // Each scripted token carries the character data standing before its tag, so the "a" given with
  // the end tag is the content of the element.
  ScriptedTagSource source({S(38), E(38, "a")});
  auto para = buildTag(source);
  ASSERT_NE(para->children(), nullptr);
  ASSERT_EQ(para->children()->size(), 1u);
  EXPECT_EQ(textOf(para->children()->front()), "a");

  // Without any content the child list stays null rather than empty, so code that reads children()
  // has to test the pointer first.
  ScriptedTagSource empty({S(38), E(38)});
  EXPECT_EQ(buildTag(empty)->children(), nullptr);
}

TEST(TagBuildTest, AnyEndTagClosesTheInnermostElement) {
  // <para>x<text>y</para>z</para><sectcon>: the first end tag closes `text`, whatever its name.
  ScriptedTagSource source({S(38), S(46, "x"), E(38, "y"), E(38, "z"), S(31)});
  auto para = buildTag(source);
  const ChildList& kids = *para->children();
  // "x" precedes the start of 46, "y" precedes the end tag that closes 46, and "z" precedes the
  // next end tag, which closes the para. That makes three children: text, element, text.
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(textOf(kids[0]), "x");
  ASSERT_TRUE(kids[1].isElement());
  EXPECT_EQ(kids[1].element()->tagId(), 46);
  EXPECT_EQ(textOf(kids[1].element()->children()->front()), "y");
  EXPECT_EQ(textOf(kids[2]), "z");
  EXPECT_EQ(source.consumed(), 4u);  // <sectcon> is left for the caller
}

TEST(TagBuildTest, EndOfInputClosesEveryOpenElement) {
  // No end tag is scripted. "y" stands before the start of 64 while 46 is open, so 46 ends up with
  // two children, the text and element 64, and the para also with two.
  ScriptedTagSource source({S(38), S(46, "x"), S(64, "y")});
  auto para = buildTag(source);
  ASSERT_EQ(para->children()->size(), 2u);
  const Tag& text = *para->children()->at(1).element();
  ASSERT_EQ(text.children()->size(), 2u);
  EXPECT_EQ(text.children()->at(1).element()->tagId(), 64);
}

TEST(TagBuildTest, ChildrenTakeTheirOwnAttributesAndTheParentsOwner) {
  ScriptedTagSource source({S(38, "", {{"ID", "P"}}), S(46, "", {{"ID", "T"}}), E(46), E(38)});
  auto para = buildTag(source);
  std::string value;
  // Names match without regard to case: "id" finds the pair stored as "ID".
  EXPECT_EQ(para->getAttribute("id", value), 1);
  EXPECT_EQ(value, "P");
  const Tag& child = *para->children()->front().element();
  EXPECT_EQ(child.getAttribute("ID", value), 1);
  EXPECT_EQ(value, "T");
  // A count of one shows that the parent's pair, read just before from the same source, has not
  // leaked into the child.
  EXPECT_EQ(child.attrCount(), 1);
  EXPECT_EQ(child.owner(), para->owner());
}

TEST(TagBuildTest, EmptyLanguageTextIsDropped) {
  // Element 55 closes with no content and is left out of the tree, while 56 keeps its text and
  // becomes the only child.
  ScriptedTagSource source({S(37), S(55), E(55), S(56), E(56, "Titre"), E(37)});
  auto title = buildTag(source);
  ASSERT_EQ(title->children()->size(), 1u);
  const Tag& fr = *title->children()->front().element();
  EXPECT_EQ(fr.tagId(), 56);
  EXPECT_EQ(fr.className(), "EFText");

  ScriptedTagSource onlyEmpty({S(37), S(55), E(55), E(37)});
  // When the dropped element was the only child, the list is null again, just as for an element
  // that never had content.
  EXPECT_EQ(buildTag(onlyEmpty)->children(), nullptr);
}

// --- privacy ---

struct PrivacyCase {
  std::vector<std::pair<std::string, std::string>> attributes;
  // Chooses whether buildTag gets a pointer as its second argument. It decides the class of an
  // element whose PRIVPUB gives neither private nor public.
  bool flag;
  // Class codes: 1 is private, 2 public, 0 neutral and 3 unclassified.
  int expected;
};

class PrivacyTest : public ::testing::TestWithParam<PrivacyCase> {};

TEST_P(PrivacyTest, ClassFromPrivpub) {
  const PrivacyCase& c = GetParam();
  ScriptedTagSource source({S(38, "", c.attributes), E(38)});
  int flag = 1;
  // An empty PRIVPUB gives 0 when the pointer is passed and 3 when it is null. A recognised value,
  // in any letter case, decides the class by itself.
  auto tag = buildTag(source, c.flag ? &flag : nullptr);
  EXPECT_EQ(tag->privacyClass(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PrivacyTest,
    ::testing::Values(PrivacyCase{{{"PRIVPUB", "Private"}}, false, 1}, PrivacyCase{{{"privpub", "PUBLIC"}}, true, 2},
                      PrivacyCase{{{"PRIVPUB", ""}}, true, 0}, PrivacyCase{{{"PRIVPUB", ""}}, false, 3},
                      PrivacyCase{{{"PRIVPUB", "both"}}, true, 0}, PrivacyCase{{}, false, 3},
                      PrivacyCase{{{"ID", "x"}, {"PRIVPUB", "private"}}, true, 1}));

TEST(TagPrivacyTest, OptionsAndActionsAreNeutralByDefault) {
  // None of the children has a PRIVPUB attribute, so their classes come from the element id alone:
  // 0 for 62 and 60, 3 for 61.
  ScriptedTagSource source({S(38), S(62), E(62, "o"), S(60), E(60, "a"), S(61), E(61), E(38)});
  auto para = buildTag(source);
  const ChildList& kids = *para->children();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[0].element()->privacyClass(), 0);
  EXPECT_EQ(kids[1].element()->privacyClass(), 0);
  EXPECT_EQ(kids[2].element()->privacyClass(), 3);
  // Two neutral children counted, the unclassified one not.
  EXPECT_THAT(para->getStatsRow(), ElementsAre(0, 0, 2, 0, 0));
}

// --- statistics ---

TEST(TagStatsTest, SectionLevels) {
  // Only 26 to 28 have a level, equal to the id minus 24. The neighbours on both sides, 25 and 29,
  // give 0.
  EXPECT_EQ(Tag::sectionLevel(25), 0);
  EXPECT_EQ(Tag::sectionLevel(26), 2);
  EXPECT_EQ(Tag::sectionLevel(27), 3);
  EXPECT_EQ(Tag::sectionLevel(28), 4);
  EXPECT_EQ(Tag::sectionLevel(29), 0);
}

TEST(TagStatsTest, HalveAndClearRow) {
  Tag tag(38, nullptr);
  // The first three values are the private, public and neutral counts. Only they enter the total,
  // 3 + 5 + 1 = 9, although the last two values are larger.
  tag.getStatsRow() = {3, 5, 1, 9, 9};
  EXPECT_EQ(tag.privacyTotal(), 9);
  tag.halveStatsRow();
  // Halving is integer division on the three privacy counts, so 3, 5 and 1 become 1, 2 and 0. The
  // last two values stay as they were, whereas clearing sets all five to zero.
  EXPECT_THAT(tag.getStatsRow(), ElementsAre(1, 2, 0, 9, 9));
  EXPECT_EQ(tag.clearStatsRow(), 0);
  EXPECT_THAT(tag.getStatsRow(), ElementsAre(0, 0, 0, 0, 0));
}

TEST(TagStatsTest, AddBlockLeavesTheTableRowsPrivacyCounts) {
  StatsBlock destination{};
  StatsBlock source{};
  int v = 1;
  // Every source value is different, so a value added in the wrong place shows up as a wrong sum.
  for (auto& row : source)
    for (auto& value : row) value = v++;
  for (auto& row : destination) row.fill(100);
  Tag::addBlock(destination, source);
  for (int flat = 0; flat < 30; ++flat) {
    const int got = destination[static_cast<std::size_t>(flat / 5)][static_cast<std::size_t>(flat % 5)];
    // Flat positions 25 to 27 are the first three values of row 5, the privacy counts, which keep
    // their 100. The last two values of that row are still added, for example 100 + 29 at position
    // 28.
    if (flat >= 25 && flat <= 27) {
      EXPECT_EQ(got, 100) << "value " << flat + 1;
    } else {
      EXPECT_EQ(got, 100 + flat + 1) << "value " << flat + 1;
    }
  }
}

TEST(TagStatsTest, ChildRowsReferencesAndPrivacySumUp) {
  Tag parent(38, nullptr);
  Tag child(46, &parent);
  child.getStatsRow() = {1, 2, 3, 4, 5};
  child.setPrivacy(privacy::kPublic);
  parent.addChildStats(child);
  // The child's row is added value by value, and then the child itself counts once under its own
  // class. Being public, it raises the second value from 2 to 3.
  EXPECT_THAT(parent.getStatsRow(), ElementsAre(1, 2 + 1, 3, 4, 5));

  Tag neutral(46, &parent);
  neutral.setPrivacy(privacy::kNone);
  Tag priv(46, &parent);
  priv.setPrivacy(privacy::kPrivate);
  Tag none(46, &parent);  // unclassified: not counted
  parent.addChildStats(neutral);
  parent.addChildStats(priv);
  parent.addChildStats(none);
  // The three new children have empty rows, so only their classes matter: the neutral one raises
  // the third value from 3 to 4 and the private one the first from 1 to 2.
  EXPECT_THAT(parent.getStatsRow(), ElementsAre(2, 3, 4, 4, 5));
}

struct BlockRowCase {
  int childId;
  int row;  // -1: only the block is added
};

class AddChildToBlockTest : public ::testing::TestWithParam<BlockRowCase> {};

TEST_P(AddChildToBlockTest, RowByChildKind) {
  const BlockRowCase& c = GetParam();
  Tag parent(38, nullptr);
  Tag child(c.childId, &parent);
  child.setPrivacy(privacy::kPrivate);
  // The last two values are set to 7 and 1 so that they can be told apart from the privacy count
  // of 1 in the checks below.
  child.getStatsRow() = {0, 0, 0, 7, 1};
  StatsBlock block{};
  parent.addChildToBlock(block, child);
  for (int r = 0; r < 6; ++r) {
    const StatsRow& row = block[static_cast<std::size_t>(r)];
    const int privateCount = (c.row == r) ? 1 : 0;
    // The child's class is counted in the row for its kind, but its last two values go to row 3
    // whatever the kind. With row -1 neither is added, so the whole block stays zero.
    const int refs = (c.row >= 0 && r == 3) ? 1 : 0;
    EXPECT_EQ(row[0], privateCount) << "row " << r;
    EXPECT_EQ(row[3], 7 * refs) << "row " << r;
    EXPECT_EQ(row[4], refs) << "row " << r;
  }
}

// Ids 40 and 44 share row 2. For 53 the class count and the last two values meet in row 3, and 33
// and 35 have no row.
INSTANTIATE_TEST_SUITE_P(Kinds, AddChildToBlockTest,
                         ::testing::Values(BlockRowCase{38, 0}, BlockRowCase{39, 1}, BlockRowCase{40, 2},
                                           BlockRowCase{44, 2}, BlockRowCase{46, 4}, BlockRowCase{47, 5},
                                           BlockRowCase{53, 3}, BlockRowCase{33, -1}, BlockRowCase{35, -1}));

// --- attributes ---

TEST(TagAttributeTest, LookupWithinCountAndByIndex) {
  StringPool pool;
  // Names and values are handles into the pool, and a value handle of 0 means that the attribute
  // has no value.
  std::vector<AttributePair> pairs = {
      {pool.internCountedString("ID"), pool.internDigitCountedString("X")},
      {pool.internCountedString("PRIVPUB"), pool.internDigitCountedString("public")},
      {pool.internCountedString("EMPTY"), 0},
  };
  std::string value = "old";
  // A count of 1 hides the second pair from the search. A miss also clears the output, so the
  // earlier "old" does not survive.
  EXPECT_EQ(getAttribute(pool, pairs, 1, "privpub", value), 0);
  EXPECT_EQ(value, "");
  EXPECT_EQ(getAttribute(pool, pairs, 2, "privpub", value), 1);
  EXPECT_EQ(value, "public");
  EXPECT_EQ(getAttribute(pool, pairs, 3, "empty", value), 0);  // no value: not found
  EXPECT_EQ(getAttribute(pool, pairs, 99, "id", value), 1);    // the count is cut to the pairs

  std::string name;
  // Positions start at 1 here, unlike the vector's indexes, and the result is the length of the
  // value: 6 for "public".
  EXPECT_EQ(getAttributeAt(pool, pairs, 2, name, value), 6);
  EXPECT_EQ(name, "PRIVPUB");
  EXPECT_EQ(value, "public");
  // A return of 0 does not by itself mean that the position is invalid: the third pair has no
  // value, yet its name is delivered. For position 4, past the end, the name comes back empty.
  EXPECT_EQ(getAttributeAt(pool, pairs, 3, name, value), 0);
  EXPECT_EQ(name, "EMPTY");
  EXPECT_EQ(getAttributeAt(pool, pairs, 0, name, value), 0);
  EXPECT_EQ(getAttributeAt(pool, pairs, 4, name, value), 0);
  EXPECT_EQ(name, "");

  std::string_view ref = "untouched";
  int length = -1;
  getAttributeRefAt(pool, pairs, 3, name, ref, length);
  // Without a value the reference keeps what it held before and only the length becomes 0, so a
  // caller must look at the length before using the reference.
  EXPECT_EQ(ref, "untouched");
  EXPECT_EQ(length, 0);
  getAttributeRefAt(pool, pairs, 1, name, ref, length);
  EXPECT_EQ(name, "ID");
  EXPECT_EQ(ref, "X");
  EXPECT_EQ(length, 1);
}

// --- major elements ---

// A section head: id, header with number and bilingual title, revision status, then the
// body (sectcon) whose start tag must come back to the caller.
std::vector<Token> sectionScript() {
  // The number's literal is split because a hex escape takes every hex digit that follows, so
  // "\xB0" directly followed by "30" would be read as one escape.
  return {
      S(25, "", {{"ID", "S033000"}}),
      S(30, "\n"),
      S(36),
      E(36,
        "03\xB0" "30\xB6" "00"),
      S(37),
      S(55, "  "),
      E(55, "  Concrete    Forming   "),
      S(56),
      E(56, "Coffrages   \xE0   b\x82ton "),
      E(37),
      E(30),
      S(29),
      E(29, "Rev 1"),
      S(31, "\n", {{"ID", "C1"}}),
      E(31, "body"),
      E(25),
  };
}

TEST(MajorTagTest, ReadsTheHeadAndPushesBackTheBodysStartTag) {
  ScriptedTagSource source(sectionScript());
  // Takes the element's own start tag first, because the constructor expects the source to stand
  // just after it and the id to be handed over.
  const int id = source.takeStart();
  Sect section(source, id);
  EXPECT_EQ(section.idString(), "S033000");
  EXPECT_EQ(section.kindCode(), 4);
  EXPECT_EQ(section.privacyClass(), 3);
  EXPECT_EQ(section.sectFlag(), 0);
  ASSERT_NE(section.getNumber(), nullptr);
  // The bytes 0xB0 and 0xB6 scripted between the digits do not appear in the number.
  EXPECT_EQ(section.getNumber()->getString(), "033000");
  ASSERT_NE(section.getEnglishTitle(), nullptr);
  // Outer blanks are removed and inner runs reduced to one, so "  Concrete    Forming   " becomes
  // "Concrete Forming".
  EXPECT_EQ(section.getEnglishTitle()->getString(), "Concrete Forming");
  ASSERT_NE(section.getFrenchTitle(), nullptr);
  EXPECT_EQ(section.getFrenchTitle()->getString(), "Coffrages \xE0 b\x82ton");
  ASSERT_NE(section.getRevision(), nullptr);
  EXPECT_EQ(section.getRevision()->getString(), "Rev 1");

  // The body's start tag comes again, with its attributes and the text before it.
  bool start = false;
  int next = 0;
  ASSERT_EQ(source.nextTag(start, next), 1);
  EXPECT_TRUE(start);
  EXPECT_EQ(next, 31);
  // The attributes are part of what is pushed back: exactly the one pair of element 31 is in the
  // store, not the pairs read for the section head.
  ASSERT_EQ(source.textStore().pairs.size(), 1u);
  EXPECT_EQ(source.stringPool().value(source.textStore().pairs[0].value), "C1");
  EXPECT_EQ(source.textStore().text, "\n");
}

TEST(MajorTagTest, EndTagEndsAHeadWithoutBody) {
  ScriptedTagSource source({S(4), S(30), S(36), E(36, "1"), E(30), E(4), S(25)});
  const int id = source.takeStart();
  Div division(source, id);
  EXPECT_EQ(division.idString(), "");
  EXPECT_EQ(division.className(), "Div");
  EXPECT_EQ(division.getNumber()->getString(), "1");
  EXPECT_EQ(division.getEnglishTitle(), nullptr);
  // Six tokens are read, up to and including the end tag of 4. The start of 25 stays for the
  // caller.
  EXPECT_EQ(source.consumed(), 6u);
}

TEST(HeaderTextsTest, TitleTextOutsideTheLanguagesIsInBoth) {
  ScriptedTagSource source({S(30), S(37), S(55, " Common   "), E(55, "  part "), S(56), E(56, " partie"), E(37, "  "),
                            E(30, "stray")});
  // The capture opens before the tree is built, so lines traced by the build or by getHeaderTexts
  // would both be seen. Exactly one is expected.
  trace::Capture capture;
  auto header = buildTag(source);
  std::unique_ptr<Text> number;
  std::unique_ptr<Text> english;
  std::unique_ptr<Text> french;
  header->getHeaderTexts(source.formatter(), number, english, french);
  EXPECT_EQ(number, nullptr);
  ASSERT_NE(english, nullptr);
  ASSERT_NE(french, nullptr);
  // " Common   " stands in the title before either language element, so it is put in front of both
  // "part" and "partie", with the blanks reduced.
  EXPECT_EQ(english->getString(), "Common part");
  EXPECT_EQ(french->getString(), "Common partie");
  // Character data directly in the header is only traced.
  EXPECT_THAT(modelLines(capture), ElementsAre(HasSubstr("stray")));
}

TEST(HeaderTextsTest, EmptyTitleLeavesTheOutputs) {
  ScriptedTagSource source({S(30), S(37), E(37, "   "), E(30)});
  auto header = buildTag(source);
  std::unique_ptr<Text> number;
  auto english = std::make_unique<Text>("keep");
  std::unique_ptr<Text> french;
  header->getHeaderTexts(source.formatter(), number, english, french);
  // A title of blanks alone writes to neither output, so the earlier "keep" remains. Pointers
  // reused for several headers therefore keep old titles unless the caller resets them.
  EXPECT_EQ(english->getString(), "keep");
  EXPECT_EQ(french, nullptr);
}

TEST(SectEventsTest, HeadEventsInOrder) {
  ScriptedTagSource source(sectionScript());
  const int id = source.takeStart();
  Sect section(source, id);
  RecordingEvents events;
  // The result is the number of events sent. The list has 14, of which three are texts, with 1
  // marking a start, 2 an end and 3 a text. There is no end event for 25, nor any event for the
  // revision status.
  EXPECT_EQ(section.walkOwnEvents(events, 0), 14);
  EXPECT_THAT(events.events, ElementsAre("1 25 [ID] =S033000", "1 30", "1 36", "3 0 [033000]", "2 36", "1 37", "1 55",
                                         "3 0 [Concrete Forming]", "2 55", "1 56", "3 0 [Coffrages \xE0 b\x82ton]",
                                         "2 56", "2 37", "2 30"));
}

TEST(SectEventsTest, MissingTextsSendNoTextEvents) {
  ScriptedTagSource source({S(26), E(26)});
  const int id = source.takeStart();
  Sect section(source, id);
  RecordingEvents events;
  section.walkOwnEvents(events, 1);
  // The frame of header, number and title is sent even when no text was read: the 14 events less
  // the three texts leave 11. The missing ID is sent as an empty value.
  EXPECT_THAT(events.events, ElementsAre("1 26 [ID] =", "1 30", "1 36", "2 36", "1 37", "1 55", "2 55", "1 56", "2 56",
                                         "2 37", "2 30"));
}

// --- walks ---

TEST(TagWalkTest, EventsBreakAfterTextElements) {
  ScriptedTagSource source({S(38), S(46, "one"), E(46, "two"), S(53), E(53, "three"), E(38)});
  auto para = buildTag(source);
  RecordingEvents events;
  EXPECT_EQ(para->walkOwnEvents(events, 0), 10);
  // The "0 0" event is the break that follows the end of element 46. None follows 53, the last
  // child.
  EXPECT_THAT(events.events, ElementsAre("1 38", "3 38 [one]", "1 46", "3 46 [two]", "2 46", "0 0", "1 53",
                                         "3 53 [three]", "2 53", "2 38"));

  RecordingEvents suppressed;
  // This walk sends the content without the element's own start and end, so the list begins with
  // its text and ends with the last child's end. The 7 passed in comes back unchanged.
  EXPECT_EQ(para->walkEvents(suppressed, 7, nullptr), 7);
  EXPECT_EQ(suppressed.events.front(), "3 38 [one]");
  EXPECT_EQ(suppressed.events.back(), "2 53");

  RecordingEvents bounds;
  EXPECT_EQ(para->walkStartEnd(bounds), 2);
  EXPECT_THAT(bounds.events, ElementsAre("1 38", "2 38"));
}

TEST(TagWalkTest, PlainTextEndsALineAfterTextElements) {
  ScriptedTagSource source({S(38), S(46, "one"), E(46, "two"), S(53), E(53, "three"), E(38)});
  auto para = buildTag(source);
  RecordingLines first;
  RecordingLines second;
  para->printText(0, &first, &second);
  EXPECT_THAT(first.items, ElementsAre("one", "two", "<eol>", "three"));
  // When both sinks are given, only the first receives the text. The second is used when the first
  // is null, as the next call shows.
  EXPECT_TRUE(second.items.empty());
  RecordingLines only;
  para->printText(0, nullptr, &only);
  EXPECT_THAT(only.items, ElementsAre("one", "two", "<eol>", "three"));
}

TEST(TagWalkTest, FormattedOutputEndsTheParagraphAfterATextElement) {
  ScriptedTagSource source({S(38), S(46), E(46, "first part"), S(53), E(53, "second"), S(53), E(53, "third"), E(38)});
  auto para = buildTag(source);
  RecordingPrint print;
  para->outputTo(0, source.formatter(), print);
  // Closes the paragraph still open after the last child, so that its line is in the list before
  // the check.
  source.formatter().endParagraph(print);
  // The end of 46 ends a paragraph, but the end of 53 does not, so "second" and "third" share a
  // line with one blank between them.
  EXPECT_THAT(print.lines, ElementsAre("first part", "second third"));
}

TEST(TagWalkTest, LanguageTextsOutputInTheirLanguageOnly) {
  ScriptedTagSource source({S(38), S(55, "Both "), E(55, "English"), S(56), E(56, "French"), E(38)});
  auto para = buildTag(source);
  // Element 55 is output for language 0 and 56 for language 1. Language 2 matches neither, leaving
  // only the text outside them, which belongs to every language.
  for (const auto& [language, expected] :
       std::vector<std::pair<int, std::string>>{{0, "Both English"}, {1, "Both French"}, {2, "Both"}}) {
    RecordingPrint print;
    para->outputTo(language, source.formatter(), print);
    source.formatter().endParagraph(print);
    EXPECT_THAT(print.lines, ElementsAre(expected)) << "language " << language;
  }
  RecordingLines lines;
  para->printText(1, &lines, nullptr);
  // Plain text is handed on untouched, so "Both " keeps the trailing blank that the formatted
  // output drops.
  EXPECT_THAT(lines.items, ElementsAre("Both ", "French"));
}

TEST(TagWalkTest, HierarchyDumpGoldenLines) {
  // <sect ID=S1><para ID="P1" PRIVPUB=public>Hello  world<eng>x</eng>tail</para></sect>
  ScriptedTagSource source({S(25), S(38, "", {{"ID", "P1"}, {"PRIVPUB", "public"}, {"NOVAL", ""}}),
                            S(55, "Hello  world"), E(55, "x"), E(38, "tail"), E(25)});
  auto root = buildTag(source);
  RecordingPrint print;
  root->printHier(source.formatter(), print, 0);
  // The dump keeps the double blank in "Hello  world", ends each text with 0xFE and omits NOVAL,
  // which has no value. One level deeper moves the text from column 17 to 19.
  EXPECT_THAT(print.lines, ElementsAre("025          SECT",                            //
                                       "038            PARA",                          //
                                       std::string(17, ' ') + "\xC4\xC4\xC4" "ID:P1",  //
                                       std::string(17, ' ') + "\xC4\xC4\xC4" "PRIVPUB:public",
                                       std::string(17, ' ') + "Hello  world\xFE",  //
                                       "055   EFText     ENG",                     //
                                       std::string(19, ' ') + "x\xFE",             //
                                       std::string(17, ' ') + "tail\xFE"));
  // Every paragraph definition put on the formatter's stack during the dump has been taken off
  // again.
  EXPECT_EQ(source.formatter().paraDefDepth(), 0);
}

// --- the nesting limit ---

TEST(TagNestingTest, DeepNestingIsReadIntoTheLastLevel) {
  constexpr int kDepth = 100000;
  std::vector<Token> script;
  script.reserve(2 * kDepth + 1);
  // Only the innermost start tag and the first end tag carry text. Both positions lie far below
  // the limit, so they show where the content of levels that are not built ends up.
  for (int i = 0; i < kDepth; ++i) script.push_back(S(64, i == kDepth - 1 ? "deep" : ""));
  for (int i = 0; i < kDepth; ++i) script.push_back(E(64, i == 0 ? "end" : ""));
  script.push_back(S(31));
  ScriptedTagSource source(std::move(script));

  trace::Capture capture;
  auto root = buildTag(source);
  // Every end tag of the flattened levels stays inside: the caller gets <sectcon> next.
  EXPECT_EQ(source.consumed(), static_cast<std::size_t>(2 * kDepth));
  const auto lines = modelLines(capture);
  // The limit is reported once for the whole tree, not once for each of the many levels beyond it.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("deeper than 256"));

  int levels = 1;
  const Tag* deepest = root.get();
  // Follows the first child downwards until it is a text. The count starts at 1 for the root,
  // while nestingLevel() starts at 0, hence the difference of one in the two checks below.
  while (deepest->children() != nullptr && deepest->children()->front().isElement()) {
    deepest = deepest->children()->front().element();
    ++levels;
  }
  EXPECT_EQ(levels, kMaxTagNesting);
  EXPECT_EQ(deepest->nestingLevel(), kMaxTagNesting - 1);
  ASSERT_NE(deepest->children(), nullptr);
  // Texts from two different source levels, both past the limit, become neighbouring children of
  // the last element built, in reading order.
  ASSERT_EQ(deepest->children()->size(), 2u);
  EXPECT_EQ(textOf(deepest->children()->at(0)), "deep");
  EXPECT_EQ(textOf(deepest->children()->at(1)), "end");

  // The walks stay within the levels built.
  RecordingEvents events;
  root->walkOwnEvents(events, 0);
  // One start and one end for each level built, plus the two texts at the bottom.
  EXPECT_EQ(events.events.size(), static_cast<std::size_t>(2 * kMaxTagNesting + 2));
  RecordingPrint print;
  root->printHier(source.formatter(), print, 0);
  EXPECT_EQ(source.formatter().paraDefDepth(), 0);
}

}  // namespace
}  // namespace zeq
