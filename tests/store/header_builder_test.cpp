/*
 * Takes a section header through its stages: item texts are cut to their widths, laid out into
 * lines, and written back into a native text in place of the old header block. The tests set
 * layoutNumber and call resetHeaderGrid, then fill the object through loadHeader, which also finds
 * the old block, or through loadedWith, which sets the items directly. setHdrDataIntoLayout and
 * storeZEQ1Header work on what that step left behind and refuse an object that is not loaded.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/hdr_utils.hpp"
#include "tests/store/header_test_texts.hpp"
#include "tests/support/files.hpp"

namespace zeq {
namespace {

using header_test::line;
using header_test::nativeText;
using header_test::row;
using header_test::rule;
using header_test::threeLineHeader;
using testing_support::readFixture;

// The text lines of a native text from line `first` (0-based), CR LF removed.
std::vector<std::string> textLines(const std::string& text, std::size_t first, std::size_t count) {
  std::vector<std::string> out;
  std::size_t p = 0;
  for (std::size_t n = 0; p < text.size() && out.size() < count; ++n) {
    std::size_t lf = text.find('\n', p);
    // A last line without a line feed runs to the end of the text; p then becomes size + 1, which
    // ends the loop.
    if (lf == std::string::npos) lf = text.size();
    std::string l = text.substr(p, lf - p);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (n >= first) out.push_back(l);
    p = lf + 1;
  }
  return out;
}

// A laid-out line that starts with a blank carries the byte 176 in its place.
std::string marked(std::string s) {
  if (!s.empty() && s[0] == ' ') s[0] = '\xB0';
  return s;
}

// Makes a loaded header straight from item numbers and texts, without parsing and without an old
// block. With a null layout the cases expect the built-in columns of layoutNumber.
HDRUtils loadedWith(int layoutNumber, const HeaderLayout* layout,
                    const std::vector<std::pair<int, std::string>>& items) {
  HDRUtils h;
  h.layoutNumber = layoutNumber;
  h.resetHeaderGrid();
  h.buildHeaderGrid(layout);
  for (const auto& [n, t] : items) h.data.setItemText(n, t);
  h.loaded = 1;
  return h;
}

TEST(HeaderDataItems, TextsAreCutAtTheirWidth) {
  struct Case {
    int item;
    std::string text;
    std::string kept;
    std::uint8_t bit;
  };
  // Each item has its own width and presence bit: item 4 keeps 28 of 30 characters, item 5 keeps
  // 12 of 16. Item 3 shows that a zero byte ends the text early. The bits do not follow the item
  // numbers: item 2 has 0x40.
  const std::vector<Case> cases{
      {4, std::string(30, '4'), std::string(28, '4'), 0x08},
      {1, std::string(130, '1'), std::string(120, '1'), 0x02},
      {2, "Alt", "Alt", 0x40},
      {3, std::string("Ti\0tle", 6), "Ti", 0x04},
      {5, "Page  1234567890", "Page  123456", 0x10},
      {6, std::string(70, '6'), std::string(64, '6'), 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    // A new object for each case, so presence can hold no bit but that of the item just set.
    HeaderData d;
    d.setItemText(c.item, c.text);
    EXPECT_EQ(d.item(c.item), c.kept);
    EXPECT_EQ(d.presence, c.bit);
  }
}

TEST(HeaderLayoutOut, WithoutALoadedHeader) {
  HDRUtils h;
  h.layoutNumber = 1;
  h.resetHeaderGrid();
  EXPECT_EQ(h.setHdrDataIntoLayout(5, 3, 72), rc::kHeaderNotLoaded);
}

TEST(HeaderLayoutOut, TheParsersHeaderIsLaidOutAgainColumnForColumn) {
  // The parser's text of the structured fixture: read, then laid out with the same layout.
  const std::string text = readFixture("sgml/section_small.en.mas");
  HDRUtils h;
  h.layoutNumber = 1;
  h.resetHeaderGrid();
  ASSERT_EQ(h.loadHeader(nullptr, text, formatkind::kOther), 1);
  ASSERT_EQ(h.setHdrDataIntoLayout(5, 3, 72), 0);
  const std::vector<std::string> expected = textLines(text, 3, 3);
  // headerLine gives the line without its leading control byte, so a zero byte is put in front
  // before comparing with the raw text.
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(std::string(1, '\0') + h.headerLine(k), expected[static_cast<std::size_t>(k - 1)]);
}

TEST(HeaderLayoutOut, WrapSeparatorsAndJustification) {
  HeaderLayout narrow;  // layout 1 with a 16-column title item
  narrow.item[1].lastColumn = 42;
  HeaderLayout narrowFamily;  // an 18-column project item: no room for the family lines
  // SPECIFICATION TEXTS takes 19 columns, one more than there are here, so the text is wrapped
  // word by word instead. The final 1 of the edition is lost, because TEXTS ZEQ EDITION 1 is 19
  // wide as well and there is no fourth line.
  narrowFamily.item[0].lastColumn = 18;
  // Byte 0x0E separates title lines in layout 1. When the part before it is too wide, the title
  // wraps as running text and the separator counts as a blank: Concrete Walls X fills the 16
  // columns from 27 to 42 exactly. Right-justified items end at column 72, so the 10 characters of
  // Section 03 start at 63 and the 6 of Page 1 at 67.
  struct Case {
    const char* name;
    int layoutNumber;
    const HeaderLayout* layout;
    std::vector<std::pair<int, std::string>> items;
    std::vector<std::string> lines;
  };
  // clang-format off
  const std::vector<Case> cases{
      {"20-character title in a 16-column item", 1, &narrow, {{3, "Reinforcing Concrete"}},
       {row({{27, "Reinforcing"}}), row({{27, "Concrete"}}), "\xB0"}},
      {"one separator in a 3-line item", 1, nullptr, {{3, "Cast-in-Place\x0E" "Concrete"}},
       {row({{27, "Cast-in-Place"}}), row({{27, "Concrete"}}), "\xB0"}},
      {"the part before the separator too wide", 1, &narrow, {{3, "Cast-in-Place Concrete Walls\x0EX"}},
       {row({{27, "Cast-in-Place"}}), row({{27, "Concrete Walls X"}}), "\xB0"}},
      {"family title on its three lines", 1, nullptr,
       {{1, "MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1"}, {4, "Section 01"}},
       {row({{1, "MASTER GUIDE SPEC"}, {57, "Section 01"}}), "SPECIFICATION TEXTS", "ZEQ EDITION 1"}},
      {"French family title on its three lines", 1, nullptr, {{1, "DEVIS DIRECTEUR TEXTES DE CHANTIER PLW ED. 1"}},
       {"DEVIS DIRECTEUR", "TEXTES DE CHANTIER", "PLW ED. 1"}},
      {"family title in a narrow item wraps as text", 1, &narrowFamily,
       {{1, "MASTER GUIDE SPEC SPECIFICATION TEXTS ZEQ EDITION 1"}},
       {"MASTER GUIDE SPEC", "SPECIFICATION", "TEXTS ZEQ EDITION"}},
      {"project title followed by the alternative title", 1, nullptr, {{1, "Riverside"}, {2, "Clinic"}},
       {"Riverside Clinic", "\xB0", "\xB0"}},
      {"justification 3 and a leading blank", 2, nullptr, {{4, "Section 03"}, {3, "Concrete"}, {5, "Page 1"}},
       {"\xB0" + row({{63, "Section 03"}}).substr(1), "\xB0" + row({{65, "Concrete"}}).substr(1),
        "\xB0" + row({{67, "Page 1"}}).substr(1)}},
      {"layout 2: the rest of item 1 goes to item 6 before the alternative title", 2, nullptr,
       {{1, "Riverside Clinic Phase Two"}, {2, "Block B"}},
       {"\xB0", "Riverside Clinic", "Phase Two Block B"}},
      {"layout 2: the title's separators are blanks", 2, nullptr, {{3, "Cast\x0EIn"}},
       {"\xB0", "\xB0" + row({{66, "Cast In"}}).substr(1), "\xB0"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HDRUtils h = loadedWith(c.layoutNumber, c.layout, c.items);
    ASSERT_EQ(h.setHdrDataIntoLayout(h.itemCount(), 3, 72), 0);
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(h.headerLine(k), marked(c.lines[static_cast<std::size_t>(k - 1)])) << "line " << k;
  }
}

// The outcome of one store call: its return code and the output text, which after a failure still
// holds what it had before.
struct Stored {
  int rc;
  std::string text;
};

// Calls storeZEQ1Header with known values in both outputs. Success must set the length to the size
// of the new text; failure must leave the text as it was and set the length to 0 instead of
// keeping the 99.
Stored store(HDRUtils& h, const std::string& text, const HeaderLayout& layout) {
  std::string out = "untouched";
  std::size_t length = 99;
  const int rc = h.storeZEQ1Header(&out, &length, text, layout);
  if (rc == 0)
    EXPECT_EQ(length, out.size());
  else {
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(length, 0u);
  }
  return {rc, out};
}

// Stretches item 2 to columns 27 to 143 and puts items 3 to 5 at 145 to 160, so the rows use all
// 160 columns.
HeaderLayout wideLayout() {
  HeaderLayout l;
  l.columns = 160;
  l.item[1].lastColumn = 143;
  for (int i = 2; i < 5; ++i) {
    l.item[static_cast<std::size_t>(i)].firstColumn = 145;
    l.item[static_cast<std::size_t>(i)].lastColumn = 160;
  }
  return l;
}

TEST(HeaderStore, ReplacesExactlyTheOldHeaderBlock) {
  // The body must come through byte for byte. It holds lines that are easy to mishandle: one of
  // 200 bytes, one of asterisks with the control byte @ that the short rules below also carry, and
  // a last one with no line feed.
  const std::string body = line('\0', "") + line('\x01', std::string(200, 'b')) + line('\x01', "SPEC NOTE") +
                           line('@', "*****") + std::string("\x01last line without line feed");
  const std::string shortRules = header_test::formatLine() + line('\0', "A-ZEQ033000++") + line('@', "") +
                                 line('\0', threeLineHeader()[0]) + line('\0', threeLineHeader()[1]) +
                                 line('\0', threeLineHeader()[2]) + line('@', "") + body;
  // An attribute-like line with a control byte without bit 0x40 under the first line.
  const std::string oddMarks = header_test::formatLine() + line('\0', "A-ZEQ033000++") + rule(72) +
                               line('\0', threeLineHeader()[0]) + line('\x90', std::string(10, '_')) +
                               line('\0', threeLineHeader()[1]) + line('\0', threeLineHeader()[2]) + rule(72) + body;
  const std::string prefix = header_test::formatLine() + line('\0', "A-ZEQ033000++");
  HeaderLayout standard;
  HeaderLayout wider;
  wider.columns = 100;
  struct Case {
    const char* name;
    std::string text;
    HeaderLayout layout;
    std::vector<std::string> header;  // the expected block
  };
  const std::string wideTitle =
      row({{1, "MASTER GUIDE SPEC"}, {27, "Cast-in-Place Concrete"}, {145, "Section 03 30 00"}});
  const std::vector<Case> cases{
      {"both rules: old control bytes, new underscores",
       nativeText(threeLineHeader(), body),
       wider,
       {rule(100), line('\0', threeLineHeader()[0]), line('\0', threeLineHeader()[1]), line('\0', threeLineHeader()[2]),
        rule(100)}},
      {"a wide layout over short rules",
       shortRules,
       wideLayout(),
       {rule(160), line('\0', wideTitle), line('\0', row({{1, "SPECIFICATION TEXTS"}, {145, "Page  1"}})),
        line('\0', row({{1, "ZEQ EDITION 1"}, {145, "2005-05-17"}})), rule(160)}},
      {"an attribute line is kept under its line",
       oddMarks,
       standard,
       {rule(72), line('\0', threeLineHeader()[0]), line('\x90', std::string(10, '_')),
        line('\0', threeLineHeader()[1]), line('\0', threeLineHeader()[2]), rule(72)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HDRUtils h;
    h.layoutNumber = 1;
    h.resetHeaderGrid();
    // Loading records the block that the store call then replaces, so both must be given the same
    // text.
    ASSERT_EQ(h.loadHeader(nullptr, c.text, formatkind::kNative), 1);
    const Stored s = store(h, c.text, c.layout);
    ASSERT_EQ(s.rc, 0);
    std::string expected = prefix;
    for (const auto& l : c.header) expected += l;
    expected += body;
    EXPECT_EQ(s.text, expected);
  }
}

TEST(HeaderStore, Failures) {
  const std::string text = nativeText(threeLineHeader(), line('\x01', "BODY"));
  HeaderLayout layout;
  {
    HDRUtils h;
    h.layoutNumber = 1;
    h.resetHeaderGrid();
    ASSERT_EQ(h.loadHeader(nullptr, text, formatkind::kNative), 1);
    std::size_t length = 0;
    std::string out;
    EXPECT_EQ(h.storeZEQ1Header(nullptr, &length, text, layout), rc::kHeaderNoOutput);
    EXPECT_EQ(h.storeZEQ1Header(&out, nullptr, text, layout), rc::kHeaderNoOutput);
    // A text whose lines before the header block have no line feed within 163 bytes.
    const std::string longFirst = std::string(1, '\0') + std::string(300, 'x') + text.substr(text.size() - 40);
    // The first line has 301 bytes with its control byte, so the store gives up before it reaches
    // the block.
    EXPECT_EQ(store(h, longFirst, layout).rc, rc::kHeaderLeadingLine);
    // A text shorter than the recorded block.
    EXPECT_EQ(store(h, text.substr(0, h.blockEnd - 1), layout).rc, rc::kHeaderBlockLine);
  }
  HDRUtils notLoaded;
  notLoaded.layoutNumber = 1;
  notLoaded.resetHeaderGrid();
  EXPECT_EQ(store(notLoaded, text, layout).rc, rc::kHeaderNotLoaded);
}

TEST(HeaderStore, AHeaderWithoutAnOldBlockGoesBehindTheFormatLine) {
  HeaderLayout layout;
  // With no block recorded the header is inserted after the first line. No rules are drawn around
  // it, and the two empty header lines are still written, each as byte 176.
  HDRUtils h = loadedWith(1, &layout, {{3, "Title"}, {4, "Section 01"}});
  const std::string text = header_test::formatLine() + line('\x01', "BODY");
  const Stored s = store(h, text, layout);
  ASSERT_EQ(s.rc, 0);
  EXPECT_EQ(s.text, header_test::formatLine() + line('\0', marked(row({{27, "Title"}, {57, "Section 01"}}))) +
                        line('\0', "\xB0") + line('\0', "\xB0") + line('\x01', "BODY"));
}

TEST(ScanText, CutAndQuotedTokens) {
  HDRUtils h;
  // The scan buffer keeps 255 characters; the other 45 of the 300 are dropped.
  EXPECT_EQ(std::string(h.setScanText(std::string(300, 'q'))), std::string(255, 'q'));
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  // Each pair of quotes gives one token, and blanks between pairs are passed over. Without an
  // opening quote the whole text is one token; without a closing one the token runs to the end.
  const std::vector<Case> cases{
      {"\"alpha\" \"beta\" \"gamma\"", {"alpha", "beta", "gamma"}},
      {"plain words, no quotes", {"plain words, no quotes"}},
      {"\"open only", {"open only"}},
      {"\"one\"", {"one"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const char* position = h.setScanText(c.text);
    std::vector<std::string> got;
    std::string token;
    // nextQuotedToken moves position forward and sets it to null after the last token. The limit
    // of 10 ends the loop if that null does not come.
    while (position && got.size() < 10) {
      h.nextQuotedToken(token, position);
      got.push_back(token);
    }
    EXPECT_EQ(got, c.tokens);
    EXPECT_EQ(position, nullptr);
  }
}

}  // namespace
}  // namespace zeq
