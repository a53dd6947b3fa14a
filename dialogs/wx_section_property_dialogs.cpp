/*
 * Each call builds the dialog's core over the caller's record, with the shared services, and runs
 * a wx dialog on that core. Core and dialog are locals that end with the call, and what run()
 * returns is passed back unchanged.
 */
#include "dialogs/wx_section_property_dialogs.hpp"

#include "dialogs/wx_add_external_section.hpp"
#include "dialogs/wx_add_link_to_project.hpp"
#include "dialogs/wx_edit_external_section.hpp"

namespace zeq::ui {

bool WxSectionPropertyDialogs::addExternalSection(ExternalSectionProperties& record) {
  AddExternalSection core(&record, services_);
  WxAddExternalSectionDialog dialog(parent_, core, bundle_);
  return dialog.run();
}

bool WxSectionPropertyDialogs::editExternalSection(ExternalSectionProperties& record) {
  EditExternalSection core(&record, services_);
  WxEditExternalSectionDialog dialog(parent_, core, bundle_);
  return dialog.run();
}

bool WxSectionPropertyDialogs::addLinkToProject(LinkRecord& record, const std::string& linkingProject) {
  AddLinkToProject core(&record, services_, linkingProject);
  WxAddLinkToProjectDialog dialog(parent_, core, bundle_);
  return dialog.run();
}

}  // namespace zeq::ui
