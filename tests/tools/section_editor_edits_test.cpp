// The editor's edits over a section's text: the marks each kind of edit keeps, the lines
// it leaves written back as read, undo giving back the very bytes, the header out of
// reach, and find and replace.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.hpp"
#include "tools/section_editor/section_edits.hpp"

namespace zeq::section_editor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::readFile;

// Checks the edits on a section's text, mostly on stored sections and otherwise on short literals.
// A test parses bytes into a SectionText and hands it to a SectionEdits, which changes that same
// object, so the test reads the outcome from its own text variable. Each edit answers with an
// EditRefusal, where none means it was done and can be undone as a step. The written bytes are
// compared as well as the lines, because a line left alone must come back exactly as read. The
// last tests cover the helpers for typed characters, replaced text and the window's title.
const std::string kFixtures = ZEQ_FIXTURES_DIR "/sections/";
// Both folder names end in a slash, since file names and "fr/" are simply appended.
const std::string kDemo = ZEQ_DEMO_SOURCE_DIR "/";

std::string saved(const SectionText& text) {
  SaveProblem problem;
  const auto bytes = text.serialize(problem);
  // An EXPECT, because the ASSERT forms return without a value and cannot stand in a function that
  // returns a string. On failure the empty string goes back and the caller's comparison fails too.
  EXPECT_TRUE(bytes.has_value()) << static_cast<int>(problem.kind) << " at " << problem.line;
  return bytes.value_or("");
}

// The marks as long as the text, for comparing.
std::string marksOf(const TextLine& line) {
  std::string m = line.marks;
  // Marks may be shorter than the text, the rest being plain; filling them up lets "**" and "**  "
  // compare equal.
  m.resize(line.text.size(), kPlain);
  return m;
}

// ---- Marks through each kind of edit ----

// edit_item_marks.mas: line 2 ".1   Bold number only." with "**"; line 4 ".2   Marked
// words after the number." with "Marked" bold; line 6 ".3   One mark on the number."
// with its dot bold; line 7 (level 2) underlined from its text on; line 9 a title with
// its first character bold.
struct MarkCase {
  const char* name;
  // Makes one edit and returns its answer; the test demands none, so a refused edit ends the case.
  std::function<EditRefusal(SectionEdits&)> edit;
  // The lines the edit changes, as they are after it: index, level, text, marks.
  struct Line {
    // Counted in the text after the edit. A line that only moved up or down because of an
    // insertion or deletion is not listed, as it must still be unchanged.
    std::size_t index;
    int level;
    std::string text;
    // Blanks at the end may be left out, but it must not be longer than the text: the test fills
    // up the difference, and a negative one would wrap to a huge length.
    std::string marks;
  };
  std::vector<Line> after;
  // Lines gained or, when negative, lost.
  int lineCountChange = 0;
};

class MarksThroughEdits : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarksThroughEdits, StayWithTheirCharacters) {
  const MarkCase& c = GetParam();
  const std::string bytes = readFile(kFixtures + "edit_item_marks.mas");
  SectionText text = SectionText::parse(bytes);
  // A copy from before the edit, since the edit works on text itself.
  const SectionText before = text;
  SectionEdits edits(text, false);
  ASSERT_EQ(c.edit(edits), EditRefusal::none);
  // A negative change wraps when cast to an unsigned type, and the addition wraps back: 10 lines
  // with -3 give 7.
  ASSERT_EQ(text.lines().size(), before.lines().size() + static_cast<std::size_t>(c.lineCountChange));
  std::vector<bool> touched(text.lines().size());
  for (const auto& l : c.after) {
    ASSERT_LT(l.index, text.lines().size());
    const TextLine& got = text.lines()[l.index];
    EXPECT_EQ(got.level, l.level) << l.index;
    EXPECT_EQ(got.text, l.text) << l.index;
    EXPECT_EQ(marksOf(got), l.marks + std::string(l.text.size() - l.marks.size(), ' ')) << l.index;
    // Lines marked here were compared with the case; the others have to be exactly as read.
    touched[l.index] = true;
  }
  // Every other line is the one read, written back with the very bytes it was read from.
  const std::string out = saved(text);
  for (std::size_t i = 0; i < text.lines().size(); ++i) {
    if (touched[i]) continue;
    EXPECT_TRUE(text.lines()[i].unchanged()) << i;
    // This finds the bytes anywhere in the output. That the lines also stand in the right order
    // follows from reading the output back below.
    EXPECT_NE(out.find(text.lines()[i].original), std::string::npos) << i;
  }
  // What is written reads back as the edited text.
  const SectionText back = SectionText::parse(out);
  // Ends the test on a different count, because both texts are indexed together in the loop.
  ASSERT_EQ(back.lines().size(), text.lines().size());
  for (std::size_t i = 0; i < back.lines().size(); ++i) {
    EXPECT_EQ(back.lines()[i].text, text.lines()[i].text) << i;
    EXPECT_EQ(marksOf(back.lines()[i]), marksOf(text.lines()[i])) << i;
    EXPECT_EQ(back.lines()[i].level, text.lines()[i].level) << i;
  }
}

const std::string kLine4 = ".2   Marked words after the number.";
// The number and its blanks take 5 characters and the underlined words the other 30, which is
// where the runs of 30 underscores in the cases come from.
const std::string kLine7 = ".1   Underlined text beyond its end";

// Positions are line and column from 0, and the end of a range is not part of it. Typed text takes
// the mark of the character before it: two letters put at column 7 in the bold "Marked" make a
// bold run of 8. At column 0 it takes that of the first character. A toggle clears only when the
// whole range has the mark, and sets it otherwise. Bold is '*', underline '_' and both together
// '%'. Words that move behind a new prefix take their marks along, by 11 columns for "SPEC NOTE:
// ".
INSTANTIATE_TEST_SUITE_P(
    EachKind, MarksThroughEdits,
    ::testing::Values(
        MarkCase{"TypedAfterAPlainCharacterIsPlain",
                 [](SectionEdits& e) { return e.insertText({4, 5}, "X"); },
                 {{4, 1, ".2   XMarked words after the number.", "      ******"}}},
        MarkCase{"TypedInsideABoldWordIsBold",
                 [](SectionEdits& e) { return e.insertText({4, 7}, "XY"); },
                 {{4, 1, ".2   MaXYrked words after the number.", "     ********"}}},
        MarkCase{"TypedAtTheStartTakesTheFirstCharactersMark",
                 [](SectionEdits& e) { return e.insertText({2, 0}, "X"); },
                 {{2, 1, "X.1   Bold number only.", "***"}}},
        MarkCase{"PastedLinesSplitTheLine",
                 [](SectionEdits& e) { return e.insertText({4, 8}, "one\r\ntwo"); },
                 {{4, 1, ".2   Marone", "     ******"}, {5, 1, "twoked words after the number.", "******"}},
                 1},
        MarkCase{"ErasedCharactersTakeTheirMarks",
                 [](SectionEdits& e) { return e.erase({4, 7}, {4, 5}); },
                 {{4, 1, ".2   rked words after the number.", "     ****"}}},
        MarkCase{"ErasedAcrossLinesJoinsTheEnds",
                 [](SectionEdits& e) { return e.erase({6, 3}, {7, 5}); },
                 {{6, 1, ".3 Underlined text beyond its end", "*  " + std::string(30, '_')}},
                 -1},
        MarkCase{"SplitLinesKeepTheirMarks",
                 [](SectionEdits& e) { return e.splitLine({4, 8}); },
                 {{4, 1, ".2   Mar", "     ***"}, {5, 1, "ked words after the number.", "***"}},
                 1},
        MarkCase{"JoinedLinesKeepTheirMarks",
                 [](SectionEdits& e) { return e.joinWithNext(6); },
                 {{6, 1, ".3   One mark on the number." + kLine7,
                   "*" + std::string(27, ' ') + "     " + std::string(30, '_')}},
                 -1},
        MarkCase{"BoldSetOverARange",
                 [](SectionEdits& e) { return e.setBold({9, 2}, {9, 5}, true); },
                 {{9, 0, "A one-character mark on a text line.", "* ***"}}},
        MarkCase{"BoldClearedOverARange",
                 [](SectionEdits& e) { return e.setBold({4, 5}, {4, 8}, false); },
                 {{4, 1, kLine4, "        ***"}}},
        MarkCase{"UnderlineOverBoldMakesBoth",
                 [](SectionEdits& e) { return e.setUnderline({2, 0}, {2, 3}, true); },
                 {{2, 1, ".1   Bold number only.", "%%_"}}},
        MarkCase{"ToggledBoldOverAllBoldClearsIt",
                 [](SectionEdits& e) { return e.toggleBold({4, 5}, {4, 11}); },
                 {{4, 1, kLine4, ""}}},
        MarkCase{"ToggledBoldOverPartlyBoldSetsIt",
                 [](SectionEdits& e) { return e.toggleBold({4, 9}, {4, 14}); },
                 {{4, 1, kLine4, "     *********"}}},
        MarkCase{"ToggledUnderlineOverAllUnderlinedClearsIt",
                 [](SectionEdits& e) { return e.toggleUnderline({7, 5}, {7, 15}); },
                 {{7, 2, kLine7, "               " + std::string(20, '_')}}},
        MarkCase{"AMarkAcrossLines",
                 [](SectionEdits& e) { return e.setBold({6, 26}, {7, 2}, true); },
                 {{6, 1, ".3   One mark on the number.", "*" + std::string(25, ' ') + "**"},
                  {7, 2, kLine7, "**   " + std::string(30, '_')}}},
        MarkCase{"LevelChangedKeepsTheMarks",
                 [](SectionEdits& e) { return e.changeLevel(7, 7, 1); },
                 {{7, 3, kLine7, "     " + std::string(30, '_')}}},
        MarkCase{"LevelsOfSeveralLines",
                 [](SectionEdits& e) { return e.changeLevel(6, 7, -1); },
                 {{6, 0, ".3   One mark on the number.", "*"}, {7, 1, kLine7, "     " + std::string(30, '_')}}},
        MarkCase{"MadeTextLosesTheNumberAndKeepsTheWordsMarks",
                 [](SectionEdits& e) { return e.setKind(4, 4, LineKind::text); },
                 {{4, 1, "Marked words after the number.", "******"}}},
        MarkCase{"MadeANoteKeepsTheWordsMarks",
                 [](SectionEdits& e) { return e.setKind(4, 4, LineKind::note); },
                 {{4, 1, "SPEC NOTE: Marked words after the number.", "           ******"}}},
        MarkCase{"MadeAnItemGetsAPlainNumber",
                 [](SectionEdits& e) { return e.setKind(9, 9, LineKind::item); },
                 {{9, 1, ".1   A one-character mark on a text line.", "     *"}}},
        MarkCase{"ReplacedTextTakesTheMarkOfWhatItReplaces",
                 [](SectionEdits& e) { return e.replace({{4, 5}, {4, 11}}, "Noted"); },
                 {{4, 1, ".2   Noted words after the number.", "     *****"}}},
        MarkCase{"AnInsertedLineIsEmptyAtTheLevelBefore",
                 [](SectionEdits& e) { return e.insertLine(8); },
                 {{8, 2, "", ""}},
                 1},
        MarkCase{"DeletedLinesTakeNothingElse", [](SectionEdits& e) { return e.deleteLines(3, 5); }, {}, -3}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- Lines left alone, undo and redo, over every stored section ----

std::vector<fs::path> storedSections() {
  // The folders are not searched in depth, so the French one is listed by itself. The order of the
  // files is not fixed, and the tests must not count on one.
  std::vector<fs::path> out;
  for (const std::string& folder : {kFixtures, kDemo, kDemo + "fr/"})
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".mas") out.push_back(e.path());
  return out;
}

// One edit of each kind on the first lines after the header.
std::size_t editAll(SectionEdits& e) {
  const SectionText& t = e.text();
  const std::size_t b = t.headerLineCount();
  // The edits below reach several lines into the body, so a short section is skipped; 0 steps
  // tells the caller so.
  if (t.lines().size() < b + 6) return 0;
  // A level byte outside 0-11, or a NUL byte, cannot be written once its line changes.
  for (std::size_t i = b; i < b + 6; ++i)
    if (t.lines()[i].level > kMaxLevel || t.lines()[i].text.find('\0') != std::string::npos) return 0;
  std::size_t steps = 0;
  // Counts only the edits that were done. The caller compares the sum with the number of undos,
  // which holds as long as a refused edit leaves no step behind.
  auto step = [&](EditRefusal r) { steps += r == EditRefusal::none ? 1 : 0; };
  step(e.insertText({b, 0}, "Typed "));
  step(e.toggleBold({b, 0}, {b, 5}));
  // The split adds a line, so the indices from here on are those of the longer text.
  step(e.splitLine({b, 3}));
  step(e.changeLevel(b + 1, b + 2, 1));
  // The end at column 0 of the next line covers the whole of line b + 1 and nothing of the line
  // after it.
  step(e.toggleUnderline({b + 1, 0}, {b + 2, 0}));
  step(e.joinWithNext(b + 2));
  step(e.insertLine(b + 3));
  // Typed into the line just inserted, yet a step of its own, separate from the insertion.
  step(e.insertText({b + 3, 0}, "new line"));
  step(e.setKind(b + 3, b + 3, LineKind::item));
  step(e.deleteLines(b + 4, b + 4));
  return steps;
}

TEST(SectionEdits, UndoGivesBackTheBytesReadAndRedoTheEditedOnes) {
  const std::vector<fs::path> files = storedSections();
  // Guards against a wrong or empty folder, with which the loop would pass without testing
  // anything.
  ASSERT_GT(files.size(), 10u);
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    const std::string bytes = readFile(f);
    SectionText text = SectionText::parse(bytes);
    SectionEdits edits(text, false);
    const std::size_t steps = editAll(edits);
    // A section that is too short or cannot be written after a change is passed over.
    if (steps == 0) continue;
    EXPECT_TRUE(edits.modified()) << f;
    const std::string edited = saved(text);
    EXPECT_NE(edited, bytes) << f;
    std::size_t undone = 0;
    while (edits.undo() == EditRefusal::none) ++undone;
    // One undo for each edit done: none may be merged with another or split in two.
    EXPECT_EQ(undone, steps) << f;
    EXPECT_EQ(saved(text), bytes) << f;
    // Equal bytes are not enough: the lines must also count as read again, so that a later save
    // would take them over as they are.
    EXPECT_FALSE(text.changed()) << f;
    EXPECT_FALSE(edits.modified()) << f;
    while (edits.redo() == EditRefusal::none) {
    }
    EXPECT_EQ(saved(text), edited) << f;
  }
}

TEST(SectionEdits, LinesAwayFromAnEditAreWrittenBackByteForByte) {
  for (const fs::path& f : storedSections()) {
    const std::string bytes = readFile(f);
    SectionText text = SectionText::parse(bytes);
    const std::size_t n = text.lines().size();
    const std::size_t b = text.headerLineCount();
    // With three body lines or more there is at least one on either side of the middle one.
    if (n < b + 3) continue;
    SectionEdits edits(text, false);
    // One line in the middle of the body changed: everything before and after it is the
    // file's own bytes.
    const std::size_t mid = b + (n - b) / 2;
    // The format line is kept apart from the lines and has to be put in front. The rest is joined
    // from the bytes each line was read from, and has to be collected before the edit.
    const std::string head = text.formatLine() + [&] {
      std::string s;
      for (std::size_t i = 0; i < mid; ++i) s += text.lines()[i].original;
      return s;
    }();
    std::string tail;
    for (std::size_t i = mid + 1; i < n; ++i) tail += text.lines()[i].original;
    ASSERT_EQ(edits.insertText({mid, 0}, "Z"), EditRefusal::none) << f;
    const std::string out = saved(text);
    EXPECT_EQ(out.substr(0, head.size()), head) << f;
    // Without this, a shorter output would make the subtraction below wrap and substr throw.
    ASSERT_GE(out.size(), tail.size()) << f;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << f;
  }
}

TEST(SectionEdits, TypingOnOneLineIsOneStepToUndo) {
  // The first byte of each line is its level. The s suffix is needed because level 0 is a NUL, at
  // which an ordinary C string would end.
  SectionText text = SectionText::parse("\0One\r\n\x01Two\r\n"s);
  SectionEdits edits(text, false);
  // Behind the last letter of "Two". Each insertion moves it on, so the next character follows
  // directly, as when typing.
  TextPos caret{1, 3};
  for (char c : std::string(" and three"))
    ASSERT_EQ(edits.insertText(caret, std::string(1, c), &caret), EditRefusal::none);
  EXPECT_EQ(text.lines()[1].text, "Two and three");
  // Ten characters were typed, from column 3 to column 13.
  EXPECT_EQ(caret, (TextPos{1, 13}));
  // Typing elsewhere begins a step of its own.
  ASSERT_EQ(edits.insertText({0, 0}, "-"), EditRefusal::none);
  ASSERT_EQ(edits.undo(&caret), EditRefusal::none);
  // Only the last step is taken back; the typing on the other line stays.
  EXPECT_EQ(text.lines()[0].text, "One");
  ASSERT_EQ(edits.undo(&caret), EditRefusal::none);
  EXPECT_EQ(text.lines()[1].text, "Two");
  // Undo also gives back the caret, here to where the typing began and not to one character before
  // its end.
  EXPECT_EQ(caret, (TextPos{1, 3}));
  EXPECT_FALSE(edits.canUndo());
  // A new edit after an undo drops what could have been redone.
  ASSERT_EQ(edits.redo(), EditRefusal::none);
  // One step was redone and the insertion of "-" still waits for its redo; this edit must discard
  // it.
  ASSERT_EQ(edits.deleteLines(0, 0), EditRefusal::none);
  EXPECT_FALSE(edits.canRedo());
}

TEST(SectionEdits, ASaveIsThePointModifiedCountsFrom) {
  SectionText text = SectionText::parse("\0One\r\n\x01Two\r\n"s);
  SectionEdits edits(text, false);
  ASSERT_EQ(edits.insertText({1, 3}, "!"), EditRefusal::none);
  // What the session does on a save: the text read back from what was written.
  text = SectionText::parse(saved(text));
  // Called once the text has been replaced. The edits object still refers to the same variable, so
  // it sees the new lines and keeps its undo steps.
  edits.saved();
  EXPECT_FALSE(edits.modified());
  // Typing after a save is a new step, so undo comes back to the saved text.
  ASSERT_EQ(edits.insertText({1, 4}, "?"), EditRefusal::none);
  // This character directly follows the one typed before the save and would otherwise join that
  // step; undo would then skip the saved state.
  EXPECT_TRUE(edits.modified());
  ASSERT_EQ(edits.undo(), EditRefusal::none);
  EXPECT_FALSE(edits.modified());
  EXPECT_EQ(text.lines()[1].text, "Two!");
  // Back past the save: the text is the file's no longer, and is written as it now is.
  ASSERT_EQ(edits.undo(), EditRefusal::none);
  // Modified compares with the last save and not with the text first read, so a text with nothing
  // left to undo can still be modified.
  EXPECT_TRUE(edits.modified());
  EXPECT_TRUE(text.changed());
  // These are the bytes of the start, but the file now holds "Two!", so the line has to be written
  // as changed.
  EXPECT_EQ(saved(text), "\0One\r\n\x01Two\r\n"s);
}

// ---- The header ----

TEST(SectionEdits, EveryEditThatWouldTouchTheHeaderIsRefused) {
  const std::string bytes = readFile(kDemo + "033000.mas");
  SectionText text = SectionText::parse(bytes);
  const std::size_t h = text.headerLineCount();
  ASSERT_GE(h, 2u);
  SectionEdits edits(text, false);
  // Kept as functions so that they run one by one in the loop and a failure names its case. Ranges
  // that begin in the header and end in the body, and the join of its last line with the first of
  // the body, are to be refused whole.
  const std::vector<std::pair<const char*, std::function<EditRefusal()>>> cases = {
      {"type", [&] { return edits.insertText({1, 0}, "x"); }},
      {"erase", [&] { return edits.erase({1, 0}, {1, 1}); }},
      {"erase into the body", [&] { return edits.erase({h - 1, 0}, {h, 0}); }},
      {"split", [&] { return edits.splitLine({1, 1}); }},
      {"join with the body", [&] { return edits.joinWithNext(h - 1); }},
      {"bold", [&] { return edits.toggleBold({1, 0}, {1, 3}); }},
      {"underline", [&] { return edits.setUnderline({0, 0}, {h, 0}, true); }},
      {"level", [&] { return edits.changeLevel(h - 1, h, 1); }},
      {"kind", [&] { return edits.setKind(1, 1, LineKind::item); }},
      {"insert a line", [&] { return edits.insertLine(1); }},
      {"delete lines", [&] { return edits.deleteLines(0, h); }},
      {"replace", [&] { return edits.replace({{1, 0}, {1, 2}}, "x"); }},
  };
  for (const auto& [name, edit] : cases) EXPECT_EQ(edit(), EditRefusal::header) << name;
  EXPECT_EQ(saved(text), bytes);
  // A refused edit must not leave a step that undo would then take back.
  EXPECT_FALSE(edits.canUndo());
  // Right after the header is the body's.
  EXPECT_EQ(edits.insertLine(h), EditRefusal::none);
  // Replacing every occurrence leaves those of the header.
  const std::string word = text.lines()[1].text.substr(0, 3);
  edits.replaceAll(word, "@@@", {.matchCase = true});
  EXPECT_EQ(text.lines()[1].text.substr(0, 3), word);
}

// ---- Find and replace ----

TEST(SectionEdits, FindsWithAndWithoutCaseAndWholeWords) {
  // The literal is broken after the escapes 0x90 and 0x82 because the letter d that follows is a
  // hex digit and would be read as part of them.
  SectionText text = SectionText::parse(
      "\0Paint the wall.\r\n\x01PAINTING and repainting.\r\n\x01R\x90"
      "DACTEUR: r\x82"
      "dacteur\r\n"s);
  SectionEdits edits(text, false);
  struct Case {
    const char* what;
    // Searching forward, a match that begins here counts; searching backward, it has to begin
    // before this place.
    TextPos from;
    FindOptions options;
    bool backward;
    // Without a value where nothing is to be found. "PAINT" as a whole word in that exact case is
    // one such search, since the text has it only within "PAINTING".
    std::optional<TextPos> found;
  } cases[] = {
      {"paint", {0, 0}, {}, false, TextPos{0, 0}},
      {"paint", {0, 1}, {}, false, TextPos{1, 0}},
      {"paint", {0, 1}, {.matchCase = true}, false, TextPos{1, 15}},
      {"paint", {0, 1}, {.wholeWord = true}, false, TextPos{0, 0}},  // round past the end
      {"PAINT", {0, 0}, {.matchCase = true, .wholeWord = true}, false, std::nullopt},
      {"painting", {1, 1}, {.wholeWord = true}, false, TextPos{1, 0}},
      // É and é are one letter without case.
      {"r\x82" "dacteur", {2, 0}, {}, false, TextPos{2, 0}},
      {"r\x82" "dacteur", {2, 0}, {.matchCase = true}, false, TextPos{2, 11}},
      {"paint", {1, 5}, {}, true, TextPos{1, 0}},
      {"paint", {1, 0}, {}, true, TextPos{0, 0}},
      {"paint", {0, 0}, {}, true, TextPos{1, 15}},  // round past the start
      {"", {0, 0}, {}, false, std::nullopt},
  };
  // Searches that reach the end or the start go round: "paint" backward from the very first place
  // finds the last one, at column 15 within "repainting".
  for (const Case& c : cases) {
    const std::optional<Found> f = edits.find(c.what, c.from, c.options, c.backward);
    // Ends the test on a mismatch, since c.found is read below whenever something was found.
    ASSERT_EQ(f.has_value(), c.found.has_value()) << c.what << " from " << c.from.line << ":" << c.from.column;
    if (f) {
      EXPECT_EQ(f->begin, *c.found) << c.what << " from " << c.from.line << ":" << c.from.column;
      // A match lies within one line, so the difference of the columns is its length.
      EXPECT_EQ(f->end.column - f->begin.column, std::string_view(c.what).size());
    }
  }
}

TEST(SectionEdits, ReplacesEveryOccurrenceAsOneStepKeepingTheMarks) {
  const std::string bytes = readFile(kFixtures + "edit_item_marks.mas");
  SectionText text = SectionText::parse(bytes);
  SectionEdits edits(text, false);
  // The two matches stand on different lines and still make one step, which the two undos at the
  // end rely on.
  EXPECT_EQ(edits.replaceAll("the", "THE", {.wholeWord = true}), 2u);
  EXPECT_EQ(text.lines()[4].text, ".2   Marked words after THE number.");
  EXPECT_EQ(text.lines()[6].text, ".3   One mark on THE number.");
  // Only the dot of the number is bold, so the replaced word further on must stay plain.
  EXPECT_EQ(marksOf(text.lines()[6]), "*" + std::string(27, ' '));
  // Words inside others were left.
  EXPECT_EQ(edits.replaceAll("mark", "sign", {.matchCase = true, .wholeWord = true}), 2u);
  EXPECT_EQ(text.lines()[9].text, "A one-character sign on a text line.");
  // A replacement without a match must leave no step behind; otherwise the two undos below would
  // not reach the text as read.
  EXPECT_EQ(edits.replaceAll("nowhere", "x", {}), 0u);
  ASSERT_EQ(edits.undo(), EditRefusal::none);
  ASSERT_EQ(edits.undo(), EditRefusal::none);
  EXPECT_EQ(saved(text), bytes);
}

// ---- Typed text and line kinds ----

TEST(SectionEdits, TypedTextIsCodePage437OrNamesTheCharacterItLacks) {
  struct Case {
    const char* utf8;
    // Without a value when a character has no code in the page: the conversion gives up and puts
    // nothing similar in its place.
    std::optional<std::string> cp437;
    // The first character that could not be converted, in the form it came in. For the byte 0xFF,
    // which is not valid UTF-8, that is the byte itself.
    const char* missing;
  } cases[] = {
      {"plain", "plain", ""},
      {"\u00e9t\u00e9 \u00c9", "\x82t\x82 \x90", ""},
      {"5 \u00a3 \u00bd", "5 \x9c \xab", ""},
      {"5 \u20ac", std::nullopt, "\u20ac"},
      {"\u00c8re", std::nullopt, "\u00c8"},  // È: code page 437 has no capital E grave
      {"\xff", std::nullopt, "\xff"},
  };
  for (const Case& c : cases) {
    std::string missing;
    EXPECT_EQ(toCp437Exact(c.utf8, &missing), c.cp437) << c.utf8;
    // What the name holds after a successful conversion is left open.
    if (!c.cp437) {
      EXPECT_EQ(missing, c.missing) << c.utf8;
    }
  }
}

TEST(SectionEdits, ATextReplacedKeepsTheMarksOfWhatItShares) {
  struct Case {
    // What the old and new text share at the front and the back keeps its marks, and the part
    // between takes the mark of what it replaces or follows. "word" turned into "wordy" shares all
    // but the y, which becomes bold as well, so 4 marks become 5. With nothing in common, "xyz"
    // takes the bold of "abc".
    std::string text, marks, now, expected;
  } cases[] = {
      {"SPEC NOTE: Delete", "*********", "SPEC NOTE: Keep", "*********"},
      {"Bold word here", "     ****", "Bold wordy here", "     *****"},
      {"Bold word", "     ****", "Bold", ""},
      {"abc", "***", "xyz", "***"},
      {"", "", "new", ""},
  };
  for (const Case& c : cases) {
    TextLine line = TextLine::made(1, c.text, c.marks);
    setTextKeepingMarks(line, c.now);
    EXPECT_EQ(line.text, c.now);
    // The expected marks may leave out blanks at the end but must not be longer than the new text,
    // or the subtraction would wrap.
    EXPECT_EQ(marksOf(line), c.expected + std::string(c.now.size() - c.expected.size(), ' ')) << c.now;
  }
}

TEST(SectionEdits, TheWindowsTitleIsTheSectionsNumberAndTitle) {
  struct Case {
    // A title handed in comes before the one in the section; if it is empty or only blanks, the
    // text is searched instead.
    std::string poked, file, title;
  } cases[] = {
      {"01 23 45 Summary of Work", kFixtures + "edit_part_bold.mas", "01 23 45 Summary of Work"},
      {"  ", kFixtures + "edit_part_bold.mas", "09 91 00 PAINTING"},
      {"", kDemo + "033000.mas", "03 30 00 Cast-in-Place Concrete"},
      {"", kFixtures + "edit_format_line.mas", "09 91 00 PAINTING"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sectionTitleOf(c.poked, SectionText::parse(readFile(c.file))), c.title) << c.file;
  // A section without a number and title gives an empty string, not its first line.
  EXPECT_EQ(sectionTitleOf("", SectionText::parse("\0Nothing here\r\n"s)), "");
}

}  // namespace
}  // namespace zeq::section_editor
