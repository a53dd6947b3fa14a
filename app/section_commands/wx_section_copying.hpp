#pragma once
// The copy command's port on wx: the copy to project dialog over the main window; the new
// project and the list's place come from the documents.

#include <functional>
#include <optional>

#include "app/section_commands/section_copying.hpp"
#include "platform/strings/resource_bundle.hpp"

class wxWindow;

namespace zeq::ui {

class WxSectionCopyingUi final : public SectionCopyingUi {
 public:
  struct Parts {
    std::function<wxWindow*()> parent;
    std::function<const strings::ResourceBundle*()> bundle;
    std::function<std::optional<OpenDocument>(CVantorqPView&)> openNewProject;
    std::function<ListPoint(CVantorqPView&)> listOrigin;
  };
  explicit WxSectionCopyingUi(Parts parts) : parts_(std::move(parts)) {}
  bool runCopyToProject(CopyToProject& dialog) override;
  std::optional<OpenDocument> openNewProject(CVantorqPView& view) override;
  ListPoint listOrigin(CVantorqPView& view) override;

 private:
  Parts parts_;
};

}  // namespace zeq::ui
