#pragma once
// The running font measured against the layout font of the column widths.

#include "app/shell/font_scale.hpp"

class wxFont;
class wxWindow;

namespace zeq::ui {

// The width of the 52 letters in the font `window` draws its texts in, or in the
// toolkit's default font for controls when no window is given.
FontScale measuredFontScale(const wxWindow* window = nullptr);
FontScale measuredFontScale(const wxFont& font);

}  // namespace zeq::ui
