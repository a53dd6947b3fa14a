#include "dialogs/header_editor/header_document.hpp"

#include "app/doc_templates.hpp"
#include "app/main_frame.hpp"
#include "app/project_list_view.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"

namespace zeq::ui {

namespace {

void sayNoProject(messages::MessageBus* bus) {
  if (bus) bus->send({messages::kSetMessageText, 0, messages::StatusText{kNoHeaderProjectString, {}}});
}

}  // namespace

std::string headerWindowTitle(int language, const std::string& projectTitleUtf8) {
  return (language == 0 ? std::string("Section Header of project ") : std::string("En-t\xC3\xAAte de sections du projet ")) +
         projectTitleUtf8;
}

bool CHeaderDoc::onNewDocument(const CVantorqPView* requester, const ZEQPIO& store, int language,
                               messages::MessageBus* bus) {
  const int slot = requester && requester->filler ? requester->slot() : 0;
  if (slot == 0 || store.checkSlot(slot) != 0 || !store.slot(slot).header) {
    sayNoProject(bus);
    return false;
  }
  title_ = headerWindowTitle(language, codepage::cp437ToUtf8(store.slot(slot).header->title.view()));
  return true;
}

HeaderDocumentLauncher::HeaderDocumentLauncher(std::function<ProjectViewPort*()> currentView,
                                               DocumentManagerPort* documents,
                                               std::function<messages::MessageBus*()> bus)
    : currentView_(std::move(currentView)), documents_(documents), bus_(std::move(bus)) {}

void HeaderDocumentLauncher::newHeaderDocument() {
  ProjectViewPort* port = currentView_ ? currentView_() : nullptr;
  CVantorqPView* view = port ? port->listView() : nullptr;
  if (!view) {
    sayNoProject(bus_ ? bus_() : nullptr);
    return;
  }
  view->openHeaderDocument();
}

void HeaderDocumentLauncher::openHeaderDocument(const std::string& path) {
  if (documents_) documents_->openDocument(kHeaderTemplate, path);
}

}  // namespace zeq::ui
