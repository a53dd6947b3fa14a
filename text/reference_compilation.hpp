#pragma once
// The reference compilation: which section numbers and standards one section cites,
// wherever its text holds them, kept in the cross-index records, and the section's block
// of the cross-reference report. Also the report-line helpers that the project reports
// and the renumbering report share.
//
// Citation records belong to the structure-list element that cites (its refOccurrences /
// stdOccurrences own them); an item record only lists them. When the element list goes
// they go with it, so every item record compiled here has its occurrence list emptied
// first (counts, keys and titles stay): a kept record never lists a freed citation.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/section_handle.hpp"
#include "model/cross_index_records.hpp"
#include "text/meta_emission.hpp"
#include "text/structure_list.hpp"

namespace zeq {

class ZEQPIO;
namespace strings {
class StringBundle;
}

// Resource ids of the report texts.
namespace report_string {
inline constexpr int kSectionHeading = 193;  // %1 section number, %2 title
inline constexpr int kCitedHeading = 194;
inline constexpr int kCitedLine = 195;  // %1 count, %2 number, %3 title
}  // namespace report_string

inline constexpr int kHeaderUnreadable = -64;
inline constexpr int kReportRuleLength = 79;

// Where report texts come from: the numbered strings of the interface language, turned
// into ANSI (the report's code page) and filled in one pass, and the clock of the heading.
// Without a bundle a string reads "string ID" and its arguments.
class ReportTexts {
 public:
  ReportTexts() = default;
  // `language` 0 English, 1 French; an empty clock reads std::time.
  ReportTexts(const strings::StringBundle* bundle, int language, std::function<std::time_t()> clock = {});

  // String `id` in ANSI with %1..%9 replaced by `ansiArgs` in one pass (an argument is
  // never read as a pattern).
  std::string format(int id, const std::vector<std::string>& ansiArgs) const;
  std::time_t now() const;
  int language() const { return language_; }

 private:
  const strings::StringBundle* bundle_ = nullptr;
  int language_ = 0;
  std::function<std::time_t()> clock_;
};

// The long local date and time in the interface language, ANSI: "Tuesday, December 15,
// 2026 22:54:07" or "mardi 15 décembre 2026 22:54:07".
std::string formatLongDateTime(const std::tm& when, int language);

// The meta emitter that compiles a section's citations.
class CompileMetaDataReferences : public DocExportMetaEmission {
 public:
  // Borrows `elements` (left to its owner); the two output lists are the caller's.
  // `standardOut` may be null: then no standards are looked for (no standard map).
  CompileMetaDataReferences(MyMetaList* elements, CListRefIDElement* referenceOut, CListStdNoElement* standardOut);
  // Empties the occurrence lists of the records compiled here. With ownsReferences /
  // ownsStandards it deletes the output lists' records instead and drops them from those
  // lists, so the kept per-section lists hold no freed record. The output lists must
  // outlive this object; the element list need not.
  ~CompileMetaDataReferences() override;

  // Every element that holds section text is compiled, once: items and notes, paragraph
  // titles, PART lines and the text lines between them (table rows, lists, the running
  // text of a laid-out structured section). The header, which holds the section's own
  // number, is not.
  void formatHeaderLine(std::string& /*out*/, std::string /*text*/, std::string /*marks*/, int /*hasMarks*/) override {}
  void emitHeader(int /*recordMode*/) override {}
  void emitParagraph(int recordMode) override;
  void emitTextLine(int code, int recordMode) override;
  void emitPart(int recordMode) override;
  void emitItem(int recordMode, int second) override;

  // Drops every compiled record's citations (the element list is about to go).
  void forgetCitations();

  std::int32_t partCount = 0;
  std::int32_t borrowsOutput = 1;   // the output lists are the caller's
  std::int32_t ownsReferences = 0;  // delete the reference records with this object
  std::int32_t ownsStandards = 0;   // delete the standard records with this object
  std::vector<unsigned long> unusedList;
  CMapStringToStandSummary unusedSummary;
  CListRefIDElement* referenceOut = nullptr;
  CListStdNoElement* standardOut = nullptr;
  std::unique_ptr<CMapStringToReferenceID> referenceMap;
  std::unique_ptr<CMapStringToStandardNo> standardMap;  // null when no standards are wanted

  // The compiled reference map, as the reference update reads it.
  CMapStringToReferenceID* referenceIDs() override { return referenceMap.get(); }

 private:
  // The current element's citations, unless it was compiled already (a text element is
  // emitted line by line).
  void compileCurrent();
  void compileReferences(DocMeta& element);
  void compileStandards(DocMeta& element);

  bool inPartOne_ = false;  // the current PART line is PART 1
  const DocMeta* lastCompiled_ = nullptr;
  // Records compiled without a reference list to hold them.
  std::vector<std::unique_ptr<RefIDElem>> orphans_;
};

// Compiles one section of `store`: loads its text, reads its header (-64 when that fails,
// with the text released), fills referenceOut's number and title, runs the compilation
// into the two output lists, releases the text and writes the report block into `text`
// (replacing it), followed by "\n\n", 79 '-' and "\n". 0, or the load's code. The
// project lists are those the caller added the output lists to; only referenceProject is
// handed on to the report.
int compileSectionReferences(ZEQPIO& store, SectionHandle h, std::string& text, CListRefIDElement* referenceOut,
                             CSuperReferenceIDList* referenceProject, CListStdNoElement* standardOut,
                             CSuperReferenceIDList* standardProject, const ReportTexts& texts);

// The section's report block into `text` (replaced): "\n" + string 193 (number, title);
// with keys "\n\n" + string 194 and per key "\n" + string 195 (count, number, title).
void writeSectionReferenceReport(std::string& text, const KeyList& sortedKeys, const CListRefIDElement& sectionRecord,
                                 CSuperReferenceIDList* project, const CompileMetaDataReferences& compiled,
                                 const ReportTexts& texts);

// Report lines of a project list. The heading (string `stringId` with the long date and
// time as its one argument, then a separator) goes in only while there are no lines yet.
void addReportHeading(int stringId, CSuperReferenceIDList& project, const ReportTexts& texts);
// The line "\n" + 79 '-'.
void addReportSeparator(CSuperReferenceIDList& project);
// `lines` as one entry when not empty, then a separator.
void addReportLines(std::string_view lines, CSuperReferenceIDList& project);

}  // namespace zeq
