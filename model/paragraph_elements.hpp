#pragma once
// The body of a structured section: the three PARTs, numbered paragraphs, sub-paragraphs
// and spec notes. A paragraph numbers itself from its place in the tree, keeps its
// English and French titles, gathers the statistics of what it holds and is where the
// references inside it register what they cite. It lays itself out three ways: formatted
// lines, line-form export and events.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/tag_tree.hpp"
#include "model/cross_index_records.hpp"

namespace zeq {

// A paragraph's place: the kind it is exported as, the index of its own level and the
// number of every level down to it. It is also the line record of the paragraph's
// exported lines.
struct ParaNumbering {
  static constexpr int kLevels = 10;
  // The deepest own level: paragraphs nested deeper share it.
  static constexpr int kMaxDepth = kLevels - 1;

  std::int32_t kind = 0;    // LineKind when exported: 2 PART, 3 PARA, 4 SUBPARA, 5 SPEC NOTE
  std::int32_t depth = -1;  // -1 in the record a section starts from
  std::array<std::int32_t, kLevels> numbers{};

  // The twelve words as an export line record: kind, depth, the ten numbers.
  LineInfo lineInfo() const;
};

// What one section's paragraphs register into: the standards it cites and its section
// references found in English and in French text. The maps only find the records; this
// object owns them (with their citations) and deletes them with itself.
class SectionCitations {
 public:
  // `language` (0 English, 1 French) is kept as the standards map's value: the
  // references of that language are the ones the section's standards are taken from.
  explicit SectionCitations(int language);
  SectionCitations(const SectionCitations&) = delete;
  SectionCitations& operator=(const SectionCitations&) = delete;

  CMapStringToStandSummary& standards() { return standards_; }
  const CMapStringToStandSummary& standards() const { return standards_; }
  // Index 0 English, 1 French; null for any other index.
  CMapStringToReferenceID* referenceMap(int index);
  const CMapStringToReferenceID* referenceMap(int index) const;

  // Enters a new record under its key and keeps it; the result is the record now held.
  StandSummElem* addStandard(std::unique_ptr<StandSummElem> element);
  RefIDElem* addReference(CMapStringToReferenceID& map, std::string_view key, std::unique_ptr<RefIDElem> element);

 private:
  CMapStringToStandSummary standards_;
  std::array<CMapStringToReferenceID, 2> references_;
  std::vector<std::unique_ptr<ItemElement>> records_;
};

namespace para_kind {
inline constexpr int kPart = 2;
inline constexpr int kPara = 3;
inline constexpr int kSubPara = 4;
inline constexpr int kSpecNote = 5;
}  // namespace para_kind

// Kinds of spec note.
namespace note_kind {
inline constexpr int kNote = 0;
inline constexpr int kDescription = 1;
inline constexpr int kEnvironmental = 2;
inline constexpr int kSupport = 3;
inline constexpr int kInformation = 4;
}  // namespace note_kind

class Para : public Tag {
 public:
  // Reads the paragraph: `enclosing` is the numbering record of the element it stands in,
  // `ordinal` its number among its numbered siblings (0 for notes). `citations` is the
  // section's (null for a paragraph built outside a section).
  Para(TagSource& source, int tagId, Para* parent, const ParaNumbering& enclosing, int ordinal,
       SectionCitations* citations);
  ~Para() override;

  std::string_view className() const override { return "Para"; }
  int kindCode() const override { return tag_kind::kParagraph; }
  Tag* owner() const override { return const_cast<Para*>(this); }
  const StatsBlock* statsBlock() const override { return &stats_; }

  using Tag::outputTo;
  // Tag's formatted output of a paragraph: its own layout below.
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  // The formatted layout of the paragraph kind; `first` is not read.
  virtual void outputTo(bool first, int language, LineFormatter& formatter, PrintCallback& cb);
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;
  bool getNumberText(std::string& buffer) const override;

  // Numbering.
  const ParaNumbering& numberingRecord() const { return *numbering_; }
  int depth() const { return numbering_->depth; }
  // "." and the own level's number (at most 99), blank-padded to 5 characters.
  std::string shortNumber() const;
  int firstColumn() const;
  int nextColumn() const;
  int levelCode() const;
  int levelCodeB() const;
  int blankLinesBefore() const;
  int firstNumber() const { return numbering_->numbers[0]; }
  int partNumberOf() const { return partNumber_; }
  // The number text of one numbering record, as getNumberText writes it; empty at a depth
  // below 0.
  static std::string numberText(const ParaNumbering& numbering);

  const Text* englishTitleText() const override { return englishTitle_.get(); }
  const Text* frenchTitleText() const override { return frenchTitle_.get(); }
  // The title of `language` (French for 1, else English); null when there is none.
  const Text* titleIn(int language) const;
  // The `title` and `tblttl` elements, which are not among the children.
  const std::vector<std::unique_ptr<Tag>>& titles() const { return titles_; }

  // What the references below the paragraph register into.
  CMapStringToStandSummary* standardsMapOf() const;
  // The section's reference map at `index` (null for 2, and outside a section).
  CMapStringToReferenceID* referenceMapAt(int index) const;
  // The records this paragraph's section references registered, in text order; the
  // section owns them.
  const std::vector<RefIDElem*>& referenceList() const { return references_; }
  // `mapIndex` is the map the record was registered in (the language of its text).
  void appendReference(RefIDElem* element, int mapIndex) {
    if (element == nullptr) return;
    references_.push_back(element);
    referenceMaps_.push_back(mapIndex);
  }
  // The first record registered in the map at `mapIndex`, or null.
  RefIDElem* firstReferenceIn(int mapIndex) const;

  // 2 normally; 0 or 1 while an `eng` or `fr` element below is being built.
  int languageContextOf() const { return languageContext_; }
  void setLanguageContext(int value) { languageContext_ = value; }
  // A section reference was registered and its title may still follow in an action.
  bool titlePending() const { return titlePending_; }
  void setTitlePending() { titlePending_ = true; }
  void clearTitlePending() { titlePending_ = false; }

  // Counts one citation of a standard (normalised number, organisation name) in the
  // section's standards: the entry, or null outside a section.
  StandSummElem* registerStandard(std::string_view number, std::string_view organisation, bool inPart1);
  // Counts one citation of a section number in the reference map at `index` and records
  // where it stands: the entry, or null when there is no map at the index.
  RefIDElem* registerReference(int index, std::string_view sectionNumber, Text* textNode, Tag* referenceElement,
                               bool inPart1);

 protected:
  int addChildElement(TagSource& source, int tagId) override;
  // The line-form end of a paragraph.
  static void endLine(ExportLineSink* out);
  // Builds a paragraph child and keeps it when it holds anything; 1 when kept.
  template <class Child>
  int addParagraph(TagSource& source, int tagId, int ordinal, bool always, int noteKind);

  SectionCitations* citations_ = nullptr;
  int languageContext_ = 2;
  bool titlePending_ = false;
  std::vector<RefIDElem*> references_;  // not owned
  std::vector<int> referenceMaps_;      // the map index of each of references_
  std::vector<std::unique_ptr<Tag>> titles_;
  std::unique_ptr<ParaNumbering> numbering_;
  std::unique_ptr<Text> englishTitle_;
  std::unique_ptr<Text> frenchTitle_;
  StatsBlock stats_{};
  int partNumber_ = 0;
  int numberedChildren_ = 0;

 private:
  void readTitle(TagSource& source, int tagId);
};

// `general`, `products`, `executio` (33-35).
class Part final : public Para {
 public:
  using Para::Para;
  std::string_view className() const override { return "Part"; }
  using Para::outputTo;
  void outputTo(bool first, int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;
  // "PART 1 - GENERAL" ... in English, "PARTIE 1 - GENERALITES" ... in French.
  std::string partTitle(int language) const;
};

// `SubPara` (39): laid out after its short number, in the columns of its depth.
class SubPara final : public Para {
 public:
  using Para::Para;
  std::string_view className() const override { return "SubPara"; }
  void outputTo(int language, LineFormatter& formatter, PrintCallback& cb) override;
  using Para::outputTo;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;
};

// `SpecNote`, `sndesc`, `snenv`, `snsuppor`, `infosht` (40-44): a note to the
// specification writer.
class SpecNote final : public Para {
 public:
  using Para::Para;
  std::string_view className() const override { return "SpecNote"; }
  using Para::outputTo;
  void outputTo(bool first, int language, LineFormatter& formatter, PrintCallback& cb) override;
  void printText(int language, ExportLineSink* sink, ExportLineSink* second) override;
  int walkOwnEvents(ExportEventSink& sink, int suppress) override;

  int noteKindOf() const { return noteKind_; }
  void setNoteKind(int kind) { noteKind_ = kind; }
  // ": ", ": DESCRIPTION: " ... in the language (French for 1).
  std::string_view kindLabel(int language) const;

 private:
  int noteKind_ = note_kind::kNote;
};

// Whether the active selection leaves a paragraph of this privacy out: the selection is
// not 0, the privacy is not 0 and the two differ. A left-out paragraph is counted among
// the selection's skipped paragraphs, sub-paragraphs or spec notes.
enum class SkippedCount { Paragraphs, SubParagraphs, SpecNotes };
bool skipParagraphByPrivacy(int privacyClass, SkippedCount counter);

}  // namespace zeq
