#include "app/shell/demo_project.hpp"

#include "platform/files/file_ops.hpp"
#include "store/folder_layout.hpp"
#include "store/settings_store.hpp"
#include "store/shell_messages.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

DemoNames demoNames(int interfaceLanguage) {
  if (interfaceLanguage == 0) return {"ZEQPDemo.spp", "ZEQDemoInst.wrd"};
  return {"PLWPDemo.spp", "PLWDemoInst.wrd"};
}

int openInWordPad(const std::string& path, UserNotices& notices) {
  std::string message;
  if (shellExecuteWithMessage("open", path, "", "", message)) return 1;
  notices.warning(message, {}, NoticeIcon::Warning);
  return 0;
}

std::string openDemoProject(SYSIO& sysio, int interfaceLanguage, const std::function<bool(const std::string&)>& open,
                            UserNotices& notices) {
  const DemoNames names = demoNames(interfaceLanguage);
  std::string project;
  const std::string documents(sysio.prefs.documentsFolder.view());
  if (!documents.empty()) project = documents + "/" + std::string(folder_layout::kProjectsFolder) + "/" + names.project;
  // The user's copy stays as the user left it: the samples are copied only when it is not there.
  if (project.empty() ||
      (files::fileExistsWithSize(project) == 0 && sysio.copyToUserProjectsFolder(names.project) == 0))
    project = sysio.builtDataFile(names.project);

  if (files::fileExistsWithSize(project) == 0) {
    notices.warning(interfaceLanguage == 0 ? "Sorry, the demo project file is not available."
                                           : "Fichier de projet de d\xC3\xA9monstration pas disponible.",
                    {}, NoticeIcon::Warning);
    return {};
  }
  // A project that did not open has said why; its instructions would describe nothing.
  if (!open(project)) return {};
  openInWordPad(sysio.builtDataFile(names.instructions), notices);
  return project;
}

}  // namespace zeq::ui
