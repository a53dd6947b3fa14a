/*
 * Measures how wide a fixed row of letters comes out in a font on the screen; the window overload
 * only picks the font.
 */
#include "app/shell/wx_font_scale.hpp"

#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace zeq::ui {

FontScale measuredFontScale(const wxFont& font) {
  static const wxString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // 26 capitals and 26 small letters: string and count change together.
  static_assert(kAverageSampleLetters == 52);
  wxScreenDC dc;
  dc.SetFont(font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const int width = dc.GetTextExtent(letters).x;
  FontScale scale;
  // A measured width of 0 leaves sampleWidth as FontScale initialises it.
  if (width > 0) scale.sampleWidth = width;
  return scale;
}

FontScale measuredFontScale(const wxWindow* window) {
  return measuredFontScale(window && window->GetFont().IsOk() ? window->GetFont()
                                                              : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
}

}  // namespace zeq::ui
