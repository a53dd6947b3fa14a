#pragma once
// The process-wide objects of the data side, created in order and destroyed in reverse.
// The program makes one; a test makes its own, which is the current one while it lives.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment/environment.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/printer/printer_metrics.hpp"
#include "platform/registry/registry.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq {

class SGMLParser;

// What a context starts with. The program runs the settings store; tests of the store
// alone do without it.
struct AppOptions {
  bool settings = false;                            // create the settings store and run its start-up order
  bool saveSettingsAtExit = true;                   // a diagnostic never writes the user's settings
  registry::Paths registryPaths;                    // empty: the per-user and machine-wide defaults
  environment::Environment* environment = nullptr;  // null: the real machine
  UserNotices* notices = nullptr;                   // null: one line on stderr
  printer::PrinterMetrics* printer = nullptr;       // null: the default printer of the machine
  // The folders converter modules load from; unset: the program's own converter folder.
  // A test gives its own (or none).
  std::optional<std::vector<std::string>> converterFolders;
  // The program's own start-up work between fixing the folders and loading the
  // preferences (printer, help path, command line, bundle, templates), given the settings
  // store and the language "UILanguage" gave, which it may change: the preferences then
  // take that language and save it at exit. A non-zero result stops the start there: the
  // preferences are not loaded and never saved, and startResult() keeps the value.
  std::function<int(SYSIO&, std::uint8_t& interfaceLanguage)> beforeLoadSettings;
};

// The size of the recent-file list the workspace keeps under "Recent File List".
inline constexpr int kRecentFileCount = 8;

class AppContext {
 public:
  AppContext() : AppContext(AppOptions{}) {}
  explicit AppContext(const AppOptions& options);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  ZEQPIO& store() { return *store_; }
  TransactionRecord& transactions() { return *transactions_; }
  messages::MessageBus& messages() { return messages_; }
  WorkspaceCalls& workspace() { return *workspace_; }
  UserNotices& notices() { return *notices_; }
  const StoreSettings& settings() const { return *settings_; }
  // The settings store, when the context runs one.
  SYSIO* sysio() { return sysio_.get(); }
  registry::Store* userRegistry() { return userRegistry_.get(); }
  // The one structured master parser of the program, made on first use.
  SGMLParser& sgmlParser();
  // The default printer and its font metrics. The machine's printer is looked up when
  // first asked (most runs never measure), and again by refreshPrinter after print setup.
  printer::PrinterMetrics& printer();
  void refreshPrinter();
  // The absolute folders converter modules are loaded from, fixed when the context was
  // made; never the current or a document's folder.
  const std::vector<std::string>& converterFolders() const { return converterFolders_; }

  // The workspace, the notices and the settings view are replaced as the program (or a
  // test) brings its own; null restores the headless default.
  void setWorkspace(WorkspaceCalls* w);
  void setNotices(UserNotices* n);
  void setSettings(const StoreSettings* s);
  // The RTF writer of the section export (sectionRtfWriter in text/rtf_writer.hpp); null:
  // sections are exported as native files only.
  void setRtfWriter(const SectionRtfWriter* w);
  // Null restores the machine's printer.
  void setPrinter(printer::PrinterMetrics* p);

  // 0 English, 1 French.
  std::uint8_t interfaceLanguage = 0;
  // What AppOptions::beforeLoadSettings answered (0 when it did not run).
  int startResult() const { return startResult_; }

 private:
  void wire();
  void startSettings(const AppOptions& options);

  // The store's one-value view of the preferences.
  class PreferencesView final : public StoreSettings {
   public:
    explicit PreferencesView(const SYSIO& s) : sysio_(s) {}
    bool autoSaveSectionEdits() const override { return sysio_.prefs.AutoSaveSectionEdits != 0; }

   private:
    const SYSIO& sysio_;
  };

  messages::MessageBus messages_;
  HeadlessWorkspace headlessWorkspace_;
  StderrNotices stderrNotices_;
  FixedSettings fixedSettings_;
  WorkspaceCalls* workspace_ = &headlessWorkspace_;
  UserNotices* notices_ = &stderrNotices_;
  const StoreSettings* settings_ = &fixedSettings_;
  const SectionRtfWriter* rtfWriter_ = nullptr;
  bool saveAtExit_ = false;
  int startResult_ = 0;
  std::unique_ptr<registry::Store> userRegistry_;
  std::unique_ptr<registry::Store> machineRegistry_;
  std::unique_ptr<SYSIO> sysio_;
  std::unique_ptr<PreferencesView> preferencesView_;
  std::unique_ptr<ZEQPIO> store_;
  std::unique_ptr<TransactionRecord> transactions_;
  std::unique_ptr<SGMLParser> parser_;
  std::unique_ptr<printer::PrinterMetrics> systemPrinter_;
  printer::PrinterMetrics* printer_ = nullptr;
  std::vector<std::string> converterFolders_;
  AppContext* previous_ = nullptr;
};

// The current context: the newest one alive, else one made on first use.
AppContext& appContext();

}  // namespace zeq
