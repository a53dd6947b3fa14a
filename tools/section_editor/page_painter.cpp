/*
 * Draws laid-out pages with cairo and delivers them as a PDF file or as a block of pixels.
 * paintPage does the drawing, in points; writePagesPdf calls it once for each page of the range on
 * a PDF surface, and paintPageImage calls it once on a white bitmap scaled from points to pixels.
 * In both, the context is released before the surface is finished or read.
 */
#include "tools/section_editor/page_painter.hpp"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/codepage/codepage.hpp"

namespace zeq::section_editor {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

}  // namespace

void paintPage(cairo_t* cr, const LaidOutPage& page, const PageFormat& format) {
  const std::string face = codepage::cp437ToUtf8(format.face);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_size(cr, format.fontSize);
  for (const PageRow& row : page.rows) {
    const double y = format.baselineOf(row.row);
    for (const PageRun& run : row.runs) {
      const double x = format.xOf(run.column);
      // The face is picked again for each run because the weight is part of cairo's font choice
      // and can change within a row.
      cairo_select_font_face(cr, face.c_str(), CAIRO_FONT_SLANT_NORMAL,
                             run.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, format.fontSize);
      const std::string text = codepage::cp437ToUtf8(run.text);
      // Blanks draw nothing; an underlined field of blanks is its rule only.
      if (text.find_first_not_of(' ') != std::string::npos) {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, text.c_str());
      }
      if (run.underline) {
        // The rule spans the run's columns, so that rules of blanks line up with text.
        const double width = static_cast<double>(run.text.size()) * format.columnWidth;
        // At 11 points the rule is 0.66 points thick; below about 8.3 points the floor of 0.5
        // takes over.
        const double thickness = std::max(0.5, format.fontSize * 0.06);
        cairo_set_line_width(cr, thickness);
        cairo_move_to(cr, x, y + format.fontSize * 0.15);
        cairo_line_to(cr, x + width, y + format.fontSize * 0.15);
        cairo_stroke(cr);
      }
    }
  }
}

bool writePagesPdf(const std::vector<LaidOutPage>& pages, const PageFormat& format, int first, int last,
                   const std::string& title, const std::string& path, std::string& error) {
  // Checked before the surface exists, so a bad range creates no file and the index n - 1 below
  // stays within `pages`.
  if (first < 1 || last > static_cast<int>(pages.size()) || first > last) {
    error = "no page to print";
    return false;
  }
  Surface surface(cairo_pdf_surface_create(path.c_str(), format.paperWidth, format.paperHeight));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = path + ": " + cairo_status_to_string(cairo_surface_status(surface.get()));
    return false;
  }
  if (!title.empty()) cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "zeq-section-editor");
  Context cr(cairo_create(surface.get()));
  for (int n = first; n <= last; ++n) {
    paintPage(cr.get(), pages[static_cast<std::size_t>(n - 1)], format);
    cairo_show_page(cr.get());
  }
  // A context keeps its first error, so one look after the last page covers all the drawing; it
  // has to be read before the context is released.
  const cairo_status_t drawn = cairo_status(cr.get());
  cr.reset();
  // Finishing writes out the rest of the PDF, so a write failure may show only in the surface
  // status read after it.
  cairo_surface_finish(surface.get());
  const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    error = path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

PageImage paintPageImage(const LaidOutPage& page, const PageFormat& format, double pixelsPerPoint) {
  PageImage image;
  // US Letter at 2 pixels to the point gives 1224 by 1584; a very small scale still gives one
  // pixel each way.
  image.width = std::max(1, static_cast<int>(std::lround(format.paperWidth * pixelsPerPoint)));
  image.height = std::max(1, static_cast<int>(std::lround(format.paperHeight * pixelsPerPoint)));
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return PageImage{};
  {
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
    cairo_scale(cr.get(), pixelsPerPoint, pixelsPerPoint);
    paintPage(cr.get(), page, format);
  }
  cairo_surface_flush(surface.get());
  image.stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Copied out, because the surface's own buffer goes away with the surface on return.
  image.pixels.assign(data, data + static_cast<std::size_t>(image.stride) * static_cast<std::size_t>(image.height));
  return image;
}

}  // namespace zeq::section_editor
