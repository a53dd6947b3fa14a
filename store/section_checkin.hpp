#pragma once
// Checking an editing run's result back into the project: the editor's reports (saved and
// going on, saved and ended, discarded) and the section window's close. A save appends
// the edited text as the section's new record; the page count and page width the run
// reports are kept on the section; the project is committed when it auto-saves and the
// section links are rebuilt. The one check-in of the program and of zeqtool alike; what
// the user is told of a failure is the caller's.

#include <cstdint>

#include "store/run_pages.hpp"
#include "store/section_handle.hpp"

namespace zeq {

class SectionDocument;
class TransactionRecord;
class ZEQPIO;

// Event codes of a check-in.
inline constexpr int kCheckInSave = 1;          // "/DOSAVE"
inline constexpr int kCheckInSaveAndEnd = 2;    // "/DOSAVEEXIT", or a close after a yes to the save question
inline constexpr int kCheckInDiscard = 3;       // "/DODISCARD"
inline constexpr int kCheckInWindowClosed = 5;  // the section window closed otherwise
// The answer for any other code.
inline constexpr int kUnknownCheckInCode = -39;

// Transaction kinds the check-in marks for its own steps.
inline constexpr std::uint16_t kSaveTransaction = 10;
inline constexpr std::uint16_t kSaveAndEndTransaction = 11;
inline constexpr std::uint16_t kDiscardTransaction = 12;
inline constexpr std::uint16_t kPageCountTransaction = 22;
inline constexpr std::uint16_t kPageWidthTransaction = 23;

// The step of a check-in that failed.
enum class CheckInStep {
  none,
  checkIn,   // appending the new record (a save)
  endRun,    // ending a run whose data file was unchanged
  discard,   // dropping the data file (a discard or the window's close)
  autoSave,  // the commit of a project that auto-saves
};

struct CheckInResult {
  int rc = 0;                                  // 0 or a negative code
  CheckInStep failed = CheckInStep::none;      // none also for an unknown code or handle
  bool checkedIn = false;                      // a record was added
  SectionHandle made = SectionHandle::none();  // that record
  bool committed = false;                      // the project auto-saves and was committed
  bool changed = false;                        // rc 0 and the project's data may have changed
};

// Runs one report on the section `h` names. `document` is the run's document when the
// caller found it, else the store's record of it is used. A save whose data file holds what
// was last checked in (or written out) adds no record and changes nothing; a final one
// then ends the check-out as a discard does, keeping the reported pages. A final save of a
// series' temporary section is left to the series. `pages` as the run reports them.
CheckInResult checkInSection(ZEQPIO& store, TransactionRecord& transactions, int code, SectionHandle h,
                             SectionDocument* document, const RunPages& pages);

// Keeps the section's page width after a save reported `width`: `hadOwnWidth` and
// `storedWidth` as the entry had them before the check-in.
void adjustSectionWidth(ZEQPIO& store, TransactionRecord& transactions, SectionHandle h, int width, bool hadOwnWidth,
                        int storedWidth);

}  // namespace zeq
