/*
 * Resets the whole preferences block, environment facts included, so values such as workingFolder
 * must be set again afterwards.
 */
#include "store/system_preferences.hpp"

namespace zeq {

void SystemPreferences::setDefaults(const std::string& rememberedFolder) {
  SystemPreferences fresh;  // the member defaults are the table's
  *this = fresh;
  systemDrive.assign("c:");
  // A folder of 256 characters or more is skipped.
  for (Path* p : {&OpenProjectPath, &OpenSectionPath, &ImportZEQ1ProjectPath, &AddMSWordFilePath, &exportFolderEditor,
                  &exportFolderWord, &exportFolderExternal})
    if (rememberedFolder.size() < 256) p->assign(rememberedFolder);
}

}  // namespace zeq
