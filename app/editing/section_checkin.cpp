/*
 * Runs a check-in through the store, tells the user when a step failed, and lets a project view
 * catch up afterwards. Both public functions go through the same helper, so the failure has been
 * shown by the time they act on the result. One hands back the code and whether a record was
 * added; the other calls the view's functions if something changed.
 */
#include "app/editing/section_checkin.hpp"

#include <string>

#include "app/workspace.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

constexpr const char* kCaption = "ZEQPView";

// Tells the user why a check-in failed, in the words of the step and the report.
void tellFailure(UserNotices& notices, ZEQPIO& store, int code, SectionHandle h, const CheckInResult& r) {
  const auto warn = [&](const std::string& text) { notices.warning(text, kCaption, NoticeIcon::Warning); };
  // Section numbers are code page 437 in the store, while the notices take UTF-8.
  const std::string number = codepage::cp437ToUtf8(store.formatSectionNumber(h));
  const std::string rc = std::to_string(r.rc);
  // A write that failed names its file and the system's reason.
  const bool written = store.failedWriting(r.rc);
  // The lead picks the opening message of the step that failed; the file named is the one of the
  // section's project slot.
  const auto warnWrite = [&](int lead) {
    warnWriteFailure(notices, lead, {kCaption, number}, store.writeFailureFor(r.rc, store.slot(h.slot()).path), r.rc,
                     kCaption);
  };
  switch (r.failed) {
    case CheckInStep::none: return;
    case CheckInStep::checkIn:
      // A full project has its own string and is tested first, so it is never worded as a failed
      // write.
      if (r.rc == rc::kDivisionsFull) {
        notices.notice(kCheckInProjectFullString, {}, NoticeIcon::Warning);
        return;
      }
      if (written) return warnWrite(write_msg::kCheckInSave);
      warn(std::string("ZEQPView: Unable to save new ") +
           (code == kCheckInSave ? "section-changes" : "section changes") + " '" + number + "', rc=" + rc + ".");
      return;
    case CheckInStep::endRun: warn("ZEQPView: Unable to end the run of '" + number + "', rc=" + rc + "."); return;
    case CheckInStep::discard:
      // A discard report with nothing out is not the user's concern.
      if (code == kCheckInDiscard && r.rc == rc::kTextNotOut) return;
      warn((code == kCheckInDiscard ? "ZEQPView: Unable to discard section changes for '"
                                    : "ZEQPView: Unable to discard-if-open section changes for '") +
           number + "', rc=" + rc + ".");
      return;
    // Three cases in order: a failed write, a section that was checked in before its auto-save
    // failed, and a section that was not checked in, worded by the report code.
    case CheckInStep::autoSave:
      if (written)
        warnWrite(write_msg::kAutoSaveSection);
      else if (r.checkedIn)
        warn("ZEQPView: Error auto-saving the section, rc=" + rc + ".");
      else
        warn(std::string("ZEQPView: Error auto-saving '") +
             (code == kCheckInWindowClosed ? "the discarded section" : "the closed section") + "', rc=" + rc + ".");
      return;
  }
}

CheckInResult runCheckIn(Workspace& workspace, int code, SectionHandle h, SectionDocument* document,
                         std::uint32_t details) {
  const CheckInResult r =
      checkInSection(workspace.store(), workspace.transactions(), code, h, document, RunPages::ofReport(details));
  // Called after a success too; the step is then none and nothing is shown.
  tellFailure(workspace.notices(), workspace.store(), code, h, r);
  return r;
}

}  // namespace

int saveSectionChanges(Workspace& workspace, int code, SectionHandle h, SectionDocument* document,
                       std::uint32_t details, bool* checkedIn) {
  const CheckInResult r = runCheckIn(workspace, code, h, document, details);
  // Set whatever the code is: a failed auto-save can come with a record already added.
  if (checkedIn) *checkedIn = r.checkedIn;
  return r.rc;
}

int closeEditingRun(Workspace& workspace, const CheckInView& view, int code, SectionHandle h, SectionDocument* document,
                    std::uint32_t details) {
  const CheckInResult r = runCheckIn(workspace, code, h, document, details);
  // A save of an unchanged file changed nothing the view shows.
  if (!r.changed) return r.rc;
  // The change state is read after the check-in, so it reflects what that did. Either function of
  // the view may be empty and is then skipped.
  if (workspace.store().getProjectChangeState(h.slot()) != 0 && view.markProjectModified) view.markProjectModified();
  if (view.refreshViewers) view.refreshViewers(1, 0);
  return 0;
}

}  // namespace zeq::ui
