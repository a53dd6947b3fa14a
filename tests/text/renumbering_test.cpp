// Renumbering a section to the 2004 numbering through a cross-walk table made by the test:
// the header's number and title, the cited numbers and titles, the report block, the
// refusals, and a project run that shares one list.

#include "text/renumbering.hpp"

#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/result_codes.hpp"
#include "tests/store/section_titles_fixture.hpp"
#include "tests/support/scratch.hpp"
#include "tests/text/rewrite_test_support.hpp"

namespace zeq {
namespace {

namespace fs = std::filesystem;
using rewrite_test::line;
using rewrite_test::lineWith;
using rewrite_test::linesOf;
using rewrite_test::RewriteProject;
using rewrite_test::row;
using rewrite_test::sectionText;
using testing::SectionTitlesRow;

// Runs renumberProjectSections on small made-up projects and checks what is left in the store, in
// the notices and in the shared project list. A test writes its table at the fixture's path first.
// It then calls runSingle, which keeps the section's handle and stored text so that
// expectUnchanged can compare them after a refusal. Tests that need a different setup call the
// function directly and set those two members themselves. Success is read back through
// liveSections rather than the old handle. The last test checks the number formatter on its own.
const std::string kHard(1, '\xB0');  // the hard blank of section text

// Each row gives the 1995 and 2004 numbers, the English and French 1995 titles, the same pair for
// 2004, then three flags. Only 01450 changes title between the editions, so with these rows it is
// the one reported with a mark. The literals are split after \xA9 because the "d" that follows
// would otherwise be read as part of the hex escape.
std::vector<SectionTitlesRow> standardRows() {
  return {
      {"01330", "013300", "Submittal Procedures",
       "Proc\xC3\xA9" "dures de soumission", "Submittal Procedures",
       "Proc\xC3\xA9" "dures de soumission", 0, 0, 0},
      {"01400", "014000", "Quality Requirements", "Exigences de qualit\xC3\xA9", "Quality Requirements",
       "Exigences de qualit\xC3\xA9", 0, 0, 0},
      {"01450", "014500", "Quality Control", "Contr\xC3\xB4le de la qualit\xC3\xA9", "Quality Control Services",
       "Services de contr\xC3\xB4le", 0, 0, 0},
  };
}

// A paragraph title with its first item at column 22 and further item lines.
std::string body(const std::vector<std::string>& items) { return header_test::partOneBody(items); }

class Renumbering : public ::testing::Test {
 protected:
  // Only the path of the table is set here; no file exists until a test makes one. The strings
  // come from the English resource file, whatever language a test later passes to settings.
  void SetUp() override {
    database_ = (dir_ / "SectXref.mdb").string();
    ASSERT_TRUE(bundle_.load(std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data/ZEQResE.strings") == 0);
  }

  void makeTable(const std::vector<SectionTitlesRow>& rows) { testing::makeSectionTitlesDatabase(database_, rows); }

  // The texts refer to a bundle by address, so the bundle must outlive the run. The language
  // argument changes what ReportTexts is told, not which strings bundle_ holds.
  RenumberSettings settings(int language = 0) const {
    RenumberSettings s;
    s.texts = ReportTexts(&bundle_, language);
    s.sectionTitlesPath = database_;
    return s;
  }

  // True while this process holds a descriptor on the database file.
  bool databaseOpen() const {
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
      char target[PATH_MAX];
      // readlink writes no terminating zero, so one byte of the buffer is held back for the one
      // added below.
      const ssize_t n = ::readlink(e.path().c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      // A prefix match also catches files named after the database, such as a journal beside it,
      // and the " (deleted)" ending that Linux adds to the link of a removed file that is still
      // open.
      if (std::string(target).rfind(database_, 0) == 0) return true;
    }
    return false;
  }

  // The single-mode report box.
  std::string reportBox(const RewriteProject& p) const {
    // The report is told from other notices by its caption, which begins with "Section ". An empty
    // result therefore means that no report was shown, even if a refusal box was.
    for (const auto& b : p.notices.boxes)
      if (b.caption.rfind("Section ", 0) == 0) return b.text;
    return {};
  }

  // Renumbers one section made from `text` in single mode; the project keeps it.
  int runSingle(RewriteProject& p, const std::string& text, int language = 0, bool french = false) {
    section_ = p.add("01330", text, french);
    // The text is read back from the store before the run, so later comparisons are with what the
    // store held and not with the string passed in.
    before_ = p.textOf(section_);
    // The null project list selects single mode, in which the report goes to a notice box instead
    // of being collected in a list.
    return renumberProjectSections(p.store(), section_, nullptr, settings(language));
  }

  // The section left as it was: live, not out, its text unchanged.
  void expectUnchanged(RewriteProject& p) {
    // Comparing the handle as well as the text also catches a section that was replaced by an
    // identical copy. Both values must have been set before the run, by runSingle or by the test.
    EXPECT_EQ(p.liveSections(), std::vector<SectionHandle>{section_});
    EXPECT_EQ(p.textOf(section_), before_);
    EXPECT_FALSE(databaseOpen());
  }

  // scratch_ has to stay ahead of dir_, because members are initialised in the order they are
  // declared and dir_ takes its path from scratch_.
  testing_support::ScratchDir scratch_{"zeq-renumbering"};
  fs::path dir_{scratch_.path()};
  std::string database_;
  strings::StringBundle bundle_;
  SectionHandle section_;
  std::string before_;
};

TEST_F(Renumbering, RewritesTheHeaderAndTheCitationsAndReports) {
  makeTable(standardRows());
  RewriteProject p;
  const std::string text =
      sectionText("Submittal Procedures", "Section 01330",
                  body({"Refer to [Section 01400 - Quality Requirements].", "See [Section 01450 - Quality Control]."}));
  ASSERT_EQ(runSingle(p, text), 0);
  const std::vector<SectionHandle> live = p.liveSections();
  ASSERT_EQ(live.size(), 1u);
  const std::string written = p.textOf(live[0]);
  // The header gets its number with plain spaces, while the citations checked below get the hard
  // blank between the pairs.
  EXPECT_NE(lineWith(written, "Master guide text").find("Section 01 33 00"), std::string::npos) << written;
  // The number is kept in the section's record as well as in its text, and both have to change
  // together.
  EXPECT_EQ(section_number::formatNumber(p.store().getSectionRecord(live[0])->desc), "01 33 00");
  // The format line comes through once, as it was.
  const std::vector<std::string> lines = linesOf(written);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), linesOf(before_).front());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.size() >= 2 && l[0] == '\0' && l[1] == '\x03'; }),
            1);
  // The items are wrapped again, so their words are looked for line by line.
  EXPECT_FALSE(lineWith(written, "[Section 01" + kHard + "40" + kHard + "00 - Quality").empty()) << written;
  // The new title is longer than the old one, so it may break across two lines; its last word is
  // looked for separately.
  EXPECT_FALSE(lineWith(written, "[Section 01" + kHard + "45" + kHard + "00 - Quality Control").empty()) << written;
  EXPECT_FALSE(lineWith(written, "Services].").empty()) << written;
  EXPECT_EQ(written.find("01400"), std::string::npos) << written;
  EXPECT_EQ(written.find("01450"), std::string::npos) << written;

  const std::string report = reportBox(p);
  // Comparing the whole text fixes the order, the counts and the spacing. 01400 has the same title
  // in both editions and gets no mark, while 01450 went from "Quality Control" to "Quality Control
  // Services" and gets "(auto)".
  EXPECT_EQ(report,
            "Renumbering of section Section 01330  ->  01 33 00  Submittal Procedures\n\n"
            "Cited sections given a new number:\n"
            "1 x  01400  ->  01 40 00  Quality Requirements\n"
            "1 x  01450  ->  01 45 00  (auto) Quality Control Services");
  ASSERT_EQ(p.notices.boxes.size(), 1u);
  EXPECT_EQ(p.notices.boxes[0].caption, "Section 01330");
  EXPECT_EQ(p.notices.boxes[0].icon, NoticeIcon::Information);
  EXPECT_FALSE(databaseOpen());
  EXPECT_EQ(p.transactions.kind, txkind::kNone);
}

// Here the citations are bare bracketed numbers without a title, in places where the line must not
// be wrapped again: a paragraph title with an item beside it, and a row of a table.
TEST_F(Renumbering, CitationsInTitlesAndTableRowsAreRenumberedInTheirLines) {
  makeTable(standardRows());
  RewriteProject p;
  const std::string citing = line('\0', "") + line('\0', "PART 1  GENERAL") + line('\0', "") +
                             line('\0', row({{1, "1.1  SEE [01400]"}, {22, ".1   Work of this section."}})) +
                             line('\0', "") + line('\0', "1.2  SIZES") + line('\0', "") +
                             line('\0', "     Block            [01450]       Brick") +
                             line('\0', "     Mortar           type S");
  ASSERT_EQ(runSingle(p, sectionText("Submittal Procedures", "Section 01330", citing)), 0);
  const std::vector<SectionHandle> live = p.liveSections();
  ASSERT_EQ(live.size(), 1u);
  const std::string text = p.textOf(live[0]);
  const std::string title = lineWith(text, "1.1  SEE [01" + kHard + "40" + kHard + "00]");
  EXPECT_FALSE(title.empty()) << text;
  EXPECT_NE(title.find(".1   Work of this section."), std::string::npos) << "the item beside the title: " << title;
  // The number grows from five characters to eight and the seven blanks after the bracket stay, so
  // "Brick" moves three columns to the right instead of being realigned.
  EXPECT_FALSE(lineWith(text, "     Block            [01" + kHard + "45" + kHard + "00]       Brick").empty()) << text;
  EXPECT_FALSE(lineWith(text, "     Mortar           type S").empty()) << text;
  const std::string report = reportBox(p);
  EXPECT_NE(report.find("01400  ->  01 40 00"), std::string::npos) << report;
  EXPECT_NE(report.find("01450  ->  01 45 00"), std::string::npos) << report;
}

TEST_F(Renumbering, TheReportBoxShowsTheInterfaceLanguagesTextsInUtf8) {
  makeTable(standardRows());
  strings::StringBundle french;
  ASSERT_EQ(french.load(std::string(ZEQ_FIXTURES_DIR) + "/../../resources/data/ZEQResF.strings"), 0);
  RenumberSettings s = settings(1);
  // Replaces the texts from settings, which would still read the English strings. The section's
  // own text is English, so French in the report can only come from the interface language.
  s.texts = ReportTexts(&french, 1);
  RewriteProject p;
  section_ = p.add("01330", sectionText("Submittal Procedures", "Section 01330",
                                        body({"Refer to [Section 01400 - Quality Requirements]."})));
  ASSERT_EQ(renumberProjectSections(p.store(), section_, nullptr, s), 0);
  const std::string report = reportBox(p);
  // Section text uses a one-byte code page and the resource strings have accents, so the whole box
  // is checked for a stray unconverted byte.
  EXPECT_TRUE(codepage::isValidUtf8(report)) << report;
  EXPECT_NE(report.find("Sections cit\xC3\xA9" "es ayant re\xC3\xA7u un nouveau num\xC3\xA9ro :"), std::string::npos)
      << report;
  EXPECT_NE(report.find("01400  ->  01 40 00"), std::string::npos) << report;
}

// Neither 00000 nor 99999 has a row in the table, yet both are accepted, unlike 01999 in the next
// test. The expected number is the same digit carried on to six places, so 99999 gives 99 99 99.
// The title stays as it was and has no "(auto)" mark.
TEST_F(Renumbering, NumbersWithoutARowOfTheirOwn) {
  struct Case {
    const char* number;
    const char* spaced;
  };
  makeTable(standardRows());
  for (const Case& c : {Case{"00000", "00 00 00"}, Case{"99999", "99 99 99"}}) {
    SCOPED_TRACE(c.number);
    // A new project for each pass keeps the notices of the previous one out of reportBox, which
    // returns the first match.
    RewriteProject p;
    const std::string text = sectionText("General Notes", std::string("Section ") + c.number, body({"Text."}));
    ASSERT_EQ(runSingle(p, text), 0);
    const std::string written = p.textOf(p.liveSections().at(0));
    const std::string header = lineWith(written, "Master guide text");
    EXPECT_NE(header.find(std::string("Section ") + c.spaced), std::string::npos) << written;
    EXPECT_NE(header.find("General Notes"), std::string::npos) << written;
    EXPECT_NE(reportBox(p).find(std::string(c.spaced) + "  General Notes"), std::string::npos) << reportBox(p);
    EXPECT_EQ(reportBox(p).find("(auto)"), std::string::npos);
  }
}

// The refusal comes after the table was opened for the lookup, so expectUnchanged also shows that
// the database file was closed again on this path.
TEST_F(Renumbering, ANumberTheTableLacksIsRefusedWithTheTableClosed) {
  makeTable(standardRows());
  RewriteProject p;
  EXPECT_EQ(runSingle(p, sectionText("Unknown Things", "Section 01999", body({"Text."}))),
            renumber_rc::kNumberNotInTable);
  ASSERT_EQ(p.notices.boxes.size(), 1u);
  EXPECT_EQ(p.notices.boxes[0].text, "Section number 01999 not found.");
  EXPECT_EQ(p.notices.boxes[0].icon, NoticeIcon::Information);
  expectUnchanged(p);
  EXPECT_EQ(p.transactions.kind, txkind::kNone);
}

// Each case puts a different kind of bad file, or none, at the same path. All must end in the same
// result code, with a message that gives the path and the specific reason. The makers are lambdas
// without captures, since they are stored as plain function pointers, and so they get the path as
// an argument.
TEST_F(Renumbering, ATableThatCannotBeReadGivesTheReason) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
    const char* reason;
  };
  const std::vector<Case> cases{
      {"NoFile", [](const std::string&) {}, "does not exist"},
      {"JetFile",
       [](const std::string& path) {
         // The length is given because the bytes include zeros; without it the string would end at
         // the first one and be empty. It counts 4 leading bytes, 15 characters and 1 closing
         // zero.
         std::string bytes("\x00\x01\x00\x00Standard Jet DB\x00", 20);
         bytes.resize(4096, '\0');
         std::ofstream(path, std::ios::binary) << bytes;
       },
       "Jet"},
      {"EmptyTable", [](const std::string& path) { testing::makeSectionTitlesDatabase(path, {}); }, "no rows"},
      {"NoIndex",
       [](const std::string& path) {
         std::string schema = testing::sectionTitlesSchema();
         // Cuts the schema off at its first index, so the table and its rows are complete and only
         // the index is absent. The message then has to name MF_1995.
         schema = schema.substr(0, schema.find("CREATE INDEX"));
         testing::makeSectionTitlesDatabase(path, standardRows(), schema);
       },
       "MF_1995"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the file of the previous case, so that each maker starts from nothing. Removing a
    // path that does not exist is not an error.
    fs::remove(database_);
    c.make(database_);
    RewriteProject p;
    EXPECT_EQ(runSingle(p, sectionText("Submittal Procedures", "Section 01330", body({"Text."}))),
              renumber_rc::kTableUnavailable);
    ASSERT_EQ(p.notices.boxes.size(), 1u);
    const std::string& text = p.notices.boxes[0].text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_NE(text.find(database_), std::string::npos) << text;
    EXPECT_NE(text.find("rc=-54."), std::string::npos) << text;
    expectUnchanged(p);
  }
}

TEST_F(Renumbering, UnmatchedCitationsAreListedEvenWhenNoneWasRenumbered) {
  makeTable(standardRows());
  RewriteProject p;
  // A number already in the six-digit form is not a 1995 number: no row has it.
  const std::string text =
      sectionText("Submittal Procedures", "Section 01330",
                  body({"See [Section 09999 - Special Finishes].", "And [Section 01 45 00 - Quality Control]."}));
  ASSERT_EQ(runSingle(p, text), 0);
  const std::string report = reportBox(p);
  // With nothing renumbered the heading is left out altogether, not shown above an empty list.
  EXPECT_EQ(report.find("Cited sections given a new number"), std::string::npos) << report;
  EXPECT_NE(report.find("\n\nCited sections not found in the numbering table (change them by hand):\n"),
            std::string::npos)
      << report;
  // The leading line break in the search string shows that the entry starts its own line. The
  // number is listed as it was cited, with its spaces.
  EXPECT_NE(report.find("\n1 x  01 45 00  ->  unknown   Quality Control"), std::string::npos) << report;
  EXPECT_NE(report.find("\n1 x  09999  ->  unknown   Special Finishes"), std::string::npos) << report;
  // The text keeps them as they were.
  const std::string written = p.textOf(p.liveSections().at(0));
  EXPECT_FALSE(lineWith(written, "[Section 09999 - Special Finishes]").empty()) << written;
  EXPECT_FALSE(lineWith(written, "[Section 01 45 00 - Quality").empty()) << written;
}

// A set flag brings in the 2004 title even if both editions have the same one; with a zero flag
// the title changes only if the editions differ. In the first case the new title, "SUBMITTAL
// PROCEDURES", differs from the header only in case, so the header keeps its spelling and the
// report has no "(auto)".
TEST_F(Renumbering, TheHeaderTitleFollowsTheRowsFlagAndTitles) {
  struct Case {
    const char* name;
    int flag;
    const char* oldTitle;
    const char* newTitle;
    const char* headerAfter;
    bool auto_;
  };
  const std::vector<Case> cases{
      {"FlagSetTitleEqualButForCase", 1, "Submittals", "SUBMITTAL PROCEDURES", "Submittal Procedures", false},
      {"FlagSetTitleNew", 1, "Submittal Administration", "Submittal Administration", "Submittal Administration", true},
      {"FlagZeroTitlesDiffer", 0, "Submittal Procedures", "Submittal Administration", "Submittal Administration", true},
      {"FlagZeroTitlesEqual", 0, "Submittal Procedures", "Submittal Procedures", "Submittal Procedures", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SectionTitlesRow> rows = standardRows();
    rows[0].eTitle1995 = c.oldTitle;
    rows[0].eTitle2004 = c.newTitle;
    rows[0].eChange = c.flag;
    // The table is made again for each case at the same path, so the earlier file has to go first.
    fs::remove(database_);
    makeTable(rows);
    RewriteProject p;
    ASSERT_EQ(runSingle(p, sectionText("Submittal Procedures", "Section 01330", body({"Text."}))), 0);
    const std::string written = p.textOf(p.liveSections().at(0));
    const std::string header = lineWith(written, "Master guide text");
    // The title is compared at a fixed offset, so one that moved sideways in the header fails too.
    // The offset counts the control byte at the start of the line.
    EXPECT_EQ(header.substr(27, std::strlen(c.headerAfter)), c.headerAfter) << written;
    EXPECT_NE(header.find("Section 01 33 00"), std::string::npos) << written;
    const std::string report = reportBox(p);
    const std::string sectionLine = report.substr(0, report.find('\n'));
    EXPECT_EQ(sectionLine, std::string("Renumbering of section Section 01330  ->  01 33 00  ") +
                               (c.auto_ ? "(auto) " : "") + c.headerAfter);
  }
}

// Both citations of 01450 share one entry counted "2 x". A cited title is replaced if it is the
// table's old one, so "Quality Control" changes and "Inspection Services" stays; a single one left
// is enough to turn "(auto)" into the user mark. The French mark follows the language argument, as
// bundle_ is the same in all cases.
TEST_F(Renumbering, ACitedTitleIsAutoOnlyWhenEveryCitationTookIt) {
  struct Case {
    const char* name;
    int language;
    const char* secondTitle;
    const char* mark;
  };
  const std::vector<Case> cases{
      {"EveryCitationReplaced", 0, "Quality Control", "(auto) "},
      {"OneLeftEnglish", 0, "Inspection Services", "(USER) "},
      {"OneLeftFrench", 1, "Inspection Services", "(MANUEL) "},
  };
  makeTable(standardRows());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RewriteProject p;
    const std::string text = sectionText(
        "Submittal Procedures", "Section 01330",
        body({"See [Section 01450 - Quality Control].", std::string("Also [Section 01450 - ") + c.secondTitle + "]."}));
    ASSERT_EQ(runSingle(p, text, c.language), 0);
    const std::string report = reportBox(p);
    EXPECT_NE(report.find(std::string("\n2 x  01450  ->  01 45 00  ") + c.mark + "Quality Control Services"),
              std::string::npos)
        << report;
  }
}

TEST_F(Renumbering, AHeaderNumberWithNoRoomToWidenLeavesTheSectionAlone) {
  makeTable(standardRows());
  RewriteProject p;
  // The number ends at the header's last column: there is no room for three more digits.
  const std::string text = sectionText("Submittal Procedures", "   Section 01330", body({"Text."}));
  EXPECT_EQ(runSingle(p, text), renumber_rc::kHeaderProblem);
  ASSERT_EQ(p.notices.boxes.size(), 1u);
  const std::string& message = p.notices.boxes[0].text;
  EXPECT_NE(message.find("01330"), std::string::npos) << message;
  EXPECT_NE(message.find("could not be written"), std::string::npos) << message;
  EXPECT_NE(message.find("rc=-64."), std::string::npos) << message;
  // The one box shown is the refusal, whose caption does not begin like that of a report.
  EXPECT_TRUE(reportBox(p).empty());
  expectUnchanged(p);
  EXPECT_EQ(p.transactions.kind, txkind::kNone);
}

TEST_F(Renumbering, AnUnreadableHeaderIsRefused) {
  makeTable(standardRows());
  RewriteProject p;
  // The header is put together by hand with nothing between its two rules. The project still files
  // the section under 01330, so the refusal comes from the text and not from the record.
  const std::string text = header_test::formatLine() + line('\0', "A-ZEQ013300++") + header_test::rule(72) +
                           header_test::rule(72) + body({"Text."});
  EXPECT_EQ(runSingle(p, text), renumber_rc::kHeaderProblem);
  expectUnchanged(p);
}

TEST_F(Renumbering, FlagsAreReadByNameWhateverTheirColumnOrder) {
  // The change flags in another order: French first, then the duplicate mark, then English.
  std::string schema = testing::sectionTitlesSchema();
  const std::size_t from = schema.find("  [EChange]");
  const std::size_t to = schema.find(");", from);
  ASSERT_NE(from, std::string::npos);
  // The replaced stretch runs from the English flag up to the closing bracket of the table, so the
  // last new column must end without a comma.
  schema.replace(
      from, to - from,
      "  [FChange] INTEGER NOT NULL DEFAULT 0,\n  [Duplicate_1995] INTEGER NOT NULL DEFAULT 0,\n" "  [EChange] INTEGER NOT NULL DEFAULT 0\n");
  std::vector<SectionTitlesRow> rows = standardRows();
  // Titles the same in both editions: only the English flag says the title changed.
  rows[0].eTitle1995 = "Submittal Administration";
  rows[0].eTitle2004 = "Submittal Administration";
  // As the titles are equal, the new one reaches the header only if this 1 is read as the English
  // flag. Reading the French column in its place would give 0 and leave "Submittal Procedures".
  rows[0].eChange = 1;
  rows[0].fChange = 0;
  testing::makeSectionTitlesDatabase(database_, rows, schema);
  RewriteProject p;
  ASSERT_EQ(runSingle(p, sectionText("Submittal Procedures", "Section 01330", body({"Text."}))), 0);
  const std::string header = lineWith(p.textOf(p.liveSections().at(0)), "Master guide text");
  EXPECT_NE(header.find("Submittal Administration"), std::string::npos) << header;
}

TEST_F(Renumbering, ANewTitleGoesIntoTheHeaderWithoutZeroBytes) {
  std::vector<SectionTitlesRow> rows = standardRows();
  rows[0].eTitle2004 = "Owner\xE2\x80\x99s Ma\xC3\xB1" "ana \xE2\x80\x94 Data";  // ’ ñ —
  rows[0].eChange = 1;
  makeTable(rows);
  RewriteProject p;
  ASSERT_EQ(runSingle(p, sectionText("Submittal Procedures", "Section 01330", body({"Text."}))), 0);
  const std::string header = lineWith(p.textOf(p.liveSections().at(0)), "Master guide text");
  ASSERT_FALSE(header.empty());
  // The search starts at 1 because the line's first byte is its control byte, which is zero here.
  EXPECT_EQ(header.find('\0', 1), std::string::npos);
  // The table's UTF-8 becomes one byte for each character: the curly apostrophe and the long dash
  // turn into plain ones, and the ñ becomes \xA4.
  EXPECT_NE(header.find("Owner's Ma\xA4" "ana - Data"), std::string::npos) << header;
}

TEST_F(Renumbering, AFrenchSectionReadsTheFrenchColumnsAndStaysFrench) {
  std::vector<SectionTitlesRow> rows = standardRows();
  // Only the French title and flag are changed, so reading the English columns would leave the
  // header as it was. The é is two bytes in the table and \x82 in the section.
  rows[0].fTitle2004 = "Proc\xC3\xA9" "dures administratives";
  rows[0].fChange = 1;
  makeTable(rows);
  RewriteProject p;
  ASSERT_EQ(runSingle(p, sectionText("Proc\x82" "dures de soumission", "Section 01330", body({"Texte."})), 1, true), 0);
  const SectionHandle live = p.liveSections().at(0);
  EXPECT_NE(lineWith(p.textOf(live), "Master guide text").find("Proc\x82" "dures administratives"), std::string::npos);
  // Comparing with the mask itself requires both bits to be set; testing for a non-zero result
  // would pass with one.
  EXPECT_EQ(p.store().getSectionRecord(live)->format.flags & 0x81, 0x81);
}

TEST_F(Renumbering, AProjectRunSharesOneListAndKeepsNoCitationRecords) {
  std::vector<SectionTitlesRow> rows = standardRows();
  // 01600 is given a row so that its citation is renumbered, which leaves 09999 as the number that
  // the table does not know.
  rows.push_back({"01600", "016000", "Product Requirements", "Produits", "Product Requirements", "Produits", 0, 0, 0});
  makeTable(rows);
  RewriteProject p;
  const std::vector<std::pair<std::string, std::string>> sections{
      {"01330", sectionText("Submittal Procedures", "Section 01330",
                            body({"See [Section 01400 - Quality Requirements].", "And [Section 01600 - Products]."}))},
      {"01400", sectionText("Quality Requirements", "Section 01400",
                            body({"See [Section 01450 - Quality Control].", "And [Section 01330 - Submittals]."}))},
      {"01450", sectionText("Quality Control", "Section 01450",
                            body({"See [Section 01400 - Quality Requirements].", "Not [Section 09999 - Other]."}))},
  };
  std::vector<SectionHandle> handles;
  for (const auto& [number, text] : sections) handles.push_back(p.add(number, text));
  CSuperReferenceIDList project;
  // The same list is passed to each run, so records and report lines build up in the order of the
  // calls. The sections cite one another, and each run must still succeed after the cited section
  // was renumbered.
  for (SectionHandle h : handles) EXPECT_EQ(renumberProjectSections(p.store(), h, &project, settings()), 0);

  ASSERT_EQ(project.referenceLists().size(), 3u);
  const char* olds[] = {"01330", "01400", "01450"};
  const char* news[] = {"013300", "014000", "014500"};
  for (std::size_t i = 0; i < 3; ++i) {
    const CListRefIDElement& record = *project.referenceLists()[i];
    EXPECT_EQ(record.sectionNumber.str(), olds[i]);
    EXPECT_EQ(record.newSectionNumber.str(), news[i]);
    EXPECT_FALSE(record.sectionTitle.empty());
    // The cited records went with their run; the kept record lists none of them.
    EXPECT_TRUE(record.empty());
  }
  ASSERT_FALSE(project.reportLines.empty());
  EXPECT_NE(project.reportLines.front().find("Section renumbering report"), std::string::npos);
  std::string all;
  // The lines are joined with nothing between them, so the line breaks and tabs searched for below
  // must be in the report lines themselves.
  for (const std::string& l : project.reportLines) all += l;
  for (const char* old : olds)
    EXPECT_NE(all.find(std::string("\nRenumbering of section ") + old + "\n\t\t\tSection " + old + "  ->  "),
              std::string::npos)
        << all;
  EXPECT_NE(all.find("\n1 x  09999  ->  unknown   Other"), std::string::npos) << all;
  EXPECT_EQ(p.liveSections().size(), 3u);
  // With a project list the report goes to its lines, and no box is shown.
  EXPECT_TRUE(p.notices.boxes.empty());
  EXPECT_FALSE(databaseOpen());
}

// The run may close only the transaction that it opened. One that was open beforehand must come
// out with the same kind and scope, even if its kind is the one renumbering uses; with none open
// at the start, none may be left open.
TEST_F(Renumbering, OnlyATransactionOfItsOwnIsFinished) {
  makeTable(standardRows());
  for (const std::uint16_t open :
       {txkind::kNone, static_cast<std::uint16_t>(kRenumberTransaction), static_cast<std::uint16_t>(13)}) {
    SCOPED_TRACE(open);
    RewriteProject p;
    p.transactions.kind = open;
    p.transactions.scope = open == txkind::kNone ? txscope::kNone : txscope::kProject;
    ASSERT_EQ(runSingle(p, sectionText("Submittal Procedures", "Section 01330", body({"Text."}))), 0);
    EXPECT_EQ(p.transactions.kind, open);
    EXPECT_EQ(p.transactions.scope, open == txkind::kNone ? txscope::kNone : txscope::kProject);
  }
}

TEST_F(Renumbering, ARefusedCheckInShowsMessage213AndNoReport) {
  makeTable(standardRows());
  RewriteProject p;
  section_ = p.add("01330", sectionText("Submittal Procedures", "Section 01330",
                                        body({"See [Section 01400 - Quality Requirements]."})));
  before_ = p.textOf(section_);
  SectionDescription d = testing::description("01 23 45", "Filler");
  // Starts at 2 because the section under test is already the first record. With the fillers the
  // division holds 4096, and the run, which needs room for one more, gets kDivisionsFull.
  for (int i = 2; i <= 4096; ++i) {
    SectionHandle filler;
    ASSERT_EQ(p.store().addSectionRecord(p.slot(), d, nullptr, filler, nullptr, nullptr), 0) << i;
  }
  CSuperReferenceIDList project;
  EXPECT_EQ(renumberProjectSections(p.store(), section_, &project, settings()), rc::kDivisionsFull);
  EXPECT_EQ(p.notices.ids, std::vector<int>{213});
  // Nothing was renumbered, so nothing is reported as renumbered.
  EXPECT_TRUE(project.reportLines.empty());
  // The failed run must also release the section, or it would stay marked as being edited.
  EXPECT_FALSE(p.store().getSectionRecord(section_)->edit.isSet());
  EXPECT_EQ(p.textOf(section_), before_);
  EXPECT_FALSE(databaseOpen());
}

// The input is cut or filled with blanks to six characters and split into pairs, and a pair with
// one digit is padded on the left. So "01330" gives "01", "33" and " 0", a seventh digit is
// dropped, and an empty string gives eight blanks. The result has eight characters in each case,
// which keeps columns aligned.
TEST(FormatSpacedNumber, PiecesOfTwoPaddedOnTheLeft) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"013300", "01 33 00"}, Case{"0133001", "01 33 00"}, Case{"01330", "01 33  0"},
                        Case{"0133", "01 33   "}, Case{"", "        "}}) {
    EXPECT_EQ(formatSpacedNumber(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace zeq
