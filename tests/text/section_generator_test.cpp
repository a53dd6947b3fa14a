/*
 * Checks the bench section generator by reading its output back. readBack walks the bytes with the
 * parser alone and does its own counting, so the generator's elementCount and lineCount are held
 * against a second count. A parameterised test does this for several sizes and both languages. The
 * later tests cover the accented French note word and the two functions that alter a section,
 * scatteredEdit and middleReordered, whose results must still read back without faults.
 */
#include "bench/section_generator.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text/line_pair_text.hpp"

namespace {

using zeq::ZEQLine;
using zeq::ZEQParser;
using zeq::bench::GeneratedSection;
using zeq::bench::SectionBlock;
using zeq::bench::SectionShape;

struct Reading {
  int elements = 0;  // counted by the rules the structure list applies
  int lines = 0;     // physical lines, as the parser counts them
  int faults = 0;    // lines that fit no element
  int partLines = 0;
  int noteLines = 0;
};

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Reads the text back with the parser and counts elements: header and trailer, one per
// blank line, PART line, item or note, two per format-0 title block (title and item) and
// one per text run after a blank line. Levelled lines that start nothing must continue an
// item, and attribute lines must belong to their line's level.
Reading readBack(const std::string& bytes) {
  Reading r;
  ZEQParser parser(zeq::kStandardFormat);
  parser.setRange(bytes.data(), static_cast<int>(bytes.size()));
  if (!parser.readLine()) return r;
  // Bound once: the loops below rely on this reference showing the newly read line after each
  // readLine.
  const ZEQLine& line = parser.currentLine();
  if (line.control != 0 || line.text.substr(0, 1) != "\x03") ++r.faults;
  // The header ends at the first empty line with control 0. That line stays the current one, so
  // the do loop below starts with it and counts it as a blank line element.
  while (parser.readLine() && !(line.control == 0 && line.text.empty())) {
    if (line.control != 0 || parser.endState() != ZEQParser::kReading) ++r.faults;
  }
  r.elements = 2;
  // Remembers what a line that starts nothing may continue, an item or a text run. After a PART
  // line it is None, so plain text straight after a PART line is a fault, as is a levelled line
  // after a blank one that starts no item or note.
  enum { None, Blank, Item, Text } previous = None;
  // The column is 1-based and find_first_not_of gives a 0-based index, hence the column - 1 below.
  // With column 22, text first found at index 0 to 20 stands in the margin and makes a title; at
  // index 21 it is the item itself.
  const int column = zeq::columnStop(zeq::kStandardFormat, 1);
  do {
    if (parser.endState() != ZEQParser::kReading) break;
    if (line.control > 4) ++r.faults;
    if (line.hasAttributes) {
      // The attribute line's control byte is '@' plus the level, so a line of level 2 must be
      // followed by 'B'.
      const int expected = line.control == 0 ? '@' : '@' + line.control;
      if (line.attrControl != expected || line.attrText.size() > line.text.size()) ++r.faults;
    }
    if (blank(line.indentedText)) {
      ++r.elements;
      previous = Blank;
    } else if (line.control == 0 && (startsWith(line.text, "PART ") || startsWith(line.text, "PARTIE "))) {
      ++r.elements;
      ++r.partLines;
      previous = None;
    } else if (line.control == 0 && line.text.find_first_not_of(' ') < static_cast<std::size_t>(column - 1) &&
               line.startsItemAt(column)) {
      r.elements += 2;
      previous = Item;
    } else if (line.control != 0 && line.isItemOrNoteAt(1)) {
      ++r.elements;
      if (line.isNoteWordAt(1)) ++r.noteLines;
      previous = Item;
    } else if (line.control == 0 && previous == Blank) {
      ++r.elements;
      previous = Text;
    } else if (previous != Item && previous != Text) {
      ++r.faults;
    }
  } while (parser.readLine());
  r.lines = parser.lineCount();
  return r;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ShapeCase {
  const char* name;
  std::uint32_t seed;
  int elements;
  bool french;
};

class GeneratedText : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(GeneratedText, ReadsBackWithTheWantedElements) {
  const ShapeCase& c = GetParam();
  const GeneratedSection section = zeq::bench::generateSection(SectionShape{c.seed, c.elements, c.french});
  const std::string bytes = section.text();
  const Reading r = readBack(bytes);
  EXPECT_EQ(r.faults, 0);
  EXPECT_EQ(r.lines, section.lineCount());
  EXPECT_EQ(r.partLines, 3);
  EXPECT_GT(r.noteLines, 0);
  EXPECT_EQ(r.elements, section.elementCount());
  // Whole paragraphs are added, so the count overshoots by less than a few paragraphs.
  EXPECT_GE(section.elementCount(), c.elements);
  // The slack is a tenth plus 60: 60 wanted elements may become 126, and 3000 may become 3360.
  EXPECT_LE(section.elementCount(), c.elements + c.elements / 10 + 60);
  EXPECT_EQ(bytes, zeq::bench::generateSection(SectionShape{c.seed, c.elements, c.french}).text());
}

INSTANTIATE_TEST_SUITE_P(Shapes, GeneratedText,
                         ::testing::Values(ShapeCase{"Small", 1, 60, false}, ShapeCase{"English", 7, 400, false},
                                           ShapeCase{"French", 11, 400, true}, ShapeCase{"Long", 3, 3000, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SectionGenerator, FrenchNotesUseTheCodePage437Accent) {
  const std::string bytes = zeq::bench::generateSection(SectionShape{11, 400, true}).text();
  // The literal is split after the escape because D, A and C are hex digits and would be read as
  // part of it. 0x90 is the capital E acute of code page 437, 0xC9 that of the Windows code page.
  EXPECT_NE(bytes.find("R\x90" "DACTEUR"), std::string::npos);
  EXPECT_EQ(bytes.find("R\xC9" "DACTEUR"), std::string::npos);
  EXPECT_NE(bytes.find("PARTIE 1"), std::string::npos);
}

TEST(SectionGenerator, ScatteredEditTouchesAboutThePercentage) {
  const GeneratedSection base = zeq::bench::generateSection(SectionShape{5, 1000, false});
  zeq::bench::EditCounts counts;
  const GeneratedSection edited = zeq::bench::scatteredEdit(base, 10.0, 42, &counts);
  const int edits = counts.deleted + counts.added + counts.changed + counts.moved;
  // Each edit takes one or two elements, for about 100 elements in all.
  EXPECT_GE(edits, 50);
  EXPECT_LE(edits, 105);
  EXPECT_GT(counts.deleted, 0);
  EXPECT_GT(counts.added, 0);
  EXPECT_GT(counts.changed, 0);
  EXPECT_GT(counts.moved, 0);
  EXPECT_NE(edited.text(), base.text());
  // The same seed must give the same edit, and leaving out the counts must not change it.
  EXPECT_EQ(edited.text(), zeq::bench::scatteredEdit(base, 10.0, 42).text());

  const Reading r = readBack(edited.text());
  EXPECT_EQ(r.faults, 0);
  EXPECT_EQ(r.partLines, 3);
  EXPECT_LE(std::abs(r.elements - edited.elementCount()), edited.elementCount() / 50);

  EXPECT_EQ(zeq::bench::scatteredEdit(base, 0.0, 42).text(), base.text());
}

TEST(SectionGenerator, ScatteredEditsReachBothEnds) {
  const GeneratedSection base = zeq::bench::generateSection(SectionShape{5, 1000, false});
  const std::string a = base.text();
  const std::string b = zeq::bench::scatteredEdit(base, 5.0, 9).text();
  std::size_t front = 0;
  while (front < a.size() && front < b.size() && a[front] == b[front]) ++front;
  // The size checks come before the comparison, so the unsigned index a.size() - 1 - back cannot
  // wrap below zero.
  std::size_t back = 0;
  while (back < a.size() && back < b.size() && a[a.size() - 1 - back] == b[b.size() - 1 - back]) ++back;
  EXPECT_LT(front, a.size() / 10);
  EXPECT_LT(back, a.size() / 10);
}

TEST(SectionGenerator, MiddleReorderedKeepsBlocksAndParts) {
  const GeneratedSection base = zeq::bench::generateSection(SectionShape{8, 600, false});
  const GeneratedSection moved = zeq::bench::middleReordered(base, 3);
  ASSERT_EQ(moved.body.size(), base.body.size());
  EXPECT_NE(moved.text(), base.text());
  EXPECT_EQ(moved.text().size(), base.text().size());
  const std::size_t n = base.body.size();
  // Blocks may change places only in the middle third: with 90 blocks, 0 to 29 and 60 to 89 must
  // keep their words. Inside it a PART block still has to stand at its old index.
  for (std::size_t i = 0; i < n; ++i) {
    const bool part = base.body[i].kind == SectionBlock::Kind::Part;
    EXPECT_EQ(moved.body[i].kind == SectionBlock::Kind::Part, part) << i;
    if (i < n / 3 || i >= 2 * n / 3) {
      EXPECT_EQ(moved.body[i].words, base.body[i].words) << i;
    }
  }
  const Reading r = readBack(moved.text());
  EXPECT_EQ(r.faults, 0);
  EXPECT_EQ(r.partLines, 3);
}

}  // namespace
