/*
 * Answers the copy command's questions by passing each one on to its callback in parts_, looked up
 * afresh at every call. Where a callback is empty, the answer is a null pointer, no document or a
 * default ListPoint.
 */
#include "app/section_commands/wx_section_copying.hpp"

#include "dialogs/wx_copy_to_project.hpp"

namespace zeq::ui {

bool WxSectionCopyingUi::runCopyToProject(CopyToProject& dialog) {
  return zeq::ui::runCopyToProject(parts_.parent ? parts_.parent() : nullptr, dialog,
                                   parts_.bundle ? parts_.bundle() : nullptr);
}

std::optional<OpenDocument> WxSectionCopyingUi::openNewProject(CVantorqPView& view) {
  return parts_.openNewProject ? parts_.openNewProject(view) : std::nullopt;
}

ListPoint WxSectionCopyingUi::listOrigin(CVantorqPView& view) {
  return parts_.listOrigin ? parts_.listOrigin(view) : ListPoint{};
}

}  // namespace zeq::ui
