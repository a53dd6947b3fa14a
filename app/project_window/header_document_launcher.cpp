/*
 * Routes the application's two header commands: a new header goes through the current project
 * view, an open goes to the document manager under the header template. The view and the bus are
 * fetched through callbacks at each command, so neither pointer is held between commands.
 */
#include "app/project_window/header_document_launcher.hpp"

#include "app/project_window/project_list_view.hpp"
#include "app/shell/doc_templates.hpp"
#include "app/shell/main_frame.hpp"
#include "dialogs/header_editor/header_document.hpp"
#include "platform/messages/message_bus.hpp"

namespace zeq::ui {

HeaderDocumentLauncher::HeaderDocumentLauncher(std::function<ProjectViewPort*()> currentView,
                                               DocumentManagerPort* documents,
                                               std::function<messages::MessageBus*()> bus)
    : currentView_(std::move(currentView)), documents_(documents), bus_(std::move(bus)) {}

void HeaderDocumentLauncher::newHeaderDocument() {
  // A missing callback, no current view and a port without a list view all end in the same
  // message.
  ProjectViewPort* port = currentView_ ? currentView_() : nullptr;
  CVantorqPView* view = port ? port->listView() : nullptr;
  if (!view) {
    sayNoHeaderProject(bus_ ? bus_() : nullptr);
    return;
  }
  view->openHeaderDocument();
}

void HeaderDocumentLauncher::openHeaderDocument(const std::string& path) {
  if (documents_) documents_->openDocument(kHeaderTemplate, path);
}

}  // namespace zeq::ui
