/*
 * Builds and owns the program's shared services: settings, project store, transaction record,
 * parser and printer metrics. The constructor starts the settings first when asked, then makes the
 * store and hands it its services through wire, which the setters run again after a change. A new
 * context covers the one before it and its destructor uncovers that one; appContext returns the
 * current one, making one if there is none.
 */
#include "store/app_context.hpp"
#include "platform/codepage/codepage.hpp"

#include "model/sgml_parser.hpp"

#include <cstdio>

namespace zeq {
namespace {
AppContext* current = nullptr;
}

void StderrNotices::information(int stringId, const std::vector<std::string>& args) {
  std::string line = "notice " + std::to_string(stringId) + ":";
  for (const auto& a : args) line += " " + a;
  std::fprintf(stderr, "%s\n", line.c_str());
}

// The icon picks the first word: a Warning for string 3001 with argument "a" prints "warning 3001:
// a".
void StderrNotices::notice(int stringId, const std::vector<std::string>& args, NoticeIcon icon) {
  const char* kind = icon == NoticeIcon::Error ? "error" : icon == NoticeIcon::Warning ? "warning" : "notice";
  std::string line = std::string(kind) + " " + std::to_string(stringId) + ":";
  for (const auto& a : args) line += " " + a;
  std::fprintf(stderr, "%s\n", line.c_str());
}

void StderrNotices::warning(const std::string& text, const std::string& caption, NoticeIcon icon) {
  const char* kind = icon == NoticeIcon::Error ? "error" : icon == NoticeIcon::Warning ? "warning" : "note";
  if (caption.empty())
    std::fprintf(stderr, "%s: %s\n", kind, text.c_str());
  else
    std::fprintf(stderr, "%s: %s: %s\n", kind, caption.c_str(), text.c_str());
}

void StderrNotices::fileError(const std::string& path, int code) {
  std::fprintf(stderr, "file error: '%s', rc=%d\n", path.c_str(), code);
}

AppContext::AppContext(const AppOptions& options) {
  // Set before startSettings, which reports through notices_ and passes it on to SYSIO.
  if (options.notices) notices_ = options.notices;
  printer_ = options.printer;
  // A given list is taken as it is, even when empty; the environment is asked only when none was
  // given.
  if (options.converterFolders) {
    converterFolders_ = *options.converterFolders;
  } else {
    environment::Environment& env = options.environment ? *options.environment : environment::systemEnvironment();
    if (std::string folder = env.converterFolder(); !folder.empty()) converterFolders_.push_back(folder);
  }
  if (options.settings) startSettings(options);
  store_ = std::make_unique<ZEQPIO>();
  transactions_ = std::make_unique<TransactionRecord>();
  // SYSIO is made before the store, so it gets its store here; without settings there is no SYSIO.
  if (sysio_) sysio_->setStore(store_.get());
  wire();
  previous_ = current;
  current = this;
}

AppContext::~AppContext() {
  if (current == this) current = previous_;
  // Saving comes before the resets, while the store given to SYSIO still exists.
  if (sysio_ && saveAtExit_) {
    sysio_->saveSettings();
    sysio_->ensureDebuggingDataSetting();
  }
  parser_.reset();
  systemPrinter_.reset();
  transactions_.reset();
  store_.reset();
  sysio_.reset();
}

SGMLParser& AppContext::sgmlParser() {
  if (!parser_) parser_ = std::make_unique<SGMLParser>();
  return *parser_;
}

printer::PrinterMetrics& AppContext::printer() {
  // A supplied printer wins; otherwise the system's metrics are fetched at the first request and
  // kept until refreshPrinter.
  if (printer_) return *printer_;
  if (!systemPrinter_) systemPrinter_ = printer::systemPrinterMetrics();
  return *systemPrinter_;
}

void AppContext::refreshPrinter() { systemPrinter_ = printer::systemPrinterMetrics(); }

void AppContext::setPrinter(printer::PrinterMetrics* p) { printer_ = p; }

void AppContext::startSettings(const AppOptions& options) {
  // The registry key: the maker's initials and the application's name.
  registry::Paths paths = options.registryPaths;
  // The defaults apply only when both paths are empty. A user path alone leaves machineRegistry_
  // null, and SYSIO is given that null.
  if (paths.user.empty() && paths.machine.empty()) paths = registry::defaultPaths(kMakerKey, kApplicationName);
  userRegistry_ = std::make_unique<registry::Store>(paths.user, true);
  std::string message;
  // A failed load of the user's settings is only a warning; start-up goes on with this store.
  if (userRegistry_->load(message) != registry::kOk)
    notices_->warning(codepage::hostToUtf8(message), kApplicationName, NoticeIcon::Warning);
  // The machine-wide result is held back because it is reported through SYSIO, which needs both
  // stores before it can be made.
  int machineResult = registry::kOk;
  std::string machineMessage;
  if (!paths.machine.empty()) {
    machineRegistry_ = std::make_unique<registry::Store>(paths.machine, false);
    machineResult = machineRegistry_->load(machineMessage);
  }
  environment::Environment& env = options.environment ? *options.environment : environment::systemEnvironment();
  sysio_ = std::make_unique<SYSIO>(*userRegistry_, machineRegistry_.get(), *notices_, env);
  // A machine without the machine-wide file is normal; only a real failure is told, once.
  // The text is the program's own message for this failure, kept as written though it
  // names the call of the old registry.
  if (machineResult != registry::kOk)
    sysio_->reportRegistryError(
        machineResult, "SYSIO::GetAppRegistryLocalMachineKey: RegOpenKeyEx 'software' failure. " + machineMessage);
  SYSIO& s = *sysio_;
  s.prefs.setDefaults(s.rememberedFolderDefault());
  s.detectWindowsVersion();
  s.getUILanguage(interfaceLanguage);
  s.setCWD();
  if (options.beforeLoadSettings) {
    startResult_ = options.beforeLoadSettings(s, interfaceLanguage);
    // A nonzero result skips the load, the preferences view and the setting of saveAtExit_. The
    // constructor still goes on to make the store, so the caller has to look at startResult_.
    if (startResult_ != 0) return;  // nothing loaded, nothing to save
  }
  s.loadSettings();
  // Assigned after loadSettings, so the language settled during start-up stands over a loaded one.
  s.prefs.interfaceLanguage = interfaceLanguage;
  preferencesView_ = std::make_unique<PreferencesView>(s);
  settings_ = preferencesView_.get();
  saveAtExit_ = options.saveSettingsAtExit;
}

// The store receives a filled-in set of pointers, so changing a member here does not reach it
// until wire runs again.
void AppContext::wire() {
  StoreServices s;
  s.transactions = transactions_.get();
  s.messages = &messages_;
  s.workspace = workspace_;
  s.notices = notices_;
  s.settings = settings_;
  s.rtfWriter = rtfWriter_;
  store_->setServices(s);
}

void AppContext::setWorkspace(WorkspaceCalls* w) {
  workspace_ = w ? w : &headlessWorkspace_;
  wire();
}

void AppContext::setNotices(UserNotices* n) {
  notices_ = n ? n : &stderrNotices_;
  wire();
}

void AppContext::setSettings(const StoreSettings* st) {
  // Null falls back to the loaded preferences, or to the fixed settings when no preferences view
  // was made.
  settings_ = st ? st : preferencesView_ ? static_cast<const StoreSettings*>(preferencesView_.get()) : &fixedSettings_;
  wire();
}

void AppContext::setRtfWriter(const SectionRtfWriter* w) {
  rtfWriter_ = w;
  wire();
}

AppContext& appContext() {
  if (!current) {
    // The program's own context when nothing made one; it lives until exit.
    static AppContext* fallback = new AppContext();
    // The AppContext constructor makes itself current, so the first call returns the new object
    // through current. It is never deleted, so its destructor, with the saving there, does not
    // run.
    return current ? *current : *fallback;
  }
  return *current;
}

ZEQPIO& projectStore() { return appContext().store(); }

}  // namespace zeq
