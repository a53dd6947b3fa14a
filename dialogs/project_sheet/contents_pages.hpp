#pragma once
// The list-of-contents page of the project property sheet (its options, the number its
// section number takes, the texts above and below its table), and the protection page,
// which the sheet builds but never shows: its loader and applier as functions over the
// project header, and its change handlers.

#include <array>
#include <optional>
#include <string>

#include "dialogs/project_sheet/sheet_services.hpp"
#include "store/section_handle.hpp"

namespace zeq {
struct ProjectHeader;
struct ProjectSlot;
}  // namespace zeq

namespace zeq::ui {

class ProjectPPListOfContents {
 public:
  // The most of a chosen file each text keeps.
  static constexpr std::size_t kTopLimit = 8000;
  static constexpr std::size_t kBottomLimit = 80000;
  // The option bits in the order the checks are kept: 1133, 1134, 1135, 1136, 1137.
  static constexpr std::array<std::uint8_t, 5> kBits = {0x01, 0x02, 0x04, 0x08, 0x10};
  static constexpr std::array<int, 5> kCheckIds = {1133, 1134, 1135, 1136, 1137};
  static constexpr int kNumberLimit = 5;

  explicit ProjectPPListOfContents(const ProjectSheetServices& services) : services_(services) {}

  // One embedded text: its section, and a file read by the browse button.
  struct Text {
    SectionHandle section = SectionHandle::none();
    std::optional<std::string> buffer;  // none until a file was read
    std::string name;                   // stored bytes: the section's, or the chosen path
    std::string nameText;               // 1042 or 1043, UTF-8
  };

  int slot = 0;
  std::array<bool, 5> checks{};
  std::string numberText;
  Text top, bottom;

  void loadProject(int slot);
  // 1093 (which 1) and 1094 (which 2).
  void onBrowse(int which);
  void applyToProject();
  // Stores one embedded text (which 1 top, 2 bottom): nothing without a read file, nor
  // when the section already holds the same name and bytes. The new section is added
  // before the old one is retired, so a refused addition leaves the old one live.
  void saveBuffer(Text& text, int which);

 private:
  const ProjectSheetServices& services_;
};

// The protection page's values as its controls show them.
struct ProtectionForm {
  bool readOnly = false;   // 1250
  int kind = -1;           // radio group 1251: header kind - 1, -1 none
  std::string issueCode;   // 1305
  std::string issueLabel;  // 1306
  std::string major;       // 1307
  std::string minor;       // 1308
};

class ProjectPPProtection {
 public:
  static constexpr int kVersionLimit = 3;

  explicit ProjectPPProtection(const ProjectSheetServices& services) : services_(services) {}

  ProtectionForm form;

  // EN_CHANGE of 1305: the label of the typed issue code ("unknown" for an unlisted one).
  void onIssueCodeChanged();
  // EN_CHANGE of 1307 (major) and 1308: 256 or more is said and becomes "255".
  void onVersionChanged(bool major);

 private:
  const ProjectSheetServices& services_;
};

// The protection page's loader and applier over a project slot.
ProtectionForm loadProtection(const ProjectSlot& slot);
void applyProtection(const ProtectionForm& form, ProjectSlot& slot);

}  // namespace zeq::ui
