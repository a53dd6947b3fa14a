#pragma once
// The program's side of the section editor's recovery files (store/recovery_file.hpp). A
// text saved in the editor is checked in only into the program's memory until the project
// is committed, so the editor leaves its recovery file holding the saved text. Each save
// the program checks in is noted on the project's slot; a commit of the project removes
// the files that still hold exactly what was checked in (newer typing the editor wrote
// since stays), and so does a close that throws the project's changes away. When a
// project opens for writing, each recovery file of it whose text the project does not
// hold is offered back.

#include <string>
#include <string_view>

#include "store/section_entry.hpp"
#include "store/section_handle.hpp"

namespace zeq {

namespace strings {
class StringBundle;
}
class TransactionRecord;
class UserQuestions;
class ZEQPIO;

// Numbered strings of the program's bundles: the offer (%1 the section, %2 when the file
// was written, %3 the project's file), a kept text that could not be checked in (%1 the
// section, %2 the code).
inline constexpr int kRecoveryOfferString = 3670;
inline constexpr int kRecoveryCheckInFailedString = 3671;

// The text the program pokes as the section's name ("/SETSECTIONNAME"): the external-file
// base name the entry keeps from byte 160, at most 48 bytes.
std::string editorSectionName(const SectionEntry& entry);

// After a save of the run on `topic` (the section the run was started on, whose handle is
// its topic) that the store checked in: `saved`, what the data file held, is noted until a
// commit holds it; a project that auto-saves has committed it already, and the file goes
// at once.
void noteEditorSave(ZEQPIO& store, SectionHandle topic, std::string saved);

// A commit of the project succeeded, or the user threw its changes away: each noted file
// that still holds what was checked in is removed, and the notes go.
void settleEditorSaves(ZEQPIO& store, int slot);

// The project in `slot` was opened for writing: each recovery file of one of its live
// sections is looked at. One whose text the section holds is removed; for any other the
// user is asked (naming the section and the time): yes checks the text in as a new
// version of the section (the project is then modified, and the file goes with the next
// commit), no removes the file. How many texts were checked in.
int offerEditorRecoveries(ZEQPIO& store, TransactionRecord& transactions, int slot, UserQuestions& questions,
                          const strings::StringBundle* strings);

}  // namespace zeq
