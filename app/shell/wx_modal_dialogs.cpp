#include "app/shell/wx_modal_dialogs.hpp"

#include <algorithm>
#include <utility>

#include <gtk/gtk.h>

#include <wx/dialog.h>

namespace zeq::ui {

namespace {

// Long enough for an ended loop to unwind before the next look, short enough not to be seen.
constexpr int kStepMilliseconds = 20;

template <typename T>
bool holds(const std::vector<T>& items, T item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// What Escape does: a dialog in a wx loop ends with Cancel; one that GTK runs (the native
// message box) gets GTK's cancel answer, which wx reads as Cancel too.
void endAsEscapeDoes(wxDialog& dialog) {
  if (dialog.IsModal()) {
    dialog.EndModal(wxID_CANCEL);
    return;
  }
  GtkWidget* widget = static_cast<GtkWidget*>(dialog.GetHandle());
  if (widget && GTK_IS_DIALOG(widget)) gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
}

}  // namespace

WxModalDialogs::WxModalDialogs() {
  Register();
  next_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { step(); });
}

WxModalDialogs::~WxModalDialogs() {
  next_.Stop();
  release();
  Unregister();
}

void WxModalDialogs::endAll(std::function<void()> then) {
  if (ending_) return;
  ending_ = true;
  then_ = std::move(then);
  next_.Start(kStepMilliseconds);
  step();
}

int WxModalDialogs::Enter(wxDialog* dialog) {
  // Nobody is there to answer it: it ends as if cancelled, unseen.
  if (ending_) return wxID_CANCEL;
  open_.push_back(dialog);
  return wxID_NONE;
}

void WxModalDialogs::Exit(wxDialog* dialog) {
  std::erase(open_, dialog);
  std::erase(endedDialogs_, dialog);
}

void WxModalDialogs::step() {
  if (!ending_ || !then_) return;
  // The innermost modal window is the one that holds GTK's grab.
  GtkWidget* grab = gtk_grab_get_current();
  if (grab && GTK_IS_MENU_SHELL(grab)) {
    // A popped-up menu runs a loop of its own too: it closes as a click beside it does.
    gtk_menu_shell_cancel(GTK_MENU_SHELL(grab));
    return;
  }
  GtkWidget* top = grab ? gtk_widget_get_toplevel(grab) : nullptr;
  wxDialog* inner = nullptr;
  for (wxDialog* dialog : open_)
    if (static_cast<GtkWidget*>(dialog->GetHandle()) == top) inner = dialog;
  if (!inner && top && GTK_IS_DIALOG(top)) {
    // One of GTK's own, run inside a dialog of ours.
    if (!holds(endedWidgets_, top)) {
      g_object_ref(top);
      endedWidgets_.push_back(top);
      gtk_dialog_response(GTK_DIALOG(top), GTK_RESPONSE_CANCEL);
    }
    return;
  }
  if (!inner && !open_.empty()) inner = open_.back();
  if (inner) {
    if (!holds(endedDialogs_, inner)) {
      endedDialogs_.push_back(inner);
      endAsEscapeDoes(*inner);
    }
    return;
  }
  // No loop is left: the end goes on. Dialogs stay refused, as nobody will answer them.
  next_.Stop();
  release();
  const std::function<void()> then = std::move(then_);
  then_ = nullptr;
  then();
}

void WxModalDialogs::release() {
  for (GtkWidget* widget : endedWidgets_) g_object_unref(widget);
  endedWidgets_.clear();
}

}  // namespace zeq::ui
