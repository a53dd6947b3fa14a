#pragma once
// The number of pages a section takes, as the editor reports it to the program (the
// advise data and "/GETPAGECNT"): the pages the page painter lays it out on. Every count
// the editor gives goes through here or through the session's page format.

#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

// The rows' own count, a fixed number of text lines a page, which only the row list keeps.
inline constexpr int kLinesPerPage = 60;

// The pages of the page layout on the page format of the text alone (its format line, the
// built-in margins and font): what a session without the program's pokes counts. At least
// one page.
int pageCountOf(const SectionText& text);

}  // namespace zeq::section_editor
