#pragma once
// The property dialogs of external sections and project links on wx, as the project view
// runs them on a record (SectionPropertyDialogs): each modal over `parent`.

#include <wx/window.h>

#include "dialogs/external_section_record.hpp"
#include "dialogs/add_external_section.hpp"
#include "platform/strings/resource_bundle.hpp"

namespace zeq::ui {

class WxSectionPropertyDialogs final : public SectionPropertyDialogs {
 public:
  // `bundle` (of the interface language) may be null: the dialogs then show no texts.
  WxSectionPropertyDialogs(wxWindow* parent, const SectionDialogServices& services,
                           const strings::ResourceBundle* bundle)
      : parent_(parent), services_(services), bundle_(bundle) {}

  bool addExternalSection(ExternalSectionProperties& record) override;
  bool editExternalSection(ExternalSectionProperties& record) override;
  bool addLinkToProject(LinkRecord& record, const std::string& linkingProject) override;

 private:
  wxWindow* parent_;
  SectionDialogServices services_;
  const strings::ResourceBundle* bundle_;
};

}  // namespace zeq::ui
