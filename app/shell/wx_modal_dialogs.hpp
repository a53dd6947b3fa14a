#pragma once
// The modal dialogs open in a run, and their end when the program is told to end (SIGTERM):
// a window must not go while a dialog over it still runs its loop, or the dialog's
// unwinding reaches a parent that is gone. Each dialog is ended as Escape ends it,
// innermost first, each loop left to unwind before the next is ended; a dialog that would
// open meanwhile gets Cancel without showing. Once no modal loop is left, the end goes on.
//
// GTK runs some dialogs with no wx dialog around them (the file chooser's question before
// replacing a file, the printing dialog): they are found as the window holding GTK's grab.

#include <functional>
#include <vector>

#include <wx/modalhook.h>
#include <wx/timer.h>

typedef struct _GtkWidget GtkWidget;

namespace zeq::ui {

class WxModalDialogs final : public wxModalDialogHook {
 public:
  WxModalDialogs();
  ~WxModalDialogs() override;
  WxModalDialogs(const WxModalDialogs&) = delete;
  WxModalDialogs& operator=(const WxModalDialogs&) = delete;

  // Ends every modal dialog, then runs `then` (at once when none is open). A second call
  // while the first is under way changes nothing.
  void endAll(std::function<void()> then);
  bool ending() const { return ending_; }
  // The wx dialogs in their modal loops now, outermost first.
  const std::vector<wxDialog*>& open() const { return open_; }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;

 private:
  // Ends the innermost dialog not ended yet; with none left, runs what follows the end.
  void step();
  void release();

  std::vector<wxDialog*> open_;
  std::vector<wxDialog*> endedDialogs_;
  // GTK's own dialogs that were answered, held so that the address stays theirs.
  std::vector<GtkWidget*> endedWidgets_;
  std::function<void()> then_;
  bool ending_ = false;
  // Each dialog's loop ends at its next turn: the next step comes once it had one.
  wxTimer next_;
};

}  // namespace zeq::ui
