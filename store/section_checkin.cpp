#include "store/section_checkin.hpp"

#include <string>

#include "platform/codepage/codepage.hpp"
#include "platform/trace/trace.hpp"
#include "store/char_format.hpp"
#include "store/project_header.hpp"
#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "store/section_document.hpp"
#include "store/section_entry.hpp"
#include "store/transactions.hpp"

namespace zeq {

namespace {

constexpr const char* kTraceName = "ZEQPIO::checkInSection";

// The slot's report character size, for the time of a check-in: the store reads the
// section's format line in it.
class ReportCharSize {
 public:
  ReportCharSize(ZEQPIO& store, SectionHandle h, int charSize) : slot_(store.slot(h.slot())) {
    slot_.editorCharSize = static_cast<std::uint16_t>(charSize);
  }
  ~ReportCharSize() { slot_.editorCharSize = 0; }
  ReportCharSize(const ReportCharSize&) = delete;
  ReportCharSize& operator=(const ReportCharSize&) = delete;

 private:
  ProjectSlot& slot_;
};

// The entry's width as it was before the check-in, which the width rule compares with.
struct WidthBefore {
  bool hadOwnWidth = false;
  int storedWidth = 0;
  static WidthBefore of(const SectionEntry& e) {
    return {(e.format.flags & charflag::kOwnWidth) != 0, e.format.effectiveWidth()};
  }
};

class CheckIn {
 public:
  CheckIn(ZEQPIO& store, TransactionRecord& transactions, SectionHandle h, SectionDocument* document,
          const RunPages& pages)
      : store_(store), transactions_(transactions), h_(h), document_(document), pages_(pages) {}

  void save();
  void saveAndEnd();
  void discard();
  void windowClosed();
  CheckInResult result;

 private:
  // A save whose data file holds what was last checked in (or written out) has nothing
  // to add: an editor that reports again and again without a change must not grow the
  // project by a record each time.
  bool unchanged() { return store_.dataFileChanged(h_) == 0; }
  void endUnchanged();
  std::string number() { return codepage::cp437ToUtf8(store_.formatSectionNumber(h_)); }
  void fail(int rc, CheckInStep step) {
    result.rc = rc;
    result.failed = step;
  }
  void keepPages(SectionHandle h, WidthBefore before, bool count);
  void updatePageCount(SectionHandle h);
  void autoSave();
  void autoSaveIfChanged();
  bool autoSaves() const { return store_.slot(h_.slot()).autoSave != 0; }

  ZEQPIO& store_;
  TransactionRecord& transactions_;
  SectionHandle h_;
  SectionDocument* document_;
  RunPages pages_;
};

void CheckIn::updatePageCount(SectionHandle h) {
  if (pages_.pageCount <= 0) return;
  SectionEntry& e = *store_.getSectionRecord(h);
  if (e.desc.pageCount == pages_.pageCount) return;
  TransactionMark mark(store_, transactions_, kPageCountTransaction);
  e.desc.pageCount = static_cast<std::uint8_t>(pages_.pageCount);
  store_.markSectionChanged(h);
}

void CheckIn::keepPages(SectionHandle h, WidthBefore before, bool count) {
  if (count) updatePageCount(h);
  if (pages_.pageWidth > 0)
    adjustSectionWidth(store_, transactions_, h, pages_.pageWidth, before.hadOwnWidth, before.storedWidth);
}

void CheckIn::autoSave() {
  if (!autoSaves()) return;
  const int rc = store_.commitSection(result.made, h_);
  if (rc != 0) return fail(rc, CheckInStep::autoSave);
  result.committed = true;
}

void CheckIn::autoSaveIfChanged() {
  if (!autoSaves()) return;
  const int rc = store_.commitSectionIfChanged(h_);
  if (rc != 0) return fail(rc, CheckInStep::autoSave);
  result.committed = true;
}

void CheckIn::save() {
  if (unchanged()) {
    trace::line(kTraceName, "the data file of '" + number() + "' is unchanged: nothing to check in");
    return;
  }
  const WidthBefore before = WidthBefore::of(*store_.getSectionRecord(h_));
  ReportCharSize size(store_, h_, pages_.charSize);

  SectionHandle made;
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kSaveTransaction);
    rc = store_.checkInSectionText(h_, made, 1, 0);
  }
  if (rc != 0) return fail(rc, CheckInStep::checkIn);
  result.checkedIn = true;
  result.made = made;
  // The run goes on: its pages are counted when it ends.
  keepPages(made, before, false);

  // The editor goes on reporting under the first handle; the run's close under the newest.
  SectionDocument* d = document_ ? document_ : store_.openSectionDocument(h_);
  if (d) {
    d->setReportHandle(made);
    if (d->editorTopicHandle().isNone()) d->setEditorTopicHandle(h_);
  }
  autoSave();
}

void CheckIn::saveAndEnd() {
  const SectionEntry& entry = *store_.getSectionRecord(h_);
  if (entry.desc.kind == ZEQPIO::kTemporarySectionKind) return;
  if (unchanged()) return endUnchanged();
  const WidthBefore before = WidthBefore::of(entry);
  ReportCharSize size(store_, h_, pages_.charSize);

  SectionHandle made;
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kSaveAndEndTransaction);
    rc = store_.checkInSectionText(h_, made, 0, 0);
  }
  // The new record is in when only the data file could not go because the editor still
  // holds it: the store removes that file when the project closes.
  if (rc == rc::kFileInUse && !made.isNone() && store_.isLoadedSectionHandle(made)) {
    trace::line(kTraceName, "the editor still holds the data file of '" + number() + "'; stored, the file goes later");
    rc = 0;
  }
  if (rc != 0) return fail(rc, CheckInStep::checkIn);
  result.checkedIn = true;
  result.made = made;
  keepPages(made, before, true);
  autoSave();
}

// The final save of a text already checked in ends the run as a discard does, keeping
// what the report says of the pages.
void CheckIn::endUnchanged() {
  trace::line(kTraceName, "the data file of '" + number() + "' is unchanged: the run ends without a new record");
  const WidthBefore before = WidthBefore::of(*store_.getSectionRecord(h_));
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kSaveAndEndTransaction);
    rc = store_.discardSectionTempFile(h_);
  }
  // As for a save: a file the editor still holds goes when the project closes.
  if (rc != 0 && rc != rc::kFileInUse) return fail(rc, CheckInStep::endRun);
  keepPages(h_, before, true);
  autoSaveIfChanged();
}

void CheckIn::discard() {
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kDiscardTransaction);
    rc = store_.discardSectionTempFile(h_);
  }
  if (rc != 0) return fail(rc, CheckInStep::discard);
  updatePageCount(h_);
  autoSaveIfChanged();
}

void CheckIn::windowClosed() {
  int rc = 0;
  {
    TransactionMark mark(store_, transactions_, kDiscardTransaction);
    rc = store_.discardSectionTempFile(h_);
  }
  // A window closed after its run ended finds nothing out.
  if (rc != 0 && rc != rc::kTextNotOut) return fail(rc, CheckInStep::discard);
  autoSaveIfChanged();
}

}  // namespace

void adjustSectionWidth(ZEQPIO& store, TransactionRecord& transactions, SectionHandle h, int width, bool hadOwnWidth,
                        int storedWidth) {
  SectionEntry* e = store.getSectionRecord(h);
  if (!e || e->format.effectiveWidth() == width) return;
  TransactionMark mark(store, transactions, kPageWidthTransaction);
  e->format.width = static_cast<std::uint16_t>(width);
  store.markSectionChanged(h);
  if (hadOwnWidth) return;
  const ProjectHeader* header = store.slot(h.slot()).header.get();
  const int projectWidth = header ? header->defaultFormat.effectiveWidth() : 0;
  if (width != storedWidth && width != projectWidth) {
    store.setSectionEntryFlag(h, charflag::kOwnWidth, true);
    return;
  }
  const std::uint8_t flags = e->format.flags;
  if ((flags & charflag::kSet) && !(flags & charflag::kOwnWidth)) return;
  e->format.flags = static_cast<std::uint8_t>((flags & ~charflag::kOwnWidth) | charflag::kSet);
  store.markSectionChanged(h);
}

CheckInResult checkInSection(ZEQPIO& store, TransactionRecord& transactions, int code, SectionHandle h,
                             SectionDocument* document, const RunPages& pages) {
  if (code != kCheckInSave && code != kCheckInSaveAndEnd && code != kCheckInDiscard && code != kCheckInWindowClosed)
    return {.rc = kUnknownCheckInCode};
  // A handle from a report names a loaded section, or nothing is done.
  if (!store.isLoadedSectionHandle(h) || !store.getSectionRecord(h)) return {.rc = rc::kBadSlot};
  CheckIn run(store, transactions, h, document, pages);
  switch (code) {
    case kCheckInSave: run.save(); break;
    case kCheckInSaveAndEnd: run.saveAndEnd(); break;
    case kCheckInDiscard: run.discard(); break;
    default: run.windowClosed(); break;
  }
  CheckInResult& r = run.result;
  // A save of an unchanged file changed nothing; anything else may have moved a link.
  r.changed = r.rc == 0 && (code != kCheckInSave || r.checkedIn);
  if (r.changed) store.rebuildSectionLinks(h.slot());
  return r;
}

}  // namespace zeq
