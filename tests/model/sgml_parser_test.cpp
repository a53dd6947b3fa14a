// The structured master parser: tag and entity lookup, the token stream it hands the
// element tree, section selection, the approval calendar, the header-only parse over
// buffers and files, and the gates of the parse entries.

#include "model/sgml_parser.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "model/model_trace.hpp"
#include "model/tag_names.hpp"
#include "platform/files/file.hpp"
#include "platform/trace/trace.hpp"
#include "tests/support/files.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testing_support::readFile;

// The folder has no trailing slash, so each use appends its own; the entity file test relies on
// this when it expects the input folder to be this path plus a slash.
const std::string kFixtures = std::string(ZEQ_FIXTURES_DIR) + "/sgml";

// A section in one line of markup: number, id, English and French titles, approval date
// (none when empty).
std::string sectionText(const std::string& id, const std::string& number, const std::string& eng, const std::string& fr,
                        const std::string& date, int level = 25) {
  // Level 25 gives the plain sect tag; other levels are numbered from the level less 23, so 26
  // gives sectl3.
  const std::string tag = level == 25 ? "sect" : "sectl" + std::to_string(level - 23);
  std::string s = "<" + tag + " id=\"" + id + "\"><header><no>" + number + "</no><title><eng>" + eng + "</eng>";
  // With no French title the whole element is left out, so the parser meets a missing fr and not
  // an empty one. The approval date below is treated the same way.
  if (!fr.empty()) s += "<fr>" + fr + "</fr>";
  s += "</title></header><sectcon>";
  if (!date.empty()) s += "<aprvldt>" + date + "</aprvldt>";
  // The line break is part of the returned string. Sections can therefore be joined as they are,
  // and the size of one string is the byte offset at which the next section's start tag begins.
  s += "<general><para>Text.</para></general></sectcon></" + tag + ">\n";
  return s;
}

// The tokens of the open input as the element tree sees them: "S38" or "E38", with the
// text store's text when it is not empty.
Lines tokensOf(SGMLParser& p) {
  Lines out;
  bool start = false;
  int id = 0;
  // A token is delivered while the return value is 1; any other value ends the loop, be it the end
  // of input or an error.
  while (p.nextTag(start, id) == 1) {
    std::string line = (start ? "S" : "E") + std::to_string(id);
    if (!p.textStore().text.empty()) line += " '" + p.textStore().text + "'";
    out.push_back(line);
    // The text store keeps growing until it is cleared. Without this call the text of one token
    // would show up again in the line of the next.
    p.clearPendingText();
    // Guards against a parser that never reaches its end: after 1001 tokens the test fails with a
    // message instead of filling memory.
    if (out.size() > 1000) {
      ADD_FAILURE() << "the token stream does not end";
      break;
    }
  }
  return out;
}

// Does by hand what a parse entry does before it reads: names the buffer, resets the parse state,
// then opens the tokenizer on it. A fatal assertion here leaves only this helper, not the calling
// test, so the caller would still run on.
void openForTokens(SGMLParser& p, std::string_view text) {
  p.OpenBuffer(text);
  p.resetParse();
  ASSERT_EQ(p.tokenizer().openBufferInput(), 1);
}

// Writes each event as one line, kind and tag id first, then the name or text, then the value
// after an equals sign. A start tag with an attribute reads "1 25 ID=S1" and an end tag reads "2
// 25", since absent optionals add nothing.
class RecordingEventSink final : public ExportEventSink {
 public:
  Lines events;
  int event(int kind, int tagId, std::optional<std::string_view> nameOrText,
            std::optional<std::string_view> value) override {
    std::string e = std::to_string(kind) + " " + std::to_string(tagId);
    if (nameOrText) e += " " + std::string(*nameOrText);
    if (value) e += "=" + std::string(*value);
    events.push_back(e);
    // The return value is the same for each event, so the tests do not exercise a sink that
    // answers otherwise.
    return 1;
  }
};

// ---- Tag names ----

TEST(SgmlParserTags, LookupUpperCasesPadsAndMatchesWholeCellsOnly) {
  struct Case {
    const char* name;
    int id;
    bool empty;
    bool warned;
  };
  const Case cases[] = {
      {"para", 38, false, false},
      {"PaRa", 38, false, false},
      {"NU", 74, false, false},  // nu comes before the upper-case NU of the table
      {"FR", 56, false, false},  // likewise fr before FR
      {"ORGNAME", 12, false, false},
      {"standrefs", 51, false, false},  // the first 8 characters count
      {"colspec", 67, false, false},
      {"zzz", 0, false, true},
      // Tails and heads of neighbouring cells ("disclaimcopyrt  ", "overviewnewsltr ")
      // that a search over the joined table would find.
      {"mcopyrt", 0, false, true},
      {"wnewsltr", 0, false, true},
      {"", 0, false, true},
  };
  // The capture is created anew for each case, so the one warning counted below must come from
  // this very lookup.
  for (const Case& c : cases) {
    trace::Capture capture;
    // Starts as true, so that the check for false also proves that the lookup writes the flag,
    // even for names it does not find.
    bool empty = true;
    EXPECT_EQ(lookupTagId(c.name, empty), c.id) << c.name;
    // Of the names in this table only colspec, id 67, is an empty element, so it is left out of
    // the check.
    if (c.id != 67) {
      EXPECT_FALSE(empty) << c.name;
    }
    if (c.warned) {
      ASSERT_EQ(capture.lines().size(), 1u) << c.name;
      // The warning quotes the name as the caller wrote it, neither upper-cased nor padded. For
      // the empty name the quotes stand side by side.
      EXPECT_EQ(capture.lines()[0], std::string("model: WARNING: Tag '") + c.name + "' not found in the tag array.");
    } else {
      EXPECT_TRUE(capture.lines().empty()) << c.name;
    }
  }
}

TEST(SgmlParserTags, TheEmptyFlagComesFromTheEmptyElementList) {
  // The mixed spellings show that the list is matched without regard to case. The flag starts as
  // false here, the opposite of the loop below, so that neither result can be a leftover.
  for (const char* name : {"colspec", "COLSPEC", "spanspec", "graphic", "loc", "LoR", "effdt", "!DOCTYPE"}) {
    bool empty = false;
    lookupTagId(name, empty);
    EXPECT_TRUE(empty) << name;
  }
  // The name colspecx begins with an empty element's name but must not count as one: the whole
  // name is compared, not a prefix. The capture takes in whatever warning a name outside the table
  // raises.
  for (const char* name : {"para", "tgroup", "sect", "colspecx"}) {
    trace::Capture capture;
    bool empty = true;
    lookupTagId(name, empty);
    EXPECT_FALSE(empty) << name;
  }
}

TEST(SgmlParserTags, EveryNameOfTheTableIsFoundWrittenInAnyCase) {
  const auto upper = [](std::string_view text) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  };
  // Builds the expected ids from the table itself, so a new cell is covered without changing this
  // test. Blank cells are skipped because they hold no name to look up.
  for (int id = 0; id < kTagNameCount; ++id) {
    std::string name(tagNameCell(id));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) continue;
    // The first cell equal to the name once both are upper-cased.
    int expected = -1;
    // The loop stops at the first match. A name that stands in the table twice in different case,
    // such as nu and NU, is therefore expected to give the earlier id for both cells.
    for (int other = 0; other < kTagNameCount && expected < 0; ++other)
      if (upper(tagNameCell(other)) == upper(tagNameCell(id))) expected = other;
    std::string lower = name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string mixed = lower;
    // Upper-cases the characters at even positions, counted from zero: para becomes PaRa.
    for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = upper(mixed.substr(i, 1))[0];
    for (const std::string& written : {name, lower, upper(name), mixed}) {
      trace::Capture capture;
      bool empty = false;
      EXPECT_EQ(lookupTagId(written, empty), expected) << written;
      EXPECT_TRUE(capture.lines().empty()) << written;
    }
  }
}

// ---- Character entities ----

TEST(SgmlParserEntities, ReferencesBecomeCodePage437Bytes) {
  struct Case {
    const char* in;
    std::string out;
    Lines trace;
  };
  // The literal with F1 is split in two because a hex escape takes in all hex digits that follow,
  // and the 3 would be read as part of it. The other escapes are followed by letters that are not
  // hex digits.
  const Case cases[] = {
      {"&pound;", "#", {}},
      {"&divide;", "/", {}},
      {"&eacute;t&eacute;", "\x82t\x82", {}},
      {"&Eacute;", "\x90", {}},
      {"1&plus;2 &plusmn;3",
       "1+2 \xF1" "3",
       {}},
      {"&ecircum;", "\x88", {}},  // seven characters: the first six are looked up
      {"&sect; 4", "\x15 4", {}},
      {"&amp  ;", "&", {}},  // blanks after the name pad its cell as the table's are padded
      {"&a mp;", "?", {"model: WARNING: System data entity '&a mp;' not defined."}},
      {"&zzz;", "?", {"model: WARNING: System data entity '&zzz;' not defined."}},
      {"&EACUTE;", "?", {"model: WARNING: System data entity '&EACUTE;' not defined."}},
      {"a & b;", "a & b;", {}},
      {"&a.b;", "&a.b;", {}},
      {"AT&T; x", "AT&T; x", {}},          // one character is no name
      {"&abcdefghi;", "&abcdefghi;", {}},  // nor are nine
      {"AT&T", "AT&T", {}},
      {"x &lt;y&gt;",
       "x <y>",
       {"model: NOTE: Found angle bracket entity '<' may be incorrect.",
        "model: NOTE: Found angle bracket entity '>' may be incorrect."}},
      {"&nbsp;x", "\xB6\xB0x", {}},
      {"a&nbsp;", "a\xB0", {}},
  };
  for (const Case& c : cases) {
    // A new parser for each case keeps one translation from influencing the next.
    SGMLParser p;
    trace::Capture capture;
    std::string target;
    // The target starts empty, so the return value can be compared with its full length: the input
    // for "\x82t\x82" gives 3, counting bytes of output and not characters of the reference.
    const int n = p.translateEntities(c.in, target);
    EXPECT_EQ(target, c.out) << c.in;
    EXPECT_EQ(n, static_cast<int>(c.out.size())) << c.in;
    EXPECT_EQ(capture.lines(), c.trace) << c.in;
  }
}

TEST(SgmlParserEntities, AHardSpaceIsPaddedOnlyAtTheStartOfTheStore) {
  SGMLParser p;
  // The target already holds a character, so the hard space is not at the start and gets the
  // single byte B0 without B6 in front.
  std::string target = "a";
  p.translateEntities("&nbsp;", target);
  EXPECT_EQ(target, "a\xB0");

  // The same rule seen through the token stream. The store was cleared after the start tag, so the
  // hard space comes first and is padded, while the text after it is appended as usual.
  openForTokens(p, "<para>&nbsp;x&amp;y</para>");
  EXPECT_EQ(tokensOf(p), (Lines{"S38", "E38 '\xB6\xB0x&y'"}));
}

// ---- The token stream ----

TEST(SgmlParserTokens, AnEmptyElementEndsOnceAndDropsOnlyItsExactEndTag) {
  struct Case {
    const char* in;
    Lines tokens;
  };
  // An empty element's start tag leaves an end tag owed, which the next call delivers before the
  // input goes on. An explicit end tag directly after it is swallowed if spelt exactly like the
  // start tag, so the stream holds one E67; in any other spelling it comes through as a second
  // E67. A comment in between does not count as separation.
  const Case cases[] = {
      {"<tgroup><colspec></tgroup>", {"S69", "S67", "E67", "E69"}},
      {"<tgroup><colspec></colspec><tbody></tbody></tgroup>", {"S69", "S67", "E67", "S70", "E70", "E69"}},
      {"<tgroup><COLSPEC></COLSPEC></tgroup>", {"S69", "S67", "E67", "E69"}},
      {"<tgroup><ColSpec></ColSpec></tgroup>", {"S69", "S67", "E67", "E69"}},
      // Spelt otherwise than the start tag: an end tag of its own.
      {"<tgroup><colspec></COLSPEC></tgroup>", {"S69", "S67", "E67", "E67", "E69"}},
      {"<tgroup><colspec></ColSpec></tgroup>", {"S69", "S67", "E67", "E67", "E69"}},
      {"<tgroup><COLSPEC></colspec></tgroup>", {"S69", "S67", "E67", "E67", "E69"}},
      {"<tgroup><colspec><!-- c --></colspec></tgroup>", {"S69", "S67", "E67", "E69"}},
      {"<tgroup><colspec><colspec></colspec></tgroup>", {"S69", "S67", "E67", "S67", "E67", "E69"}},
      // Only right after the owed end: a later explicit end tag is a token.
      {"<p><colspec><sup></sup></colspec></p>", {"S64", "S67", "E67", "S57", "E57", "E67", "E64"}},
  };
  for (const Case& c : cases) {
    // The owed end tag is state of the parser, so each case gets its own.
    SGMLParser p;
    openForTokens(p, c.in);
    EXPECT_EQ(tokensOf(p), c.tokens) << c.in;
  }
}

TEST(SgmlParserTokens, APushedBackTokenComesAgainWithItsTextAndAttributes) {
  SGMLParser p;
  openForTokens(p, "<para>one <sup PRIVPUB=\"public\" id=x>2</sup></para>");
  bool start = false;
  int id = 0;
  ASSERT_EQ(p.nextTag(start, id), 1);
  // Clears what came before the first token, so the store then collects only "one " ahead of the
  // sup tag.
  p.clearPendingText();
  ASSERT_EQ(p.nextTag(start, id), 1);
  EXPECT_TRUE(start);
  EXPECT_EQ(id, 57);
  // The pairs hold references into the string pool, not the strings, which is why names and values
  // are fetched through it. The case of attribute names is kept, and a value without quotes is
  // accepted.
  ASSERT_EQ(p.textStore().pairs.size(), 2u);
  EXPECT_EQ(p.stringPool().name(p.textStore().pairs[0].name), "PRIVPUB");
  EXPECT_EQ(p.stringPool().value(p.textStore().pairs[0].value), "public");
  EXPECT_EQ(p.stringPool().name(p.textStore().pairs[1].name), "id");
  EXPECT_EQ(p.stringPool().value(p.textStore().pairs[1].value), "x");

  // After the push-back, clearing is held off until the token has been read again. Otherwise the
  // second reader would get the tag without the text and attributes that belong to it.
  p.ungetTag();
  p.clearPendingText();  // kept while the token is pushed back
  EXPECT_EQ(p.textStore().text, "one ");
  // Fresh variables, so the values checked can only come from the repeated call.
  bool again = false;
  int againId = 0;
  ASSERT_EQ(p.nextTag(again, againId), 1);
  EXPECT_TRUE(again);
  EXPECT_EQ(againId, 57);
  EXPECT_EQ(p.textStore().pairs.size(), 2u);
  // With the token read again the push-back is over, and the same clearing call now empties the
  // store.
  p.clearPendingText();
  EXPECT_TRUE(p.textStore().text.empty());
  EXPECT_EQ(tokensOf(p), (Lines{"E57 '2'", "E38"}));
}

TEST(SgmlParserTokens, UnknownNamesGetIdZeroAndTheParseGoesOn) {
  SGMLParser p;
  openForTokens(p, "<para><blink>x</blink></para>");
  trace::Capture capture;
  // Both tags of the unknown element stay in the stream under id 0, with their text, so start and
  // end still pair up. Each of the two is looked up for itself, hence two identical warnings.
  EXPECT_EQ(tokensOf(p), (Lines{"S38", "S0", "E0 'x'", "E38"}));
  EXPECT_EQ(capture.lines(), (Lines{"model: WARNING: Tag 'blink' not found in the tag array.",
                                    "model: WARNING: Tag 'blink' not found in the tag array."}));
}

TEST(SgmlParserTokens, TheChartRecordsTagsOnlyWhileItIsOn) {
  SGMLParser p;
  openForTokens(p, "<para><sup></sup><colspec></para><para></para>");
  // The chart is switched on only after the input is open, as opening includes a reset of the
  // parse.
  p.tagChart().chartInit();
  tokensOf(p);
  const TagChart& chart = p.tagChart();
  // The first tag seen gets record 7, so the records before it are in use from the start. Three
  // different names fill 7 to 9; the second para raises the count of record 7 instead of adding a
  // record.
  ASSERT_EQ(chart.lastRecord(), 9);
  EXPECT_EQ(chart.record(7).name, "para");
  EXPECT_EQ(chart.record(7).count, 2);
  EXPECT_EQ(chart.record(8).name, "sup");
  EXPECT_EQ(chart.record(9).name, "colspec");  // closed by its owed end tag
  for (int i = 0; i <= chart.lastRecord(); ++i) EXPECT_EQ(chart.record(i).error, 0) << i;
  // All elements have been closed, so the current position is back at the root.
  EXPECT_EQ(chart.currentRecord(), 0);

  // Every parse entry switches it off.
  p.OpenBuffer("<para></para>");
  // A buffer without any section still parses with the code for success.
  EXPECT_EQ(p.ParseBufferHeader(), 0);
  EXPECT_FALSE(p.tagChart().on());
}

// ---- Section selection ----

TEST(SgmlParserSelection, RangesCompareWithoutBlanksAndWithLettersMapped) {
  SGMLParser p;
  EXPECT_EQ(p.isSectionSelected("01 23 45"), 0);  // no slot in use
  // Kind 1 is a range with both ends included; kind 0, used in the next test, matches a single
  // number given as the low value.
  ASSERT_EQ(p.addSectionRange(1, "000000", "999999"), 0);
  struct Case {
    const char* number;
    int selected;
  };
  const Case cases[] = {
      {"012345", 1}, {"01 23 45", 1}, {" 0 1 2 3 4 5 ", 1}, {"A12345", 1},  // as 512345
      {"E99999", 1}, {"G00000", 1},   {"F12345", 0},        {"H12345", 0}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(p.isSectionSelected(c.number), c.selected) << c.number;
}

TEST(SgmlParserSelection, ExactSlotsAndLaterSlots) {
  SGMLParser p;
  ASSERT_EQ(p.addSectionRange(0, "012345", ""), 0);
  // The ranges are tried one after another, so a number that fails the exact slot can still be
  // accepted by this one.
  ASSERT_EQ(p.addSectionRange(1, "510000", "519999"), 0);
  EXPECT_EQ(p.isSectionSelected("01 23 45"), 1);
  EXPECT_EQ(p.isSectionSelected("012346"), 0);
  EXPECT_EQ(p.isSectionSelected("A00001"), 1);  // the second slot
  EXPECT_EQ(p.isSectionSelected("B00001"), 0);  // 520001
  // Two slots are already taken, so the loop starts at 2 and fills exactly the rest. The next
  // addition is refused with -1 and leaves the count as it was.
  for (int i = 2; i < SGMLParser::kRangeSlots; ++i) ASSERT_EQ(p.addSectionRange(0, "1", ""), 0);
  EXPECT_EQ(p.addSectionRange(0, "2", ""), -1);
  EXPECT_EQ(p.sectionRangeCount(), SGMLParser::kRangeSlots);
  p.resetParse();
  EXPECT_EQ(p.sectionRangeCount(), 0);
  // The reset blanks the slots as well as the count, so no old limits remain in them.
  EXPECT_EQ(p.sectionRanges()[0].low, "       ");
}

TEST(SgmlParserSelection, TheStoresParseGivesTextOnlyToSectionsInItsRange) {
  struct Case {
    const char* number;
    bool text;
  };
  const Case cases[] = {
      {"012345", true},  {"01 23 45", true}, {"A12345", true}, {"G00000", true},
      {"F12345", false}, {"H12345", false},  {"X1", false},    {"", false},
  };
  // One parser serves all cases. That the count below is 1 each time shows that the ranges do not
  // pile up from parse to parse.
  SGMLParser p;
  for (const Case& c : cases) {
    // An id not beginning with S gives no number of its own.
    const std::string text = sectionText("X1", c.number, "Concrete", "", "");
    p.OpenBuffer(text);
    std::string out;
    // A value that cannot be mistaken for a result: it must be overwritten even when no text is
    // copied and the length is 0.
    std::size_t length = 99;
    ParseSelection selection;
    ASSERT_EQ(p.ParseAndCopyText(0, 0, 0, &out, &length, text.size(), selection), 0) << c.number;
    // The test adds no range itself. The entry sets up this one, which spans all six-digit
    // numbers, so a number is refused only if it cannot be read as such.
    ASSERT_EQ(p.sectionRangeCount(), 1);
    EXPECT_EQ(p.sectionRanges()[0].kind, 1);
    EXPECT_EQ(p.sectionRanges()[0].low, "000000");
    EXPECT_EQ(p.sectionRanges()[0].high, "999999");
    EXPECT_EQ(length, out.size()) << c.number;
    EXPECT_EQ(!out.empty(), c.text) << "'" << c.number << "'";
    EXPECT_EQ(out.find("Text.") != std::string::npos, c.text) << "'" << c.number << "'";
    // The statistics are gathered whether or not the section gets text.
    EXPECT_EQ(p.statistics().blocks[1][0][2], 1) << c.number;
  }

  // Without an output buffer (mode 0) no section content is selected at all.
  const std::string unselected = sectionText("S1", "012345", "Concrete", "", "");
  p.OpenBuffer(unselected);
  std::size_t length = 99;
  ParseSelection selection;
  // The size of 11 is not zero, so the call is not stopped by the gate for empty sizes. The loop
  // above left one range behind, and the count of zero shows that it has been removed and not
  // replaced.
  ASSERT_EQ(p.ParseAndCopyText(0, 0, 0, nullptr, &length, 11, selection), 0);
  EXPECT_EQ(p.sectionRangeCount(), 0);
  EXPECT_EQ(p.isSectionSelected("012345"), 0);
}

// ---- Approval calendar ----

TEST(SgmlParserApproval, TheCalendarGivesQuarterEnds) {
  // The current column is the return value. In this table it is 1 for the approvals from
  // 2006-07-14 on and 0 for 2006-06-30 and all earlier ones. Not every date moves forward:
  // 2003-01-20 goes back to the end of 2002, and 2003-06-01 stays as it is.
  struct Case {
    const char* date;
    const char* result;
    int current;
  };
  // clang-format off
  const Case cases[] = {
      {"2005-05-17", "2005-06-30", 0}, {"2003-06-01", "2003-06-01", 0}, {"2006-10-02", "2006-12-31", 1},
      {"2006-01-01", "2006-03-31", 0}, {"2006-06-30", "2006-06-30", 0}, {"2006-07-14", "2006-09-30", 1},
      {"2005-03-31", "2005-03-31", 0}, {"2005-07-01", "2005-09-30", 0}, {"2005-10-09", "2005-12-31", 0},
      {"2004-02-29", "2004-03-31", 0}, {"2004-04-01", "2004-06-30", 0}, {"2004-09-30", "2004-09-30", 0},
      {"2004-12-24", "2004-12-31", 0}, {"2003-11-02", "2003-12-31", 0}, {"2003-01-20", "2002-12-31", 0},
      {"2002-11-30", "2002-12-31", 0}, {"2002-01-05", "2001-12-31", 0}, {"2000-11-11", "2000-12-31", 0},
      {"2001-01-31", "2000-12-31", 0}, {"2000-10-31", "2000-10-31", 0}, {"2003-10-31", "2003-10-31", 0},
      {"2007-03-01", "2007-03-01", 1}, {"", "", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    trace::Capture capture;
    // The old content shows that the result is always written; for an empty date it must end up
    // empty.
    std::string result = "old";
    // An index of -1 asks for the date only, so nothing may be traced.
    EXPECT_EQ(SGMLParser::approvalText(result, c.date, -1), c.current) << c.date;
    EXPECT_EQ(result, c.result) << c.date;
    EXPECT_TRUE(capture.lines().empty()) << c.date;
  }
}

TEST(SgmlParserApproval, AnIndexTracesTheCalendarLineAtItsColumn) {
  trace::Capture capture;
  std::string result;
  // The column is four times the index plus two. Index 0 starts at column 2, and the two blanks
  // that belong to this calendar line make four blanks in front of the year.
  SGMLParser::approvalText(result, "2005-05-17", 0);
  SGMLParser::approvalText(result, "2006-02-01", 2);
  SGMLParser::approvalText(result, "1999-12-01", 1);
  EXPECT_EQ(capture.lines(),
            (Lines{"model:     2005-02: approved on 2005-05-17", "model:           2006-01: approved on 2006-02-01",
                   "model:                 outdated on 1999-12-01"}));
  // The line is bounded by the trace line: cut with a note, or not placed at all.
  SGMLParser::approvalText(result, "2005-05-17", 55);
  SGMLParser::approvalText(result, "2005-05-17", 100000);
  ASSERT_EQ(capture.lines().size(), 6u);
  // Index 55 gives column 222. Only 17 characters of the calendar line fit after it, since 222 and
  // 17 make the limit of 239 named in the note that follows.
  EXPECT_EQ(capture.lines()[3], "model: " + std::string(222, ' ') + "  2005-02: approv");
  EXPECT_EQ(capture.lines()[4], "model: SGMLParser::approvalText: line cut to 239 characters.");
  // Searching backwards from position 0 tests for a prefix, which leaves the rest of the message
  // free. Index 100000 gives column 400002, so no line is written and only the note appears.
  EXPECT_EQ(capture.lines()[5].rfind("model: SGMLParser::approvalText: column 400002 lies past the line", 0), 0u);
}

TEST(SgmlParserTitleList, LinesMarkTheThirdQuarterOf2006) {
  // The blanks inside the number are dropped. The mark takes four characters, and the unmarked
  // line has four blanks in its place, so the dates stay in one column.
  EXPECT_EQ(formatTitleListLine("01 23 45", "2006-08-01", "Title"), "012345  NEW:2006-08-01  Title\n");
  EXPECT_EQ(formatTitleListLine("012345", "2006-10-01", "T"), "012345      2006-10-01  T\n");
}

// ---- Header-only parse ----

TEST(SgmlParserHeader, ASectionFillsTheHeaderWithTheQuarterEndOfItsApproval) {
  SGMLParser p;
  // The comment and the logo element show that a section need not come first in the input. The odd
  // blanks test the clean-up: the number is trimmed at both ends but keeps its inner blanks, and
  // the double blank in the title becomes one.
  const std::string text =
      "<!-- a master -->\n<logo>x</logo>" +
      sectionText("S033000", "  03 30 00  ", "Cast-in-Place  Concrete", "B&eacute;ton", "2005-05-17");
  p.OpenBuffer(text);
  ASSERT_EQ(p.ParseBufferHeader(), 0);
  EXPECT_EQ(p.header().number, "03 30 00");
  EXPECT_EQ(p.header().id, "S033000");
  EXPECT_EQ(p.header().englishTitle, "Cast-in-Place Concrete");
  EXPECT_EQ(p.header().frenchTitle, "B\x82ton");
  EXPECT_EQ(p.header().date, "2005-06-30");
}

TEST(SgmlParserHeader, TheDateComesOnlyFromTheFirst640Characters) {
  SGMLParser p;
  // With the date, then without it right after: no date is left over.
  const std::string dated = sectionText("S011000", "01 10 00", "General", "", "2006-10-02");
  p.OpenBuffer(dated);
  ASSERT_EQ(p.ParseBufferHeader(), 0);
  EXPECT_EQ(p.header().date, "2006-12-31");
  const std::string undated = sectionText("S051200", "05 12 00", "Steel", "Acier", "");
  // The same parser is used again on purpose: only a header that held a date before can reveal one
  // that was not cleared.
  p.OpenBuffer(undated);
  ASSERT_EQ(p.ParseBufferHeader(), 0);
  EXPECT_EQ(p.header().number, "05 12 00");
  EXPECT_EQ(p.header().id, "S051200");
  EXPECT_EQ(p.header().englishTitle, "Steel");
  EXPECT_EQ(p.header().date, "");

  // An approval date past the first 640 characters is not looked at.
  const std::string filler = "<logo>" + std::string(640, 'x') + "</logo>\n";
  // The filler alone is longer than 640 characters, so the whole section lies past the limit. The
  // number is still found because the limit applies to the search for the date, not to the parse.
  const std::string late = filler + sectionText("S051200", "05 12 00", "Steel", "", "2005-05-17");
  p.OpenBuffer(late);
  ASSERT_EQ(p.ParseBufferHeader(), 0);
  EXPECT_EQ(p.header().number, "05 12 00");
  EXPECT_EQ(p.header().date, "");
}

TEST(SgmlParserHeader, NumbersOfElevenCharactersAreKeptAndLongerOnesCut) {
  SGMLParser p;
  const std::string eleven = sectionText("S1", "01 23 45.21", "A", "", "");
  p.OpenBuffer(eleven);
  ASSERT_EQ(p.ParseBufferHeader(), 0);
  EXPECT_EQ(p.header().number, "01 23 45.21");
  const std::string longer = sectionText("S123456789012345", "01 23 45.2199999", "A", "", "");
  p.OpenBuffer(longer);
  trace::Capture capture;
  ASSERT_EQ(p.ParseBufferHeader(), 0);
  // The limits differ by field: the sixteen characters of this number are cut to fourteen, and the
  // sixteen of the id to eleven. The cut is traced, not silent.
  EXPECT_EQ(p.header().number, "01 23 45.21999");
  EXPECT_EQ(p.header().id, "S1234567890");
  EXPECT_FALSE(capture.lines().empty());
}

TEST(SgmlParserHeader, ASectionInsideAnotherElementLeavesTheHeaderCleared) {
  SGMLParser p;
  // The section is the same kind as in the first header test; only the element around it differs.
  // The parse succeeds, so callers cannot tell from the return value that no header was found.
  const std::string inside = "<zeq>" + sectionText("S033000", "03 30 00", "Concrete", "", "2005-05-17") + "</zeq>";
  p.OpenBuffer(inside);
  ASSERT_EQ(p.ParseBufferHeader(), 0);
  EXPECT_EQ(p.header().number, "");
  EXPECT_EQ(p.header().id, "");
  EXPECT_EQ(p.header().englishTitle, "");
  EXPECT_EQ(p.header().date, "");

  // The master file with its sections in entity files.
  p.OpenFile(kFixtures + "/master.sgm");
  ASSERT_EQ(p.ParseFileHeader(0), 0);
  EXPECT_EQ(p.header().number, "");
  // The folder is taken from the path of the opened file and keeps its closing slash.
  EXPECT_EQ(p.inputFolder(), kFixtures + "/");
}

TEST(SgmlParserHeader, AFileIsReadFromItsStartOffsetModulo65536) {
  SGMLParser p;
  const std::string path = kFixtures + "/parser/two_sections.sgm";
  p.OpenFile(path);
  ASSERT_EQ(p.ParseFileHeader(0), 0);
  EXPECT_EQ(p.header().number, "01 10 00");
  EXPECT_EQ(p.header().englishTitle, "General Instructions");
  EXPECT_EQ(p.header().date, "2006-12-31");

  const std::size_t second = readFile(path).find("<sect id=\"S051200\"");
  ASSERT_NE(second, std::string::npos);
  // Adding 65536 must lead to the same section, because only the remainder of the offset is used.
  // The search result is a byte position in the file, as the offset is.
  for (std::int64_t offset : {static_cast<std::int64_t>(second), static_cast<std::int64_t>(second) + 65536}) {
    p.OpenFile(path);
    ASSERT_EQ(p.ParseFileHeader(offset), 0);
    EXPECT_EQ(p.header().number, "05 12 00") << offset;
    EXPECT_EQ(p.header().id, "S051200") << offset;
    EXPECT_EQ(p.header().frenchTitle, "Acier de charpente") << offset;
  }
}

TEST(SgmlParserHeader, TheDateIsTheOneOfTheSectionReadFromTheOffset) {
  const fs::path path = fs::path(testing::TempDir()) / "zeq-three-sections.sgm";
  const std::string first = sectionText("S011000", "01 10 00", "General", "", "2006-10-02");
  const std::string second = sectionText("S051200", "05 12 00", "Steel", "", "2005-05-17");
  const std::string third = sectionText("S061000", "06 10 00", "Carpentry", "", "");
  // Binary mode keeps line breaks as they are, so string sizes equal file offsets. The stream is a
  // temporary and is closed at the end of this statement, before the parser opens the file.
  std::ofstream(path, std::ios::binary) << first << second << third;
  struct Case {
    std::int64_t offset;
    const char* number;
    const char* date;
  };
  // The third section has no date of its own and must give an empty one, not that of a section
  // before the offset or of the previous case.
  const Case cases[] = {
      {0, "01 10 00", "2006-12-31"},
      {static_cast<std::int64_t>(first.size()), "05 12 00", "2005-06-30"},
      {static_cast<std::int64_t>(first.size() + second.size()), "06 10 00", ""},
  };
  SGMLParser p;
  for (const Case& c : cases) {
    p.OpenFile(path.string());
    ASSERT_EQ(p.ParseFileHeader(c.offset), 0) << c.offset;
    EXPECT_EQ(p.header().number, c.number) << c.offset;
    EXPECT_EQ(p.header().date, c.date) << c.offset;
  }
  fs::remove(path);
}

TEST(SgmlParserHeader, ASectionFileFromDisk) {
  SGMLParser p;
  p.OpenFile(kFixtures + "/parser/section.sgm");
  ASSERT_EQ(p.ParseFileHeader(0), 0);
  EXPECT_EQ(p.header().number, "03 30 00");
  EXPECT_EQ(p.header().id, "S033000");
  EXPECT_EQ(p.header().englishTitle, "Cast-in-Place Concrete");
  EXPECT_EQ(p.header().frenchTitle, "B\x82ton coul\x82 en place");
  EXPECT_EQ(p.header().date, "2005-06-30");
}

// ---- Gates of the entry points ----

TEST(SgmlParserGates, EntriesInTheWrongModeDoNothing) {
  // Nothing has been opened yet, so both entries refuse.
  SGMLParser p;
  EXPECT_EQ(p.ParseFileHeader(0), kParserWrongMode);
  EXPECT_EQ(p.ParseBufferHeader(), kParserWrongMode);

  const std::string section = sectionText("S1", "01", "A", "", "");
  p.OpenBuffer(section);
  // A marker that shows the refused call returns before it clears the header.
  p.header().number = "kept";
  EXPECT_EQ(p.ParseFileHeader(0), kParserWrongMode);
  EXPECT_EQ(p.header().number, "kept");

  p.OpenFile(kFixtures + "/parser/section.sgm");
  // Set again after the change to a file, so the final check depends only on the refused calls
  // below.
  p.header().number = "kept";
  EXPECT_EQ(p.ParseBufferHeader(), kParserWrongMode);
  std::string out = "x";
  std::size_t length = 5;
  ParseSelection selection;
  EXPECT_EQ(p.ParseAndCopyText(0, 0, 0, &out, &length, 10, selection), kParserWrongMode);
  EXPECT_EQ(p.ParseAndSearchForText(0, 0, selection), kParserWrongMode);
  EXPECT_EQ(p.header().number, "kept");
  EXPECT_EQ(out, "x");
  // The length is the one output that a refused call does touch: it is set to zero, while the
  // string keeps its content.
  EXPECT_EQ(length, 0u);
}

TEST(SgmlParserGates, ModeZeroWithSizeZeroDoesNothing) {
  SGMLParser p;
  const std::string section = sectionText("S1", "01", "A", "", "");
  p.OpenBuffer(section);
  // A range that a parse reset would remove, so its survival below proves that none took place.
  // The selection word set further down serves the same end: it must not reach the parser.
  ASSERT_EQ(p.addSectionRange(0, "99", ""), 0);
  std::string out = "kept";
  std::size_t length = 5;
  ParseSelection selection;
  selection.words[0] = 2;
  EXPECT_EQ(p.ParseAndCopyText(0, 0, 0, &out, &length, 0, selection), 0);
  EXPECT_EQ(out, "kept");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(p.header().number, "");
  EXPECT_EQ(p.sectionRangeCount(), 1);  // no parse reset either
  EXPECT_EQ(p.selection().words[0], 0);
}

TEST(SgmlParserGates, AnUnreadableFileGivesItsCode) {
  SGMLParser p;
  p.OpenFile(kFixtures + "/parser/missing.sgm");
  EXPECT_EQ(p.ParseFileHeader(0), files::kNoSuchFile);
  // The path is a folder that exists, so the failure differs from that of a missing file and has
  // its own code.
  p.OpenFile(kFixtures + "/parser");
  EXPECT_EQ(p.ParseFileHeader(0), files::kOpenFailed);
}

// ---- Full parse ----

TEST(SgmlParserDocument, TheStoresParseCopiesTheSelectionAndFillsTheHeader) {
  SGMLParser p;
  const std::string text = sectionText("S033000", "03 30 00", "Concrete", "", "2005-05-17");
  p.OpenBuffer(text);
  std::string out;
  std::size_t length = 99;
  ParseSelection selection;
  // The words set are spread over the array and include a negative one, so a copy that stops early
  // or changes the sign would be noticed. The caller's own words must stay unchanged.
  selection.words[0] = 1;
  selection.words[1] = 77;
  selection.words[3] = 4;
  selection.words[30] = -3;
  ASSERT_EQ(p.ParseAndCopyText(0, 0, 0, &out, &length, text.size(), selection), 0);
  EXPECT_EQ(p.selection().words, selection.words);
  EXPECT_EQ(selection.words[1], 77);
  EXPECT_EQ(selection.words[3], 4);
  EXPECT_EQ(length, out.size());
  EXPECT_EQ(p.header().number, "03 30 00");
  EXPECT_EQ(p.header().id, "S033000");
  // The caller's string is no longer the sink's once the call is over.
  EXPECT_EQ(p.sinkOutput().buffer(), nullptr);
}

TEST(SgmlParserDocument, SectionsEndWithAnEndEventForTheExportSink) {
  SGMLParser p;
  const std::string two =
      sectionText("S1", "01 10 00", "One", "", "") + sectionText("S2", "01 20 00", "Two", "", "", 26);
  // parseDocument is called directly, so the reset and the opening of the input that an entry
  // would do are done here.
  p.OpenBuffer(two);
  p.resetParse();
  ASSERT_EQ(p.tokenizer().openBufferInput(), 1);
  PrintExport sink;
  RecordingEventSink events;
  ASSERT_EQ(p.parseDocument(0, false, 0, sink, &events), 0);
  ASSERT_FALSE(events.events.empty());
  EXPECT_EQ(events.events.front(), "1 25 ID=S1");
  int ends = 0;
  // Both sections end with tag id 25 in the event, although the second was opened by the sectl3
  // tag.
  for (const std::string& e : events.events) ends += e == "2 25" ? 1 : 0;
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(events.events.back(), "2 25");
  EXPECT_EQ(p.header().number, "01 20 00");  // the last section's

  // Any other sink gets no events.
  const std::string one = sectionText("S1", "01 10 00", "One", "", "");
  p.OpenBuffer(one);
  p.resetParse();
  ASSERT_EQ(p.tokenizer().openBufferInput(), 1);
  PrintNULL null;
  RecordingEventSink none;
  // The event sink is passed in just as before; the kind of print sink alone decides that it stays
  // silent.
  p.parseDocument(0, false, 0, null, &none);
  EXPECT_TRUE(none.events.empty());
}

TEST(SgmlParserDocument, TheFirstStartTagResetsTheHeldBrace) {
  // A line that ends in a set-apart run, not the last: the brace is held open.
  const auto holdBrace = [](SinkOutput& output, std::string& text) {
    // The second number of a cell is its attribute. The change from 0x70 to 0x20 ends the
    // set-apart run, and the false below says that more lines follow.
    std::vector<TextAtr> cells = {{'a', 0x70}, {'b', 0x70}, {'c', 0x20}};
    output.setBuffer(&text);
    output.writeLinePair(cells, false);
    // Detaches the string again, so that the output keeps no pointer to it once the helper is
    // done.
    output.setBuffer(nullptr);
  };
  SGMLParser p;
  std::string scratch;
  holdBrace(p.sinkOutput(), scratch);
  ASSERT_TRUE(p.sinkOutput().braceHeld());
  p.OpenBuffer("just text, no tag");
  std::string out;
  ParseSelection selection;
  // The length pointer may be null. With no start tag in the text the brace stays held through the
  // whole parse, so neither opening nor ending a parse resets it.
  ASSERT_EQ(p.ParseAndCopyText(0, 0, 0, &out, nullptr, 17, selection), 0);
  EXPECT_TRUE(p.sinkOutput().braceHeld());

  p.OpenBuffer("text <zeq></zeq>");
  // The only relevant difference from the parse before is the tag, which is enough to release the
  // brace.
  ASSERT_EQ(p.ParseAndCopyText(0, 0, 0, &out, nullptr, 16, selection), 0);
  EXPECT_FALSE(p.sinkOutput().braceHeld());
}

}  // namespace
}  // namespace zeq
