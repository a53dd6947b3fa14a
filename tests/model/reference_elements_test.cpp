// References inside paragraphs: what the reference wrappers register in the section's
// maps, the titles captured from actions, the language texts' filters and events, and
// summaries that outlive the tree they were taken from.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/element_layout.hpp"
#include "model/inline_elements.hpp"
#include "model/line_layout.hpp"
#include "model/paragraph_elements.hpp"
#include "model/sgml_parser.hpp"
#include "model/standard_numbers.hpp"
#include "model/standards_summaries.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/model_builder.hpp"

namespace zeq {
namespace {

using testing_support::buildElement;
using testing_support::E;
using testing_support::modelLines;
using testing_support::RecordingEvents;
using testing_support::RecordingLines;
using testing_support::S;
using testing_support::ScriptedTagSource;
using testing_support::Token;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Attrs = std::vector<std::pair<std::string, std::string>>;

// The scripted source gets these tag ids through S and E. The second argument of both is the text
// standing before the tag, so an element's content travels with its end token: S(kTitleId),
// E(kTitleId, "Title") makes one title element. The ids come back in tagId() and in the recorded
// event strings, so a wrong one breaks those expectations too.
constexpr int kParaId = 38;
constexpr int kTitleId = 37;
constexpr int kTextId = 46;
constexpr int kSectRef = 49;
constexpr int kTermRef = 50;
constexpr int kStandRef = 51;
constexpr int kParentRef = 52;
constexpr int kEng = 55;
constexpr int kFr = 56;
constexpr int kAction = 60;
constexpr int kEmpty = 61;
// One byte, used in two ways below: as padding that must be trimmed from a citation number before
// it becomes a key, and as a cell that a finished layout is expected to contain.
const std::string kPad = "\xB6";

// One PART holding one titled paragraph whose text holds `inner`, built in a section of
// `language`.
struct Section {
  // Member order matters here. The citations and the source exist before the part is built from
  // them, and since members are destroyed in reverse, the part goes first while the maps it was
  // given by pointer are still alive.
  explicit Section(std::vector<Token> inner, int language = 0, int partId = 33)
      : citations(language), source(wrap(std::move(inner), partId)) {
    // The part number is derived from the tag id: 33 gives PART 1 and 34 gives PART 2. It later
    // shows up in paragraph numbers such as "1.1" or "2.1".
    part = buildElement<Part>(source, nullptr, ParaNumbering{}, partId - 32, &citations);
  }
  // Static, so a test that needs several parts over one shared SectionCitations can make the token
  // list without making a Section. The inner tokens must be balanced, because the closing tags for
  // text, paragraph and part are appended straight after them.
  static std::vector<Token> wrap(std::vector<Token> inner, int partId) {
    std::vector<Token> tokens{S(partId), S(kParaId), S(kTitleId), E(kTitleId, "Title"), S(kTextId)};
    tokens.insert(tokens.end(), inner.begin(), inner.end());
    tokens.push_back(E(kTextId));
    tokens.push_back(E(kParaId));
    tokens.push_back(E(partId));
    return tokens;
  }
  // The accessors walk down by first child without checking for an empty list or a null element,
  // so they suit just the fixed shape made by wrap. The cast to Para is unchecked as well.
  Para& para() { return static_cast<Para&>(*part->childList().front().element()); }
  // The paragraph's first child is the text element, not the title, although the title comes first
  // in the tokens: the title is not kept in the child list.
  Tag& text() { return *para().childList().front().element(); }
  Tag& firstInline() { return *text().childList().front().element(); }
  // Row 3 of the paragraph's statistics gathers the references. The tests read column 3 of it for
  // standards and column 4 for sections.
  const StatsRow& other() { return (*para().statsBlock())[3]; }
  std::vector<std::string> standardKeys() {
    std::vector<std::string> keys;
    // The position works as a cursor: getNextAssoc hands out one pair and moves it on, and the
    // loop ends when it turns false. An empty map therefore gives an empty list. Keys come in the
    // map's own order, which the tests avoid depending on by expecting one key at most.
    auto pos = citations.standards().startPosition();
    while (pos) {
      std::string key;
      StandSummElem* e = nullptr;
      citations.standards().getNextAssoc(pos, key, e);
      keys.push_back(key);
    }
    return keys;
  }
  RefIDElem* reference(int map, std::string_view number) {
    // The result of lookup is ignored; a miss is recognised by the pointer still being null. Tests
    // use that to prove that a number was not registered in a map, so the initial value must stay.
    RefIDElem* e = nullptr;
    citations.referenceMap(map)->lookup(number, e);
    return e;
  }
  std::string laidOut(Tag& element, int language = 0) {
    // A fresh record per call keeps one layout from running into the next. The text is read back
    // from the record's cells and not from the print object, which is there because the layout
    // call requires one.
    LineRecord record(kElementLineCells);
    PrintNULL null;
    layoutElementToLine(source.formatter(), element, record, language, null);
    std::string out;
    getTextFromAtr(out, record.cells, record.count);
    return out;
  }

  SectionCitations citations;
  ScriptedTagSource source;
  std::unique_ptr<Part> part;
};

// Builds the tokens of one citation. A negative language leaves out the language text, 0 wraps the
// citation in eng and other values wrap it in fr. The number is attached to the end tag, which
// makes it the content of the standref.
std::vector<Token> standard(int language, std::string number, Attrs attrs) {
  std::vector<Token> tokens;
  if (language >= 0) tokens.push_back(S(language == 0 ? kEng : kFr));
  tokens.push_back(S(kStandRef, "", std::move(attrs)));
  tokens.push_back(E(kStandRef, std::move(number)));
  if (language >= 0) tokens.push_back(E(language == 0 ? kEng : kFr));
  return tokens;
}

TEST(StandardReferenceTest, RegisteredOnlyInTheSectionsLanguage) {
  struct Case {
    const char* name;
    int sectionLanguage;
    int textLanguage;  // -1: outside eng and fr
    Attrs attrs;
    std::string number;
    std::vector<std::string> keys;
    int stdRefs;
    // Plus one for a citation in an English text and minus one for a French one, whatever the
    // section's language is. It can therefore move while stdRefs stays 0, as in "english in
    // french".
    int langBalance;
  };
  const Attrs other = {{"IDREF", "OTHR"}};
  // One past the longest readable number. With 84 cells the citation is still registered, but
  // under a key cut to 60 characters; with 85 it is counted in both statistics and no key appears.
  const std::string tooLong(85, 'A');
  const Case cases[] = {
      {"english in english", 0, 0, other, "ABC 1234", {"ABC 1234"}, 1, 1},
      {"french in french", 1, 1, other, "ABC 1234", {"ABC 1234"}, 1, -1},
      {"french in english", 0, 1, other, "ABC 1234", {}, 0, -1},
      {"english in french", 1, 0, other, "ABC 1234", {}, 0, 1},
      {"outside the language texts", 0, -1, other, "ABC 1234", {}, 0, 0},
      {"no IDREF", 0, 0, {}, "ABC 1234", {}, 0, 0},
      {"pads around the number", 0, 0, other, kPad + "ABC 1234" + kPad, {"ABC 1234"}, 1, 1},
      {"key upper-cased", 0, 0, other, "abc 1234", {"ABC 1234"}, 1, 1},
      {"84 cells", 0, 0, other, std::string(84, 'A'), {std::string(60, 'A')}, 1, 1},
      // Unreadable: counted as a reference, registered nowhere.
      {"85 cells", 0, 0, other, tooLong, {}, 1, 1},
  };
  for (const Case& c : cases) {
    Section section(standard(c.textLanguage, c.number, c.attrs), c.sectionLanguage);
    EXPECT_EQ(section.standardKeys(), c.keys) << c.name;
    EXPECT_EQ(section.other()[3], c.stdRefs) << c.name;
    // The total is unsigned and 16 bits wide, so a balance of -1 is stored as 65535. The expected
    // value gets the same cast, otherwise the French cases would compare 65535 with -1 and fail.
    EXPECT_EQ(section.para().langRefTotalOf(), static_cast<std::uint16_t>(c.langBalance)) << c.name;
  }
}

TEST(StandardReferenceTest, LanguageBalanceOfTheWrapper) {
  for (int language : {0, 1}) {
    // The section is English in both rounds, so the French round shows the two counters parting:
    // the balance drops to -1 while the standard count stays 0.
    Section section(standard(language, "ABC 1", {{"IDREF", "OTHR"}}), 0);
    Tag& languageText = section.firstInline();
    Tag& wrapper = *languageText.childList().front().element();
    EXPECT_EQ(wrapper.className(), "Refph");
    // The wrapper reports its own id, 52, although the token that caused it was a standref with id
    // 51. The IDREF stays with the wrapped element, hence the attribute count of 0 on the next
    // line.
    EXPECT_EQ(wrapper.tagId(), kParentRef);
    EXPECT_EQ(wrapper.attrCount(), 0);
    EXPECT_EQ(wrapper.langRefCount(), language == 0 ? 1 : -1);
    EXPECT_EQ(wrapper.stdRefCount(), language == 0 ? 1 : 0);
  }
}

// The same text cited twice must end in one entry. "XYZ-42 [2004]" is split into the key "XYZ-42"
// and the edition "2004", and repeating an edition raises the count without filling a second
// edition slot.
TEST(StandardReferenceTest, HandTaggedNumberUnchangedAndCitedTwice) {
  std::vector<Token> inner = standard(0, "XYZ-42 [2004]", {{"IDREF", "OTHR"}});
  std::vector<Token> again = standard(0, "XYZ-42 [2004]", {{"IDREF", "OTHR"}});
  inner.insert(inner.end(), again.begin(), again.end());
  Section section(inner);
  StandSummElem* e = nullptr;
  ASSERT_TRUE(section.citations.standards().lookup("XYZ-42", e));
  EXPECT_EQ(e->count, 2);
  EXPECT_EQ(e->editions[0], "2004");
  EXPECT_TRUE(e->editions[1].empty());
  EXPECT_EQ(e->separatorKind, 1);
  // Stays 1 although both citations stand in PART 1, so it marks presence there and is no tally;
  // the tally is count.
  EXPECT_EQ(e->inPart1, 1);
}

// Counterpart of standard() for section references, with the same language rule. A RID is supplied
// by default; passing an empty attribute list makes a reference without one, which the code under
// test treats as no reference at all.
std::vector<Token> sectionRef(int language, std::string number, Attrs attrs = {{"RID", "S1"}}) {
  std::vector<Token> tokens;
  if (language >= 0) tokens.push_back(S(language == 0 ? kEng : kFr));
  tokens.push_back(S(kSectRef, "", std::move(attrs)));
  tokens.push_back(E(kSectRef, std::move(number)));
  if (language >= 0) tokens.push_back(E(language == 0 ? kEng : kFr));
  return tokens;
}

// Unlike standards, a section reference goes into the map of the text it stands in, even when that
// is not the section's language. Registration and counting are separate: a reference that has a
// RID is counted even if it stands outside the language texts or its number exceeds 14 characters,
// and in both cases neither map receives it.
TEST(SectionReferenceTest, RegisteredInTheMapOfItsLanguageText) {
  struct Case {
    const char* name;
    int textLanguage;
    Attrs attrs;
    std::string number;
    int map;  // -1: nowhere
    std::string key;
    int sectRefs;
  };
  const Case cases[] = {
      {"english text", 0, {{"RID", "S1"}}, " 03 30 00 ", 0, "03 30 00", 1},
      {"french text of an english section", 1, {{"RID", "S1"}}, "03 30 00", 1, "03 30 00", 1},
      {"outside the language texts", -1, {{"RID", "S1"}}, "03 30 00", -1, "", 1},
      {"no RID", 0, {}, "03 30 00", -1, "", 0},
      {"14 characters", 0, {{"RID", "S1"}}, "03 30 00.01.02", 0, "03 30 00.01.02", 1},
      {"15 characters", 0, {{"RID", "S1"}}, "03 30 00.01.023", -1, "", 1},
      {"trailing pad", 0, {{"RID", "S1"}}, "03 30 00" + kPad, 0, "03 30 00", 1},
  };
  for (const Case& c : cases) {
    Section section(sectionRef(c.textLanguage, c.number, c.attrs));
    const std::size_t english = section.citations.referenceMap(0)->size();
    const std::size_t french = section.citations.referenceMap(1)->size();
    EXPECT_EQ(english, c.map == 0 ? 1u : 0u) << c.name;
    EXPECT_EQ(french, c.map == 1 ? 1u : 0u) << c.name;
    EXPECT_EQ(section.other()[4], c.sectRefs) << c.name;
    // The wait for a title depends on the RID alone, so it starts even for a reference that was
    // not registered. It is still on after the build because none of these token lists offers a
    // title.
    EXPECT_EQ(section.para().titlePending(), !c.attrs.empty()) << c.name;
    // Without an entry there is nothing to look up, and the paragraph's own list must be empty
    // too. Going on would trip the null assertion below.
    if (c.map < 0) {
      EXPECT_THAT(section.para().referenceList(), IsEmpty()) << c.name;
      continue;
    }
    RefIDElem* e = section.reference(c.map, c.key);
    ASSERT_NE(e, nullptr) << c.name;
    // The paragraph's list holds the very entry that the map returns, compared here by address.
    EXPECT_THAT(section.para().referenceList(), ElementsAre(e)) << c.name;
  }
}

// Two citations of one number share an entry, but each leaves its own occurrence and its own place
// in the paragraph's list. That list consequently holds the same pointer twice.
TEST(SectionReferenceTest, EachCitationRecordsWhereItStands) {
  std::vector<Token> inner = sectionRef(0, "03 30 00");
  std::vector<Token> again = sectionRef(0, "03 30 00");
  inner.insert(inner.end(), again.begin(), again.end());
  Section section(inner);
  RefIDElem* e = section.reference(0, "03 30 00");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->count, 2);
  EXPECT_EQ(e->inPart1, 1);
  ASSERT_EQ(e->occurrences.size(), 2u);
  EXPECT_THAT(section.para().referenceList(), ElementsAre(e, e));

  // Occurrences are stored through a base type, so the numbers and tree pointers are reachable
  // only after a cast. The dynamic cast yields null for another kind, which the assertion catches
  // before the fields are used.
  auto* first = dynamic_cast<RefIDItemInstance*>(e->occurrences[0]);
  ASSERT_NE(first, nullptr);
  // Part number, dot, paragraph number: the first paragraph of PART 1.
  EXPECT_EQ(first->numberText, "1.1");
  EXPECT_EQ(first->element, e);
  Tag& wrapper = *section.firstInline().childList().front().element();
  // The child of the language text is the Refph wrapper, so the sectref itself has to be fetched
  // through it. The occurrence points at that inner element and at its text, not at the wrapper.
  Tag* sectref = static_cast<Refph&>(wrapper).reference();
  EXPECT_EQ(first->referenceElement, sectref);
  EXPECT_EQ(first->textNode, sectref->childList().front().text());
}

// Tag id 34 gives part number 2, so the same reference is now numbered "2.1" and leaves the PART 1
// mark at 0.
TEST(SectionReferenceTest, ProductsPartIsNotPartOne) {
  Section section(sectionRef(0, "03 30 00"), 0, 34);
  RefIDElem* e = section.reference(0, "03 30 00");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->inPart1, 0);
  EXPECT_EQ(dynamic_cast<RefIDItemInstance*>(e->occurrences[0])->numberText, "2.1");
}

// Titles of referenced sections, written after the reference in actions.
std::vector<Token> inEnglish(std::vector<Token> inner) {
  // The vector is taken by value, so the start tag can be put in front without changing the
  // caller's tokens.
  inner.insert(inner.begin(), S(kEng));
  inner.push_back(E(kEng));
  return inner;
}

TEST(ReferenceTitleTest, CapturedFromActions) {
  struct Case {
    const char* name;
    std::vector<Token> inner;
    std::string title;
  };
  // Capture needs a dash after the number, either in the same action or before the next one. The
  // dash and outer blanks are stripped, so " - Formwork " gives "Formwork". Other text, such as "
  // and ", ends the wait with an empty title, while an empty action leaves it running. Byte 0x82
  // becomes 0xE9, and of 150 letters the first 140 are kept.
  const Case cases[] = {
      {"action, dash, action",
       {S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction), S(kAction, " - "),
        E(kAction, "Cast-in-Place Concrete")},
       "Cast-in-Place Concrete"},
      {"number and title in one action",
       {S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction, " - Formwork ")},
       "Formwork"},
      {"an empty action keeps the capture waiting",
       {S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction), S(kAction, "-"), E(kAction),
        S(kAction), E(kAction, "Later")},
       "Later"},
      {"no dash between",
       {S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction), S(kAction, " and "),
        E(kAction, "Other")},
       ""},
      {"code page 437 converted",
       {S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction, " - B\x82ton")},
       "B\xE9ton"},
      {"at most 140 characters",
       {S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction, "-" + std::string(150, 'T'))},
       std::string(140, 'T')},
  };
  for (const Case& c : cases) {
    Section section(inEnglish(c.inner));
    RefIDElem* e = section.reference(0, "03 30 00");
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->title, c.title) << c.name;
  }
}

TEST(ReferenceTitleTest, OneActionPointsTheCitationAtItsTitle) {
  Section section(
      inEnglish({S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction, " - Formwork")}));
  RefIDElem* e = section.reference(0, "03 30 00");
  ASSERT_NE(e, nullptr);
  // The action is the first child of the language text, and its last child is the text " -
  // Formwork" that follows the reference.
  Tag& action = *section.firstInline().childList().front().element();
  auto* occurrence = dynamic_cast<RefIDItemInstance*>(e->occurrences[0]);
  // When number and title share an action, the occurrence's text pointer moves from the number
  // inside the sectref to the text holding the title. A plain citation keeps pointing at the
  // number.
  EXPECT_EQ(occurrence->textNode, action.childList().back().text());
}

// Both citations resolve to one entry. Once it has a title, a later citation with a different one
// must not overwrite it.
TEST(ReferenceTitleTest, FirstTitleIsKept) {
  Section section(inEnglish({S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction),
                             S(kAction, " - "), E(kAction, "First"), S(kAction), S(kSectRef, "", {{"RID", "S1"}}),
                             E(kSectRef, "03 30 00"), E(kAction), S(kAction, " - "), E(kAction, "Second")}));
  EXPECT_EQ(section.reference(0, "03 30 00")->title, "First");
}

// "<number> - <title>" written as action, dash, action in one language text.
std::vector<Token> titledCitation(int language, const std::string& number, const std::string& title) {
  const int id = language == 0 ? kEng : kFr;
  return {S(id),
          S(kAction),
          S(kSectRef, "", {{"RID", "S1"}}),
          E(kSectRef, number),
          E(kAction),
          S(kAction, " - "),
          E(kAction, title),
          E(id, ".")};
}

// The same number is registered once per language, and each entry takes the title that follows its
// own citation, in whichever order the texts come. A title from one language must not fill or
// replace the other's.
TEST(ReferenceTitleTest, EachLanguageOfABilingualParagraphTakesItsOwnTitle) {
  struct Case {
    const char* name;
    std::vector<std::vector<Token>> texts;
    std::string english;  // title in the English map ("-" when not registered there)
    std::string french;
  };
  const Case cases[] = {
      {"English, then French",
       {titledCitation(0, "03 31 00", "Structural Concrete"), titledCitation(1, "03 31 00", "B\x82ton de structure")},
       "Structural Concrete",
       "B\xE9ton de structure"},
      {"French, then English",
       {titledCitation(1, "03 31 00", "B\x82ton de structure"), titledCitation(0, "03 31 00", "Structural Concrete")},
       "Structural Concrete",
       "B\xE9ton de structure"},
      {"French only", {titledCitation(1, "03 31 00", "Coffrages")}, "-", "Coffrages"},
      {"the French text's second citation does not take the title",
       {titledCitation(0, "03 31 00", "Structural Concrete"), titledCitation(1, "03 31 00", "B\x82ton"),
        titledCitation(1, "03 31 00", "Autre")},
       "Structural Concrete",
       "B\xE9ton"},
  };
  for (const Case& c : cases) {
    std::vector<Token> inner;
    // The language texts become siblings in a single paragraph text, so the capture state of one
    // text is followed directly by the next text's citation. That is where titles could cross
    // over.
    for (const std::vector<Token>& text : c.texts) inner.insert(inner.end(), text.begin(), text.end());
    Section section(inner);
    RefIDElem* english = section.reference(0, "03 31 00");
    RefIDElem* french = section.reference(1, "03 31 00");
    // The dash stands for an entry that must not exist. An empty string would mean something else:
    // a registered number without a title.
    if (c.english == "-") {
      EXPECT_EQ(english, nullptr) << c.name;
    } else {
      ASSERT_NE(english, nullptr) << c.name;
      EXPECT_EQ(english->title, c.english) << c.name;
    }
    ASSERT_NE(french, nullptr) << c.name;
    EXPECT_EQ(french->title, c.french) << c.name;
  }
}

TEST(LanguageTextTest, ContextSetWhileBuildingAndRestored) {
  Section section(inEnglish({S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "01")}));
  // Read once the build is over. The value 2 is neither of the two language numbers, so it shows
  // that leaving the eng text did not leave its 0 behind.
  EXPECT_EQ(section.para().languageContextOf(), 2);
  EXPECT_EQ(section.firstInline().className(), "EFText");
}

TEST(LanguageTextTest, OtherLanguageProducesNothingActionsIncluded) {
  Section section({S(kFr), S(kAction, "texte "), E(kAction, "choix"), E(kFr)});
  ParseSelection selection;
  selection.selection() = 1;
  // The selection takes effect through this object for as long as it lives, so it must be in place
  // before the layout and print calls that follow.
  const ActiveSelection active(selection);
  EXPECT_EQ(section.laidOut(section.firstInline(), 0), "");
  RecordingLines lines;
  section.firstInline().printText(0, &lines, nullptr);
  EXPECT_THAT(lines.items, IsEmpty());
  // In its own language the text appears in full: the action is shown in brackets, followed by one
  // pad cell.
  EXPECT_EQ(section.laidOut(section.firstInline(), 1), "texte [choix]" + kPad);
  // Content dropped because of its language is not a privacy skip, so the counter stays 0.
  EXPECT_EQ(selection.skippedInlineElements(), 0);
}

TEST(LanguageTextTest, PrivacyFilterOfInlineChildren) {
  struct Case {
    int selection;
    const char* privpub;
    bool kept;
  };
  // Selection 1 keeps private and unmarked elements and drops public ones; selection 2 does the
  // reverse for the marked ones; selection 0 keeps public ones. A null privpub leaves the
  // attribute out altogether, which differs from giving it an empty value.
  const Case cases[] = {{1, "private", true},  {1, "public", false}, {2, "public", true},
                        {2, "private", false}, {0, "public", true},  {1, nullptr, true}};
  for (int id : {kAction, kEmpty}) {
    for (const Case& c : cases) {
      Attrs attrs;
      if (c.privpub != nullptr) attrs.emplace_back("PRIVPUB", c.privpub);
      Section section({S(kEng), S(id, "a ", attrs), E(id, id == kAction ? "x" : ""), E(kEng, " b")});
      ParseSelection selection;
      selection.selection() = c.selection;
      std::string out;
      {
        const ActiveSelection active(selection);
        out = section.laidOut(section.firstInline());
      }
      // A blank to fill in has no content of its own and is laid out as six underscores in
      // brackets, whereas an action shows its text.
      const std::string shown = id == kAction ? "[x]" : "[______]";
      EXPECT_EQ(out.find(shown) != std::string::npos, c.kept) << id << " " << c.selection << " " << out;
      // A dropped element must be counted exactly once. The surrounding "a " and " b" belong to
      // the language text and are not counted.
      EXPECT_EQ(selection.skippedInlineElements(), c.kept ? 0 : 1) << id << " " << c.selection;
    }
  }
}

TEST(LanguageTextTest, EventsListEveryAttribute) {
  Section section({S(kEng, "", {{"LANG", "en"}, {"ID", "x1"}}), E(kEng, "word"), S(kFr), E(kFr, "mot")});
  RecordingEvents events;
  section.text().walkOwnEvents(events, 0);
  // In the recorded strings 1 opens an element, 3 carries its text and 2 closes it, followed by
  // the tag id. Both languages are reported, unlike in layout, and the attributes keep their order
  // from the tag.
  EXPECT_THAT(events.events, ElementsAre("1 46", "1 55 [LANG=\"en\" ID=\"x1\"]", "3 55 [word]", "2 55", "1 56",
                                         "3 56 [mot]", "2 56", "2 46"));
}

TEST(ReferenceWrapperTest, OutputsByKind) {
  struct Case {
    const char* name;
    int id;
    Attrs attrs;
    std::string content;
    std::string laidOut;
    std::vector<std::string> events;
  };
  // Layout and events differ by kind. A standref is laid out with its number spaced, "ASTMC150" as
  // "ASTM C 150", but its event carries the raw text and has no open or close event. Without an
  // IDREF it lays out nothing, yet the event remains. A parent reference yields nothing on either
  // route.
  const Case cases[] = {
      {"sectref", kSectRef, {{"RID", "S1"}}, "03 30 00", "03 30 00", {"1 49 [RID] =S1", "3 49 [03 30 00]", "2 49"}},
      {"termref", kTermRef, {}, "slab", "slab", {"1 50", "3 50 [slab]", "2 50"}},
      {"standref", kStandRef, {{"IDREF", "ASTM"}}, "ASTMC150", "ASTM C 150", {"3 51 [ASTMC150]"}},
      {"standref without IDREF", kStandRef, {}, "ASTMC150", "", {"3 51 [ASTMC150]"}},
      {"PARENTrf", kParentRef, {{"RID", "S1"}}, "parent", "", {}},
  };
  for (const Case& c : cases) {
    Section section({S(c.id, "", c.attrs), E(c.id, c.content)});
    Tag& wrapper = section.firstInline();
    EXPECT_EQ(wrapper.className(), "Refph") << c.name;
    EXPECT_EQ(section.laidOut(wrapper), c.laidOut) << c.name;
    RecordingLines lines;
    // The text goes to the second sink here, with the first one null. Its pieces are joined before
    // comparing, so the test does not depend on how many calls deliver them.
    wrapper.printText(0, nullptr, &lines);
    std::string raw;
    for (const std::string& item : lines.items) raw += item;
    EXPECT_EQ(raw, c.laidOut) << c.name;
    RecordingEvents events;
    wrapper.walkOwnEvents(events, 0);
    EXPECT_EQ(events.events, c.events) << c.name;
  }
}

TEST(ReferenceWrapperTest, BlanksBeforePunctuationDroppedAfterIt) {
  // The text " , and" loses the blank before its comma but gains one before the term that follows,
  // and " ." closes up to the term. The blank in "see " is kept as written.
  Section section(inEnglish({S(kSectRef, "see ", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), S(kTermRef, " , and"),
                             E(kTermRef, "x"), E(kEng, " .")}));
  EXPECT_EQ(section.laidOut(section.firstInline()), "see 03 30 00, and x.");
}

// Summaries are read by the dialogs long after the section's tree is gone.
TEST(SummaryAfterTreeTest, EveryFieldReadableOnceTheTreeIsDeleted) {
  // Both summaries are declared outside the inner scope, because the section dies there together
  // with its tree and its citation maps. Whatever is read afterwards has to be held by the
  // summaries themselves.
  SRSummary standards;
  SRSummary references;
  {
    std::vector<Token> inner =
        inEnglish({S(kAction), S(kSectRef, "", {{"RID", "S1"}}), E(kSectRef, "03 30 00"), E(kAction, " - Concrete"),
                   S(kStandRef, " ", {{"IDREF", "OTHR"}}), E(kStandRef, "ABC 1 [2004]")});
    auto section = std::make_unique<Section>(inner);
    section->citations.standards().mergeIntoSummary(standards);
    section->citations.referenceMap(0)->mergeIntoSummary(references);
  }
  ASSERT_EQ(standards.items.size(), 1u);
  const auto& standard = static_cast<const StandSummElem&>(*standards.items[0]);
  EXPECT_EQ(standard.key, "ABC 1");
  EXPECT_EQ(standard.editions[0], "2004");
  EXPECT_EQ(standard.organisationIndex, standardOrganisationIndex("OTHR"));
  EXPECT_EQ(standards.generalCount, 1);
  EXPECT_EQ(standards.otherUses, 0);

  ASSERT_EQ(references.items.size(), 1u);
  const auto& reference = static_cast<const RefIDElem&>(*references.items[0]);
  EXPECT_EQ(reference.refID, "03 30 00");
  EXPECT_EQ(reference.title, "Concrete");
  ASSERT_EQ(reference.occurrences.size(), 1u);
  const auto& occurrence = static_cast<const RefIDItemInstance&>(*reference.occurrences[0]);
  EXPECT_EQ(occurrence.numberText, "1.1");
  // The tree pointers are null in the summary, since the nodes they referred to no longer exist.
  // The number text remains available for display.
  EXPECT_EQ(occurrence.textNode, nullptr);
  EXPECT_EQ(occurrence.referenceElement, nullptr);
  // The back pointer leads to the summary's own entry and not to the map entry it was merged from,
  // which was deleted with the section.
  EXPECT_EQ(occurrence.element, &reference);
}

TEST(SummaryAfterTreeTest, CitationsAcrossPartsMakeOneItem) {
  // Cited once in PART 1 and twice in PART 2: one item first cited in PART 1.
  SectionCitations citations(0);
  // The token source is local and gone when the lambda returns, while the part lives on. The
  // citations are captured by reference, so both parts register in the same maps, and being
  // declared first they outlive the parts.
  auto build = [&](int partId, int times) {
    std::vector<Token> inner;
    for (int i = 0; i < times; ++i) {
      std::vector<Token> one = standard(0, "ABC 1", {{"IDREF", "OTHR"}});
      inner.insert(inner.end(), one.begin(), one.end());
    }
    ScriptedTagSource source(Section::wrap(inner, partId));
    return buildElement<Part>(source, nullptr, ParaNumbering{}, partId - 32, &citations);
  };
  // Build order matters: PART 1 comes first, so its citation creates the entry and the two from
  // PART 2 add to it.
  auto general = build(33, 1);
  auto products = build(34, 2);
  SRSummary summary;
  citations.standards().mergeIntoSummary(summary);
  ASSERT_EQ(summary.items.size(), 1u);
  EXPECT_EQ(summary.generalCount, 1);
  // The three citations divide into one for PART 1 and two elsewhere; merging must not turn them
  // into three items.
  EXPECT_EQ(summary.otherUses, 2);

  SRSummary none;
  // Merging maps without entries must leave the summary empty and both counts at 0.
  citations.referenceMap(0)->mergeIntoSummary(none);
  citations.referenceMap(1)->mergeIntoSummary(none);
  EXPECT_THAT(none.items, IsEmpty());
  EXPECT_EQ(none.generalCount + none.otherUses, 0);
}

}  // namespace
}  // namespace zeq
