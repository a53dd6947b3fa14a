#pragma once
// ZEQHeaderView: a further rich-edit view of the header editor, with a fixed-pitch default
// format. The editor's pane tree never makes one; it is there to be made by its class name
// (wxCreateDynamicObject("ZEQHeaderView"), then Create), so what it reaches of the
// program comes through the one host the program sets. It draws nothing of its own,
// reports its activation to the active project frame, and F1 shows the header editor's
// help topic.

#include <wx/textctrl.h>

namespace zeq::ui {

// The default format: a fixed-pitch face at 11 points, no effects, on the panes' normal
// background (pane_colour::kNormal).
inline constexpr int kHeaderViewPoints = 11;

// What the views reach of the running program.
class HeaderViewHost {
 public:
  virtual ~HeaderViewHost() = default;
  // The header editor's help topic over `view`: false when there is no help to show.
  virtual bool showHelp(wxWindow* view) = 0;
  // A view became active: the active project frame hears of it.
  virtual void viewActivated(const void* view) = 0;
};

// The views' host; null (the start): F1 and an activation do nothing.
void setHeaderViewHost(HeaderViewHost* host);
HeaderViewHost* headerViewHost();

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
