#pragma once
// The recent-file list as the registry keeps it: "File1" to "File8" under "Recent File
// List", the newest first. The adapter mirrors it in the window system's file history
// (and its menu); this class decides what the list holds and what is written.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "store/app_context.hpp"

namespace zeq::registry {
class Profile;
}

namespace zeq::ui {

inline constexpr const char* kRecentFileSection = "Recent File List";

class RecentFileList {
 public:
  explicit RecentFileList(registry::Profile& profile, int capacity = kRecentFileCount)
      : profile_(profile), capacity_(capacity > 0 ? capacity : 1) {}

  // Reads "File1" to "FileN". A value that is not a text, or an empty one, is skipped;
  // the others keep their order.
  void load();
  // Puts the path at the front; an entry of the same path moves there, and the oldest
  // falls off a full list.
  void add(const std::string& path);
  // Removes entry `index` (0 the newest); out of range does nothing.
  void remove(std::size_t index);
  void clear();
  // Writes the list ("File1" the newest) and removes the values past its end, in one save.
  // 1 on success, 0 on failure.
  int save();

  const std::vector<std::string>& entries() const { return entries_; }
  int capacity() const { return capacity_; }

  // Called after every change, so that the adapter's menu follows.
  void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  void changed() {
    if (listener_) listener_();
  }
  registry::Profile& profile_;
  int capacity_;
  std::vector<std::string> entries_;
  std::function<void()> listener_;
};

}  // namespace zeq::ui
