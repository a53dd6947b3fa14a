#pragma once
// The project's cross-reference report: every editable section compiled for the section
// numbers its text cites, then the cited numbers that are no section of the project, the
// one-way references, each section's block and all references, shown in the text viewer.
// Nothing in the project changes; every run compiles the sections anew.

#include <functional>
#include <string>
#include <vector>

#include "platform/files/lines.hpp"

namespace zeq::ui {

class Workspace;

// Bundle strings of the report.
namespace xrefstring {
inline constexpr int kCitedBy = 188;  // %1 cited number, %2 the citing sections
inline constexpr int kMissingHeading = 189;
inline constexpr int kOneWayHeading = 190;
inline constexpr int kOneWay = 191;         // %1 the cited section, %2 the citing one
inline constexpr int kCompiledCount = 196;  // %1
inline constexpr int kAllHeading = 197;
// Ids of its own: 186 is the renumbering report's heading and 192 the import's
// write-protected message.
inline constexpr int kHeading = 240;  // %1 the long date and time
inline constexpr int kNothingToReport = 241;
inline constexpr int kLeftOut = 242;  // %1 the sections that could not be read
}  // namespace xrefstring

// The name the report is shown under.
inline constexpr const char* kCrossReferenceReportName = "Project Cross-Reference Referenced Section Numbers";

// Shows the lines under the name.
using ReportShower = std::function<int(const files::Lines&, const std::string&)>;

struct CrossReferenceResult {
  // The report's entries as the report assembles them (ANSI; an entry may hold several
  // lines separated by "\n"); empty when there was nothing to report.
  std::vector<std::string> entries;
  // The lines shown (UTF-8, one per line).
  files::Lines lines;
  int compiled = 0;  // sections compiled without error
};

// The report's entries as display lines, UTF-8: each entry split at its "\n" (one ending
// in "\n" gives a last empty line); or, `runTogether`, the entries read as one text whose
// last "\n" only ends its last line, CR LF taken as a line end.
files::Lines reportDisplayLines(const std::vector<std::string>& entries, bool runTogether = false);

// Builds the report of the slot's project and shows it through `show` (empty:
// showLinesInNotepad); with nothing cited and no section left out it says so and shows
// nothing. The heading is dated by the workspace's clock, else std::time, in the
// preferences' interface language and the workspace's strings.
CrossReferenceResult buildProjectCrossReference(Workspace& workspace, int slot, const ReportShower& show = {});

}  // namespace zeq::ui
