#include "app/wx_main_frame.hpp"

namespace zeq::ui {

WxMainFrame::WxMainFrame(wxDocManager* manager, int language, const wxPoint& position, const wxSize& size)
    : wxDocMDIParentFrame(manager, nullptr, wxID_ANY, wxString(), position, size),
      baseTitle_(language == 1 ? "PLW-Edit Varnelle" : "ZEQ-Edit Varnel") {
  SetTitle(baseTitle_);
  CreateStatusBar(kPaneCount);
}

}  // namespace zeq::ui
