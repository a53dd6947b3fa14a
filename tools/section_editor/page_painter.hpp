#pragma once
// The page painter: laid-out pages drawn with cairo, the same drawing for the PDF that is
// printed and for the preview's images. Text goes through cairo's own font selection
// (fontconfig, the face as the family only) and is kept as text in the PDF, so a printed
// page can be searched and copied.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/section_editor/page_layout.hpp"

typedef struct _cairo cairo_t;

namespace zeq::section_editor {

// Draws `page` on `cr`, whose user space is the page in points.
void paintPage(cairo_t* cr, const LaidOutPage& page, const PageFormat& format);

// Writes pages `first` to `last` (1-based, inclusive, within `pages`) into a new PDF file
// at `path`, titled `title` (UTF-8): true, or false with `error`.
bool writePagesPdf(const std::vector<LaidOutPage>& pages, const PageFormat& format, int first, int last,
                   const std::string& title, const std::string& path, std::string& error);

// One page as an image, `pixelsPerPoint` pixels to the point, on white: rows of
// 0x00RRGGBB pixels, `stride` bytes apart.
struct PageImage {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> pixels;
};
PageImage paintPageImage(const LaidOutPage& page, const PageFormat& format, double pixelsPerPoint);

}  // namespace zeq::section_editor
