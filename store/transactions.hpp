#pragma once
// The one record of the change in progress (a command changing section or project
// properties), so that nested operations do not open their own and the changed section
// is auto-saved once when the command ends.

#include <cstdint>

#include "store/section_handle.hpp"

namespace zeq {

class ZEQPIO;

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

// Marks the record for the duration of one change, as the store's own operations do:
// opened only when the record is enabled and holds no other change, and closed (kind and
// scope back to 0) only when this mark opened it and it is still the one open, at close()
// or at the latest when the mark goes. Another change open before, even of the same
// kind, keeps its mark, and closes and auto-saves when it ends.
class TransactionMark {
 public:
  TransactionMark(ZEQPIO& store, TransactionRecord& record, std::uint16_t kind,
                  std::uint16_t scope = txscope::kSection);
  ~TransactionMark() { close(); }
  TransactionMark(const TransactionMark&) = delete;
  TransactionMark& operator=(const TransactionMark&) = delete;

  void close();
  // Ends the change as a change of the section's properties: closed, and the section
  // auto-saved when its project auto-saves (ZEQPIO::closeTransactionSectionProperties).
  // Only the change's own: with the record off every change is its own; inside another
  // change it does nothing and gives 0. The store's code otherwise.
  int closeForSection(SectionHandle h);

 private:
  ZEQPIO& store_;
  TransactionRecord& record_;
  std::uint16_t kind_;
  bool opened_ = false;  // this mark holds the record
  bool off_ = false;     // the record was off: nothing to hold, the change is still this one's
};

// The name of a kind (0..39) or, at 40 + scope, of a scope; "***ERROR***" elsewhere.
const char* transactionKindName(int index);

}  // namespace zeq
