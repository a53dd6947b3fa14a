#pragma once
// The window side's name for the store's transaction mark.

#include "store/transactions.hpp"

namespace zeq::ui {

using ::zeq::TransactionMark;

}  // namespace zeq::ui
