/*
 * Runs the edit dialog's rules on a plain form. onInitDialog loads the record and keeps its mode,
 * onOptionBClicked recomputes the enabling, and onOk checks the form and writes it back. The
 * stored mode governs both the enabling and the checks, so onInitDialog has to run before those
 * two.
 */
#include "dialogs/edit_external_section.hpp"

namespace zeq::ui {

namespace ids = external_ids;

std::map<int, bool> editExternalEnabling(int mode, bool optionB) {
  std::map<int, bool> e;
  const bool fields = mode == 1 || mode == 2;
  for (int id : {ids::kNumber, ids::kTitle, ids::kDate, ids::kPages, ids::kLanguageNone, ids::kLanguageEnglish,
                 ids::kLanguageFrench, ids::kNumberLabel, ids::kTitleLabel, ids::kOptionB})
    e[id] = fields;
  e[ids::kOptionA] = fields && !optionB;
  e[ids::kFile] = mode == 2 || mode == 3;
  // In mode 2 a ticked option B locks the file options; in mode 3 B is itself disabled and has no
  // say.
  for (int id : {ids::kFileOption1, ids::kFileOption2, ids::kFileOption3}) e[id] = (mode == 2 && !optionB) || mode == 3;
  for (int id : {ids::kMarkOption1, ids::kMarkOption2, ids::kSecondPath}) e[id] = false;
  return e;
}

EditExternalSection::EditExternalSection(ExternalSectionProperties* record, const SectionDialogServices& services)
    : record_(record), services_(services) {}

void EditExternalSection::onInitDialog() {
  const ExternalSectionProperties initial(0);
  const ExternalSectionProperties& r = record_ ? *record_ : initial;
  form = externalSectionForm(r);
  mode_ = r.mode;
  enabled = editExternalEnabling(mode_, form.optionB);
}

void EditExternalSection::onOptionBClicked() {
  // Only ticking adjusts the form, but the enabling is rebuilt whole either way.
  if (form.optionB) optionBChecked(form, enabled);
  enabled = editExternalEnabling(mode_, form.optionB);
}

bool EditExternalSection::onOk() {
  // Mode 3 keeps no number or page count: its disabled fields are not checked.
  if (mode_ == 1 || mode_ == 2) {
    const CheckMessages show{services_.notices, services_.questions};
    if (!validateSectionNumber(form.number, &show)) return false;
    if (!validateByteNumber(form.pages, &show)) return false;
  }
  if (!record_) return true;
  ExternalSectionProperties& r = *record_;
  writeFormFields(form, r);
  std::uint8_t bits = 0;
  // Box 0 gives 0x08 and box 3 gives 0x40, so boxes 0 and 2 together store 0x28.
  for (int i = 0; i < ids::kMarkBoxes; ++i)
    if (form.markBoxes[i]) bits = static_cast<std::uint8_t>(bits | (0x08 << i));
  r.markBits = bits;
  return true;
}

void EditExternalSection::onHelp() const {
  showContextHelp(nullptr, services_.helpFile, kHelpShowTopic, ids::kHelpTopic, services_.help);
}

}  // namespace zeq::ui
