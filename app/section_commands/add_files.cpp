#include "app/section_commands/add_files.hpp"
#include "app/workspace.hpp"

#include "app/project_window/list_form.hpp"
#include "app/project_window/project_frame.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/shell/remembered_folders.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {
constexpr int kShowStructuredSetting = 2;
}  // namespace

std::string addFilesFilter(int interfaceLanguage) {
  if (interfaceLanguage == 0)
    return "ZEQ Structured Files (*.sgm)|*.sgm|Master/Section Files (*.mas, *.doc)|*.mas;*.doc|" "All Files (*.*)|*.*";
  return "Fichiers structur\xC3\xA9s (*.sgm)|*.sgm|Fichiers ma\xC3\xAEtres/sections (*.mas, *.doc)|*.mas;*.doc|" "Tous les fichiers (*.*)|*.*";
}

bool ListFormStructuredBox::isChecked() const {
  CListFormView* form = frame_.listForm();
  if (!form) return true;  // no box to check
  form->DoDataExchange(true);
  return form->showStructured != 0;
}

void ListFormStructuredBox::check() {
  CListFormView* form = frame_.listForm();
  if (!form) return;
  form->DoDataExchange(true);
  form->showStructured = 1;
  form->DoDataExchange(false);
  frame_.setProjectSetting(kShowStructuredSetting, 1);
}

AddFilesOutcome addChosenMasterFiles(Workspace& workspace, CVantorqPView* view, const AddFilesChoice& choice,
                                     SystemPreferences& preferences, int& filterIndex, StructuredSectionsBox* box) {
  AddFilesOutcome out;
  out.structuredSeen = choice.structuredFileSeen;
  if (!choice.paths.empty()) rememberFolderOf(preferences.AddFilePath, choice.paths.front());
  filterIndex = choice.filterIndex;
  if (!view) return out;

  for (const std::string& path : choice.paths) {
    ++out.walked;
    AddedSection added;
    const int rc = addMasterFileToProject(workspace, *view, path, kAddedFile, std::nullopt, &added);
    // A section whose auto-save failed is in the project: it counts, and shows.
    if (!added.handle.isNone()) {
      ++out.added;
      // A structured file the preview never showed still needs the box to be listed.
      if (added.format == formatkind::kStructured) out.structuredSeen = true;
    }
    // A write to the project that failed (a full disk, the file changed by another
    // program) would fail for every file after it: the run stops at the one whose
    // message said so.
    if (rc != 0 && runOverSectionsStops(workspace.store(), view->slot(), rc)) break;
  }
  if (out.walked > 0 && out.structuredSeen && box && !box->isChecked()) box->check();
  if (view->filler) view->filler->refreshViewers(1, 0);
  return out;
}

void reportAddFilesDialogError(UserNotices& notices, int interfaceLanguage, int extendedError) {
  if (extendedError == 0) return;
  if (extendedError == kFileListTooLongError) {
    notices.information(kFileListTooLongString, {});
    return;
  }
  notices.warning(interfaceLanguage == 0 ? "Error selecting files to add"
                                         : "Erreur du choix de fichiers \xC3\xA0 ajouter",
                  {}, NoticeIcon::Warning);
}

}  // namespace zeq::ui
