#pragma once
// The folders the file dialogs start in ("AddFilePath", "AddMSWordFilePath", ...): the
// folder of the file last chosen, kept in a 256-byte preference field with a trailing
// "/".

#include <string>

#include "store/system_preferences.hpp"

namespace zeq::ui {

// The folder of `chosenFile` with a trailing "/" into the field. False, and the field as
// it was, when the path has no folder or the folder does not fit the field (the settings
// store would refuse it when it reads it back).
bool rememberFolderOf(SystemPreferences::Path& field, const std::string& chosenFile);

}  // namespace zeq::ui
