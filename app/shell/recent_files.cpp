/*
 * Keeps an ordered list of distinct paths and maps it to numbered registry values. Changes reach
 * the listener at once but the registry only through save.
 */
#include "app/shell/recent_files.hpp"

#include <algorithm>

#include "platform/registry/registry.hpp"

namespace zeq::ui {
namespace {

std::string entryName(int n) { return "File" + std::to_string(n); }

}  // namespace

void RecentFileList::load() {
  entries_.clear();
  for (int n = 1; n <= capacity_; ++n) {
    auto v = profile_.store().get(kRecentFileSection, entryName(n));
    if (!v || v->type != registry::Type::String || v->text.empty()) continue;
    // The first of two equal values wins. Skipped values leave no gap: with File2 empty, File3
    // becomes entry 1.
    if (std::find(entries_.begin(), entries_.end(), v->text) != entries_.end()) continue;
    entries_.push_back(v->text);
  }
  changed();
}

void RecentFileList::add(const std::string& path) {
  if (path.empty()) return;
  entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > static_cast<std::size_t>(capacity_)) entries_.resize(static_cast<std::size_t>(capacity_));
  changed();
}

void RecentFileList::remove(std::size_t index) {
  if (index >= entries_.size()) return;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
  changed();
}

void RecentFileList::clear() {
  if (entries_.empty()) return;
  entries_.clear();
  changed();
}

int RecentFileList::save() {
  registry::Store& store = profile_.store();
  store.beginBatch();
  bool ok = true;
  for (int n = 1; n <= capacity_; ++n) {
    const std::size_t i = static_cast<std::size_t>(n - 1);
    if (i < entries_.size()) {
      // The write stands before "&& ok", so an earlier failure does not keep later values from
      // being written.
      ok = profile_.writeString(kRecentFileSection, entryName(n), &entries_[i]) == 1 && ok;
    } else if (store.get(kRecentFileSection, entryName(n))) {
      ok = store.remove(kRecentFileSection, entryName(n)) == registry::kOk && ok;
    }
  }
  // endBatch is called before ok is looked at, so the batch is ended even when a write failed.
  return store.endBatch() == registry::kOk && ok ? 1 : 0;
}

}  // namespace zeq::ui
