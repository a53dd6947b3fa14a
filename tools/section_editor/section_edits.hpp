#pragma once
// Editing a section's text: the operations the window's keys and menus make, over the
// text's lines and their marks. What an edit does not touch stays exactly as it was, so
// a line left alone is written back as read. The header lines are the program's: every
// edit that would touch one is refused.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/section_editor/editor_texts.hpp"
#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

// UTF-8 (what the user typed or pasted) as code page 437, each character as itself: none
// when a character has no code page 437 byte, with that character (UTF-8) in `missing`.
std::optional<std::string> toCp437Exact(std::string_view utf8, std::string* missing = nullptr);

// The line's text replaced by `text`: the characters the two share at the start and at
// the end keep their marks, the new ones between take the mark of the one before them.
void setTextKeepingMarks(TextLine& line, std::string text);

// The line's kind: title for level 0, item for ".digit", note for a note word, else text.
LineKind lineKindOf(const TextLine& line);
// The line made that kind. Title: level 0. Item, note and text: a level of at least 1;
// an item gets ".1" before a text that has no number, a note its note word (the French
// one in a French section), text loses either. The marks stay with their characters;
// what is put before the text is plain. Numbers are never recomputed.
void setLineKind(TextLine& line, LineKind kind, bool french);

// The section's number and title as a window shows them (UTF-8): `poked` (what
// "/SETSECTIONNAME" gave, UTF-8) when there is one, else the text's "SECTION" line (its
// number) and the title line after it; empty when neither says.
std::string sectionTitleOf(const std::string& poked, const SectionText& text);

// A line as it is set on the page: runs of characters of one mark, each at its column.
struct TextRun {
  int column = 0;        // 0-based: the line's stop and the run's place in the text
  std::size_t from = 0;  // the run's first byte in the line's text
  std::size_t length = 0;
  char mark = kPlain;
};
std::vector<TextRun> runsOf(const SectionText& text, std::size_t line);

// Why a save could not be made, worded for the user (lines counted from 1).
std::string saveProblemText(const SaveProblem& problem, const EditorTexts& texts);

}  // namespace zeq::section_editor

namespace zeq::section_editor {

// A place in the text: a line and a byte of its text (0 to the text's length).
struct TextPos {
  std::size_t line = 0;
  std::size_t column = 0;
  friend auto operator<=>(const TextPos&, const TextPos&) = default;
};

// Why an edit was not made.
enum class EditRefusal {
  none,
  header,   // it would change the header, which the program's header editor changes
  noPlace,  // the place is outside the text
  nothing,  // nothing to do (an empty range, nothing to undo)
};

struct FindOptions {
  bool matchCase = false;
  bool wholeWord = false;
};

// A found text: from `begin` to `end` on one line.
struct Found {
  TextPos begin;
  TextPos end;
};

// The edits of one section's text, each a step that can be undone and redone. A step
// keeps the lines it replaced as they were (what was read with them included), so an
// undo gives back the very bytes the lines were read from.
class SectionEdits {
 public:
  SectionEdits(SectionText& text, bool french) : text_(&text), french_(french) {}

  const SectionText& text() const { return *text_; }
  std::size_t lineCount() const { return text_->lines().size(); }
  bool isHeader(std::size_t line) const;

  // `cp437` put in at `at` (a line break in it splits the line there). Each character
  // takes the marks of the one before it (the one after it at the start of a line). The
  // caret's new place in `caret`.
  EditRefusal insertText(TextPos at, std::string_view cp437, TextPos* caret = nullptr);
  // The text between two places (in any order); across lines, the lines between go and
  // the two ends join.
  EditRefusal erase(TextPos from, TextPos to);
  // Enter: the text from `at` on goes to a new line after it, with its marks and the
  // line's level.
  EditRefusal splitLine(TextPos at);
  // The line and the one after it become one.
  EditRefusal joinWithNext(std::size_t line);
  // Bold or underline set or cleared over a range; toggle sets it unless the whole range
  // has it already.
  EditRefusal setBold(TextPos from, TextPos to, bool on);
  EditRefusal setUnderline(TextPos from, TextPos to, bool on);
  EditRefusal toggleBold(TextPos from, TextPos to);
  EditRefusal toggleUnderline(TextPos from, TextPos to);
  // The levels of lines first..last moved by `by`, kept within 0-11.
  EditRefusal changeLevel(std::size_t first, std::size_t last, int by);
  EditRefusal setKind(std::size_t first, std::size_t last, LineKind kind);
  // A new empty line before `at` (at lineCount() for the end), with the level of the
  // line before it.
  EditRefusal insertLine(std::size_t at);
  EditRefusal deleteLines(std::size_t first, std::size_t last);

  // The next occurrence of `what` (code page 437) from `from` on, going round past the
  // end; none when there is none. Within one line.
  std::optional<Found> find(std::string_view what, TextPos from, const FindOptions& options,
                            bool backward = false) const;
  // The found text replaced by `with`, which takes the marks of the first character it
  // replaces.
  EditRefusal replace(const Found& found, std::string_view with);
  // Every occurrence outside the header replaced, as one step: how many.
  std::size_t replaceAll(std::string_view what, std::string_view with, const FindOptions& options);

  bool canUndo() const { return done_ > 0; }
  bool canRedo() const { return done_ < steps_.size(); }
  // Where the caret goes after it.
  EditRefusal undo(TextPos* caret = nullptr);
  EditRefusal redo(TextPos* caret = nullptr);
  // Since the text was opened or last saved.
  bool modified() const { return savedAt_ != done_; }
  // Goes up with every change these edits make to the text (each keystroke of a typing
  // step, each undo and redo), so that a watcher sees a change without comparing texts.
  std::uint64_t revision() const { return revision_; }

  // The text was saved and read back from what was written: its lines stand for what the
  // file now holds. The steps stay; what they give back is written as new lines.
  void saved();
  // The text was replaced from outside: nothing to undo.
  void reset();

 private:
  struct Step {
    std::size_t first = 0;
    std::vector<TextLine> before, after;
    TextPos caretBefore, caretAfter;
    bool typing = false;  // consecutive typing on one line makes one step
  };
  // Lines first..first+count-1 become `lines`, as a step.
  void apply(std::size_t first, std::size_t count, std::vector<TextLine> lines, TextPos caretBefore, TextPos caretAfter,
             bool typing = false);
  bool touchesHeader(std::size_t first, std::size_t count) const;
  bool valid(TextPos p) const;
  EditRefusal setMark(TextPos from, TextPos to, bool bold, bool on);
  // Clears the mark where the whole range has it, else sets it.
  EditRefusal toggleMark(TextPos from, TextPos to, bool bold);

  SectionText* text_;
  bool french_;
  std::vector<Step> steps_;
  std::size_t done_ = 0;
  std::size_t savedAt_ = 0;  // npos once the saved state can no longer be reached
  std::uint64_t revision_ = 0;
};

}  // namespace zeq::section_editor
