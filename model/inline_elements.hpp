#pragma once
// Inline elements of the paragraph text. The language texts `eng` and `fr` hold the two
// versions of bilingual text side by side; each output keeps only its language's.

#include <string>
#include <string_view>
#include <vector>

#include "model/tag_tree.hpp"

namespace zeq {

class Para;

// The paragraph an inline element stands in (its owner), or null outside paragraphs.
Para* paragraphOf(const Tag& element);

// `eng` (55) or `fr` (56). While it is read, its paragraph's language context is its
// language, so the references inside register in that language's map. A referenced
// section's title written after it as action, "-", action becomes the reference's title.
class EFText final : public Tag {
 public:
  EFText(TagSource& source, int tagId, Tag* parent);

  std::string_view className() const override { return "EFText"; }

  // True when this element's text belongs to `language` (0 English, 1 French).
  bool inLanguage(int language) const;

  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  // Start with every attribute as name="value", the children, end.
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 protected:
  int addChildElement(TagSource& source, int tagId) override;
  void textTaken(const Text& text) override;

 private:
  // Runs `text` and `element` over the children that are output, character data after an
  // inline reference, action or fill-in losing the blanks before a following punctuation.
  template <typename TextFn, typename ElementFn>
  void forOutputChildren(TextFn text, ElementFn element);

  // Title capture: 0 idle, 1 a reference's action seen, 2 its "-" seen.
  int titleState_ = 0;
};

// `sectref`, `termref`, `standref`, `PARENTrf` (49-52): a wrapper (id 52, no attributes)
// around one element of the real id. Built inside a paragraph, a standard reference in
// the section's language registers its normalised number and a section reference its
// section number.
class Refph final : public Tag {
 public:
  Refph(TagSource& source, int tagId, Tag* parent);
  std::string_view className() const override { return "Refph"; }

  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

  // The wrapped element; null only for a wrapper without children.
  Tag* reference() const;

 private:
  // The wrapped element, or null with the trace line every output writes without one.
  Tag* tracedReference() const;
  // The normalised number of a standard reference, laid out in English; empty when it
  // has no IDREF or its number cannot be read.
  std::string standardNumber(LineFormatter& formatter);
  LineFormatter* formatter_;
};

}  // namespace zeq

namespace zeq {

struct ParseSelection;

// The selection the output walks filter private and public elements by. The walks never
// see the parser, so the parse that lays a section out makes its selection active for the
// time of the parse; with none active every element is kept.
class ActiveSelection {
 public:
  explicit ActiveSelection(ParseSelection& selection);
  ~ActiveSelection();
  ActiveSelection(const ActiveSelection&) = delete;
  ActiveSelection& operator=(const ActiveSelection&) = delete;

 private:
  ParseSelection* previous_;
};
ParseSelection* activeSelection();

// Whether the active selection leaves an inline element of this privacy out: the
// selection picks private (1) or public (2) elements, and the element is classified as
// the other one. A left-out element is counted among the selection's skipped inline
// elements.
bool skipInlineByPrivacy(int privacyClass);

// `sup` (57) or `sub` (58): the first character data in small digits, after a pilcrow.
class SubSuper final : public Tag {
 public:
  SubSuper(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {}
  std::string_view className() const override { return "SubSuper"; }
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  // The text the element stands for (empty when it holds no character data).
  std::string outputText();
};

// `frac` (59): numerator from `nu`, denominator from the other part, as "a / b".
class Fraction final : public Tag {
 public:
  Fraction(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {}
  std::string_view className() const override { return "Fraction"; }
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  std::string outputText();
};

// `options` (62): the choices of a fill-in between brackets. Neutral without PRIVPUB.
class Options : public Tag {
 public:
  Options(TagSource& source, int tagId, Tag* parent);
  std::string_view className() const override { return "Options"; }
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

 private:
  // The pieces in output order, or nothing when the selection leaves the element out.
  std::vector<std::string> outputPieces(int language, LineFormatter& formatter);

 protected:
  // Attributes and privacy only; the subclass reads the content.
  Options(TagSource& source, int tagId, Tag* parent, DeferRead);

 private:
  // The line-form walk has no formatter of its own; the children are measured with the
  // one the element was built with (the parser's, which outlives the tree).
  LineFormatter* formatter_;
};

// `action` (60): a fill-in the user completes; laid out like options. An action holding
// a section reference and then its title gives the reference that title.
class Action final : public Options {
 public:
  Action(TagSource& source, int tagId, Tag* parent);
  std::string_view className() const override { return "Action"; }
};

// Text of the section text's code page as ANSI, at most `limit` bytes; control
// characters are dropped.
std::string oemToAnsiTitle(std::string_view oem, std::size_t limit);

// `empty` (61): a blank to fill in.
class Empty final : public Tag {
 public:
  Empty(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {}
  std::string_view className() const override { return "Empty"; }
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
};

// `graphic` (63): kept in the tree, output like any element.
class Graphic final : public Tag {
 public:
  Graphic(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {}
  std::string_view className() const override { return "Graphic"; }
};

// `PISPEC` (166): a processing instruction; it only ends a run of cells with a pad.
class ProcInst final : public Tag {
 public:
  ProcInst(TagSource& source, int tagId, Tag* parent) : Tag(source, tagId, parent, nullptr) {}
  std::string_view className() const override { return "ProcInst"; }
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
};

// Standard and section numbers read back from a laid-out line.
struct LineRecord;
// The number of a standard reference laid out in `record`, normalised for organisation
// `organisation`: blanks put where the organisation's numbers take them. 1 with `result`
// set, 0 (result empty) for a record of no cells or more than 84.
int normalizeStandardNumber(std::string& result, const LineRecord& record, std::string_view organisation);
// The first 40 cells of `record`, white space trimmed: 1 with `result` set when at most
// 14 characters remain, else 0 with `result` empty.
int sectionNumberFromCells(std::string& result, const LineRecord& record);

}  // namespace zeq
