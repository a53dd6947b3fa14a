#pragma once
// What the application's new and open header commands reach.

#include <functional>
#include <string>

#include "app/shell/application_commands.hpp"

namespace zeq::messages {
class MessageBus;
}

namespace zeq::ui {

class DocumentManagerPort;
class ProjectViewPort;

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

}  // namespace zeq::ui
