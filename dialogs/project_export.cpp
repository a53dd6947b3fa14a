/*
 * Takes two flags from the caller's options record, keeps the buttons consistent while the user
 * clicks, and writes the choices back on OK. onInitDialog has to run after construction, because
 * it fills the enabled map.
 */
#include "dialogs/project_export.hpp"

namespace zeq::ui {

namespace ids = project_export_ids;

void PrintExportHelp::show() const { showContextHelp(nullptr, helpFile, kHelpShowTopic, ids::kHelpTopic, services); }

ProjectExport::ProjectExport(SectionExportOptions* record, PrintExportHelp help)
    : record_(record), help_(std::move(help)) {
  if (record_) {
    selectionFlag = record_->selectionFlag != 0;
    listNumbering = record_->listNumbering != 0;
  }
}

void ProjectExport::onInitDialog() {
  // Margins and list numbering only mean something to the RTF writer.
  const bool word = record_ && record_->targetKind == exportkind::kWord;
  enabled[ids::kMirrorMargins] = word;
  enabled[ids::kListNumbering] = word;
  enabled[ids::kSelectionFlag] = true;
  for (int id : {ids::kVariantFirst, ids::kVariantSecond, ids::kVariantThird}) enabled[id] = true;
  // Replays the preset as a click, so the section buttons start out matching it.
  onVariantClicked(variantButton);
}

void ProjectExport::onVariantClicked(int index) {
  variantButton = index;
  const bool third = index == 2;
  // The third variant always exports with the first section choice.
  if (third) sectionButton = 0;
  for (int id : {ids::kSectionFirst, ids::kSectionSecond, ids::kSectionThird}) enabled[id] = !third;
}

void ProjectExport::onOk() {
  // Set before the null check, so the section choice can be read even without a record.
  sectionChoice_ = sectionButton;
  if (!record_) return;
  // Buttons count from 0 and the record from 1: the third button, index 2, is stored as 3.
  record_->selectionMode = variantButton + 1;
  record_->mirrorMargins = mirrorMargins ? 1 : 0;
  record_->listNumbering = listNumbering ? 1 : 0;
  record_->selectionFlag = selectionFlag ? 1 : 0;
}

}  // namespace zeq::ui
