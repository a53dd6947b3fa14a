/*
 * Keeps track of the single change in progress and names its kinds. A mark asks the store to open
 * the change and remembers whether that worked; only such a mark clears the record when it closes.
 */
#include "store/transactions.hpp"

#include <array>

#include "store/project_store.hpp"

namespace zeq {

int TransactionRecord::finish(std::uint16_t k) {
  if (!enabled) return 1;
  // Tested before kAny, so finishing with 99 when nothing is open gives 0.
  if (kind == txkind::kNone) return 0;
  if (k != txkind::kAny && k != kind) return 0;
  kind = txkind::kNone;
  scope = txscope::kNone;
  return 1;
}

TransactionMark::TransactionMark(ZEQPIO& store, TransactionRecord& record, std::uint16_t kind, std::uint16_t scope)
    : store_(store), record_(record), kind_(kind), off_(!record.enabled) {
  opened_ = !off_ && store.openTransaction(kind, scope) == 1;
}

void TransactionMark::close() {
  // The kind is compared again because the record may have been finished, and another kind opened,
  // since this mark began.
  if (opened_ && record_.enabled && record_.kind == kind_) record_.finish(kind_);
  opened_ = false;
  off_ = false;
}

int TransactionMark::closeForSection(SectionHandle h) {
  const bool own = opened_ || off_;
  // Both flags drop before the store is called, so the destructor's later close() leaves the
  // record alone and a second call gives 0.
  opened_ = false;
  off_ = false;
  return own ? store_.closeTransactionSectionProperties(h) : 0;
}

const char* transactionKindName(int index) {
  static constexpr const char* kError = "***ERROR***";
  // Position is the kind's number: 28 is "SAVEAsProject", and scope 2 is at 42, "SECTION". Unused
  // numbers keep a placeholder so later names do not shift.
  static constexpr std::array<const char*, 44> kNames{
      "**UNKNOWN**",   "HEADERChange",  "HEADERResize", "HEADERPrjSet",
      kError,          "ADDZEQMaster",  "ADDWordMstr",  "ADDExtSectn",
      "EDITExtSectn",  kError,          "SAVESectEdit", "CLOSSectEdit",
      "DISCSectEdit",  "COPYToProj",    "FILTERMaster", "RETIREFile",
      "RESTOREFile",   "ADDTmpSection", "RESETSectLvl", "RESETOverride",
      kError,          kError,          "SETPageCount", "SETPageWidth",
      kError,          "LISTContents",  "RENUMBERSect", "U-CASETitles",
      "SAVEAsProject", "ImportTarnPRJ", kError,         "PRJPROP_Gen",
      "PRJPROP_LOC",   "PRJPROP_Font",  "PRJPROP_Page", "PRJPROP_Para",
      "PRJPROP_Hdr",   kError,          kError,         kError,
      "--RESET--",     "PROJECT",       "SECTION",      "PROJECT-and-SECTION"};
  if (index < 0 || index >= static_cast<int>(kNames.size())) return kError;
  return kNames[index];
}

}  // namespace zeq
