#pragma once
// The number of pages a section takes, as the editor reports it to the program (the
// advise data and "/GETPAGECNT"): the pages the page painter lays it out on. Every count
// the editor gives goes through here or through the session's page format.

#include <string_view>

#include "store/project_header.hpp"
#include "store/run_pages.hpp"
#include "tools/section_editor/page_layout.hpp"
#include "tools/section_editor/section_text.hpp"

namespace zeq::section_editor {

// The rows' own count, a fixed number of text lines a page, which only the row list keeps.
inline constexpr int kLinesPerPage = 60;

// The character size the editor reports: the size the store takes when an editor reports
// none, so that a save through this editor changes no section's width.
inline constexpr int kCharacterSize = 66;

// The pages of the page layout on the page format of the text alone (its format line, the
// built-in margins and font): what a session without the program's pokes counts. At least
// one page.
int pageCountOf(const SectionText& text);

// The project's default font and width as its header holds them.
ProjectFont projectFontOf(const ProjectHeader& header);

// What a save report says of the pages of `bytes`, the data file as saved, under the
// program's pokes (the project's default font, "/SETPRINTMARGINS", "/SETPAGEWIDTH"): the
// pages on that page format (at most 9999), the poked width when it fits the report's
// three digits (else none, and the program keeps the section's width), kCharacterSize.
// What the program records of a run's pages comes from here, through the editor's report
// or, for a check-in without an editor, directly.
RunPages savedPagesOf(std::string_view bytes, const ProjectFont& font, std::string_view margins,
                      std::string_view pageWidth);

}  // namespace zeq::section_editor
