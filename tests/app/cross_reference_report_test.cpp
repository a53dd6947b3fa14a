/*
 * Checks the report that tells which section numbers a project's texts cite, which citations go
 * one way only, which cited numbers the project lacks and which sections were left out. The
 * fixture tests store sections whose text cites chosen numbers, build the report and compare it
 * with messages filled from the same string bundles. Entries stay in ANSI inside the report and
 * become UTF-8 when they are split into display lines or written to a file. Usually a callback
 * catches the finished lines; the last test passes none and follows the written file through a
 * recording shell instead.
 */
#include "app/reports/cross_reference_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_store.hpp"
#include "tests/support/scratch.hpp"
#include "tests/app/list_doubles.hpp"
#include "tests/store/header_test_texts.hpp"
#include "tests/support/files.hpp"

namespace zeq::ui {
namespace {

using testing::SectionFields;

std::time_t fixedTime() { return testing_support::localTime(2026, 12, 15, 22, 54, 7); }

std::string item(const std::string& text) { return header_test::levelOneItem(text); }

// The cited numbers as items of PART 1, each in the bracketed form with a title.
std::string citing(const std::vector<std::string>& numbers) {
  std::string body = header_test::partLines(1, "GENERAL");
  // An empty list still puts one item into PART 1, so the section has readable text that cites
  // nothing.
  if (numbers.empty()) body += item("Nothing is cited here.");
  for (const std::string& n : numbers) body += item("See [Section " + n + " - Related Work].");
  return body;
}

// What one call of the show callback received.
struct Shown {
  files::Lines lines;
  std::string name;
};

class CrossReference : public testing::ListProject {
 protected:
  // Loads both languages up front. A fatal gtest assertion returns from its function, which a
  // constructor does not allow, so a failed load is recorded with EXPECT.
  CrossReference() {
    for (int language : {0, 1})
      EXPECT_EQ(bundles[language].load(strings::bundlePath(ZEQ_SOURCE_DATA_DIR, language)), 0);
  }

  // Adds the section's record and then stores a text whose heading carries the same number and
  // title. The handle is returned for tests that later take the text out for editing.
  SectionHandle section(const std::string& number, const std::vector<std::string>& cites,
                        const std::string& title = "Work") {
    SectionFields f(number);
    f.title = title;
    const SectionHandle h = add(f);
    const std::string text = header_test::layoutOneSection(title, "Section " + number, citing(cites));
    EXPECT_EQ(store().storeSectionTextRecord(h, nullptr, text, nullptr, nullptr), 0);
    return h;
  }

  // The callback records and answers 1 without opening anything. Records pile up over several
  // runs, so a test that counts them per pass has to clear them itself.
  CrossReferenceResult run(int language = 0) {
    return buildProjectCrossReference(in(language), slot, [this](const files::Lines& lines, const std::string& name) {
      shown.push_back({lines, name});
      return 1;
    });
  }

  // The workspace in the interface language, dated by the fixed clock.
  Workspace& in(int language) {
    prefs.interfaceLanguage = language;
    // The workspace gets a pointer into the fixture's bundle, so strings and language number must
    // be switched together.
    ws.parts().strings = &bundles[language].strings();
    ws.parts().clock = fixedTime;
    return ws;
  }

  // A message of the bundle as the report has it (ANSI), arguments filled in.
  std::string text(int id, const std::vector<std::string>& args = {}, int language = 0) {
    const std::string* pattern = bundles[language].strings().text(id);
    EXPECT_NE(pattern, nullptr) << id;
    // The pattern is converted before the arguments go in, so arguments must already be ANSI. A
    // missing message yields an empty string after the failed expectation, not a null dereference.
    return pattern ? strings::substitute(codepage::utf8ToCp1252(*pattern), args) : std::string();
  }
  // The cited number comes first, then the citing sections, joined by a comma and two spaces.
  std::string cited(const std::string& number, const std::string& by) {
    return text(xrefstring::kCitedBy, {number, by});
  }
  std::string oneWay(const std::string& to, const std::string& from) { return text(xrefstring::kOneWay, {to, from}); }

  // The report's lines (ANSI) as one text.
  static std::string all(const CrossReferenceResult& r) {
    std::string out;
    for (const std::string& e : r.entries) out += e + "\n";
    return out;
  }
  // The added line feed ties the match to the end of a line, but its start is free. Callers put
  // "\n" in front of the text when the whole line must match.
  static bool has(const CrossReferenceResult& r, const std::string& line) {
    return all(r).find(line + "\n") != std::string::npos;
  }

  // Indexed by language number, the same one that in() writes to the preferences.
  strings::ResourceBundle bundles[2];
  std::vector<Shown> shown;
};

TEST(ReportDisplayLines, EntriesAreSplitOneByOneOrReadAsOneText) {
  const std::vector<std::string> entries{"\nHeading\n", "a\r\nb", "", "caf\xE9"};
  // Entry by entry, a closing line feed leaves an empty line behind, an empty entry is a line of
  // its own, and a carriage return stays.
  EXPECT_EQ(reportDisplayLines(entries), (files::Lines{"", "Heading", "", "a\r", "b", "", "caf\xC3\xA9"}));
  // Read as one text, the entries join without a separator: "b", the empty entry and "caf" run
  // together as one line, and CR LF counts as a single break.
  EXPECT_EQ(reportDisplayLines(entries, true), (files::Lines{"", "Heading", "a", "bcaf\xC3\xA9"}));
  // Here the final line feed ends a line and opens no new one, so "two\n\n" gives "two" and one
  // empty line.
  EXPECT_EQ(reportDisplayLines({"one\n", "two\n\n"}, true), (files::Lines{"one", "two", ""}));
  EXPECT_TRUE(reportDisplayLines({"", ""}, true).empty());
}

TEST_F(CrossReference, NothingCitedIsToldAndNothingShown) {
  section("01 11 00", {});
  section("01 33 00", {});
  EXPECT_TRUE(run().entries.empty());
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, xrefstring::kNothingToReport);

  // A project with no sections at all ends in the same notice as one whose sections cite nothing.
  newProject();
  notices.shown.clear();
  EXPECT_TRUE(run().entries.empty());
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_EQ(notices.shown[0].id, xrefstring::kNothingToReport);
}

TEST_F(CrossReference, OneWayReferencesAreTheOnlyOnesReported) {
  section("01 11 00", {"01 11 00", "01 33 00", "01 45 00"});  // itself, a mutual one, a one-way one
  section("01 33 00", {"01 11 00"});
  section("01 45 00", {});
  const CrossReferenceResult r = run();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].name, "Project Cross-Reference Referenced Section Numbers");
  EXPECT_EQ(r.compiled, 3);
  const std::string report = all(r);
  EXPECT_NE(report.find(text(xrefstring::kOneWayHeading)), std::string::npos);
  EXPECT_TRUE(has(r, oneWay("01 45 00", "01 11 00")));
  // Counts the one-way lines by the first eight bytes of the message with empty arguments. One is
  // expected: neither the citation of itself nor the mutual pair may add another.
  std::size_t lines = 0;
  for (const std::string& line : reportDisplayLines(r.entries))
    if (line.find(codepage::cp1252ToUtf8(text(xrefstring::kOneWay, {"", ""})).substr(0, 8)) != std::string::npos)
      ++lines;
  EXPECT_EQ(lines, 1u) << report;
  // Every cited number is in the project: no missing block.
  EXPECT_EQ(report.find(text(xrefstring::kMissingHeading)), std::string::npos);
  // The list of all references still names a section that cites itself.
  EXPECT_TRUE(has(r, cited("01 11 00", "01 11 00,  01 33 00")));
  EXPECT_TRUE(has(r, "\n" + text(xrefstring::kCompiledCount, {"3"})));
}

TEST_F(CrossReference, ANumberOutsideTheProjectIsMissingAndListed) {
  // The higher number is added first, yet the expected line names 01 11 00 before 01 33 00.
  section("01 33 00", {"09 99 00"});
  section("01 11 00", {"09 99 00", "01 33 00"});
  const CrossReferenceResult r = run();
  const std::string report = all(r);
  const std::string line = cited("09 99 00", "01 11 00,  01 33 00");
  const std::size_t missing = report.find(text(xrefstring::kMissingHeading));
  const std::size_t everything = report.find(text(xrefstring::kAllHeading));
  ASSERT_NE(missing, std::string::npos);
  ASSERT_NE(everything, std::string::npos);
  EXPECT_NE(report.find(line, missing), std::string::npos);
  EXPECT_NE(report.find(line, everything), std::string::npos);
  // The first match must lie before the second heading. Otherwise the search from the missing
  // heading could be satisfied by the line in the block of all references.
  EXPECT_LT(report.find(line, missing), everything);
  // Keys in byte order: 01 33 00 before 09 99 00 in the block of all references.
  EXPECT_LT(report.find(cited("01 33 00", "01 11 00"), everything), report.find(line, everything));
}

TEST_F(CrossReference, ASectionOutForEditingIsNotMissingButNamedAsLeftOut) {
  section("01 11 00", {"01 33 00"});
  const SectionHandle out = section("01 33 00", {"01 11 00"});
  // Loading the text takes the section out for editing, so the report cannot compile it until it
  // is released.
  ASSERT_EQ(store().loadSectionText(out, 0, 0, 0, 0, nullptr, 0), 0);
  const CrossReferenceResult r = run();
  store().releaseSectionText(out);
  const std::string report = all(r);
  EXPECT_EQ(report.find(text(xrefstring::kMissingHeading)), std::string::npos) << report;
  EXPECT_TRUE(has(r, "\n" + text(xrefstring::kLeftOut, {"01 33 00"})));
  EXPECT_EQ(r.compiled, 1);
  // The left-out line comes right after the heading and its separator.
  ASSERT_GE(r.entries.size(), 3u);
  EXPECT_EQ(r.entries[2], "\n" + text(xrefstring::kLeftOut, {"01 33 00"}));
}

// Unlike a project where everything is readable and nothing is cited, this one must show a report
// and give no notice, even with zero sections compiled.
TEST_F(CrossReference, SectionsLeftOutAreNamedEvenWhenNothingIsCited) {
  const struct {
    const char* name;
    bool firstOut;
    std::string leftOut;
    int compiled;
  } cases[] = {
      {"every section out", true, "01 11 00,  01 33 00", 0},
      {"the readable one cites nothing", false, "01 33 00", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newProject();
    notices.shown.clear();
    shown.clear();
    const SectionHandle first = section("01 11 00", {});
    const SectionHandle second = section("01 33 00", {});
    if (c.firstOut) {
      ASSERT_EQ(store().loadSectionText(first, 0, 0, 0, 0, nullptr, 0), 0);
    }
    ASSERT_EQ(store().loadSectionText(second, 0, 0, 0, 0, nullptr, 0), 0);
    const CrossReferenceResult r = run();
    // Both texts are released before the assertions that can leave the test early.
    if (c.firstOut) store().releaseSectionText(first);
    store().releaseSectionText(second);
    EXPECT_TRUE(notices.shown.empty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, kCrossReferenceReportName);
    EXPECT_TRUE(has(r, "\n" + text(xrefstring::kLeftOut, {c.leftOut}))) << all(r);
    EXPECT_TRUE(has(r, "\n" + text(xrefstring::kCompiledCount, {std::to_string(c.compiled)}))) << all(r);
    EXPECT_EQ(r.compiled, c.compiled);
  }
}

// A five-character number gets three spaces to reach the eight of "01 11 00". The citing sections
// at the end of a cited-by line stay unpadded.
TEST_F(CrossReference, FiveCharacterNumbersArePaddedToLineUp) {
  section("03300", {"04100"});
  section("04100", {});
  const CrossReferenceResult r = run();
  EXPECT_TRUE(has(r, cited("04100   ", "03300"))) << all(r);
  EXPECT_TRUE(has(r, oneWay("04100   ", "03300   ")));
}

// Two sections share the base number and differ only in suffix. Both cite 09 99 00, so the earlier
// block is absent because the later one replaced it, not for want of a citation.
TEST_F(CrossReference, OneBaseNumberKeepsTheLaterSectionsBlock) {
  SectionFields first("01 11 00");
  first.suffix1 = 1;
  SectionFields second("01 11 00");
  second.suffix1 = 2;
  for (auto* f : {&first, &second}) {
    f->title = f == &first ? "Earlier Part" : "Later Part";
    const SectionHandle h = add(*f);
    const std::string number = f == &first ? "01 11 00.1" : "01 11 00.2";
    ASSERT_EQ(store().storeSectionTextRecord(
                  h, nullptr, header_test::layoutOneSection(f->title, "Section " + number, citing({"09 99 00"})),
                  nullptr, nullptr),
              0);
  }
  const std::string report = all(run());
  EXPECT_EQ(report.find(text(193, {"01 11 00.1", "Earlier Part"})), std::string::npos) << report;
  EXPECT_NE(report.find(text(193, {"01 11 00.2", "Later Part"})), std::string::npos);
}

TEST_F(CrossReference, TheHeadingCarriesTheClockInTheInterfaceLanguage) {
  section("01 11 00", {"01 33 00"});
  struct Case {
    int language;
    std::string when;
  };
  // The literal is split after \xE9 because the "c" that follows is a hexadecimal digit and would
  // be read as part of the escape.
  const Case cases[] = {{0, "Tuesday, December 15, 2026 22:54:07"}, {1, "mardi 15 d\xE9" "cembre 2026 22:54:07"}};
  for (const Case& c : cases) {
    const CrossReferenceResult r = run(c.language);
    ASSERT_GE(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0], text(xrefstring::kHeading, {c.when}, c.language));
    EXPECT_EQ(r.entries[1], "\n" + std::string(79, '-'));
  }
}

// Stands in for the desktop shell, noting each verb and file so that nothing is really opened.
struct RecordingShell final : shell::Shell {
  shell::RunResult run(const std::string&, const std::vector<std::string>&, bool, const std::string&) override {
    return {};
  }
  int execute(const std::string& verb, const std::string& file, const std::string&, const std::string&) override {
    opened.push_back(verb + " " + file);
    return 42;
  }
  std::vector<std::string> opened;
};

TEST_F(CrossReference, TheFileIsUtf8WithCrLfThroughout) {
  // Header titles are code page 437 in the text, ANSI in the report.
  section("01 11 00", {"01 33 00"}, "B\x82ton");
  section("01 33 00", {}, "Proc\x82" "dures");
  RecordingShell recording;
  shell::setCurrentShell(&recording);
  // With no callback given, the report is written to a file and handed to the current shell.
  const CrossReferenceResult r = buildProjectCrossReference(in(1), slot);
  // Reset before the first assertion that can return early, as the global pointer would otherwise
  // outlive the local shell.
  shell::setCurrentShell(nullptr);
  ASSERT_EQ(recording.opened.size(), 1u);
  // Drops the four-letter verb and the space that execute() put before the path.
  const std::string path = recording.opened[0].substr(5);
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "Project Cross-Reference Referenced Section Numbers.txt");
  const std::string bytes = testing_support::readFile(path);
  EXPECT_NE(bytes.find("B\xC3\xA9ton"), std::string::npos);
  EXPECT_NE(bytes.find("d\xC3\xA9" "cembre"), std::string::npos);
  std::size_t lineFeeds = 0;
  // Checks both directions, so neither a bare line feed nor a bare carriage return gets through,
  // at the file's two ends either.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++lineFeeds;
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << i;
    }
    if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << i;
    }
  }
  // One is added because the last line may stand without a line break.
  EXPECT_GE(lineFeeds + 1, r.lines.size());
}

}  // namespace
}  // namespace zeq::ui
