// Compiling a section's cited sections and standards into the cross-index records, the
// section's report block and the report lines; and that no kept record lists a citation
// whose element list is gone.

#include "text/reference_compilation.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/strings/string_bundle.hpp"
#include "model/sgml_parser.hpp"
#include "store/project_store.hpp"
#include "tests/store/header_test_texts.hpp"
#include "tests/store/store_fixture.hpp"
#include "tests/support/scratch.hpp"
#include "text/element_kind.hpp"

namespace zeq {
namespace {

using header_test::line;
using header_test::row;

// Takes the title before the number, the reverse of how a header reads aloud. The number is passed
// with its word, as in "Section 03 30 00", while the compiled list later reports it as plain "03
// 30 00".
std::string sectionText(std::string_view title, std::string_view number, std::string_view body) {
  return header_test::layoutOneSection(title, number, body);
}
std::string item(std::string_view text) { return header_test::levelOneItem(text); }
std::string part(int n, std::string_view title) { return header_test::partLines(n, title); }

// A section's whole text, header and all.
struct WholeText {
  // Wrapping the string gives it a type of its own, so Compiled can tell a finished text from a
  // body that still needs a header. With two plain strings the constructors would have the same
  // signature.
  std::string text;
};

// The element list of a text and a compilation over it, kept alive together.
struct Compiled {
  explicit Compiled(const std::string& body, bool withStandards = true)
      : Compiled(WholeText{sectionText("Concrete", "Section 03 30 00", body)}, withStandards) {}
  explicit Compiled(WholeText whole, bool withStandards = true) : text(std::move(whole.text)) {
    // The builder gets a raw pointer into the member text, so the argument has to be moved into
    // the member before this call. From here on the member must be neither changed nor moved.
    builder.setRange(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(builder.collectElements(0), 1);
    // Both lists are made owners before the run, so the records the compilation puts into them are
    // deleted with the lists. The compilation itself is not told to own them here.
    references.ownsElements = true;
    standards.ownsElements = true;
    // A null second list is how a caller asks for references only; the compilation then builds no
    // standards map at all.
    compiled = std::make_unique<CompileMetaDataReferences>(builder.elements, &references,
                                                           withStandards ? &standards : nullptr);
    EXPECT_TRUE(compiled->runWithList(0, 1));
  }
  // Counts the elements that were recognised as items. Tests check it first because a text that
  // failed to split into items would also give no citations, and a case that expects none would
  // then pass for the wrong reason.
  int items() const {
    int n = 0;
    for (const DocMeta& e : *builder.elements) n += e.kind == element_kind::kItem ? 1 : 0;
    return n;
  }

  // The order of these members matters. They are destroyed from last to first, so the compilation
  // goes while the lists and the elements still exist, and the text outlives the builder that
  // points into it.
  std::string text;
  DocExportMeta builder;
  CListRefIDElement references;
  CListStdNoElement standards;
  std::unique_ptr<CompileMetaDataReferences> compiled;
};

// An expected reference record. inPart1 is 1 or 0 and describes the first citation only; count
// covers the later ones too.
struct Ref {
  std::string key;
  std::int64_t count;
  int inPart1;
  std::string title;
};
// Has no title, since a compiled standard is expected to have an empty one in every case.
struct Std {
  std::string key;
  std::int64_t count;
  int inPart1;
};

TEST(CompileReferences, CitationsBecomeRecords) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<Ref> references;
    std::vector<Std> standards = {};
  };
  // Kept as a separate string because a hex escape takes in all hex digits that follow: "\xB033"
  // would be read as one oversized character. For the same reason "\x82" and "dures" are separate
  // literals below, 'd' being a hex digit.
  const std::string hb = "\xB0";
  // clang-format off
  const Case cases[] = {
      {"two citations of one number: one record, the first citation's title",
       part(1, "GENERAL") + item("See [Section 01 33 00 - Submittals] and [Section 01 33 00 - Other]."),
       {{"01 33 00", 2, 1, "Submittals"}}},
      {"a bare number is dropped, the same in brackets is kept",
       part(1, "GENERAL") + item("See 01 33 00 and see [01 45 00]."), {{"01 45 00", 1, 1, ""}}},
      {"the word \"section\" keeps a plain citation", part(1, "GENERAL") + item("Refer to Section 01 11 00."),
       {{"01 11 00", 1, 1, "."}}},
      {"a bracket closed after the number drops it, with a dash or without",
       part(1, "GENERAL") + item("[Section 01 11 00] - Summary") + item("[Section 01 12 00] x"), {}},
      {"hard spaces of the number become blanks in the key",
       part(1, "GENERAL") + item("Section 01" + hb + "33" + hb + "00 - Submittals"),
       {{"01 33 00", 1, 1, "Submittals"}}},
      {"keys in order of first citation, five-digit and lettered",
       part(1, "GENERAL") + item("[02200] and [A1234]"),
       {{"02200", 1, 1, ""}, {"A1234", 1, 1, ""}}},
      {"an OEM title is kept in ANSI", part(1, "GENERAL") + item("[Section 01 33 00 - Proc\x82" "dures]"),
       {{"01 33 00", 1, 1, "Proc\xE9" "dures"}}},
      {"inPart1 is decided at the first citation",
       part(2, "PRODUCTS") + item("[01 33 00]") + part(1, "GENERAL") + item("[01 33 00]"),
       {{"01 33 00", 2, 0, ""}}},
      {"a section that starts at PART 2 has nothing in PART 1",
       part(2, "PRODUCTS") + item("[01 33 00]") + part(3, "EXECUTION") + item("[01 45 00]"),
       {{"01 33 00", 1, 0, ""}, {"01 45 00", 1, 0, ""}}},
      {"an editor's note is compiled like an item",
       part(1, "GENERAL") + item("Nothing.") + line('\x01', "SPEC NOTE: Coordinate with [01 33 00] and CSA A23.1."),
       {{"01 33 00", 1, 1, ""}},
       {{"CSA A23.1", 1, 1}}},
      {"French PART lines and a title holding the word",
       line('\0', "") + line('\0', "PARTIE 2  PRODUITS") + line('\0', "") + item("[01 33 00]") + line('\0', "") +
           line('\0', "PARTIE 1  PARTIES") + line('\0', "") + item("[01 45 00]"),
       {{"01 33 00", 1, 0, ""}, {"01 45 00", 1, 1, ""}}},
      {"before any PART line nothing is in PART 1", line('\0', "") + item("[01 33 00]"), {{"01 33 00", 1, 0, ""}}},
      {"standards lose a trailing '.' or '-'",
       part(1, "GENERAL") + item("To NFPA 13.") + item("To ASTM C150- and CSA A23.1, and CSA A23.1."),
       {},
       {{"NFPA 13", 1, 1}, {"ASTM C150", 1, 1}, {"CSA A23.1", 2, 1}}},
      {"a standards prefix without a number is no standard", part(3, "EXECUTION") + item("ASTM , then ULC S102"),
       {},
       {{"ULC S102", 1, 0}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Compiled k(c.body);
    ASSERT_GT(k.items(), 0);
    // Must be an assertion that stops, because the loop below indexes the compiled list by the
    // expected one. It leaves the whole test, so the cases after a failing one are not run.
    ASSERT_EQ(k.references.size(), c.references.size());
    std::size_t citations = 0;
    for (std::size_t i = 0; i < c.references.size(); ++i) {
      const RefIDElem& e = *k.references.elements()[i];
      EXPECT_EQ(e.refID, c.references[i].key);
      EXPECT_EQ(e.count, c.references[i].count);
      EXPECT_EQ(e.inPart1, c.references[i].inPart1);
      EXPECT_EQ(e.title, c.references[i].title);
      // Count and list agree only while the compilation is alive. Once it is destroyed the list is
      // emptied and the count stays, as the lifetime tests show.
      EXPECT_EQ(static_cast<std::int64_t>(e.occurrences.size()), e.count);
      // The map has to return the very record held in the list, not an equal copy, hence the
      // comparison of addresses.
      RefIDElem* found = nullptr;
      EXPECT_TRUE(k.compiled->referenceMap->lookup(c.references[i].key, found));
      EXPECT_EQ(found, &e);
      // Each citation points back at its record and at the element that lists it.
      for (SRItemInstance* o : e.occurrences) {
        const auto& r = static_cast<const RefIDItemInstance&>(*o);
        EXPECT_EQ(r.element, &e);
        ASSERT_NE(r.docMeta, nullptr);
        bool listed = false;
        for (SRItemInstance* mine : r.docMeta->refOccurrences) listed = listed || mine == o;
        EXPECT_TRUE(listed);
        // position counts from 1, so 1 is subtracted for substr. Only two characters are compared
        // because the rest may differ: a number typed with hard spaces has blanks in its key, but
        // "01" is the same in both.
        EXPECT_EQ(r.docMeta->text.substr(static_cast<std::size_t>(r.position - 1), 2),
                  c.references[i].key.substr(0, 2));
      }
      citations += e.occurrences.size();
    }
    // The loop above showed that each citation of a record is listed by its element. Equal totals
    // show the other direction, that no element lists a citation which belongs to no record.
    std::size_t listedByElements = 0;
    for (const DocMeta& m : *k.builder.elements) listedByElements += m.refOccurrences.size();
    EXPECT_EQ(listedByElements, citations);

    ASSERT_EQ(k.standards.size(), c.standards.size());
    for (std::size_t i = 0; i < c.standards.size(); ++i) {
      const StdNoElem& e = *k.standards.elements()[i];
      EXPECT_EQ(e.standardNo, c.standards[i].key);
      EXPECT_EQ(e.count, c.standards[i].count);
      EXPECT_EQ(e.inPart1, c.standards[i].inPart1);
      EXPECT_TRUE(e.standardTitle.empty());
      // Stops on a mismatch before the citations are looked at one by one.
      ASSERT_EQ(static_cast<std::int64_t>(e.occurrences.size()), e.count);
      for (SRItemInstance* o : e.occurrences) {
        const auto& s = static_cast<const StdNoItemInstance&>(*o);
        EXPECT_EQ(s.element, &e);
        // The length covers the standard without the trailing mark that was cut off: "To NFPA 13."
        // gives 7, the size of "NFPA 13", not 8.
        EXPECT_EQ(s.length, static_cast<std::int32_t>(c.standards[i].key.size()));
        EXPECT_GE(s.prefixIndex, 1);
      }
    }
  }
}

// A structured section laid out as the line-pair text its working copy holds.
std::string laidOutStructured(const std::string& general) {
  // The smallest document these tests need: the caller's markup becomes the content of the general
  // part, and the header holds the number 07 92 00, which the text must not be credited with
  // citing.
  const std::string sgml = "<!DOCTYPE zeq>\n<sect id=\"S079200\">\n<header><no>07 92 00</no>\n"
                           "<title><eng>Joint Sealants</eng><fr>Joints</fr></title></header>\n<sectcon>\n"
                           "<aprvldt>2006-05-17</aprvldt>\n<general>\n" +
                           general + "\n</general>\n</sectcon>\n</sect>\n";
  SGMLParser parser;
  parser.OpenBuffer(sgml);
  ParseSelection selection;
  std::string out;
  std::size_t length = 0;
  // Zero means success. EXPECT is used because the ASSERT macros return without a value and so
  // cannot stand in a function that returns a string; after a failure the caller goes on with
  // whatever was copied.
  EXPECT_EQ(parser.ParseAndCopyText(0, 0, 0, &out, &length, 1, selection), 0);
  return out;
}

// The number stands both in the RID attribute, without blanks, and as the tag's content. The tests
// look for the second form, "04 20 00", in the laid-out text.
const std::string kCitedMasonry = "<action><sectref RID=\"S042000\">04 20 00</sectref></action>";

TEST(CompileReferences, ACitationIsFoundWhereverTheTextHoldsIt) {
  struct Case {
    const char* where;
    WholeText text;
    int kind;  // of the element that holds the citation
  };
  // Each text cites 04 20 00 once and CSA A23.1 once, so a list size of exactly 1 shows both that
  // the place was read and that it was not read twice. The expected kind confirms that the
  // citation really landed in the sort of element the case is about.
  const Case cases[] = {
      {"an item",
       WholeText{sectionText("Concrete", "Section 03 30 00",
                             part(1, "GENERAL") + item("Lay to [Section 04 20 00 - Unit Masonry] and CSA A23.1."))},
       element_kind::kItem},
      {"an editor's note",
       WholeText{sectionText("Concrete", "Section 03 30 00",
                             part(1, "GENERAL") + item("Nothing.") +
                                 line('\x01', "SPEC NOTE: Coordinate with [04 20 00] and CSA A23.1."))},
       element_kind::kNote},
      {"a paragraph title",
       WholeText{sectionText("Concrete", "Section 03 30 00",
                             part(1, "GENERAL") + line('\0', row({{1, "1.1  To [04 20 00]"}, {22, ".1   Text."}})) +
                                 line('\0', row({{1, "     CSA A23.1"}})))},
       element_kind::kParagraphTitle},
      {"a table row of a native section",
       WholeText{sectionText("Concrete", "Section 03 30 00",
                             part(1, "GENERAL") + line('\0', "1.1  SIZES") + line('\0', "") +
                                 line('\0', "     Block            [04 20 00]       CSA A23.1"))},
       element_kind::kBodyText},
      {"the title line of a structured working copy",
       WholeText{laidOutStructured("<para><title><eng>Related Sections</eng></title><text><eng>" + kCitedMasonry +
                                   " - <action>Unit Masonry</action>, to CSA A23.1.</eng></text></para>")},
       element_kind::kBodyText},
      {"a table cell of a structured working copy",
       WholeText{laidOutStructured(
           "<para><title><eng>Sizes</eng></title><table><tgroup cols=\"2\"><tbody><row>" "<entry><eng>Block to CSA A23.1</eng></entry><entry><eng>" +
           kCitedMasonry + "</eng></entry></row></tbody></tgroup></table></para>")},
       element_kind::kBodyText},
      {"a note of a structured working copy",
       WholeText{laidOutStructured(
           "<SpecNote><text><eng>See " + kCitedMasonry +
           " to CSA A23.1.</eng></text></SpecNote><para><title><eng>Scope</eng></title>" "<text><eng>Seal joints.</eng></text></para>")},
       element_kind::kNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Compiled k(c.text);
    ASSERT_EQ(k.references.size(), 1u) << c.text.text;
    const RefIDElem& e = *k.references.elements()[0];
    EXPECT_EQ(e.refID, "04 20 00");
    EXPECT_EQ(e.count, 1);
    ASSERT_EQ(e.occurrences.size(), 1u);
    const auto& citation = static_cast<const RefIDItemInstance&>(*e.occurrences[0]);
    ASSERT_NE(citation.docMeta, nullptr);
    EXPECT_EQ(citation.docMeta->kind, c.kind) << citation.docMeta->text;
    // All eight characters can be compared here, since none of these texts writes the number with
    // hard spaces. As before, position counts from 1.
    EXPECT_EQ(citation.docMeta->text.substr(static_cast<std::size_t>(citation.position - 1), 8), "04 20 00");
    // The standard beside it is found in the same place.
    ASSERT_EQ(k.standards.size(), 1u);
    EXPECT_EQ(k.standards.elements()[0]->standardNo, "CSA A23.1");
  }
}

TEST(CompileReferences, TheHeaderHoldingTheSectionsOwnNumberIsNoCitation) {
  // The working copy's header says "Section 07 92 00"; its PART lines and titles cite nothing.
  Compiled k(WholeText{laidOutStructured(
      "<para><title><eng>Scope</eng></title><text><eng>Seal joints with " "Section 07 92 00 products.</eng></text></para>")});
  // The size alone would not reveal a compiled header: its number is the same as the cited one, so
  // both would fall into one record. The count tells them apart, 1 for the text alone and 2 with
  // the header.
  ASSERT_EQ(k.references.size(), 1u) << "the text's own citation is kept";
  EXPECT_EQ(k.references.elements()[0]->count, 1) << "the header was compiled as well";
}

TEST(CompileReferences, ThreeHundredCitationsCountOn) {
  std::string body = part(1, "GENERAL");
  // A hundred items with three citations each make 300, more than one byte can count; a counter
  // that wrapped at 256 would end at 44. All of them share one key, so a single record must hold
  // the lot.
  for (int i = 0; i < 100; ++i) body += item("[01 33 00] [01 33 00] [01 33 00]");
  Compiled k(body);
  ASSERT_EQ(k.items(), 100);
  ASSERT_EQ(k.references.size(), 1u);
  EXPECT_EQ(k.references.elements()[0]->count, 300);
  EXPECT_EQ(k.references.elements()[0]->occurrences.size(), 300u);
}

TEST(CompileReferences, WithoutAStandardsListNoStandardsAreLookedFor) {
  Compiled k(part(1, "GENERAL") + item("To CSA A23.1 and [01 33 00]."), false);
  // No map and no citations on the elements: the search itself is left out, not just its result.
  // The reference beside the standard is still found.
  EXPECT_EQ(k.compiled->standardMap, nullptr);
  EXPECT_EQ(k.references.size(), 1u);
  for (const DocMeta& m : *k.builder.elements) EXPECT_TRUE(m.stdOccurrences.empty());
}

// The compilation is destroyed while the element list and the per-section list live on.
TEST(CompileReferencesLifetime, KeptRecordsListNoCitationsOnceTheCompilationGoes) {
  Compiled k(part(1, "GENERAL") + item("[01 33 00] and CSA A23.1 and [01 33 00]"));
  ASSERT_EQ(k.references.size(), 1u);
  ASSERT_EQ(k.standards.size(), 1u);
  // Destroys only the compilation; the elements and both lists stay. The records must then have
  // dropped their citations, while key and count, which a report still needs, are kept.
  k.compiled.reset();
  const RefIDElem& r = *k.references.elements()[0];
  EXPECT_TRUE(r.occurrences.empty());
  EXPECT_EQ(r.count, 2);
  EXPECT_EQ(r.refID, "01 33 00");
  EXPECT_TRUE(k.standards.elements()[0]->occurrences.empty());
  EXPECT_EQ(k.standards.elements()[0]->count, 1);
}

TEST(CompileReferencesLifetime, OwnedRecordsLeaveTheKeptListWithTheCompilation) {
  auto kept = std::make_unique<CListRefIDElement>();
  kept->ownsElements = true;  // a list that would delete what it still holds
  kept->sectionNumber = "03 30 00";
  {
    const std::string text =
        sectionText("Concrete", "Section 03 30 00", part(1, "GENERAL") + item("[01 33 00] [01 45 00]"));
    // Declared before the compilation so that it is destroyed after it at the end of the block.
    // The compilation can then clear up its citations while the elements that list them still
    // exist.
    DocExportMeta builder;
    builder.setRange(text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(builder.collectElements(0), 1);
    CompileMetaDataReferences compiled(builder.elements, kept.get(), nullptr);
    // Hands the records to the compilation although the list is marked as owner too. This works
    // only because the compilation takes its records off the list when it deletes them.
    compiled.ownsReferences = 1;
    ASSERT_TRUE(compiled.runWithList(0, 1));
    ASSERT_EQ(kept->size(), 2u);
  }
  // Deleted with the compilation and gone from the list: destroying the list deletes
  // nothing twice.
  EXPECT_TRUE(kept->empty());
  EXPECT_EQ(kept->sectionNumber, "03 30 00");
  // Destroyed explicitly, so that a record deleted a second time would show up inside this test.
  kept.reset();
}

// ---- Report texts ----

// A bundle file of our own wording, so that the tests do not follow the shipped texts.
class TestBundle {
 public:
  // Writes the contents to a temporary file and loads the bundle from it. The name must be a
  // writable array because mkstemp replaces the X's in place. The stream is closed before loading,
  // since its buffered text may not reach the file until then; closing it also closes the
  // descriptor.
  explicit TestBundle(const std::string& contents) {
    char name[] = "/tmp/zeq_xref_bundle_XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    path_ = name;
    std::FILE* f = fdopen(fd, "w");
    std::fputs(contents.c_str(), f);
    std::fclose(f);
    EXPECT_EQ(bundle.load(path_), 0);
  }
  ~TestBundle() { std::remove(path_.c_str()); }
  strings::StringBundle bundle;

 private:
  std::string path_;
};

// Each line is an id, a tab and a template with numbered places. The file is UTF-8, so the
// accented letter is the two bytes C3 A9, whereas the tests expect the single ANSI byte E9.
const char* const kBundleText =
    "193\tSECTION %1 / %2\n"
    "194\tSections cit\xC3\xA9" "es :\n"
    "195\t%1 x %2 %3\n"
    "186\tReport of %1\n";

TEST(ReportTexts, TemplatesTurnAnsiAndArgumentsGoInOnce) {
  TestBundle b(kBundleText);
  const ReportTexts texts(&b.bundle, 1);
  EXPECT_EQ(texts.format(194, {}), "Sections cit\xE9" "es :");
  // A title that reads like a placeholder stays as it is.
  EXPECT_EQ(texts.format(195, {"2", "01 33 00", "Uses %3 and %1"}), "2 x 01 33 00 Uses %3 and %1");
  // The argument is already ANSI and must pass through unchanged; only the template is converted.
  EXPECT_EQ(texts.format(193, {"03 30 00", "B\xE9ton"}), "SECTION 03 30 00 / B\xE9ton");
}

TEST(ReportTexts, LongDateAndTimeInTheInterfaceLanguage) {
  struct Case {
    int year, month, day, weekday, hour, minute, second;
    int language;
    std::string expected;
  };
  const Case cases[] = {
      {2026, 12, 15, 2, 22, 54, 7, 0, "Tuesday, December 15, 2026 22:54:07"},
      {2026, 12, 15, 2, 22, 54, 7, 1,
       "mardi 15 d\xE9" "cembre 2026 22:54:07"},
      {1995, 8, 3, 4, 9, 5, 0, 1, "jeudi 3 ao\xFBt 1995 09:05:00"},
      {2000, 2, 27, 0, 0, 0, 59, 1, "dimanche 27 f\xE9vrier 2000 00:00:59"},
      {2000, 2, 27, 0, 0, 0, 59, 0, "Sunday, February 27, 2000 00:00:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    // Days of the month start at 1 and weekdays at 0 for Sunday, so these are copied as they are.
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_wday = c.weekday;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(formatLongDateTime(t, c.language), c.expected);
  }
}

TEST(ReportLines, HeadingOnlyIntoAnEmptyReportThenSeparators) {
  TestBundle b(kBundleText);
  // The clock reads local time: fix the zone so the text is known.
  const testing_support::TimeZoneGuard zone("UTC0");
  const std::time_t fixed = 1797375247;  // Tuesday, December 15, 2026 22:54:07 UTC
  // The third argument replaces the clock, so the heading always gets the fixed time. Language 0
  // selects the English date.
  const ReportTexts texts(&b.bundle, 0, [fixed] { return fixed; });
  const std::string rule = "\n" + std::string(79, '-');

  CSuperReferenceIDList project;
  addReportHeading(186, project, texts);
  addReportHeading(186, project, texts);  // not again: there are lines now
  addReportLines("block one", project);
  // An empty block adds no line of its own but still gets its separator. The six expected lines
  // are heading and rule, block and rule, one rule for the empty block, and one for the explicit
  // separator.
  addReportLines("", project);
  addReportSeparator(project);
  EXPECT_EQ(project.reportLines, (std::vector<std::string>{"Report of Tuesday, December 15, 2026 22:54:07", rule,
                                                           "block one", rule, rule, rule}));
}

// ---- One section through the store ----

struct XrefProject {
  SectionHandle add(const std::string& number, const std::string& text) { return project.addText(number, text); }
  testing::MemoryProject project;
  ZEQPIO& store() { return project.store; }
};

// The rule as it ends a section's block: a blank line before it and a line break after it. In the
// project's report lines the rule is a separate entry with only one break in front.
const std::string kRule = "\n\n" + std::string(79, '-') + "\n";

TEST(CompileSectionReferences, ReportBlockOfASection) {
  TestBundle b(kBundleText);
  const ReportTexts texts(&b.bundle, 0);
  struct Case {
    const char* what;
    std::string body;
    std::string report;
  };
  // The second case cites 01 45 00 first, yet the report puts 01 33 00 ahead of it: the report is
  // sorted by key, while the list keeps the order of first citation. The two citations of 01 45 00
  // give the count 2 and the first title, Quality.
  const Case cases[] = {
      {"no references: the heading and the separator only", part(1, "GENERAL") + item("Nothing cited."),
       "\nSECTION 03 30 00 / Concrete" + kRule},
      {"keys ascending, counts and the first titles",
       part(1, "GENERAL") + item("[Section 01 45 00 - Quality] and [Section 01 33 00 - Submittals]") +
           item("[Section 01 45 00 - Other]"),
       "\nSECTION 03 30 00 / Concrete\n\nSections cit\xE9" "es :\n1 x 01 33 00 Submittals\n2 x 01 45 00 Quality" +
           kRule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XrefProject p;
    const SectionHandle h = p.add("03300", sectionText("Concrete", "Section 03 30 00", c.body));
    CSuperReferenceIDList references, standards;
    // The project list takes ownership and hands back a plain pointer, which stays usable as long
    // as that list exists.
    CListRefIDElement* out = references.add(std::make_unique<CListRefIDElement>());
    CListStdNoElement* stdOut = standards.addStandards(std::make_unique<CListStdNoElement>());
    out->ownsElements = true;
    stdOut->ownsElements = true;
    // Filled beforehand to show that a successful run replaces the string and does not append to
    // it.
    std::string report = "replaced";
    ASSERT_EQ(compileSectionReferences(p.store(), h, report, out, &references, stdOut, &standards, texts), 0);
    EXPECT_EQ(report, c.report);
    EXPECT_EQ(out->sectionNumber, "03 30 00");
    EXPECT_EQ(out->sectionTitle, "Concrete");
    // The text went back: it can be loaded again.
    EXPECT_EQ(p.store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);
    EXPECT_EQ(p.store().releaseSectionText(h), 0);
  }
}

TEST(CompileSectionReferences, AnUnreadableHeaderGivesMinus64WithTheTextReleased) {
  XrefProject p;
  // No line between the two rules forms a header.
  const SectionHandle h =
      p.add("03300", header_test::formatLine() + line('\0', "A-ZEQ033000++") + header_test::rule(72) +
                         header_test::rule(72) + part(1, "GENERAL") + item("[01 33 00]"));
  CListRefIDElement out;
  CListStdNoElement stdOut;
  // On this failure the caller's string and lists have to stay as they were.
  std::string report = "kept";
  EXPECT_EQ(compileSectionReferences(p.store(), h, report, &out, nullptr, &stdOut, nullptr, ReportTexts()),
            kHeaderUnreadable);
  EXPECT_EQ(report, "kept");
  EXPECT_TRUE(out.empty());
  // A text that is already out cannot be loaded again, as the next test relies on, so a successful
  // load here proves that the failed run gave it back.
  EXPECT_EQ(p.store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0) << "the text was left checked out";
  EXPECT_EQ(p.store().releaseSectionText(h), 0);
}

TEST(CompileSectionReferences, ALoadFailureGivesTheLoadsCode) {
  XrefProject p;
  const SectionHandle h = p.add("03300", sectionText("Concrete", "Section 03 30 00", item("x")));
  // Takes the text out so that the load inside the compilation fails.
  ASSERT_EQ(p.store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);  // already out
  CListRefIDElement out;
  std::string report;
  const int rc = compileSectionReferences(p.store(), h, report, &out, nullptr, nullptr, nullptr, ReportTexts());
  EXPECT_LT(rc, 0);
  EXPECT_NE(rc, kHeaderUnreadable);
  // Releasing succeeds only if the failed call did not release a load it never obtained.
  EXPECT_EQ(p.store().releaseSectionText(h), 0) << "the earlier load is left alone";
}

TEST(CompileSectionReferences, WithoutOutputListsTheReportIsStillWritten) {
  XrefProject p;
  const SectionHandle h = p.add("03300", sectionText("Concrete", "Section 03 30 00",
                                                     part(1, "GENERAL") + item("[01 33 00] and CSA A23.1")));
  std::string report;
  ASSERT_EQ(compileSectionReferences(p.store(), h, report, nullptr, nullptr, nullptr, nullptr, ReportTexts()), 0);
  // Looks only for the key, because the texts object was given no bundle whose wording could be
  // compared.
  EXPECT_NE(report.find("01 33 00"), std::string::npos) << report;
}

// A project run: every section's lists kept in one project list after their element
// lists are gone. Under AddressSanitizer any kept pointer to a freed citation shows.
TEST(CompileSectionReferences, AProjectRunKeepsRecordsWithoutFreedCitations) {
  XrefProject p;
  std::vector<SectionHandle> sections;
  sections.push_back(p.add("03300",
                           sectionText("Concrete", "Section 03 30 00",
                                       part(1, "GENERAL") + item("[Section 01 33 00 - Submittals] CSA A23.1"))));
  sections.push_back(p.add("05120", sectionText("Steel", "Section 05 12 00",
                                                part(1, "GENERAL") + item("[01 33 00] [05 50 00]") +
                                                    part(2, "PRODUCTS") + item("CSA G40.21 and CSA G40.21"))));
  sections.push_back(p.add("09910", sectionText("Painting", "Section 09 91 00", part(1, "GENERAL") + item("None."))));

  // Declared outside the loop, so the records outlive each section's element list, which exists
  // only during the call below.
  CSuperReferenceIDList references, standards;
  std::vector<std::string> blocks;
  for (SectionHandle h : sections) {
    CListRefIDElement* out = references.add(std::make_unique<CListRefIDElement>());
    CListStdNoElement* stdOut = standards.addStandards(std::make_unique<CListStdNoElement>());
    out->ownsElements = true;
    stdOut->ownsElements = true;
    std::string block;
    ASSERT_EQ(compileSectionReferences(p.store(), h, block, out, &references, stdOut, &standards, ReportTexts()), 0);
    blocks.push_back(block);
  }
  ASSERT_EQ(references.referenceLists().size(), 3u);
  std::vector<std::string> numbers;
  std::vector<std::int64_t> counts;
  for (const auto& list : references.referenceLists()) {
    numbers.push_back(list->sectionNumber.str());
    for (const RefIDElem* e : *list) {
      EXPECT_TRUE(e->occurrences.empty()) << e->refID.str();
      // Does nothing as long as the lists are empty. If a citation were left behind, this call
      // would read through its pointer and a memory checker would report it.
      for (const SRItemInstance* o : e->occurrences) EXPECT_EQ(o->kindCode(), kRefIDItemInstanceKind);
      counts.push_back(e->count);
    }
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"03 30 00", "05 12 00", "09 91 00"}));
  // One record from Concrete, two from Steel and none from Painting. 01 33 00 is cited in two
  // sections and appears twice with count 1, so records are not merged across sections.
  EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 1, 1}));
  EXPECT_EQ(references.referenceLists()[0]->elements()[0]->title, "Submittals");
  const auto& steel = *standards.standardLists()[1];
  ASSERT_EQ(steel.size(), 1u);
  EXPECT_EQ(steel.elements()[0]->standardNo, "CSA G40.21");
  EXPECT_EQ(steel.elements()[0]->count, 2);
  // Both citations stand under PART 2, hence 0.
  EXPECT_EQ(steel.elements()[0]->inPart1, 0);
  EXPECT_TRUE(steel.elements()[0]->occurrences.empty());

  addReportHeading(186, references, ReportTexts());
  for (const std::string& block : blocks) addReportLines(block, references);
  // Two lines for the heading and its rule, then a block and a rule per section, 8 in all.
  // Painting cites nothing but still counts for two lines, because its block holds at least the
  // section heading.
  EXPECT_EQ(references.reportLines.size(), 2u + 2u * blocks.size());
}

}  // namespace
}  // namespace zeq
