// The plain text of an imported document: what each piece of RTF gives, what is
// skipped, and how it holds up on RTF that is broken or hostile.

#include "text/rtf_text_extractor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/result_codes.hpp"
#include "tests/text/section_text_builder.hpp"
#include "text/rtf_writer.hpp"

namespace {

using zeq::extractImportText;
using zeq::ImportText;

// The blank after \deff0 ends that control word, so a body that starts with a digit cannot run
// into its parameter. A body with one closing brace too many would end the document early, and the
// rest of it would not be read.
std::string rtf(const std::string& body) { return "{\\rtf1\\ansi\\deff0 " + body + "}"; }

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Type 4 reads the input as RTF. byteCount is compared with the text really returned, not with the
// expected one, so a wrong text does not fail twice. lineCount has its own checks in
// ParagraphCount and elsewhere.
void runCases(const std::vector<Case>& cases, int type = 4) {
  for (const Case& c : cases) {
    const ImportText got = extractImportText(c.input, type);
    EXPECT_EQ(got.text, c.expected) << c.name;
    EXPECT_EQ(got.byteCount, static_cast<int>(got.text.size())) << c.name;
  }
}

// Output is one ANSI byte per character. A hex escape takes two digits, so \'4142 is A (0x41) and
// then the text 42. The literal "a\xA0" "b" is split because a C++ hex escape runs on over any hex
// digit and would take the b too. The NUL case states its length of 8, which must change with its
// text.
TEST(RtfTextExtractor, CharactersAndParagraphs) {
  runCases({
      {"paragraph mark", rtf("One\\par Two\\par "), "One\r\nTwo\r\n"},
      {"delimiting blank is eaten, a second one kept", rtf("A\\par  B"), "A\r\n B"},
      {"backslash before a line end is a paragraph mark", rtf("A\\\r\nB"), "A\r\nB"},
      {"tab word and raw tab", rtf("a\\tab b\tc"), "a\tb\tc"},
      {"hex byte", rtf("caf\\'e9 \\'E9"), "caf\xE9 \xE9"},
      {"hex byte followed by a digit", rtf("\\'4142"), "A42"},
      {"hard blank", rtf("a\\~b"),
       "a\xA0" "b"},
      {"escapes", rtf("\\\\ \\{ \\}"), "\\ { }"},
      {"quotes and dashes", rtf("\\lquote x\\rquote \\ldblquote y\\rdblquote \\endash \\emdash \\bullet "),
       "\x91x\x92\x93y\x94\x96\x97\x95"},
      {"optional hyphen gives nothing, non-breaking hyphen a hyphen", rtf("co\\-op\\_x"), "coop-x"},
      {"raw line ends are layout only", rtf("a\r\nb\nc\rd"), "abcd"},
      {"LF-only RTF keeps words apart from control words", rtf("\\fs24\nText\\par\n\\b\nBold\\b0\n\\par\n"),
       "Text\r\nBold\r\n"},
      {"unknown control words give nothing", rtf("\\qc\\fs24\\cf1 x\\unknownword12 y"), "xy"},
      {"control symbol not known", rtf("a\\|b\\:c"), "abc"},
      {"NUL bytes never reach the text", rtf(std::string("a\0b\\'00c", 8)), "abc"},
      {"control bytes by escape give nothing", rtf("a\\'0d\\'0ab\\u10?\\'09c\x01"), "ab\tc"},
      {"text after the document's group is not read", rtf("a") + "trailing{b}", "a"},
      {"stray closing braces", "}}{\\rtf1 a}", "a"},
      {"nested formatting groups", rtf("{\\b bold {\\i both}{}} plain{{{x}}}"), "bold both plainx"},
  });
}

// Control words are matched whole: a longer word that begins with a known one is
// another word, and the number and blank after a word belong to it.
TEST(RtfTextExtractor, ControlWordsMatchedWhole) {
  // A minus sign and digits belong to the word before them, so \li-720 x leaves just x. The long
  // \fs number does not fit an int, yet its digits must be consumed to the last, or the rest would
  // turn up as text.
  runCases({
      {"pararsid is not par", rtf("a\\pararsid1234567 b"), "ab"},
      {"tabs word is not tab", rtf("a\\tabsnap b"), "ab"},
      {"ul0 and ulnone", rtf("\\ul x\\ul0 y\\ulnone z"), "xyz"},
      {"parameter with sign", rtf("\\li-720 x"), "x"},
      {"linex is not line", rtf("a\\linex0 b"), "ab"},
      {"cellx is not cell", rtf("\\cellx3312 a"), "a"},
      {"a huge parameter is read to its end", rtf("\\fs99999999999999999999 x"), "x"},
  });
}

TEST(RtfTextExtractor, UnicodeAndFallbacks) {
  runCases({
      {"uc1 default: byte of the code page, fallback dropped", rtf("\\u8217\\'92s"), "\x92s"},
      {"uc1 with plain-character fallback", rtf("\\u233?t"), "\xE9t"},
      {"uc0: nothing to drop", rtf("\\uc0\\u8220 x\\u8221 "), "\x93x\x94"},
      {"uc2: two fallback characters dropped", rtf("\\uc2\\u8364\\'80\\'80z"), "\x80z"},
      {"uc2 counts a control symbol as one", rtf("\\uc2\\u8364 ?\\~z"), "\x80z"},
      {"negative code", rtf("\\u-3931?"), "?"},  // U+F0A5 has no byte: the fallback stays
      {"no byte in the code page: the fallback is the text", rtf("\\u1046X\\u1046\\'3f"), "X?"},
      {"no byte and no fallback", rtf("\\uc0\\u1046 y"), "?y"},
      {"uc is per group", rtf("{\\uc2\\u8364 ab}\\u8364 ab"),
       "\x80\x80" "b"},
      {"a group end stops the fallback count", rtf("{\\uc3\\u8364 a}bc"),
       "\x80" "bc"},
  });
}

// Binary data is passed over by its length, whatever braces it holds. In {\pict\bin4 {}}}}B the
// blank ends the word, the four bytes {}}} are data, the next brace closes the picture and B is
// text. \bin999 runs past the end and takes the document's closing brace along, so nothing is
// left.
TEST(RtfTextExtractor, SkippedDestinationsAndFields) {
  runCases({
      {"font, colour and style tables",
       rtf("{\\fonttbl{\\f0\\fmodern Courier New;}}{\\colortbl;\\red0\\green0\\blue0;}" "{\\stylesheet{\\s0 Normal;}}Body"),
       "Body"},
      {"info", rtf("{\\info{\\title T}{\\author A}}Body"), "Body"},
      {"headers and footers", rtf("{\\header \\pard Head\\par}{\\footerr Foot}{\\headerf F}{\\footer X}Body"), "Body"},
      {"a star destination, known or not", rtf("{\\*\\generator G;}{\\*\\zzunknown text}Body"), "Body"},
      {"picture with hex and binary data", rtf("{\\pict\\pngblip 89504e47{}}A{\\pict\\bin4 {}}}}B"), "AB"},
      {"binary data longer than the stream", rtf("{\\pict\\bin999 xy"), ""},
      {"field result kept, instruction dropped", rtf("Page {\\field{\\*\\fldinst { PAGE }}{\\fldrslt {1}}} of"),
       "Page 1 of"},
      {"field instruction without a star", rtf("{\\field{\\fldinst HYPERLINK x}{\\fldrslt link}}"), "link"},
      {"footnote text stays out of the paragraph", rtf("Word{\\footnote \\pard Note\\par} on\\par"), "Word on\r\n"},
      {"old-style numbering definition dropped", rtf("{\\pn\\pnlvlbody{\\pntxta .}}x"), "x"},
      {"text after a skipped group is read", rtf("{\\fonttbl{\\f0 a;}{\\f1 b;}}{\\b x}y"), "xy"},
      {"a skipped group ends with its own brace", rtf("{\\info{\\title {a}{b}}c}d"), "d"},
  });
}

// The choices for tables, line breaks and list numbers.
TEST(RtfTextExtractor, TablesLineBreaksAndListNumbers) {
  // \cell separates cells with a tab and \row ends the line, so the last \cell before \row leaves
  // no tab behind. When the last cell already ended with \par, \row adds no second line end. \line
  // gives a blank, which keeps a title of two lines in one paragraph.
  runCases({
      {"cells of a row are one paragraph",
       rtf("\\trowd\\cellx100\\cellx200 \\intbl 1.1 TITLE\\cell .1 Item\\cell \\row "), "1.1 TITLE\t.1 Item\r\n"},
      {"a row that only closes its cells adds no paragraph", rtf("\\intbl A\\par\\cell B\\par\\cell\\row After"),
       "A\r\n\tB\r\nAfter"},
      {"line break inside a paragraph", rtf("SUMMARY\\line MORE\\par"), "SUMMARY MORE\r\n"},
      {"list number text kept", rtf("{\\listtext\\pard\\plain 1.1\\tab}TITLE\\par{\\pntext .1\\tab}Item\\par"),
       "1.1\tTITLE\r\n.1\tItem\r\n"},
      {"section break ends a paragraph with text only", rtf("a\\sect b\\par\\sect "), "a\r\nb\r\n"},
  });
}

// Paragraphs of a Word list show numbers that are not in their text; the import needs
// them (a title is "1.1 TITLE", an item ".1 Text").
TEST(RtfTextExtractor, WordListNumbers) {
  // Level 0 "1." then a tab, level 1 "(a)" then a blank, level 2 "i." then nothing.
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1"
      "{\\listlevel\\levelnfc0\\levelstartat1\\levelfollow0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
      "{\\listlevel\\levelnfc4\\levelstartat1\\levelfollow1{\\leveltext\\'03(\\'01);}{\\levelnumbers\\'02;}}"
      "{\\listlevel\\levelnfc2\\levelstartat1\\levelfollow2{\\leveltext\\'02\\'02.;}{\\levelnumbers\\'01;}}"
      "{\\listname Steps;}\\listid7}"
      "{\\list{\\listlevel\\levelnfc1\\levelstartat4{\\leveltext\\'01\\'00;}}"
      "{\\listlevel\\levellegal\\levelnfc0\\levelfollow1{\\leveltext\\'04\\'00.\\'01\\'b0;}}\\listid8}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid8\\listoverridecount0\\ls2}}";
  // A level text starts with its length, and \'00 in it stands for the number of level 0:
  // \'02\'00. is two characters, the number and a full stop. In the first case Two raises level 0
  // to 2 and restarts level 1, so Again is (a), not (c). List 8 starts at 4, shown as IV, but
  // \levellegal below it shows the same number in digits: 4.1. \ls finds the list through the
  // override's \listid, and \ilvl5 is past list 7's three levels.
  runCases({
      {"levels count, restart below and take their formats",
       rtf(lists +
           "\\pard\\ls1 One\\par\\pard\\ls1\\ilvl1 Sub\\par\\pard\\ls1\\ilvl1 Sub2\\par" "\\pard\\ls1\\ilvl2 Deep\\par\\pard\\ls1 Two\\par\\pard\\ls1\\ilvl1 Again\\par\\pard Plain\\par"),
       "1.\tOne\r\n(a) Sub\r\n(b) Sub2\r\ni.Deep\r\n2.\tTwo\r\n(a) Again\r\nPlain\r\n"},
      {"a number text given by the writer is not doubled, and still counts",
       rtf(lists + "\\pard\\ls1{\\listtext\\pard\\plain 1.\\tab}One\\par\\pard\\ls1 Two\\par"),
       "1.\tOne\r\n2.\tTwo\r\n"},
      {"start value, legal numbering and a literal character in the level text",
       rtf(lists + "\\pard\\ls2 A\\par\\pard\\ls2\\ilvl1 B\\par\\pard\\ls2 C\\par"), "IV\tA\r\n4.1\xb0 B\r\nV\tC\r\n"},
      {"an empty numbered paragraph shows its number", rtf(lists + "\\pard\\ls1\\par"), "1.\t\r\n"},
      {"numbering ends with the paragraph's group and at \\pard",
       rtf(lists + "{\\pard\\ls1 In\\par}Out\\par\\pard\\ls1 Next\\par\\pard After\\par"),
       "1.\tIn\r\nOut\r\n2.\tNext\r\nAfter\r\n"},
      {"a list that is not defined numbers nothing", rtf(lists + "\\pard\\ls9 X\\par\\pard\\ls1\\ilvl5 Y\\par"),
       "X\r\nY\r\n"},
      {"without list tables nothing is numbered", rtf("\\pard\\ls1\\ilvl1 X\\par"), "X\r\n"},
      {"control bytes in a level text give nothing",
       rtf("{\\*\\listtable{\\list{\\listlevel{\\leveltext\\'03\\'00\\'0a.;}}\\listid3}}" "{\\*\\listoverridetable{\\listoverride\\listid3\\ls4}}\\pard\\ls4 X\\par"),
       "1.\tX\r\n"},
  });
}

// An ended paragraph counts even when empty, and a last one without an end counts if it has text:
// \par\par is 2, while a and a\par are both 1.
TEST(RtfTextExtractor, ParagraphCount) {
  struct Count {
    std::string input;
    int lines;
  };
  const std::vector<Count> cases = {
      {rtf(""), 0}, {rtf("a"), 1}, {rtf("a\\par"), 1}, {rtf("a\\par b"), 2}, {rtf("\\par\\par"), 2},
  };
  for (const Count& c : cases) EXPECT_EQ(extractImportText(c.input, 4).lineCount, c.lines) << c.input;
}

// Input that ends early, nests without end or breaks the rules gives what was read.
TEST(RtfTextExtractor, BrokenAndHostileInput) {
  // The nest passes the depth cap, so the b inside is lost. The skipped braces still have to be
  // counted: c is read because the depth comes back to exactly 1.
  std::string deep = "{\\rtf1 a";
  for (int i = 0; i < 10000; ++i) deep += "{";
  deep += "b";
  for (int i = 0; i < 10000; ++i) deep += "}";
  deep += "c}";

  // At the deepest level allowed a group is read; one deeper is skipped, and a brace
  // escaped inside it counts for nothing.
  std::string atCap = "{\\rtf1 ";  // depth 1
  // Starting from depth 1, the loop lands on the cap, and the group opened next is one too deep.
  // With a cap of 3 the input would be {\rtf1 {{{a\}b}in}}z}. If the escaped brace closed the
  // skipped group, b would show up in the text.
  for (int i = 1; i < zeq::kMaxRtfGroupDepth; ++i) atCap += "{";
  atCap += "{a\\}b}in";
  for (int i = 1; i < zeq::kMaxRtfGroupDepth; ++i) atCap += "}";
  atCap += "z}";

  runCases({
      {"truncated in a word", "{\\rtf1 Hello\\par Wor", "Hello\r\nWor"},
      {"truncated after a backslash", "{\\rtf1 a\\", "a"},
      {"truncated in a hex escape", "{\\rtf1 a\\'e", "a"},
      {"hex escape without digits", "{\\rtf1 a\\'zz", "azz"},
      {"truncated inside a skipped group", "{\\rtf1 a{\\fonttbl{\\f0 x", "a"},
      {"truncated after a unicode word", "{\\rtf1 \\u8220", "\x93"},
      {"deeper groups are skipped by counting braces", deep, "ac"},
      {"a group at the cap", atCap, "inz"},
      {"not RTF at all", "plain words", "plain words"},
      {"empty", "", ""},
  });
}

// The NUL input states its length of 5, because a conversion from a C string would stop at the
// NUL. CR LF counts as one line end, not two.
TEST(RtfTextExtractor, PlainTextTypes) {
  runCases(
      {
          {"line ends of every kind become CR LF", "a\r\nb\nc\rd\r", "a\r\nb\r\nc\r\nd\r\n"},
          {"RTF is not read as RTF here", "{\\rtf1 x\\par}", "{\\rtf1 x\\par}"},
          {"NUL dropped, tab and ANSI bytes kept", std::string("a\0\tb\xE9", 5), "a\tb\xE9"},
      },
      zeq::kImportTextType);
  // OEM text turns into ANSI (e acute is 0x82 in OEM, 0xE9 in ANSI); controls stay.
  runCases({{"OEM", "caf\x82\tx\r\ny", "caf\xE9\tx\r\ny"}}, zeq::kImportOemTextType);
  EXPECT_EQ(extractImportText("a\nb\n\nc", zeq::kImportTextType).lineCount, 4);
}

// A section written by our RTF writer gives its words back, in order, and none of the
// prologue, header or table settings.
TEST(RtfTextExtractor, OurWritersExportGivesItsWordsBack) {
  using zeq::test_support::at;
  // at(n, words) puts words after n - 1 blanks, so at(11, ...) behind the 11 characters of 1.1
  // SUMMARY starts in column 22, where the later item lines start too.
  zeq::test_support::Text t;
  t.line("\x03 ")
      .line("SECTION HEADER WORDS")
      .line("")
      .line(at(1, "PART 1 - GENERAL"))
      .line("")
      .line(at(1, "1.1 SUMMARY") + at(11, ".1 First item text"))
      .line(at(1, "MORE"))
      .line(at(22, "more of it"))
      .line("")
      .line(static_cast<unsigned char>(2), ".1 Deeper item")
      .line("")
      .line(at(22, "Plain text line"));

  for (const bool listNumbering : {false, true}) {
    zeq::WordExportOptions options;
    options.listNumbering = listNumbering;
    std::vector<std::string> lines;
    ASSERT_TRUE(zeq::sectionTextToRtf(t.bytes, false, &options, lines));
    const ImportText got = extractImportText(zeq::joinRtfLines(lines), 4);

    // Splitting at white space makes blanks, tabs and line ends alike, so the check does not
    // depend on where the writer breaks lines.
    std::istringstream words(got.text);
    std::vector<std::string> found;
    for (std::string w; words >> w;) found.push_back(w);
    const std::vector<std::string> wanted = {"GENERAL", "SUMMARY", "MORE",   "First", "item",  "text", "more",
                                             "of",      "it",      "Deeper", "item",  "Plain", "text", "line"};
    // Moves on in wanted at each match, so other words may stand between but the order must hold.
    // MORE comes before First, although it is on a later line of the section, because a row gives
    // its whole title cell first. This at hides the function of that name.
    std::size_t at = 0;
    for (const std::string& w : found)
      if (at < wanted.size() && w == wanted[at]) ++at;
    EXPECT_EQ(at, wanted.size()) << "list numbering " << listNumbering << ":\n" << got.text;
    EXPECT_EQ(got.text.find("HEADER"), std::string::npos) << got.text;
    EXPECT_EQ(got.text.find("Courier"), std::string::npos) << got.text;
    EXPECT_EQ(got.text.find('\\'), std::string::npos) << got.text;
    EXPECT_EQ(got.text.find('{'), std::string::npos) << got.text;
    EXPECT_GT(got.lineCount, 4);
  }
}

TEST(RtfTextExtractor, FromAFile) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zeq_rtf_text_extractor";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "doc.rtf";
  {
    // The inner block ends the stream's life, which flushes and closes the file before it is read
    // back.
    std::ofstream out(file, std::ios::binary);
    out << rtf("Hello\\par");
  }
  ImportText got;
  EXPECT_EQ(zeq::extractImportTextFromFile(file, 4, got), 0);
  EXPECT_EQ(got.text, "Hello\r\n");
  EXPECT_EQ(got.lineCount, 1);

  // An old value is put in first, to show that a failed read empties the text.
  got.text = "stale";
  EXPECT_EQ(zeq::extractImportTextFromFile(dir / "missing.rtf", 4, got), zeq::rc::kReadFailed);
  EXPECT_EQ(got.text, "");
  EXPECT_EQ(zeq::extractImportTextFromFile(dir, 4, got), zeq::rc::kReadFailed);
  std::filesystem::remove_all(dir);
}

}  // namespace
