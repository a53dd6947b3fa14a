#pragma once
// Importing word-processor documents (command 32818) after its dialog: each chosen
// document converted into a new section's text behind the project's format line (the
// one import that `zeqtool doc import` also runs), marked French when its text comes
// from the French edition, and added to the active view's project; then the list and
// tree are refreshed. The dialog is the adapter's, which shows a busy cursor while this
// runs: the converter's progress goes to status pane 0.

#include <string>
#include <vector>

#include "app/section_commands/add_sections.hpp"
#include "store/system_preferences.hpp"
#include "text/doc_convert.hpp"

namespace zeq {
class UserNotices;
}
namespace zeq::messages {
class MessageBus;
}
namespace zeq::strings {
class StringBundle;
}

namespace zeq::ui {

class CVantorqPView;

inline constexpr int kImportDocumentsTitleString = 57349;
// The format line's language mark and where the text behind the line begins.
inline constexpr std::size_t kLanguageMarkPosition = 45;
inline constexpr std::size_t kFormatLineLength = 48;

// The dialog's filter in the interface language (0 English), "|" between its parts.
std::string importDocumentsFilter(int interfaceLanguage);

// A section text from the French edition (it holds "PLW" behind its format line) gets
// the French mark at position 45 of its format line. True when it was marked.
bool markFrenchEdition(std::string& sectionText);

struct ImportOutcome {
  int converted = 0;
  int added = 0;
};

// On OK: the first document's folder becomes "AddMSWordFilePath"; each document is
// converted with the view's project format line and added (keep-layout 2); one that
// cannot be converted adds nothing (the import has said why) and the rest go on; a write
// to the project that failed (runOverSectionsStops) stops the run there. The
// view's list and tree are refreshed after the loop. Without a view nothing is done.
ImportOutcome importChosenDocuments(Workspace& workspace, CVantorqPView* view, const std::vector<std::string>& paths,
                                    SystemPreferences& preferences, const CDocConvert::Services& convert,
                                    ProgressSink* progress);

// The dialog ended without OK: 0 says nothing, 0x3003 shows message 144, any other error
// "Error selecting file to add" (in every interface language).
void reportImportDialogError(UserNotices& notices, int extendedError);

// The converter's progress as status pane 0 shows it: the bundle's text sent to the main
// frame at once (the reader runs on the thread that shows the window).
class StatusPaneProgress final : public ProgressSink {
 public:
  StatusPaneProgress(messages::MessageBus& bus, const strings::StringBundle* strings) : bus_(bus), strings_(strings) {}
  void showStatus(int stringId, const std::vector<std::string>& args) override;

 private:
  messages::MessageBus& bus_;
  const strings::StringBundle* strings_;
};

}  // namespace zeq::ui
