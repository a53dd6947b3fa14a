// Lists and the list markers of the native text: ordered lists nested with their hang and
// numbering, definition lists of every kind, and markers that balance within a section
// and start again with every parse.

#include "model/list_elements.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/line_layout.hpp"
#include "model/sgml_parser.hpp"
#include "model/tag_tree.hpp"
#include "platform/trace/trace.hpp"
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
using ::testing::IsEmpty;

// Feeds scripted start and end tags to the tag builder, lays the resulting tree out into a
// recording sink and compares the printed lines and list markers. The layOut helper does this for
// a token list wrapped in a root of id 46. The marker depth and the ordered-list indent live
// outside the fixture and outlast a layout, so the fixture resets them around each test and the
// tests check that they come back to 0. In a token the text is the character data that stands
// before the tag.
constexpr int kOL = 92, kUOL = 93, kLI = 110;

class ListTest : public ::testing::Test {
 protected:
  // A marker left open by an earlier test would otherwise carry over, and the first list here
  // would print $LIST 2 instead of $LIST 1.
  void SetUp() override { resetListMarkers(); }
  void TearDown() override { resetListMarkers(); }

  // Builds the tokens as one element below a plain root and lays the root out.
  std::vector<std::string> layOut(std::vector<Token> tokens) {
    tokens.insert(tokens.begin(), S(46));
    tokens.push_back(E(46));
    ScriptedTagSource source(std::move(tokens));
    const auto root = buildTag(source);
    RecordingPrint print;
    root->outputTo(0, source.formatter(), print);
    source.formatter().endParagraph(print);
    // Padding of blanks and NULs at the line end is cut so that expected lines can be written
    // without it; leading blanks stay, since the hang of nested items is what several tests
    // compare.
    for (std::string& line : print.lines) {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
    }
    return print.lines;
  }

  // Cuts a line at its first dollar sign and drops lines without one, so the result lists the
  // markers in print order, free of indentation: "   $LIST 2" gives "$LIST 2".
  static std::vector<std::string> markers(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& l : lines) {
      const std::size_t at = l.find('$');
      if (at != std::string::npos) out.push_back(l.substr(at));
    }
    return out;
  }
};

// The lines from the first one that contains `text`.
std::size_t lineWith(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  ADD_FAILURE() << "no line with " << text;
  return lines.size();
}

TEST_F(ListTest, NestedOrderedListsHangAndNumberFromOne) {
  // The text of an outer item stands on its end token, so inside that item the inner list comes
  // first and "outer one" follows it.
  const auto lines = layOut({S(kOL), S(kLI), S(kOL), S(kLI), E(kLI, "inner one"), S(kLI), E(kLI, "inner two"), E(kOL),
                             E(kLI, "outer one"), S(kLI), E(kLI, "outer two"), E(kOL)});
  // Only the outermost list is marked.
  EXPECT_THAT(markers(lines), ElementsAre("$LIST 1", "$LISTEND 1"));
  EXPECT_EQ(lines[lineWith(lines, "inner one")], "       (1) inner one");
  EXPECT_EQ(lines[lineWith(lines, "inner two")], "       (2) inner two");
  EXPECT_EQ(lines[lineWith(lines, "outer two")], "(2) outer two");
  // The inner line holds "(1)" too, so the strict comparison passes only if the outer number was
  // printed on an earlier line.
  EXPECT_LT(lineWith(lines, "(1)"), lineWith(lines, "inner one"));
  EXPECT_EQ(orderedListIndent(), 0);
  EXPECT_EQ(listMarkerDepth(), 0);
}

TEST_F(ListTest, UnorderedListInsideAnOrderedOneWritesItsOwnMarkers) {
  const auto lines =
      layOut({S(kOL), S(kLI), S(kUOL), S(kLI), E(kLI, "inner one"), E(kUOL), E(kLI, "outer one"), E(kOL)});
  // Unlike an ordered list nested in an ordered one, the inner list is marked, with number 2
  // because the outer marker is still open.
  EXPECT_THAT(markers(lines), ElementsAre("$LIST 1", "$LIST 2", "$LISTEND 2", "$LISTEND 1"));
  EXPECT_EQ(lines[lineWith(lines, "inner one")], "   inner one");
  EXPECT_EQ(listMarkerDepth(), 0);
}

TEST_F(ListTest, CharacterDataBetweenItemsIsKeptButNotOutput) {
  std::vector<Token> tokens = {S(46), S(kUOL), S(kLI, " between "), E(kLI, "item"), E(kUOL, "tail"), E(46)};
  ScriptedTagSource source(tokens);
  const auto root = buildTag(source);
  Tag& list = *root->childList().front().element();
  // Text before the item, the item, and "tail" before the end tag: the tree keeps the stray text
  // as children, and the layout is what leaves it out.
  ASSERT_EQ(list.childList().size(), 3u);
  EXPECT_TRUE(list.childList()[0].isText());
  RecordingPrint print;
  root->outputTo(0, source.formatter(), print);
  source.formatter().endParagraph(print);
  for (const std::string& line : print.lines) {
    EXPECT_EQ(line.find("between"), std::string::npos);
    EXPECT_EQ(line.find("tail"), std::string::npos);
  }
}

TEST_F(ListTest, EmptyListWritesNoMarkers) {
  EXPECT_THAT(markers(layOut({S(kUOL), E(kUOL)})), IsEmpty());
  EXPECT_EQ(listMarkerDepth(), 0);
}

TEST_F(ListTest, DefinitionListsOfEachKind) {
  struct Case {
    int id;
    std::vector<Token> body;
    std::vector<std::string> markers;
    std::vector<std::string> texts;  // in order of appearance
  };
  // Kind 96 puts a term and its meaning on one line, two blanks apart. For the kinds 98, 101 and
  // 102 just the order of the two texts is fixed.
  const Case cases[] = {
      {96,
       {S(80), E(80, "Term"), S(79), E(79, "Meaning"), S(80), E(80, "Next"), S(79), E(79, "Two")},
       {"$LIST 1", "$LISTEND 1"},
       {"Term  Meaning", "Next  Two"}},
      {98, {S(81), E(81, "ORG"), S(91), E(91, "Address")}, {"$LIST 1", "$LISTEND 1"}, {"ORG", "Address"}},
      {101, {S(81), E(81, "mm"), S(86), E(86, "millimetre")}, {"$LIST 1", "$LISTEND 1"}, {"mm", "millimetre"}},
      {102, {S(78), E(78, "x"), S(86), E(86, "width")}, {"$LIST 1", "$LISTEND 1"}, {"x", "width"}},
      // The reference and revision lists open one marker per REFHEAD and close each.
      {99,
       {S(83), E(83, "HEAD"), S(84), E(84, "ref one"), S(84), E(84, "ref two"), S(83), E(83, "SECOND")},
       {"$LIST 1", "$LIST 2", "$LISTEND 2", "$LISTEND 1"},
       {"HEAD", "ref one, ref two,", "SECOND"}},
      {100, {S(88), E(88, "1"), S(89), E(89, "note")}, {}, {"1", "note"}},
      {97, {S(160), E(160, "Revisions"), S(88), E(88, "R1"), S(89), E(89, "first")}, {}, {"Revisions", "R1", "first"}},
  };
  for (const Case& c : cases) {
    std::vector<Token> tokens = c.body;
    tokens.insert(tokens.begin(), S(c.id));
    tokens.push_back(E(c.id));
    const auto lines = layOut(tokens);
    EXPECT_EQ(markers(lines), c.markers) << c.id;
    std::size_t previous = 0;
    for (const std::string& text : c.texts) {
      const std::size_t at = lineWith(lines, text);
      // Equal is allowed because two texts may share a line; a smaller index means that a text
      // came out too early.
      EXPECT_GE(at, previous) << c.id << " " << text;
      previous = at;
    }
    // No reset runs between the cases, so a marker left open here would raise the numbers in the
    // next one.
    EXPECT_EQ(listMarkerDepth(), 0) << c.id;
  }
}

TEST_F(ListTest, CentredHeadersOfReferenceAndRevisionLists) {
  const auto refs = layOut({S(99), S(83), E(83, "HEAD"), S(84), E(84, "ref"), E(99)});
  const std::string head = refs[lineWith(refs, "HEAD")];
  EXPECT_EQ(head.find_first_not_of(' '), 34u);  // (72 - 4) / 2
  EXPECT_EQ(refs[lineWith(refs, "ref")], "ref,");
  const auto revs = layOut({S(97), S(160), E(160, "Revisions"), E(97)});
  EXPECT_NE(revs[lineWith(revs, "Revisions")].find("\xCD\xCD"), std::string::npos);
}

TEST_F(ListTest, SectionsLaidOutInTurnGiveTheSameMarkers) {
  const std::vector<Token> refList = {S(99), S(83), E(83, "A"), S(84), E(84, "r"), S(83), E(83, "B"), E(99)};
  const std::vector<Token> footThenList = {S(100), S(88), E(88, "1"), S(89), E(89, "n"), E(100),
                                           S(96),  S(80), E(80, "t"), S(79), E(79, "d"), E(96)};
  const auto first = markers(layOut(refList));
  resetListMarkers();
  const auto second = markers(layOut(footThenList));
  resetListMarkers();
  // In turn, without a reset between them: each list balances what it opened.
  const auto firstInTurn = markers(layOut(refList));
  // The first list opened markers 1 and 2; had one stayed open, this layout would start above
  // $LIST 1.
  const auto secondInTurn = markers(layOut(footThenList));
  EXPECT_EQ(firstInTurn, first);
  EXPECT_EQ(secondInTurn, second);
  EXPECT_THAT(second, ElementsAre("$LIST 1", "$LISTEND 1"));
}

TEST_F(ListTest, ParseResetStartsTheMarkersAgain) {
  ScriptedTagSource source({});
  RecordingPrint print;
  // Left open, as by a layout cut short.
  writeListMarker(source.formatter(), true, list_marker::kList, print);
  EXPECT_EQ(listMarkerDepth(), 1);
  SGMLParser parser;
  parser.resetParse();
  EXPECT_EQ(listMarkerDepth(), 0);
  EXPECT_EQ(orderedListIndent(), 0);
  EXPECT_THAT(markers(layOut({S(kUOL), S(kLI), E(kLI, "x"), E(kUOL)})), ElementsAre("$LIST 1", "$LISTEND 1"));
}

TEST_F(ListTest, MarkerKindsAndDepths) {
  ScriptedTagSource source({});
  LineFormatter& formatter = source.formatter();
  RecordingPrint print;
  EXPECT_EQ(writeListMarker(formatter, true, list_marker::kTable, print), 1);
  // Forms are marked only at the outermost level.
  EXPECT_EQ(writeListMarker(formatter, true, list_marker::kForm, print), 0);
  // The close of an unwritten form must be swallowed as well; otherwise it would take down the
  // table's marker, which the next call still closes as number 1.
  EXPECT_EQ(writeListMarker(formatter, false, list_marker::kForm, print), 0);
  EXPECT_EQ(writeListMarker(formatter, false, list_marker::kTable, print), 1);
  EXPECT_EQ(writeListMarker(formatter, true, list_marker::kForm, print), 1);
  EXPECT_EQ(writeListMarker(formatter, false, list_marker::kForm, print), 1);
  EXPECT_EQ(listMarkerDepth(), 0);
  {
    trace::Capture capture;
    // Nothing to close: not written, and the depth stays at 0.
    EXPECT_EQ(writeListMarker(formatter, false, list_marker::kList, print), 0);
    EXPECT_EQ(capture.lines().size(), 1u);
  }
  EXPECT_EQ(listMarkerDepth(), 0);
  std::vector<std::string> lines = print.lines;
  // The length 2 is passed because the set contains a NUL, at which a plain literal would end. On
  // an all-blank line the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
  for (std::string& l : lines) l.erase(l.find_last_not_of(std::string(" \0", 2)) + 1);
  EXPECT_THAT(markers(lines), ElementsAre("$TABLE 1", "$TABLEEND 1", "$FORM 1", "$FORMEND 1"));
}

}  // namespace
}  // namespace zeq
