/*
 * Reduces a saved section to the page figures of a report: the bytes are parsed, a page format is
 * built from font, margins and width, and the laid-out pages are counted.
 */
#include "tools/section_editor/page_count.hpp"

#include <algorithm>
#include <charconv>
#include <string>

namespace zeq::section_editor {

int pageCountOf(const SectionText& text) { return pageCountOf(text, pageFormatOf(text, {}, "", "")); }

ProjectFont projectFontOf(const ProjectHeader& header) {
  ProjectFont font;
  font.width = header.defaultFormat.effectiveWidth();
  font.face = std::string(header.defaultFormat.face.view());
  font.size = header.defaultFormat.size;
  return font;
}

RunPages savedPagesOf(std::string_view bytes, const ProjectFont& font, std::string_view margins,
                      std::string_view pageWidth) {
  const SectionText text = SectionText::parse(bytes);
  RunPages out;
  out.pageCount = std::min(pageCountOf(text, pageFormatOf(text, font, margins, pageWidth)), 9999);
  int width = 0;
  const auto r = std::from_chars(pageWidth.data(), pageWidth.data() + pageWidth.size(), width);
  // The whole string must be a number: "660" is reported, "66x" is not, and "1000" shapes the
  // layout above yet stays unreported.
  if (r.ec == std::errc() && r.ptr == pageWidth.data() + pageWidth.size() && width >= 0 && width <= 999)
    out.pageWidth = width;
  out.charSize = kCharacterSize;
  return out;
}

}  // namespace zeq::section_editor
