#pragma once
// The processors the full and the header-only parse hand the major elements to. Each
// builds the element's tree from the parser, traces its progress and passes the results on.

#include "model/section_header.hpp"

namespace zeq {

class ExportEventSink;
class PrintCallback;
class TagSource;

// A section element (ids 25-28) whose start tag was just read: builds its head, fills the
// header's number, id and titles, traces a progress line and, for the export sink ('u'),
// sends the section head's events to `events` (when given). The section's body is left
// for the caller to read. Returns 0.
int processSection(TagSource& source, int tagId, int sectionCount, bool dump, SGMLSectionHeader& header,
                   int language, PrintCallback& sink, ExportEventSink* events);

}  // namespace zeq
