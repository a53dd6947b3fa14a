#pragma once
// The main window: an MDI parent frame of the document manager (its children are tabs on
// GTK), titled with the program's name and the active document's.

#include <wx/docmdi.h>

namespace zeq::ui {

class WxMainFrame : public wxDocMDIParentFrame {
 public:
  // `language` 0 English, 1 French: the program's name in the title.
  WxMainFrame(wxDocManager* manager, int language, const wxPoint& position, const wxSize& size);

  // The status pane count: the message pane, two panes of the project frame, three lock
  // indicators.
  static constexpr int kPaneCount = 6;

  const wxString& baseTitle() const { return baseTitle_; }

 private:
  wxString baseTitle_;
};

}  // namespace zeq::ui
