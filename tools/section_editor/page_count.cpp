#include "tools/section_editor/page_count.hpp"

#include "tools/section_editor/page_layout.hpp"

namespace zeq::section_editor {

int pageCountOf(const SectionText& text) { return pageCountOf(text, pageFormatOf(text, {}, "", "")); }

}  // namespace zeq::section_editor
