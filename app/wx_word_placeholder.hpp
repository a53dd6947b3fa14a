#pragma once
// The placeholder pane of a Word run: it says that no word-processor document can be
// embedded on this system and shows the page header that would have been written into
// it, with its date, in the interface's language.

#include <wx/panel.h>

#include "app/word_road.hpp"

class wxStaticText;

namespace zeq::strings {
class StringBundle;
}

namespace zeq::ui {

class WxWordPlaceholder final : public wxPanel, public PlaceholderPane {
 public:
  // Texts 3210-3213 of `strings` (null: the English ones).
  WxWordPlaceholder(wxWindow* parent, const strings::StringBundle* strings);
  void showPlaceholder(const PlaceholderRecord& record) override;
  // The header line as it shows now.
  wxString headerText() const;

 private:
  std::string text(int id, const char* fallback, const std::vector<std::string>& args = {}) const;

  const strings::StringBundle* strings_;
  wxStaticText* header_ = nullptr;
};

}  // namespace zeq::ui
