#pragma once
// Marks the store's transaction record for the duration of one change, as the store's own
// operations do: opened only when the record is enabled and holds no other change, and
// closed (kind and scope back to 0) only when this mark opened it and it is still the one
// open, at close() or at the latest when the mark goes. Another change open before, even
// of the same kind, keeps its mark.

#include <cstdint>

#include "store/project_store.hpp"
#include "store/transactions.hpp"

namespace zeq::ui {

class TransactionMark {
 public:
  TransactionMark(ZEQPIO& store, TransactionRecord& record, std::uint16_t kind) : record_(record), kind_(kind) {
    opened_ = record.enabled && store.openTransaction(kind) == 1;
  }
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

}  // namespace zeq::ui
