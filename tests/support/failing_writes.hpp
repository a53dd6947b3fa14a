#pragma once
// A file-layer double for writes that fail: it wraps a real open file, passes reads
// through, and fails writes, truncations and syncs with a chosen errno once a budget of
// bytes has been written (the write that crosses it stores what fits), as a disk that
// fills up, a file system remounted read-only or a failing device does.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "platform/files/file.hpp"

namespace zeq::testing_support {

class FailingWrites final : public files::File {
 public:
  FailingWrites(std::unique_ptr<files::File> inner, std::uint64_t budget, int error)
      : inner_(std::move(inner)), budget_(budget), error_(error) {}

  // Puts the double in place of the file `slotFile` holds.
  static void install(std::unique_ptr<files::File>& slotFile, std::uint64_t budget, int error) {
    slotFile = std::make_unique<FailingWrites>(std::move(slotFile), budget, error);
  }

  int read(std::uint64_t offset, std::span<std::uint8_t> out) override { return inner_->read(offset, out); }
  int write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), budget_));
    if (n > 0 && inner_->write(offset, bytes.first(n)) != 0) return failed(files::kWriteFailed, inner_->lastError());
    budget_ -= n;
    return n == bytes.size() ? 0 : failed(files::kWriteFailed, error_);
  }
  int length(std::uint64_t& out) override { return inner_->length(out); }
  int truncate(std::uint64_t length) override {
    return budget_ > 0 ? inner_->truncate(length) : failed(files::kWriteFailed, error_);
  }
  int sync() override { return budget_ > 0 ? inner_->sync() : failed(files::kWriteFailed, error_); }
  int close() override { return inner_->close(); }
  int tryLock(files::LockByte which, bool exclusive) override { return inner_->tryLock(which, exclusive); }
  int unlock(files::LockByte which) override { return inner_->unlock(which); }
  bool lockedByOther(files::LockByte which, bool exclusive) override {
    return inner_->lockedByOther(which, exclusive);
  }

 private:
  std::unique_ptr<files::File> inner_;
  std::uint64_t budget_;
  int error_;
};

}  // namespace zeq::testing_support
