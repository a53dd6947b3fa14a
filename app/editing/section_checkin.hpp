#pragma once
// The window side of checking an editing run's result back in: the store's check-in
// (store/section_checkin.hpp) with the pages the editor's report carried, the failure
// told to the user, and after a check-in that went through the project view's list and
// tree refreshed.
//
// The check-in works on the workspace's store and the run's document alone, so that the
// main frame can run it for a project that has no view.

#include <cstdint>
#include <functional>

#include "store/section_checkin.hpp"
#include "store/section_document.hpp"
#include "store/section_handle.hpp"

namespace zeq::ui {

class Workspace;

using ::zeq::adjustSectionWidth;
using ::zeq::kCheckInDiscard;
using ::zeq::kCheckInSave;
using ::zeq::kCheckInSaveAndEnd;
using ::zeq::kCheckInWindowClosed;
using ::zeq::kDiscardTransaction;
using ::zeq::kPageCountTransaction;
using ::zeq::kPageWidthTransaction;
using ::zeq::kSaveAndEndTransaction;
using ::zeq::kSaveTransaction;
using ::zeq::kUnknownCheckInCode;

// The string shown when the store refuses a check-in because the project is full.
inline constexpr int kCheckInProjectFullString = 213;

// Runs one report: 0 or a negative code (the failure shown, except a discard with nothing
// out, -23). `document` is the run's document when the caller found it, else null;
// `details` the report's (RunPages::ofReport). `checkedIn`, when given, says whether a
// record was added.
int saveSectionChanges(Workspace& workspace, int code, SectionHandle h, SectionDocument* document,
                       std::uint32_t details, bool* checkedIn = nullptr);

// The editor's "save as" report: nothing to do.
inline int editorDone(SectionHandle) { return 1; }

// What a project view does after a check-in that went through.
struct CheckInView {
  std::function<void()> markProjectModified;
  std::function<void(int keepScroll, int sortColumn)> refreshViewers;
};

// The project view's check-in: saveSectionChanges, then on 0 the project document marked
// modified when the project has unsaved changes and the list and tree refreshed (not
// after a save that added nothing). The check-in's answer.
int closeEditingRun(Workspace& workspace, const CheckInView& view, int code, SectionHandle h, SectionDocument* document,
                    std::uint32_t details);

}  // namespace zeq::ui
