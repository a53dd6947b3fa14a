#pragma once
// The window of one editing run without windows. It passes its moves and size changes to
// the external section editor through the active section view's editor link, and logs
// them in the view's log; while it has no active view yet it remembers where the editor
// window should go, which the section view reads when it first activates.

#include <string>

#include "app/shell/window_placement.hpp"

namespace zeq::ui {

// The editor link's window reports ("/RETMOVEWINDOW", "/RETRESIZEWINDOW"): 0, or the
// link's negative code (the frame goes on either way).
class EditorWindowLink {
 public:
  virtual ~EditorWindowLink() = default;
  virtual int retMoveWindow(int left, int top) = 0;
  // `sizeKind`: 0 normal, 1 minimised, 2 maximised.
  virtual int retResizeWindow(int sizeKind, int width, int height) = 0;
};

// The section view as its frame reaches it.
class SectionFrameView {
 public:
  virtual ~SectionFrameView() = default;
  // The view window's rectangle on the screen.
  virtual Rect screenRect() const = 0;
  // Appends a line at the end of the view's log.
  virtual void appendLogLine(const std::string& line) = 0;
  // The link of the view's editing run; null while it has none.
  virtual EditorWindowLink* editorLink() = 0;
};

struct EditorSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

class CChildFrame {
 public:
  // Editor kinds of the section document.
  static constexpr int kExternalEditor = 0;
  static constexpr int kWordEditor = 1;
  static constexpr int kShellPrint = 2;

  // ---- Members ----
  EditorSize editorSize;
  Rect editorRect;

  // The size kind of a size change: 2 maximised, 1 minimised, else 0.
  static int sizeKind(bool maximised, bool minimised) { return maximised ? 2 : minimised ? 1 : 0; }

  // Whether the frame is activated and shown: only for embedded Word; the external editor
  // and the shell's print keep it hidden.
  static bool ActivateFrame(int editorKind) { return editorKind == kWordEditor; }

  // The frame moved: `frameRect` is its own window's screen rectangle, `view` its active
  // view or null.
  void OnMove(const Rect& frameRect, SectionFrameView* view) { MoveEditorWindow(frameRect, view); }
  // With a view: the editor gets the view's screen position (top + 1) and the view logs
  // it. Without one: the frame's own position (top + 1) is remembered in editorRect.
  void MoveEditorWindow(const Rect& frameRect, SectionFrameView* view);
  // The client area is now `cx` x `cy`: the editor window gets 2 less in each direction.
  void OnSize(int sizeKind, int cx, int cy, SectionFrameView* view);
};

}  // namespace zeq::ui
