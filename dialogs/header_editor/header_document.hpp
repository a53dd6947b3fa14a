#pragma once
// The section header document and its view. The document holds nothing of its own: the
// header lives in the project record and in the sections, so a save writes nothing. It
// only titles the editor's window for the project whose view asked for the editor. The
// view is empty: the editor's frame builds its panes in its place. The launcher is what
// the application's new and open header commands reach.

#include <functional>
#include <string>

#include "app/application_commands.hpp"

namespace zeq {
class ZEQPIO;
namespace messages {
class MessageBus;
}
}  // namespace zeq

namespace zeq::ui {

class CVantorqPView;
class DocumentManagerPort;
class ProjectViewPort;

// "Section Header of project " or "En-tête de sections du projet " (any language but
// English, 0), then the title.
std::string headerWindowTitle(int language, const std::string& projectTitleUtf8);

class CHeaderDoc {
 public:
  // Titles the document for the project of the view that asked for the editor. Without a
  // view (the new header command is always enabled) or without its open project there
  // is no document: false, with a status message on `bus`.
  bool onNewDocument(const CVantorqPView* requester, const ZEQPIO& store, int language,
                     messages::MessageBus* bus);
  const std::string& title() const { return title_; }
  // Nothing to write: the save succeeds and touches no file.
  bool onSaveDocument(const std::string& /*path*/) const { return true; }
  bool isModified() const { return false; }

 private:
  std::string title_;
};

class CHeaderView {};

// The launchers of the new header command (for the current project view, opened the way
// its own header command opens it) and of the open header command (template 134's open,
// which has no file to open and says so).
class HeaderDocumentLauncher final : public HeaderDocumentsPort {
 public:
  // `bus` is looked up at each command: the run's messages come with start-up.
  HeaderDocumentLauncher(std::function<ProjectViewPort*()> currentView, DocumentManagerPort* documents,
                         std::function<messages::MessageBus*()> bus);
  void newHeaderDocument() override;
  void openHeaderDocument(const std::string& path) override;

 private:
  std::function<ProjectViewPort*()> currentView_;
  DocumentManagerPort* documents_;
  std::function<messages::MessageBus*()> bus_;
};

// The status message of a header editor asked for without a project view (string 3480,
// "There is no project view to open the section header editor for."), in the program's
// language: the main frame reads it from the run's bundle.
inline constexpr int kNoHeaderProjectString = 3480;

}  // namespace zeq::ui
