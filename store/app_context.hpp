#pragma once
// The process-wide objects of the data side, created in order and destroyed in reverse.
// The program makes one; a test makes its own, which is the current one while it lives.

#include <cstdint>
#include <memory>

#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq {

class AppContext {
 public:
  AppContext();
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  ZEQPIO& store() { return *store_; }
  TransactionRecord& transactions() { return *transactions_; }
  messages::MessageBus& messages() { return messages_; }
  WorkspaceCalls& workspace() { return *workspace_; }
  UserNotices& notices() { return *notices_; }
  const StoreSettings& settings() const { return *settings_; }

  // The workspace, the notices and the settings view are replaced as the program (or a
  // test) brings its own; null restores the headless default.
  void setWorkspace(WorkspaceCalls* w);
  void setNotices(UserNotices* n);
  void setSettings(const StoreSettings* s);

  // 0 English, 1 French.
  std::uint8_t interfaceLanguage = 0;

 private:
  void wire();

  messages::MessageBus messages_;
  HeadlessWorkspace headlessWorkspace_;
  StderrNotices stderrNotices_;
  FixedSettings fixedSettings_;
  WorkspaceCalls* workspace_ = &headlessWorkspace_;
  UserNotices* notices_ = &stderrNotices_;
  const StoreSettings* settings_ = &fixedSettings_;
  std::unique_ptr<ZEQPIO> store_;
  std::unique_ptr<TransactionRecord> transactions_;
  AppContext* previous_ = nullptr;
};

// The current context: the newest one alive, else one made on first use.
AppContext& appContext();

}  // namespace zeq
