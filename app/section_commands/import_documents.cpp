#include "app/section_commands/import_documents.hpp"
#include "app/workspace.hpp"

#include <algorithm>
#include <array>

#include "app/project_window/project_list_view.hpp"
#include "app/section_commands/add_files.hpp"
#include "app/shell/remembered_folders.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_store.hpp"
#include "store/workspace_calls.hpp"
#include "text/doc_import.hpp"

namespace zeq::ui {

namespace {
constexpr char kFrenchMark = '!';
}  // namespace

std::string importDocumentsFilter(int interfaceLanguage) {
  if (interfaceLanguage == 0) return "RTF Files (*.rtf)|*.rtf|MS-Word Documents (*.doc)|*.doc|All Files (*.*)|*.*";
  return "Fichiers RTF (*.rtf)|*.rtf|Fichiers MS-Word (*.doc)|*.doc|Tous les fichiers (*.*)|*.*";
}

bool markFrenchEdition(std::string& text) {
  // Both positions count from 0 in the 48-byte format line: 45 is the mark the format
  // line's reader takes as the French text switch, 48 the first byte behind the line.
  if (text.size() <= kFormatLineLength) return false;
  if (text.find("PLW", kFormatLineLength) == std::string::npos) return false;
  text[kLanguageMarkPosition] = kFrenchMark;
  return true;
}

ImportOutcome importChosenDocuments(Workspace& workspace, CVantorqPView* view, const std::vector<std::string>& paths,
                                    SystemPreferences& preferences, const CDocConvert::Services& convert,
                                    ProgressSink* progress) {
  ImportOutcome out;
  if (!paths.empty()) rememberFolderOf(preferences.AddMSWordFilePath, paths.front());
  if (!view) return out;

  std::array<std::uint8_t, FormatLine::kShortTextLength> format{};
  if (const int rc = workspace.store().getProjectDefaultFormatText(view->slot(), format); rc != 0) {
    // Without the project's format line no document can become one of its sections.
    workspace.notices().warning(
        "CVantorqApp::OnImportDocuments: Unable to read the project's default format, rc=" + std::to_string(rc) + ".",
        {}, NoticeIcon::Warning);
    return out;
  }
  const std::string formatLine(format.begin(), format.end());

  for (const std::string& path : paths) {
    SectionImport section = importDocumentAsSection(path, formatLine, convert, progress);
    if (section.rc != 0) continue;  // the import has told the user why
    ++out.converted;
    if (section.text.size() >= format.size()) std::copy(format.begin(), format.end(), section.text.begin());
    markFrenchEdition(section.text);
    AddedSection added;
    const int rc =
        addMasterFileToProject(workspace, *view, path, kImportedDocument, std::string_view(section.text), &added);
    if (!added.handle.isNone()) ++out.added;
    // A write to the project that failed would fail for every document after it.
    if (rc != 0 && runOverSectionsStops(workspace.store(), view->slot(), rc)) break;
  }
  if (view->filler) view->filler->refreshViewers(1, 0);
  return out;
}

void reportImportDialogError(UserNotices& notices, int extendedError) {
  if (extendedError == 0) return;
  if (extendedError == kFileListTooLongError) {
    notices.information(kFileListTooLongString, {});
    return;
  }
  notices.warning("Error selecting file to add", {}, NoticeIcon::Warning);
}

void StatusPaneProgress::showStatus(int stringId, const std::vector<std::string>& args) {
  messages::Message m;
  m.id = messages::kSetMessageText;
  messages::StatusText t;
  if (strings_) {
    t.text = strings_->format(stringId, args);
    t.kind = messages::TextKind::utf8;
  } else {
    t.stringId = stringId;
  }
  m.payload = t;
  bus_.send(m);
}

}  // namespace zeq::ui
