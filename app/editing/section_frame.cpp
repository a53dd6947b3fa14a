/*
 * With a view, a move or size change goes to its editor link and log; without one it updates
 * editorSize and editorRect, which agree whichever event comes first.
 */
#include "app/editing/section_frame.hpp"

#include <cstdio>

namespace zeq::ui {
namespace {

std::string formatLine(const char* format, int a, int b) {
  // The longest line, two 11-character numbers included, takes 51 bytes with its terminator.
  char line[64];
  std::snprintf(line, sizeof line, format, a, b);
  return line;
}

}  // namespace

void CChildFrame::MoveEditorWindow(const Rect& frameRect, SectionFrameView* view) {
  const Rect r = view ? view->screenRect() : frameRect;
  const int left = r.left;
  const int top = r.top + 1;
  if (view) {
    if (EditorWindowLink* link = view->editorLink()) link->retMoveWindow(left, top);
    // Logged even when the view has no link.
    view->appendLogLine(formatLine("MoveEditorWindow: left=%d top=%d", left, top));
    return;
  }
  editorRect = {left, top, left + editorSize.width, top + editorSize.height};
}

void CChildFrame::OnSize(int kind, int cx, int cy, SectionFrameView* view) {
  const int width = cx - 2;
  const int height = cy - 2;
  if (view) {
    if (EditorWindowLink* link = view->editorLink()) link->retResizeWindow(kind, width, height);
    view->appendLogLine(formatLine("ReSizeEditorWindow: cx=%d cy=%d", width, height));
    return;
  }
  editorSize = {width, height};
  // The corner stays: left 10 and cx 402 give right 410.
  editorRect.right = editorRect.left + width;
  editorRect.bottom = editorRect.top + height;
}

}  // namespace zeq::ui
