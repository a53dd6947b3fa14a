#pragma once
// ZEQHeaderView: a further rich-edit view of the header editor, with a fixed-pitch default
// format. The editor's pane tree never makes one; it is there to be made by its class name
// (wxCreateDynamicObject("ZEQHeaderView"), then Create). It draws nothing of its own,
// reports its activation to the active project frame, and F1 shows the header editor's
// help topic.

#include <wx/textctrl.h>

namespace zeq::ui {

// The default format: a fixed-pitch face at 11 points, no effects, on the panes' normal
// background (pane_colour::kNormal).
inline constexpr int kHeaderViewPoints = 11;

class ZEQHeaderView : public wxTextCtrl {
 public:
  ZEQHeaderView() = default;
  // Makes the window (multi-line, rich) and runs the first update.
  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY);

  // The first update: the default format and the background.
  void OnInitialUpdate();
  // The view became active (or stopped being so): the active project frame hears of an
  // activation; a top-level window without a project tab hears nothing.
  void OnActivateView(bool activate);

 private:
  wxDECLARE_DYNAMIC_CLASS(ZEQHeaderView);
};

}  // namespace zeq::ui
