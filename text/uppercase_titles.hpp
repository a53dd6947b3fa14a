#pragma once
// Upper-cased section titles: a section of an open project written back by the
// editor-format writer with its header title, its paragraph titles or both in capitals,
// and checked in as the section's new text.

#include "store/section_handle.hpp"

namespace zeq {

class ZEQPIO;

// What a run puts into capitals.
namespace uppercase_scope {
inline constexpr int kHeaderAndBody = 0;
inline constexpr int kHeaderTitle = 1;
inline constexpr int kBodyTitles = 2;
}  // namespace uppercase_scope

// The section's transaction kind (see transactionKindName).
inline constexpr int kUppercaseTitlesTransaction = 27;

// Rewrites section `h` of `store` for `scope` and checks the result in. 0, or the code of
// the step that failed: loadSectionText, joinHeaderAndLines or replaceSectionText, or -54
// when the loaded text gives no section to write back (it is never checked in empty).
// Every failure before the check-in leaves the section as it was. Messages go to the
// store's notices, the refresh to its workspace. A transaction is opened only when none
// is open, and only a transaction this run opened is finished here.
//
// When the chosen titles are in capitals already the section is left alone: no new
// version, no transaction, no refresh; 0, and `changed` (when given) false. It is true
// after a check-in.
int uppercaseSectionTitles(ZEQPIO& store, SectionHandle h, int scope, bool* changed = nullptr);

// The same on the process-wide store.
int uppercaseSectionTitles(SectionHandle h, int scope);

}  // namespace zeq
