#pragma once
// A header window's project view: what the editor's window asks of the view it stands for.

#include <cstdint>
#include <string_view>

#include "app/project_window/project_list_view.hpp"
#include "dialogs/header_editor/header_editor_host.hpp"

namespace zeq::ui {

// Without a list (no filler) the view has no project to edit: slot 0, no section, and
// nothing attached, drawn or applied.
class ViewHeaderEditorHost final : public HeaderEditorHost {
 public:
  explicit ViewHeaderEditorHost(CVantorqPView& view) : view_(view) {}
  int slot() const override { return view_.filler ? view_.slot() : 0; }
  SectionHandle currentSection() const override;
  const WindowSnapshot& lastPlace() const override { return view_.headerWindowPlace; }
  bool reopensInPlace() const override { return view_.headerWindowReopened != 0; }
  void attachEditor(HeaderPreviewPort* editor) override;
  void detach(HeaderPreviewPort* editor, HeaderDocument* document) override;
  void headerCommand(Workspace& workspace, std::string_view text, std::uint32_t command) override;
  void drawHeader(SectionHandle h) override;

 private:
  CVantorqPView& view_;
};

}  // namespace zeq::ui
