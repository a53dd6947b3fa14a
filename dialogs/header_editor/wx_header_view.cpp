/*
 * Sets up a rich text control that can be made by class name and reaches the program only through
 * one global host pointer. Create builds the window, binds focus and F1 to the host, then applies
 * the default format.
 */
#include "dialogs/header_editor/wx_header_view.hpp"

#include <wx/colour.h>
#include <wx/font.h>

#include "dialogs/header_editor/header_panes.hpp"

namespace zeq::ui {

wxIMPLEMENT_DYNAMIC_CLASS(ZEQHeaderView, wxTextCtrl);

namespace {
// Not owned: whoever sets it must reset it to null before the host is destroyed.
HeaderViewHost* theHost = nullptr;
}  // namespace

void setHeaderViewHost(HeaderViewHost* host) { theHost = host; }
HeaderViewHost* headerViewHost() { return theHost; }

bool ZEQHeaderView::Create(wxWindow* parent, wxWindowID id) {
  if (!wxTextCtrl::Create(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_RICH2 | wxBORDER_NONE))
    return false;
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    // Focus counts as activation; Skip lets the native control handle the focus too.
    OnActivateView(true);
    e.Skip();
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // F1 is consumed only when the host did show help; otherwise the key goes on.
    if (e.GetKeyCode() == WXK_F1 && e.GetModifiers() == wxMOD_NONE && theHost && theHost->showHelp(this)) return;
    e.Skip();
  });
  OnInitialUpdate();
  return true;
}

void ZEQHeaderView::OnInitialUpdate() {
  // The face the format names is not on this system: the fixed-pitch family is, through
  // fontconfig's matching.
  const wxFont fixed(wxFontInfo(kHeaderViewPoints).Family(wxFONTFAMILY_TELETYPE));
  wxTextAttr format;
  format.SetFont(fixed);
  format.SetFontWeight(wxFONTWEIGHT_NORMAL);
  format.SetFontStyle(wxFONTSTYLE_NORMAL);
  format.SetFontUnderlined(false);
  SetFont(fixed);
  SetDefaultStyle(format);
  SetBackgroundColour(wxColour(pane_colour::kNormal.r, pane_colour::kNormal.g, pane_colour::kNormal.b));
}

void ZEQHeaderView::OnActivateView(bool activate) {
  if (!activate) return;
  if (theHost) theHost->viewActivated(static_cast<const void*>(this));
}

}  // namespace zeq::ui
