#pragma once
// What GTK needs of a window's size, which wx does not say: a control laid out below the
// smallest size the toolkit can draw it in is drawn wrong (GTK says so on standard error).

#include <wx/gdicmn.h>

class wxTopLevelWindow;
class wxWindow;

namespace zeq::ui {

// The smallest size the toolkit can draw `window` in (zero for a window of wx's own).
wxSize toolkitMinimum(const wxWindow& window);

// The first show of a top-level window waits for the window manager's frame sizes, and
// meanwhile wx makes the window's native side 2 by 1 pixels: everything inside would be
// laid out that small. Given its own size (and its controls placed in it) before it
// shows, nothing is. Nothing changes once the window was shown.
void sizeBeforeFirstShow(wxTopLevelWindow& window);

// A draw forced at once (wx's Update, which a status text also calls) does not wait for
// the toolkit's layout pass: a window added or resized since the last pass would be drawn
// at no size. Runs that pass now for `window`'s top-level window, when it is on the screen.
void layOutBeforeDrawing(wxWindow& window);

}  // namespace zeq::ui
