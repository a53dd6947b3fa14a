#include "tools/section_editor/page_count.hpp"

#include <algorithm>

#include "text/layout_directives.hpp"

namespace zeq::section_editor {

int pageCountOf(const SectionText& text) {
  std::size_t lines = 0;
  for (const TextLine& line : text.lines())
    if (line.level != 0 || !isLayoutDirective(line.text)) ++lines;
  return std::max(1, static_cast<int>((lines + kLinesPerPage - 1) / kLinesPerPage));
}

}  // namespace zeq::section_editor
