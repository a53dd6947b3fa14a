#pragma once
// Checking an editing run's result back into the project: the editor's reports (saved and
// going on, saved and ended, discarded) and the section window's close, each with the
// details the report carried (page width in bits 0-15, page count in 16-23, character
// size in 24-31). A save appends the edited text as the section's new record, keeps the
// section's page count and page width, and auto-saves when the project asks for it; the
// project view then rebuilds its links and refreshes its list and tree.
//
// The check-in works on the store and the run's document alone, so that the main frame
// can run it for a project that has no view.

#include <cstdint>
#include <functional>

#include "store/section_document.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
class TransactionRecord;
class UserNotices;
}  // namespace zeq

namespace zeq::ui {

// Event codes of a check-in.
inline constexpr int kCheckInSave = 1;         // "/DOSAVE"
inline constexpr int kCheckInSaveAndEnd = 2;   // "/DOSAVEEXIT", or a close after a yes to the save question
inline constexpr int kCheckInDiscard = 3;      // "/DODISCARD"
inline constexpr int kCheckInWindowClosed = 5; // the section window closed otherwise
// The answer for any other code.
inline constexpr int kUnknownCheckInCode = -39;

// Transaction kinds the check-in marks for its own steps.
inline constexpr std::uint16_t kSaveTransaction = 10;
inline constexpr std::uint16_t kSaveAndEndTransaction = 11;
inline constexpr std::uint16_t kDiscardTransaction = 12;
inline constexpr std::uint16_t kPageCountTransaction = 22;
inline constexpr std::uint16_t kPageWidthTransaction = 23;

// The string shown when the store refuses a check-in because the project is full.
inline constexpr int kCheckInProjectFullString = 213;

struct CheckInServices {
  ZEQPIO* store = nullptr;                    // required
  TransactionRecord* transactions = nullptr;  // required (the store's)
  UserNotices* notices = nullptr;             // required
};

// The details of a report, unpacked.
struct CheckInDetails {
  int pageWidth = 0;
  int pageCount = 0;
  int charSize = 0;
  static CheckInDetails of(std::uint32_t details) {
    return {static_cast<int>(details & 0xFFFFu), static_cast<int>((details >> 16) & 0xFFu),
            static_cast<int>((details >> 24) & 0xFFu)};
  }
};

// Runs one report: 0 or a negative code (the failure shown, except a discard with nothing
// out, -23). `document` is the run's document when the caller found it, else null. A save
// whose data file holds what was last checked in (or written out) adds no record; a
// final one then ends the check-out as a discard does. `checkedIn`, when given, says
// whether a record was added.
int saveSectionChanges(const CheckInServices& services, int code, SectionHandle h, SectionDocument* document,
                       std::uint32_t details, bool* checkedIn = nullptr);

// Keeps the section's page width after a save reported `width`: `hadOwnWidth` and
// `storedWidth` as the entry had them before the check-in.
void adjustSectionWidth(ZEQPIO& store, TransactionRecord& transactions, SectionHandle h, int width,
                        bool hadOwnWidth, int storedWidth);

// The editor's "save as" report: nothing to do.
inline int editorDone(SectionHandle) { return 1; }

// What a project view does after a check-in that went through.
struct CheckInView {
  std::function<void()> markProjectModified;
  std::function<void(int keepScroll, int sortColumn)> refreshViewers;
};

// The project view's check-in: saveSectionChanges, then on 0 the project document marked
// modified when the project has unsaved changes, its section links rebuilt and the list
// and tree refreshed (not after a save that added nothing). The check-in's answer.
int closeEditingRun(const CheckInServices& services, const CheckInView& view, int code, SectionHandle h,
                    SectionDocument* document, std::uint32_t details);

}  // namespace zeq::ui
