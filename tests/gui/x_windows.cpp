/*
 * Reads the X display directly to answer what is on screen: which viewable windows carry a title,
 * where they lie, and what the pixels of a rectangle look like. Each public function opens its own
 * connection, works from the root window and closes the connection before returning plain values,
 * so no call depends on an earlier one. The title searches share one recursive walk that takes its
 * test as a predicate, while the listing of titles walks the same two levels on its own. A display
 * that cannot be opened gives an empty result, or the words "no display" from the listing.
 */
#include "tests/gui/x_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <unordered_set>

namespace zeq::gui_testing {

namespace {

// The UTF-8 title wins even when it is empty; the older name is asked for only when that property
// is absent. The length is counted in 32-bit units, so at most 4096 bytes are read.
std::string titleOf(Display* display, Window w) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(display, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// Whether the window's type (as the toolkit sets it for the manager) is a dialog's.
bool isDialog(Display* display, Window w) {
  const Atom typeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, w, typeAtom, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib hands back 32-bit property items as longs, the size of an Atom, so the data can be read
    // as an array of them. A window may list several types, and one match is enough.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == dialog;
    XFree(data);
  }
  return found;
}

using Matches = std::function<bool(Display*, Window)>;

// Top-level windows are the root's children, or their children under a window manager.
std::optional<ScreenRect> find(Display* display, Window root, Window w, const Matches& matches, int depth,
                               std::string* title) {
  XWindowAttributes a;
  // The root is never a match itself, and a match ends the descent into that window.
  if (w != root && XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable && matches(display, w)) {
    if (title) *title = titleOf(display, w);
    int x = 0, y = 0;
    Window child = 0;
    // A window's own x and y are relative to its parent, so its origin is translated to the root:
    // a borderless client at 4,24 in a borderless frame at 100,50 gives 104,74.
    XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child);
    return ScreenRect{x, y, a.width, a.height};
  }
  if (depth == 0) return std::nullopt;
  Window rootOut = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  std::optional<ScreenRect> found;
  if (XQueryTree(display, w, &rootOut, &parent, &children, &n)) {
    // With a starting depth of 2 the root's children are tested at 1 and their children at 0. The
    // first match ends the loop, but the child list is still freed.
    for (unsigned int i = 0; i < n && !found; ++i) found = find(display, root, children[i], matches, depth - 1, title);
    if (children) XFree(children);
  }
  return found;
}

// A window that is not viewable or has no title adds nothing, yet its children are still visited.
void titles(Display* display, Window w, int depth, std::string& out) {
  XWindowAttributes a;
  if (XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable) {
    const std::string t = titleOf(display, w);
    if (!t.empty()) out += "\"" + t + "\" ";
  }
  if (depth == 0) return;
  Window rootOut = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, w, &rootOut, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n; ++i) titles(display, children[i], depth - 1, out);
    if (children) XFree(children);
  }
}

}  // namespace

std::string shownWindowTitles() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return "no display";
  std::string out;
  titles(display, DefaultRootWindow(display), 2, out);
  XCloseDisplay(display);
  return out;
}

ScreenLook screenLook(const ScreenRect& place) {
  ScreenLook look;
  if (place.width <= 0 || place.height <= 0) return look;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return look;
  XImage* image =
      XGetImage(display, DefaultRootWindow(display), place.x, place.y, static_cast<unsigned int>(place.width),
                static_cast<unsigned int>(place.height), AllPlanes, ZPixmap);
  if (image) {
    // Each pixel is folded in row by row, so the same colours in another arrangement normally give
    // another digest.
    std::uint64_t digest = 1469598103934665603ull;  // FNV-1a
    std::unordered_set<unsigned long> colours;
    for (int y = 0; y < place.height; ++y)
      for (int x = 0; x < place.width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        digest = (digest ^ pixel) * 1099511628211ull;
        // Counting stops at 256, so that value means 256 or more.
        if (colours.size() < 256) colours.insert(pixel);
      }
    look.digest = digest;
    look.colours = static_cast<int>(colours.size());
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return look;
}

// Matches any part of the title, so an empty part accepts the first viewable window below the
// root.
std::optional<ScreenRect> shownWindowTitled(const std::string& part, std::string* title) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const Window root = DefaultRootWindow(display);
  std::optional<ScreenRect> found = find(
      display, root, root, [&](Display* d, Window w) { return titleOf(d, w).find(part) != std::string::npos; }, 2,
      title);
  XCloseDisplay(display);
  return found;
}

// The title must be equal in full, and the window type is fetched only once it is.
std::optional<ScreenRect> shownDialogTitled(const std::string& title) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return std::nullopt;
  const Window root = DefaultRootWindow(display);
  std::optional<ScreenRect> found = find(
      display, root, root, [&](Display* d, Window w) { return titleOf(d, w) == title && isDialog(d, w); }, 2, nullptr);
  XCloseDisplay(display);
  return found;
}

}  // namespace zeq::gui_testing
