#pragma once
// The body of one structured section (`sectcon`): its approval date, three PARTs and the
// spec notes at section level. It is built, queried for its statistics and citations,
// output once (formatted lines, line-form export or events) and deleted before the next
// section is read.

#include <memory>
#include <string>
#include <string_view>

#include "model/paragraph_elements.hpp"
#include "model/section_statistics.hpp"
#include "model/tag_tree.hpp"

namespace zeq {

class LineFormatter;

// The family title of the header: three fixed lines per language (French for 1).
std::array<std::string_view, 3> familyTitle(int language);
// Its three lines joined by blanks, as a header item holds it (English unless 1).
const std::string& familyTitleText(int language);
// A 6-character number as three pairs: "%2.2s %2.2s %2.2s".
std::string pairSectionNumber(std::string_view number);
// "A-" and the family word of the language, the number and "++".
std::string sectionIdText(int language, std::string_view number);

class SectCon final : public Tag {
 public:
  // The number that ends the header's first line may be this long; longer ones are cut
  // at the line's end.
  static constexpr std::size_t kHeaderNumberLength = 14;
  // The latest quarter-end an approval date is shown as.
  static constexpr std::string_view kApprovalCap = "2006-09-30";

  // Reads the open `sectcon` element to its end tag. `sectionElementId` gives the level;
  // `language` (0 English, 1 French) is the language the standards are registered in.
  SectCon(TagSource& source, int tagId, int sectionElementId, int language);
  ~SectCon() override;

  std::string_view className() const override { return "SectCon"; }

  int getLevel() const { return level_; }
  // Null when the section has no (or an empty) approval date.
  const Text* approvalDateText() const { return approvalDate_.get(); }
  const SectionStatistics& statistics() const { return stats_; }
  const SectionStatistics& totals() const { return stats_; }
  int countStandardReferences() const { return stats_.standardRefTotal; }
  int countSectionReferences() const { return stats_.sectionRefTotal; }
  CMapStringToStandSummary& standardsMap() { return citations_.standards(); }
  // Index 0 English, 1 French; null for 2.
  CMapStringToReferenceID* referenceMap(int index) { return citations_.referenceMap(index); }

  // The formatted section: format record, id line, title header, then the PARTs and the
  // section-level notes the selection keeps.
  void formatSection(int language, std::string_view number, std::string_view title, std::string_view date,
                     bool approvalMode, LineFormatter& formatter, PrintCallback& cb);
  // Line-form export to the first sink when given, else the second; the last call's result.
  int exportSection(int language, std::string_view number, std::string_view title, std::string_view date,
                    ExportLineSink* first, ExportLineSink* second);
  // The section content as events; the last call's result.
  int emitEvents(std::string_view number, int unused, std::string_view date, ExportEventSink& sink);

  void writeFormatRecord(int language, std::string_view number, PrintCallback& cb);
  void writeTitleHeader(int language, std::string_view number, std::string_view title, std::string_view date,
                        bool approvalMode, PrintCallback& cb);
  int exportHeaderLines(int language, std::string_view number, std::string_view title, std::string_view date,
                        ExportLineSink& sink);
  // The number as the header shows it (a 6-character number in pairs) and how many
  // columns the right-hand block moves left for it.
  static std::string headerNumberText(std::string_view number, int& shift);

 protected:
  int addChildElement(TagSource& source, int tagId) override;

 private:
  SectionCitations citations_;
  int level_ = 0;
  std::unique_ptr<Text> approvalDate_;
  SectionStatistics stats_;
  ParaNumbering start_;
};

}  // namespace zeq
