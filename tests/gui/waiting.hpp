#pragma once
// The conditions the GUI tests wait on besides their own: the event loop run dry, the
// windows drawn, the pointer arrived over a window, the expectations holding. Each is a
// state of the program or of the X server, never a time, so that a loaded machine only
// makes the waits longer.

#include <functional>

#include <wx/gdicmn.h>

class wxUIActionSimulator;
class wxWindow;

namespace zeq::gui_testing {

// Runs the event loop until it has nothing left to do: no queued wx event or call, no
// window waiting to be destroyed, no toolkit event or idle work pending; whether that
// came within `timeoutMs`. A test that checks that something does not happen waits for
// this after the action: whatever the action queued has then been handled.
bool settle(int timeoutMs = 20000);

// Runs the event loop until the shown windows of this program have been laid out and
// drawn after every change made before the call, and the X server has their pixels;
// whether that came within `timeoutMs`.
bool drawn(int timeoutMs = 20000);

// Runs the event loop until `checks` (a test's expectations) all pass or `timeoutMs`
// passed, then runs them once more so that whatever still fails is reported; whether they
// passed. For what the toolkit finishes in its own time (a layout after a page change).
bool pumpUntilPasses(const std::function<void()>& checks, int timeoutMs = 20000);

// The rows the toolkit's file chooser inside `dialog` (a file or folder dialog) lists now:
// it reads its folder in its own time after it is shown.
int fileChooserRows(wxWindow& dialog);

// Whether the X server has the pointer at `at` (screen) and the toolkit finds `window`, or
// a window inside it, under it there: a button pressed now goes to `window`.
bool pointerOver(wxWindow& window, const wxPoint& at);

// Moves the pointer to `at` (screen) and runs the event loop until the X server has it
// there, over `window` when one is given, and the toolkit has handled the move; whether
// all that came within `timeoutMs`.
bool movePointer(wxUIActionSimulator& input, wxWindow& window, const wxPoint& at, int timeoutMs = 20000);
bool movePointer(wxUIActionSimulator& input, const wxPoint& at, int timeoutMs = 20000);

// Runs the event loop until the toolkit has handled the input simulated before the call
// (clicks, keys) and whatever that queued: the pointer is moved one pixel to the right,
// which the X server does after that input, and the loop is settled once it is there.
// Whether that came within `timeoutMs`. A check that a click or a key changed nothing
// waits for this first.
bool inputHandled(wxUIActionSimulator& input, int timeoutMs = 20000);

}  // namespace zeq::gui_testing
