#include "store/app_context.hpp"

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

AppContext::AppContext() {
  store_ = std::make_unique<ZEQPIO>();
  transactions_ = std::make_unique<TransactionRecord>();
  wire();
  previous_ = current;
  current = this;
}

AppContext::~AppContext() {
  if (current == this) current = previous_;
  transactions_.reset();
  store_.reset();
}

void AppContext::wire() {
  StoreServices s;
  s.transactions = transactions_.get();
  s.messages = &messages_;
  s.workspace = workspace_;
  s.notices = notices_;
  s.settings = settings_;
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
  settings_ = st ? st : &fixedSettings_;
  wire();
}

AppContext& appContext() {
  if (!current) {
    // The program's own context when nothing made one; it lives until exit.
    static AppContext* fallback = new AppContext();
    return current ? *current : *fallback;
  }
  return *current;
}

ZEQPIO& projectStore() { return appContext().store(); }

}  // namespace zeq
