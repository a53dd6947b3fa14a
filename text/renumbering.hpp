#pragma once
// Renumbering a section from the 1995 numbering edition to the 2004 one: the section's own
// number and the numbers it cites are looked up in the section-titles cross-walk table,
// the citations and their titles are rewritten in the items, the header gets the new
// number (and, where the title changed, the new title), and the section is checked in.
// A report block tells what was done: into the project's report lines in project mode,
// in a message box otherwise.

#include <string>
#include <string_view>

#include "store/section_handle.hpp"
#include "model/cross_index_records.hpp"
#include "text/reference_compilation.hpp"

namespace zeq {

class ZEQPIO;

// Result codes of a renumbering run besides those of the steps it calls.
namespace renumber_rc {
inline constexpr int kNumberNotInTable = -52;  // the section's own number has no row
inline constexpr int kTableUnavailable = -54;  // the cross-walk table cannot be read
inline constexpr int kHeaderProblem = -64;     // the header cannot be read, or its number not written
}  // namespace renumber_rc

// The section's transaction kind (see transactionKindName).
inline constexpr int kRenumberTransaction = 26;

// What a run reads besides the project: the report texts in the interface language and
// the cross-walk database ("SectXref.mdb" of the data folder, or a file given instead).
struct RenumberSettings {
  ReportTexts texts;
  std::string sectionTitlesPath;
};

// Renumbers section `h` of `store`. With a project list the section's record and its
// report lines go into it; without one the report is shown as a message box. 0, or:
// the load code, -64 header not readable or its number not written, -54 table not
// available, -52 the section's number not in the table, the code of joinHeaderAndLines
// or of replaceSectionText, or the code of a failed auto-save commit (after the report:
// the new version is in memory only). Every failure before the check-in leaves the
// section as it was; no report is written for a section that was not checked in.
int renumberProjectSections(ZEQPIO& store, SectionHandle h, CSuperReferenceIDList* project,
                            const RenumberSettings& settings);

// The same on the process-wide store: the application's interface language, its bundle
// from the program folder and the data folder's database.
int renumberProjectSections(SectionHandle h, CSuperReferenceIDList* project);

// "%2.2s %2.2s %2.2s" of the first six characters: the 2004 number with blanks
// ("013300" gives "01 33 00"); a shorter text leaves blank-padded pieces.
std::string formatSpacedNumber(std::string_view text);

// The report block of one renumbered section into `out` (replaced). `sortedKeys` are the
// cited numbers in ascending order, each looked up in `references`; `project` is null in
// single mode. `titleChanges` is composed by the run and handed over; the block does not
// hold it.
void writeRenumberReport(std::string& out, const KeyList& sortedKeys, const CListRefIDElement& section,
                         const CSuperReferenceIDList* project, const CMapStringToReferenceID& references,
                         const std::string& unmatchedReferences, const std::string& titleChanges,
                         const ReportTexts& texts);

}  // namespace zeq
