/*
 * Checks a section's edited data file into the project, or drops it, according to a report code.
 * closeEditingRun() calls saveSectionChanges(), which tests the code and the handle and then runs
 * one method of a CheckIn made for that call. That object calls the store inside transaction
 * marks, applies what the code lets it take of the reported page count and width, and auto-saves
 * when the slot asks for it. Results are int codes with 0 for success, and the view is refreshed
 * only after a success.
 */
#include "app/section_checkin.hpp"

#include <string>

#include "platform/codepage/codepage.hpp"
#include "platform/trace/trace.hpp"
#include "store/char_format.hpp"
#include "store/project_header.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/section_entry.hpp"
#include "store/transactions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

constexpr const char* kCaption = "ZEQPView";

// The slot's report character size, for the time of a check-in.
class ReportCharSize {
 public:
  // The size sits in the slot, so it holds for whatever the store does there until the destructor
  // sets 0. An earlier value is not put back, so two of these on one slot must not overlap.
  ReportCharSize(ZEQPIO& store, SectionHandle h, int charSize) : slot_(store.slot(h.slot())) {
    slot_.editorCharSize = static_cast<std::uint16_t>(charSize);
  }
  ~ReportCharSize() { slot_.editorCharSize = 0; }
  ReportCharSize(const ReportCharSize&) = delete;
  ReportCharSize& operator=(const ReportCharSize&) = delete;

 private:
  ProjectSlot& slot_;
};

// Serves a single call of one of its four public methods. The constructor dereferences the service
// pointers, so store, transactions and notices must all be set and must outlive it.
class CheckIn {
 public:
  CheckIn(const CheckInServices& s, SectionHandle h, SectionDocument* document, std::uint32_t details)
      : store_(*s.store),
        transactions_(*s.transactions),
        notices_(*s.notices),
        h_(h),
        document_(document),
        details_(CheckInDetails::of(details)) {}

  int save();
  int saveAndEnd();
  int discard();
  int windowClosed();
  // Whether the run added a record (a report of an unchanged data file adds none).
  bool checkedIn() const { return checkedIn_; }

 private:
  // A save whose data file holds what was last checked in (or written out) has nothing
  // to add: an editor that reports again and again without a change must not grow the
  // project by a record each time.
  bool unchanged() { return store_.dataFileChanged(h_) == 0; }
  int endUnchanged();
  void warn(const std::string& text) { notices_.warning(text, kCaption, NoticeIcon::Warning); }
  std::string number() { return codepage::cp437ToUtf8(store_.formatSectionNumber(h_)); }
  int failedCheckIn(int rc, const std::string& what);
  void updatePageCount(SectionHandle h);
  int autoSave(SectionHandle made);
  int autoSaveIfChanged(const std::string& what);
  bool autoSaves() const { return store_.slot(h_.slot()).autoSave != 0; }

  ZEQPIO& store_;
  TransactionRecord& transactions_;
  UserNotices& notices_;
  SectionHandle h_;
  // May be null: save() then asks the store for the section's document, and does without one if
  // that gives null too.
  SectionDocument* document_;
  CheckInDetails details_;
  bool checkedIn_ = false;
};

// Hands back the code it was given, so a caller can warn and leave in one statement.
int CheckIn::failedCheckIn(int rc, const std::string& what) {
  if (rc == rc::kDivisionsFull)
    notices_.notice(kCheckInProjectFullString, {}, NoticeIcon::Warning);
  else
    warn("ZEQPView: Unable to save new " + what + " '" + number() + "', rc=" + std::to_string(rc) + ".");
  return rc;
}

// A count of zero or less means none was reported. An equal count opens no transaction and does
// not mark the section changed.
void CheckIn::updatePageCount(SectionHandle h) {
  if (details_.pageCount <= 0) return;
  SectionEntry& e = *store_.getSectionRecord(h);
  if (e.desc.pageCount == details_.pageCount) return;
  TransactionMark mark(store_, transactions_, kPageCountTransaction);
  e.desc.pageCount = static_cast<std::uint8_t>(details_.pageCount);
  store_.markSectionChanged(h);
}

int CheckIn::autoSave(SectionHandle made) {
  if (!autoSaves()) return 0;
  const int rc = store_.commitSection(made, h_);
  if (rc != 0) warn("ZEQPView: Error auto-saving the section, rc=" + std::to_string(rc) + ".");
  return rc;
}

// For runs that made no new record: only h_ is committed, and only if it changed.
int CheckIn::autoSaveIfChanged(const std::string& what) {
  if (!autoSaves()) return 0;
  const int rc = store_.commitSectionIfChanged(h_);
  if (rc != 0) warn("ZEQPView: Error auto-saving '" + what + "', rc=" + std::to_string(rc) + ".");
  return rc;
}

int CheckIn::save() {
  if (unchanged()) {
    trace::line("CVantorqPView::saveSectionChanges", "the data file of '" + number() + "' is unchanged: nothing to check in");
    return 0;
  }
  // Flag and width are copied out before the check-in, because adjustSectionWidth() compares with
  // the section as it stood before the new record.
  const SectionEntry& before = *store_.getSectionRecord(h_);
  const bool hadOwnWidth = (before.format.flags & charflag::kOwnWidth) != 0;
  const int storedWidth = before.format.effectiveWidth();
  // Lives to the end of the method, so the size also holds during the width change and the
  // auto-save.
  ReportCharSize size(store_, h_, details_.charSize);

  SectionHandle made;
  int rc = 0;
  {
    // The block closes this mark before a failure is told or adjustSectionWidth() opens a mark of
    // its own.
    TransactionMark mark(store_, transactions_, kSaveTransaction);
    rc = store_.checkInSectionText(h_, made, 1, 0);
  }
  if (rc != 0) return failedCheckIn(rc, "section-changes");
  // Set as soon as the record is in: if the auto-save then fails, its code is returned, yet the
  // caller still learns that a record was added.
  checkedIn_ = true;
  if (details_.pageWidth > 0)
    adjustSectionWidth(store_, transactions_, made, details_.pageWidth, hadOwnWidth, storedWidth);

  // The editor goes on reporting under the first handle; the run's close under the newest.
  SectionDocument* d = document_ ? document_ : store_.openSectionDocument(h_);
  if (d) {
    // The report handle moves with each save, the topic handle is set only while it is none. If
    // saves reported under handle 5 make 6 and then 7, the report handle ends at 7 and the topic
    // handle stays 5.
    d->setReportHandle(made);
    if (d->editorTopicHandle().isNone()) d->setEditorTopicHandle(h_);
  }
  return autoSave(made);
}

int CheckIn::saveAndEnd() {
  const SectionEntry& before = *store_.getSectionRecord(h_);
  // A temporary section is left as it is: no check-in, no discard, and 0 as the result.
  if (before.desc.kind == ZEQPIO::kTemporarySectionKind) return 0;
  if (unchanged()) return endUnchanged();
  const bool hadOwnWidth = (before.format.flags & charflag::kOwnWidth) != 0;
  const int storedWidth = before.format.effectiveWidth();
  ReportCharSize size(store_, h_, details_.charSize);

  SectionHandle made;
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kSaveAndEndTransaction);
    rc = store_.checkInSectionText(h_, made, 0, 0);
  }
  // The new record is in when only the data file could not go because the editor still
  // holds it: the store removes that file when the project closes.
  if (rc == rc::kFileInUse && !made.isNone() && store_.isLoadedSectionHandle(made)) {
    trace::line("CVantorqPView::saveSectionChanges",
                "the editor still holds the data file of '" + number() + "'; stored, the file goes later");
    // Reached only when `made` names a loaded section; kFileInUse without such a record is still a
    // failure below.
    rc = 0;
  }
  if (rc != 0) return failedCheckIn(rc, "section changes");
  checkedIn_ = true;
  // The page count is taken when a run ends; save() leaves it alone.
  updatePageCount(made);
  if (details_.pageWidth > 0)
    adjustSectionWidth(store_, transactions_, made, details_.pageWidth, hadOwnWidth, storedWidth);
  return autoSave(made);
}

// The final save of a text already checked in ends the run as a discard does, keeping
// what the report says of the pages.
int CheckIn::endUnchanged() {
  trace::line("CVantorqPView::saveSectionChanges",
              "the data file of '" + number() + "' is unchanged: the run ends without a new record");
  const SectionEntry& before = *store_.getSectionRecord(h_);
  const bool hadOwnWidth = (before.format.flags & charflag::kOwnWidth) != 0;
  const int storedWidth = before.format.effectiveWidth();
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kSaveAndEndTransaction);
    rc = store_.discardSectionTempFile(h_);
  }
  // As for a save: a file the editor still holds goes when the project closes.
  if (rc != 0 && rc != rc::kFileInUse) {
    warn("ZEQPView: Unable to end the run of '" + number() + "', rc=" + std::to_string(rc) + ".");
    return rc;
  }
  // With no new record, page count and width go to h_ itself.
  updatePageCount(h_);
  if (details_.pageWidth > 0)
    adjustSectionWidth(store_, transactions_, h_, details_.pageWidth, hadOwnWidth, storedWidth);
  return autoSaveIfChanged("the closed section");
}

int CheckIn::discard() {
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kDiscardTransaction);
    rc = store_.discardSectionTempFile(h_);
  }
  // No text was out, so the code goes back without a warning, before the page count and the
  // auto-save.
  if (rc == rc::kTextNotOut) return rc;
  if (rc != 0) {
    warn("ZEQPView: Unable to discard section changes for '" + number() + "', rc=" + std::to_string(rc) + ".");
    return rc;
  }
  updatePageCount(h_);
  return autoSaveIfChanged("the closed section");
}

// Unlike discard(), takes kTextNotOut as nothing to do and still auto-saves. The reported page
// count and width are not used.
int CheckIn::windowClosed() {
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kDiscardTransaction);
    rc = store_.discardSectionTempFile(h_);
  }
  if (rc != 0 && rc != rc::kTextNotOut) {
    warn("ZEQPView: Unable to discard-if-open section changes for '" + number() + "', rc=" + std::to_string(rc) +
         ".");
    return rc;
  }
  return autoSaveIfChanged("the discarded section");
}

}  // namespace

// Stores the reported width in section h and settles whether it counts as the section's own. With
// a project width of 132 and a stored width of 80, a reported 100 matches neither and sets
// kOwnWidth; 132 or 80 matches one, so kOwnWidth goes off and kSet on.
void adjustSectionWidth(ZEQPIO& store, TransactionRecord& transactions, SectionHandle h, int width,
                        bool hadOwnWidth, int storedWidth) {
  SectionEntry* e = store.getSectionRecord(h);
  if (!e || e->format.effectiveWidth() == width) return;
  TransactionMark mark(store, transactions, kPageWidthTransaction);
  e->format.width = static_cast<std::uint16_t>(width);
  store.markSectionChanged(h);
  // A section that had its own width before keeps its flags; only the number changes.
  if (hadOwnWidth) return;
  const ProjectHeader* header = store.slot(h.slot()).header.get();
  // Without a header this is 0, which the positive widths passed in here cannot equal, so the
  // stored width alone decides.
  const int projectWidth = header ? header->defaultFormat.effectiveWidth() : 0;
  if (width != storedWidth && width != projectWidth) {
    store.setSectionEntryFlag(h, charflag::kOwnWidth, true);
    return;
  }
  const std::uint8_t flags = e->format.flags;
  // Already as wanted, with kSet on and kOwnWidth off. Otherwise both bits are written at once and
  // the other flags kept.
  if ((flags & charflag::kSet) && !(flags & charflag::kOwnWidth)) return;
  e->format.flags = static_cast<std::uint8_t>((flags & ~charflag::kOwnWidth) | charflag::kSet);
  store.markSectionChanged(h);
}

int saveSectionChanges(const CheckInServices& services, int code, SectionHandle h, SectionDocument* document,
                       std::uint32_t details, bool* checkedIn) {
  // Cleared first, so the early returns below also report no record.
  if (checkedIn) *checkedIn = false;
  if (code != kCheckInSave && code != kCheckInSaveAndEnd && code != kCheckInDiscard && code != kCheckInWindowClosed)
    return kUnknownCheckInCode;
  // A handle from a report names a loaded section, or nothing is done.
  if (!services.store->isLoadedSectionHandle(h) || !services.store->getSectionRecord(h)) return rc::kBadSlot;
  CheckIn run(services, h, document, details);
  int rc = 0;
  switch (code) {
    case kCheckInSave: rc = run.save(); break;
    case kCheckInSaveAndEnd: rc = run.saveAndEnd(); break;
    case kCheckInDiscard: rc = run.discard(); break;
    // Only kCheckInWindowClosed gets here, as unknown codes were turned away above.
    default: rc = run.windowClosed(); break;
  }
  if (checkedIn) *checkedIn = run.checkedIn();
  return rc;
}

int closeEditingRun(const CheckInServices& services, const CheckInView& view, int code, SectionHandle h,
                    SectionDocument* document, std::uint32_t details) {
  bool checkedIn = false;
  const int rc = saveSectionChanges(services, code, h, document, details, &checkedIn);
  if (rc != 0) return rc;
  // A save of an unchanged file changed nothing the view shows.
  if (code == kCheckInSave && !checkedIn) return 0;
  ZEQPIO& store = *services.store;
  if (store.getProjectChangeState(h.slot()) != 0 && view.markProjectModified) view.markProjectModified();
  // Links are rebuilt before the viewers refresh, so that they draw from the new ones.
  store.rebuildSectionLinks(h.slot());
  if (view.refreshViewers) view.refreshViewers(1, 0);
  return 0;
}

}  // namespace zeq::ui
