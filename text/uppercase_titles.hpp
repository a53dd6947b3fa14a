#pragma once
// Upper-cased section titles: a section of an open project written back by the
// editor-format writer with its header title, its paragraph titles or both in capitals,
// and checked in as the section's new text.

#include <functional>
#include <vector>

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
// the step that failed: loadSectionText, joinHeaderAndLines, replaceSectionText or the
// auto-save commit (the new version is then in memory only), or -54 when the loaded
// text gives no section to write back (it is never checked in empty).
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

// uppercaseSectionTitles over `sections` in turn, each result told to `each` (the
// section, its code, whether it changed). The run stops at the first section whose
// failure stops a run over sections (runOverSectionsStops: the file takes no more
// writes, or the project left the store): that code, and the sections after it are
// not touched. Else 0; a failure of one section alone is `each`'s to tell.
int uppercaseTitlesOfSections(ZEQPIO& store, const std::vector<SectionHandle>& sections, int scope,
                              const std::function<void(SectionHandle, int, bool)>& each);

}  // namespace zeq
