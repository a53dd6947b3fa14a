#pragma once
// The header editor's windows as the project view and the program reach them: the view's
// header window port over the editor's windows, each window standing for its view through
// a ViewHeaderEditorHost; and the header views' host over the running program.

#include <functional>
#include <memory>

#include "app/project_window/header_editor_host.hpp"
#include "app/project_window/project_list_view.hpp"
#include "dialogs/header_editor/wx_header_editor.hpp"
#include "dialogs/header_editor/wx_header_view.hpp"

namespace zeq::ui {

class CChildPFrm;
class CVantorqApp;

// The project view's header window port: the editor's windows, each over its view.
class WxViewHeaderWindows final : public HeaderWindowPort {
 public:
  WxViewHeaderWindows(Workspace& workspace, HeaderWindowParts parts) : windows_(workspace, std::move(parts)) {}

  HeaderDocument* openHeaderWindow(CVantorqPView& view) override {
    return windows_.openHeaderWindow(std::make_unique<ViewHeaderEditorHost>(view));
  }
  void closeHeaderWindow(HeaderDocument* document) override { windows_.closeHeaderWindow(document); }
  bool headerWindowExists(HeaderDocument* document) override { return windows_.headerWindowExists(document); }
  WindowSnapshot captureWindowRect(HeaderDocument* document) override { return windows_.captureWindowRect(document); }
  void dumpLayout(SectionHandle h, int flag) override { windows_.dumpLayout(h, flag); }
  int headerLayoutKind(HeaderDocument* document) override { return windows_.headerLayoutKind(document); }
  void toggleChangeMode(HeaderDocument* document, int row, int column) override {
    windows_.toggleChangeMode(document, row, column);
  }
  void toggleResizeMode(HeaderDocument* document, int row, int column) override {
    windows_.toggleResizeMode(document, row, column);
  }
  void drawHeader(HeaderDocument* document, SectionHandle h) override { windows_.drawHeader(document, h); }
  HeaderEditorPort* editorPort(HeaderDocument* document) const override { return windows_.editorPort(document); }

  WxHeaderWindows& windows() { return windows_; }

 private:
  WxHeaderWindows windows_;
};

// The header views' host while the program runs: F1 shows the help of the program's
// core, an activation reaches the main window's active project frame. It is the views'
// host from its making to its end.
class WxHeaderViewHost final : public HeaderViewHost {
 public:
  // What the host reaches of the running program, given in by the application above it.
  struct Parts {
    // The program's core; null before it is made and after it goes.
    std::function<CVantorqApp*()> core;
    // The core of the main window's active project frame; null when the active child is
    // another kind of window or there is none.
    std::function<CChildPFrm*()> activeProjectFrame;
  };
  explicit WxHeaderViewHost(Parts parts);
  ~WxHeaderViewHost() override;
  WxHeaderViewHost(const WxHeaderViewHost&) = delete;
  WxHeaderViewHost& operator=(const WxHeaderViewHost&) = delete;
  bool showHelp(wxWindow* view) override;
  void viewActivated(const void* view) override;

 private:
  Parts parts_;
};

}  // namespace zeq::ui
