// Equation markup inside paragraphs: its elements are ordinary elements whose character
// data runs on in the paragraph's lines, and the equation names that repeat earlier
// element names are built as those elements.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/paragraph_elements.hpp"
#include "model/sgml_parser.hpp"
#include "model/tag_tree.hpp"
#include "tests/support/model_builder.hpp"

namespace zeq {
namespace {

using testing_support::buildElement;
using testing_support::E;
using testing_support::RecordingPrint;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;

// These ids are written out as numbers, so the wrapper built in Paragraph does not depend on the
// name lookup that the tests below exercise through idOf.
constexpr int kGeneral = 33;
constexpr int kTitle = 37;
constexpr int kPara = 38;
constexpr int kText = 46;

// The id the parser gives a name (its lookup ignores case and takes the first match).
int idOf(std::string_view name) {
  // lookupTagId needs a variable for its second argument; its value is dropped because only the id
  // matters here.
  bool empty = false;
  return lookupTagId(name, empty);
}

// One PART with one titled paragraph whose `text` holds `inner`.
struct Paragraph {
  // The token source has to be complete before the body runs, since buildElement reads the whole
  // tree from it.
  explicit Paragraph(std::vector<Token> inner, std::string tail = {})
      : source(wrap(std::move(inner), std::move(tail))) {
    part = buildElement<Part>(source, nullptr, ParaNumbering{}, 1, &citations);
  }
  // A token carries the character data that stands before it. That is why `tail` travels on the
  // end tag of `text`: it becomes the text after the last inner element.
  static std::vector<Token> wrap(std::vector<Token> inner, std::string tail) {
    std::vector<Token> tokens{S(kGeneral), S(kPara), S(kTitle), E(kTitle, "Title"), S(kText)};
    tokens.insert(tokens.end(), inner.begin(), inner.end());
    tokens.push_back(E(kText, std::move(tail)));
    tokens.push_back(E(kPara));
    tokens.push_back(E(kGeneral));
    return tokens;
  }
  // The title precedes `text` in the tokens, yet this takes the paragraph's front child, so it
  // relies on the paragraph keeping its title outside the child list.
  Tag& text() {
    Tag& para = *part->childList().front().element();
    return *para.childList().front().element();
  }
  std::vector<std::string> lines(int language = 0) {
    RecordingPrint print;
    part->outputTo(language, source.formatter(), print);
    return print.lines;
  }

  // Declaration order matters: `citations` and `source` exist before buildElement is given them,
  // and `part` is destroyed before either.
  SectionCitations citations{0};
  ScriptedTagSource source;
  std::unique_ptr<Part> part;
};

// Skips text nodes, and gives null both for a missing child list and for one that holds text
// alone. The tree keeps ownership of the result.
const Tag* firstElement(const Tag& parent) {
  if (parent.children() == nullptr) return nullptr;
  for (const TagNode& node : *parent.children()) {
    if (node.isElement()) return node.element();
  }
  return nullptr;
}

TEST(EquationNamesTest, ResolveToTheirIdsOrToTheEarlierElements) {
  struct Case {
    const char* name;
    int id;
  };
  // clang-format off
  const Case cases[] = {
      {"EQINLINE", 130}, {"eqdispla", 131}, {"F", 132},   {"FD", 133},  {"FL", 134},  {"RM", 135},
      {"INF", 137},      {"FEN", 138},      {"RP", 139},  {"G", 143},   {"RAD", 144}, {"RCD", 145},
      {"SUM", 146},      {"LL", 147},       {"UL", 148},  {"b", 149},   {"HSP", 150}, {"NUM", 151},
      // The same names earlier in the table win: sup, fr, nu, de.
      {"SUP", 57},       {"FR", 56},        {"NU", 74},   {"DE", 75},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(idOf(c.name), c.id) << c.name;
}

TEST(EquationElementsTest, BuildPlainElements) {
  // Going by id instead of name also reaches 136, 140, 141 and 142, which no name in the table
  // above resolves to.
  for (int id = 130; id <= 151; ++id) {
    Paragraph p({S(id), E(id, "x")});
    const Tag* element = firstElement(p.text());
    // A missing element ends the whole test here, so the ids after it are not tried; the next
    // lines dereference the pointer.
    ASSERT_NE(element, nullptr) << id;
    EXPECT_EQ(element->className(), "Tag") << id;
    EXPECT_EQ(element->tagId(), id);
    EXPECT_EQ(element->privacyClass(), privacy::kUnclassified) << id;
  }
}

TEST(EquationElementsTest, RepeatedNamesAreBuiltAsTheEarlierElements) {
  struct Case {
    const char* name;
    const char* className;
  };
  // RM is the control: its name has no earlier match, and it must come out as a plain Tag beside
  // NU and DE, which are plain as well.
  const Case cases[] = {{"SUP", "SubSuper"}, {"FR", "EFText"}, {"NU", "Tag"}, {"DE", "Tag"}, {"RM", "Tag"}};
  for (const Case& c : cases) {
    const int id = idOf(c.name);
    Paragraph p({S(idOf("EQINLINE")), S(idOf("RM")), E(idOf("RM"), "a"), S(id), E(id, "2"), E(idOf("EQINLINE"))});
    const Tag* equation = firstElement(p.text());
    ASSERT_NE(equation, nullptr) << c.name;
    ASSERT_EQ(equation->tagId(), 130);
    ASSERT_NE(equation->children(), nullptr);
    // Exactly two, because no token inside the equation has character data directly under
    // EQINLINE; a stray text node would also shift the index used next.
    ASSERT_EQ(equation->children()->size(), 2u) << c.name;
    const Tag* built = equation->children()->at(1).element();
    ASSERT_NE(built, nullptr) << c.name;
    EXPECT_EQ(built->className(), c.className) << c.name;
    EXPECT_EQ(built->tagId(), id) << c.name;
  }
}

// Equation markup leaves no trace in the layout: the paragraph prints exactly as the
// same words written as plain text, in its own lines and no more of them.
TEST(EquationLayoutTest, RunsOnAsTheParagraphsText) {
  const int eq = idOf("EQINLINE");
  const int display = idOf("EQDISPLA");
  const int rm = idOf("RM");
  const int inf = idOf("INF");
  const int f = idOf("F");
  const int fd = idOf("FD");
  const int fl = idOf("FL");
  struct Case {
    const char* name;
    std::vector<Token> inner;
    std::string tail;
    std::string plain;
  };
  // In the nested case "Use " comes before F, "x" closes RM, "y" closes FL and " here." is the
  // tail. No token holds the blank between x and y, so the layout has to supply it.
  const std::vector<Case> cases = {
      {"inline RM and INF", {S(eq), S(rm), E(rm, "a"), S(inf), E(inf, "b"), E(eq)}, "", "a b"},
      {"inline within text", {S(eq, "Let "), S(rm), E(rm, "a"), S(inf), E(inf, "b"), E(eq)}, " hold.", "Let a b hold."},
      {"nested fraction parts",
       {S(eq, "Use "), S(f), S(fd), S(rm), E(rm, "x"), E(fd), S(fl), E(fl, "y"), E(f), E(eq)},
       " here.",
       "Use x y here."},
      {"display equation",
       {S(display, "Where "), S(rm), E(rm, "w"), S(inf), E(inf, "c"), E(display)},
       " is the mass.",
       "Where w c is the mass."},
      {"display equation alone", {S(display), S(rm), E(rm, "w"), E(display)}, "", "w"},
  };
  for (const Case& c : cases) {
    Paragraph equation(c.inner, c.tail);
    // The reference paragraph has no inner tokens; all its words arrive as the tail, through the
    // same wrapper, so the element markup is the only difference between the two.
    Paragraph plain({}, c.plain);
    const auto lines = equation.lines();
    EXPECT_EQ(lines, plain.lines()) << c.name;
    // One paragraph: its number, title and text share the first text line.
    int withText = 0;
    // The search text can be as short as "w" in the last case, so the count holds only while no
    // other printed line contains that letter.
    for (const std::string& line : lines) {
      if (line.find(c.plain) == std::string::npos) continue;
      ++withText;
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // prefix test.
      EXPECT_EQ(line.rfind("1.1 Title", 0), 0u) << c.name << ": " << line;
    }
    EXPECT_EQ(withText, 1) << c.name;
  }
}

TEST(EquationLayoutTest, InlineEquationLettersAreOneBlankApart) {
  const int eq = idOf("EQINLINE");
  Paragraph p({S(eq), S(idOf("RM")), E(idOf("RM"), "a"), S(idOf("INF")), E(idOf("INF"), "b"), E(eq)});
  const auto lines = p.lines();
  const auto at = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.find("Title") != std::string::npos; });
  ASSERT_NE(at, lines.end());
  // Trailing blanks go first, so that the last three characters are the end of the text and not
  // padding.
  std::string line = *at;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  EXPECT_EQ(line.substr(line.size() - 3), "a b");
  // "1.1 Title" fills positions 0 to 8. Positions 9 to 20 must be blank, so the equation cannot
  // begin before position 21.
  EXPECT_EQ(line.substr(0, 21).find_first_not_of(" ", 9), std::string::npos) << line;
}

}  // namespace
}  // namespace zeq
