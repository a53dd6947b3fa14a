/*
 * Writes small RTF documents into a scratch folder, imports them and compares the result with
 * expected lists. Most tests describe a document as header and body paragraphs, turn it into RTF
 * bytes, and look at it in two ways: as the element list the builder makes, and as the section
 * text the import writes. The last group and a few others read that section text back with the
 * export reader to show that both views agree. The parameterized tests share one fixture, apart
 * from the file name test, which needs no document. Its notice log gathers warnings over a whole
 * test, so a second import in the same test adds to what the first one left.
 */
#include "text/doc_import.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "store/result_codes.hpp"
#include "store/workspace_calls.hpp"
#include "tests/support/scratch.hpp"
#include "text/element_kind.hpp"
#include "text/rtf_writer.hpp"
#include "text/structure_list.hpp"

namespace zeq {
namespace {

using testing_support::ScratchDir;

// Keeps the warnings built in code; the resource messages of the reading are another
// component's.
class NoticeLog final : public UserNotices {
 public:
  // Left empty on purpose: resource messages are dropped, so a check that `warnings` is empty says
  // nothing about them.
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string& text, const std::string&, NoticeIcon icon) override {
    warnings.push_back(text);
    icons.push_back(icon);
  }
  void fileError(const std::string&, int) override {}

  // Filled in step with `icons`: entry i of both comes from the same call, until a test clears one
  // of them alone.
  std::vector<std::string> warnings;
  std::vector<NoticeIcon> icons;
};

// ---- RTF documents

// ANSI bytes as RTF text: the three special characters escaped, bytes above 0x7F as \'hh.
std::string rtfText(const std::string& ansi) {
  // Escaping keeps a test paragraph from being read as RTF control words or groups. Tests that
  // want real control words in their text write their bytes directly instead of going through
  // here.
  std::string out;
  for (char ch : ansi) {
    // Where char is signed, 0xC9 is a negative number and would fail the test for 0x80 and above;
    // as an unsigned byte it is 201 and is written as \'c9.
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '{' || ch == '}') {
      out += '\\';
      out += ch;
    } else if (b >= 0x80) {
      // The longest content is a backslash, a quote, two hex digits and the closing zero, 5 bytes
      // in all.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\'%02x", b);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

struct Doc {
  std::vector<std::string> header;  // no header group when empty
  std::vector<std::string> body;    // one paragraph each
};

// Header paragraphs go into one \header group ahead of the body. Each paragraph of either part
// ends with \par, so an empty string in a list becomes an empty paragraph in the document, which
// several cases rely on.
std::string rtfOf(const Doc& d) {
  std::string s = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\n";
  if (!d.header.empty()) {
    s += "{\\header \\pard ";
    for (const std::string& h : d.header) s += rtfText(h) + "\\par\n";
    s += "}\n";
  }
  for (const std::string& p : d.body) s += "\\pard " + rtfText(p) + "\\par\n";
  s += "}\n";
  return s;
}

// The header line of a master section: three columns, the third at column 57.
std::string masterLine(const std::string& a, const std::string& b, const std::string& c) {
  // Each resize pads with blanks but also cuts, so `a` may take at most 26 characters and `b` at
  // most 30. The second column then starts at index 26 and the third at index 56, which is column
  // 57.
  std::string line = a;
  line.resize(26, ' ');
  line += b;
  line.resize(56, ' ');
  return line + c;
}

// importedMaster() depends on the order here: the bare "Page" has to stay in the line at index 1.
std::vector<std::string> masterHeader(const std::string& number) {
  return {masterLine("OWNER GUIDE", "CONCRETE", "Section   " + number), masterLine("CITY HALL", "FORMWORK", "Page"),
          masterLine("PROJECT 7", "", "2003-04-05")};
}

// One element as the test reads it.
struct Elem {
  // Holds its own strings, so a list of these stays usable after the builder or reader it was
  // taken from is gone.
  int code;
  int kind;
  std::string number;
  std::string text;
  std::string marks;
};

std::vector<Elem> elemsOf(const MyMetaList* list) {
  std::vector<Elem> out;
  // A missing list counts as an empty one; the size checks in the tests then report it as a
  // failure instead of a crash.
  if (list == nullptr) return out;
  for (const DocMeta& e : *list) out.push_back({e.code, e.kind, e.numberText, e.text, e.marks});
  return out;
}

// The element kinds, an item-position line with nothing in it counted as the blank line it
// is read as: a blank line beside the further lines of a wrapped title holds title text in
// the margin and reads back so.
std::vector<int> kindsOf(const std::vector<Elem>& elems) {
  std::vector<int> out;
  for (const Elem& e : elems)
    out.push_back(e.kind == element_kind::kTableBlankLine ? element_kind::kBlankLine : e.kind);
  return out;
}

// The text split at CR LF.
std::vector<std::string> linesOf(const std::string& text) {
  // A CR LF at the very end adds no empty last line: "a\r\nb\r\n" gives "a" and "b". The search is
  // by length and not by a closing zero, so lines whose control byte is 0 come through whole.
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// A private folder for the documents and an empty converter folder (a plain RTF file
// needs no converter, and no module may be found).
class DocImportTest : public ::testing::Test {
 protected:
  // `converters_` is built from `scratch_`, and the folder has to exist before the loader is given
  // its path.
  DocImportTest() : converters_(scratch_ / "converters") {
    std::filesystem::create_directory(converters_);
    ::chmod(converters_.c_str(), 0700);
    loader_ = std::make_unique<converters::ConverterLoader>(std::vector<std::string>{converters_});
  }

  // Hands out plain pointers to members of the fixture, so a session made from it must not outlive
  // the test. build() and section() both pass the same `notices_`, which is why warnings from the
  // two add up.
  CDocConvert::Services services() { return {loader_.get(), &types_, &notices_, nullptr}; }

  // Writing the same name twice replaces the first file, so a test may call build() and section()
  // with the default name one after the other. The stream closes when the function returns, before
  // anyone opens the returned path.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string p = scratch_ / name;
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
    return p;
  }

  struct Result {
    int rc = 0;
    std::vector<Elem> elems;
    std::string sectionNumber;
  };

  // The builder's own list for the document at path.
  Result build(const std::string& path) {
    // The builder lives for this call alone. Its elements, section number and return code are
    // copied into the Result before it is destroyed.
    WordImportMeta builder(std::make_unique<DocImportSession>(services()), path);
    Result r;
    r.rc = builder.importDocument();
    r.elems = elemsOf(builder.elements);
    r.sectionNumber = builder.getSectionNumber();
    return r;
  }
  Result build(const Doc& d, const std::string& name = "doc.rtf") { return build(write(name, rtfOf(d))); }

  // The section text the import writes, without a format line.
  SectionImport section(const Doc& d, const std::string& name = "doc.rtf") {
    return importDocumentAsSection(write(name, rtfOf(d)), "", services());
  }

  // Member order matters: `scratch_` is declared first because `converters_` takes its path from
  // it, and destruction in reverse order ends the loader before the folder object.
  ScratchDir scratch_;
  std::string converters_;
  std::unique_ptr<converters::ConverterLoader> loader_;
  DocTypeTable types_;
  NoticeLog notices_;
};

// Each line of a "<br>"-joined text without its leading blanks.
std::string unindented(const std::string& text) {
  // The number of lines stays the same, since a line of blanks becomes an empty line and keeps its
  // "<br>". For example "   a<br>  b" becomes "a<br>b".
  std::string out;
  std::size_t at = 0;
  while (true) {
    const std::size_t br = text.find("<br>", at);
    const std::string line = text.substr(at, br == std::string::npos ? std::string::npos : br - at);
    const std::size_t first = line.find_first_not_of(' ');
    out += first == std::string::npos ? std::string() : line.substr(first);
    if (br == std::string::npos) return out;
    out += "<br>";
    at = br + 4;
  }
}

// Unlike linesOf(), this keeps an empty last piece: "a<br>" gives "a" and "", and an empty text
// gives one empty line. An element with stray breaks therefore shows up as extra lines in the
// comparison.
std::vector<std::string> splitBr(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (true) {
    const std::size_t br = text.find("<br>", at);
    out.push_back(text.substr(at, br == std::string::npos ? std::string::npos : br - at));
    if (br == std::string::npos) return out;
    at = br + 4;
  }
}

// "-" blank line, "P:" PART line, "H:number|title", "I<level>:number|text", "N:" note,
// "T:" text; texts without the blanks that place their lines.
std::string summary(const Elem& e) {
  // Fixed codes are picked out first and item levels by range afterwards. An unexpected code
  // yields a "?" entry, which no expected list holds, so it shows up in the failure message with
  // its number and text.
  switch (e.code) {
    case element_code::kBlankLine: return "-";
    case element_code::kPartLine: return "P:" + e.text;
    case element_code::kParagraphTitle: return "H:" + e.number + "|" + unindented(e.text);
    case element_code::kBodyText: return "T:" + unindented(e.text);
    case element_code::kNote: return "N:" + unindented(e.text);
    default: break;
  }
  if (e.code >= element_code::kFirstItemLevel && e.code <= element_code::kLastItemLevel)
    return "I" + std::to_string(e.code) + ":" + e.number + "|" + unindented(e.text);
  return "?" + std::to_string(e.code) + ":" + e.text;
}

// The elements between the header and the trailer.
std::vector<std::string> bodySummary(const std::vector<Elem>& elems) {
  // Entry i here is element i + 1 of the full list, because the header is left out; tests use that
  // to go from a summary to its element. Writing the bound as i + 1 < size keeps it right for an
  // empty list, where size - 1 would wrap round.
  std::vector<std::string> out;
  for (std::size_t i = 1; i + 1 < elems.size(); ++i) out.push_back(summary(elems[i]));
  return out;
}

// n characters of words, not ending in a blank.
std::string wordsOfLength(std::size_t n) {
  // The phrase is 44 characters long with its closing blank, and the copies are cut to exactly
  // `n`.
  static const std::string kWords = "the quick brown fox jumps over the lazy dog ";
  std::string out;
  while (out.size() < n) out += kWords;
  out.resize(n);
  // A blank at the end could be dropped by the import and spoil an exact comparison, so it becomes
  // an x: length 4 gives "thex", not "the ". `n` must be at least 1, because back() needs a
  // character to look at.
  if (out.back() == ' ') out.back() = 'x';
  return out;
}

// The lines of a wrapped element put back together with single blanks.
std::string rejoined(const std::string& text) {
  // Gives back the original wording as long as the wrap broke the lines at single blanks. A word
  // cut in the middle would gain a blank here, which is why the tests with overlong words join
  // their lines without one.
  std::string out;
  for (const std::string& line : splitBr(unindented(text))) {
    if (!out.empty()) out += ' ';
    out += line;
  }
  return out;
}

// The search is for a single character. A string literal "\0" would be taken as an empty string,
// which is found in every text.
bool holdsNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Whether a text or mark byte of a written section is 0 (the control bytes may be).
bool linesHoldNul(const std::string& section) {
  // The first byte of a line is its control byte and is skipped, since 0 is a regular value there.
  // A line of one byte has no text to look at.
  for (const std::string& l : linesOf(section))
    if (l.size() > 1 && holdsNul(l.substr(1))) return true;
  return false;
}

// ---- The numbered flag from the file name

struct FlagCase {
  const char* path;
  int flag;
};

// GoogleTest finds this overload by the type's namespace and uses it in failure messages; without
// it the parameter would be printed as raw bytes. The other case types have theirs for the same
// reason.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.path; }

class NumberedFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(NumberedFlag, FollowsTheFirstRunOfDigitsInTheBareName) {
  EXPECT_EQ(numberedFlagFromPath(GetParam().path), GetParam().flag);
}

// Five digits are needed: 01234 and 00999 give 1, while 0123 and 012345 give 0. The value counts
// as well, since 02000 gives 0. Digits in folder names are passed over, and only the first run in
// the bare name is looked at: "A7 01234.doc" stops at the 7 and gives 0, "ES01234-02345.doc" takes
// 01234 and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Names, NumberedFlag,
    ::testing::Values(FlagCase{"ES01234.doc", 1}, FlagCase{"ES012345.doc", 0}, FlagCase{"x02000.rtf", 0},
                      FlagCase{"ES00999.rtf", 1}, FlagCase{"ES0123.rtf", 0}, FlagCase{"ES01234", 1},
                      FlagCase{"/home/u/works/ES01234.doc", 1}, FlagCase{"/home/u/01234/works.doc", 0},
                      FlagCase{"/home/u/a.b/ES01234", 1}, FlagCase{"/home/u/01234.d/ES9.rtf", 0},
                      FlagCase{"A7 01234.doc", 0}, FlagCase{"ES01234-02345.doc", 1}, FlagCase{"ES.doc", 0}));

// ---- The header

struct HeaderCase {
  const char* name;
  std::vector<std::string> header;  // ANSI, as the document holds it
  std::vector<std::string> lines;   // the header element's lines, OEM
  const char* number;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

// The header the import puts in when the document brings none it can use. It carries a number of
// its own, so these cases also expect 12345 as the section number.
std::vector<std::string> sampleHeader() {
  return {"A-ZEQ12345++", masterLine("MASTER GUIDE SPEC", "This is the", "Section   12345"),
          masterLine("SPECIFICATION TEXTS", "Section", "Page  1"), masterLine("ZEQ EDITION 1", "Title", "1998-12-31")};
}

// Takes the lines by value, so the list the caller passes in is left as it was.
std::vector<std::string> withId(const std::string& id, std::vector<std::string> lines) {
  lines.insert(lines.begin(), id);
  return lines;
}

// The master header as the import gives it back: the "Page" line numbered.
std::vector<std::string> importedMaster(const std::string& number) {
  // The page number is added while "Page" is still at index 1; putting the identification line in
  // front moves it to index 2.
  std::vector<std::string> lines = masterHeader(number);
  lines[1] += "  1";
  return withId("A-ZEQ" + number + "++", lines);
}

class DocImportHeader : public DocImportTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(DocImportHeader, BecomesTheSectionHeader) {
  const HeaderCase& c = GetParam();
  // The one body paragraph is needed for the case without a header: a document with neither header
  // nor text is refused and would give no header element to look at.
  const Result r = build(Doc{c.header, {"Text"}});
  ASSERT_EQ(r.rc, 0);
  ASSERT_GE(r.elems.size(), 2u);
  const Elem& h = r.elems.front();
  EXPECT_EQ(h.code, element_code::kHeader);
  EXPECT_EQ(splitBr(h.text), c.lines);
  EXPECT_EQ(r.sectionNumber, c.number);
  // The top rule under the first line, the bottom rule under the last, none between.
  std::vector<std::string> marks(c.lines.size());
  marks.front() = std::string(72, '_');
  marks.back() = std::string(72, '_');
  EXPECT_EQ(splitBr(h.marks), marks);
  EXPECT_TRUE(notices_.warnings.empty());
}

// In these cases a header counts when one of its lines holds "Section". A line ahead of that one
// is dropped, and an identification line made from the section number goes to the front. In
// LongLineCutAt160 the third column starts at 56, and 15 characters of section text, 80 blanks and
// 30 letters L make 181; of these 160 stay, the last 9 being L.
INSTANTIATE_TEST_SUITE_P(
    Headers, DocImportHeader,
    ::testing::Values(
        HeaderCase{"NoHeaderGivesTheSample", {}, sampleHeader(), "12345"},
        HeaderCase{"OneLineWithoutSectionGivesTheSample", {"SPECIFICATION OF WORKS"}, sampleHeader(), "12345"},
        HeaderCase{"OneIdentificationLineGivesTheSample", {"B-ZEQ77777++"}, sampleHeader(), "12345"},
        HeaderCase{"MasterHeader", masterHeader("54321"), importedMaster("54321"), "54321"},
        HeaderCase{"IdentificationLineReplaced", withId("X-OLD00000++", masterHeader("54321")), importedMaster("54321"),
                   "54321"},
        HeaderCase{"TitleLineWithoutSectionDropped", withId("WORKS OF 2003", masterHeader("54321")),
                   importedMaster("54321"), "54321"},
        // An empty header paragraph does not end the header: the lines behind it are kept.
        HeaderCase{"EmptyLinesBetweenLines",
                   [] {
                     // Step by step, with the three master lines as a, b and c: the first insert
                     // gives a, empty, b, c; the second puts an empty line before c; the third
                     // adds another beside it. Both a single gap and a double one are covered.
                     std::vector<std::string> l = masterHeader("54321");
                     l.insert(l.begin() + 1, "");
                     l.insert(l.begin() + 3, "");
                     l.insert(l.begin() + 3, "");
                     return l;
                   }(),
                   importedMaster("54321"), "54321"},
        HeaderCase{"NumberWithBlanks", masterHeader("01 23 45"), importedMaster("01 23 45"), "01 23 45"},
        HeaderCase{"NumberWithLetterA", masterHeader("A1234"), importedMaster("A1234"), "A1234"},
        HeaderCase{"NumberWithLetterZ", masterHeader("Z0101"), importedMaster("Z0101"), "Z0101"},
        HeaderCase{"LetterOutsideAToGIsNoNumber", masterHeader("H1234"),
                   [] {
                     // Without a valid number the identification line has nothing between "A-ZEQ"
                     // and "++", but the header line itself keeps "Section   H1234" as the
                     // document had it.
                     std::vector<std::string> l = importedMaster("H1234");
                     l.front() = "A-ZEQ++";
                     return l;
                   }(),
                   ""},
        HeaderCase{
            "LongLineCutAt160",
            {masterLine("OWNER GUIDE", "CONCRETE", "Section   12345" + std::string(80, ' ') + std::string(30, 'L'))},
            {"A-ZEQ12345++",
             (masterLine("OWNER GUIDE", "CONCRETE", "Section   12345" + std::string(80, ' ') + std::string(30, 'L')))
                 .substr(0, 160)},
            "12345"},
        HeaderCase{"AtMostEightLines",
                   [] {
                     // Ten lines go in, three from the master and seven extra. The limit counts
                     // lines of the document, so eight remain.
                     std::vector<std::string> l = masterHeader("54321");
                     for (int i = 1; i <= 7; ++i) l.push_back("EXTRA " + std::to_string(i));
                     return l;
                   }(),
                   [] {
                     std::vector<std::string> l = importedMaster("54321");
                     // Three master lines and EXTRA 1 to 5 make the eight that are kept. With the
                     // identification line added by the import the element has nine lines.
                     for (int i = 1; i <= 5; ++i) l.push_back("EXTRA " + std::to_string(i));
                     return l;
                   }(),
                   "54321"},
        HeaderCase{"AnsiCharactersBecomeOem",
                   {masterLine("CAF\xC9 \x93NORD\x94", "B\xE9TON", "Section   12345"), masterLine("X", "", "Page")},
                   {"A-ZEQ12345++", masterLine("CAF\x90 \"NORD\"", "B\x82TON", "Section   12345"),
                    masterLine("X", "", "Page  1")},
                   "12345"}),
    [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

// Text behind the header's last paragraph mark is its last line, not lost.
TEST_F(DocImportTest, TextBehindTheLastHeaderParagraphMarkIsItsLastLine) {
  const std::vector<std::string> master = masterHeader("54321");
  // The master lines can go in without escaping, as they hold no special character and no byte
  // above 0x7F. The group closes straight after the third line, with no \par before the brace.
  const std::string rtf =
      "{\\rtf1\\ansi{\\header \\pard " + master[0] + "\\par " + master[1] + "\\par " + master[2] + "}\\pard Text\\par}";
  const Result r = build(write("doc.rtf", rtf));
  ASSERT_EQ(r.rc, 0);
  ASSERT_FALSE(r.elems.empty());
  EXPECT_EQ(splitBr(r.elems.front().text), importedMaster("54321"));
  EXPECT_EQ(r.sectionNumber, "54321");
}

// ---- The body

struct BodyCase {
  const char* name;
  std::vector<std::string> body;      // ANSI paragraphs
  std::vector<std::string> elements;  // bodySummary, OEM
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class DocImportBody : public DocImportTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(DocImportBody, GivesTheseElements) {
  // A proper master header goes with each case, so the header handling stays the same and
  // differences come from the body paragraphs.
  const Result r = build(Doc{masterHeader("12345"), GetParam().body});
  ASSERT_EQ(r.rc, 0);
  ASSERT_GE(r.elems.size(), 2u);
  EXPECT_EQ(r.elems.front().code, element_code::kHeader);
  EXPECT_EQ(r.elems.back().code, element_code::kTrailer);
  EXPECT_EQ(bodySummary(r.elems), GetParam().elements);
  // A zero byte inside a text would end it early for code that treats it as a C string, so each
  // element is checked, header and trailer included.
  for (const Elem& e : r.elems) EXPECT_FALSE(holdsNul(e.text)) << summary(e);
  EXPECT_TRUE(notices_.warnings.empty());
}

const std::string kPart1 = "PART 1 - GENERAL";
// The French note word with its É, as the document holds it and as the section does.
const std::string kRedacteurAnsi = std::string("R\xC9") + "DACTEUR";
// Written as two literals because a hex escape takes in all hex digits that follow it: D, A and C
// are such digits, and "\x90DAC" would be read as one number too large for a char.
const std::string kRedacteurOem = std::string("R\x90") + "DACTEUR";

// The dashes show the spacing the builder adds: two blank lines before a PART line, three before a
// title, one before text. An item or note right after its title gets none. Titles must follow in
// turn within their part: after PART 2, "2.3" is text and does not move the count, so "2.1" is
// still accepted as the first title. A second ".1" directly after a ".1" goes one level down and
// brings a note with it.
INSTANTIATE_TEST_SUITE_P(
    Paragraphs, DocImportBody,
    ::testing::Values(
        BodyCase{"PartLine", {kPart1}, {"-", "-", "P:PART 1 - GENERAL"}},
        BodyCase{"FrenchPartLine", {"PARTIE 2 - PRODUITS"}, {"-", "-", "P:PARTIE 2 - PRODUITS"}},
        BodyCase{"PartFourIsText", {"PART 4 - OTHER"}, {"-", "T:PART 4 - OTHER"}},
        BodyCase{"TitleBeforeAnyPartIsText", {"1.1 SUMMARY"}, {"-", "T:1.1 SUMMARY"}},
        BodyCase{"TitleAfterItsPart",
                 {kPart1, "1.1 SUMMARY"},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY"}},
        BodyCase{"TitleOfAnotherPartIsText",
                 {kPart1, "2.1 MATERIALS"},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "T:2.1 MATERIALS"}},
        BodyCase{"TitleAfterAGapIsText",
                 {"PART 2 - PRODUCTS", "2.3 FINISHES", "2.1 MATERIALS"},
                 {"-", "-", "P:PART 2 - PRODUCTS", "-", "T:2.3 FINISHES", "-", "-", "-", "H:2.1|MATERIALS"}},
        BodyCase{"NextTitleInTurn",
                 {kPart1, "1.1 SUMMARY", "1.2 REFERENCES"},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "-", "-", "-", "H:1.2|REFERENCES"}},
        BodyCase{"ItemRightAfterItsTitle",
                 {kPart1, "1.1 SUMMARY", ".1 Text"},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "I1:.1|Text"}},
        BodyCase{
            "ItemWithoutTitleGetsABlankLine", {kPart1, ".1 Text"}, {"-", "-", "P:PART 1 - GENERAL", "-", "I1:.1|Text"}},
        BodyCase{
            "ItemsInsideATitleLine",
            {kPart1, "1.1 SUMMARY .1 First item .2 Second"},
            {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "I1:.1|First item", "-", "I1:.2|Second"}},
        BodyCase{"TextAfterAnItem",
                 {kPart1, "1.1 SUMMARY", ".1 Item", "Plain text."},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "I1:.1|Item", "-", "T:Plain text."}},
        BodyCase{"NoteAfterAPartLine",
                 {kPart1, "SPEC NOTE: Check."},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "N:SPEC NOTE: Check."}},
        BodyCase{"TwoTextParagraphsAreOneElement", {"First text", "Second text"}, {"-", "T:First text<br>Second text"}},
        BodyCase{"EmptyParagraphSplitsText", {"First", "", "Second"}, {"-", "T:First", "-", "-", "T:Second"}},
        BodyCase{"EmptyFirstParagraphAddsNoBlank", {"", "Text"}, {"-", "T:Text"}},
        BodyCase{"UncertainLevelGetsANote",
                 {kPart1, "1.1 SUMMARY", ".1 First", ".1 Second"},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "I1:.1|First", "I2:.1|Second",
                  "N:SPEC NOTE: Paragraph level is uncertain"}},
        BodyCase{"NoteAfterAnItem",
                 {kPart1, "1.1 SUMMARY", ".1 First", "SPEC NOTE: Check the list."},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "I1:.1|First", "-",
                  "N:SPEC NOTE: Check the list."}},
        BodyCase{"NoteRightAfterATitle",
                 {kPart1, "1.1 SUMMARY", "SPEC NOTE: Check the list."},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "N:SPEC NOTE: Check the list."}},
        BodyCase{"TextAfterANote",
                 {kPart1, "1.1 SUMMARY", "SPEC NOTE: Check the list.", "Plain text."},
                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "N:SPEC NOTE: Check the list.", "-",
                  "T:Plain text."}},
        BodyCase{"UnaccentedFrenchNote",
                 {"PARTIE 1 - GENERALITES", "1.1 SOMMAIRE", "REDACTEUR: Verifier."},
                 {"-", "-", "P:PARTIE 1 - GENERALITES", "-", "-", "-", "H:1.1|SOMMAIRE", "N:REDACTEUR: Verifier."}},
        BodyCase{"AccentedFrenchNote",
                 {"PARTIE 1 - G\xC9N\xC9RALIT\xC9S", "1.1 SOMMAIRE", ".1 Article", kRedacteurAnsi + ": V\xE9rifier."},
                 {"-", "-", "P:PARTIE 1 - G\x90N\x90RALIT\x90S", "-", "-", "-", "H:1.1|SOMMAIRE", "I1:.1|Article", "-",
                  "N:" + kRedacteurOem + ": V\x82rifier."}}),
    [](const ::testing::TestParamInfo<BodyCase>& i) { return std::string(i.param.name); });

// ANSI characters in a text paragraph, and the OEM bytes the section holds.
struct CharCase {
  // `ansi` is the paragraph as the document holds it and `oem` the bytes expected in both the
  // element and the written section.
  const char* name;
  std::string ansi;
  std::string oem;
};

void PrintTo(const CharCase& c, std::ostream* os) { *os << c.name; }

class DocImportCharacters : public DocImportTest, public ::testing::WithParamInterface<CharCase> {};

TEST_P(DocImportCharacters, BecomeOemBytesAndNeverZero) {
  const Doc d{{}, {GetParam().ansi}};
  const Result r = build(d);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(bodySummary(r.elems), (std::vector<std::string>{"-", "T:" + GetParam().oem}));
  // The same document is imported again through the section path, so the conversion is checked in
  // the written bytes as well as in the element.
  const SectionImport s = section(d);
  ASSERT_EQ(s.rc, 0);
  EXPECT_FALSE(linesHoldNul(s.text));
  EXPECT_NE(s.text.find(GetParam().oem), std::string::npos);
}

// Each replacement is one byte for one byte, so the texts keep their length: the ellipsis \x85
// becomes a single dot and both kinds of dash a plain hyphen. Line widths worked out before or
// after the conversion therefore agree.
INSTANTIATE_TEST_SUITE_P(Characters, DocImportCharacters,
                         ::testing::Values(CharCase{"Tilde", "x~y", "x~y"},
                                           CharCase{"NoBreakSpace", "x\xA0y", "x\xB0y"},
                                           CharCase{"CurlyDoubleQuotes", "say \x93hi\x94", "say \"hi\""},
                                           CharCase{"CurlySingleQuotes", "it\x92s \x91ok\x92", "it's 'ok'"},
                                           CharCase{"EnTilde", "se\xF1or", "se\xA4or"},
                                           CharCase{"Accents", "caf\xE9 \xC9t\xE9", "caf\x82 \x90t\x82"},
                                           CharCase{"DashesAndEllipsis", "one\x96two\x97three\x85", "one-two-three."}),
                         [](const ::testing::TestParamInfo<CharCase>& i) { return std::string(i.param.name); });

// ---- What the written section text holds

TEST_F(DocImportTest, ItemTextStartsAtIndexFiveBehindItsNumber) {
  // Index 5 is counted behind the control byte. ".1" is filled up with three blanks and ".10" with
  // two, while the text behind ".3" already starts at index 7 and is not moved back.
  const SectionImport s = section(Doc{{}, {kPart1, ".1 Text", ".2  Two", ".10 Ten", ".3     Wide"}});
  ASSERT_EQ(s.rc, 0);
  const std::vector<std::string> lines = linesOf(s.text);
  const auto has = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("\x01.1   Text"));
  EXPECT_TRUE(has("\x01.2   Two"));
  EXPECT_TRUE(has("\x01.10  Ten"));
  // Text already at index 5 or beyond is left where it is.
  EXPECT_TRUE(has("\x01.3     Wide"));
}

// `control` is the byte expected at the front of the written line.
struct ShortTextCase {
  std::size_t length;
  char control;
};

void PrintTo(const ShortTextCase& c, std::ostream* os) { *os << c.length << " characters"; }

class DocImportTextColumn : public DocImportTest, public ::testing::WithParamInterface<ShortTextCase> {};

// With 21 blanks in front, 51 characters end exactly at column 72, so 51 is the longest text that
// is set at the item column. One character more would end at 73; such a text stays at the left
// with control 0, in a single line up to 160 characters.
TEST_P(DocImportTextColumn, ShortTextIsSetAtTheItemColumn) {
  const std::string t = wordsOfLength(GetParam().length);
  const Doc d{{}, {t}};
  const Result r = build(d);
  ASSERT_EQ(bodySummary(r.elems), (std::vector<std::string>{"-", "T:" + t}));
  // Placed at column 22 (21 blanks before it) with control 1; else as it stands.
  const std::string placed = GetParam().control == 1 ? std::string(21, ' ') + t : t;
  // Element 0 is the header and 1 the blank line, which leaves the text at index 2.
  EXPECT_EQ(r.elems[2].text, placed);
  // The written line holds no leading blanks: control 1 stands for the 21 that the element's text
  // carries.
  const std::vector<std::string> lines = linesOf(section(d).text);
  // The control byte is added by count and value, because for control 0 a string literal would
  // contribute nothing and the line would be searched for without its first byte.
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(1, GetParam().control) + t), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Lengths, DocImportTextColumn,
                         ::testing::Values(ShortTextCase{1, 1}, ShortTextCase{51, 1}, ShortTextCase{52, 0},
                                           ShortTextCase{160, 0}));

// A note paragraph and the text its note starts with in the section (OEM).
struct NoteCase {
  const char* name;
  std::vector<std::string> after;  // paragraphs after PART 1, its first title and an item
  std::string starts;
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class DocImportNote : public DocImportTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(DocImportNote, IsWrittenAtTheFirstLevelUnderlinedAndWrappedAt51) {
  // The note follows a PART line, a title and an item, so it is placed as a note within a list.
  // For the UncertainLevel case the added paragraph is a second ".1", and the note looked at is
  // the one the import writes itself.
  std::vector<std::string> body = {kPart1, "1.1 SUMMARY", ".1 First"};
  body.insert(body.end(), GetParam().after.begin(), GetParam().after.end());
  const Result r = build(Doc{{}, body});
  ASSERT_EQ(r.rc, 0);
  ASSERT_GE(r.elems.size(), 2u);
  // The last element is the trailer, so the one before it is the note.
  const Elem& note = r.elems[r.elems.size() - 2];
  EXPECT_EQ(note.code, element_code::kNote);
  EXPECT_EQ(note.text.substr(0, GetParam().starts.size()), GetParam().starts);

  const std::vector<std::string> lines = linesOf(section(Doc{{}, body}).text);
  // Looks for the control byte of the first level together with the opening words, so a note
  // written at another level is not found and the test stops at the check below.
  const auto at = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.starts_with("\x01" + GetParam().starts); });
  ASSERT_NE(at, lines.end());
  // Nine columns underlined under the first line, at the first level.
  ASSERT_NE(at + 1, lines.end());
  // The first character is the control byte of the underline line; the nine underscores behind it
  // are its text.
  EXPECT_EQ(*(at + 1), "A_________");
  // The note's further lines, at the same level and as wide as the first.
  std::string joined = at->substr(1);
  EXPECT_LE(joined.size(), 51u);
  // Starts two lines on, to step over the underline line, and stops at a line that has no text
  // behind its control byte or at the end of the section.
  for (auto l = at + 2; l != lines.end() && l->size() > 1; ++l) {
    EXPECT_EQ((*l)[0], '\x01') << *l;
    EXPECT_LE(l->size() - 1, 51u) << *l;
    joined += "<br>" + l->substr(1);
  }
  // Putting "<br>" back between the written lines has to give the element's text exactly, so the
  // section breaks the note in the same places and loses nothing.
  EXPECT_EQ(joined, note.text);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, DocImportNote,
    ::testing::Values(
        NoteCase{"SpecNote", {"SPEC NOTE: Check it."}, "SPEC NOTE: Check it."},
        NoteCase{"Redacteur", {"REDACTEUR: Verifier."}, "REDACTEUR: Verifier."},
        NoteCase{"AccentedRedacteur", {kRedacteurAnsi + ": V\xE9rifier."}, kRedacteurOem + ": V\x82rifier."},
        NoteCase{"LongAccentedRedacteur", {kRedacteurAnsi + ": " + wordsOfLength(150)}, kRedacteurOem + ": the quick"},
        NoteCase{"LongSpecNote", {"SPEC NOTE: " + wordsOfLength(150)}, "SPEC NOTE: the quick"},
        NoteCase{"UncertainLevel", {".1 Second"}, "SPEC NOTE: Paragraph level is uncertain"}),
    [](const ::testing::TestParamInfo<NoteCase>& i) { return std::string(i.param.name); });

// ---- Long paragraphs and long words

struct LongTextCase {
  std::size_t length;
  // The smallest number of 72-column lines that can hold the text: 161 characters need 3, 400 need
  // 6 and 1000 need 14. Breaking at blanks may take more, so the test asks for at least this many.
  std::size_t lines;  // at least
};

void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.length << " characters"; }

class DocImportLongText : public DocImportTest, public ::testing::WithParamInterface<LongTextCase> {};

TEST_P(DocImportLongText, IsWrappedAtColumn72WithNothingLost) {
  const std::string t = wordsOfLength(GetParam().length);
  // The second paragraph shows how the element goes on after a wrapped one, and adds one more line
  // to the count expected below.
  const Doc d{{}, {t, "After."}};
  const Result r = build(d);
  ASSERT_EQ(r.rc, 0);
  const std::vector<std::string> body = bodySummary(r.elems);
  // One blank line and one text element: both paragraphs have to end up in the same element.
  ASSERT_EQ(body.size(), 2u) << ::testing::PrintToString(body);
  const Elem& e = r.elems[2];
  ASSERT_EQ(e.code, element_code::kBodyText);
  std::vector<std::string> lines = splitBr(e.text);
  ASSERT_GE(lines.size(), GetParam().lines + 1);
  // The next text paragraph goes on in the same element, short, so at the item column.
  EXPECT_EQ(lines.back(), std::string(21, ' ') + "After.");
  lines.pop_back();
  std::string joined;
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), 72u) << l;
    EXPECT_FALSE(l.empty());
    // The wrap is expected to use up the blank at each break, so one blank between the lines
    // restores the paragraph.
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, t);
  // Each wrapped line stands as it is (control 0), no longer than a line may be.
  const SectionImport s = section(d);
  // The placed last line was taken off the list above, because in the section it is written with
  // another control byte and without its blanks.
  for (const std::string& l : lines) {
    const std::vector<std::string> written = linesOf(s.text);
    EXPECT_NE(std::find(written.begin(), written.end(), std::string(1, '\0') + l), written.end()) << l;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, DocImportLongText,
                         ::testing::Values(LongTextCase{161, 3}, LongTextCase{400, 6}, LongTextCase{1000, 14}));

TEST_F(DocImportTest, LongWordInATitleIsCutAtTheTitleWidth) {
  // Fifty characters without a blank cannot be broken between words, so the word has to be cut
  // into pieces of at most 19.
  const std::string word(50, 'W');
  const Result r = build(Doc{{}, {kPart1, "1.1 " + word, ".1 Text"}});
  ASSERT_EQ(r.rc, 0);
  const Elem* title = nullptr;
  for (const Elem& e : r.elems)
    if (e.code == element_code::kParagraphTitle) title = &e;
  ASSERT_NE(title, nullptr);
  // The word does not fit beside the number: the number stands alone on the first line.
  std::string all = title->number;
  const std::vector<std::string> lines = splitBr(title->text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t first = lines[i].find_first_not_of(' ');
    // No empty lines: every line holds part of the word.
    ASSERT_NE(first, std::string::npos) << "line " << i;
    EXPECT_LE(lines[i].size(), 19u) << lines[i];
    all += lines[i].substr(first);
  }
  // The pieces are joined with nothing between them, and the blank after the number is not part of
  // either field, hence "1.1" directly followed by the word.
  EXPECT_EQ(all, "1.1" + word);
  // The item after it is kept (the last element before the trailer).
  EXPECT_EQ(summary(r.elems[r.elems.size() - 2]), "I1:.1|Text");
}

// Items down to level 11 with no uncertain level: level n counts .1 to .(12 - n), so
// no item repeats the number of the level above it. The last item of levels 9 to 11 is
// `last`.
std::vector<std::string> itemsDownToLevel11(const std::string& last) {
  std::vector<std::string> body = {kPart1, "1.1 SUMMARY"};
  // Level 1 runs from .1 to .11, level 2 from .1 to .10, and so on to level 11 with its single .1.
  // Each level above the last ends on .2 or higher, so the .1 that follows starts the next level
  // down without doubt. The long items are .3 at level 9, .2 at level 10 and .1 at level 11.
  for (int level = 1; level <= 11; ++level) {
    const int count = 12 - level;
    for (int n = 1; n <= count; ++n)
      body.push_back("." + std::to_string(n) + " " + (level >= 9 && n == count ? last : "Item"));
  }
  return body;
}

TEST_F(DocImportTest, LongWordsInDeepItemsAreCutNotLost) {
  const std::string word(60, 'X');
  const Result r = build(Doc{{}, itemsDownToLevel11(word)});
  ASSERT_EQ(r.rc, 0);
  std::vector<int> longLevels;
  for (const Elem& e : r.elems) {
    // The search for an X is not enough by itself, since the sample header holds "SPECIFICATION
    // TEXTS"; the test of the code limits it to items.
    if (e.code < element_code::kFirstItemLevel || e.text.find('X') == std::string::npos) continue;
    longLevels.push_back(e.code);
    // The number alone on the first line, then the word in pieces.
    std::string all = e.number;
    for (const std::string& l : splitBr(e.text)) {
      const std::size_t first = l.find_first_not_of(' ');
      ASSERT_NE(first, std::string::npos) << "empty line in level " << e.code;
      // Measured without the leading blanks, because deep items are indented and the width that
      // counts is that of the text column.
      EXPECT_LE(l.size() - first, 19u) << l;
      all += l.substr(first);
    }
    EXPECT_EQ(all, "." + std::to_string(12 - e.code) + word) << "level " << e.code;
  }
  // Finding each of the three levels once shows that no long item was dropped or given another
  // level.
  EXPECT_EQ(longLevels, (std::vector<int>{9, 10, 11}));
  // A note here would mean that a level was taken as uncertain and the list no longer has the
  // shape the test is built on.
  for (const Elem& e : r.elems) EXPECT_NE(e.code, element_code::kNote) << e.text;
}

// A paragraph far longer than its width allows in 160 lines.
struct NarrowCase {
  const char* name;
  std::vector<std::string> body;
  int code;               // of the element that holds it
  std::string paragraph;  // its text, number included
};

void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.name; }

// The element's number and lines put back together with single blanks.
std::string numberAndText(const Elem& e) {
  const std::string text = rejoined(e.text);
  return e.number.empty() ? text : e.number + " " + text;
}

class DocImportNarrowWrap : public DocImportTest, public ::testing::WithParamInterface<NarrowCase> {};

TEST_P(DocImportNarrowWrap, KeepsEveryLineWithinItsWidthAndLosesNothing) {
  const NarrowCase& c = GetParam();
  // Several elements can share a code, as the three items at level 9 do, so the longest one is
  // taken. The result points into the list that was passed in; that list has to be a named
  // variable which lives as long as the pointer is used.
  const auto longest = [&c](const std::vector<Elem>& elems) {
    const Elem* found = nullptr;
    for (const Elem& e : elems)
      if (e.code == c.code && (found == nullptr || e.text.size() > found->text.size())) found = &e;
    return found;
  };
  const Result r = build(Doc{{}, c.body});
  ASSERT_EQ(r.rc, 0);
  const Elem* built = longest(r.elems);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(numberAndText(*built), c.paragraph);

  const SectionImport s = section(Doc{{}, c.body});
  ASSERT_EQ(s.rc, 0);
  // One control byte and at most `kLinePairMaxText` bytes of text.
  for (const std::string& l : linesOf(s.text)) EXPECT_LE(l.size(), 1 + kLinePairMaxText);
  DocExportMeta reader(kStandardFormat);
  // The length is passed along because the section holds control bytes of value 0, so its end
  // cannot be found by looking for a zero. `s` stays in scope until the reader's list has been
  // copied.
  reader.setRange(s.text.data(), static_cast<int>(s.text.size()));
  // Success is 1 here, whereas the import reports it as 0.
  ASSERT_EQ(reader.collectElements(0), 1);
  const std::vector<Elem> read = elemsOf(reader.elements);
  const Elem* back = longest(read);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(numberAndText(*back), c.paragraph);
}

// At 19 characters a line this takes at least 211 lines. It still stays below the 4096 bytes a
// paragraph may have, even with "SPEC NOTE: " in front, which makes 4011, so nothing is cut off.
const std::string kLongWords = wordsOfLength(4000);

INSTANTIATE_TEST_SUITE_P(
    Paragraphs, DocImportNarrowWrap,
    ::testing::Values(
        NarrowCase{
            "Title", {kPart1, "1.1 " + kLongWords, ".1 Item"}, element_code::kParagraphTitle, "1.1 " + kLongWords},
        NarrowCase{"ItemAtLevel11", itemsDownToLevel11(kLongWords), 11, ".1 " + kLongWords},
        NarrowCase{"ItemAtLevel9", itemsDownToLevel11(kLongWords), 9, ".3 " + kLongWords},
        NarrowCase{"Note",
                   {kPart1, "1.1 SUMMARY", ".1 Item", "SPEC NOTE: " + kLongWords},
                   element_code::kNote,
                   "SPEC NOTE: " + kLongWords},
        NarrowCase{"Text", {kLongWords}, element_code::kBodyText, kLongWords}),
    [](const ::testing::TestParamInfo<NarrowCase>& i) { return std::string(i.param.name); });

// Too long for the one line a PART line has: the paragraph is text, wrapped, and reads
// back whole (its first line, which begins "PART 1", as the PART line it looks like).
TEST_F(DocImportTest, ALongParagraphThatBeginsLikeAPartLineIsWrappedText) {
  const std::string paragraph = "PART 1 " + wordsOfLength(400);
  const Result r = build(Doc{{}, {paragraph}});
  ASSERT_EQ(r.rc, 0);
  std::vector<std::string> texts;
  for (const Elem& e : r.elems)
    if (e.code == element_code::kPartLine || e.code == element_code::kBodyText) texts.push_back(rejoined(e.text));
  // A single entry is expected: the builder must not split off "PART 1" as a line of its own.
  EXPECT_EQ(texts, std::vector<std::string>{paragraph});

  const SectionImport s = section(Doc{{}, {paragraph}});
  ASSERT_EQ(s.rc, 0);
  for (const std::string& l : linesOf(s.text)) EXPECT_LE(l.size(), 1 + kLinePairMaxText);
  DocExportMeta reader(kStandardFormat);
  reader.setRange(s.text.data(), static_cast<int>(s.text.size()));
  ASSERT_EQ(reader.collectElements(0), 1);
  // Reading may give a PART line and a text element where the builder made one text. Both are
  // joined in list order, so the comparison covers the wording and its order but not the split.
  std::string back;
  for (const Elem& e : elemsOf(reader.elements))
    if (e.code == element_code::kPartLine || e.code == element_code::kBodyText)
      back += (back.empty() ? "" : " ") + rejoined(e.text);
  EXPECT_EQ(back, paragraph);
}

class DocImportBuffer : public DocImportTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(DocImportBuffer, ParagraphOverItWarnsAndTheImportGoesOn) {
  const std::size_t length = GetParam();
  const std::string t = wordsOfLength(length);
  // The empty paragraph keeps the last text out of the long one's element; without it the two
  // would run on as one element, and the text could not be compared by itself.
  const Result r = build(Doc{{}, {kPart1, t, "", "After the long one."}});
  ASSERT_EQ(r.rc, 0);
  // The limit itself still fits: 4096 bytes give no warning, 4097 give one, which names the wanted
  // and the available size.
  if (length > 4096) {
    EXPECT_EQ(notices_.warnings, std::vector<std::string>{"DocImprt::InitInstance: Buffer too short: wanted " +
                                                          std::to_string(length) + " bytes, have 4096 bytes"});
    EXPECT_EQ(notices_.icons, std::vector<NoticeIcon>{NoticeIcon::Warning});
  } else {
    EXPECT_TRUE(notices_.warnings.empty());
  }
  const std::vector<std::string> body = bodySummary(r.elems);
  // Two blank lines, the PART line, a blank line, the long text, two blank lines and the last text
  // make eight. The long text is entry 4 here and so element 5 of the full list.
  ASSERT_EQ(body.size(), 8u) << ::testing::PrintToString(body);
  EXPECT_EQ(std::vector<std::string>(body.begin(), body.begin() + 4),
            (std::vector<std::string>{"-", "-", "P:PART 1 - GENERAL", "-"}));
  // At most the first 4096 bytes, wrapped.
  ASSERT_EQ(r.elems[5].code, element_code::kBodyText);
  // 93 copies of the 44-character phrase fill 4092 bytes and the next four are "the ", so the cut
  // at 4096 leaves a blank at the end, which the wrapped text does not keep. At a length of
  // exactly 4096 that last character is already an x and nothing is taken off.
  std::string kept = t.substr(0, 4096);
  while (kept.back() == ' ') kept.pop_back();
  EXPECT_EQ(rejoined(r.elems[5].text), kept);
  EXPECT_EQ(std::vector<std::string>(body.begin() + 5, body.end()),
            (std::vector<std::string>{"-", "-", "T:After the long one."}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, DocImportBuffer, ::testing::Values(4096u, 4097u, 5000u));

// ---- Broken RTF

struct BrokenCase {
  // None of these documents has a header line with text, so the sample header is expected for
  // each.
  const char* name;
  const char* bytes;
  std::vector<std::string> elements;  // bodySummary
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class DocImportBrokenRtf : public DocImportTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(DocImportBrokenRtf, GivesTheSampleHeaderAndWhatCouldBeRead) {
  const Result r = build(write("broken.rtf", GetParam().bytes));
  ASSERT_EQ(r.rc, 0);
  ASSERT_GE(r.elems.size(), 2u);
  EXPECT_EQ(r.elems.front().code, element_code::kHeader);
  EXPECT_EQ(splitBr(r.elems.front().text), sampleHeader());
  EXPECT_EQ(r.elems.back().code, element_code::kTrailer);
  EXPECT_EQ(bodySummary(r.elems), GetParam().elements);
}

// Text read before the data ends counts as a finished paragraph although its \par and closing
// brace are absent: ".1 Ite" becomes an item. An escape with no hex digits behind it adds no
// character, and the blank before it is dropped too.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocImportBrokenRtf,
    ::testing::Values(BrokenCase{"HeaderOfEmptyLines", "{\\rtf1{\\header \\par\\par\\par}Text\\par}", {"-", "T:Text"}},
                      BrokenCase{"EndsInAHexEscape", "{\\rtf1 Text \\'", {"-", "T:Text"}},
                      BrokenCase{"EndsInsideAnItem",
                                 "{\\rtf1 PART 1 - GENERAL\\par 1.1 SUMMARY\\par .1 Ite",
                                 {"-", "-", "P:PART 1 - GENERAL", "-", "-", "-", "H:1.1|SUMMARY", "I1:.1|Ite"}}),
    [](const ::testing::TestParamInfo<BrokenCase>& i) { return std::string(i.param.name); });

// ---- Our own RTF export read back

// The PART lines, titles and items of a structure list in order, as "P:number|words",
// "H:number|words" and "I:number|words": their words single-spaced over their lines, so
// that a different wrap or indent is no difference. Levels are left out: the export keeps
// them only as paragraph styles, which the import does not read.
std::vector<std::string> numberedElements(const MyMetaList* list) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  for (const DocMeta& e : *list) {
    // Elements that get no tag, such as blank lines, notes and plain text, are left out of the
    // comparison.
    const char* tag = e.code == element_code::kPartLine         ? "P:"
                      : e.code == element_code::kParagraphTitle ? "H:"
                      : e.code >= element_code::kFirstItemLevel ? "I:"
                                                                : nullptr;
    if (tag == nullptr) continue;
    std::string text = e.text;
    // Each pass turns one "<br>" into a blank, which cannot form a new one, so the loop ends. The
    // blank keeps the words on both sides of a break apart.
    for (std::size_t br = text.find("<br>"); br != std::string::npos; br = text.find("<br>")) text.replace(br, 4, " ");
    std::istringstream in(text);
    std::string words;
    // Reading word by word drops indents and repeated blanks: "Section<br>   includes" and
    // "Section includes" both give "Section includes".
    for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
    out.push_back(tag + e.numberText + "|" + words);
  }
  return out;
}

class DocImportOwnExport : public DocImportTest, public ::testing::WithParamInterface<bool> {};

// A section exported as RTF (with Word list numbering, the numbers are the list's and are
// not in the text) and imported again keeps its PART lines, titles and item numbers.
TEST_P(DocImportOwnExport, KeepsItsTitlesAndNumbers) {
  // An unreadable fixture may come back empty; the check below then ends the test before anything
  // is compared.
  const std::string stored = zeq::testing_support::readFixture("sections/rtf_sample.mas");
  ASSERT_FALSE(stored.empty());
  DocExportMeta original(kStandardFormat);
  original.setRange(stored.data(), static_cast<int>(stored.size()));
  ASSERT_EQ(original.collectElements(1), 1);
  const std::vector<std::string> expected = numberedElements(original.elements);
  // The first two entries are compared with fixed values, so the final check rests on a known list
  // and not merely on two lists that happen to agree.
  ASSERT_EQ(expected.front(), "P:1|PART 1 - GENERAL");
  ASSERT_EQ(expected[1], "H:1.1|SUMMARY");

  WordExportOptions options;
  // With the option on, the numbers are not part of the text, so the import has to get them from
  // the list definitions in the RTF; with it off, it finds them as plain text.
  options.listNumbering = GetParam();
  std::vector<std::string> lines;
  ASSERT_TRUE(sectionTextToRtf(stored, false, &options, lines));
  const SectionImport s = importDocumentAsSection(write("exported.rtf", joinRtfLines(lines)), "", services());
  ASSERT_EQ(s.rc, 0) << s.reason;
  EXPECT_EQ(s.sectionNumber, "09910");

  DocExportMeta imported(kStandardFormat);
  imported.setRange(s.text.data(), static_cast<int>(s.text.size()));
  ASSERT_EQ(imported.collectElements(0), 1);
  // Goes through the written section and not the builder's list, so export, import, writing and
  // reading all have to keep the titles and numbers.
  EXPECT_EQ(numberedElements(imported.elements), expected);
}

INSTANTIATE_TEST_SUITE_P(Exports, DocImportOwnExport, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& p) {
  return p.param ? "WithListNumbering" : "WithoutListNumbering";
});

// ---- Documents that hold nothing to import

struct NothingCase {
  // `reason` is compared with what both the builder and the section import report.
  const char* name;
  const char* bytes;
  const char* reason;
};

void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class DocImportNothing : public DocImportTest, public ::testing::WithParamInterface<NothingCase> {};

// Neither a header line nor any text: the section would be the sample header alone.
TEST_P(DocImportNothing, IsRefusedWithTheReason) {
  const std::string path = write("nothing.rtf", GetParam().bytes);
  // The builder is used directly because build() does not hand on the failure reason.
  WordImportMeta builder(std::make_unique<DocImportSession>(services()), path);
  EXPECT_EQ(builder.importDocument(), rc::kReadFailed);
  EXPECT_EQ(builder.failureReason(), GetParam().reason);
  const std::vector<Elem> elems = elemsOf(builder.elements);
  // Even a refused import closes its list with the trailer, but no header is put in.
  ASSERT_EQ(elems.size(), 1u);
  EXPECT_EQ(elems[0].code, element_code::kTrailer);
  // Checked before the second import, which reports to the same log.
  EXPECT_EQ(notices_.warnings, std::vector<std::string>{"ZEQ file '" + path + "' cannot be converted.\r\n"});

  // A format line is passed in to show that a failed import gives back no text at all, not even
  // that line.
  const SectionImport s = importDocumentAsSection(path, "FORMAT LINE\r\n", services());
  EXPECT_EQ(s.rc, rc::kReadFailed);
  EXPECT_EQ(s.reason, GetParam().reason);
  EXPECT_EQ(s.text, "");
}

constexpr const char* kNoText = "the document holds no text that can be imported";

// An empty file has its own reason; the others could be opened but hold nothing to use. A
// paragraph with just \~, the no-break space, counts as empty. Text in a header group that is not
// closed does not count: in the last case the one closing brace ends the \b group and leaves the
// header open, so "Section 12345" is not taken.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocImportNothing,
    ::testing::Values(
        NothingCase{"EmptyFile", "", "the document is empty"}, NothingCase{"EmptyDocument", "{\\rtf1}", kNoText},
        NothingCase{"OnlyEmptyParagraphs", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\par \\~\\par}", kNoText},
        NothingCase{"Unterminated", "{\\rtf1", kNoText},
        NothingCase{"UnterminatedHeader", "{\\rtf1{\\header OWNER Section 12345\\par", kNoText},
        NothingCase{"UnterminatedHeaderGroup", "{\\rtf1{\\header {\\b Section 12345\\par}", kNoText}),
    [](const ::testing::TestParamInfo<NothingCase>& i) { return std::string(i.param.name); });

// ---- Documents that cannot be converted

struct FailCase {
  const char* name;
  const char* file;
  const char* bytes;  // null: no file
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class DocImportFailure : public DocImportTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(DocImportFailure, ReturnsTheReadErrorAndStoresNothing) {
  const FailCase& c = GetParam();
  // With no bytes given the path is formed but no file is written, which makes the missing file
  // case.
  const std::string path = c.bytes ? write(c.file, c.bytes) : scratch_ / c.file;
  // The path has to appear in the message unchanged. The name with %s, %d and %1 shows that it is
  // not treated as part of a format.
  const std::string warning = "ZEQ file '" + path + "' cannot be converted.\r\n";

  const Result r = build(path);
  EXPECT_EQ(r.rc, rc::kReadFailed);
  ASSERT_EQ(r.elems.size(), 1u);
  EXPECT_EQ(r.elems[0].code, element_code::kTrailer);
  EXPECT_EQ(r.sectionNumber, "");
  ASSERT_EQ(notices_.warnings.size(), 1u);
  EXPECT_EQ(notices_.warnings[0], warning);
  EXPECT_EQ(notices_.icons[0], NoticeIcon::Warning);

  // Emptied so that the comparison after the second import sees that import's warning alone.
  // `icons` is not cleared and is not looked at again.
  notices_.warnings.clear();
  const SectionImport s = importDocumentAsSection(path, "FORMAT LINE\r\n", services());
  EXPECT_EQ(s.rc, rc::kReadFailed);
  EXPECT_EQ(s.text, "");
  EXPECT_EQ(notices_.warnings, std::vector<std::string>{warning});
}

// The plain text file holds a proper PART line and title, yet it is refused: it is not RTF, and
// the empty converter folder offers nothing that could read it.
INSTANTIATE_TEST_SUITE_P(Files, DocImportFailure,
                         ::testing::Values(FailCase{"MissingFile", "missing.rtf", nullptr},
                                           FailCase{"PlainText", "notes.txt", "PART 1 - GENERAL\r\n1.1 SUMMARY\r\n"},
                                           FailCase{"PathWithFormatCharacters", "odd %s %d %1.txt", "Text only\r\n"}),
                         [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

// ---- The written text read back

struct RoadCase {
  const char* name;
  Doc doc;
};

void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class DocImportRoundTrip : public DocImportTest, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(DocImportRoundTrip, WrittenTextReadsBackAsTheSameElements) {
  // Both imports read the same file, so a difference can come only from writing the section or
  // reading it back.
  const std::string path = write("doc.rtf", rtfOf(GetParam().doc));
  const Result built = build(path);
  ASSERT_EQ(built.rc, 0);
  const SectionImport s = importDocumentAsSection(path, "", services());
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(s.sectionNumber, built.sectionNumber);

  DocExportMeta reader(kStandardFormat);
  reader.setRange(s.text.data(), static_cast<int>(s.text.size()));
  ASSERT_EQ(reader.collectElements(0), 1);
  const std::vector<Elem> read = elemsOf(reader.elements);
  // These lists serve the failure message alone. What is compared is the sequence of kinds after
  // kindsOf() has evened out blank lines; texts and numbers are not checked here.
  std::vector<std::string> builtKinds;
  std::vector<std::string> readKinds;
  for (const Elem& e : built.elems) builtKinds.push_back(std::to_string(e.kind) + " " + summary(e));
  for (const Elem& e : read) readKinds.push_back(std::to_string(e.kind) + " " + summary(e));
  EXPECT_EQ(kindsOf(read), kindsOf(built.elems)) << ::testing::PrintToString(builtKinds) << "\nread back\n"
                                                 << ::testing::PrintToString(readKinds);
}

// Each level gets a wrapped .1 and a .2 whose 40 characters hold no blank to break at. Ending on
// .2 lets the next .1 open the level below without an uncertain-level note, down to level 10. The
// title is a single word of 45 letters, more than the 19 a title line holds.
std::vector<std::string> deepItems() {
  std::vector<std::string> body = {kPart1, "1.1 " + std::string(45, 'T')};
  for (int level = 1; level <= 10; ++level) {
    body.push_back(".1 " + wordsOfLength(90));
    body.push_back(".2 " + std::string(40, 'Y'));
  }
  return body;
}

// The Text case puts 51 and 52 characters side by side, the last length set at the item column and
// the first that is not. In TextThatLooksLikeStructure the long paragraphs are over 51 characters
// and are written without an indent, so their openings, such as "1.1" or "PART 4", could be
// mistaken for titles or PART lines on reading. Uncertain also covers the note the import adds
// itself, which has to come back as a note.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocImportRoundTrip,
    ::testing::Values(
        RoadCase{"Master",
                 {masterHeader("12345"),
                  {kPart1, "1.1 SUMMARY", ".1 Section includes:", ".1 Concrete formwork.", ".2 Shoring.",
                   "SPEC NOTE: Edit the list to suit the project.", "Text after the note.", "1.2 REFERENCES",
                   ".1 " + wordsOfLength(200), "PART 2 - PRODUCTS", "2.1 MATERIALS", ".1 Plywood.", ".2 Lumber.",
                   "PART 3 - EXECUTION", "3.1 ERECTION", ".1 Erect formwork.", ".2 Strip forms."}}},
        RoadCase{"Text",
                 {{},
                  {"", "A short text.", wordsOfLength(51), wordsOfLength(52), "", wordsOfLength(400), "Another.", "",
                   "", "End."}}},
        RoadCase{"French",
                 {{},
                  {"PARTIE 1 - G\xC9N\xC9RALIT\xC9S", "1.1 SOMMAIRE", ".1 Article un.",
                   kRedacteurAnsi + ": V\xE9rifier la liste.", "Texte apr\xE8s la note.", ".2 Article deux."}}},
        RoadCase{"NoteBesideATitle",
                 {masterHeader("Z0101"),
                  {kPart1, "1.1 SUMMARY", "SPEC NOTE: " + wordsOfLength(120), ".1 Item.", "SPEC NOTE: Short.",
                   kRedacteurAnsi + ": Encore.", "Text after notes."}}},
        RoadCase{"TextThatLooksLikeStructure",
                 {{},
                  {"1.1 TITLE BEFORE ANY PART", "1.1 " + wordsOfLength(70), "PART 4 - " + wordsOfLength(60),
                   "PART 4 - SHORT", kPart1, "2.1 OTHER PART", "2.1 " + wordsOfLength(80), "1.3 GAP", "SPEC NOTE",
                   "PARTIES " + wordsOfLength(60), "PART 1 AGAIN " + wordsOfLength(60)}}},
        RoadCase{"Uncertain", {{}, {kPart1, "1.1 SUMMARY", ".1 First", ".1 Second", ".2 Third", "Text."}}},
        RoadCase{"DeepItemsAndLongWords", {masterHeader("A1234"), deepItems()}},
        RoadCase{"LongWordsDownToLevel11", {{}, itemsDownToLevel11(std::string(60, 'X'))}}),
    [](const ::testing::TestParamInfo<RoadCase>& i) { return std::string(i.param.name); });
}  // namespace
}  // namespace zeq
