// Paragraph elements: numbering and columns, titles, citation registration, statistics,
// the formatted line-pair output of PARTs, paragraphs, sub-paragraphs and notes, the
// line-form export and the event walk.

#include "model/paragraph_elements.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/inline_elements.hpp"
#include "model/list_elements.hpp"
#include "model/print_sinks.hpp"
#include "model/sgml_parser.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/model_builder.hpp"

namespace zeq {
namespace {

using testing_support::buildElement;
using testing_support::E;
using testing_support::modelLines;
using testing_support::RecordingEvents;
using testing_support::RecordingLines;
using testing_support::RecordingPrint;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Builds PART trees from scripted tags and checks them from several sides: numbers and titles,
// citations, statistics, printed bytes, export calls and events. The helpers titled, textElement,
// element and join assemble the token script; BuiltPart turns it into a Part together with the
// source, the start record and the section citations it needs. The tree is then searched with
// elements and paraAt, laid out through outputTo, exported through printText or walked as events.
// The list markers and the active privacy selection are state outside the tree, so tests that
// touch them reset or scope them.
constexpr int kGeneral = 33, kProducts = 34, kTitle = 37, kPara = 38, kSubPara = 39, kSpecNote = 40, kSnDesc = 41,
              kSnEnv = 42, kInfoSheet = 44, kText = 46, kTable = 47, kEng = 55, kFr = 56, kEntry = 65, kRow = 66,
              kColSpec = 67, kTHead = 68, kTGroup = 69, kTBody = 70, kOL = 92, kUOL = 93, kLI = 110;

using Tokens = std::vector<Token>;

// Script pieces.
using Attrs = std::vector<std::pair<std::string, std::string>>;

// The title text goes on the end token of the title, because a token carries the character data
// that precedes its tag. The body follows the title, so titled(38, "A", text) gives start 38,
// start 37, end 37 with "A", the text tokens and end 38.
Tokens titled(int id, const std::string& title, Tokens body = {}, Attrs attrs = {}) {
  Tokens out = {S(id, "", std::move(attrs)), S(kTitle), E(kTitle, title)};
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(E(id));
  return out;
}
Tokens textElement(const std::string& text) { return {S(kText), E(kText, text)}; }
// Wraps the body tokens unchanged in one start and end tag; calls nest, so a whole subtree can be
// written as a single expression.
Tokens element(int id, Tokens body, Attrs attrs = {}) {
  Tokens out = {S(id, "", std::move(attrs))};
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(E(id));
  return out;
}
Tokens join(std::initializer_list<Tokens> parts) {
  Tokens out;
  for (const Tokens& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A PART built the way the section element builds one: from a start record of depth -1,
// with its ordinal and the section's citations.
struct BuiltPart {
  // The part is built in the body, after the members it takes by reference or pointer exist. With
  // the default ordinal 1 the numbers start at 1, and an ordinal of 2 gives 2.1, 2.2 and so on.
  explicit BuiltPart(Tokens tokens, int ordinal = 1, int sectionLanguage = 0)
      : source(std::move(tokens)), citations(sectionLanguage) {
    part = buildElement<Part>(source, nullptr, start, ordinal, &citations);
  }

  // The formatted output as line-pair bytes of the buffer sink.
  std::string lineBytes(int language) {
    // The buffer belongs to this call and is filled during outputTo, so nothing has to be flushed
    // by the caller before it is returned.
    SinkOutput output;
    std::string buf;
    output.setBuffer(&buf);
    PrintBuffer sink(output);
    part->outputTo(language, source.formatter(), sink);
    // Every definition and attribute pushed was popped again.
    EXPECT_EQ(source.formatter().paraDefDepth(), 0);
    EXPECT_EQ(source.attributeStack().top(), text_attr::kPlain);
    return buf;
  }

  // The members are destroyed in reverse order, so the part goes first and the citations and
  // source it was built on outlive it. Keep the part last.
  ScriptedTagSource source;
  ParaNumbering start;
  SectionCitations citations;
  std::unique_ptr<Part> part;
};

// The element children of `tag`, in order.
std::vector<Tag*> elements(Tag& tag) {
  // Text nodes give a null element and are skipped, so the child indexes used in these tests count
  // elements alone. The pointers stay owned by the tree.
  std::vector<Tag*> out;
  for (TagNode& node : tag.childList()) {
    if (Tag* e = node.element()) out.push_back(e);
  }
  return out;
}
// Follows element-child indexes from `root` down to a paragraph.
Para* paraAt(Tag& root, std::initializer_list<std::size_t> path) {
  // An index past the last child gives null, and so does an element at the end of the path that is
  // not a paragraph. For example {1, 2, 1} is the second child's third child's second child.
  Tag* at = &root;
  for (std::size_t i : path) {
    const auto kids = elements(*at);
    if (i >= kids.size()) return nullptr;
    at = kids[i];
  }
  return dynamic_cast<Para*>(at);
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }
std::string marks(std::size_t n) { return std::string(n, '_'); }
// A text line of the line-pair form: its level byte, the text, CR LF.
std::string textLine(int level, const std::string& text) {
  // The one-character string is built from the level, so level 0 puts a NUL in front; joined with
  // + it keeps its length and the NUL stays in the compared bytes.
  return std::string(1, static_cast<char>(level)) + text + "\r\n";
}
// The marks line under a text line with underlined cells.
std::string marksLine(int level, const std::string& text) {
  // The level is added to 0x40, so a marks line of level 1 starts with byte 0x41, where its text
  // line starts with 0x01.
  return std::string(1, static_cast<char>(0x40 + level)) + text + "\r\n";
}
std::string blankLines(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += textLine(0, "");
  return out;
}
// What every PART 1 starts with: two blank lines, then its title underlined.
std::string part1Head(bool french = false) {
  // The underline is as long as the title: "PART 1 - GENERAL" has 16 characters and gets 16 marks.
  // Paragraph headers differ, with a fixed 19.
  const std::string title = french ? "PARTIE 1 - GENERALITES" : "PART 1 - GENERAL";
  return blankLines(2) + textLine(0, title) + marksLine(0, marks(title.size()));
}

// --- numbering and columns ---

TEST(ParaNumbering, NumberTextsFromThePlaceInTheTree) {
  Tokens body = {S(kPara), E(kPara)};  // empty: dropped, uses no ordinal
  body = join({body, titled(kPara, "First")});
  Tokens second = {S(kPara), S(kTitle), E(kTitle, "Second")};
  for (int i = 0; i < 3; ++i) {
    second = join({second, element(kSubPara, textElement("sub"))});
    if (i == 0) second = join({second, {S(kSubPara), E(kSubPara)}});  // empty: the next one is .2
  }
  // Notes take 0 as their own number instead of the next ordinal, so the note after 1.2.3 is 1.2.0
  // and the one after 1.2 is 1.0.
  second = join({second, {S(kSpecNote), E(kSpecNote, "note")}, {E(kPara)}});
  body = join({body, second, {S(kSpecNote), E(kSpecNote, "part note")}});
  BuiltPart built(join({{S(kGeneral)}, body, {E(kGeneral)}}));
  Part& part = *built.part;

  struct Case {
    std::vector<std::size_t> path;
    std::string number;
    int depth;
  };
  const Case cases[] = {
      {{}, "GENERAL", 0},   {{0}, "1.1", 1},      {{1}, "1.2", 1},
      {{1, 0}, "1.2.1", 2}, {{1, 1}, "1.2.2", 2},  // after the dropped empty one
      {{1, 2}, "1.2.3", 2}, {{1, 3}, "1.2.0", 2},  // a note in a paragraph
      {{2}, "1.0", 1},                             // a note in a PART
  };
  for (const Case& c : cases) {
    Para* p = &part;
    for (std::size_t i : c.path) p = dynamic_cast<Para*>(elements(*p).at(i));
    ASSERT_NE(p, nullptr);
    // The text must replace what the string held, not add to it.
    std::string number = "stale";
    EXPECT_TRUE(p->getNumberText(number));
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(p->depth(), c.depth) << c.number;
    EXPECT_EQ(p->partNumberOf(), 1) << c.number;
  }
  // Paragraphs 1.1 and 1.2 and the note; the empty paragraph left no child.
  EXPECT_EQ(elements(part).size(), 3u);
}

TEST(ParaNumbering, NoteInsideASubParagraphAndSectionLevelNumbers) {
  Tokens sub3 = element(kSubPara, join({textElement("third"), {S(kSpecNote), E(kSpecNote, "n")}}));
  BuiltPart built(join({{S(kGeneral)},
                        titled(kPara, "One"),
                        element(kPara, join({{S(kTitle), E(kTitle, "Two")},
                                             element(kSubPara, textElement("a")),
                                             element(kSubPara, textElement("b")),
                                             sub3})),
                        {E(kGeneral)}}));
  // Child 1 of the third sub-paragraph, because the text block in front of the note is child 0.
  Para* note = paraAt(*built.part, {1, 2, 1});
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(Para::numberText(note->numberingRecord()), "1.2.3.0");
  EXPECT_EQ(note->className(), "SpecNote");

  // Depth-0 words and the record a section starts from.
  struct Case {
    int depth;
    int first;
    std::string text;
  };
  // Depth 0 gives a word for the PART, a depth below 0 gives nothing, and from depth 1 on the
  // numbers are joined with dots. A number of 100 or more prints as XX, while 99 still prints as
  // 99.
  const Case cases[] = {{0, 0, "SpecNote"}, {0, 1, "GENERAL"}, {0, 2, "PRODUCTS"}, {0, 3, "EXECUTION"},
                        {0, 4, "UNKNOWN"},  {-1, 1, ""},       {1, 100, "XX.0"},   {2, 7, "7.99.0"}};
  for (const Case& c : cases) {
    ParaNumbering n;
    n.depth = c.depth;
    n.numbers[0] = c.first;
    // Fills the second number with 99 for the last case and 0 otherwise; the third keeps its
    // default, which the last case prints as 0.
    if (c.depth >= 1) n.numbers[1] = c.first == 7 ? 99 : 0;
    EXPECT_EQ(Para::numberText(n), c.text) << c.depth << " " << c.first;
  }
}

TEST(ParaNumbering, NumbersOfAHundredOrMoreAndTheShortNumber) {
  Tokens body = {S(kGeneral)};
  // A title is enough to keep a paragraph, so these hundred use up the ordinals 1 to 100 and the
  // next one is 101.
  for (int i = 0; i < 100; ++i) body = join({body, titled(kPara, "p")});
  Tokens last = {S(kPara), S(kTitle), E(kTitle, "last")};
  for (int i = 0; i < 123; ++i) last = join({last, element(kSubPara, textElement("s"))});
  last.push_back(E(kPara));
  body = join({body, last, {E(kGeneral)}});
  BuiltPart built(std::move(body));
  const auto paras = elements(*built.part);
  ASSERT_EQ(paras.size(), 101u);
  std::string number;
  ASSERT_TRUE(paras[98]->getNumberText(number));
  EXPECT_EQ(number, "1.99");
  ASSERT_TRUE(paras[99]->getNumberText(number));
  EXPECT_EQ(number, "1.XX");
  auto* p101 = dynamic_cast<Para*>(paras[100]);
  ASSERT_NE(p101, nullptr);
  // The limit to two digits is in the text alone; the record keeps the real number.
  EXPECT_EQ(p101->numberingRecord().numbers[1], 101);
  const auto subs = elements(*p101);
  ASSERT_EQ(subs.size(), 123u);
  auto* s9 = dynamic_cast<Para*>(subs[8]);
  auto* s99 = dynamic_cast<Para*>(subs[98]);
  auto* s123 = dynamic_cast<Para*>(subs[122]);
  // The short number is padded to five characters, the width in front of a sub-paragraph's text.
  // Above 99 it stays at .99, unlike the full number, which turns to XX.
  EXPECT_EQ(s9->shortNumber(), ".9   ");
  EXPECT_EQ(s99->shortNumber(), ".99  ");
  EXPECT_EQ(s123->shortNumber(), ".99  ");
  ASSERT_TRUE(s123->getNumberText(number));
  EXPECT_EQ(number, "1.XX.XX");
}

TEST(ParaNumbering, ColumnsAndCountsByDepthAndNumber) {
  struct Case {
    int depth;
    int number;  // at the own level
    int first, next, blank, level, levelB;
  };
  // Number 0 marks a note, and notes open at column 22 with one blank line before them at every
  // depth tested here. Column 22 is 21 blanks in, and column 27 is five further, the width of the
  // short number.
  const Case cases[] = {
      {0, 0, 22, 22, 1, 1, 1},  // section-level note
      {0, 1, 1, 1, 2, 0, 0},    // PART 1
      {1, 0, 22, 22, 1, 0, 0},  // note in a PART
      {1, 4, 53, 53, 3, 0, 0},  // paragraph 1.4
      {2, 0, 22, 22, 1, 1, 1},  // note in a paragraph
      {2, 3, 22, 27, 1, 1, 2},  // sub-paragraph 1.4.3
      {3, 0, 22, 22, 1, 1, 1},  // note in a sub-paragraph
      {3, 2, 27, 27, 0, 2, 2},  // sub-paragraph 1.4.3.2
  };
  for (const Case& c : cases) {
    // A paragraph lies one level below its enclosing record, so the record gets depth - 1 and the
    // constructor adds the own number. For depth 2 and number 3 the record holds 1 and 2, giving
    // 1.2.3.
    ParaNumbering enclosing;
    enclosing.depth = c.depth - 1;
    for (int i = 0; i < c.depth; ++i) enclosing.numbers[static_cast<std::size_t>(i)] = 1 + i;
    // The start tag counts as already read, so one end tag makes an empty paragraph.
    ScriptedTagSource source({E(kPara)});
    Para p(source, kPara, nullptr, enclosing, c.number, nullptr);
    ASSERT_EQ(p.depth(), c.depth);
    const std::string at = std::to_string(c.depth) + "/" + std::to_string(c.number);
    EXPECT_EQ(p.firstColumn(), c.first) << at;
    EXPECT_EQ(p.nextColumn(), c.next) << at;
    EXPECT_EQ(p.blankLinesBefore(), c.blank) << at;
    EXPECT_EQ(p.levelCode(), c.level) << at;
    EXPECT_EQ(p.levelCodeB(), c.levelB) << at;
  }
}

TEST(ParaNumbering, NestingPastTenLevelsStaysAtTheLastLevel) {
  // Twelve paragraphs nested below a PART: the ninth already uses the last level.
  Tokens tokens = {S(kGeneral)};
  // The starts are left open here and closed together below, which puts each paragraph inside the
  // one before.
  for (int i = 0; i < 12; ++i) tokens = join({tokens, {S(kPara), S(kTitle), E(kTitle, "L" + std::to_string(i + 1))}});
  for (int i = 0; i < 12; ++i) tokens.push_back(E(kPara));
  tokens.push_back(E(kGeneral));
  trace::Capture capture;
  BuiltPart built(std::move(tokens));
  std::vector<Para*> chain;
  Tag* at = built.part.get();
  while (true) {
    // The title is not among the children, so each paragraph has just the next one as child and
    // the innermost has none.
    const auto kids = elements(*at);
    if (kids.empty()) break;
    chain.push_back(dynamic_cast<Para*>(kids[0]));
    at = kids[0];
  }
  ASSERT_EQ(chain.size(), 12u);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // Paragraph i + 1 has depth i + 1 up to the ninth; the tenth to twelfth stay at 9.
    EXPECT_EQ(chain[i]->depth(), std::min<int>(static_cast<int>(i) + 1, ParaNumbering::kMaxDepth)) << i;
  }
  std::string number;
  ASSERT_TRUE(chain.back()->getNumberText(number));
  EXPECT_EQ(number, "1.1.1.1.1.1.1.1.1.1");
  const auto lines = modelLines(capture);
  ASSERT_EQ(lines.size(), 3u);  // paragraphs 10, 11 and 12
  EXPECT_THAT(lines[0], HasSubstr("nested deeper"));
  // The deepest ones still lay out and export.
  RecordingLines export_;
  built.part->printText(0, &export_, nullptr);
  EXPECT_THAT(export_.items, Contains("L12"));
  RecordingPrint print;
  built.part->outputTo(0, built.source.formatter(), print);
  // A push without its pop on the capped levels would show here as a depth above 0.
  EXPECT_EQ(built.source.formatter().paraDefDepth(), 0);
}

// --- titles ---

TEST(ParaTitles, EnglishAndFrenchFromTheTitleElement) {
  struct Case {
    Tokens title;
    const char* english;  // null: none
    const char* french;
  };
  // Blanks are trimmed at both ends and runs inside shrink to one. A title without language
  // elements serves both languages, but an English element alone leaves the French title null, and
  // a title of blanks counts as none.
  const Case cases[] = {
      {{S(kTitle), S(kEng), E(kEng, "  Scope   of  work "), S(kFr), E(kFr, " Portee  des   travaux"), E(kTitle)},
       "Scope of work",
       "Portee des travaux"},
      {{S(kTitle), E(kTitle, " Plain   title ")}, "Plain title", "Plain title"},
      {{S(kTitle), S(kEng), E(kEng, "Only English"), E(kTitle)}, "Only English", nullptr},
      {{S(kTitle), E(kTitle, "   ")}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The text block keeps the paragraph in the tree even in the case where the title comes to
    // nothing.
    BuiltPart built(join({{S(kGeneral), S(kPara)}, c.title, textElement("body"), {E(kPara), E(kGeneral)}}));
    Para* p = paraAt(*built.part, {0});
    ASSERT_NE(p, nullptr);
    const Text* en = p->englishTitleText();
    const Text* fr = p->frenchTitleText();
    // Going through optional lets a missing title and its text be compared in one check, without
    // reading through a null pointer.
    EXPECT_EQ(en != nullptr ? std::optional<std::string>(en->getString()) : std::nullopt,
              c.english ? std::optional<std::string>(c.english) : std::nullopt);
    EXPECT_EQ(fr != nullptr ? std::optional<std::string>(fr->getString()) : std::nullopt,
              c.french ? std::optional<std::string>(c.french) : std::nullopt);
    EXPECT_EQ(p->titleIn(1), fr);
    EXPECT_EQ(p->titleIn(0), en);
    // The title element is kept apart from the children.
    EXPECT_EQ(p->titles().size(), 1u);
    for (Tag* child : elements(*p)) EXPECT_NE(child->tagId(), kTitle);
  }
}

TEST(ParaTitles, NotesDefaultTheirTitlesAndKeepTheirKind) {
  // The note in the paragraph is a description, the second child of the PART has no title, and the
  // third brings its own, so default and given titles can be compared.
  BuiltPart built(join(
      {{S(kGeneral)},
       element(kPara,
               join({{S(kTitle), E(kTitle, "P")}, {S(kSnDesc), E(kSnDesc, "d")}, {S(kInfoSheet), E(kInfoSheet, "i")}})),
       {S(kSpecNote), E(kSpecNote, "plain")},
       titled(kSnEnv, "Own title"),
       {E(kGeneral)}}));
  auto* desc = dynamic_cast<SpecNote*>(paraAt(*built.part, {0, 0}));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->noteKindOf(), note_kind::kDescription);
  // An information sheet inside a paragraph is not a note.
  EXPECT_EQ(dynamic_cast<SpecNote*>(elements(*paraAt(*built.part, {0})).at(1)), nullptr);
  auto* plain = dynamic_cast<SpecNote*>(paraAt(*built.part, {1}));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->englishTitleText()->getString(), "SPEC NOTE");
  EXPECT_EQ(plain->frenchTitleText()->getString(), "REDACTEUR");
  EXPECT_EQ(plain->noteKindOf(), note_kind::kNote);
  auto* env = dynamic_cast<SpecNote*>(paraAt(*built.part, {2}));
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->englishTitleText()->getString(), "Own title");
  EXPECT_EQ(env->frenchTitleText()->getString(), "Own title");
  EXPECT_EQ(env->noteKindOf(), note_kind::kEnvironmental);

  struct Label {
    int kind;
    const char* english;
    const char* french;
  };
  // A label follows the note title directly and brings its own colons and blanks: "REDACTEUR" and
  // ": OBJET: " print as "REDACTEUR: OBJET: ". Kind 0 adds just the colon and a blank.
  const Label labels[] = {{0, ": ", ": "},
                          {1, ": DESCRIPTION: ", ": OBJET: "},
                          {2, ": ENVIRONMENTAL: ", ": PROTECTION DE L'ENVIRONNEMENT: "},
                          {3, ": SUPPORT: ", ": VALIDATION: "},
                          {4, ": INFORMATION: ", ": INFORMATION: "}};
  for (const Label& l : labels) {
    // The kind can be changed after building, so one note serves for the five labels.
    plain->setNoteKind(l.kind);
    EXPECT_EQ(plain->kindLabel(0), l.english) << l.kind;
    EXPECT_EQ(plain->kindLabel(1), l.french) << l.kind;
  }
}

TEST(ParaTitles, PartTitlesInBothLanguages) {
  struct Case {
    int id;
    int ordinal;
    const char* english;
    const char* french;
  };
  const Case cases[] = {{33, 1, "PART 1 - GENERAL", "PARTIE 1 - GENERALITES"},
                        {34, 2, "PART 2 - PRODUCTS", "PARTIE 2 - PRODUITS"},
                        {35, 3, "PART 3 - EXECUTION", "PARTIE 3 - EXECUTION"}};
  for (const Case& c : cases) {
    BuiltPart built({S(c.id), E(c.id)}, c.ordinal);
    EXPECT_EQ(built.part->partTitle(0), c.english);
    EXPECT_EQ(built.part->partTitle(1), c.french);
    EXPECT_EQ(built.part->partNumberOf(), c.ordinal);
    EXPECT_EQ(built.part->kindCode(), tag_kind::kParagraph);
    EXPECT_EQ(built.part->owner(), built.part.get());
  }
}

// --- registration ---

class Registration : public ::testing::Test {
 protected:
  // Both paragraphs have titles so that neither is dropped, and the second is 1.2, the number an
  // occurrence is expected to record.
  Registration() : built(join({{S(kGeneral)}, titled(kPara, "a"), titled(kPara, "b"), {E(kGeneral)}})) {}
  Para& para() { return *paraAt(*built.part, {1}); }  // 1.2
  BuiltPart built;
};

TEST_F(Registration, StandardKeysEditionsAndSeparators) {
  struct Case {
    std::string number;
    std::string key;
    std::string edition;
    int separator;
  };
  // The edition is split off at the bracket, and what stands just before it sets the separator
  // kind: 0 nothing, 1 blank, 2 hyphen, 3 the byte 0xB0. In "ABCD[1]" the bracket is at index 4
  // and the text stays whole; in "ABCDE[1]" it is at index 5 and splits.
  const Case cases[] = {
      {"CSA A23.1 [2004]", "CSA A23.1", "2004", 1},
      {"ASTM C150\xB0[95]", "ASTM C150", "95", 3},
      {"ASTM C150-[95]", "ASTM C150", "95", 2},
      {"ASTM C150[95]", "ASTM C150", "95", 0},
      {"astm c150  [rev a]", "ASTM C150", "REV A", 1},  // upper-cased, trimmed on the right
      {"astm d  ", "ASTM D", "", 0},
      {"ABCD[1]", "ABCD[1]", "", 0},  // "[" not past the fourth character
      {"ABCDE[1]", "ABCDE", "1", 0},
      {"ASTM C1 [123456789012]", "ASTM C1", "123456789012", 1},
      {"ASTM C1 [1234567890123]", "ASTM C1 [1234567890123]", "", 0},  // more than 12 between
      {"ASTM C1 [12", "ASTM C1 [12", "", 0},                          // no closing bracket
  };
  for (const Case& c : cases) {
    // A new set of citations per case, so an entry found below can come from this case alone; the
    // fixture's own citations are not used here.
    SectionCitations citations(0);
    ScriptedTagSource source({E(kPara)});
    ParaNumbering enclosing;
    enclosing.depth = 0;
    enclosing.numbers[0] = 1;
    Para p(source, kPara, nullptr, enclosing, 1, &citations);
    StandSummElem* entry = p.registerStandard(c.number, "ASTM", false);
    ASSERT_NE(entry, nullptr) << c.number;
    EXPECT_EQ(entry->key.str(), c.key) << c.number;
    EXPECT_EQ(entry->editions[0].str(), c.edition) << c.number;
    EXPECT_EQ(entry->separatorKind, c.separator) << c.number;
    StandSummElem* found = nullptr;
    EXPECT_TRUE(citations.standards().lookup(c.key, found)) << c.number;
    // The lookup uses the key without the edition and must give the very entry that registration
    // returned.
    EXPECT_EQ(found, entry);
  }
}

TEST_F(Registration, EditionSlotsAndCounts) {
  StandSummElem* first = para().registerStandard("CSA A23.1 [2004]", "CSA", true);
  // The edition is already in slot 0, so the repeat raises the count and takes no second slot.
  StandSummElem* again = para().registerStandard("CSA A23.1 [2004]", "CSA", false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(again, first);
  EXPECT_EQ(first->count, 2);
  EXPECT_EQ(first->editions[0].str(), "2004");
  EXPECT_TRUE(first->editions[1].empty());
  EXPECT_EQ(first->inPart1, 1);
  // The same number without an edition counts on and leaves the slots.
  para().registerStandard("CSA A23.1", "CSA", false);
  EXPECT_EQ(first->count, 3);
  EXPECT_TRUE(first->editions[1].empty());

  StandSummElem* e = para().registerStandard("ASTM A1 [A]", "ASTM", false);
  // A is in slot 0; B takes slot 1, C slot 2, and D replaces C because there are just three slots.
  // The second B is found in slot 1. Five registrations are counted in spite of the replaced
  // edition.
  for (const char* n : {"ASTM A1 [B]", "ASTM A1 [C]", "ASTM A1 [D]", "ASTM A1 [B]"})
    para().registerStandard(n, "ASTM", false);
  EXPECT_EQ(e->editions[0].str(), "A");
  EXPECT_EQ(e->editions[1].str(), "B");
  EXPECT_EQ(e->editions[2].str(), "D");  // the fourth edition overwrote the third slot
  EXPECT_EQ(e->count, 5);
  // Editions make no entries of their own: the keys are "CSA A23.1" and "ASTM A1".
  EXPECT_EQ(built.citations.standards().size(), 2u);
}

TEST_F(Registration, OrganisationIndexByExactName) {
  // The match is exact and case counts, so "csa" falls to 82 together with unknown and empty
  // names.
  const std::pair<const char*, int> cases[] = {{"CAN/CSA", 1}, {"CSA", 7},   {"ASTM", 22},
                                               {"csa", 82},    {"NOPE", 82}, {"", 82}};
  int i = 0;
  for (const auto& [name, index] : cases) {
    // A fresh number per name makes a new entry, so an index kept from an earlier name cannot be
    // mistaken for this one.
    StandSummElem* e = para().registerStandard("X STD " + std::to_string(++i), name, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->organisationIndex, index) << name;
  }
}

TEST_F(Registration, CountsDoNotWrapAtAByte) {
  StandSummElem* s = nullptr;
  RefIDElem* r = nullptr;
  // 300 is past the range of one byte: a counter that wrapped at 256 would end at 44.
  for (int i = 0; i < 300; ++i) {
    s = para().registerStandard("ASTM C33", "ASTM", false);
    r = para().registerReference(0, "03300", nullptr, nullptr, false);
  }
  EXPECT_EQ(s->count, 300);
  EXPECT_EQ(r->count, 300);
  EXPECT_EQ(r->occurrences.size(), 300u);
}

TEST_F(Registration, SectionReferencesByLanguageMap) {
  // The occurrence keeps the addresses of these two, so they have to live as long as the checks
  // that read it.
  Text node(std::string_view("03300"));
  Tag element(49, nullptr);
  RefIDElem* english = para().registerReference(0, "03300", &node, &element, true);
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(english->count, 1);
  EXPECT_EQ(english->inPart1, 1);
  RefIDElem* again = para().registerReference(0, "03300", nullptr, nullptr, false);
  EXPECT_EQ(again, english);
  // A repeat adds an occurrence to the same entry, here one without text node or element.
  EXPECT_EQ(english->count, 2);
  ASSERT_EQ(english->occurrences.size(), 2u);
  auto* occurrence = dynamic_cast<RefIDItemInstance*>(english->occurrences[0]);
  ASSERT_NE(occurrence, nullptr);
  EXPECT_EQ(occurrence->numberText.str(), "1.2");
  EXPECT_EQ(occurrence->textNode, &node);
  EXPECT_EQ(occurrence->referenceElement, &element);
  EXPECT_EQ(occurrence->element, english);

  RefIDElem* french = para().registerReference(1, "03300", nullptr, nullptr, false);
  ASSERT_NE(french, nullptr);
  // Each language has a map of its own, so the same number gives a second entry that counts from
  // 1.
  EXPECT_NE(french, english);
  EXPECT_EQ(french->count, 1);
  RefIDElem* found = nullptr;
  EXPECT_TRUE(built.citations.referenceMap(1)->lookup("03300", found));
  EXPECT_EQ(found, french);

  // Outside any language element the index is 2: registered nowhere.
  EXPECT_EQ(para().registerReference(2, "09900", nullptr, nullptr, false), nullptr);
  EXPECT_EQ(para().referenceMapAt(2), nullptr);
  EXPECT_EQ(para().registerReference(-1, "09900", nullptr, nullptr, false), nullptr);
  EXPECT_FALSE(built.citations.referenceMap(0)->lookup("09900", found));

  // A 14-character number is kept whole.
  RefIDElem* longest = para().registerReference(0, "01 23 45.67.89", nullptr, nullptr, false);
  ASSERT_NE(longest, nullptr);
  EXPECT_EQ(longest->refID.str(), "01 23 45.67.89");
}

TEST(RegistrationFromText, ReferencesBelowAParagraphRegisterIntoItsSection) {
  constexpr int kSectRef = 49, kStandRef = 51;
  // Token text stands before its tag: "See " belongs to the language element and "04200" to the
  // reference. The third reference comes after both language elements have closed, which is the
  // case that must not be registered.
  const Tokens text = {S(kText),
                       S(kEng),
                       S(kSectRef, "See ", {{"RID", "s1"}}),
                       E(kSectRef, "04200"),
                       S(kStandRef, " and ", {{"IDREF", "CSA"}}),
                       E(kStandRef, "CSA A23.1"),
                       E(kEng),
                       S(kFr),
                       S(kSectRef, "Voir ", {{"RID", "s2"}}),
                       E(kSectRef, "03300"),
                       E(kFr),
                       S(kSectRef, " ", {{"RID", "s3"}}),
                       E(kSectRef, "09900"),
                       E(kText)};
  BuiltPart built(join(
      {{S(kGeneral)}, titled(kPara, "T"), element(kPara, join({{S(kTitle), E(kTitle, "U")}, text})), {E(kGeneral)}}));
  Para* p = paraAt(*built.part, {1});
  ASSERT_NE(p, nullptr);
  RefIDElem* found = nullptr;
  ASSERT_TRUE(built.citations.referenceMap(0)->lookup("04200", found));
  ASSERT_EQ(found->occurrences.size(), 1u);
  // Titled paragraph T is 1.1, so the references sit in 1.2.
  EXPECT_EQ(dynamic_cast<RefIDItemInstance*>(found->occurrences[0])->numberText.str(), "1.2");
  EXPECT_EQ(found->inPart1, 1);
  EXPECT_TRUE(built.citations.referenceMap(1)->lookup("03300", found));
  EXPECT_FALSE(built.citations.referenceMap(0)->lookup("03300", found));
  // Outside any language element: counted by its element, registered nowhere.
  EXPECT_FALSE(built.citations.referenceMap(0)->lookup("09900", found));
  EXPECT_FALSE(built.citations.referenceMap(1)->lookup("09900", found));
  // Two, not three: the reference outside the language elements adds no entry to the paragraph's
  // list either.
  ASSERT_EQ(p->referenceList().size(), 2u);
  EXPECT_EQ(p->referenceList()[0]->refID.str(), "04200");
  EXPECT_EQ(p->referenceList()[1]->refID.str(), "03300");
  // Back to 2, the value for no language, after the French element has closed.
  EXPECT_EQ(p->languageContextOf(), 2);
  StandSummElem* standard = nullptr;
  EXPECT_TRUE(built.citations.standards().lookup("CSA A23.1", standard));
  EXPECT_EQ(built.citations.standards().size(), 1u);
}

TEST(RegistrationOutsideASection, RegistersNothing) {
  ScriptedTagSource source({E(kPara)});
  ParaNumbering enclosing;
  enclosing.depth = 0;
  // The last argument is the section's citations; with null there are no maps, and the register
  // calls return null instead of failing.
  Para p(source, kPara, nullptr, enclosing, 1, nullptr);
  EXPECT_EQ(p.registerStandard("ASTM C33 [2003]", "ASTM", false), nullptr);
  EXPECT_EQ(p.registerReference(0, "03300", nullptr, nullptr, false), nullptr);
  EXPECT_EQ(p.standardsMapOf(), nullptr);
  EXPECT_EQ(p.referenceMapAt(0), nullptr);
}

// --- statistics ---

TEST(ParaStatistics, KeptChildrenAddIntoTheirRows) {
  // The paragraph mixes children that count with ones that do not: an empty sub-paragraph and an
  // empty text block are dropped before counting, and the table is kept but leaves its row at 0.
  const Tokens inner = join({{S(kPara, "", {{"PRIVPUB", "private"}}), S(kTitle), E(kTitle, "P")},
                             element(kSubPara, textElement("s")),
                             {S(kSubPara), E(kSubPara)},  // empty: not kept
                             element(kSpecNote, textElement("n")),
                             textElement("t"),
                             {S(kText), E(kText)},  // empty text: not kept
                             element(kTable, {}, {{"PRIVPUB", "private"}}),
                             {E(kPara)}});
  BuiltPart built(join({{S(kGeneral)}, inner, {S(kPara), E(kPara)}, {E(kGeneral)}}));
  Para* p = paraAt(*built.part, {0});
  ASSERT_NE(p, nullptr);
  const StatsBlock& own = *p->statsBlock();
  // Rows: paragraphs, sub-paragraphs, notes, other, text blocks, tables; columns private,
  // public, neutral.
  EXPECT_EQ(own[1][2], 1);  // the kept sub-paragraph
  EXPECT_EQ(own[2][2], 1);
  EXPECT_EQ(own[4][2], 3);                          // its own text and those inside the sub-paragraph and the note
  EXPECT_EQ(own[5][0] + own[5][1] + own[5][2], 0);  // a table's privacy is not counted
  // Sub-paragraph, note, text block and table; the two empty elements left nothing.
  EXPECT_EQ(elements(*p).size(), 4u);

  const StatsBlock& part = *built.part->statsBlock();
  EXPECT_EQ(part[0][0], 1);  // the private paragraph; the empty one was dropped
  EXPECT_EQ(part[0][2], 0);
  // Counts from below the paragraph are added up into the PART, so its rows repeat the paragraph's
  // own.
  EXPECT_EQ(part[1][2], 1);
  EXPECT_EQ(part[2][2], 1);
  EXPECT_EQ(part[4][2], 3);
}

// --- formatted output as line-pair bytes ---

// A titled paragraph opens with its header, "1.1 Title" in a field of 19 columns (its
// last line underlined to the field's end), and what comes first runs on in the header's
// first line from column 22 when it is running text or a sub-paragraph; a table or a list
// opens a paragraph of its own, below the whole header. Header lines left over go on the
// following text lines (from column 27) or stand on their own. Every case in both
// languages; the table and list lines are those the section end to end gives.
class TitledParagraphLayout : public ::testing::Test {
 protected:
  // The list cases print marker numbers, which depend on what earlier layouts left open.
  void SetUp() override { resetListMarkers(); }
  void TearDown() override { resetListMarkers(); }
};

TEST_F(TitledParagraphLayout, FirstChildByTitleLengthInBothLanguages) {
  const auto both = [](const std::string& en, const std::string& fr) {
    return Tokens{S(kEng), E(kEng, en), S(kFr), E(kFr, fr)};
  };
  const auto textBlock = [&](const std::string& en, const std::string& fr) {
    return join({{S(kText)}, both(en, fr), {E(kText)}});
  };
  const auto entry = [&](const std::string& en, const std::string& fr) { return element(kEntry, both(en, fr)); };
  const Tokens subPara = element(kSubPara, textBlock("Submit shop drawings.", "Soumettre les dessins."));
  const Tokens bareText =
      textBlock("Comply with the requirements of this section and with the general conditions of the contract.",
                "Se conformer aux exigences de la pr\x82sente section et aux conditions g\x82n\x82rales du contrat.");
  // Two columns in the last 52 of the 72 columns, after 20 blanks: the expected lines give the
  // first 22 and the second 30, as in "Item" plus 18 blanks and "Limit" plus 25.
  const Tokens table = element(
      kTable, element(kTGroup,
                      join({{S(kColSpec, "", {{"colname", "c1"}, {"colwidth", "20*"}}), E(kColSpec)},
                            {S(kColSpec, "", {{"colname", "c2"}, {"colwidth", "30*"}}), E(kColSpec)},
                            element(kTHead, element(kRow, join({entry("Item", "Article"), entry("Limit", "Limite")}))),
                            element(kTBody, element(kRow, join({entry("Slab", "Dalle"), entry("6 mm", "6 mm")})))}),
                      {{"cols", "2"}}));
  const Tokens list = join({{S(kText), S(kOL)},
                            element(kLI, textBlock("Aggregates.", "Granulats.")),
                            element(kLI, textBlock("Water.", "Eau.")),
                            {E(kOL), E(kText)}});

  // The line-pair lines (level byte, text, CR LF) under a paragraph's three blank lines.
  const auto at = [](const std::string& text) { return textLine(0, text); };
  const auto under = [](const std::string& text) { return textLine(0, text) + marksLine(0, marks(19)); };
  // The table's break before its rows adds no blank line: a header line filling its field
  // stands in for it, so the rows follow the header's last line.
  const std::string tableEn =
      textLine(0, blanks(20) + "Item" + blanks(18) + "Limit" + blanks(25)) + marksLine(0, blanks(20) + marks(52)) +
      textLine(0, blanks(20) + "Slab" + blanks(18) + "6 mm" + blanks(26)) + marksLine(0, blanks(20) + marks(52));
  const std::string tableFr =
      textLine(0, blanks(20) + "Article" + blanks(15) + "Limite" + blanks(24)) + marksLine(0, blanks(20) + marks(52)) +
      textLine(0, blanks(20) + "Dalle" + blanks(17) + "6 mm" + blanks(26)) + marksLine(0, blanks(20) + marks(52));
  const auto listLines = [](const std::string& one, const std::string& two) {
    // The three marks lie under the item number, as "(1)" is three characters wide; the item text
    // is not underlined. A blank line follows the closing marker.
    return textLine(0, "$LIST 1") + textLine(0, "(1) " + one) + marksLine(0, marks(3)) + textLine(0, "(2) " + two) +
           marksLine(0, marks(3)) + textLine(0, "$LISTEND 1") + blankLines(1);
  };
  const std::string listEn = listLines("Aggregates.", "Water.");
  const std::string listFr = listLines("Granulats.", "Eau.");
  const std::string subEn = ".1   Submit shop drawings.";
  const std::string subFr = ".1   Soumettre les dessins.";
  // Running text: 51 columns from column 22 on the first line, 46 from column 27 after.
  const std::string textEn1 = "Comply with the requirements of this section and";
  // The first line has 48 characters; " with" would make it 53, past the 51 columns, so the break
  // falls there.
  const std::string textEn2 = "with the general conditions of the contract.";
  // A hex escape takes in every hex digit after it, so a letter from a to f straight after \x82
  // would need a split literal; here the next letters are s, n and r.
  const std::string textFr1 = "Se conformer aux exigences de la pr\x82sente section";
  const std::string textFr2 = "et aux conditions g\x82n\x82rales du contrat.";

  struct Title {
    const char* name;
    std::string en;
    std::string fr;
  };
  // One line; two lines, broken at the blank; a word longer than the field, cut at it
  // after the number line.
  const Title oneLine{"one line", "Scope", "Portee"};
  // "1.1 Related Sections" needs 20 columns, one more than the field, so it breaks before
  // "Sections".
  const Title twoLines{"two lines", "Related Sections", "Sections connexes"};
  // Cut after 19 characters: "Temporary-bracing-r" and the remaining 11, "equirements".
  const Title tooLong{"longer than the field", "Temporary-bracing-requirements", "Contreventements-provisoires"};

  // Title and child are references to the constants above, so those must stay in scope for as long
  // as the cases are used.
  struct Case {
    const char* firstChild;
    const Title& title;
    const Tokens& child;
    std::string en;
    std::string fr;
  };
  // The blanks bring the text to column 22 on the first line: "1.1 Scope" is 9 wide and takes 12,
  // "1.1 Portee" is 10 and takes 11. On later lines beside a header they bring it to column 27:
  // "Sections" is 8 wide and takes 18. With no header beside it the second text line has level 2,
  // which stands for the 26 blanks left out.
  const std::vector<Case> cases{
      {"sub-paragraph", oneLine, subPara,  //
       under("1.1 Scope" + blanks(12) + subEn), under("1.1 Portee" + blanks(11) + subFr)},
      {"sub-paragraph", twoLines, subPara,  //
       at("1.1 Related" + blanks(10) + subEn) + under("Sections"),
       at("1.1 Sections" + blanks(9) + subFr) + under("connexes")},
      {"sub-paragraph", tooLong, subPara,  //
       at("1.1" + blanks(18) + subEn) + at("Temporary-bracing-r") + under("equirements"),
       at("1.1" + blanks(18) + subFr) + at("Contreventements-pr") + under("ovisoires")},
      {"bare text", oneLine, bareText,  //
       under("1.1 Scope" + blanks(12) + textEn1) + textLine(2, textEn2),
       under("1.1 Portee" + blanks(11) + textFr1) + textLine(2, textFr2)},
      {"bare text", twoLines, bareText,  //
       at("1.1 Related" + blanks(10) + textEn1) + under("Sections" + blanks(18) + textEn2),
       at("1.1 Sections" + blanks(9) + textFr1) + under("connexes" + blanks(18) + textFr2)},
      {"bare text", tooLong, bareText,  //
       at("1.1" + blanks(18) + textEn1) + at("Temporary-bracing-r" + blanks(7) + textEn2) + under("equirements"),
       at("1.1" + blanks(18) + textFr1) + at("Contreventements-pr" + blanks(7) + textFr2) + under("ovisoires")},
      {"table", oneLine, table, under("1.1 Scope") + tableEn, under("1.1 Portee") + tableFr},
      {"table", twoLines, table,  //
       at("1.1 Related") + under("Sections") + tableEn, at("1.1 Sections") + under("connexes") + tableFr},
      {"table", tooLong, table,  //
       at("1.1") + at("Temporary-bracing-r") + under("equirements") + tableEn,
       at("1.1") + at("Contreventements-pr") + under("ovisoires") + tableFr},
      {"list", oneLine, list, under("1.1 Scope") + listEn, under("1.1 Portee") + listFr},
      {"list", twoLines, list,  //
       at("1.1 Related") + under("Sections") + listEn, at("1.1 Sections") + under("connexes") + listFr},
      {"list", tooLong, list,  //
       at("1.1") + at("Temporary-bracing-r") + under("equirements") + listEn,
       at("1.1") + at("Contreventements-pr") + under("ovisoires") + listFr},
  };
  for (const Case& c : cases) {
    for (const int language : {0, 1}) {
      SCOPED_TRACE(std::string(c.firstChild) + ", title " + c.title.name + (language == 1 ? ", French" : ", English"));
      // SetUp runs once for the test, not per case, so the marker numbers are reset here before
      // each layout.
      resetListMarkers();
      const Tokens title = {S(kTitle), S(kEng), E(kEng, c.title.en), S(kFr), E(kFr, c.title.fr), E(kTitle)};
      BuiltPart built(join({{S(kGeneral)}, element(kPara, join({title, c.child})), {E(kGeneral)}}));
      const bool french = language == 1;
      EXPECT_EQ(built.lineBytes(language), part1Head(french) + blankLines(3) + (french ? c.fr : c.en));
    }
  }
}

// What is laid out first decides, not what stands first: character data straight in the
// paragraph runs on like a text block, while blank data and a sub-paragraph the selection
// leaves out lay out nothing and leave the next child on the header's line.
TEST(ParaOutput, WhatIsLaidOutFirstRunsOnInTheHeaderLine) {
  // The starts of the PART and the paragraph are left open; each case brings the matching end
  // tags.
  const Tokens head = {S(kGeneral), S(kPara), S(kTitle), E(kTitle, "Scope")};
  struct Case {
    const char* name;
    Tokens tokens;
    int selection;
    std::string firstLine;
  };
  const std::vector<Case> cases{
      {"character data", join({head, {E(kPara, "Do it."), E(kGeneral)}}), 0, "Do it."},
      {"blank data, then a sub-paragraph",
       join({head, {S(kSubPara, " ")}, textElement("Sub."), {E(kSubPara), E(kPara), E(kGeneral)}}), 0, ".1   Sub."},
      {"a left-out sub-paragraph, then text",
       join({head,
             element(kSubPara, textElement("Private."), {{"PRIVPUB", "private"}}),
             textElement("Do it."),
             {E(kPara), E(kGeneral)}}),
       privacy::kPublic, "Do it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseSelection sel;
    sel.selection() = c.selection;
    // Active from here to the end of the case; declared after sel, so it is gone before the
    // selection it refers to.
    ActiveSelection scope(sel);
    BuiltPart built(c.tokens);
    EXPECT_EQ(built.lineBytes(0), part1Head() + blankLines(3) + textLine(0, "1.1 Scope" + blanks(12) + c.firstLine) +
                                      marksLine(0, marks(19)));
  }
}

TEST(ParaOutput, ParagraphsWithOnlyATitleAndAnUntitledOne) {
  trace::Capture capture;
  BuiltPart built(join({{S(kGeneral)},
                        titled(kPara, "A"),
                        titled(kPara, "B"),
                        titled(kPara, "C"),
                        element(kPara, element(kSubPara, textElement("Do it."))),
                        {E(kGeneral)}}));
  std::string expected = part1Head();
  for (const char* t : {"1.1 A", "1.2 B", "1.3 C"})
    expected += blankLines(3) + textLine(0, t) + marksLine(0, marks(19));
  // The placeholder stands in the header like a title: 13 characters and 8 blanks reach column 22.
  expected += blankLines(3) + textLine(0, "1.4 [Unknown]" + blanks(8) + ".1   Do it.") + marksLine(0, marks(19));
  EXPECT_EQ(built.lineBytes(0), expected);
  EXPECT_THAT(modelLines(capture), ElementsAre("   NOTE: Paragraph '1.4' is missing a title."));
}

TEST(ParaOutput, UntitledFirstParagraphOfPart2IsLeftOut) {
  trace::Capture capture;
  BuiltPart built(join({{S(kProducts)},
                        element(kPara, element(kSubPara, textElement("Hidden."))),
                        titled(kPara, "B"),
                        {E(kProducts)}}),
                  2);
  // Nothing of 2.1 is printed, yet the next paragraph keeps the number 2.2; the trace line is the
  // sign that one was left out.
  const std::string expected = blankLines(2) + textLine(0, "PART 2 - PRODUCTS") + marksLine(0, marks(17)) +
                               blankLines(3) + textLine(0, "2.2 B") + marksLine(0, marks(19));
  EXPECT_EQ(built.lineBytes(0), expected);
  EXPECT_THAT(modelLines(capture), ElementsAre("   NOTE: Paragraph 2.1 is missing a title."));
  EXPECT_EQ(built.source.formatter().paraDefDepth(), 0);
}

TEST(ParaOutput, DescriptionNoteInFrench) {
  const Tokens title = {S(kTitle), S(kEng), E(kEng, "Scope"), S(kFr), E(kFr, "Portee"), E(kTitle)};
  // The description sits inside the sub-paragraph after its text, which puts it at depth 3, too
  // shallow for the closing blank line that a deeper note gets.
  const Tokens sub = element(kSubPara, join({textElement("Sub."), element(kSnDesc, textElement("Note text."))}));
  BuiltPart built(join({{S(kGeneral)}, element(kPara, join({title, sub})), {E(kGeneral)}}));
  // The note (1.1.1.0) opens at column 22 after one blank line: level 1 drops 21 blanks.
  const std::string expected = part1Head(true) + blankLines(3) + textLine(0, "1.1 Portee" + blanks(11) + ".1   Sub.") +
                               marksLine(0, marks(19)) + blankLines(1) + textLine(1, "REDACTEUR: OBJET: Note text.") +
                               marksLine(1, marks(9));
  EXPECT_EQ(built.lineBytes(1), expected);
}

TEST(ParaOutput, NoteDeeperThanDepthThreeEndsWithABlankLine) {
  const Tokens inner = element(kSubPara, join({textElement("B."), element(kSpecNote, textElement("N."))}));
  // Each wrap adds a level: the outer sub-paragraph has depth 2, the inner 3 and the note 4, which
  // is what brings the blank line at the end.
  const Tokens outer = element(kSubPara, join({textElement("A."), inner}));
  BuiltPart built(join({{S(kGeneral)}, element(kPara, join({{S(kTitle), E(kTitle, "T")}, outer})), {E(kGeneral)}}));
  // 1.1.1.1 starts at column 27 (level 2 drops 26 blanks); its note 1.1.1.1.0 at 22.
  const std::string expected = part1Head() + blankLines(3) + textLine(0, "1.1 T" + blanks(16) + ".1   A.") +
                               marksLine(0, marks(19)) + textLine(2, ".1   B.") + blankLines(1) +
                               textLine(1, "SPEC NOTE: N.") + marksLine(1, marks(9)) + blankLines(1);
  EXPECT_EQ(built.lineBytes(0), expected);
}

TEST(ParaOutput, SubParagraphDirectlyInAPartIsLeftOutButExported) {
  trace::Capture capture;
  // Three children the PART treats differently: the sub-paragraph is reported and not printed, the
  // environmental note is printed, and the description is passed over without a report.
  BuiltPart built(join({{S(kGeneral)},
                        element(kSubPara, textElement("Stray.")),
                        {S(kSnEnv), E(kSnEnv, "Env.")},
                        {S(kSnDesc), E(kSnDesc, "Desc.")},
                        {E(kGeneral)}}));
  // Environmental notes are laid out in a PART; descriptions are not.
  const std::string expected =
      part1Head() + blankLines(1) + textLine(1, "SPEC NOTE: ENVIRONMENTAL: Env.") + marksLine(1, marks(9));
  EXPECT_EQ(built.lineBytes(0), expected);
  EXPECT_THAT(modelLines(capture), ElementsAre("Part::outputTo PART 1 - GENERAL - UNEXPECTED CLASS/NUM SubPara 39"));
  RecordingLines lines;
  // The export does not share the layout's choice of children, so the stray text is found here.
  built.part->printText(0, &lines, nullptr);
  EXPECT_THAT(lines.items, Contains("Stray."));
  EXPECT_EQ((*built.part->statsBlock())[1][2], 1);  // and counted
}

// Lines of a formatted output, trailing blanks removed.
std::vector<std::string> printedLines(BuiltPart& built) {
  RecordingPrint print;
  built.part->outputTo(0, built.source.formatter(), print);
  for (std::string& line : print.lines) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
  }
  return print.lines;
}
// Keeps the part of a line from its first dollar sign on, so markers compare without their
// indentation and in print order.
std::vector<std::string> markersIn(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    const std::size_t at = l.find('$');
    if (at != std::string::npos) out.push_back(l.substr(at));
  }
  return out;
}
// Gives the first match, or null when there is none, so a test can check absence as well. The
// pointer goes into the vector passed in, which must outlive it.
const std::string* lineWith(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines) {
    if (l.find(text) != std::string::npos) return &l;
  }
  return nullptr;
}

class ParaLists : public ::testing::Test {
 protected:
  // Marker depth and indent outlast a layout, and the tests below expect both to start from 0.
  void SetUp() override { resetListMarkers(); }
  void TearDown() override { resetListMarkers(); }
};

TEST_F(ParaLists, NestedOrderedListsInASubParagraph) {
  // clang-format off
  const Tokens list = {S(kOL),  S(kLI), E(kLI, "outer one"), S(kLI, ""), S(kOL),  S(kLI), E(kLI, "inner one"),
                       S(kLI),  E(kLI, "inner two"),         E(kOL),     E(kLI, "outer two"), E(kOL)};
  // clang-format on
  const Tokens text = join({{S(kText)}, list, {E(kText)}});
  BuiltPart built(join(
      {{S(kGeneral)}, element(kPara, join({{S(kTitle), E(kTitle, "T")}, element(kSubPara, text)})), {E(kGeneral)}}));
  const auto lines = printedLines(built);
  EXPECT_THAT(markersIn(lines), ElementsAre("$LIST 1", "$LISTEND 1"));
  const std::string* outer = lineWith(lines, "(1) outer one");
  const std::string* inner = lineWith(lines, "(1) inner one");
  const std::string* inner2 = lineWith(lines, "(2) inner two");
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(inner2, nullptr);
  // Offsets are taken from the outer number, not from column 0, so the check holds wherever the
  // sub-paragraph starts its text.
  EXPECT_EQ(inner->find("(1)"), outer->find("(1)") + 7);
  EXPECT_EQ(inner2->find("(2)"), outer->find("(1)") + 7);
  // The second outer item starts with its inner list; its own text follows it.
  const std::string* outer2 = lineWith(lines, "(2)");
  ASSERT_NE(outer2, nullptr);
  // The search for "(2)" stops at the outer item, whose number is printed before its inner list;
  // it lines up with the outer "(1)".
  EXPECT_EQ(outer2->find("(2)"), outer->find("(1)"));
  EXPECT_NE(lineWith(lines, "outer two"), nullptr);
  EXPECT_EQ(listMarkerDepth(), 0);
  EXPECT_EQ(orderedListIndent(), 0);
}

TEST_F(ParaLists, UnorderedListInsideAnOrderedOneWritesItsOwnMarkers) {
  // The inner list stands at the start of the outer item, so its markers open and close while list
  // 1 is still open.
  const Tokens list = {S(kOL), S(kLI), S(kUOL), S(kLI), E(kLI, "inner"), E(kUOL), E(kLI, "outer"), E(kOL)};
  BuiltPart built(join(
      {{S(kGeneral)},
       element(kPara, join({{S(kTitle), E(kTitle, "T")}, element(kSubPara, join({{S(kText)}, list, {E(kText)}}))})),
       {E(kGeneral)}}));
  EXPECT_THAT(markersIn(printedLines(built)), ElementsAre("$LIST 1", "$LIST 2", "$LISTEND 2", "$LISTEND 1"));
  EXPECT_EQ(listMarkerDepth(), 0);
}

// --- privacy selection ---

TEST(ParaPrivacy, SkipRule) {
  struct Case {
    int selection;
    int privacy;
    bool skipped;
  };
  // Selection 0 keeps class 2. Selection 1 leaves out class 2 and selection 2 class 1, while class
  // 0 stays in under both.
  const Case cases[] = {{0, 2, false}, {1, 0, false}, {1, 1, false}, {1, 2, true},
                        {2, 1, true},  {2, 2, false}, {2, 0, false}};
  for (const Case& c : cases) {
    ParseSelection sel;
    sel.selection() = c.selection;
    ActiveSelection scope(sel);
    EXPECT_EQ(skipParagraphByPrivacy(c.privacy, SkippedCount::SubParagraphs), c.skipped)
        << c.selection << "/" << c.privacy;
    // The count goes to the counter named in the call; the paragraph counter must stay at 0.
    EXPECT_EQ(sel.skippedSubParagraphs(), c.skipped ? 1 : 0);
    EXPECT_EQ(sel.skippedParagraphs(), 0);
  }
  EXPECT_FALSE(skipParagraphByPrivacy(2, SkippedCount::Paragraphs));  // no selection active
}

TEST(ParaPrivacy, SelectionLeavesOutTheOtherClass) {
  const Attrs pub = {{"PRIVPUB", "public"}};
  const Attrs priv = {{"PRIVPUB", "PRIVATE"}};
  // The public sub-paragraph sits in a private paragraph, so leaving it out shows that the choice
  // is made again below a paragraph that is kept. The attribute values differ in case to show that
  // it does not matter.
  const Tokens tokens = join({{S(kGeneral)},
                              titled(kPara, "PUBLIC PARA", {}, pub),
                              titled(kPara, "PRIVATE PARA", element(kSubPara, textElement("public sub"), pub), priv),
                              titled(kPara, "NEUTRAL PARA", element(kSubPara, textElement("neutral sub"))),
                              element(kSpecNote, textElement("public note"), pub),
                              {E(kGeneral)}});
  {
    ParseSelection sel;
    sel.selection() = privacy::kPrivate;
    ActiveSelection scope(sel);
    BuiltPart built(tokens);
    const auto lines = printedLines(built);
    EXPECT_EQ(lineWith(lines, "PUBLIC PARA"), nullptr);
    EXPECT_EQ(lineWith(lines, "public"), nullptr);
    // A left-out paragraph keeps its number.
    EXPECT_NE(lineWith(lines, "1.2 PRIVATE PARA"), nullptr);
    EXPECT_NE(lineWith(lines, "1.3 NEUTRAL PARA"), nullptr);
    EXPECT_NE(lineWith(lines, "neutral sub"), nullptr);
    // One of each: "PUBLIC PARA", the public sub-paragraph inside the private paragraph, and the
    // public note.
    EXPECT_EQ(sel.skippedParagraphs(), 1);
    EXPECT_EQ(sel.skippedSubParagraphs(), 1);
    EXPECT_EQ(sel.skippedSpecNotes(), 1);
    EXPECT_EQ(built.source.formatter().paraDefDepth(), 0);
  }
  {
    ParseSelection sel;
    ActiveSelection scope(sel);
    BuiltPart built(tokens);
    const auto lines = printedLines(built);
    EXPECT_NE(lineWith(lines, "1.1 PUBLIC PARA"), nullptr);
    EXPECT_NE(lineWith(lines, "public note"), nullptr);
    EXPECT_EQ(sel.skippedParagraphs() + sel.skippedSubParagraphs() + sel.skippedSpecNotes(), 0);
  }
}

// --- line-form export ---

// Each call as text: "#kind/depth:numbers" for a record, the text in quotes, "<eol>".
class InfoLines final : public ExportLineSink {
 public:
  std::vector<std::string> calls;
  int line(const LineInfo* info, std::optional<std::string_view> text, int endOfLine) override {
    std::string c;
    if (info != nullptr) {
      c += "#" + std::to_string(info->kind) + "/" + std::to_string(info->data[0]) + ":";
      // Drops zeros from the end of the numbers but keeps the first, so a zeroed record shows as
      // 0. A note's own 0 goes too: 1.1.0 is written "1.1".
      int last = 10;
      while (last > 1 && info->data[static_cast<std::size_t>(last)] == 0) --last;
      for (int i = 1; i <= last; ++i) c += (i > 1 ? "." : "") + std::to_string(info->data[static_cast<std::size_t>(i)]);
      c += " ";
    }
    // A missing text adds nothing, while an empty one would show as ''.
    if (text) c += "'" + std::string(*text) + "' ";
    if (endOfLine != 0) c += "<eol>";
    while (!c.empty() && c.back() == ' ') c.pop_back();
    calls.push_back(c);
    return 1;
  }
};

TEST(ParaLineForm, RecordsOfEveryKind) {
  BuiltPart built(join({{S(kGeneral)},
                        element(kPara, join({{S(kTitle), E(kTitle, "Title")},
                                             element(kSubPara, textElement("Sub.")),
                                             element(kSpecNote, textElement("Note."))})),
                        {E(kGeneral)}}));
  InfoLines sink;
  built.part->printText(0, &sink, nullptr);
  // A paragraph or sub-paragraph comes as a record with the full number, then the padded number
  // and the title or text as calls without a record. The note's label ': ' is a call of its own
  // between title and text.
  EXPECT_THAT(sink.calls, ElementsAre("#2/0:0 'PART 1 - GENERAL' <eol>",                      // a zeroed record
                                      "<eol>", "#3/1:1.1 '1.1'", "'1.1  '", "'Title' <eol>",  //
                                      "<eol>", "#4/2:1.1.1 '1.1.1'", "'.1   '", "'Sub.'", "<eol>", "<eol>", "#5/2:1.1",
                                      "'SPEC NOTE'", "': '", "'Note.'", "<eol>", "<eol>",
                                      "<eol>",  // the paragraph's end
                                      "<eol>"));
}

TEST(ParaLineForm, FrenchTitlesThroughTheSecondSink) {
  const Tokens title = {S(kTitle), S(kEng), E(kEng, "Scope"), S(kFr), E(kFr, "Portee"), E(kTitle)};
  // The empty text block in the sub-paragraph is dropped and leaves no call.
  BuiltPart built(join({{S(kGeneral)},
                        element(kPara, join({title, element(kSubPara, join({{S(kText), E(kText)},  //
                                                                            textElement("Sub.")}))})),
                        {E(kGeneral)}}));
  InfoLines sink;
  built.part->printText(1, nullptr, &sink);  // only the second sink given
  EXPECT_THAT(sink.calls, ElementsAre("#2/0:0 'PARTIE 1 - GENERALITES' <eol>", "<eol>", "#3/1:1.1 '1.1'", "'1.1  '",
                                      "'Portee' <eol>", "<eol>", "#4/2:1.1.1 '1.1.1'", "'.1   '", "'Sub.'", "<eol>",
                                      "<eol>", "<eol>"));
}

// --- events ---

TEST(ParaEvents, OwnEventsOfEachKind) {
  BuiltPart built(join({{S(kGeneral)},
                        element(kPara,
                                join({{S(kTitle), S(kEng), E(kEng, "Scope"), S(kFr), E(kFr, "Portee"), E(kTitle)},
                                      element(kSubPara, textElement("s"), {{"PRIVPUB", "public"}})}),
                                {{"ID", "p1"}}),
                        element(kSpecNote, textElement("n")),
                        element(kSubPara, textElement("stray")),
                        {S(kSnDesc), E(kSnDesc, "d")},
                        {E(kGeneral)}}));
  RecordingEvents events;
  // An event reads as kind and id: 1 a start, 2 an end, 3 text in brackets. Title text has id 0
  // and block text id 46, and a text block's end is followed by "0 0".
  built.part->walkOwnEvents(events, 0);
  // The PART walks only its paragraphs, SpecNotes and environmental notes.
  EXPECT_THAT(events.events,
              ElementsAre("1 33",  //
                          "1 38 [ID] =p1", "1 37", "1 55", "3 0 [Scope]", "2 55", "1 56", "3 0 [Portee]", "2 56",
                          "2 37",                                                               //
                          "1 39 [PRIVPUB] =public", "1 46", "3 46 [s]", "2 46", "0 0", "2 39",  //
                          "2 38",                                                               //
                          "1 40", "1 46", "3 46 [n]", "2 46", "0 0", "2 40",                    //
                          "2 33"));

  // A note sends no title events, not even its default titles.
  Para* note = paraAt(*built.part, {1});
  // A new recorder, so the first entry is the note's own start and not one from the PART's walk.
  RecordingEvents noteEvents;
  note->walkOwnEvents(noteEvents, 0);
  EXPECT_EQ(noteEvents.events.front(), "1 40");

  // A paragraph without a title still sends the empty title element.
  BuiltPart untitled(join({{S(kGeneral)}, element(kPara, textElement("x")), {E(kGeneral)}}));
  RecordingEvents p;
  paraAt(*untitled.part, {0})->walkOwnEvents(p, 0);
  // The empty pair 37 comes before the text, in the place where a title would be.
  EXPECT_THAT(p.events, ElementsAre("1 38", "1 37", "2 37", "1 46", "3 46 [x]", "2 46", "0 0", "2 38"));
}

TEST(ParaEvents, EveryStartHasItsEndInAMixedTree) {
  // The shared text holds a list with a list inside, and it is used in the paragraph, in the
  // sub-paragraph and in the note, so nesting is tested at different depths.
  const Tokens list = {S(kOL), S(kLI), E(kLI, "one"), S(kLI), S(kUOL), S(kLI), E(kLI, "in"), E(kUOL), E(kLI), E(kOL)};
  const Tokens text = join({{S(kText), S(kEng)}, list, {E(kEng, "en"), S(kFr), E(kFr, "fr"), E(kText)}});
  BuiltPart built(join({{S(kGeneral)},
                        element(kPara, join({{S(kTitle), E(kTitle, "T")},
                                             text,
                                             element(kSubPara, join({text, element(kSnEnv, textElement("e"))})),
                                             element(kSnDesc, textElement("d")),
                                             element(kInfoSheet, textElement("i")),
                                             element(kTable, textElement("cell")),
                                             element(kPara, join({{S(kTitle), E(kTitle, "Deep")},
                                                                  element(kSubPara, textElement("x"))}))})),
                        element(kSpecNote, text),
                        element(kSnEnv, textElement("env")),
                        {E(kGeneral)}}));
  RecordingEvents events;
  built.part->walkOwnEvents(events, 0);
  std::vector<int> open;
  for (const std::string& e : events.events) {
    // stoi stops at the first character that is not a digit, so the attributes after the id, as in
    // "1 38 [ID] =p1", do not matter.
    const int kind = std::stoi(e.substr(0, e.find(' ')));
    const int id = std::stoi(e.substr(e.find(' ') + 1));
    if (kind == 1) open.push_back(id);
    if (kind == 2) {
      // The assertion is fatal because back() and pop_back() need an element.
      ASSERT_FALSE(open.empty()) << e;
      EXPECT_EQ(open.back(), id) << e;
      open.pop_back();
    }
  }
  EXPECT_THAT(open, IsEmpty());
  // Balance alone would also hold for a walk that skipped these subtrees, so the environmental
  // note and the ordered list must be seen to start.
  EXPECT_THAT(events.events, Contains("1 42"));
  EXPECT_THAT(events.events, Contains("1 92"));
}

}  // namespace
}  // namespace zeq
