#pragma once
// The project view's export commands: the current section for Word (32824) or as a native
// file (32847), an external-file section's own file by either of them, and the project's
// sections as native files (32837) or for Word (32838). The store writes the files and
// chooses their names; the commands pick the folder with the folder picker, ask before
// an existing file is replaced, report the outcome and remember the last folder of each
// kind for the rest of the run.
//
// Nothing is written or removed outside the folder the user chose: the store confines its
// targets to it, and the replacement of an existing file removes only a regular file
// found below that folder without following a link.

#include <string>

#include "app/workspace.hpp"
#include "dialogs/project_export.hpp"
#include "store/section_export.hpp"
#include "store/section_handle.hpp"

namespace zeq::ui {

class CVantorqPView;
class FolderBrowser;
class ProjectViewHandlerSet;

// Strings of the bundle.
namespace section_export_ids {
inline constexpr int kNotWritten = 155;                 // %1 the code, %2 the folder
inline constexpr int kProjectExported = 156;            // %1 the files written
inline constexpr int kProjectExportedAndRemoved = 228;  // %1 the files written, %2 the files removed
inline constexpr int kNothingMarked = 3140;             // %1 the sections marked
inline constexpr int kSectionExported = 3141;           // %1 the file written
inline constexpr int kReplaceExisting = 3142;           // %1 the file that is there
inline constexpr int kWordFolderTitle = 3143;
inline constexpr int kNativeFolderTitle = 3144;
inline constexpr int kExternalFolderTitle = 3145;
}  // namespace section_export_ids

// The picker titles where the bundle has none.
inline constexpr const char* kWordFolderTitle = "Select target folder for Word sections";
inline constexpr const char* kNativeFolderTitle = "Select target folder for ZEQ-Edit/Tarn sections";
inline constexpr const char* kExternalFolderTitle = "Select target folder for External sections";

// The structured option of the export options of a structured section.
inline constexpr std::int32_t kStructuredExportOption = 2;

class SectionExportCommands {
 public:
  // The questions and messages are the workspace's: without its questions the commands
  // do nothing. The picker is `folders`, the project export dialog is shown by `ui`.
  SectionExportCommands(Workspace& workspace, FolderBrowser& folders, SectionExportUi& ui)
      : ws_(workspace), folders_(folders), ui_(ui) {}

  void registerOn(ProjectViewHandlerSet& set);

  void exportForWord(CVantorqPView& view);             // 32824
  void exportNative(CVantorqPView& view);              // 32847
  void exportProject(CVantorqPView& view, bool word);  // 32838 (word) and 32837

  // The common step of the single exports: the store's export into `folder` (name wish in
  // `name`, the written or existing path out), the question when the file is there, its
  // removal on Yes and one more export; the message of the outcome, except after No.
  // 0 or the store's code (-42 after No, and without the workspace's questions).
  int exportOneSection(SectionHandle h, SectionExportOptions* options, std::string& name, const std::string& folder);

 private:
  void exportSection(CVantorqPView& view, bool word);
  void exportExternalFile(SectionHandle h);
  std::string text(int id, const std::vector<std::string>& args) const;
  // The picker on `field`'s folder: true and the chosen folder.
  bool pickFolder(int titleId, const char* fallbackTitle, const std::string& start, std::string& chosen) const;

  Workspace& ws_;
  FolderBrowser& folders_;
  SectionExportUi& ui_;
};

// Marks the sections a project export writes and returns the sum of markSection's
// results: the criterion of the project's kind and variant (1 to 3), with `externals` the
// printable external-file sections too, retired sections skipped. `sectionChoice` is
// the mark mode (0 the section, 1 with its link target, 2 its chain).
int markSectionsForExport(ZEQPIO& store, int slot, int sectionChoice, int variant, bool externals);

// Removes `path`, a file an export named, only when it lies below `folder` and is a
// regular file there, reached without following a link. 0, or -48 when it is refused,
// -40 when nothing is there, -55 when the removal fails.
int removeExportedFile(const std::string& folder, const std::string& path);

}  // namespace zeq::ui
