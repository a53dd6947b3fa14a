#include "app/shell/wx_toolkit_sizes.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include <wx/toplevel.h>
#include <wx/window.h>

namespace zeq::ui {

wxSize toolkitMinimum(const wxWindow& window) {
  auto* widget = static_cast<GtkWidget*>(window.GetHandle());
  if (!widget) return {0, 0};
  GtkRequisition smallest{}, natural{};
  gtk_widget_get_preferred_size(widget, &smallest, &natural);
  return {smallest.width, smallest.height};
}

void sizeBeforeFirstShow(wxTopLevelWindow& window) {
  auto* widget = static_cast<GtkWidget*>(window.GetHandle());
  if (!widget || window.IsShown() || gtk_widget_get_realized(widget)) return;
  // What GTK will ask the window manager for: wx's size without the frame.
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
  if (width <= 1 || height <= 1) return;
  // The controls take their places at wx's size first, then GTK gives them theirs.
  window.SendSizeEvent();
  GtkRequisition smallest{}, natural{};
  gtk_widget_get_preferred_size(widget, &smallest, &natural);
  GtkAllocation whole{0, 0, std::max(width, smallest.width), std::max(height, smallest.height)};
  gtk_widget_size_allocate(widget, &whole);
}

void layOutBeforeDrawing(wxWindow& window) {
  wxWindow* top = wxGetTopLevelParent(&window);
  auto* widget = top ? static_cast<GtkWidget*>(top->GetHandle()) : nullptr;
  if (!widget || !GTK_IS_CONTAINER(widget) || !gtk_widget_get_mapped(widget)) return;
  gtk_container_check_resize(GTK_CONTAINER(widget));
}

}  // namespace zeq::ui
