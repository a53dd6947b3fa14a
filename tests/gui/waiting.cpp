#include "tests/gui/waiting.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "tests/gui/gui_support.hpp"

namespace zeq::gui_testing {

bool settle(int timeoutMs) {
  // One pass of the loop at least: what the caller just did may not have queued anything
  // yet that the checks below can see (an X request still unanswered).
  bool passed = false;
  return pumpUntil(
      [&] {
        if (!std::exchange(passed, true)) return false;
        return !wxTheApp->HasPendingEvents() && wxPendingDelete.IsEmpty() && !g_main_context_pending(nullptr);
      },
      timeoutMs);
}

namespace {

struct Frame {
  GdkFrameClock* clock = nullptr;
  gulong handler = 0;
  bool painted = false;
};

void onAfterPaint(GdkFrameClock*, gpointer data) { static_cast<Frame*>(data)->painted = true; }

}  // namespace

bool drawn(int timeoutMs) {
  GdkDisplay* display = gdk_display_get_default();
  // The server has done what was asked of it, and its answers (exposures of windows just
  // mapped or raised) wait in the queue: they are read before the frame asked for below,
  // whose idle runs below the events' priority.
  gdk_display_sync(display);
  std::vector<std::unique_ptr<Frame>> frames;
  for (wxWindow* w : wxTopLevelWindows) {
    if (!w->IsShownOnScreen()) continue;
    auto* widget = static_cast<GtkWidget*>(w->GetHandle());
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    GdkFrameClock* clock = window ? gdk_window_get_frame_clock(window) : nullptr;
    if (!clock || std::any_of(frames.begin(), frames.end(), [&](const auto& f) { return f->clock == clock; })) continue;
    auto frame = std::make_unique<Frame>();
    frame->clock = clock;
    frame->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), frame.get());
    // A frame of the toolkit's clock lays out what waits for it and paints every region
    // invalidated until then.
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    frames.push_back(std::move(frame));
  }
  const bool painted = pumpUntil(
      [&] { return std::all_of(frames.begin(), frames.end(), [](const auto& f) { return f->painted; }); }, timeoutMs);
  for (const auto& f : frames) g_signal_handler_disconnect(f->clock, f->handler);
  gdk_display_sync(display);
  return painted;
}

bool pumpUntilPasses(const std::function<void()>& checks, int timeoutMs) {
  const auto passes = [&] {
    ::testing::TestPartResultArray results;
    {
      ::testing::ScopedFakeTestPartResultReporter quiet(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
      checks();
    }
    for (int i = 0; i < results.size(); ++i)
      if (results.GetTestPartResult(i).failed()) return false;
    return true;
  };
  if (pumpUntil(passes, timeoutMs)) return true;
  checks();
  return false;
}

namespace {

// The rows of the first tree view at or below `widget` that lists any, depth first, the
// containers' own inner parts included (a chooser's list is one).
int treeRowsBelow(GtkWidget* widget) {
  if (GTK_IS_TREE_VIEW(widget)) {
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
    const int rows = model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
    if (rows > 0) return rows;
  }
  if (!GTK_IS_CONTAINER(widget)) return 0;
  int rows = 0;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        int& found = *static_cast<int*>(data);
        if (found == 0) found = treeRowsBelow(child);
      },
      &rows);
  return rows;
}

}  // namespace

int fileChooserRows(wxWindow& dialog) {
  auto* widget = static_cast<GtkWidget*>(dialog.GetHandle());
  return widget ? treeRowsBelow(widget) : 0;
}

bool pointerOver(wxWindow& window, const wxPoint& at) {
  if (wxGetMousePosition() != at) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  gint x = 0, y = 0;
  GdkWindow* under = gdk_device_get_window_at_position(pointer, &x, &y);
  if (!under) return false;
  gpointer owner = nullptr;
  gdk_window_get_user_data(under, &owner);
  auto* target = static_cast<GtkWidget*>(window.GetHandle());
  if (!owner || !target || !GTK_IS_WIDGET(owner)) return false;
  auto* widget = GTK_WIDGET(owner);
  return widget == target || gtk_widget_is_ancestor(widget, target);
}

bool movePointer(wxUIActionSimulator& input, wxWindow& window, const wxPoint& at, int timeoutMs) {
  input.MouseMove(at);
  // The server answers where the pointer is after it has sent the move's own events, so
  // these wait in the queue that the settling empties.
  return pumpUntil([&] { return pointerOver(window, at); }, timeoutMs) && settle(timeoutMs);
}

bool movePointer(wxUIActionSimulator& input, const wxPoint& at, int timeoutMs) {
  input.MouseMove(at);
  return pumpUntil([&] { return wxGetMousePosition() == at; }, timeoutMs) && settle(timeoutMs);
}

bool inputHandled(wxUIActionSimulator& input, int timeoutMs) {
  return movePointer(input, wxGetMousePosition() + wxPoint(1, 0), timeoutMs);
}

}  // namespace zeq::gui_testing
