/*
 * Builds the editor's window title from the project record, turning the stored code page 437 title
 * into UTF-8, or refuses the document and reports that on the bus.
 */
#include "dialogs/header_editor/header_document.hpp"

#include "platform/codepage/codepage.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"

namespace zeq::ui {

void sayNoHeaderProject(messages::MessageBus* bus) {
  if (bus) bus->send({messages::kSetMessageText, 0, messages::StatusText{kNoHeaderProjectString, {}}});
}

std::string headerWindowTitle(int language, const std::string& projectTitleUtf8) {
  return (language == 0 ? std::string("Section Header of project ")
                        : std::string("En-t\xC3\xAAte de sections du projet ")) +
         projectTitleUtf8;
}

bool CHeaderDoc::onNewDocument(int slot, const ZEQPIO& store, int language, messages::MessageBus* bus) {
  // The order matters: the slot's record is read after checkSlot has accepted the slot. A refusal
  // leaves title_ as it was.
  if (slot == 0 || store.checkSlot(slot) != 0 || !store.slot(slot).header) {
    sayNoHeaderProject(bus);
    return false;
  }
  title_ = headerWindowTitle(language, codepage::cp437ToUtf8(store.slot(slot).header->title.view()));
  return true;
}

}  // namespace zeq::ui
