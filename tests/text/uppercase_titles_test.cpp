// Upper-cased section titles: what each scope puts into capitals, the check-in inside the
// rewrite's own transaction, the auto-save and the messages.

#include "text/uppercase_titles.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/result_codes.hpp"
#include "tests/text/rewrite_test_support.hpp"

namespace zeq {
namespace {

using rewrite_test::line;
using rewrite_test::lineWith;
using rewrite_test::linesOf;
using rewrite_test::RewriteProject;
using rewrite_test::row;
using rewrite_test::sectionText;

// Paragraph 1.1 has a title over two lines with item text beside it, so a run has to change part
// of a line: "Summary" and "of work" go into capitals, while the item from column 22 and its
// second line from column 27 stay. The first argument of line() is the byte stored ahead of the
// line's text.
const std::string kBody = line('\0', "") + line('\0', "PART 1  GENERAL") + line('\0', "") +
                          line('\0', "1.1  Summary         .1   Section includes surface preparation") +
                          line('\0', "     of work              and field painting.") +
                          line('\x02', ".1   Exterior surfaces.") + line('\0', "") +
                          line('\0', "1.2  Submittals      .1   Product data.");

const std::string kText = sectionText("Cast-in-Place Concrete", "Section 03300", kBody);

// The one section left after the run, as stored.
std::string liveText(RewriteProject& p) {
  // ASSERT cannot be used in a function that returns a value, so the count is checked with EXPECT
  // and an empty list is handled by hand. A run that left both the old and the new section live,
  // or neither, fails here.
  const std::vector<SectionHandle> live = p.liveSections();
  EXPECT_EQ(live.size(), 1u);
  return live.empty() ? std::string() : p.textOf(live.front());
}

// One scope with the outcome expected for the header title and for the body titles. Both flags are
// checked in each case, so a scope that reaches too far fails just like one that does too little.
struct ScopeCase {
  int scope;
  bool headerTitle;
  bool bodyTitles;
};

class UppercaseScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(UppercaseScope, PutsTheChosenTitlesIntoCapitals) {
  const ScopeCase& c = GetParam();
  RewriteProject p;
  const SectionHandle h = p.add("03300", kText);
  ASSERT_EQ(uppercaseSectionTitles(p.store(), h, c.scope), 0);
  const std::string text = liveText(p);

  // The header line is found by the item beside the title, not by the title, so the search works
  // whichever case the title ends up in.
  const std::string header = lineWith(text, "Master guide text");
  ASSERT_FALSE(header.empty()) << "the other header items keep their case";
  EXPECT_NE(header.find(c.headerTitle ? "CAST-IN-PLACE CONCRETE" : "Cast-in-Place Concrete"), std::string::npos)
      << header;
  EXPECT_NE(header.find("Section 03300"), std::string::npos) << "only the title item is in the span";

  // The expected spelling itself is searched for, and an empty result means no line holds it. "of
  // work" shows that a title is followed on to its second line.
  EXPECT_FALSE(lineWith(text, c.bodyTitles ? "1.1  SUMMARY" : "1.1  Summary").empty()) << text;
  EXPECT_FALSE(lineWith(text, c.bodyTitles ? "     OF WORK" : "     of work").empty()) << text;
  EXPECT_FALSE(lineWith(text, c.bodyTitles ? "1.2  SUBMITTALS" : "1.2  Submittals").empty()) << text;
  // Items beside a title keep their case.
  EXPECT_FALSE(lineWith(text, ".1   Section includes surface preparation").empty()) << text;
  EXPECT_FALSE(lineWith(text, "and field painting.").empty()) << text;

  // One refresh for the whole run, however many titles changed, and for the slot of the section's
  // own project.
  ASSERT_EQ(p.workspace.refreshes.size(), 1u);
  EXPECT_EQ(p.workspace.refreshes[0].slot, p.slot());
  EXPECT_EQ(p.workspace.refreshes[0].keepScroll, 1);
  EXPECT_EQ(p.workspace.refreshes[0].mode, 0);
}

INSTANTIATE_TEST_SUITE_P(Scopes, UppercaseScope,
                         ::testing::Values(ScopeCase{uppercase_scope::kHeaderAndBody, true, true},
                                           ScopeCase{uppercase_scope::kHeaderTitle, true, false},
                                           ScopeCase{uppercase_scope::kBodyTitles, false, true}));

TEST(UppercaseTitles, AnUnreadableHeaderStillGetsItsBodyTitlesDone) {
  // No line of the top of the text forms a header: the bottom rule follows the top one.
  const std::string text =
      header_test::formatLine() + line('\0', "A-ZEQ033000++") + header_test::rule(72) + header_test::rule(72) + kBody;
  // With kHeaderAndBody the header yields nothing, yet the run must go on to the body and still
  // return 0. Both scopes have to give the same body.
  for (int scope : {uppercase_scope::kBodyTitles, uppercase_scope::kHeaderAndBody}) {
    SCOPED_TRACE(scope);
    RewriteProject p;
    const SectionHandle h = p.add("03300", text);
    ASSERT_EQ(uppercaseSectionTitles(p.store(), h, scope), 0);
    const std::string written = liveText(p);
    EXPECT_FALSE(lineWith(written, "1.1  SUMMARY").empty()) << written;
    EXPECT_FALSE(lineWith(written, "1.2  SUBMITTALS").empty()) << written;
    // The top that could not be read as a header is still carried over into the new text.
    EXPECT_FALSE(lineWith(written, "A-ZEQ033000++").empty());
  }
}

TEST(UppercaseTitles, ATitleOverSeveralLinesIsFoundBelowABoldLine) {
  // The attribute line under the first header line takes a line of the text: the title's
  // last line lies one further down than the layout's line numbers say.
  const std::vector<std::string> rows{row({{1, "Master guide text"}, {27, "Cast-in-Place"}, {57, "Section 03300"}}),
                                      row({{1, "Standard work texts"}, {27, "Concrete for"}, {57, "Page  1"}}),
                                      row({{1, "ZEQ edition 1"}, {27, "Foundations"}, {57, "2005-05-17"}})};
  // Below the rule come row 0, the '@' line with 13 asterisks under "Cast-in-Place", then rows 1
  // and 2. "Foundations" is thus on the third header line but the fourth line of text, and a plain
  // count of three would end at "Concrete for".
  const std::string text = header_test::formatLine() + line('\0', "A-ZEQ033000++") + header_test::rule(72) +
                           line('\0', rows[0]) + line('@', row({{27, std::string(13, '*')}})) + line('\0', rows[1]) +
                           line('\0', rows[2]) + header_test::rule(72) + kBody;
  RewriteProject p;
  const SectionHandle h = p.add("03300", text);
  ASSERT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderTitle), 0);
  const std::string written = liveText(p);
  EXPECT_FALSE(lineWith(written, "CAST-IN-PLACE").empty()) << written;
  EXPECT_FALSE(lineWith(written, "CONCRETE FOR").empty()) << written;
  EXPECT_FALSE(lineWith(written, "FOUNDATIONS").empty()) << written;
  // These items share their lines with parts of the title, so they show that the change is limited
  // by column as well as by line.
  EXPECT_FALSE(lineWith(written, "Standard work texts").empty()) << written;
  EXPECT_FALSE(lineWith(written, "2005-05-17").empty()) << written;
}

TEST(UppercaseTitles, TheTitleOfTheSecondLayoutSitsOnItsSecondLine) {
  // Layout 2: number (and a project line) on line 1, the title on line 2, right-justified.
  const std::vector<std::string> rows{row({{1, "Project alternate title"}, {57, "Section 03300"}}),
                                      row({{1, "Master guide"}, {51, "Cast-in-Place Concrete"}}),
                                      row({{1, "Division three"}, {66, "Page 1"}})};
  RewriteProject p;
  const SectionHandle h = p.add("03300", header_test::nativeText(rows, kBody));
  // The layout is chosen on the record, so this has to come before the run, which looks for the
  // title where the record's layout puts it.
  p.store().getSectionRecord(h)->layout.selectLayout(2);
  ASSERT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderTitle), 0);
  const std::string written = liveText(p);
  EXPECT_FALSE(lineWith(written, "CAST-IN-PLACE CONCRETE").empty()) << written;
  // The first line must come through in its own case, though the other header tests have their
  // title there.
  const std::string first = lineWith(written, "Project alternate title");
  EXPECT_NE(first.find("Section 03300"), std::string::npos) << written;
}

struct LanguageCase {
  // Passed on when the section is added, and expected again as bit 0x01 of the format flags of the
  // section that replaces it.
  bool french;
  std::string title;  // of the header and, shorter, of the paragraph
  std::string upper;
  std::string paragraph;
  std::string paragraphUpper;
};

// A paragraph title in the left margin with its first item at column 22.
std::string titleRow(const std::string& title) { return row({{1, "1.1  " + title}, {22, ".1   Texte."}}); }

class UppercaseLanguage : public ::testing::TestWithParam<LanguageCase> {};

// Code page 437 has a capital for é (0x82 becomes 0x90) but none for â and ï, which fold to plain
// A and I. One byte gives one byte, so "Maïs pâté" keeps its nine characters and the item beside
// it stays at column 22.
TEST_P(UppercaseLanguage, AccentsFoldAndTheFrenchFlagCarriesOver) {
  const LanguageCase& c = GetParam();
  RewriteProject p;
  const std::string body = line('\0', "") +
                           line('\0', c.french ? "PARTIE 1  G\x82N\x82RALIT\x82S" : "PART 1  GENERAL") +
                           line('\0', "") + line('\0', titleRow(c.paragraph));
  const SectionHandle h = p.add("03300", sectionText(c.title, "Section 03300", body), c.french);
  ASSERT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderAndBody), 0);
  const std::vector<SectionHandle> live = p.liveSections();
  ASSERT_EQ(live.size(), 1u);
  const std::string written = p.textOf(live[0]);
  EXPECT_NE(lineWith(written, "Master guide text").find(c.upper), std::string::npos) << written;
  EXPECT_FALSE(lineWith(written, titleRow(c.paragraphUpper)).empty()) << written;
  // The live section is a new record, so its flags have to be carried over from the old one. 0x80
  // is expected in both languages, 0x01 for French alone.
  EXPECT_EQ(p.store().getSectionRecord(live[0])->format.flags & 0x81, c.french ? 0x81 : 0x80);
}

// Some literals are split after a hex escape because the escape takes in all hex digits that
// follow: without the split, the "e" or "E" would become part of the number.
INSTANTIATE_TEST_SUITE_P(
    Languages, UppercaseLanguage,
    ::testing::Values(
        // "Pâte de maïs armée" in code page 437: â 0x83, ï 0x8B, é 0x82.
        LanguageCase{true,
                     "P\x83te de ma\x8Bs arm\x82" "e",
                     "PATE DE MAIS ARM\x90" "E", "Ma\x8Bs p\x83t\x82", "MAIS PAT\x90"},
        LanguageCase{false, "Cast-in-Place Concrete", "CAST-IN-PLACE CONCRETE", "Summary", "SUMMARY"}),
    [](const auto& p) { return p.param.french ? std::string("French") : std::string("English"); });

struct TransactionCase {
  // Also becomes the name of the test, so it has to be unique and made of letters and digits.
  const char* name;
  int enabled;
  std::uint16_t openKind;
  std::uint16_t openScope;
};

class UppercaseTransaction : public ::testing::TestWithParam<TransactionCase> {};

// Kind and scope must be the same after the run as before it. With nothing open, this means the
// run has closed what it opened. With its own kind already open, a run that went by the kind alone
// would close its caller's transaction.
TEST_P(UppercaseTransaction, OnlyATransactionOfItsOwnIsFinished) {
  const TransactionCase& c = GetParam();
  RewriteProject p;
  p.transactions.enabled = c.enabled;
  p.transactions.kind = c.openKind;
  p.transactions.scope = c.openScope;
  const SectionHandle h = p.add("03300", kText);
  ASSERT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderAndBody), 0);
  // What was open before is still open, as it was; a run that opened its own closed it.
  EXPECT_EQ(p.transactions.kind, c.openKind);
  EXPECT_EQ(p.transactions.scope, c.openScope);
  // The check-in has to happen in all four cases, also with transactions turned off.
  EXPECT_EQ(p.liveSections().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UppercaseTransaction,
    ::testing::Values(TransactionCase{"NoneOpen", 1, txkind::kNone, txscope::kNone},
                      TransactionCase{"SameKindAlreadyOpen", 1, kUppercaseTitlesTransaction, txscope::kProject},
                      TransactionCase{"OtherKindOpen", 1, 13, txscope::kProjectAndSection},
                      TransactionCase{"TransactionsOff", 0, txkind::kNone, txscope::kNone}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UppercaseTitles, AutoSaveDecidesWhetherTheCheckInIsCommitted) {
  for (const bool autoSave : {false, true}) {
    SCOPED_TRACE(autoSave);
    RewriteProject p;
    const SectionHandle h = p.add("03300", kText);
    // Commits the added section first, so that the change state and committedEnd read later
    // reflect the run and not the set-up.
    ASSERT_EQ(p.project.commit(), 0);
    p.store().slot(p.slot()).autoSave = autoSave ? 1 : 0;
    const std::uint32_t committedBefore = p.store().slot(p.slot()).committedEnd;
    ASSERT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderAndBody), 0);
    const ProjectSlot& s = p.store().slot(p.slot());
    // Checked in either way: the new section is there in memory.
    EXPECT_EQ(p.liveSections().size(), 1u);
    // A check-in adds a new section and supersedes the old one, so a handle held from before the
    // run no longer names the live section.
    EXPECT_NE(p.liveSections().front(), h);
    if (autoSave) {
      // Everything up to the end of the project's data is committed, so the reopened copy below
      // can be built from the file's bytes.
      EXPECT_EQ(s.committedEnd, s.endOffset);
      EXPECT_EQ(p.store().getProjectChangeState(p.slot()), 0);
      // What a later open reads is the new text and the old section superseded.
      testing::OpenedProject reopened(p.project.bytes());
      ASSERT_EQ(reopened.loadResult, 0);
      const DivisionRecord& r = *reopened.store.slot(reopened.slot).divisions->records[0];
      // Two entries, the old section first and its replacement second. The test stops here on
      // another count because both are indexed next.
      ASSERT_EQ(r.count, 2);
      EXPECT_TRUE(r.entries[0].edit.isSet());
      EXPECT_FALSE(r.entries[1].edit.isSet());
    } else {
      // Without auto-save the committed end stays where it was, and the project counts as changed
      // until someone commits it.
      EXPECT_EQ(s.committedEnd, committedBefore);
      EXPECT_NE(p.store().getProjectChangeState(p.slot()), 0);
    }
    EXPECT_TRUE(p.notices.boxes.empty());
  }
}

TEST(UppercaseTitles, AFailedAutoSaveIsShownWithItsCode) {
  RewriteProject p;
  const SectionHandle h = p.add("03300", kText);
  ASSERT_EQ(p.project.commit(), 0);
  p.store().slot(p.slot()).autoSave = 1;
  // Set after the commit above, so that the one made by the auto-save is the one that fails.
  p.project.file->failSync(true);
  // Checked in, but in memory only: the commit's code, for a run to stop at.
  EXPECT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderAndBody), rc::kWriteFailed);
  ASSERT_EQ(p.notices.boxes.size(), 1u);
  // The planted fault stands for a device error: the file and the reason are named.
  EXPECT_EQ(p.notices.boxes[0].text, "PRJFuncs: Error auto-saving section 03300. The file \u201c" +
                                         p.store().slot(p.slot()).path +
                                         "\u201d could not be written: input/output error (code -55).");
  EXPECT_EQ(p.notices.boxes[0].icon, NoticeIcon::Warning);
}

TEST(UppercaseTitles, ACheckInRefusedForAFullProjectShowsMessage213) {
  RewriteProject p;
  const SectionHandle h = p.add("03300", kText);
  const std::string before = p.textOf(h);
  // 64 divisions of 64 sections: no room for the checked-in section.
  SectionDescription d = testing::description("01 23 45", "Filler");
  // Starts at 2 because the section under test is the first: 1 + 4095 fillers = 4096 = 64 * 64.
  for (int i = 2; i <= 4096; ++i) {
    SectionHandle filler;
    ASSERT_EQ(p.store().addSectionRecord(p.slot(), d, nullptr, filler, nullptr, nullptr), 0) << i;
  }
  EXPECT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderAndBody), rc::kDivisionsFull);
  // The refusal is reported by message number, whereas a failed auto-save is shown as a text of
  // its own.
  EXPECT_EQ(p.notices.ids, std::vector<int>{213});
  ASSERT_EQ(p.notices.icons.size(), 1u);
  EXPECT_EQ(p.notices.icons[0], NoticeIcon::Warning);
  // The section is as it was and not left out.
  EXPECT_FALSE(p.store().getSectionRecord(h)->edit.isSet());
  EXPECT_EQ(p.textOf(h), before);
  // The transaction the run opened for itself must be closed on the way out of a failure too.
  EXPECT_EQ(p.transactions.kind, txkind::kNone);
}

TEST(UppercaseTitles, TheFormatLineComesOutOnceByteForByte) {
  RewriteProject p;
  const SectionHandle h = p.add("03300", kText);
  const std::string before = p.textOf(h);
  ASSERT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderAndBody), 0);
  const std::string after = liveText(p);
  const std::vector<std::string> a = linesOf(before), b = linesOf(after);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b.front(), a.front());
  // Counts lines that hold a zero byte and then 0x03. A run that wrote the format line anew while
  // also copying the old one would give two. The size check keeps very short lines from being read
  // past their end.
  const auto formatLines = std::count_if(b.begin(), b.end(), [](const std::string& l) {
    return l.size() >= 2 && l[0] == '\0' && l[1] == '\x03';
  });
  EXPECT_EQ(formatLines, 1);
  // Apart from the capitals nothing moved: as many lines, each as long as before.
  ASSERT_EQ(b.size(), a.size());
  // Capitals replace letters byte for byte; a line that grew or shrank would shift the items to
  // the right of a title.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(b[i].size(), a[i].size()) << i;
}

TEST(UppercaseTitles, ASectionThatCannotBeLoadedIsLeftAlone) {
  RewriteProject p;
  const SectionHandle h = p.add("03300", kText);
  // After this call the section has no text in memory to work on, which the run answers with
  // kTextOut.
  ASSERT_EQ(p.store().loadSectionText(h, 0, 0, 0, 0, nullptr, 0), 0);
  EXPECT_EQ(uppercaseSectionTitles(p.store(), h, uppercase_scope::kHeaderAndBody), rc::kTextOut);
  // The run gives up before it changes anything: no refresh, no transaction left open, and the
  // same handle still live.
  EXPECT_TRUE(p.workspace.refreshes.empty());
  EXPECT_EQ(p.transactions.kind, txkind::kNone);
  EXPECT_EQ(p.liveSections(), std::vector<SectionHandle>{h});
}

}  // namespace
}  // namespace zeq
