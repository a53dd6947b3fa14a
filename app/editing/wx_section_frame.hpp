#pragma once
// The window of one editing run: a document MDI child frame over `CChildFrame`. Its moves
// and size changes go to the active section view's editor link, or are remembered while
// there is no view yet. Only an embedded Word run shows it.

#include <functional>

#include <wx/docmdi.h>

#include "app/editing/section_frame.hpp"

namespace zeq::ui {

class WxSectionFrame final : public wxDocMDIChildFrame {
 public:
  struct Services {
    // The frame's active section view; null while it has none.
    std::function<SectionFrameView*()> activeView;
    // The editor kind of the frame's document.
    std::function<int()> editorKind;
  };

  WxSectionFrame(wxDocument* document, wxView* view, wxDocMDIParentFrame* parent, const Services& services,
                 const wxString& title = wxString());

  CChildFrame& core() { return core_; }
  // The framework's activation: shown and activated for embedded Word only, hidden for
  // the external editor and the shell's print. True when shown.
  bool activateFrame();
  // The section view's first update, which has the frame record its own place.
  void recordPlace() { core_.MoveEditorWindow(screenRect(), nullptr); }

 private:
  void onMove(wxMoveEvent& event);
  void onSize(wxSizeEvent& event);
  Rect screenRect() const;
  SectionFrameView* activeView() const { return services_.activeView ? services_.activeView() : nullptr; }

  Services services_;
  CChildFrame core_;
};

}  // namespace zeq::ui
