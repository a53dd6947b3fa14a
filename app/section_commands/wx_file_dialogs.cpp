#include "app/section_commands/wx_file_dialogs.hpp"

#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/filename.h>

#include "app/section_commands/add_files_preview.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

constexpr long kStyle = wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE;
// The preview holds a number and title line and two more lines; it keeps that room from
// the start, so the chooser does not jump as the first preview comes.
constexpr const char* kEmptyPreview = " \n \n ";

// The place of the preview text (control 1094 of the old dialog's extra template). The
// chooser reports its selection only: the folder it shows is the selected file's, or the
// dialog's own while nothing is selected.
class PreviewHook final : public wxFileDialogCustomizeHook {
 public:
  PreviewHook(wxFileDialog& dialog, AddFilesPreview& preview) : dialog_(dialog), preview_(preview) {}

  void AddCustomControls(wxFileDialogCustomize& customizer) override {
    text_ = customizer.AddStaticText(kEmptyPreview);
    preview_.initialise();
  }

  void UpdateCustomControls() override {
    if (!text_) return;
    const wxString selected = dialog_.GetCurrentlySelectedFilename();
    const wxString folder =
        selected.empty() || wxFileName::DirExists(selected) ? dialog_.GetDirectory() : wxFileName(selected).GetPath();
    // The chooser, like the old dialog, follows a new folder with a selection of its own
    // (its first row), which the preview passes over: the folder stays shown until the
    // user picks a file.
    const bool changed = preview_.currentSelection(toUtf8(folder), toUtf8(selected));
    if (changed)
      text_->SetLabelText(preview_.previewText().empty() ? wxString(kEmptyPreview)
                                                         : previewLabel(preview_.previewText()));
  }

 private:
  wxFileDialog& dialog_;
  AddFilesPreview& preview_;
  wxFileDialogStaticText* text_ = nullptr;
};

FileDialogResult run(wxFileDialog& dialog) {
  FileDialogResult result;
  // The chooser reports no error of its own: anything but OK is a cancel.
  if (dialog.ShowModal() != wxID_OK) return result;
  result.ok = true;
  wxArrayString paths;
  dialog.GetPaths(paths);
  for (const wxString& p : paths) result.paths.push_back(toUtf8(p));
  result.filterIndex = dialog.GetFilterIndex();
  return result;
}

}  // namespace

wxString previewLabel(const std::string& utf8) {
  wxString text = fromUtf8(utf8);
  text.Replace("\r\n", "\n");
  return text;
}

FileDialogResult showAddFilesDialog(wxWindow* parent, const FileDialogSetup& setup, AddFilesPreview& preview) {
  wxFileDialog dialog(parent, fromUtf8(setup.title), fromUtf8(setup.folder), wxString(), fromUtf8(setup.filter),
                      kStyle);
  dialog.SetFilterIndex(setup.filterIndex);
  PreviewHook hook(dialog, preview);
  dialog.SetCustomizeHook(hook);
  return run(dialog);
}

FileDialogResult showImportDialog(wxWindow* parent, const FileDialogSetup& setup) {
  wxFileDialog dialog(parent, fromUtf8(setup.title), fromUtf8(setup.folder), wxString(), fromUtf8(setup.filter),
                      kStyle);
  dialog.SetFilterIndex(setup.filterIndex);
  return run(dialog);
}

}  // namespace zeq::ui
