#pragma once
// The add-link-to-project dialog (AddLinkToProject, template 335) without windows: the
// user picks another project file to link into the current project. The dialog looks
// into the chosen file (opened read-only, which never writes) for its title and master
// issue, checks the path the link will store, and writes the user's choices into the
// caller's LinkRecord. The adapter (wx_add_link_to_project) shows the controls and copies
// their values to and from the form.
//
// The stored link path is what the opening of the project follows later
// (ui/linked_projects.hpp): an absolute path as the file system gives it, or a path
// relative to the linking project's folder in the stored form (".\b.spp", "sub\b.spp").

#include <string>

#include "dialogs/add_external_section.hpp"

namespace zeq::ui {

namespace link_ids {
inline constexpr int kDialog = 335;
inline constexpr int kProjectFile = 1297;
inline constexpr int kBrowse = 1298;
inline constexpr int kTitle = 1292;
inline constexpr int kLinkFlag = 1296;
// The link type group: its first button, and the second.
inline constexpr int kLinkType1 = 1290;
inline constexpr int kLinkType2 = 1291;
// The path kind group: absolute, relative to the linking project's folder.
inline constexpr int kAbsolute = 1302;
inline constexpr int kRelative = 1303;
inline constexpr int kLinkPath = 1304;
// Labels and group boxes (no logic of their own).
inline constexpr int kProjectFileLabel = 1310;
inline constexpr int kTitleLabel = 1311;
inline constexpr int kLinkTypeBox = 1312;
inline constexpr int kPathBox = 1313;
inline constexpr int kHelpTopic = 101;
}  // namespace link_ids

// The dialog's fields: texts in UTF-8, a group's choice as its button's index (-1 none).
struct LinkForm {
  std::string projectFile;
  std::string title;
  bool linkFlag = false;
  int linkTypeChoice = -1;
  int pathKindChoice = -1;
  std::string linkPath;
};

inline constexpr const char* kPlaceholderTitle = "PROJECT TITLE";

class AddLinkToProject {
 public:
  // `record` may be null: the dialog opens empty and writes nothing. `linkingProject`: the
  // file of the project the link goes into, whose folder a relative link path starts in.
  AddLinkToProject(LinkRecord* record, const SectionDialogServices& services, std::string linkingProject);

  LinkForm form;
  std::string issueLabel;
  int linkPathEnabled = 0;

  // 1304 starts disabled, whatever the record's path kind.
  void onInitDialog();
  // Clicks on 1302 and 1303: the link path field follows.
  void onAbsoluteClicked() { linkPathEnabled = 0; }
  void onRelativeClicked() { linkPathEnabled = 1; }
  // Button 1298: the project prompt ("C:\*.spp"); a chosen project shows its title, and
  // its master issue is kept for OK.
  void onBrowse();
  // OK: false keeps the dialog open (a message said why); true after the record was
  // written.
  bool onOk();
  void onHelp() const;

 private:
  enum class Peek { read, invalid, noFreeSlot };
  // Opens the file read-only and loads its tables; on success its title (for the field)
  // and master issue (into issueLabel). The slot is given back whatever happens.
  Peek peek(const std::string& path, std::string* title);

  LinkRecord* record_;
  SectionDialogServices services_;
  std::string linkingProject_;
};

}  // namespace zeq::ui
