#pragma once
// Adding master files (command 32819) after its dialog: the dialog's filter and title,
// the folder and filter it remembers, the walk of the chosen files into the active
// view's project, the project window's structured-sections box when structured files
// came in, and the refresh of the list and tree. The dialog itself (wxFileDialog with
// multiple selection and the preview beside it, app/section_commands/add_files_preview.hpp) is the
// adapter's; it calls addChosenMasterFiles on OK and reportAddFilesDialogError when the
// dialog failed.

#include <string>
#include <vector>

#include "app/section_commands/add_sections.hpp"
#include "store/system_preferences.hpp"

namespace zeq {
class UserNotices;
}

namespace zeq::ui {

class CChildPFrm;
class CVantorqPView;

// The dialog's file list could not hold the chosen names.
inline constexpr int kFileListTooLongString = 144;
inline constexpr int kFileListTooLongError = 0x3003;

// The dialog's filter in the interface language (0 English), with "|" between its parts
// as wx takes it.
std::string addFilesFilter(int interfaceLanguage);

// The check box of the active project window's list form that shows structured sections
// (1313), with the window's setting 2 behind it.
class StructuredSectionsBox {
 public:
  virtual ~StructuredSectionsBox() = default;
  virtual bool isChecked() const = 0;
  // Checks the box and sets the window's setting 2 to 1.
  virtual void check() = 0;
};

// The box of a project frame's list form; nothing when the frame has no list form.
class ListFormStructuredBox final : public StructuredSectionsBox {
 public:
  explicit ListFormStructuredBox(CChildPFrm& frame) : frame_(frame) {}
  bool isChecked() const override;
  void check() override;

 private:
  CChildPFrm& frame_;
};

// What the dialog gave on OK.
struct AddFilesChoice {
  std::vector<std::string> paths;  // host paths, in the dialog's order
  int filterIndex = 0;
  bool structuredFileSeen = false;  // AddFilesPreview::structuredFileSeen()
};

struct AddFilesOutcome {
  int walked = 0;  // files handed to the addition
  int added = 0;
  bool structuredSeen = false;
};

// On OK: the first file's folder becomes "AddFilePath" and the filter index
// `filterIndex`; each file is added to the view's project (keep-layout 8), the rest going
// on after one that failed with its message, but for a write to the project that failed
// (runOverSectionsStops): the run stops there; when a structured file was previewed or
// added, the box is checked; then the view's list and tree are refreshed (keep scroll 1,
// sort 0). Without a view nothing is added.
AddFilesOutcome addChosenMasterFiles(Workspace& workspace, CVantorqPView* view, const AddFilesChoice& choice,
                                     SystemPreferences& preferences, int& filterIndex, StructuredSectionsBox* box);

// The dialog ended without OK: 0 (cancelled) says nothing, 0x3003 shows message 144, any
// other error "Error selecting files to add" (French "Erreur du choix de fichiers à
// ajouter").
void reportAddFilesDialogError(UserNotices& notices, int interfaceLanguage, int extendedError);

}  // namespace zeq::ui
