#pragma once
// An event that stays set until it is reset: the hand-over of converter blocks between
// the reading thread and the conversion worker waits on two of these.

#include <condition_variable>
#include <mutex>

namespace zeq::converters {

class ManualResetEvent {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  void reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
  }
  // Returns once the event is set; leaves it set.
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
  }
  bool isSet() const {
    std::lock_guard lock(mutex_);
    return set_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

}  // namespace zeq::converters
