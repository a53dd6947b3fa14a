/*
 * Gives the sheet's pages their texts and carries their requests to the message bus. Bus and
 * strings are optional: without a bus a count answers -1 and the other requests do nothing, and
 * without strings a plain substitute is built.
 */
#include "dialogs/project_sheet/sheet_services.hpp"

#include "platform/messages/message_bus.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_store.hpp"

namespace zeq::ui {

void closeTransactionKind(ZEQPIO& store, std::uint16_t kind) {
  TransactionRecord* t = store.services().transactions;
  // A transaction of another kind belongs to someone else and is left open.
  if (t && t->enabled && t->kind == kind) {
    t->kind = txkind::kNone;
    t->scope = txscope::kNone;
  }
}

std::string ProjectSheetServices::text(int id, const std::vector<std::string>& args) const {
  if (strings) return strings->format(id, args);
  // The substitute still shows id and arguments: id 201 with the argument 7.20 gives "string 201
  // 7.20".
  std::string out = "string " + std::to_string(id);
  for (const auto& a : args) out += " " + a;
  return out;
}

int ProjectSheetServices::countHeaderChars(int slot) const {
  if (!bus) return -1;
  messages::Message m;
  m.id = messages::kCountHeaderChars;
  m.payload = std::intptr_t{slot};
  return static_cast<int>(bus->send(m));
}

void ProjectSheetServices::refreshHeaderPanes(int slot) const {
  if (!bus) return;
  messages::Message m;
  m.id = messages::kRefreshHeaderPanes;
  m.payload = std::intptr_t{slot};
  bus->send(m);
}

void ProjectSheetServices::statusText(const std::string& t) const {
  if (!bus) return;
  messages::Message m;
  m.id = messages::kSetMessageText;
  m.payload = messages::StatusText{0, t, messages::TextKind::utf8};
  bus->send(m);
}

void ProjectSheetServices::showHelp(int topic) const {
  showContextHelp(nullptr, helpFile, kHelpShowTopic, topic, help);
}

}  // namespace zeq::ui
