/*
 * Binds an MDI child window's move and size events to a CChildFrame core, passing along the
 * section view of the moment, which may be null. Activation asks the core whether the document's
 * editor kind may be shown, and hides the window otherwise.
 */
#include "app/editing/wx_section_frame.hpp"

namespace zeq::ui {

WxSectionFrame::WxSectionFrame(wxDocument* document, wxView* view, wxDocMDIParentFrame* parent,
                               const Services& services, const wxString& title)
    : wxDocMDIChildFrame(document, view, parent, wxID_ANY, title), services_(services) {
  Bind(wxEVT_MOVE, &WxSectionFrame::onMove, this);
  Bind(wxEVT_SIZE, &WxSectionFrame::onSize, this);
}

bool WxSectionFrame::activateFrame() {
  const int kind = services_.editorKind ? services_.editorKind() : CChildFrame::kExternalEditor;
  if (!CChildFrame::ActivateFrame(kind)) {
    Hide();
    return false;
  }
  Show();
  Activate();
  return true;
}

Rect WxSectionFrame::screenRect() const {
  const wxRect r = GetScreenRect();
  // Rect takes edges, not a size: x 10 with width 300 gives a right edge of 310.
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

void WxSectionFrame::onMove(wxMoveEvent& event) {
  event.Skip();
  core_.OnMove(screenRect(), activeView());
}

void WxSectionFrame::onSize(wxSizeEvent& event) {
  event.Skip();
  const wxSize client = GetClientSize();
  core_.OnSize(CChildFrame::sizeKind(IsMaximized(), IsIconized()), client.x, client.y, activeView());
}

}  // namespace zeq::ui
