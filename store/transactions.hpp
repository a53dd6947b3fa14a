#pragma once
// The one record of the change in progress (a command changing section or project
// properties), so that nested operations do not open their own and the changed section
// is auto-saved once when the command ends.

#include <cstdint>

namespace zeq {

namespace txkind {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kSaveAsProject = 28;
inline constexpr std::uint16_t kAny = 99;  // finishing: whatever is open
}  // namespace txkind

namespace txscope {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kProject = 1;
inline constexpr std::uint16_t kSection = 2;
inline constexpr std::uint16_t kProjectAndSection = 3;
}  // namespace txscope

class TransactionRecord {
 public:
  int enabled = 1;
  std::uint16_t kind = txkind::kNone;
  std::uint16_t scope = txscope::kNone;

  // Off: 1. None open: 0. `kind` 99 or the open kind: cleared, 1. Another kind: 0.
  int finish(std::uint16_t kind);
};

class ZEQPIO;

// Marks the store's transaction record for the duration of one change, as the store's own
// operations do: opened only when the record is enabled and holds no other change, and
// closed (kind and scope back to 0) only when this mark opened it and it is still the one
// open, at close() or at the latest when the mark goes. Another change open before, even
// of the same kind, keeps its mark.
class TransactionMark {
 public:
  TransactionMark(ZEQPIO& store, TransactionRecord& record, std::uint16_t kind);
  ~TransactionMark() { close(); }
  TransactionMark(const TransactionMark&) = delete;
  TransactionMark& operator=(const TransactionMark&) = delete;

  void close() {
    if (opened_ && record_.enabled && record_.kind == kind_) record_.finish(kind_);
    opened_ = false;
  }

 private:
  TransactionRecord& record_;
  std::uint16_t kind_;
  bool opened_ = false;
};

// The name of a kind (0..39) or, at 40 + scope, of a scope; "***ERROR***" elsewhere.
const char* transactionKindName(int index);

}  // namespace zeq
