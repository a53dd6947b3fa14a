#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/trace/trace.hpp"
#include "text/structure_list.hpp"
#include "tests/support/files.hpp"

namespace {

using zeq::CompareScope;
using zeq::DocExportMeta;
using zeq::DocMeta;
using zeq::MyMetaList;

// ---- Lists by hand ----
//
// One token per element: "H" header, "T" trailer, "_" blank line ("_:x" with text x),
// "P1".."P3" a PART line ("P1:x" with text x), and "c:text" for the other kinds:
// i numbered item, t paragraph title, n note, u unnumbered item line, x text lines.

struct Token {
  int code;
  std::string number;
  std::string text;
};

Token parseToken(std::string_view tok) {
  auto rest = [&tok](std::size_t from) { return std::string(tok.size() > from ? tok.substr(from) : ""); };
  if (tok == "H") return {-11, "", "HEADER"};
  if (tok == "T") return {-9, "", ""};
  if (tok[0] == '_') return {-2, "", rest(2)};
  if (tok[0] == 'P') {
    std::string text = "PART " + std::string(1, tok[1]);
    if (tok.size() > 3) text += " " + rest(3);
    return {-5, std::string(1, tok[1]), text};
  }
  const std::string text = rest(2);
  switch (tok[0]) {
    case 'i': return {1, ".1", text};
    case 't': return {-6, "", text};
    case 'n': return {-1, "", text};
    case 'u': return {-3, "", text};
    case 'x': return {-7, "", text};
  }
  ADD_FAILURE() << "bad token " << tok;
  return {-7, "", text};
}

std::string tokenOf(const DocMeta& e) {
  switch (e.code) {
    case -11: return "H";
    case -9: return "T";
    case -2: return e.text.empty() ? "_" : "_:" + e.text;
    case -5: {
      const std::string plain = "PART " + e.numberText;
      return "P" + e.numberText + (e.text.size() > plain.size() ? ":" + e.text.substr(plain.size() + 1) : "");
    }
    case 1: return "i:" + e.text;
    case -6: return "t:" + e.text;
    case -1: return "n:" + e.text;
    case -3: return "u:" + e.text;
    case -7: return "x:" + e.text;
  }
  return "?";
}

void fill(DocExportMeta& m, const std::vector<std::string>& tokens) {
  MyMetaList* list = m.createElementList(zeq::kStandardFormat);
  for (const std::string& tok : tokens) {
    const Token t = parseToken(tok);
    auto e = std::make_unique<DocMeta>(t.code, t.code == 1 ? 3 : 0, t.number);
    e->setTexts(t.text, std::string(t.text.size(), 'M'));
    list->addTail(std::move(e));
  }
}

// "state token" per element, e.g. "1H 5i:X 2T".
std::string dump(const MyMetaList& list) {
  std::string out;
  for (const DocMeta& e : list) {
    if (!out.empty()) out += ' ';
    out += std::to_string(e.matchState) + tokenOf(e);
  }
  return out;
}

// Every state is one of 0-5 and every partner is a node of the other list; paired elements
// point at each other (the copies of deleted elements carry their original's partner).
void expectSound(const MyMetaList& viewed, const MyMetaList& base, bool mutual = true) {
  for (const DocMeta& e : viewed) {
    EXPECT_TRUE(e.matchState >= 0 && e.matchState <= 5) << tokenOf(e);
    if (!e.partner) continue;
    EXPECT_TRUE(base.holds(e.partner)) << tokenOf(e);
    if (mutual && e.matchState != zeq::kDeleted) {
      EXPECT_EQ(e.partner->partner, &e) << tokenOf(e);
    }
  }
  for (const DocMeta& e : base) {
    EXPECT_TRUE(e.matchState >= 0 && e.matchState <= 5) << tokenOf(e);
    if (!e.partner) continue;
    EXPECT_TRUE(viewed.holds(e.partner)) << tokenOf(e);
    if (mutual) {
      EXPECT_EQ(e.partner->partner, &e) << tokenOf(e);
    }
  }
}

struct Compared {
  DocExportMeta viewed;
  DocExportMeta base;
  CompareScope scope = CompareScope::None;
};

std::unique_ptr<Compared> compare(const std::vector<std::string>& baseTokens,
                                  const std::vector<std::string>& viewedTokens, bool mutual = true) {
  auto c = std::make_unique<Compared>();
  fill(c->base, baseTokens);
  fill(c->viewed, viewedTokens);
  c->scope = c->viewed.alignMetaLists(c->base);
  expectSound(*c->viewed.elements, *c->base.elements, mutual);
  return c;
}

// ---- Normalising ----

// The rule applied literally: each replacement repeated until nothing is left to replace.
std::string naiveNormalise(std::string_view in) {
  std::string s(in);
  auto replaceAll = [&s](std::string_view from, std::string_view to) {
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  };
  replaceAll("&nbsp;", "");
  replaceAll("<br> ", " ");
  replaceAll("<br>", " ");
  const char* ws = " \t\r\n\v\f";
  const std::size_t b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  const std::size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

TEST(CompareNormaliseTest, RepeatedReplacementsAndTrimming) {
  struct Case {
    std::string in;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"&nb&nbsp;sp;", ""},  // the removal makes a new "&nbsp;"
      {"&&nbsp;nbsp;x", "x"},
      {"<b&nbsp;r>x", "x"},     // ... or a new "<br>"
      {"a<br><br> b", "a b"},   // "<br> " twice, one blank left
      {"a<br> <br>b", "a  b"},  // then the plain "<br>"
      {"a<br>&nbsp; b", "a b"},
      {"a <br>b", "a  b"},
      {" \t&nbsp;a b\v\f\r\n", "a b"},
      {std::string("a\0<br>b", 7), std::string("a\0 b", 4)},
      {"<br>", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zeq::normaliseCompareText(c.in), c.out) << c.in;
    EXPECT_EQ(naiveNormalise(c.in), c.out) << c.in;
  }
}

TEST(CompareNormaliseTest, OnePassAgreesWithTheRepeatedRule) {
  const std::array<std::string_view, 16> pieces = {"&nbsp;", "<br>", " ", " ", "a", "b", "&nb", "sp;",
                                                   "<b",     "r>",   "&", ";", "<", ">", "\t",  "nbsp;"};
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  for (int n = 0; n < 50000; ++n) {
    std::string s;
    for (int k = length(rng); k > 0; --k) s += pieces[pick(rng)];
    ASSERT_EQ(zeq::normaliseCompareText(s), naiveNormalise(s)) << '"' << s << '"';
  }
}

TEST(CompareNormaliseTest, EqualTextFollowsTheTextAfterItChanges) {
  DocMeta a(1, 3), b(1, 3);
  a.setTexts("one&nbsp; two<br>three", "");
  b.setTexts("one two three", "");
  EXPECT_TRUE(a.equalText(b));
  b.setTexts("one two four", "");
  EXPECT_FALSE(a.equalText(b));
}

// ---- Parts ----

TEST(CompareSplitTest, BoundsAndTheLastPartWins) {
  DocExportMeta m;
  fill(m, {"H", "P1", "i:A", "P1:AGAIN", "i:B", "P2", "i:C", "T"});
  std::array<DocMeta*, 8> b{};
  DocExportMeta::splitIntoParts(m.elements, b);
  auto at = [&m](int i) {
    DocMeta* e = m.elements->head();
    while (i-- > 0) e = MyMetaList::next(e);
    return e;
  };
  EXPECT_EQ(b[0], at(0));
  EXPECT_EQ(b[1], at(2));
  EXPECT_EQ(b[2], at(3));
  EXPECT_EQ(b[3], at(4));
  EXPECT_EQ(b[4], at(5));
  EXPECT_EQ(b[5], nullptr);
  EXPECT_EQ(b[6], nullptr);
  EXPECT_EQ(b[7], at(7));

  // A PART word that is no digit 1-3 makes no bound; an empty list none at all.
  DocExportMeta f;
  fill(f, {"H", "P4", "T"});
  DocExportMeta::splitIntoParts(f.elements, b);
  EXPECT_EQ(b[0], f.elements->head());
  EXPECT_EQ(b[7], f.elements->tail());
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(b[i], nullptr) << i;
  MyMetaList empty;
  DocExportMeta::splitIntoParts(&empty, b);
  for (DocMeta* e : b) EXPECT_EQ(e, nullptr);
}

// ---- Align and merge ----

struct AlignCase {
  const char* name;
  std::vector<std::string> base;
  std::vector<std::string> viewed;
  CompareScope scope;
  std::string viewedAfter;  // the merged viewed list
  std::string baseAfter;
};

void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }

class CompareAlignTest : public ::testing::TestWithParam<AlignCase> {};

TEST_P(CompareAlignTest, StatesAndInsertedCopies) {
  const AlignCase& c = GetParam();
  auto r = compare(c.base, c.viewed);
  EXPECT_EQ(r->scope, c.scope);
  EXPECT_EQ(dump(*r->viewed.elements), c.viewedAfter);
  EXPECT_EQ(dump(*r->base.elements), c.baseAfter);
}

const std::vector<std::string> kWithParts = {"H",  "_", "P1",  "_", "t:GENERAL", "i:A", "i:B", "_",
                                             "P2", "_", "i:C", "_", "P3",        "i:D", "T"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareAlignTest,
    ::testing::Values(
        AlignCase{"IdenticalByParts", kWithParts, kWithParts, CompareScope::ByParts,
                  "1H 1_ 1P1 1_ 1t:GENERAL 1i:A 1i:B 1_ 1P2 1_ 1i:C 1_ 1P3 1i:D 1T",
                  "1H 1_ 1P1 1_ 1t:GENERAL 1i:A 1i:B 1_ 1P2 1_ 1i:C 1_ 1P3 1i:D 1T"},
        AlignCase{"IdenticalWhole", {"H", "_", "i:A", "_", "T"}, {"H", "_", "i:A", "_", "T"}, CompareScope::Whole,
                  "1H 1_ 1i:A 1_ 1T", "1H 1_ 1i:A 1_ 1T"},
        // X removed between A and B: X goes back in with the blank line after it.
        AlignCase{"ItemRemoved", {"H", "_", "i:A", "i:X", "_", "i:B", "T"}, {"H", "_", "i:A", "i:B", "T"},
                  CompareScope::Whole, "1H 1_ 1i:A 5i:X 5_ 2i:B 2T", "1H 1_ 1i:A 5i:X 0_ 2i:B 2T"},
        // ... and with that blank line kept, only X goes back in.
        AlignCase{"ItemRemovedBlankKept", {"H", "_", "i:A", "i:X", "_", "i:B", "T"},
                  {"H", "_", "i:A", "_", "i:B", "T"}, CompareScope::Whole, "1H 1_ 1i:A 5i:X 2_ 2i:B 2T",
                  "1H 1_ 1i:A 5i:X 2_ 2i:B 2T"},
        // The back walk must not pair again what the front walk paired.
        AlignCase{"DeletedTwin", {"H", "i:X", "i:X", "T"}, {"H", "i:X", "T"}, CompareScope::Whole,
                  "1H 1i:X 5i:X 2T", "1H 1i:X 5i:X 2T"},
        AlignCase{"AddedTwin", {"H", "i:X", "T"}, {"H", "i:X", "i:X", "T"}, CompareScope::Whole, "1H 1i:X 4i:X 2T",
                  "1H 1i:X 2T"},
        // Inside a PART the walks must not run into the next one.
        AlignCase{"DeletedTwinInPart", {"H", "P1", "i:X", "i:X", "P2", "i:Y", "T"}, {"H", "P1", "i:X", "P2", "i:Y", "T"},
                  CompareScope::ByParts, "1H 1P1 1i:X 5i:X 1P2 1i:Y 1T", "1H 1P1 1i:X 5i:X 1P2 1i:Y 1T"},
        AlignCase{"AddedTwinInPart", {"H", "P1", "i:X", "P2", "i:Y", "T"}, {"H", "P1", "i:X", "i:X", "P2", "i:Y", "T"},
                  CompareScope::ByParts, "1H 1P1 1i:X 4i:X 1P2 1i:Y 1T", "1H 1P1 1i:X 1P2 1i:Y 1T"},
        // The last item of a PART deleted: the front walk pairs all of the viewed PART, and
        // the copy still goes in, before the next PART.
        AlignCase{"DeletedAtEndOfPart", {"H", "P1", "_", "i:A", "_", "i:X", "_", "P2", "i:B", "T"},
                  {"H", "P1", "_", "i:A", "_", "P2", "i:B", "T"}, CompareScope::ByParts,
                  "1H 1P1 1_ 1i:A 1_ 5i:X 5_ 1P2 1i:B 1T", "1H 1P1 1_ 1i:A 1_ 5i:X 0_ 1P2 1i:B 1T"},
        AlignCase{"TitleAddedInPart",
                  {"H", "P1", "_", "t:ONE", "i:A", "_", "t:TWO", "i:B", "_", "P2", "i:C", "T"},
                  {"H", "P1", "_", "t:ONE", "i:A", "_", "t:NEW", "i:N", "_", "t:TWO", "i:B", "_", "P2", "i:C", "T"},
                  CompareScope::ByParts, "1H 1P1 1_ 1t:ONE 1i:A 1_ 4t:NEW 4i:N 0_ 2t:TWO 2i:B 2_ 1P2 1i:C 1T",
                  "1H 1P1 1_ 1t:ONE 1i:A 1_ 2t:TWO 2i:B 2_ 1P2 1i:C 1T"},
        // Text runs are never marked, whether changed or added.
        AlignCase{"TextRunChanged", {"H", "_", "x:alpha", "_", "T"}, {"H", "_", "x:beta", "_", "T"},
                  CompareScope::Whole, "1H 1_ 0x:beta 2_ 2T", "1H 1_ 0x:alpha 2_ 2T"},
        AlignCase{"TextRunAdded", {"H", "i:A", "T"}, {"H", "i:A", "x:more", "T"}, CompareScope::Whole,
                  "1H 1i:A 0x:more 2T", "1H 1i:A 2T"},
        AlignCase{"BlankAndUnnumberedLinesAlwaysEqual", {"H", "u:one", "_:a", "i:A", "T"},
                  {"H", "u:two", "_:b", "i:A", "T"}, CompareScope::Whole, "1H 1u:two 1_:b 1i:A 1T",
                  "1H 1u:one 1_:a 1i:A 1T"},
        AlignCase{"NormalisedTextsEqual", {"H", "i:one&nbsp; two<br>three", "t:<br> Title", "T"},
                  {"H", "i:one two three", "t:Title", "T"}, CompareScope::Whole, "1H 1i:one two three 1t:Title 1T",
                  "1H 1i:one&nbsp; two<br>three 1t:<br> Title 1T"},
        // Two joins make two blanks: a changed item.
        AlignCase{"TwoJoinsAreNotOneBlank", {"H", "i:one<br><br>two", "T"}, {"H", "i:one two", "T"},
                  CompareScope::Whole, "1H 5i:one<br><br>two 4i:one two 2T", "1H 5i:one<br><br>two 2T"},
        AlignCase{"MovedItemsPairInTheMiddle", {"H", "i:A", "i:B", "i:C", "i:D", "T"},
                  {"H", "i:C", "i:B", "i:A", "i:D", "T"}, CompareScope::Whole, "1H 3i:C 3i:B 3i:A 2i:D 2T",
                  "1H 3i:A 3i:B 3i:C 2i:D 2T"},
        // The first unpaired equal element in list order is taken.
        AlignCase{"MiddlePassTakesTheFirstEqual", {"H", "i:A", "i:X", "i:B", "i:X", "i:C", "T"},
                  {"H", "i:Z", "i:X", "i:Y", "T"}, CompareScope::Whole, "1H 5i:A 4i:Z 3i:X 5i:B 5i:X 5i:C 4i:Y 2T",
                  "1H 5i:A 3i:X 5i:B 5i:X 5i:C 2T"},
        AlignCase{"DuplicatePartOneLastWins", {"H", "_", "P1", "i:B", "T"}, {"H", "_", "P1", "i:A", "P1", "i:B", "T"},
                  CompareScope::ByParts, "1H 1_ 4P1 4i:A 1P1 1i:B 1T", "1H 1_ 1P1 1i:B 1T"},
        // PART lines on one side only: compared whole.
        AlignCase{"PartsOnlyInViewed", {"H", "_", "i:A", "i:B", "T"}, {"H", "_", "P1", "_", "i:A", "i:B", "T"},
                  CompareScope::Whole, "1H 1_ 4P1 0_ 2i:A 2i:B 2T", "1H 1_ 2i:A 2i:B 2T"},
        AlignCase{"PartsOnlyInBase", {"H", "_", "P1", "_", "i:A", "T"}, {"H", "_", "i:A", "T"}, CompareScope::Whole,
                  "1H 1_ 5P1 5_ 2i:A 2T", "1H 1_ 5P1 0_ 2i:A 2T"},
        // PART lines out of order would make segments overlap: compared whole.
        AlignCase{"PartsOutOfOrder", {"H", "P2", "i:A", "P1", "i:B", "T"}, {"H", "P1", "i:B", "P2", "i:A", "T"},
                  CompareScope::Whole, "1H 3P1 3i:B 3P2 3i:A 2T", "1H 3P2 3i:A 3P1 3i:B 2T"},
        // Without PART 1 a list is compared from its PART 2 on.
        AlignCase{"NoPartOneComparedFromPartTwo", {"H", "_", "P1", "i:A", "P2", "i:B", "T"},
                  {"H", "_", "P2", "i:B", "T"}, CompareScope::ByParts, "0H 0_ 1P2 1i:B 1T",
                  "0H 0_ 0P1 0i:A 1P2 1i:B 1T"}),
    [](const ::testing::TestParamInfo<AlignCase>& p) { return std::string(p.param.name); });
// clang-format on

TEST(CompareScopeTest, MissingOrEmptyListComparesNothing) {
  DocExportMeta viewed, base;
  fill(base, {"H", "i:A", "T"});
  EXPECT_EQ(viewed.alignMetaLists(base), CompareScope::None);  // no list yet
  viewed.createElementList(zeq::kStandardFormat);
  EXPECT_EQ(viewed.alignMetaLists(base), CompareScope::None);
  EXPECT_EQ(base.alignMetaLists(viewed), CompareScope::None);
  EXPECT_EQ(dump(*base.elements), "0H 0i:A 0T");
  EXPECT_TRUE(viewed.elements->empty());
}

TEST(CompareInsertTest, CopyCarriesTheElementInStateDeleted) {
  DocExportMeta viewed, base, alt;
  fill(viewed, {"H", "T"});
  fill(base, {"i:X"});
  fill(alt, {"i:Y"});
  DocMeta* x = base.elements->head();
  x->alternate = alt.elements->head();
  x->numberText = ".7";
  DocMeta* copy = viewed.insertDeletedCopy(*x, viewed.elements->tail());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(dump(*viewed.elements), "0H 5i:X 0T");
  EXPECT_EQ(copy->numberText, ".7");
  EXPECT_EQ(copy->marks, "M");
  EXPECT_EQ(copy->alternate, alt.elements->head());
  EXPECT_EQ(x->matchState, 0);
  // A position outside the list inserts nothing.
  EXPECT_EQ(viewed.insertDeletedCopy(*x, x), nullptr);
  EXPECT_EQ(viewed.elements->size(), 3u);
}

// ---- Alternate list ----

struct AlternateCase {
  const char* name;
  std::vector<std::string> base;
  std::vector<std::string> alternate;
  int result;
  // Per base element, the alternate's index or -1.
  std::vector<int> links;
};

void PrintTo(const AlternateCase& c, std::ostream* os) { *os << c.name; }

class CompareAlternateTest : public ::testing::TestWithParam<AlternateCase> {};

TEST_P(CompareAlternateTest, LinksAndResult) {
  const AlternateCase& c = GetParam();
  DocExportMeta base, alt;
  fill(base, c.base);
  fill(alt, c.alternate);
  int i = 0;
  for (DocMeta& e : *base.elements) e.matchState = i++ % 6;
  EXPECT_EQ(base.linkAlternateList(*alt.elements), c.result);
  std::vector<int> links;
  for (const DocMeta& e : *base.elements) {
    links.push_back(alt.elements->indexOf(e.alternate));
    if (e.alternate) {
      EXPECT_EQ(e.alternate->matchState, e.matchState) << tokenOf(e);
    }
  }
  EXPECT_EQ(links, c.links);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareAlternateTest,
    ::testing::Values(
        AlternateCase{"Same", {"H", "_", "i:A", "T"}, {"H", "_", "i:a", "T"}, 1, {0, 1, 2, 3}},
        // A run of blank and unnumbered lines is passed over when one side is at an unnumbered line.
        AlternateCase{"BlankRunInBase", {"H", "u:x", "_", "i:A", "T"}, {"H", "i:a", "T"}, 1, {0, -1, -1, 1, 2}},
        AlternateCase{"BlankRunInAlternate", {"H", "i:A", "T"}, {"H", "u:y", "_", "i:a", "T"}, 1, {0, 3, 4}},
        AlternateCase{"BlankRunsOnBothSides",
                      {"H", "u:x", "_", "i:A", "T"},
                      {"H", "_", "u:y", "_", "i:a", "T"},
                      1,
                      {0, -1, -1, 4, 5}},
        // Plain blank lines are paired like any element.
        AlternateCase{
            "BlankLinesPairedInTurn", {"H", "_", "_", "i:A", "T"}, {"H", "_", "i:a", "T"}, 0, {0, 1, 2, 3, -1}},
        AlternateCase{"AlternateShorter", {"H", "i:A", "T"}, {"H", "i:a"}, 0, {0, 1, -1}},
        AlternateCase{"AlternateLonger", {"H", "i:A"}, {"H", "i:a", "T"}, 0, {0, 1}},
        // A skip that reaches the end of a list ends the link.
        AlternateCase{"RunToTheEnd", {"H", "u:x", "_"}, {"H", "i:a"}, 0, {0, -1, -1}},
        AlternateCase{"EmptyAlternate", {"H"}, {}, 0, {-1}}),
    [](const ::testing::TestParamInfo<AlternateCase>& p) { return std::string(p.param.name); });

TEST(CompareAlternateTraceTest, DiagnosticsGoToTheTraceSink) {
  {
    DocExportMeta base, alt;
    fill(base, {"H", "u:x", "i:A", "T"});
    fill(alt, {"H", "t:A", "T"});
    zeq::trace::Capture capture;
    EXPECT_EQ(base.linkAlternateList(*alt.elements), 1);
    EXPECT_THAT(capture.lines(), ::testing::ElementsAre(::testing::HasSubstr("MetaList compare found 1 mismatches.")));
  }
  {
    DocExportMeta base, alt;
    fill(base, {"H", "i:A"});
    fill(alt, {"H", "i:A", "_", "T"});
    zeq::trace::Capture capture;
    EXPECT_EQ(base.linkAlternateList(*alt.elements), 0);
    EXPECT_THAT(capture.lines(),
                ::testing::ElementsAre(::testing::HasSubstr("MetaList count mismatch; original=2 alternate=4.")));
  }
  {
    // The alternate ending first is not reported as a count mismatch.
    DocExportMeta base, alt;
    fill(base, {"H", "i:A", "T"});
    fill(alt, {"H"});
    zeq::trace::Capture capture;
    EXPECT_EQ(base.linkAlternateList(*alt.elements), 0);
    EXPECT_TRUE(capture.lines().empty());
  }
}

// The viewer's order: link the alternate on the base, compare, give the states to the
// alternate and take its texts into the viewed list.
TEST(CompareViewerOrderTest, StatesAndTextsAfterTheCompare) {
  DocExportMeta viewed, base, alt;
  fill(base, {"H", "_", "i:A", "i:X", "_", "i:B", "T"});
  fill(alt, {"H", "_", "i:a", "i:x", "_", "i:b", "T"});
  fill(viewed, {"H", "_", "i:A", "i:B", "i:N", "T"});
  for (DocMeta& e : *alt.elements) e.marks = "alt";
  ASSERT_EQ(base.linkAlternateList(*alt.elements), 1);
  ASSERT_EQ(viewed.alignMetaLists(base), CompareScope::Whole);
  base.copyStatesToAlternate();
  viewed.takeAlternateTexts(base.elements);
  EXPECT_EQ(dump(*base.elements), "1H 1_ 1i:A 5i:X 0_ 3i:B 2T");
  EXPECT_EQ(dump(*alt.elements), "1H 1_ 1i:a 5i:x 0_ 3i:b 2T");
  // Paired elements show the alternate's text; the added one keeps its own, and the copy of
  // the deleted X keeps the base text but carries its alternate for the emission.
  EXPECT_EQ(dump(*viewed.elements), "1H 1_ 1i:a 5i:X 5_ 3i:b 4i:N 2T");
  const DocMeta* copyOfX = MyMetaList::next(MyMetaList::next(MyMetaList::next(viewed.elements->head())));
  EXPECT_EQ(copyOfX->alternate, MyMetaList::next(MyMetaList::next(MyMetaList::next(alt.elements->head()))));
  EXPECT_EQ(MyMetaList::next(MyMetaList::next(viewed.elements->head()))->marks, "alt");
}

// ---- Against GNU diff ----
//
// For one edit of a numbered item, title or note, with nothing moved or repeated, the
// elements the compare marks are the lines diff reports for dumps of one element per line.

bool isMarked(const DocMeta& e) { return e.kind == 21 || e.kind == 22 || e.kind == 26 || e.kind == 28; }

void writeDump(const std::filesystem::path& path, const MyMetaList& list) {
  std::ofstream out(path, std::ios::binary);
  for (const DocMeta& e : list) {
    out << e.kind;
    if (e.kind != 24 && e.kind != 25) out << '|' << e.compareText();
    out << '\n';
  }
}

// diff's normal output: the 1-based lines of the first file it deletes or changes and of the
// second file it adds or changes.
bool runDiff(const std::filesystem::path& a, const std::filesystem::path& b, std::set<int>& removed,
             std::set<int>& added) {
  const std::string command = "/usr/bin/diff '" + a.string() + "' '" + b.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    // Hunk lines only: "L[,L]{a,c,d}R[,R]"; the text lines start with '<', '>' or '-'.
    int l1 = 0, l2 = 0, r1 = 0, r2 = 0;
    char op = 0;
    const char* at = buffer;
    auto number = [&at](int& v) {
      if (*at < '0' || *at > '9') return false;
      v = 0;
      while (*at >= '0' && *at <= '9') v = v * 10 + (*at++ - '0');
      return true;
    };
    if (!number(l1)) continue;
    l2 = l1;
    if (*at == ',') {
      ++at;
      if (!number(l2)) continue;
    }
    op = *at++;
    if (op != 'a' && op != 'c' && op != 'd') continue;
    if (!number(r1)) continue;
    r2 = r1;
    if (*at == ',') {
      ++at;
      if (!number(r2)) continue;
    }
    if (op != 'a')
      for (int i = l1; i <= l2; ++i) removed.insert(i);
    if (op != 'd')
      for (int i = r1; i <= r2; ++i) added.insert(i);
  }
  const int status = pclose(pipe);
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

TEST(CompareAgainstDiffTest, SingleEditsMarkWhatDiffReports) {
  if (!std::filesystem::exists("/usr/bin/diff")) GTEST_SKIP() << "no /usr/bin/diff";
  // clang-format off
  const std::vector<std::string> section = {
      "H",       "_",          "P1:GENERAL", "_",    "t:SUMMARY", "i:Scope", "i:Related work", "n:Edit this",
      "_",       "t:QUALITY",  "i:Tests",    "i:Mock-ups", "_",     "P2:PRODUCTS", "_", "t:MATERIALS",
      "i:Steel", "i:Concrete", "i:Timber",   "_",    "P3:EXECUTION", "_", "t:INSTALLATION", "i:Fix",
      "i:Clean", "_",          "T"};
  // clang-format on
  struct Edit {
    std::string what;
    std::vector<std::string> viewed;
  };
  std::vector<Edit> edits;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i][0];
    if (c != 'i' && c != 't' && c != 'n') continue;
    std::vector<std::string> v = section;
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
    edits.push_back({"delete " + section[i], v});
    v = section;
    v[i] += " changed";
    edits.push_back({"change " + section[i], v});
    v = section;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), "i:New item");
    edits.push_back({"insert before " + section[i], v});
    v = section;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(i) + 1, "t:NEW TITLE");
    edits.push_back({"insert after " + section[i], v});
  }

  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("section_compare_diff_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    auto r = compare(section, edit.viewed);
    // The base as it was and the viewed list without the inserted copies.
    writeDump(dir / "base", *r->base.elements);
    std::set<int> compareRemoved, compareAdded;
    int line = 1;
    for (const DocMeta& e : *r->base.elements) {
      if (e.matchState == zeq::kDeleted) compareRemoved.insert(line);
      ++line;
    }
    DocExportMeta viewedAgain;
    fill(viewedAgain, edit.viewed);
    writeDump(dir / "viewed", *viewedAgain.elements);
    line = 1;
    for (const DocMeta& e : *r->viewed.elements) {
      if (e.matchState == zeq::kDeleted) continue;
      if (e.matchState == zeq::kAdded) compareAdded.insert(line);
      ++line;
    }
    std::set<int> diffRemoved, diffAdded;
    ASSERT_TRUE(runDiff(dir / "base", dir / "viewed", diffRemoved, diffAdded));
    // diff also reports blank lines; the compare marks only the four kinds.
    auto marked = [](const MyMetaList& list, const std::set<int>& lines) {
      std::set<int> out;
      int n = 1;
      for (const DocMeta& e : list) {
        if (lines.count(n) && isMarked(e)) out.insert(n);
        ++n;
      }
      return out;
    };
    EXPECT_EQ(compareRemoved, marked(*r->base.elements, diffRemoved));
    EXPECT_EQ(compareAdded, marked(*viewedAgain.elements, diffAdded));
    EXPECT_FALSE(compareRemoved.empty() && compareAdded.empty());
  }
  std::filesystem::remove_all(dir);
}

// ---- Any two lists ----

// Random lists over a small alphabet (so that elements repeat and move): the states and
// partners stay sound, the viewed list's own elements keep their order, and every element
// the compare marks deleted gets its copy.
constexpr int kRandomRounds = 3000;

TEST(CompareRandomListsTest, StatesPartnersAndCopiesStaySound) {
  const std::vector<std::string> alphabet = {"_",   "_",   "u:u", "P1",  "P2",  "P3",  "t:T", "t:U",
                                             "i:A", "i:B", "i:C", "i:A", "n:N", "x:X", "x:Y"};
  std::mt19937 rng(77);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int n = 0; n < kRandomRounds; ++n) {
    auto make = [&] {
      std::vector<std::string> v = {"H"};
      for (int k = length(rng); k > 0; --k) v.push_back(alphabet[pick(rng)]);
      v.push_back("T");
      return v;
    };
    const std::vector<std::string> baseTokens = make();
    const std::vector<std::string> viewedTokens = make();
    SCOPED_TRACE(::testing::PrintToString(baseTokens) + " / " + ::testing::PrintToString(viewedTokens));
    auto r = compare(baseTokens, viewedTokens);
    // The viewed list's own elements never take state 5; the copies are of marked kinds or
    // the blank lines that go with them.
    std::vector<std::string> own;
    for (const DocMeta& e : *r->viewed.elements) {
      if (e.matchState != zeq::kDeleted) {
        own.push_back(tokenOf(e));
      } else {
        EXPECT_TRUE(isMarked(e) || e.kind == 24 || e.kind == 25) << tokenOf(e);
      }
    }
    std::vector<std::string> expectOwn;
    DocExportMeta fresh;
    fill(fresh, viewedTokens);
    for (const DocMeta& e : *fresh.elements) expectOwn.push_back(tokenOf(e));
    EXPECT_EQ(own, expectOwn);
    if (::testing::Test::HasFailure()) break;
  }
}

// ---- Whole sections ----

struct BuiltSection {
  explicit BuiltSection(const char* name) {
    const std::string bytes = zeq::testing_support::readFixture("sections/" + std::string(name));
    data = std::make_unique<char[]>(bytes.size() + 1);
    bytes.copy(data.get(), bytes.size());
    meta.setRange(data.get(), static_cast<int>(bytes.size()));
    built = !bytes.empty() && meta.collectElements(0) == 1;
  }
  const DocMeta* find(int k, std::string_view textStart) const {
    for (const DocMeta& e : *meta.elements)
      if (e.kind == k && e.text.rfind(textStart, 0) == 0) return &e;
    return nullptr;
  }
  std::unique_ptr<char[]> data;
  DocExportMeta meta;
  bool built = false;
};

TEST(CompareSectionTest, ItemDeletedInOnePartAndAddedInAnother) {
  BuiltSection base("compare_base.mas"), viewed("compare_viewed.mas");
  ASSERT_TRUE(base.built && viewed.built);
  const DocMeta* related = base.find(28, "Related sections");
  const DocMeta* protect = viewed.find(28, "Protect materials");
  const DocMeta* submittals = viewed.find(28, "Submittals");
  ASSERT_TRUE(related && protect && submittals);
  EXPECT_EQ(viewed.meta.alignMetaLists(base.meta), CompareScope::ByParts);
  expectSound(*viewed.meta.elements, *base.meta.elements);
  EXPECT_EQ(related->matchState, zeq::kDeleted);
  EXPECT_EQ(protect->matchState, zeq::kAdded);

  std::vector<const DocMeta*> copies;
  for (const DocMeta& e : *viewed.meta.elements) {
    if (e.matchState == zeq::kDeleted) {
      copies.push_back(&e);
    } else if (&e != protect && e.kind != 25) {
      EXPECT_NE(e.matchState, 0) << tokenOf(e);
    }
  }
  // The deleted item goes back in with its blank line (the blank before it was paired on the
  // way in); the blank after the added item is left unpaired.
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0]->text, related->text);
  EXPECT_EQ(copies[0]->numberText, ".2");
  EXPECT_EQ(copies[1]->kind, 25);
  EXPECT_EQ(MyMetaList::next(copies[0]), copies[1]);
  EXPECT_EQ(MyMetaList::next(copies[1]), submittals);
  EXPECT_EQ(submittals->matchState, zeq::kEndMatch);
  EXPECT_EQ(MyMetaList::next(protect)->matchState, 0);
}

TEST(CompareSectionTest, SameSectionAllStartMatch) {
  BuiltSection a("compare_base.mas"), b("compare_base.mas");
  ASSERT_TRUE(a.built && b.built);
  const std::size_t size = a.meta.elements->size();
  EXPECT_EQ(a.meta.alignMetaLists(b.meta), CompareScope::ByParts);
  EXPECT_EQ(a.meta.elements->size(), size);
  for (const DocMeta& e : *a.meta.elements) EXPECT_EQ(e.matchState, zeq::kStartMatch) << tokenOf(e);
  for (const DocMeta& e : *b.meta.elements) EXPECT_EQ(e.matchState, zeq::kStartMatch) << tokenOf(e);
}

}  // namespace
