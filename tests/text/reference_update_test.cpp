#include "text/reference_update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/element_kind.hpp"
#include "text/reference_compilation.hpp"
#include "text/structure_list.hpp"
#include "text/text_wrap.hpp"

namespace {

using zeq::DocMeta;
using zeq::RefIDElem;
using zeq::RefIDItemInstance;
namespace code = zeq::element_code;

const std::string kSpaced = "01\xB0" "33\xB0" "00";  // 013300 as the text writes it

// A section's structure list with citations and records made by hand, as the reference
// compilation leaves them: each citation owned by its element, listed by its record.
struct Section {
  zeq::MyMetaList list;
  zeq::CListRefIDElement references;
  zeq::CMapStringToReferenceID map;

  Section() { references.ownsElements = true; }

  DocMeta* item(int level, std::string_view text, std::string_view marks = "") {
    auto e = std::make_unique<DocMeta>(level, zeq::meta_layout::kRPar, level == code::kNote ? "" : ".1", "");
    e->setTexts(text, marks);
    return list.addTail(std::move(e));
  }
  DocMeta* element(int elementCode, std::string_view text) {
    auto e = std::make_unique<DocMeta>(elementCode, zeq::meta_layout::kExpd);
    e->setTexts(text, "");
    return list.addTail(std::move(e));
  }
  RefIDElem* record(std::string_view refID, std::string_view newRefID, std::string_view title = "",
                    std::string_view newTitle = "") {
    auto* r = new RefIDElem(refID);
    r->newRefID = newRefID;
    r->title = title;
    r->newTitle = newTitle;
    references.add(r);
    map.setAt(refID, r);
    return r;
  }
  // The citation of `number` found from `from` on in e's text, with `title` after it.
  RefIDItemInstance* cite(DocMeta* e, RefIDElem* r, std::string_view number, std::string_view title = "",
                          std::size_t from = 0) {
    auto c = std::make_unique<RefIDItemInstance>();
    const std::size_t at = e->text.find(number, from);
    EXPECT_NE(at, std::string::npos) << number;
    c->position = static_cast<std::int32_t>(at + 1);
    c->length = static_cast<std::int32_t>(number.size());
    if (!title.empty()) {
      const std::size_t t = e->text.find(title, at + number.size());
      EXPECT_NE(t, std::string::npos) << title;
      c->titlePosition = static_cast<std::int32_t>(t + 1);
      c->titleLength = static_cast<std::int32_t>(title.size());
    }
    c->element = r;
    c->docMeta = e;
    auto* raw = static_cast<RefIDItemInstance*>(e->refOccurrences.addOwned(std::move(c)));
    r->occurrences.addBorrowed(raw);
    ++r->count;
    return raw;
  }
  void update() {
    zeq::UpdateMetaDataReferences u(&list, &references, &map);
    EXPECT_TRUE(u.run());
  }
  ~Section() {
    // The records only list the citations, which go with the elements.
    for (RefIDElem* r : references) r->occurrences.clear();
  }
};

// The text with its line joins as blanks.
std::string joined(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 4) == "<br>") {
      out += ' ';
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::vector<std::string> lines(std::string_view s) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find("<br>", from);
    out.emplace_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 4;
  }
}

// The runs of text under mark `mark`, line by line, each run a word list as shown.
std::vector<std::string> markedRuns(const DocMeta& e, char mark) {
  std::vector<std::string> runs;
  const std::vector<std::string> t = lines(e.text);
  const std::vector<std::string> m = lines(e.marks);
  EXPECT_EQ(t.size(), m.size()) << "text and marks differ in lines";
  for (std::size_t l = 0; l < t.size() && l < m.size(); ++l) {
    std::string run;
    for (std::size_t i = 0; i <= t[l].size(); ++i) {
      const bool marked = i < t[l].size() && i < m[l].size() && m[l][i] == mark;
      if (marked) {
        run += t[l][i];
      } else if (!run.empty()) {
        runs.push_back(run);
        run.clear();
      }
    }
  }
  return runs;
}

TEST(ReferenceUpdate, TwoFiveDigitCitationsReplacedLastFirst) {
  Section s;
  DocMeta* e = s.item(1, "Comply with Section 01330 and Section 03300; see Section 01330 again.");
  RefIDElem* submittals = s.record("01330", "013300");
  RefIDElem* concrete = s.record("03300", "033000");
  s.cite(e, submittals, "01330");
  s.cite(e, concrete, "03300");
  s.cite(e, submittals, "01330", "", 40);
  s.update();
  EXPECT_EQ(joined(e->text), "Comply with Section " + kSpaced + " and Section 03\xB0" "30\xB0" "00; see Section " +
                                 kSpaced + " again.");
  EXPECT_EQ(submittals->updateFlags, 1);
  EXPECT_EQ(concrete->updateFlags, 1);
}

TEST(ReferenceUpdate, NewNumberText) {
  struct Case {
    const char* oldText;
    const char* newRefID;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"01330", "013300", kSpaced}, {"01330", "0133001", "01\xB0" "33\xB0" "001"},
      {"01330", "01331", "01331"},                           // five characters or fewer: as it is
      {"01330", "A12", "A12"},      {"01330", "", "01330"},  // no new number: the old text
  };
  for (const Case& c : cases) EXPECT_EQ(zeq::newReferenceText(c.oldText, c.newRefID), c.expected) << c.newRefID;
}

TEST(ReferenceUpdate, ShortOrMissingNewNumber) {
  Section s;
  DocMeta* e = s.item(2, "See Section 01330 and Section 02200.");
  RefIDElem* shortNew = s.record("01330", "01331");
  RefIDElem* none = s.record("02200", "");
  s.cite(e, shortNew, "01330");
  s.cite(e, none, "02200");
  s.update();
  EXPECT_EQ(e->text, "See Section 01331 and Section 02200.");
  EXPECT_EQ(shortNew->updateFlags, 1);
  EXPECT_EQ(none->updateFlags, 0);  // the number text did not change
}

struct TitleCase {
  const char* name;
  std::string text;
  std::string shownTitle;  // as the finder reports it (raw, with any "<br>")
  std::string title;       // the cited section's old title (ANSI)
  std::string newTitle;
  std::string expected;  // text after, line joins as blanks
  int titleFound;
};

std::ostream& operator<<(std::ostream& os, const TitleCase& c) { return os << c.name; }

class ReferenceUpdateTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ReferenceUpdateTitles, ReplacesOnlyAMatchingTitle) {
  const TitleCase& c = GetParam();
  Section s;
  DocMeta* e = s.item(1, c.text);
  RefIDElem* r = s.record("01330", "013300", c.title, c.newTitle);
  RefIDItemInstance* citation = s.cite(e, r, "01330", c.shownTitle);
  s.update();
  EXPECT_EQ(joined(e->text), c.expected);
  EXPECT_EQ(citation->titleFound, c.titleFound);
  EXPECT_EQ(r->titleFound, c.titleFound);
  EXPECT_EQ(r->updateFlags, c.titleFound ? 3 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    ReferenceUpdate, ReferenceUpdateTitles,
    ::testing::Values(
        TitleCase{"EqualButForCase", "Section 01330 - SUBMITTAL PROCEDURES.", "SUBMITTAL PROCEDURES",
                  "Submittal Procedures", "Submittal Processes", "Section " + kSpaced + " - Submittal Processes.", 1},
        TitleCase{"TitleThatContinues", "Section 01330 - Submittal Procedures for Work.",
                  "Submittal Procedures for Work", "Submittal Procedures", "Submittal Processes",
                  "Section " + kSpaced + " - Submittal Processes for Work.", 1},
        TitleCase{"Mismatch", "Section 01330 - Shop Drawings.", "Shop Drawings", "Submittal Procedures",
                  "Submittal Processes", "Section " + kSpaced + " - Shop Drawings.", 0},
        // The old title ends inside a word of the shown one: not the same title.
        TitleCase{"ContinuesInsideAWord", "Section 01330 - Concrete Formwork.", "Concrete Formwork", "Concrete Form",
                  "Cast Concrete", "Section " + kSpaced + " - Concrete Formwork.", 0},
        TitleCase{"AcrossALineBreak", "Section 01330 - Submittal<br>Procedures apply.", "Submittal<br>Procedures apply",
                  "Submittal Procedures", "Submittal Processes", "Section " + kSpaced + " - Submittal Processes apply.",
                  1},
        TitleCase{"NoNewTitle", "Section 01330 - Submittal Procedures.", "Submittal Procedures", "Submittal Procedures",
                  "", "Section " + kSpaced + " - Submittal Procedures.", 0},
        // The recorded titles are ANSI, the text is OEM: e acute is 0xE9 in one, 0x82 in
        // the other, and the capital 0x90 matches it ignoring case.
        TitleCase{"AnsiTitlesAgainstOemText", "Section 01330 - B\x90TON COUL\x90.", "B\x90TON COUL\x90",
                  "B\xE9ton coul\xE9",
                  "B\xE9ton pr\xE9" "fabriqu\xE9", "Section " + kSpaced + " - B\x82ton pr\x82" "fabriqu\x82.", 1}));

TEST(ReferenceUpdate, RecordTitleFoundOnlyWhenEveryCitationWasReplaced) {
  Section s;
  DocMeta* first = s.item(1, "Section 01330 - Submittal Procedures, and more.");
  DocMeta* second = s.item(1, "Section 01330 - Shop Drawings and more.");
  RefIDElem* r = s.record("01330", "013300", "Submittal Procedures", "Submittal Processes");
  RefIDItemInstance* matched = s.cite(first, r, "01330", "Submittal Procedures");
  RefIDItemInstance* unmatched = s.cite(second, r, "01330", "Shop Drawings");
  s.update();
  EXPECT_EQ(matched->titleFound, 1);
  EXPECT_EQ(unmatched->titleFound, 0);
  EXPECT_EQ(r->titleFound, 0);  // one citation still shows the old title
  EXPECT_EQ(r->updateFlags, 3);

  Section both;
  DocMeta* a = both.item(1, "Section 01330 - Submittal Procedures.");
  DocMeta* b = both.item(2, "Section 01330 - SUBMITTAL PROCEDURES.");
  RefIDElem* q = both.record("01330", "013300", "Submittal Procedures", "Submittal Processes");
  both.cite(a, q, "01330", "Submittal Procedures");
  both.cite(b, q, "01330", "SUBMITTAL PROCEDURES");
  both.update();
  EXPECT_EQ(q->titleFound, 1);
}

TEST(ReferenceUpdate, TitleRunningIntoTheNextCitation) {
  // The finder's title runs on to the end of the text, over the next citation, which is
  // replaced first.
  Section s;
  const std::string text = "Section 01330 - Submittal Procedures and Section 03300 - Cast Concrete.";
  DocMeta* e = s.item(1, text);
  RefIDElem* submittals = s.record("01330", "013300", "Submittal Procedures", "Submittal Processes");
  RefIDElem* concrete = s.record("03300", "033000", "Cast Concrete", "Cast-in-Place Concrete");
  for (RefIDItemInstance* c : {s.cite(e, submittals, "01330", "Submittal"), s.cite(e, concrete, "03300", "Cast")})
    c->titleLength = static_cast<std::int32_t>(text.size()) - c->titlePosition + 1;
  s.update();
  EXPECT_EQ(joined(e->text), "Section " + kSpaced + " - Submittal Processes and Section 03\xB0" "30\xB0" "00 - " +
                                 "Cast-in-Place Concrete.");
  EXPECT_EQ(submittals->titleFound, 1);
  EXPECT_EQ(concrete->titleFound, 1);
}

// Line-pair bytes: control byte, text, CR LF; a marks line starts with '@' + level.
std::string linePair(int control, std::string_view text) {
  std::string s(1, static_cast<char>(control));
  s += text;
  s += "\r\n";
  return s;
}

TEST(ReferenceUpdate, CitationsAsTheCompilationFindsThem) {
  const std::string bytes = linePair(0, "SECTION 12345") + linePair(0, "") +
                            linePair(1, ".1  Comply with Section 01330 - SUBMITTAL PROCEDURES, and with the") +
                            linePair('@' + 1, "    ******") + linePair(2, "CONTRACT.") + linePair('@' + 2, "________") +
                            linePair(0, "") + linePair(2, ".1  Provide [Section 03300 - Cast Concrete] as needed.");
  zeq::DocExportMeta meta(zeq::kStandardFormat);
  meta.setRange(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_EQ(meta.collectElements(0), 1);
  zeq::CListRefIDElement section;
  section.ownsElements = true;
  zeq::CompileMetaDataReferences compile(meta.elements, &section, nullptr);
  ASSERT_TRUE(compile.emitMetaList(0, 1));
  ASSERT_EQ(section.size(), 2u);
  const std::vector<std::pair<std::string, std::string>> titles = {{"Submittal Procedures", "Submittal Processes"},
                                                                   {"Cast Concrete", "Cast-in-Place Concrete"}};
  for (std::size_t i = 0; i < section.size(); ++i) {
    RefIDElem* r = section.elements()[i];
    r->newRefID = i == 0 ? "013300" : "033000";
    r->title = titles[i].first;
    r->newTitle = titles[i].second;
  }
  zeq::UpdateMetaDataReferences update(meta.elements, &section, compile.referenceMap.get());
  ASSERT_TRUE(update.run());

  std::vector<const DocMeta*> items;
  for (const DocMeta& e : *meta.elements)
    if (e.kind == zeq::element_kind::kItem) items.push_back(&e);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(joined(items[0]->text),
            "Comply with Section " + kSpaced + " - Submittal Processes, and with the CONTRACT.");
  EXPECT_EQ(markedRuns(*items[0], '*'), (std::vector<std::string>{"Comply"}));
  EXPECT_EQ(markedRuns(*items[0], '_'), (std::vector<std::string>{"CONTRACT"}));
  EXPECT_EQ(joined(items[1]->text), "Provide [Section 03\xB0" "30\xB0" "00 - Cast-in-Place Concrete] as needed.");
  for (RefIDElem* r : section) {
    EXPECT_EQ(r->titleFound, 1) << r->refID.str();
    EXPECT_EQ(r->updateFlags, 3) << r->refID.str();
  }
}

TEST(ReferenceUpdate, ElementsWithoutCitationsAreUntouched) {
  Section s;
  // Lines far narrower than the item width, which a re-wrap would join.
  DocMeta* plain = s.item(1, "Short<br>lines  <br>stay", "*****<br><br>____");
  DocMeta* text = s.element(code::kBodyText, "Section 01330 in body text");
  DocMeta* cited = s.item(1, "Section 01330.");
  s.element(code::kPartLine, "PART 2 - PRODUCTS");
  s.element(code::kPartLine, "PART 3 - EXECUTION");
  RefIDElem* r = s.record("01330", "013300");
  s.cite(cited, r, "01330");
  const std::string plainText = plain->text;
  const std::string plainMarks = plain->marks;
  zeq::UpdateMetaDataReferences u(&s.list, &s.references, &s.map);
  ASSERT_TRUE(u.run());
  EXPECT_EQ(plain->text, plainText);
  EXPECT_EQ(plain->marks, plainMarks);
  EXPECT_EQ(text->text, "Section 01330 in body text");
  EXPECT_EQ(cited->text, "Section " + kSpaced + ".");
  EXPECT_EQ(u.partCount, 2);
}

TEST(ReferenceUpdate, CitationsOutsideItemsAreReplacedOnTheirOwnLines) {
  struct Case {
    const char* what;
    int code;
    std::string text, marks;
    std::string title, newTitle;  // of the cited record; the citation's title is `title`
    std::string expectedText, expectedMarks;
  };
  const std::string field(19, '_');
  const Case cases[] = {
      {"a table row: the number widens in its line, the next line stays", code::kBodyText,
       "     Block            [01330]       Brick<br>     Mortar", "     _____<br>     ______", "", "",
       "     Block            [" + kSpaced + "]       Brick<br>     Mortar", "     _____<br>     ______"},
      {"a paragraph title", code::kParagraphTitle, "See [01330]", "", "", "", "See [" + kSpaced + "]", ""},
      {"a PART line", code::kPartLine, "PART 1 - GENERAL TO [01330]", std::string(27, '_'), "", "",
       "PART 1 - GENERAL TO [" + kSpaced + "]", std::string(30, '_')},
      {"the paragraph line of a structured working copy: number and title replaced, the underlined field of the " "next line kept",
       code::kBodyText, "1.1 Related          [Section 01330 - Submittals].<br>Sections", "<br>" + field, "Submittals",
       "Submittal Procedures", "1.1 Related          [Section " + kSpaced + " - Submittal Procedures].<br>Sections",
       "<br>" + field},
      {"an underlined field past a changed line's end moves with it", code::kBodyText, "1.1 See [01330]<br>Two",
       field + "<br>", "", "", "1.1 See [" + kSpaced + "]<br>Two", std::string(22, '_') + "<br>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Section s;
    DocMeta* e = s.element(c.code, c.text);
    e->setTexts(c.text, c.marks);
    RefIDElem* r = s.record("01330", "013300", c.title, c.newTitle);
    s.cite(e, r, "01330", c.title);
    s.update();
    EXPECT_EQ(e->text, c.expectedText);
    EXPECT_EQ(e->marks, c.expectedMarks);
    EXPECT_EQ(r->updateFlags, c.newTitle.empty() ? 1 : 3);
  }
}

TEST(ReferenceUpdate, MarksStayOnTheirCharacters) {
  struct Case {
    const char* name;
    std::string text;
    const char* markFrom;  // the marks start under this word
    std::string pattern;
    const char* title;  // shown title, empty for none
    const char* newTitle;
    char mark;
    std::vector<std::string> runs;  // marked runs after the update
  };
  // clang-format off
  const std::vector<Case> cases = {
      // The number grows from 5 to 8 characters: the bold word behind it must move along.
      {"BoldAfterReplacedNumber", "See Section 01330 for BOLD words.", "BOLD", "****", "", "", '*', {"BOLD"}},
      // A uniformly marked old span gives its mark to the whole new text.
      {"UnderlinedNumber", "See Section 01330 for words.", "01330", "_____", "", "", '_', {kSpaced}},
      {"BoldTitle", "Section 01330 - Submittal Procedures.", "Submittal", std::string(20, '*'),
       "Submittal Procedures", "Cast Concrete Work", '*', {"Cast Concrete Work"}},
      // Bold on the words but not on the blank between them: the new words are bold, the
      // new blanks are not.
      {"BoldTitleWordsOnly", "Section 01330 - Submittal Procedures.", "Submittal", "********* **********",
       "Submittal Procedures", "Concrete Work", '*', {"Concrete", "Work"}},
      // Mixed marks in the old span: the new text gets none.
      {"MixedMarksGiveBlanks", "Section 01330 - Submittal Procedures.", "Submittal", "****_**** **********",
       "Submittal Procedures", "Concrete Work", '*', {}},
      // A short marks line before a bold run on the next line: nothing shifts.
      {"BoldRunAcrossALineBreak", "Comply with Section 01330 and ALL the<br>whole work of this contract.", "ALL",
       "***<br>*****", "", "", '*', {"ALL", "whole"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Section s;
    const std::string marks = std::string(c.text.find(c.markFrom), ' ') + c.pattern;
    DocMeta* e = s.item(1, c.text, marks);
    RefIDElem* r = s.record("01330", "013300", c.title, c.newTitle);
    s.cite(e, r, "01330", c.title);
    s.update();
    EXPECT_EQ(markedRuns(*e, c.mark), c.runs);
    EXPECT_EQ(lines(e->text).size(), lines(e->marks).size());
    EXPECT_EQ(e->marks.find('~'), std::string::npos);
  }
}

TEST(ReferenceUpdate, BoldRunKeepsItsCharactersThroughARewrap) {
  // Long enough to wrap at level 3: the bold phrase spans a line of its own and the next.
  const std::string lead = "Provide the work of Section 01330 as follows and";
  const std::string bold = "never without the written approval of the Architect";
  Section s;
  // The first line has no marks at all: its marks line is empty.
  DocMeta* e = s.item(3, lead + "<br>" + bold + " in every case.", "<br>" + std::string(bold.size(), '*'));
  RefIDElem* r = s.record("01330", "013300");
  s.cite(e, r, "01330");
  s.update();
  ASSERT_GT(lines(e->text).size(), 1u);
  std::string boldText;
  for (const std::string& run : markedRuns(*e, '*')) boldText += (boldText.empty() ? "" : " ") + run;
  EXPECT_EQ(boldText, bold);
}

TEST(ReferenceUpdate, RewrapWidthsByLevel) {
  struct Case {
    int code;
    int first;
    int further;
  };
  // Column stops 22, 27, ... 72: levels 10 and 11 compute widths of 0 and less.
  const std::vector<Case> cases = {{code::kNote, 45, 45}, {1, 45, 45}, {2, 40, 45}, {10, 0, 5}, {11, -5, 0}};
  for (const Case& c : cases) {
    const zeq::ItemWrapWidths w = zeq::itemWrapWidths(c.code, zeq::kStandardFormat);
    EXPECT_EQ(w.first, c.first) << c.code;
    EXPECT_EQ(w.further, c.further) << c.code;
  }
}

TEST(ReferenceUpdate, DeepLevelsAndLongWordsKeepEveryCharacter) {
  const std::string word30(30, 'X');
  const std::string text = "See Section 01330 and " + word30 + " then the rest of the sentence here.";
  for (int level : {1, 9, 10, 11}) {
    SCOPED_TRACE(level);
    Section s;
    DocMeta* e = s.item(level, text);
    RefIDElem* r = s.record("01330", "013300");
    s.cite(e, r, "01330");
    s.update();
    const std::vector<std::string> got = lines(e->text);
    const int width = std::max(zeq::kMinWrapWidth, zeq::itemWrapWidths(level, zeq::kStandardFormat).further);
    std::string chars;
    for (const std::string& l : got) {
      EXPECT_LE(l.size(), static_cast<std::size_t>(std::max(width, zeq::itemWrapWidths(level, 0).first)));
      EXPECT_FALSE(l.empty());
      EXPECT_NE(l.front(), ' ');
      for (char ch : l)
        if (ch != ' ') chars += ch;
    }
    std::string expected;
    for (char ch : "See Section " + kSpaced + " and " + word30 + " then the rest of the sentence here.")
      if (ch != ' ') expected += ch;
    EXPECT_EQ(chars, expected);
    if (level >= 10) {
      // The word is cut at the floor width, not dropped.
      EXPECT_NE(std::find(got.begin(), got.end(), std::string(static_cast<std::size_t>(zeq::kMinWrapWidth), 'X')),
                got.end());
    }
  }
}

TEST(ReferenceUpdate, CitationsOutsideTheTextAreLeftAlone) {
  Section s;
  DocMeta* e = s.item(1, "See Section 01330.");
  RefIDElem* r = s.record("01330", "013300", "Title", "New Title");
  RefIDItemInstance* wild = s.cite(e, r, "01330");
  wild->position = 400;
  RefIDItemInstance* negative = s.cite(e, r, "01330");
  negative->length = -3;
  RefIDItemInstance* titleFar = s.cite(e, r, "01330");
  titleFar->titlePosition = 17;
  titleFar->titleLength = 900;
  s.update();
  // The one citation with a sound number span is replaced; the far title is not touched.
  EXPECT_EQ(e->text, "See Section " + kSpaced + ".");
  EXPECT_EQ(titleFar->titleFound, 0);
}

}  // namespace
