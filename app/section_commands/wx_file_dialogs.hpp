#pragma once
// The file dialogs of the add-files and import commands on wx's file dialog (GTK's file
// chooser): several files at once, and for the add-files dialog the preview beside the
// list, one static text that the AddFilesPreview core fills as the chooser reports its
// selection.

#include <wx/string.h>

#include "app/shell/application_commands.hpp"

class wxWindow;

namespace zeq::ui {

// The add-files dialog, modal. The chooser's notices reach `preview` as its events.
FileDialogResult showAddFilesDialog(wxWindow* parent, const FileDialogSetup& setup, AddFilesPreview& preview);

// The import dialog, modal.
FileDialogResult showImportDialog(wxWindow* parent, const FileDialogSetup& setup);

// The preview's text as the static text shows it: CR LF as line breaks.
wxString previewLabel(const std::string& utf8);

}  // namespace zeq::ui
