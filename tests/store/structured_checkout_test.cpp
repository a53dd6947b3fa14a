// Structured sections read for editing: the record's format line, then the parser's
// line-pair text without its own format record line; and the statistics parse.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/sgml_parser.hpp"
#include "platform/files/whole_file.hpp"
#include "store/section_checkout.hpp"
#include "tests/store/project_files.hpp"

namespace zeq::testing {
namespace {

// The parser's format record line that opens its output.
constexpr std::size_t kParserFormatLine = 48;

// The fixtures folder comes from the build as a macro, so the tests do not depend on the folder
// they are started in.
std::string fixturePath(const std::string& name) {
  return (std::filesystem::path(ZEQ_FIXTURES_DIR) / "sgml" / name).string();
}

std::string fixtureText(const std::string& name) {
  std::string text;
  // A file that cannot be read marks the test as failed but does not stop it, and the caller goes
  // on with whatever text there is.
  EXPECT_EQ(files::readWholeFile(fixturePath(name), text), 0) << name;
  return text;
}

// The long form of the default format line (it carries the font face).
std::string longFormatLineText() {
  FormatLine line;
  CharFormat f = CharFormat::defaults();
  // The same format and flag as in defaultFormatLineText, which keeps only the first 46 bytes and
  // adds CR LF, 48 in all. Here toText decides the length.
  f.flags |= charflag::kSet;
  line.fromCharFormat(f);
  return line.toText();
}

std::vector<std::string> keysOf(const SRSummary& summary) {
  std::vector<std::string> keys;
  // An item without a key gives an empty string instead of being left out, so the list still shows
  // how many items there are.
  for (const auto& item : summary.items) keys.push_back(item->keyText() ? *item->keyText() : "");
  return keys;
}

// A project on disk in the test's folder, with helpers that store the same SGML with or without a
// format line in front and work out the text the store should give for it. Expected texts come
// from running the parser directly, so the tests check what the store does around the parser and
// not the layout itself.
class StructuredCheckout : public ProjectFileTest {
 protected:
  // A fatal assertion cannot be used in a constructor, so a failure here is noted and the test
  // body still runs.
  StructuredCheckout() { EXPECT_EQ(store().createProjectSlot(0, slot, 0, 0, dir / "p.spp", true), 0); }

  // A structured section whose record is a format line and the fixture's SGML.
  SectionHandle addWithFormatLine(const std::string& fixture, const std::string& line = defaultFormatLineText()) {
    SectionHandle h;
    const std::string name = "masters/" + fixture;
    // The name goes in with the text and comes back from the section's text once it is loaded.
    EXPECT_EQ(store().addSectionWithText(slot, description("05 50 00", "T", 0, texttype::kStructured),
                                         line + fixtureText(fixture), h, &name, nullptr),
              0);
    return h;
  }
  // A structured section stored from the .sgm file itself: its record has no format line.
  SectionHandle addFromFile(const std::string& fixture) {
    SectionHandle h;
    const std::string path = fixturePath(fixture);
    // Only a path is given, so the record is filled from the file and starts with the SGML at
    // once.
    EXPECT_EQ(store().addSectionRecord(slot, description("05 50 00", "T", 0, texttype::kStructured), &path, h, nullptr,
                                       nullptr),
              0);
    return h;
  }

  // What the store must hand on: the parser run directly over the stored SGML.
  std::string parsed(const std::string& sgml, int language, int selection = 0) {
    // This is the context's parser, the one the store uses too. Each call replaces the header and
    // statistics of the last parse, so a test that looks at those must mind the order of its
    // calls.
    SGMLParser& parser = ctx.sgmlParser();
    parser.OpenBuffer(sgml);
    ParseSelection sel;
    sel.selection() = selection;
    std::string out;
    std::size_t length = 0;
    EXPECT_EQ(parser.ParseAndCopyText(language, 0, 0, &out, &length, 1, sel), 0);
    EXPECT_EQ(length, out.size());
    return out;
  }
  std::string expectedText(const std::string& formatLine, const std::string& sgml, int language, int selection = 0) {
    const std::string out = parsed(sgml, language, selection);
    // The cut below needs at least 48 bytes, since substr throws when it starts beyond the end of
    // the string.
    EXPECT_GT(out.size(), kParserFormatLine);
    // The parser's own 48 bytes make way for the record's line. With a short line, also 48 bytes,
    // the length stays the same; with the long form the text grows by the difference.
    return formatLine + out.substr(kParserFormatLine);
  }

  // Sections count from 1 and the side table from 0. This is a reference into the store, so it
  // shows the state at the moment it is read, also after a release.
  const SectionTextOut& out(SectionHandle h) { return store().sideTable(h).text[h.section() - 1]; }
  std::string fileText(const std::string& path) {
    auto b = readBytes(path);
    return std::string(b.begin(), b.end());
  }

  int slot = 0;
};

TEST_F(StructuredCheckout, TheTableFixtureLaysOutLongerThanItsSource) {
  // Otherwise the tests below could not see a text cut at the stored length.
  const std::string sgml = fixtureText("section_table.sgm");
  for (int language : {0, 1}) {
    const std::string out = parsed(sgml, language);
    // The format line is taken off first, so that only the layout is measured against the source.
    EXPECT_GT(out.size() - kParserFormatLine, sgml.size()) << language;
    // The first 48 bytes are the parser's own format record line.
    ASSERT_GE(out.size(), kParserFormatLine);
    // The length is given because the string begins with a zero byte, where a plain literal would
    // end.
    EXPECT_EQ(out.substr(0, 2), std::string("\0\x03", 2)) << language;
    EXPECT_EQ(out.substr(46, 2), "\r\n") << language;
  }
  // If both languages gave the same text, the tests below could not tell which one was picked.
  EXPECT_NE(parsed(sgml, 0), parsed(sgml, 1));
}

TEST_F(StructuredCheckout, ReadForEditingIsFormatLineThenTheParserOutput) {
  struct Case {
    const char* fixture;
    int textSwitch;  // styleFlag of the load, editor flag of the check-out
    const char* title;
    std::string line;
  };
  // The last case is only worth having if its line really goes beyond the short length. A fixed
  // skip of 48 bytes would pass all the others.
  ASSERT_GT(longFormatLineText().size(), FormatLine::kShortTextLength);
  const Case cases[] = {
      {"section_table.sgm", 0, "Metal Fabrications", defaultFormatLineText()},
      {"section_table.sgm", 1, "Ouvrages m\x82talliques", defaultFormatLineText()},
      {"section_small.sgm", 0, "Cast-in-Place Concrete", defaultFormatLineText()},
      {"section_small.sgm", 1, "B\x82ton coul\x82 en place", defaultFormatLineText()},
      {"section_table.sgm", 1, "Ouvrages m\x82talliques", longFormatLineText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " text switch " + std::to_string(c.textSwitch) + " format line of " +
                 std::to_string(c.line.size()));
    const std::string sgml = fixtureText(c.fixture);
    const std::string expected = expectedText(c.line, sgml, c.textSwitch);
    // The expected text comes from the parser as well, so the title is looked up to be sure that
    // it is in the language meant.
    EXPECT_NE(expected.find(c.title), std::string::npos);

    SectionHandle h = addWithFormatLine(c.fixture, c.line);
    // Starts at a value the load cannot give, so a count that was never set shows up.
    int skip = -1;
    ASSERT_EQ(store().loadSectionText(h, c.textSwitch, 1, 0, 0, &skip, 0), 0);
    ASSERT_TRUE(out(h).inMemory());
    // The length of the record's own line: 48 for the short form and more for the long one.
    EXPECT_EQ(skip, static_cast<int>(c.line.size()));
    EXPECT_EQ(out(h).text().size(), expected.size());
    EXPECT_EQ(out(h).text(), expected);
    EXPECT_EQ(out(h).name(), std::string("masters/") + c.fixture);
    // The text is given back before the same section is checked out to a file, so both ways start
    // from the stored record.
    ASSERT_EQ(store().releaseSectionText(h), 0);

    std::string path;
    ASSERT_EQ(store().extractSectionToTempFile(h, path, c.textSwitch), 0);
    EXPECT_EQ(fileText(path), expected);
    EXPECT_EQ(store().discardSectionTempFile(h), 0);
  }
}

TEST_F(StructuredCheckout, AnEditorFlagOtherThanOneStillPicksTheSecondLanguage) {
  // The check-out asks only whether an editor flag is given; the load wants exactly 1.
  const std::string sgml = fixtureText("section_table.sgm");
  SectionHandle h = addWithFormatLine("section_table.sgm");
  std::string path;
  ASSERT_EQ(store().extractSectionToTempFile(h, path, 2), 0);
  EXPECT_EQ(fileText(path), expectedText(defaultFormatLineText(), sgml, 1));
  ASSERT_EQ(store().discardSectionTempFile(h), 0);
  ASSERT_EQ(store().loadSectionText(h, 2, 1, 0, 0, nullptr, 0), 0);
  // The value 2 that gave the second language in the file above gives the first one here.
  EXPECT_EQ(out(h).text(), expectedText(defaultFormatLineText(), sgml, 0));
  ASSERT_EQ(store().releaseSectionText(h), 0);
}

TEST_F(StructuredCheckout, ARecordWithoutFormatLineKeepsTheParsersOwnFormatLine) {
  // A master stored from its .sgm file has no format line of its own: the laid-out text
  // must still open with one, or neither the editor nor the header reader can take it.
  const std::string sgml = fixtureText("section_table.sgm");
  SectionHandle h = addFromFile("section_table.sgm");
  int skip = -1;
  ASSERT_EQ(store().loadSectionText(h, 0, 1, 0, 0, &skip, 0), 0);
  // Nothing stands in front of the SGML in this record, so there is nothing to skip, even though
  // the text handed out does begin with a format line.
  EXPECT_EQ(skip, 0);
  // Compared with the parser's whole output, its first 48 bytes included.
  EXPECT_EQ(out(h).text(), parsed(sgml, 0));
  ASSERT_EQ(store().releaseSectionText(h), 0);
}

TEST_F(StructuredCheckout, WithoutConversionTheStoredSgmlComesBackAsStored) {
  const std::string sgml = fixtureText("section_table.sgm");
  const std::string line = defaultFormatLineText();
  struct Case {
    const char* what;
    int convert, stripFormat;
    bool structured;
    std::string expected;
    int skip;
  };
  // The parser runs only for a structured section with convert set, and each row lacks one of the
  // two. The skip is 48 in all rows, stripped or not: it gives the length of the line in the
  // record, not a position in the text handed out.
  const Case cases[] = {
      {"structured, convert 0", 0, 0, true, line + sgml, 48},
      {"structured, convert 0, strip the format line", 0, 1, true, sgml, 48},
      {"line-pair section, convert 1", 1, 0, false, line + sgml, 48},
      {"line-pair section, convert 1, strip", 1, 1, false, sgml, 48},
  };
  for (const Case& c : cases) {
    SectionHandle h = addWithFormatLine("section_table.sgm");
    // The type is changed after the text is stored, so the record's bytes are the same in each row
    // and the type alone makes the difference.
    if (!c.structured) store().getSectionRecord(h)->desc.type = texttype::kLinePair;
    int skip = -1;
    // The style flag asks for the second language, which has no effect as long as nothing is
    // parsed.
    ASSERT_EQ(store().loadSectionText(h, 1, c.convert, 0, c.stripFormat, &skip, 0), 0) << c.what;
    EXPECT_EQ(out(h).text(), c.expected) << c.what;
    EXPECT_EQ(skip, c.skip) << c.what;
    ASSERT_EQ(store().releaseSectionText(h), 0) << c.what;
  }
}

TEST_F(StructuredCheckout, SelectionFlagsPickPublicOrPrivateParagraphs) {
  const std::string sgml = fixtureText("section_table.sgm");
  SectionHandle h = addWithFormatLine("section_table.sgm");
  CharFormat format;
  store().effectiveSectionFormat(format, slot, h);
  // With this bit clear the text is laid out in the first language, the 0 that expectedText is
  // given below. The cast is needed because ~ widens the flag to int.
  format.flags &= static_cast<std::uint8_t>(~charflag::kTextSwitch);
  struct Case {
    const char* what;
    int flags;
    int selection;
    bool privateKept, publicKept;
  };
  // The caller's flags and the parser's selection are different numbers: 0x02 becomes selection 2
  // and keeps the public paragraphs, 0x04 becomes selection 1 and keeps the private ones. With
  // both set, 0x06, the result is that of 0x02.
  const Case cases[] = {
      {"every paragraph", 0, 0, true, true},
      {"public selection (bit 1)", 0x02, 2, false, true},
      {"private selection (bit 2)", 0x04, 1, true, false},
      {"bit 1 wins over bit 2", 0x06, 2, false, true},
  };
  for (const Case& c : cases) {
    std::string text;
    int skip = -1;
    // Reads by the record's place in the file and takes the format from the caller, which is why
    // the language bit was cleared above.
    ASSERT_EQ(store().readSectionText(slot, store().recordFileOffset(h), nullptr, nullptr, text, &format, 1, &skip,
                                      c.flags),
              0)
        << c.what;
    EXPECT_EQ(text, expectedText(defaultFormatLineText(), sgml, 0, c.selection)) << c.what;
    // Two known sentences are looked up as well, because the comparison above would also hold if
    // the parser ignored the selection in both runs.
    EXPECT_EQ(text.find("Kept in house.") != std::string::npos, c.privateKept) << c.what;
    EXPECT_EQ(text.find("Supply steel.") != std::string::npos, c.publicKept) << c.what;
  }
}

TEST_F(StructuredCheckout, RefreshLeavesTheParserDescribingTheSection) {
  struct Case {
    const char* what;
    bool fromFile;
    int styleFlag;
    std::string line;
  };
  const Case cases[] = {
      {"record with a format line", false, 0, defaultFormatLineText()},
      {"record with a format line, French", false, 1, defaultFormatLineText()},
      {"record with a long format line", false, 0, longFormatLineText()},
      {"stored from the .sgm file, no format line", true, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SectionHandle h = c.fromFile ? addFromFile("section_small.sgm") : addWithFormatLine("section_small.sgm", c.line);
    // Another section's results in the parser first: the refresh must replace them.
    parsed(fixtureText("section_table.sgm"), 0);
    // Makes sure that the other section's number really is in the parser, so that the number found
    // after the refresh can only be new.
    ASSERT_EQ(ctx.sgmlParser().header().number, "05 50 00");

    ASSERT_EQ(store().refreshSectionFormat(h, c.styleFlag), 0);
    // The refresh reads the text for itself and does not leave it checked out.
    EXPECT_FALSE(out(h));
    SGMLParser& p = ctx.sgmlParser();
    // The section was added under 05 50 00, so 03 30 00 can only come from the header inside the
    // SGML.
    EXPECT_EQ(p.header().number, "03 30 00");
    EXPECT_EQ(p.header().id, "S033000");
    EXPECT_EQ(p.header().englishTitle, "Cast-in-Place Concrete");
    // Both titles are there whichever language the refresh was asked for.
    EXPECT_EQ(p.header().frenchTitle, "B\x82ton coul\x82 en place");
    const SectionStatistics& st = p.statistics();
    EXPECT_EQ(st.standardRefTotal, 2);
    EXPECT_EQ(st.sectionRefTotal, 2);
    EXPECT_EQ(st.blocks[SectionStatistics::kTotal][SectionStatistics::kParagraphs][SectionStatistics::kNeutral], 4);
    EXPECT_EQ(st.blocks[SectionStatistics::kPart1][SectionStatistics::kSubParagraphs][SectionStatistics::kNeutral], 1);
    EXPECT_EQ(keysOf(p.englishReferences()), std::vector<std::string>{"03 31 00"});
    // The standards are compared for the first language only, while the counts and the section
    // references above must be the same for both flags.
    if (c.styleFlag == 0) {
      EXPECT_EQ(keysOf(p.standardsSummary()), (std::vector<std::string>{"ASTM C 150", "XYZ-42"}));
    }
  }
}

TEST_F(StructuredCheckout, RefreshChecksAndLeavesOtherSectionsAlone) {
  SectionHandle structured = addWithFormatLine("section_small.sgm");
  SectionHandle bare;
  // Added without a file and without a text, so the section has an entry in the table but no
  // record to read.
  ASSERT_EQ(store().addSectionRecord(slot, description("05 60 00", "T", 0, texttype::kStructured), nullptr, bare,
                                     nullptr, nullptr),
            0);
  SectionHandle linePair;
  ASSERT_EQ(store().addSectionWithText(slot, description("05 70 00", "T"), defaultFormatLineText() + "text\r\n",
                                       linePair, nullptr, nullptr),
            0);

  EXPECT_EQ(store().refreshSectionFormat(bare, 0), rc::kNoRecord);
  ASSERT_EQ(store().loadSectionText(structured, 0, 0, 0, 0, nullptr, 0), 0);
  // While the text is out the refresh is refused. The release that follows puts the section back
  // as it was.
  EXPECT_EQ(store().refreshSectionFormat(structured, 0), rc::kTextOut);
  ASSERT_EQ(store().releaseSectionText(structured), 0);

  // A line-pair text is read, not parsed: the parser keeps the last structured section's results.
  parsed(fixtureText("section_table.sgm"), 0);
  // Returns success although nothing is parsed, so a caller cannot take 0 to mean that the parser
  // now describes this section.
  EXPECT_EQ(store().refreshSectionFormat(linePair, 0), 0);
  EXPECT_EQ(ctx.sgmlParser().header().number, "05 50 00");
}

}  // namespace
}  // namespace zeq::testing
