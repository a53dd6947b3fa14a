// A GTK module that window_bench loads into the programs it times (GTK_MODULES), so that
// the program under test and the bare frames beside it are watched the same way and from
// inside the toolkit, with nothing of the program changed. It sends one datagram per
// event to the socket WINDOW_PROBE_SOCKET names, each a line of text:
//
//   map PID NS PEAK HINT X Y W H TITLE       a top-level window was mapped (HINT: 0
//                                            normal, 1 dialog, ... as GdkWindowTypeHint)
//   list PID NS PEAK ROWS X Y W H ROWHEIGHT  a tree view was drawn holding ROWS rows, the
//                                            first such draw for each row count from
//                                            WINDOW_PROBE_ROWS up; X Y W H its rows'
//                                            visible area on the screen
//   motion PID NS 0 COUNT                    a pointer motion reached the program
//
// NS is CLOCK_MONOTONIC in nanoseconds, PEAK the process's peak resident memory so far in
// kB (VmHWM). With WINDOW_PROBE_EXIT=map or =list the process
// ends (status 0) right after that event, for profiling a run up to it.

#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int probeSocket = -1;
sockaddr_un probeAddress{};
long minimumRows = 1;
std::string exitAfter;
long lastReportedRows = -1;
unsigned long motions = 0;
// The last motion counted, by where and when it happened.
guint32 lastMotionTime = 0;
double lastMotionX = -1, lastMotionY = -1;

long long nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void send(const std::string& line, const char* event) {
  if (probeSocket >= 0)
    (void)sendto(probeSocket, line.data(), line.size(), 0, reinterpret_cast<const sockaddr*>(&probeAddress),
                 sizeof probeAddress);
  if (exitAfter == event) _exit(0);
}

long peakKb() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(status);
  return kb;
}

std::string head(const char* event, bool withPeak = true) {
  const long long ns = nowNs();
  return std::string(event) + " " + std::to_string(getpid()) + " " + std::to_string(ns) + " " +
         std::to_string(withPeak ? peakKb() : 0L);
}

gboolean onMapEvent(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 1) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  if (!GTK_IS_WINDOW(widget) || !gtk_widget_is_toplevel(widget)) return TRUE;
  GdkWindow* window = gtk_widget_get_window(widget);
  int x = 0, y = 0;
  if (window) gdk_window_get_origin(window, &x, &y);
  const char* title = gtk_window_get_title(GTK_WINDOW(widget));
  send(head("map") + " " + std::to_string(static_cast<int>(gtk_window_get_type_hint(GTK_WINDOW(widget)))) + " " +
           std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(gtk_widget_get_allocated_width(widget)) +
           " " + std::to_string(gtk_widget_get_allocated_height(widget)) + " " + (title ? title : ""),
       "map");
  return TRUE;
}

// After the tree view's own drawing: the rows are on the screen.
gboolean afterTreeDraw(GtkWidget* widget, cairo_t*, gpointer) {
  GtkTreeView* tree = GTK_TREE_VIEW(widget);
  GtkTreeModel* model = gtk_tree_view_get_model(tree);
  const long rows = model ? gtk_tree_model_iter_n_children(model, nullptr) : 0;
  if (rows < minimumRows || rows == lastReportedRows) return FALSE;
  lastReportedRows = rows;
  GdkRectangle visible{};
  gtk_tree_view_get_visible_rect(tree, &visible);
  int x = 0, y = 0;
  if (GdkWindow* bin = gtk_tree_view_get_bin_window(tree)) gdk_window_get_origin(bin, &x, &y);
  GdkRectangle row{};
  GtkTreePath* first = gtk_tree_path_new_first();
  gtk_tree_view_get_background_area(tree, first, nullptr, &row);
  gtk_tree_path_free(first);
  send(head("list") + " " + std::to_string(rows) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
           std::to_string(visible.width) + " " + std::to_string(visible.height) + " " + std::to_string(row.height),
       "list");
  return FALSE;
}

gboolean onRealize(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 1) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  if (GTK_IS_TREE_VIEW(widget)) g_signal_connect_after(widget, "draw", G_CALLBACK(afterTreeDraw), nullptr);
  return TRUE;
}

gboolean onMotion(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count < 2) return TRUE;
  // The event climbs from the widget under the pointer to its parents: counted once.
  const auto* event = static_cast<const GdkEvent*>(g_value_get_boxed(&values[1]));
  if (!event || (event->motion.time == lastMotionTime && event->motion.x_root == lastMotionX &&
                 event->motion.y_root == lastMotionY))
    return TRUE;
  lastMotionTime = event->motion.time;
  lastMotionX = event->motion.x_root;
  lastMotionY = event->motion.y_root;
  ++motions;
  send(head("motion", false) + " " + std::to_string(motions), "motion");
  return TRUE;
}

void hook(const char* signal, GSignalEmissionHook function) {
  const guint id = g_signal_lookup(signal, GTK_TYPE_WIDGET);
  if (id != 0) g_signal_add_emission_hook(id, 0, function, nullptr, nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
  if (const char* rows = std::getenv("WINDOW_PROBE_ROWS")) minimumRows = std::max(1L, std::strtol(rows, nullptr, 10));
  if (const char* exit = std::getenv("WINDOW_PROBE_EXIT")) exitAfter = exit;
  if (const char* path = std::getenv("WINDOW_PROBE_SOCKET"); path && std::strlen(path) < sizeof probeAddress.sun_path) {
    probeAddress.sun_family = AF_UNIX;
    std::strcpy(probeAddress.sun_path, path);
    probeSocket = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
  hook("map-event", onMapEvent);
  hook("realize", onRealize);
  hook("motion-notify-event", onMotion);
}
