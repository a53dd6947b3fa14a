/*
 * Checks the conversion of stored section text to RTF in two ways: whole sections are converted
 * and their output lines compared with expected runs, and single callbacks are called on a writer
 * whose output can be read back. Section bytes come from the text builder, go through
 * sectionTextToRtf into lines and through joinRtfLines into CR LF bytes, which checkRtf judges,
 * giving an empty string for a sound document. Expected runs are mostly searched for anywhere in
 * the output, while the prologue and the ending are compared in place. Header lines must be given
 * to a writer in order, since it keeps the line number and the trim between calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtf_check.hpp"
#include "text/export_framework.hpp"
#include "text/rtf_writer.hpp"
#include "tests/text/section_text_builder.hpp"
#include "tests/support/files.hpp"

namespace {

using zeq::WordExport;
using zeq::WordExportOptions;
using zeq::test_support::checkRtf;
using Lines = std::vector<std::string>;

// ---- Building line-pair text ----

using zeq::test_support::at;
using zeq::test_support::Text;

// The stored format line, a one-line header and the blank line that ends it.
Text section() {
  // Lines added to this land in the body. Without the closing blank line they would go on into the
  // header.
  Text t;
  t.line("\x03 ").line("HEADER").line("");
  return t;
}

WordExportOptions listOptions() {
  WordExportOptions o;
  o.listNumbering = true;
  return o;
}

// Options come before the language here, the other way round from sectionTextToRtf. A failed
// conversion is reported but does not stop the test, so callers that index the lines check their
// number first.
Lines toRtf(const std::string& bytes, const WordExportOptions* options = nullptr, bool french = false) {
  Lines lines;
  EXPECT_TRUE(zeq::sectionTextToRtf(bytes, french, options, lines));
  return lines;
}

// Where the run of lines starts in lines, or npos.
std::size_t findRun(const Lines& lines, const Lines& run) {
  // An empty run is never found, so an expectation left empty by mistake cannot pass an EXPECT_NE.
  // Elements are compared whole: a line with a \n inside it is one element here and becomes two
  // lines in joinRtfLines.
  if (run.empty() || run.size() > lines.size()) return std::string::npos;
  for (std::size_t i = 0; i + run.size() <= lines.size(); ++i)
    if (std::equal(run.begin(), run.end(), lines.begin() + static_cast<std::ptrdiff_t>(i))) return i;
  return std::string::npos;
}

bool anyLineHas(const Lines& lines, std::string_view part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string printable(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// A writer whose output can be read back, for calling callbacks one by one.
struct Writer : WordExport {
  explicit Writer(const WordExportOptions* o = nullptr) : WordExport(o) {
    setOutput(std::make_unique<zeq::DEList>());
    writerText = "\\intbl";
  }
  // Gives a copy, so what a test holds does not change when the writer emits more or gets a new
  // output list.
  Lines emitted() const { return Lines(output->lines().begin(), output->lines().end()); }
  void clearOutput() { setOutput(std::make_unique<zeq::DEList>()); }
};

// ---- Prologue ----

const Lines kPrologueStart = {
    R"({\rtf1\ansi \deff11\deflang1033)",
    R"({\fonttbl{\f11\fmodern\fcharset0\fprq1 Courier New;}})",
    R"({\stylesheet{\widctlpar \f11\fs20 \snext0 Normal;})",
    R"({\*\cs10 \additive Default Paragraph Font;})",
};

// In the level styles P2 to P10 the indent is 720 twips times the level less one, and the tab
// stands 720 further: P3 has \li1440 and \tx2160. P1 differs, with a hanging indent
// (\fi-720\li720) that puts its number at the left edge.
TEST(RtfWriterPrologue, WithoutListNumbering) {
  Lines golden = kPrologueStart;
  const Lines rest = {
      R"({\s18\fi0\li0\ri0\sb0\sa0\nowidctlpar \f11 \sbasedon0\snext18 SpecNote;})",
      R"({\s19\fi0\li0\ri0\sb0\sa0\nowidctlpar \f11\fs24 \sbasedon0\snext19 Title;})",
      R"({\s20\nowidctlpar \f11 \sbasedon0\snext20 Other;})",
      R"({\s21\fi-720\li720\ri0\sb0\sa0\nowidctlpar\tx720 \f11\fs20 \sbasedon0\snext21 P1;})",
      R"({\s22\fi0\li720\ri0\sb0\sa0\nowidctlpar\tx1440 \f11\fs20 \sbasedon0\snext22 P2;})",
      R"({\s23\fi0\li1440\ri0\sb0\sa0\nowidctlpar\tx2160 \f11\fs20 \sbasedon0\snext23 P3;})",
      R"({\s24\fi0\li2160\ri0\sb0\sa0\nowidctlpar\tx2880 \f11\fs20 \sbasedon0\snext24 P4;})",
      R"({\s25\fi0\li2880\ri0\sb0\sa0\nowidctlpar\tx3600 \f11\fs20 \sbasedon0\snext25 P5;})",
      R"({\s26\fi0\li3600\ri0\sb0\sa0\nowidctlpar\tx4320 \f11\fs20 \sbasedon0\snext26 P6;})",
      R"({\s27\fi0\li4320\ri0\sb0\sa0\nowidctlpar\tx5040 \f11\fs20 \sbasedon0\snext27 P7;})",
      R"({\s28\fi0\li5040\ri0\sb0\sa0\nowidctlpar\tx5760 \f11\fs20 \sbasedon0\snext28 P8;})",
      R"({\s29\fi0\li5760\ri0\sb0\sa0\nowidctlpar\tx6480 \f11\fs20 \sbasedon0\snext29 P9;})",
      R"({\s30\fi0\li6480\ri0\sb0\sa0\nowidctlpar\tx7200 \f11\fs20 \sbasedon0\snext30 P10;})",
      R"({\s31\nowidctlpar \fs23 \sbasedon0\snext31 ZEQHdr;})",
      R"({\s32\fi0\li0\ri0\sb0\sa0\nowidctlpar \keepn\nowidctlpar \f11\fs24 \sbasedon0\snext32 PartName;}})",
      // The page setup follows directly: no list table.
      R"(\paperw12240\paperh15840\margl1440\margr504\margt864\margb864 \widowctrl\ftnbj\aenddoc)",
  };
  golden.insert(golden.end(), rest.begin(), rest.end());

  const Lines lines = toRtf(section().bytes);
  // Stops here if the output is shorter than the golden lines, since the slice below would run
  // past the end.
  ASSERT_GE(lines.size(), golden.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(golden.size())), golden);
  EXPECT_FALSE(anyLineHas(lines, "\\ls")) << printable(lines);
  EXPECT_FALSE(anyLineHas(lines, "\\ilvl"));
  EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");
}

// Against the plain prologue, SpecNote, title, P1 and PartName gain \sb240, and the styles tied to
// the list gain \ls1. Level 0 is the PART line, level 1 the title, and item level P1 is \ilvl2, so
// P6 is \ilvl7. A level text begins with its length: \'06PART \'00 is five characters and the
// number, which \levelnumbers puts at position 6. The title's \'03\'00.\'01 has its numbers at
// positions 1 and 3. The table has nine levels, \ilvl0 to \ilvl8.
TEST(RtfWriterPrologue, WithListNumbering) {
  Lines golden = kPrologueStart;
  const Lines rest = {
      R"({\s18\fi0\li0\ri0\sb240\sa0\nowidctlpar \f11 \sbasedon0\snext18 SpecNote;})",
      R"({\s19\fi0\li0\ri0\sb240\sa0\nowidctlpar \ls1\ilvl1 \f11\fs24 \sbasedon0\snext19 ZEQTitle;})",
      R"({\s20\nowidctlpar \f11 \sbasedon0\snext20 Other;})",
      R"({\s21\fi-720\li720\ri0\sb240\sa0\nowidctlpar\tx720\ls1\ilvl2 \f11\fs20 \sbasedon0\snext21 P1;})",
      R"({\s22\fi0\li720\ri0\sb0\sa0\nowidctlpar\tx1440\ls1\ilvl3 \f11\fs20 \sbasedon0\snext22 P2;})",
      R"({\s23\fi0\li1440\ri0\sb0\sa0\nowidctlpar\tx2160\ls1\ilvl4 \f11\fs20 \sbasedon0\snext23 P3;})",
      R"({\s24\fi0\li2160\ri0\sb0\sa0\nowidctlpar\tx2880\ls1\ilvl5 \f11\fs20 \sbasedon0\snext24 P4;})",
      R"({\s25\fi0\li2880\ri0\sb0\sa0\nowidctlpar\tx3600\ls1\ilvl6 \f11\fs20 \sbasedon0\snext25 P5;})",
      R"({\s26\fi0\li3600\ri0\sb0\sa0\nowidctlpar\tx4320\ls1\ilvl7 \f11\fs20 \sbasedon0\snext26 P6;})",
      R"({\s27\fi0\li4320\ri0\sb0\sa0\nowidctlpar\tx5040 \f11\fs20 \sbasedon0\snext27 P7;})",
      R"({\s28\fi0\li5040\ri0\sb0\sa0\nowidctlpar\tx5760 \f11\fs20 \sbasedon0\snext28 P8;})",
      R"({\s29\fi0\li5760\ri0\sb0\sa0\nowidctlpar\tx6480 \f11\fs20 \sbasedon0\snext29 P9;})",
      R"({\s30\fi0\li6480\ri0\sb0\sa0\nowidctlpar\tx7200 \f11\fs20 \sbasedon0\snext30 P10;})",
      R"({\s31\nowidctlpar \fs23 \sbasedon0\snext31 ZEQHdr;})",
      R"({\s32\fi0\li0\ri0\sb240\sa0\nowidctlpar \keepn\nowidctlpar \ls1\f11\fs24 \sbasedon0\snext32 PartName;}})",
      R"({\*\listtable{\list\listtemplateid-225722816)",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow2\levelstartat1\levelspace0\levelindent0{\leveltext\'06PART \'00;}{\levelnumbers\'06;}\b0\i0\f11\fs24\ul\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s32\fi0\li0\keepn })",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow2\levelstartat1\levellegal\levelspace0\levelindent0{\leveltext\'03\'00.\'01;}{\levelnumbers\'01\'03;}\b0\i0\f11\fs24\ul\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s19\fi0\li0 })",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\'02.\'02;}{\levelnumbers\'02;}\b0\i0\f11\fs20\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s21\fi0\li0\jclisttab\tx720 })",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\'02.\'03;}{\levelnumbers\'02;}\b0\i0\f11\fs20\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s22\fi-720\li1440\jclisttab\tx1440 })",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\'02.\'04;}{\levelnumbers\'02;}\b0\i0\f11\fs20\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s23\fi-720\li2160\jclisttab\tx2160 })",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\'02.\'05;}{\levelnumbers\'02;}\b0\i0\f11\fs20\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s24\fi-720\li2880\jclisttab\tx2880 })",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\'02.\'06;}{\levelnumbers\'02;}\b0\i0\f11\fs20\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s25\fi-720\li3600\jclisttab\tx3600 })",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\'02.\'07;}{\levelnumbers\'02;}\b0\i0\f11\fs20\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s26\fi-720\li4320\jclisttab\tx4320 })",
      R"({\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\'02.\'08;}{\levelnumbers\'02;}\b0\i0\f11\fs20\chbrdr\brdrnone\brdrcf1 \chshdng0\chcfpat1\chcbpat1\fbias0 \s27\fi-720\li5040\jclisttab\tx5040 })",
      R"({\listname ;}\listid1256007149}})",
      R"({\*\listoverridetable{\listoverride\listid1256007149\listoverridecount0\ls1}})",
      R"(\paperw12240\paperh15840\margl1440\margr504\margt864\margb864 \widowctrl\ftnbj\aenddoc)",
  };
  golden.insert(golden.end(), rest.begin(), rest.end());

  const WordExportOptions o = listOptions();
  const Lines lines = toRtf(section().bytes, &o);
  ASSERT_GE(lines.size(), golden.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(golden.size())), golden);
  EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");

  // Only the level styles P1-P6 name a list level.
  for (int p = 1; p <= 10; ++p) {
    // The style is found by the end of its line. The blank in front and the ;} behind keep P1 from
    // matching P10, and the size test comes first because the subtraction would wrap on a shorter
    // line.
    const std::string name = " P" + std::to_string(p) + ";}";
    const auto style = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.size() >= name.size() && l.compare(l.size() - name.size(), name.size(), name) == 0;
    });
    ASSERT_NE(style, lines.end()) << name;
    EXPECT_EQ(style->find("\\ls1\\ilvl") != std::string::npos, p <= 6) << *style;
  }
}

TEST(RtfWriterPrologue, PageSetupAndMirrorMargins) {
  WordExportOptions o;
  o.mirrorMargins = true;
  // The option adds \margmirror to the end of the first setup line and changes nothing else in
  // this run. {HEADER opens a group that stays open over the lines after it: of the three braces
  // at the end, the first closes {\f11, the second {HEADER and the third {\header.
  const Lines lines = toRtf(section().bytes, &o);
  const Lines setup = {
      R"(\paperw12240\paperh15840\margl1440\margr504\margt864\margb864 \widowctrl\ftnbj\aenddoc\margmirror)",
      R"(\aftnnar\notabind\wraptrsp\transmf\truncatefontheight\subfontbysize)",
      R"(\hyphcaps0 \fet0\sectd \psz1\linex0\headery864\footery864)",
      R"({\header \pard\plain \s31 \ri0\nowidctlpar \f11\fs23)",
      "{HEADER",
      R"(\par)",
      R"(\pard \sl-240\slmult0\nowidctlpar {\f11 \par }}})",
  };
  EXPECT_NE(findRun(lines, setup), std::string::npos) << printable(lines);
  EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");
}

// ---- Characters and attributes ----

TEST(RtfWriterConvert, Characters) {
  // Control bytes below 0x20 come out as a blank, and the three characters RTF gives a meaning to
  // get a backslash. 0xB0 gives the non-breaking blank \~, not a '?' as the box-drawing 0xC4 does.
  struct Case {
    unsigned char oem;
    std::string rtf;
  };
  // Above 0x80 the ANSI code of the same character: 128 is C cedilla (199), 130 e acute
  // (233), 155 and 156 the cent and pound signs, 255 the no-break space; a box-drawing
  // character ANSI lacks is '?'.
  const Case cases[] = {
      {0x01, " "},       {0x1f, " "},       {0x20, " "},     {0x41, "A"},       {0x5C, R"(\\)"},
      {0x7B, R"(\{)"},   {0x7D, R"(\})"},   {0x7F, "\x7F"},  {0x80, R"(\'c7)"}, {0x82, R"(\'e9)"},
      {0x9B, R"(\'a2)"}, {0x9C, R"(\'a3)"}, {0xB0, R"(\~)"}, {0xC4, R"(\'3f)"}, {0xFF, R"(\'a0)"},
  };
  Writer w;
  for (const Case& c : cases) EXPECT_EQ(w.convertChar(static_cast<char>(c.oem)), c.rtf) << int{c.oem};
}

TEST(RtfWriterConvert, EveryByteIsSafe) {
  Writer w;
  // The 256 results are joined into one text, so the check also sees each one next to its
  // neighbour. The braces around them are needed because checkRtf expects a document that is one
  // group.
  std::string all;
  for (int b = 0; b < 256; ++b) all += w.convertChar(static_cast<char>(b));
  EXPECT_EQ(checkRtf("{" + all + "}"), "");
}

TEST(RtfWriterAttributes, AllPairs) {
  struct Case {
    int oldAttr;
    int newAttr;
    std::string appended;  // without flush
    std::string flushed;   // with flush: a line end after each control word that turns on
  };
  const Case cases[] = {
      {0, 0, "", ""},
      {0, 1, R"(\b )", "\\b \n"},
      {0, 2, R"(\ul )", "\\ul \n"},
      {0, 3, R"(\ul \b )", "\\ul \n\\b \n"},
      {1, 0, R"(\b0 )", R"(\b0 )"},
      {1, 1, "", ""},
      {1, 2, R"(\b0 \ul )", "\\b0 \\ul \n"},
      {1, 3, R"(\ul )", "\\ul \n"},
      {2, 0, R"(\ul0 )", R"(\ul0 )"},
      {2, 1, R"(\ul0 \b )", "\\ul0 \\b \n"},
      {2, 2, "", ""},
      {2, 3, R"(\b )", "\\b \n"},
      {3, 0, R"(\ul0 \b0 )", R"(\ul0 \b0 )"},
      {3, 1, R"(\ul0 )", R"(\ul0 )"},
      {3, 2, R"(\b0 )", R"(\b0 )"},
      {3, 3, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.oldAttr) + "->" + std::to_string(c.newAttr));
    for (const int flush : {0, 1}) {
      Writer w;
      std::string out = "X";
      EXPECT_EQ(w.changeAttributes(out, c.oldAttr, c.newAttr, flush), c.newAttr);
      EXPECT_EQ(out, "X" + (flush ? c.flushed : c.appended)) << "flush " << flush;
      // Nothing is emitted on its own, so nothing overtakes text the caller holds.
      EXPECT_TRUE(w.emitted().empty());
    }
  }
  // Only the low byte is compared; the state in force is then kept as it was.
  Writer w;
  std::string out;
  // Both values have the low byte 0x01, so nothing is written and the old 0x101 comes back, not
  // the new 0x001.
  EXPECT_EQ(w.changeAttributes(out, 0x101, 0x001, 1), 0x101);
  EXPECT_EQ(out, "");
}

// Bold starting inside an item's text stays after the number's tab.
TEST(RtfWriterAttributes, BoldInsideAnItemKeepsTheTextInOrder) {
  Text t = section();
  // The marks line up with the text by column: five blanks cover ".1 Su" and the four stars cover
  // "b it", so \b comes after Su and \b0 before em. The \n after \b is inside one output element.
  t.line(2, ".1 Sub item with bold").marks('B', "     ****");
  const Lines lines = toRtf(t.bytes);
  EXPECT_NE(findRun(lines, {"{.1 ", "\\tab Su\\b \nb it\\b0 em with bold "}), std::string::npos) << printable(lines);
  EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");
}

// ---- Table layout ----

TEST(RtfWriterLayout, EveryTransition) {
  // Mode 0 is outside the table, 1 the first column and 2 the second. Leaving a row closes each
  // cell still open: from 1 that is two cells and the row, from 2 one cell and the row. Going from
  // 0 straight to 2 defines the row and closes an empty first cell, so that the text lands in the
  // second column. A new row after an old one (1 to 1, 2 to 1) writes no second \trowd, as the
  // definition stays in force.
  const std::string rowdef = R"(\trowd \trleft144\cellx3312\cellx10224)";
  const Lines cell = {R"(\pard\plain\nowidctlpar\intbl)", R"({\cell})"};
  const Lines row = {R"(\pard\plain\nowidctlpar\intbl)", R"({\row})"};
  auto join = [](std::initializer_list<Lines> parts) {
    Lines r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
  };
  struct Case {
    int previous;
    int mode;
    Lines lines;
  };
  const Case cases[] = {
      {0, 0, {}},
      {1, 0, join({cell, cell, row})},
      {2, 0, join({cell, row})},
      {0, 1, {rowdef}},
      {1, 1, join({cell, cell, row})},
      {2, 1, join({cell, row})},
      {0, 2, join({{rowdef}, cell})},
      {1, 2, cell},
      {2, 2, {}},
      // Out of range, as the new or the previous mode.
      {0, 3, {}},
      {2, -1, {}},
      {3, 0, {}},
      {-1, 2, {}},
      {9, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.previous) + "->" + std::to_string(c.mode));
    Writer w;
    w.inTableLayout = c.previous;
    // The previous mode is read from inTableLayout. The new one is stored there even when it is
    // out of range and nothing is written, as the cases with 3 and -1 show.
    w.setLayoutMode(c.mode);
    EXPECT_EQ(w.emitted(), c.lines);
    EXPECT_EQ(w.inTableLayout, c.mode);
  }
}

// ---- Header lines ----

// A second header line with "Section" one blank before a five-digit number that ends in
// column 74.
std::string sectionNumberLine() { return at(1, "EXTERIOR PAINTING") + std::string(44, ' ') + "Section 09910"; }

TEST(RtfWriterHeader, SectionNumberPastTheHeaderTrimsLaterLines) {
  // 17 characters, 44 blanks and 13 characters end in column 74. The number has to end in column
  // 71, so the trim is 3. It is worked out on the second line, which is why line1 goes through
  // first, and is taken out just before column 57, in columns 54 to 56.
  std::string line2 = sectionNumberLine();
  ASSERT_EQ(line2.size(), 74u);
  Writer w;
  std::string line1 = "MASTER PROJECT";
  w.prepareHeaderLine(line1, 0);
  EXPECT_EQ(line1, "MASTER PROJECT");
  EXPECT_EQ(w.headerTrim, 0);
  w.prepareHeaderLine(line2, 0);
  EXPECT_EQ(w.headerTrim, 3);
  EXPECT_EQ(w.headerLineNumber, 2);
  // Three characters before column 57 are gone: the number now ends in column 71.
  EXPECT_EQ(line2, at(1, "EXTERIOR PAINTING") + std::string(41, ' ') + "Section 09910");

  struct Case {
    std::string text;
    int hasMarks;
    std::string result;
  };
  // The cases use the same writer, so the trim of 3 from the second line is still in force. After
  // 50 characters, b stands in column 51 and h in column 57; a line of 56 characters does not
  // reach that column and is not cut.
  const std::string a50(50, 'a');
  const Case cases[] = {
      // Columns 54-56 (the 'e', 'f' and 'g') go.
      {a50 + "bcdefg" + "Page 1", 0, a50 + "bcd" + "Page 1"},
      // Exactly 57 characters: the last one stands in column F.
      {a50 + "bcdefgh", 0, a50 + "bcdh"},
      // Shorter than F: nothing to cut.
      {a50 + "bcdefg", 0, a50 + "bcdefg"},
      {"short", 0, "short"},
      // A marked line shorter than 72 keeps its characters after the cut.
      {a50 + "bcdefg" + "12", 1, a50 + "bcd" + "12"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    w.prepareHeaderLine(text, c.hasMarks);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

TEST(RtfWriterHeader, SectionWordRules) {
  struct Case {
    std::string line2;
    int trim;
  };
  // "Section 09910" from column 62 ends in column 74, three past 71; one more digit makes it four.
  // The word itself ends in column 68. After 66 blanks it would end in column 73, past the limit,
  // and gives no trim.
  const std::string before = at(1, "TITLE") + std::string(56, ' ');  // "Section" from column 62
  const Case cases[] = {
      {before + "Section 09910", 3},
      {before + "SECTION 09910", 3},
      {before + "section 099101", 4},
      // Two blanks after the word, or none: no trim.
      {before + "Section  09910", 0},
      {before + "Section09910", 0},
      // A number that fits gives no trim.
      {at(57, "Section 0991"), 0},
      // The word must end at or before column L (72).
      {std::string(66, ' ') + "Section 1", 0},
      // Another word.
      {before + "Sections 0991", 0},
  };
  for (const Case& c : cases) {
    Writer w;
    std::string line1 = "X";
    w.prepareHeaderLine(line1, 0);
    std::string text = c.line2;
    w.prepareHeaderLine(text, 0);
    // A trim of zero or below counts as none here.
    EXPECT_EQ(w.headerTrim > 0 ? w.headerTrim : 0, c.trim) << c.line2;
  }
}

TEST(RtfWriterHeader, OutOfRangeDeletesDoNothing) {
  // A layout whose number item starts in column 2: a trim of 5 would start before the line.
  WordExportOptions o;
  // The line has 60 blanks and 16 characters, so it ends in column 76 and the trim is 5. With the
  // item starting in column 2, the cut would begin in column -3. The trim is still recorded, but
  // the text must come back unchanged.
  o.hasHeaderLayout = true;
  o.headerLayoutNumber = 1;
  o.numberItemFirstColumn = 2;
  o.numberItemLastColumn = 72;
  Writer w(&o);
  std::string line1 = "X";
  w.prepareHeaderLine(line1, 0);
  const std::string line2 = std::string(60, ' ') + "Section 12345678";
  std::string text = line2;
  w.prepareHeaderLine(text, 0);
  EXPECT_EQ(w.headerTrim, 5);
  EXPECT_EQ(text, line2);

  // Layout 2 has no number item to fit.
  o.headerLayoutNumber = 2;
  o.numberItemFirstColumn = 57;
  Writer w2(&o);
  w2.prepareHeaderLine(line1, 0);
  text = sectionNumberLine();
  w2.prepareHeaderLine(text, 0);
  EXPECT_EQ(w2.headerTrim, 0);
  EXPECT_EQ(text, sectionNumberLine());

  // A damaged layout (column 0) trims nothing.
  o.headerLayoutNumber = 0;
  o.numberItemFirstColumn = 0;
  o.numberItemLastColumn = 0;
  Writer w3(&o);
  w3.prepareHeaderLine(line1, 0);
  text = sectionNumberLine();
  w3.prepareHeaderLine(text, 0);
  EXPECT_EQ(text, sectionNumberLine());
}

TEST(RtfWriterHeader, FitsTheLastColumn) {
  struct Case {
    std::string text;
    int hasMarks;
    std::string result;
  };
  // With 71 characters in front, Z stands in column 72. A marked line loses just that character,
  // so ZW leaves W. An unmarked line loses nothing but blanks, and a line of 74 characters is left
  // as it is.
  const std::string x71(71, 'x');
  const Case cases[] = {
      // A marked line loses its 72nd character; a shorter one keeps all.
      {x71 + "Z", 1, x71},
      {x71 + "ZW", 1, x71 + "W"},
      {std::string(40, 'm'), 1, std::string(40, 'm')},
      {"", 1, ""},
      // Unmarked: trailing blanks go from 73 characters, or 72 ending in a blank.
      {x71 + "  ", 0, x71},
      {x71 + "Z ", 0, x71 + "Z"},
      {x71 + " ", 0, x71},
      {x71 + "Z", 0, x71 + "Z"},
      {x71 + "   ", 0, x71 + "   "},
  };
  for (const Case& c : cases) {
    // A new writer for each case makes every line a first line, for which there is no trim yet, so
    // the result shows the fitting at the end alone.
    Writer w;
    std::string text = c.text;
    w.prepareHeaderLine(text, c.hasMarks);
    EXPECT_EQ(text, c.result) << c.text.size() << " marks " << c.hasMarks;
  }
}

TEST(RtfWriterHeader, WholeHeaderWithPageField) {
  // The second line sets a trim of 3, which then holds for the third: the 48 blanks before the
  // date become 45. The first line went out before the trim was known and keeps its 42 blanks. The
  // text group is closed before the page field and opened again after it, and the header's last
  // line closes the second one.
  Text t;
  t.line("\x03 ")
      .line(at(1, "MASTER PROJECT") + at(43, "Page 12"))
      .line(sectionNumberLine())
      .line(at(1, "PAINTING") + std::string(48, ' ') + "2026/12/15")
      .line("");
  const Lines lines = toRtf(t.bytes);
  const Lines header = {
      R"({\header \pard\plain \s31 \ri0\nowidctlpar \f11\fs23)",
      // The page digit becomes the field; the rest of the number stays text.
      "{MASTER PROJECT" + std::string(42, ' ') + "Page }",
      R"({\field {\*\fldinst {\f11 PAGE }}{\fldrslt {\f11\lang1024 1}}})",
      "{2",
      R"(\par)",
      "EXTERIOR PAINTING" + std::string(41, ' ') + "Section 09910",
      R"(\par)",
      "PAINTING" + std::string(45, ' ') + "2026/12/15",
      R"(\par)",
      R"(\pard \sl-240\slmult0\nowidctlpar {\f11 \par }}})",
  };
  EXPECT_NE(findRun(lines, header), std::string::npos) << printable(lines);
  EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");
}

// The header's size against the page: the size asked for (12 points without one), cut
// down until the layout's columns of a fixed-pitch face (0.6 of the size) fit the 7.15
// inches between the margins.
TEST(RtfWriterHeader, TheHeaderSizeFitsTheLayoutsColumnsInTheTextWidth) {
  // The paper width less the two side margins of the page setup: 12240 - 1440 - 504 twips, or 7.15
  // inches.
  EXPECT_EQ(zeq::kRtfTextWidth, 10296);
  struct Case {
    int points;
    int columns;
    int halfPoints;
  };
  const Case cases[] = {
      {0, 72, 23},                   // 12 points would run 72 columns to 7.2 inches
      {12, 72, 23},   {11, 72, 22},  // the project's 11 points fit as they are
      {10, 72, 20},   {11, 80, 21}, {11, 100, 17}, {9, 132, 13},  {11, 160, 10},
      {24, 40, 42},   {11, 0, 22},  {0, 0, 24},    {300, 72, 23},  // a size no byte holds: none
      {11, 10000, 2},                                              // never below 2
  };
  // A half-point is 10 twips, so a column is 6 twips wide for each half-point of size. 72 columns
  // at 24 half-points need 10368 twips, more than 10296; at 23 they need 9936. For 80 columns
  // 10296 / 480 gives 21. Zero columns set no limit, and 300 points is taken as no size, so it
  // starts from 24.
  for (const Case& c : cases)
    EXPECT_EQ(zeq::rtfHeaderHalfPoints(c.points, c.columns), c.halfPoints) << c.points << " pt, " << c.columns;
  // The sweep ends at 160 columns, where 10 half-points still fit. With far more columns the lower
  // limit of 2 would take over, and the width check would no longer hold.
  for (int columns = 20; columns <= 160; ++columns) {
    for (int points = 0; points <= 40; ++points) {
      const int h = zeq::rtfHeaderHalfPoints(points, columns);
      EXPECT_LE(6 * h * columns, zeq::kRtfTextWidth) << points << " pt, " << columns;
      EXPECT_LE(h, points > 0 ? 2 * points : 24);
      // As large as fits: one half-point more would not.
      if (h < (points > 0 ? 2 * points : 24)) {
        EXPECT_GT(6 * (h + 1) * columns, zeq::kRtfTextWidth);
      }
    }
  }
}

TEST(RtfWriterHeader, TheSectionsFaceAndSizeSetTheHeader) {
  struct Case {
    const char* name;
    std::string face;
    int points;
    int columns;
    const char* fontTable;  // null: the table of the body's font only
    const char* words;      // the header's font and size
  };
  // An empty face, the body's own face or one with nothing left after cleaning uses \f11 and adds
  // no table entry; any other becomes \f12. Semicolons, braces and backslashes are dropped because
  // they would end the entry or change the grouping. 96 columns at 12 points come down to 17
  // half-points: 10296 / 576 is 17.9.
  const Case cases[] = {
      {"the built-in face in any case", "COURIER NEW", 11, 72, nullptr, R"(\f11\fs22)"},
      {"no face: the body's", "", 10, 72, nullptr, R"(\f11\fs20)"},
      {"a face of its own", "Lucida Console", 10, 72, R"({\f12\fnil\fcharset0 Lucida Console;})", R"(\f12\fs20)"},
      {"a wide layout is set smaller", "Lucida Console", 12, 96, R"({\f12\fnil\fcharset0 Lucida Console;})",
       R"(\f12\fs17)"},
      {"a face cannot end its entry or open a group", "Bad;{Face}\\", 11, 72, R"({\f12\fnil\fcharset0 BadFace;})",
       R"(\f12\fs22)"},
      {"a face's accents are ANSI", "Caf\x82", 11, 72, R"({\f12\fnil\fcharset0 Caf\'e9;})", R"(\f12\fs22)"},
      {"a face of nothing a table can hold", ";;{}", 11, 72, nullptr, R"(\f11\fs22)"},
      {"blanks around a face", "  Lucida Console ", 11, 72, R"({\f12\fnil\fcharset0 Lucida Console;})", R"(\f12\fs22)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WordExportOptions o;
    o.headerFace = c.face;
    o.headerPointSize = c.points;
    o.headerColumns = c.columns;
    Text t;
    t.line("\x03 ").line(at(1, "MASTER PROJECT") + at(43, "Page 3")).line("");
    const Lines lines = toRtf(t.bytes, &o);
    ASSERT_GE(lines.size(), 2u);
    if (c.fontTable)
      EXPECT_EQ(lines[1], std::string(R"({\fonttbl{\f11\fmodern\fcharset0\fprq1 Courier New;})") + c.fontTable + "}");
    else
      EXPECT_EQ(lines[1], R"({\fonttbl{\f11\fmodern\fcharset0\fprq1 Courier New;}})");
    // Cuts after the four characters of \f11 or \f12, so a font number in the cases must have two
    // digits. The style line is then checked for the size alone, while the header and the page
    // field name the font as well.
    const std::string font = std::string(c.words).substr(0, 4);
    const std::string size = std::string(c.words).substr(4);
    EXPECT_TRUE(anyLineHas(lines, std::string(R"({\s31\nowidctlpar )") + size + R"( \sbasedon0\snext31 ZEQHdr;})"))
        << printable(lines);
    EXPECT_TRUE(anyLineHas(lines, std::string(R"({\header \pard\plain \s31 \ri0\nowidctlpar )") + c.words))
        << printable(lines);
    EXPECT_TRUE(anyLineHas(lines,
                           "{\\field {\\*\\fldinst {" + font + " PAGE }}{\\fldrslt {" + font + "\\lang1024 1}}}"))
        << printable(lines);
    EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");
  }
}

// ---- Body ----

TEST(RtfWriterBody, BlankLine) {
  Text t = section();
  t.line("Text").line("").line("More");
  const Lines lines = toRtf(t.bytes);
  // The header's last line and the blank line after the text line.
  const Lines blank = {R"(\pard\plain\widctlpar)", R"({\par})"};
  const std::size_t first = findRun(lines, blank);
  ASSERT_NE(first, std::string::npos) << printable(lines);
  // Starts after the two lines just found, so the header's blank line cannot stand in for the one
  // between Text and More.
  const Lines rest(lines.begin() + static_cast<std::ptrdiff_t>(first + 2), lines.end());
  EXPECT_NE(findRun(rest, Lines{R"(\pard\plain\widctlpar)", "{Text ", R"(\par})", R"(\pard\plain\widctlpar)",
                                R"({\par})", R"(\pard\plain\widctlpar)", "{More ", R"(\par})"}),
            std::string::npos)
      << printable(lines);
}

TEST(RtfWriterBody, EndsWithSect) {
  Text t = section();
  // The title's 11 characters and 10 blanks put the item in column 22.
  t.line("PART 1 - GENERAL").line("").line(at(1, "1.1 SUMMARY") + at(22 - 11, ".1 Item text"));
  for (const bool list : {false, true}) {
    WordExportOptions o;
    o.listNumbering = list;
    const Lines lines = toRtf(t.bytes, &o);
    ASSERT_GE(lines.size(), 4u);
    // The trailer's empty line, then a last empty paragraph and the section end.
    const Lines tail(lines.end() - 4, lines.end());
    // Both forms must end alike, whatever the last line left open: the section ends inside a table
    // row, and the checker would find a group not closed.
    EXPECT_EQ(tail, (Lines{R"(\par})", R"(\pard\plain\widctlpar)", R"({\par})", R"(\sect})"})) << printable(lines);
    const std::string bytes = zeq::joinRtfLines(lines);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\\sect}\r\n");
    EXPECT_EQ(checkRtf(bytes), "");
  }
}

TEST(RtfWriterBody, SectionTextBecomesNoControlWord) {
  Text t = section();
  // Each backslash and brace is escaped on its own, so \par in a section prints as the word \par
  // and \'41 does not turn into an A.
  t.line("a{b}c\\par d \\'41 {\\field x}");
  const Lines lines = toRtf(t.bytes);
  EXPECT_NE(findRun(lines, {R"({a\{b\}c\\par d \\'41 \{\\field x\} )"}), std::string::npos) << printable(lines);
  EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");
}

TEST(RtfWriterBody, BoldThenPlain) {
  Text t = section();
  // The four marks cover Bold. Of the two blanks after \b0 the first ends the control word and the
  // second is the section's own; with one blank the words would run together.
  t.line("Bold plain").marks('@', "****");
  const Lines lines = toRtf(t.bytes);
  EXPECT_NE(findRun(lines, {R"(\pard\plain\widctlpar)", "{\\b \nBold\\b0  plain ", R"(\par})"}), std::string::npos)
      << printable(lines);
}

TEST(RtfWriterBody, TitleAndItemsWithoutListNumbering) {
  Text t = section();
  t.line(at(1, "1.1 SUMMARY") + at(11, ".1 First item")).line(at(1, "MORE")).line(at(22, "more of it")).line("");
  const Lines lines = toRtf(t.bytes);
  // A row is written cell by cell, not line by line: the title cell takes the left part of the
  // three lines, each followed by \line, before the item cell starts. The third line has nothing
  // on the left and gives the title an empty line. The item's number is set apart from its text by
  // \tab, which reaches the \tx720 stop.
  const Lines expected = {
      R"(\trowd \trleft144\cellx3312\cellx10224)",
      R"(\pard\plain\s19\fi0\li0\ri0\sb0\sa0\nowidctlpar\intbl)",
      R"({\f11\fs24 1.1 SUMMARY )",
      R"(\line)",
      R"(MORE )",
      R"(\line)",
      R"( )",
      R"(\line)",
      R"(\par})",
      R"(\pard\plain\nowidctlpar\intbl)",
      R"({\cell})",
      R"(\pard\plain\s21\fi-720\li720\ri0\sb0\sa0\nowidctlpar\intbl\tx720)",
      R"({.1 )",
      R"(\tab First item )",
      // The title's second line has no item text: the item goes on in a new paragraph
      // whose group the closing sequence closes too.
      "\\par\n{\\pard\\plain\\widctlpar\\intbl",
      R"(more of it )",
      R"(\par}})",
  };
  EXPECT_NE(findRun(lines, expected), std::string::npos) << printable(lines);
  const std::string bytes = zeq::joinRtfLines(lines);
  EXPECT_NE(bytes.find("\\par\r\n{\\pard\\plain\\widctlpar\\intbl\r\n"), std::string::npos);
  // Some elements hold a \n of their own, so joining must convert those as well as add an end to
  // each element. A line feed without a CR before it fails here.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << i;
    }
  }
  EXPECT_EQ(checkRtf(bytes), "");
}

TEST(RtfWriterBody, TitleAndItemWithListNumbering) {
  Text t = section();
  t.line(at(1, "1.1 SUMMARY") + at(11, ".1 First item")).line("").line("After");
  const WordExportOptions o = listOptions();
  // 1.1 and .1 are taken out of the text because the list prints them; leaving them in would show
  // each number twice. The title is level 1 and the first item level 2, as in the prologue's
  // styles. After comes outside the table, so the open second cell and the row are closed first,
  // the same as going from mode 2 to 0.
  const Lines lines = toRtf(t.bytes, &o);
  // The numbers are the list's; the blank line after each number taken is skipped.
  const Lines expected = {
      R"(\pard\plain\s19\fi0\li0\ri0\sb240\sa0\nowidctlpar\intbl)",
      R"({\ls1\ilvl1\f11\fs24  SUMMARY )",
      R"(\line)",
      R"(\par})",
      R"(\pard\plain\nowidctlpar\intbl)",
      R"({\cell})",
      R"(\pard\plain\s21\ls1\ilvl2\fi-720\li720\ri0\sb240\sa0\nowidctlpar\intbl\tx720)",
      R"({)",
      R"(First item )",
      R"(\par})",
      R"(\pard\plain\nowidctlpar\intbl)",
      R"({\cell})",
      R"(\pard\plain\nowidctlpar\intbl)",
      R"({\row})",
      R"(\pard\plain\widctlpar)",
      R"({After )",
  };
  EXPECT_NE(findRun(lines, expected), std::string::npos) << printable(lines);
  EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");
}

TEST(RtfWriterBody, ItemLevelsWithListNumbering) {
  Text t = section();
  // The style number is the level plus 20 and the list level is the level plus 1. Level 7 is thus
  // \s27 and \ilvl8, the last of the nine levels in the list table; level 8 would need a tenth.
  // The style P7 names no list level, so the paragraph itself has to.
  for (int level = 7; level <= 11; ++level)
    t.line(static_cast<unsigned char>(level), ".1 Item of level " + std::to_string(level));
  const WordExportOptions o = listOptions();
  const Lines lines = toRtf(t.bytes, &o);
  const std::string bytes = zeq::joinRtfLines(lines);
  EXPECT_EQ(checkRtf(bytes), "");

  // Level 7 is the list's last level: the list prints its number.
  EXPECT_NE(findRun(lines, {R"(\pard\plain\s27\ls1\ilvl8\fi0\li4320\ri0\sb0\sa0\nowidctlpar\intbl\tx5040)", "{",
                            "Item of level 7 ", R"(\par})"}),
            std::string::npos)
      << printable(lines);
  // Deeper levels name no list level and keep their number in the text.
  const Lines deeper[] = {
      {R"(\pard\plain\s28\fi0\li5040\ri0\sb0\sa0\nowidctlpar\intbl\tx5760)", "{.1 ", R"(\tab Item of level 8 )",
       R"(\par})"},
      {R"(\pard\plain\s29\fi0\li5760\ri0\sb0\sa0\nowidctlpar\intbl\tx6480)", "{.1 ", R"(\tab Item of level 9 )",
       R"(\par})"},
      {R"(\pard\plain\s30\fi0\li6480\ri0\sb0\sa0\nowidctlpar\intbl\tx7200)", "{.1 ", R"(\tab Item of level 10 )",
       R"(\par})"},
  };
  for (const Lines& run : deeper) EXPECT_NE(findRun(lines, run), std::string::npos) << run[2];
  // Level 11 gets no paragraph start of its own.
  const std::size_t eleven = findRun(lines, {"{.1 ", R"(\tab Item of level 11 )", R"(\par})"});
  ASSERT_NE(eleven, std::string::npos) << printable(lines);
  // The line before it is the end of the level 10 paragraph, which shows that no \pard stands
  // between them.
  EXPECT_EQ(lines[eleven - 1], R"(\par})");
}

TEST(RtfWriterBody, PartLines) {
  struct Case {
    bool list;
    bool french;
    std::string line;
    Lines expected;
  };
  const std::string listPart = R"(\s32\fi0\li0\ri0\sb240\sa0\nowidctlpar\ls1\f11\fs24\keepn)";
  const std::string listText = R"({\listtext\pard\plain\s32 \intbl\f11\ul \hich\af11\dbch\af11\loch\f11 PART )";
  // With list numbering the number appears twice: in the \listtext group, which readers without
  // list support show, and through \ls1 in the paragraph. The words PART and the number are
  // therefore taken out of the text, which begins with the dash. For PARTIE 2 the word is longer,
  // so the number cannot be looked for right behind the four letters of PART.
  const Case cases[] = {
      {false, false, "PART 2 - PRODUCTS", {R"({\s32\f11\fs24\keepn)", "{PART 2 - PRODUCTS ", "}", R"(\par})"}},
      {true, false, "PART 3 - EXECUTION", {listText + R"(3\tab}{)" + listPart, "{ - EXECUTION ", "}", R"(\par})"}},
      // The French line gives its number to the fallback text and the list, not "IE".
      {true, true, "PARTIE 2 - PRODUITS", {listText + R"(2\tab}{)" + listPart, "{ - PRODUITS ", "}", R"(\par})"}},
      {false, true, "PARTIE 2 - PRODUITS", {R"({\s32\f11\fs24\keepn)", "{PARTIE 2 - PRODUITS ", "}", R"(\par})"}},
  };
  for (const Case& c : cases) {
    Text t = section();
    t.line(c.line);
    WordExportOptions o;
    o.listNumbering = c.list;
    const Lines lines = toRtf(t.bytes, &o, c.french);
    // From the body's first line: the blank line closing the header, then the row
    // definition that the PART line opens.
    EXPECT_NE(findRun(lines, c.expected), std::string::npos) << printable(lines);
    // EXPECT does not stop the test, so a run that was not found must not be used as an index.
    const std::size_t part = findRun(lines, c.expected);
    if (part != std::string::npos) {
      EXPECT_EQ(lines[part - 1], R"(\trowd \trleft144\cellx3312\cellx10224)");
    }
    EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "") << c.line;
  }
}

TEST(RtfWriterBody, NoteWithListNumbering) {
  // The note gets the style \s18 with \sb240, which makes its own space above, and the blank line
  // behind it must not add an empty paragraph.
  Text t = section();
  t.line(at(22, "SPEC NOTE: Edit to suit.")).line("").line("After");
  const WordExportOptions o = listOptions();
  const Lines lines = toRtf(t.bytes, &o);
  EXPECT_NE(findRun(lines, {R"(\pard\plain\s18\fi0\li0\ri0\sb240\sa0\nowidctlpar\intbl)", "{SPEC NOTE: Edit to suit. ",
                            R"(\par})"}),
            std::string::npos)
      << printable(lines);
  // The blank line after the note is skipped.
  EXPECT_EQ(findRun(lines, {R"(\pard\plain\widctlpar\intbl)", R"({\par})"}), std::string::npos) << printable(lines);
  EXPECT_EQ(checkRtf(zeq::joinRtfLines(lines)), "");
}

TEST(RtfWriterBody, NoTextNoDocument) {
  // Starts with an old line, to show that a failed conversion empties the result.
  Lines lines{"stale"};
  EXPECT_FALSE(zeq::sectionTextToRtf("", false, nullptr, lines));
  EXPECT_TRUE(lines.empty());
}

TEST(RtfWriterJoin, LineEnds) {
  // Every element gets a line end, the last one too, and a \n inside an element becomes CR LF. An
  // empty element gives an empty line.
  EXPECT_EQ(zeq::joinRtfLines({"a", "b\nc", ""}), "a\r\nb\r\nc\r\n\r\n");
  EXPECT_EQ(zeq::joinRtfLines({}), "");
}

// The documents of an export run come one after another through the same buffers: a long
// section, one with no line, then a short one each give what they give on their own.
TEST(RtfWriterBytes, EachSectionOfARunGivesItsOwnDocument) {
  Text longer = section();
  for (int i = 0; i < 4000; ++i)
    longer.line(at(22, ".1   Item " + std::to_string(i) + " of the long section, {braced} and *marked*."))
        .marks('@', at(30, "******"));
  Text shorter = section();
  shorter.line(at(22, ".1   The one item.")).line("");
  const WordExportOptions list = listOptions();

  // The cast is needed because a braced list deduces one type, and nullptr and a pointer do not
  // agree on it.
  for (const WordExportOptions* options : {static_cast<const WordExportOptions*>(nullptr), &list}) {
    SCOPED_TRACE(options ? "list numbering" : "no options");
    const std::string alone = zeq::joinRtfLines(toRtf(shorter.bytes, options));
    const std::string formatLineOnly = Text().line("\x03 ").bytes;
    const std::string headerOnly = zeq::joinRtfLines(toRtf(formatLineOnly, options));
    std::string bytes = "stale";
    // The order matters: the long document goes first, so anything left in a shared buffer would
    // show up in the short ones after it. Empty input must fail and clear the bytes, while the
    // format line alone still gives a document. Each result is compared with the one made through
    // the lines.
    ASSERT_TRUE(zeq::sectionTextToRtfBytes(longer.bytes, false, options, bytes));
    EXPECT_EQ(bytes, zeq::joinRtfLines(toRtf(longer.bytes, options)));
    const std::size_t longSize = bytes.size();

    EXPECT_FALSE(zeq::sectionTextToRtfBytes("", false, options, bytes));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(zeq::sectionTextToRtfBytes(formatLineOnly, false, options, bytes));
    EXPECT_EQ(bytes, headerOnly);
    ASSERT_TRUE(zeq::sectionTextToRtfBytes(shorter.bytes, false, options, bytes));
    EXPECT_EQ(bytes, alone);
    EXPECT_LT(bytes.size(), longSize / 100);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\\sect}\r\n");
    EXPECT_EQ(checkRtf(bytes), "");
  }
}

// Every section fixture, in both forms, is a sound document.
TEST(RtfWriterFixtures, EveryFixturePassesTheCheck) {
  const std::filesystem::path folder = std::filesystem::path(ZEQ_FIXTURES_DIR) / "sections";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".mas") continue;
    const std::string bytes = zeq::testing_support::readFile(entry.path());
    ++seen;
    for (const bool list : {false, true}) {
      for (const bool french : {false, true}) {
        WordExportOptions o;
        o.listNumbering = list;
        Lines lines;
        ASSERT_TRUE(zeq::sectionTextToRtf(bytes, french, &o, lines)) << entry.path();
        const std::string rtf = zeq::joinRtfLines(lines);
        EXPECT_EQ(checkRtf(rtf), "") << entry.path() << " list " << list << "\n" << rtf;
        EXPECT_EQ(lines.back(), R"(\sect})");
      }
    }
  }
  // With no .mas file in the folder the loop would check nothing and pass, so at least one must
  // have been seen.
  EXPECT_GT(seen, 0);
}

// ---- The checker itself ----

TEST(RtfCheck, FindsFaults) {
  // The outer group is left open on purpose; each case adds its own end. The head defines font 11
  // and style 21, and its Normal entry has no number, which stands for \s0. The list has two
  // levels, so \ilvl0 and \ilvl1 exist and \ilvl2 does not.
  const std::string head =
      R"({\rtf1\ansi \deff11{\fonttbl{\f11\fmodern Courier New;}})" R"({\stylesheet{\widctlpar \f11 Normal;}{\s21\f11 P1;}})";
  const std::string lists =
      R"({\*\listtable{\list{\listlevel x}{\listlevel y}\listid7}})" R"({\*\listoverridetable{\listoverride\listid7\ls1}})";
  struct Case {
    std::string rtf;
    bool ok;
  };
  // The first two cases are sound, and the second shows that a line end may follow the last brace,
  // though other text may not. The rest have one fault each, such as a font, style or list that no
  // table defines, a raw byte above 0x7F or a missing brace. Hex digits must be in lower case, as
  // convertChar writes them, so \'E9 is refused.
  const Case cases[] = {
      {head + "text}", true},
      {head + lists + R"(\pard\s21\s0\ls1\ilvl1\f11 \'e9\~\{\}\\ text})" + "\r\n", true},
      {head + "text", false},
      {head + "text}}", false},
      {head + "}{x}", false},
      {head + "text} more", false},
      {"x" + head + "}", false},
      {head + R"(\'E9})", false},
      {head + R"(\'e})", false},
      {head + "\xe9}", false},
      {head + "\x80}", false},
      {head + R"(\f4 x})", false},
      {head + R"(\af0 x})", false},
      {head + R"(\s18 x})", false},
      {head + R"(\ls1 x})", false},
      {head + lists + R"(\ls2 x})", false},
      {head + lists + R"(\ilvl2 x})", false},
      {head + R"(\ilvl0 x})", false},
      {head + R"(\Section})", false},
      {head + "\\", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(checkRtf(c.rtf).empty(), c.ok) << c.rtf << ": " << checkRtf(c.rtf);
}

}  // namespace
