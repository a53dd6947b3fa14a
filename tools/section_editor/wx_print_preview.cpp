/*
 * Shows laid-out pages one at a time as bitmaps in a modal dialog and runs a print callback on
 * request. showPrintPreview takes pages and format from the session and blocks until the dialog
 * closes. The buttons and keys both lead to showPage, which keeps the page number in range, paints
 * that page and brings the label, buttons and scroll area into line with it. Printing goes through
 * the callback alone, and its outcome is shown beside the buttons while the dialog stays open.
 */
#include "tools/section_editor/wx_print_preview.hpp"

#include <algorithm>
#include <cstring>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "tools/section_editor/editor_session.hpp"
#include "tools/section_editor/editor_texts.hpp"
#include "tools/section_editor/page_painter.hpp"
#include "tools/section_editor/page_print.hpp"

namespace zeq::section_editor {

namespace {

wxString fromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

// Pixels to the point: a page about as large as it is on paper on a 96 dpi screen.
constexpr double kPixelsPerPoint = 96.0 / 72.0;

// Copies a painted page into a wxImage, whose buffer is packed as three bytes a pixel in red,
// green, blue order. An image with no area gives a 1 by 1 bitmap, so the caller still has
// something to set.
wxBitmap bitmapOf(const PageImage& image) {
  if (image.width <= 0 || image.height <= 0) return wxBitmap(1, 1);
  wxImage out(image.width, image.height, false);
  unsigned char* rgb = out.GetData();
  for (int y = 0; y < image.height; ++y) {
    // Rows are found by stride, not by width times four, because a row may carry padding after its
    // last pixel.
    const std::uint8_t* row =
        image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride);
    for (int x = 0; x < image.width; ++x) {
      // Cairo's RGB24 pixel is a native 32-bit 0x00RRGGBB word.
      std::uint32_t pixel = 0;
      // Shifting the whole word keeps the colour order right on either byte order: 0x00123456
      // gives 0x12, 0x34, 0x56.
      std::memcpy(&pixel, row + static_cast<std::size_t>(x) * 4, 4);
      *rgb++ = static_cast<unsigned char>(pixel >> 16);
      *rgb++ = static_cast<unsigned char>(pixel >> 8);
      *rgb++ = static_cast<unsigned char>(pixel);
    }
  }
  return wxBitmap(out);
}

}  // namespace

// The texts are held by reference and must outlive the dialog; the pages, format and callback are
// its own.
WxPrintPreview::WxPrintPreview(wxWindow* parent, const EditorTexts& texts, const std::string& sectionName,
                               std::vector<LaidOutPage> pages, PageFormat format, std::function<std::string()> print)
    : wxDialog(parent, wxID_ANY, fromUtf8(texts.text(kPreviewTitleText, {sectionName})), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX),
      texts_(texts),
      pages_(std::move(pages)),
      format_(std::move(format)),
      print_(std::move(print)) {
  previous_ = new wxButton(this, wxID_BACKWARD, fromUtf8(texts.text(kPreviewPreviousText)));
  next_ = new wxButton(this, wxID_FORWARD, fromUtf8(texts.text(kPreviewNextText)));
  pageLabel_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  auto* printButton = new wxButton(this, wxID_PRINT, fromUtf8(texts.text(kPreviewPrintText)));
  auto* close = new wxButton(this, wxID_CLOSE, fromUtf8(texts.text(kPreviewCloseText)));
  noticeLabel_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  // Escape acts as a click on the Close button, so it ends the modal loop through the same
  // handler.
  SetEscapeId(wxID_CLOSE);

  canvas_ = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL);
  canvas_->SetBackgroundColour(wxColour(128, 128, 128));
  picture_ = new wxStaticBitmap(canvas_, wxID_ANY, wxBitmap(1, 1));
  auto* canvasSizer = new wxBoxSizer(wxVERTICAL);
  canvasSizer->Add(picture_, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 12);
  canvas_->SetSizer(canvasSizer);
  canvas_->SetScrollRate(16, 16);

  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  bar->Add(previous_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  bar->Add(next_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  bar->Add(pageLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  bar->Add(noticeLabel_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  bar->Add(printButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  bar->Add(close, 0, wxALIGN_CENTER_VERTICAL);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(bar, 0, wxEXPAND | wxALL, 8);
  top->Add(canvas_, 1, wxEXPAND);
  SetSizer(top);

  // The page's width and most of its height, on a screen that has room for it.
  const int width = static_cast<int>(format_.paperWidth * kPixelsPerPoint) + 60;
  // Paper sizes are in points: 612 by 792 gives 816 + 60 = 876 wide and 1056 * 0.8 = 844 high, the
  // fraction dropped.
  const int height = static_cast<int>(format_.paperHeight * kPixelsPerPoint * 0.8);
  SetSize(FromDIP(wxSize(std::max(width, GetBestSize().x), height)));
  CentreOnParent();

  previous_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showPage(page_ - 1); });
  next_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showPage(page_ + 1); });
  printButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { printPages(); });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CLOSE); });
  // The char hook sees keys before the focused child does, so paging works while a button has the
  // focus.
  Bind(wxEVT_CHAR_HOOK, &WxPrintPreview::onKey, this);
  // Comes last because showPage uses the controls made above. page_ is still 0 here, so page 1
  // counts as a change and is painted.
  showPage(1);
}

// Out-of-range requests are clamped, so callers can pass page_ - 1 or page_ + 1 unchecked: on page
// 1, asking for 0 becomes 1 and returns without repainting. The empty check must come before the
// clamp, whose upper bound would otherwise be 0, below its lower bound.
void WxPrintPreview::showPage(int page) {
  if (pages_.empty()) return;
  page = std::clamp(page, 1, pageCount());
  if (page == page_) return;
  page_ = page;
  picture_->SetBitmap(bitmapOf(paintPageImage(pages_[static_cast<std::size_t>(page - 1)], format_, kPixelsPerPoint)));
  pageLabel_->SetLabel(fromUtf8(texts_.text(kPreviewPageText, {std::to_string(page), std::to_string(pageCount())})));
  previous_->Enable(page > 1);
  next_->Enable(page < pageCount());
  // The new bitmap may differ in size from the last, so the scrollable area is measured again
  // before the view returns to the top left.
  canvas_->FitInside();
  canvas_->Scroll(0, 0);
  Layout();
}

// An empty string from the callback means success; anything else is shown as it stands. The count
// in the success message is the preview's own page count.
void WxPrintPreview::printPages() {
  if (!print_) return;
  const std::string problem = print_();
  notice_ = problem.empty() ? texts_.text(kPrintedText, {std::to_string(pageCount())}) : problem;
  noticeLabel_->SetLabel(fromUtf8(notice_));
  Layout();
}

void WxPrintPreview::onKey(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_PAGEUP: showPage(page_ - 1); break;
    case WXK_PAGEDOWN: showPage(page_ + 1); break;
    case WXK_HOME: showPage(1); break;
    case WXK_END: showPage(pageCount()); break;
    // Keys not handled here must be skipped on, or Escape and button navigation would stop
    // working.
    default: event.Skip(); break;
  }
}

// The section's topic stands in for the title when it has no name. The callback holds the session
// by reference, so the session must last until ShowModal returns.
void showPrintPreview(wxWindow* parent, EditorSession& session) {
  EditorSession::Pages laidOut = session.laidOutPages();
  const std::string name = session.sectionName().empty() ? session.topic() : session.sectionName();
  WxPrintPreview preview(parent, EditorTexts::of(session.french()), name, std::move(laidOut.pages), laidOut.format,
                         [&session] { return session.printNow(0, 999); });
  preview.ShowModal();
}

std::string printPreviewMenuText(const EditorSession& session) {
  return EditorTexts::of(session.french()).text(kPreviewMenuText);
}

std::string printPreviewMenuHelp(const EditorSession& session) {
  return EditorTexts::of(session.french()).text(kPreviewMenuHelpText);
}

}  // namespace zeq::section_editor
