#pragma once
// The number of pages a section takes, as the editor reports it to the program (the
// advise data and "/GETPAGECNT"). Every count the editor gives goes through here, so the
// rule can become the page painter's without touching its callers.

#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

// Pages are a fixed number of text lines.
inline constexpr int kLinesPerPage = 60;

// The text lines the pages hold: every line but the layout directives (control-0 lines
// such as "$TABLE", which lay the others out and take no line of their own); the format
// line is no line of the text. At least one page.
int pageCountOf(const SectionText& text);

}  // namespace zeq::section_editor
