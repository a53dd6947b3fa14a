#pragma once
// The project export dialog (ProjectExport, template 224) without windows: which sections
// the export command marks (the section choice, read by the caller after OK) and how the
// store writes them, into the caller's options record. The dialog reads the record's
// target and writes its mirror margins, selection mode and flag and list numbering; it
// never touches the project. The adapter (wx_project_export) shows the state and calls
// the click handlers.

#include <map>
#include <string>

#include "store/section_export.hpp"
#include "ui/context_help.hpp"

namespace zeq::ui {

// The help both print and export dialogs open with F1 (context help topic 101).
struct PrintExportHelp {
  std::string helpFile;
  HelpServices services;
  void show() const;
};

namespace project_export_ids {
inline constexpr int kTemplate = 224;
inline constexpr int kHelpTopic = 101;
inline constexpr int kMirrorMargins = 1016;
inline constexpr int kSectionFirst = 1153;  // 1153, 1154, 1155: section choice 0, 1, 2
inline constexpr int kSectionSecond = 1154;
inline constexpr int kSectionThird = 1155;
inline constexpr int kVariantFirst = 1157;  // 1157, 1158, 1161: variant 1, 2, 3
inline constexpr int kVariantSecond = 1158;
inline constexpr int kVariantThird = 1161;
inline constexpr int kSelectionFlag = 1160;
inline constexpr int kListNumbering = 1246;
}  // namespace project_export_ids

class ProjectExport {
 public:
  // `record` may be null: the dialog opens on its own presets and writes nothing.
  explicit ProjectExport(SectionExportOptions* record, PrintExportHelp help = {});

  // The controls' state: the radio groups as indexes of their buttons.
  int sectionButton = 0;  // 0..2: 1153, 1154, 1155
  int variantButton = 0;  // 0..2: 1157, 1158, 1161
  bool mirrorMargins = true;
  bool selectionFlag = false;
  bool listNumbering = false;
  std::map<int, bool> enabled;

  void onInitDialog();
  // A click on one of the variant buttons (0..2); the third fixes the first section choice.
  void onVariantClicked(int index);
  void onOk();
  void onHelp() const { help_.show(); }

  // After OK: 0, 1 or 2.
  int sectionChoice() const { return sectionChoice_; }

 private:
  SectionExportOptions* record_;
  PrintExportHelp help_;
  int sectionChoice_ = 0;
};

// What the project export command shows of the dialog besides its questions and the
// folder picker; the command opens the dialog through it.
class SectionExportUi {
 public:
  virtual ~SectionExportUi() = default;
  // Runs the project export dialog modally: true after OK.
  virtual bool runProjectExport(ProjectExport& dialog) = 0;
};

}  // namespace zeq::ui
