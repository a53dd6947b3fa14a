#pragma once
// The processors the full and the header-only parse hand the major elements to. Each
// builds the element's tree from the parser, traces its progress and passes the results on.

#include <string>

#include "model/section_header.hpp"
#include "model/cross_index_records.hpp"

namespace zeq {

class ExportEventSink;
class PrintCallback;
class SGMLParser;
class SRSummary;
class TagSource;

// A section element (ids 25-28) whose start tag was just read: builds its head, fills the
// header's number, id and titles, traces a progress line and, for the export sink ('u'),
// sends the section head's events to `events` (when given). The section's body is left
// for the caller to read. Returns 0.
int processSection(TagSource& source, int tagId, int sectionCount, bool dump, SGMLSectionHeader& header, int language,
                   PrintCallback& sink, ExportEventSink* events);

// Front matter (3) or back matter (5): read, traced, dumped ("PFRONT.TRC", "PBACK.TRC")
// while the dump folder is open, and discarded. Returns 0.
int processFrontMatter(TagSource& source, int tagId);
// A division's head, traced and, with `dump`, dumped into "Trace/PDIV.TRC" (new for the
// first division of a parse). Returns 0.
int processDivision(TagSource& source, int divisionCount, bool dump);
// A mini-master (76, read and discarded) or mini-spec (77, fills the header like a
// section; dumped into "PMINI.TRC", new for the first of a parse). Returns 0.
int processMini(TagSource& source, bool miniSpec, int tagId, int count, SGMLSectionHeader& header, int language);

// Copies of a section's reference summaries for a caller that collects them.
struct ReferenceReportHolder {
  SRSummary* english = nullptr;
  SRSummary* french = nullptr;
};

// What the full parse tells the section-content processor.
struct SectionContentJob {
  bool afterMiniSpec = false;  // the last major element was a mini-spec
  bool dump = false;
  bool selected = false;
  int approvalFlag = 0;
  int lastMajorId = 0;
  std::string number;
  std::string id;
  std::string title;
  int language = 0;
  KeyList* standardKeys = nullptr;          // gets the standards' sorted keys when given
  ReferenceReportHolder* holder = nullptr;  // gets copies of the reference summaries (sink 'u')
};

// The section content (31) whose start tag was just read: builds it, takes its date,
// merges its citations into the parser's summaries, copies its statistics and, when it is
// selected, outputs it by the sink: the output file for 'q', the Word dump for 'w',
// events to `events` for 'u', the search records for 'v', formatted lines for any other.
// `date` gets the header date used. Returns 0.
int processSectionContent(SGMLParser& parser, const SectionContentJob& job, std::string& date, PrintCallback& sink,
                          ExportEventSink* events);

}  // namespace zeq
