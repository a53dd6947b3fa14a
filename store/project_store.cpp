/*
 * Manages the project slots in memory and ties each section entry to its text record in the
 * project file. Adding a section makes sure that an event block and a division with room exist,
 * fills the next entry of the last division, then appends the text record and points the entry at
 * it. Changes to entries stay in memory, flagged in the division's side table for the next commit.
 * Most accessors take a handle and look the entry up anew, so a pointer they return lasts only as
 * long as the slot's tables do. Closing a slot here writes nothing.
 */
#include "store/project_store.hpp"
#include "platform/codepage/codepage.hpp"

#include <algorithm>

#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/trace/trace.hpp"
#include "store/section_checkout.hpp"

namespace zeq {

// What a store has when nobody gave it collaborators.
struct ZEQPIO::Defaults {
  TransactionRecord transactions;
  messages::MessageBus messages;
  HeadlessWorkspace workspace;
  StderrNotices notices;
  FixedSettings settings;
};

// The defaults must exist before setServices runs, because it takes their addresses.
ZEQPIO::ZEQPIO() : defaults_(std::make_unique<Defaults>()) { setServices({}); }

// Replaces the whole set: a member left null goes back to the default, not to the collaborator
// given earlier. The store keeps plain pointers, so the given objects must outlive their use here.
// A missing clock is not filled in, because now() falls back to the system time.
void ZEQPIO::setServices(const StoreServices& s) {
  services_ = s;
  if (!services_.transactions) services_.transactions = &defaults_->transactions;
  if (!services_.messages) services_.messages = &defaults_->messages;
  if (!services_.workspace) services_.workspace = &defaults_->workspace;
  if (!services_.notices) services_.notices = &defaults_->notices;
  if (!services_.settings) services_.settings = &defaults_->settings;
}

std::time_t ZEQPIO::now() const { return services_.clock ? services_.clock() : std::time(nullptr); }

// Changes not yet committed are dropped. Going through freeSlot also removes the data files the
// slots still list.
ZEQPIO::~ZEQPIO() {
  for (int n = 1; n <= kSlots; ++n)
    if (slot(n).inUse) freeSlot(n);
}

bool runOverSectionsStops(const ZEQPIO& store, int slot, int rc) {
  if (store.checkSlot(slot) != 0) return true;
  return rc == rc::kWriteFailed || rc == rc::kChangedElsewhere || rc == rc::kOpenedReadOnly;
}

int ZEQPIO::checkSlot(int n) const {
  // The range test must come first, since slot(n) indexes the array with n - 1 and checks nothing.
  if (n < 1 || n > kSlots || !slot(n).inUse) return rc::kBadSlot;
  return 0;
}

int ZEQPIO::findFreeSlot() const {
  for (int n = 1; n <= kSlots; ++n)
    if (!slot(n).inUse) return n;
  return 0;
}

void ZEQPIO::freeSlot(int n) {
  if (n < 1 || n > kSlots) return;
  ProjectSlot& s = slot(n);
  if (s.file) s.file->close();
  // This has to run before the reset below, which wipes the slot's lists of data files.
  removeSlotDataFiles(s);
  s = ProjectSlot{};
}

// ---- Divisions and sections ----

int ZEQPIO::addDivision(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  DivisionTable& t = *s.divisions;
  // Only the last division is looked at, so a place that comes free in an earlier one is not
  // filled again. A result of 0 therefore promises room in the last division, which
  // addSectionRecord relies on.
  if (t.count > 0 && t.record(t.count).count < kSectionsPerDivision) return 0;
  // startNewFile calls addDivision again, but sets endOffset to the header's size first, so the
  // second call goes past this line and the recursion ends.
  if (s.endOffset == 0) return startNewFile(n);
  if (t.count == kMaxDivisions) return rc::kDivisionsFull;
  // After a partial load the last loaded block still links to the unreadable ones; a new
  // division would overwrite that link and lose them for good.
  if (s.partialLoad) return rc::kLoadWarnings;
  // The record and its side table enter the table before the write, because the block is written
  // by its division number; a failure takes all three changes back.
  int d = t.count + 1;
  t.records[d - 1] = newDivisionRecord();
  t.sides[d - 1] = std::make_unique<DivisionSideTable>();
  t.count = static_cast<std::uint16_t>(d);
  if (int rc = writeDivisionBlock(n, d, true, true); rc != 0) {
    // Not appended (a full disk): the project goes on without it.
    t.records[d - 1].reset();
    t.sides[d - 1].reset();
    t.count = static_cast<std::uint16_t>(d - 1);
    return rc;
  }
  // The previous block is linked only once the new one has its offset. The link is a distance:
  // blocks at 1000 and 9000 give 8000. It is set in memory only, and linkChanged leaves the
  // writing to a later commit.
  if (d >= 2) {
    t.record(d - 1).nextDistance = t.offsets[d - 1] - t.offsets[d - 2];
    t.side(d - 1).linkChanged = 1;
  }
  // The header's version byte tells older readers about more than 16 divisions.
  if (d == 17) s.headerDirty = 1;
  return 0;
}

int ZEQPIO::addFirstBlocks(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  if (s.partialLoad || s.cutInFirstBlocks) return 0;
  if (s.endOffset == 0) return startNewFile(n);
  // The event block comes before the division block, the same order as in startNewFile.
  if (s.events->count == 0)
    if (int rc = addEventBlock(n); rc != 0) return rc;
  if (s.divisions->count == 0) return addDivision(n);
  return 0;
}

int ZEQPIO::startNewFile(int n) {
  ProjectSlot& s = slot(n);
  // Room for the header, which is written last.
  s.endOffset = ProjectHeader::kSize;
  s.headerDirty = 1;
  int rc = addEventBlock(n);
  if (rc == 0) rc = addDivision(n);
  files::File* f = fileFor(n);
  // The blocks are on the disk before the header that makes the file a project.
  if (rc == 0 && (!f || f->sync() != 0)) rc = rc::kWriteFailed;
  if (rc == 0) rc = writeProjectHeader(n);
  if (rc == 0) return 0;
  // The file holds nothing again, and the project starts over at its next write.
  s.events = std::make_unique<EventBlockChain>();
  s.divisions = std::make_unique<DivisionTable>();
  s.endOffset = 0;
  s.headerDirty = 1;
  s.appended = 0;
  // The cut to zero is made only in the slot's own file, outside a dry run, with nothing committed
  // yet and no change by another program. Without these conditions it could destroy contents that
  // this start did not write.
  if (f && f == s.file.get() && !s.dryRun && s.committedEnd == 0 && checkFileUnchanged(n) == 0) {
    if (f->truncate(0) != 0) trace::line("ZEQPIO::startNewFile", "the blocks of a failed start could not be cut off");
    // The cut changed the file, so its identity is taken again; otherwise the next check would
    // take it for another program's change.
    rememberFile(n);
  }
  return rc;
}

int ZEQPIO::addSectionRecord(int n, const SectionDescription& description, const std::string* path,
                             SectionHandle& outHandle, const std::string* name, const CharFormat* format) {
  outHandle = SectionHandle::none();
  clearWriteFailure();
  if (int rc = checkSlot(n); rc != 0) return rc;
  // What is left of a file cut short inside its first blocks takes nothing more.
  if (slot(n).cutInFirstBlocks) return rc::kOpenedReadOnly;
  if (int rc = addEventBlock(n); rc != 0) return rc;
  if (int rc = addDivision(n); rc != 0) return rc;

  DivisionTable& t = *slot(n).divisions;
  // Read after addDivision, which may just have added the division that takes the section.
  int d = t.count;
  DivisionRecord& rec = t.record(d);
  DivisionSideTable& side = t.side(d);
  // addDivision has made sure of the room, so this stays within the entries. With 4 sections in
  // the division, the new one is section 5 and lies at index 4.
  int sec = rec.count + 1;
  SectionEntry& e = rec.entries[sec - 1];
  e.desc = description;
  e.linkWord = 0;
  e.recordOffset = 0;
  e.copyLevel = 0;
  e.edit.clear();
  int i = sec - 1;
  // The place may have belonged to a section since removed from the end of the division, so its
  // old text and open document must not show through.
  side.text.clear(i);
  side.openDocument.clear(i);
  rec.count = static_cast<std::uint16_t>(sec);
  side.countChanged = 1;
  side.entriesChanged = 1;
  side.sectionChanged[i] = 1;

  SectionHandle h = SectionHandle::make(n, d, sec);
  // The section now exists in memory. If its file cannot be read below, the caller gets the error
  // code and still a handle to this entry, which has no record.
  outHandle = h;
  // Without a path the entry stays without a record, and the caller stores the text, as
  // addSectionWithText does. An external section goes on, so that a record of its name is written.
  if (!path && description.type != texttype::kExternalSection) return 0;
  if (int rc = storeSectionFile(h, path, name, format); rc < 0) return rc;

  SectionEntry& stored = *getSectionRecord(h);
  if (description.state == 0 || description.state == 1 || description.state == state::kFromDocument)
    stored.format.flags &= charflag::kSet | charflag::kJustify | charflag::kTextSwitch;
  // 0x80 is the set mark alone, with no option chosen, so it is reduced to a byte that was never
  // set.
  if (stored.format.option == 0x80) stored.format.option = 0;
  return 0;
}

int ZEQPIO::addSectionWithText(int n, const SectionDescription& description, std::string_view text,
                               SectionHandle& outHandle, const std::string* name, const CharFormat* format) {
  outHandle = SectionHandle::none();
  // Tested before the entry is made, because no step here takes an entry out again.
  if (text.empty()) return rc::kShortRead;
  if (int rc = addSectionRecord(n, description, nullptr, outHandle, name, format); rc != 0) return rc;
  return storeSectionTextRecord(outHandle, nullptr, text, name, format);
}

int ZEQPIO::storeSectionFile(SectionHandle h, const std::string* path, const std::string* name,
                             const CharFormat* format) {
  if (!path) {
    // A name alone makes a record of the name; with neither there is nothing to store.
    if (!name) return rc::kNoSuchFile;
    return storeSectionTextRecord(h, nullptr, {}, name, format);
  }
  std::string contents;
  std::string why;
  if (int rc = files::readWholeFile(*path, contents, files::kSectionTextInput, &why); rc != 0) {
    if (!why.empty())
      services_.notices->warning(codepage::hostToUtf8(why) + ", rc=" + std::to_string(rc), "ZEQPIO::storeSectionFile",
                                 NoticeIcon::Warning);
    return rc;
  }
  // An empty file is refused, although a record with empty text is allowed for a name alone.
  if (contents.empty()) return rc::kShortRead;
  return storeSectionTextRecord(h, path, contents, name, format);
}

int ZEQPIO::storeSectionTextRecord(SectionHandle h, const std::string* path, std::string_view text,
                                   const std::string* name, const CharFormat* format) {
  int n = h.slot();
  if (int rc = checkSlot(n); rc != 0) return rc;
  SectionEntry* e = getSectionRecord(h);
  if (!e) return rc::kBadSlot;
  ProjectSlot& s = slot(n);
  // The append moves endOffset, so the place where the record will start has to be noted first.
  std::uint32_t oldEnd = s.endOffset;
  CharFormat stored{};
  std::string_view recordName = name ? std::string_view(*name) : path ? std::string_view(*path) : "";
  // The entry is touched only after the append succeeded, so on an error it still points to its
  // earlier record, if it had one.
  if (int rc = writeSectionRecord(n, recordName, text, &stored); rc != 0) return rc;
  mergeSectionFormat(e->format, format, stored);
  if (path) {
    std::time_t mtime{};
    if (files::fileModificationTime(*path, mtime) == 0) e->desc.source.setLocal(mtime);
  }
  // Stored relative to the section's division block: a record appended at 12000 for a block at
  // 5000 gets 7000, and recordFileOffset adds the two up again. A later text gets a new record and
  // a new offset here.
  e->recordOffset = oldEnd - s.divisions->offsets[h.division() - 1];
  markSectionChanged(h);
  return 0;
}

// ---- Entry accessors ----

SectionEntry* ZEQPIO::getSectionRecord(SectionHandle h) {
  if (h.isNone()) return nullptr;
  ProjectSlot& s = slot(h.slot());
  if (!s.inUse || h.division() > s.divisions->count) return nullptr;
  return &s.divisions->record(h.division()).entries[h.section() - 1];
}

std::uint64_t ZEQPIO::recordFileOffset(SectionHandle h) {
  const SectionEntry* e = getSectionRecord(h);
  if (!e || e->recordOffset == 0) return 0;
  return std::uint64_t{slot(h.slot()).divisions->offsets[h.division() - 1]} + e->recordOffset;
}

DivisionSideTable& ZEQPIO::sideTable(SectionHandle h) { return slot(h.slot()).divisions->side(h.division()); }

const SectionTextOut* ZEQPIO::getLoadedSectionText(SectionHandle h) const {
  if (!isLoadedSectionHandle(h)) return nullptr;
  const SectionTextOut& text = slot(h.slot()).divisions->sides[h.division() - 1]->text[h.section() - 1];
  return text ? &text : nullptr;
}

void ZEQPIO::markSectionChanged(SectionHandle h) {
  DivisionSideTable& side = sideTable(h);
  side.sectionChanged[h.section() - 1] = 1;
  side.entriesChanged = 1;
}

// Compares the entry's kind and passes over entries with an edit stamp. Among several matches the
// first in division and section order wins.
SectionHandle ZEQPIO::findSectionByNumber(int n, std::int32_t kind) const {
  if (n < 1 || n > kSlots || !slot(n).inUse) return SectionHandle::none();
  const DivisionTable& t = *slot(n).divisions;
  for (int d = 1; d <= t.count; ++d) {
    const DivisionRecord& rec = *t.records[d - 1];
    for (int sec = 1; sec <= rec.count; ++sec) {
      const SectionEntry& e = rec.entries[sec - 1];
      if (e.desc.kind == kind && !e.edit.isSet()) return SectionHandle::make(n, d, sec);
    }
  }
  return SectionHandle::none();
}

// The handle must name an entry of an open project: the lookup's null is not tested here, nor in
// testSectionOptionBits and the three format setters below.
int ZEQPIO::testSectionFlags(SectionHandle h, std::uint8_t mask) {
  return (getSectionRecord(h)->format.flags & mask) != 0 ? 1 : 0;
}

int ZEQPIO::testSectionOptionBits(SectionHandle h, std::uint8_t mask) {
  return (getSectionRecord(h)->format.option & mask) != 0 ? 1 : 0;
}

namespace {
// Sets or clears `bits` and marks the byte as set (bit 7); false when nothing changes.
bool setBits(std::uint8_t& byte, std::uint8_t bits, bool on) {
  bool already = on ? (byte & bits) == bits : (byte & bits) == 0;
  // Bit 7 makes "switched off" differ from "never set". Clearing 0x01 in 0x00 changes no option
  // bit but still gives 0x80 and counts as a change; setting 0x01 in 0x81 changes nothing, so the
  // section is not marked.
  if ((byte & 0x80) && already) return false;
  byte = static_cast<std::uint8_t>((on ? byte | bits : byte & ~bits) | 0x80);
  return true;
}
}  // namespace

void ZEQPIO::setSectionOptionBits(SectionHandle h, std::uint8_t bits, bool on) {
  if (setBits(getSectionRecord(h)->format.option, bits, on)) markSectionChanged(h);
}

void ZEQPIO::setSectionEntryFlag(SectionHandle h, std::uint8_t bits, bool on) {
  if (setBits(getSectionRecord(h)->format.flags, bits, on)) markSectionChanged(h);
}

void ZEQPIO::setSectionParaFormat(SectionHandle h, const ParaFormatBlock& block) {
  SectionEntry& e = *getSectionRecord(h);
  if (e.format.para == block) return;
  e.format.para = block;
  markSectionChanged(h);
}

// The copy stays owned by the side table, and the result is null when the section has none. The
// same holds for getSectionFormatOverride.
HeaderLayout* ZEQPIO::getSectionAuxBuffer(SectionHandle h) { return sideTable(h).headerCopies[h.section() - 1].get(); }

CharFormat* ZEQPIO::getSectionFormatOverride(SectionHandle h) {
  return sideTable(h).formatCopies[h.section() - 1].get();
}

// Points into the entry itself. Writing through it does not mark the section changed, so the
// caller has to do that.
DateStamp* ZEQPIO::getSectionDateText(SectionHandle h) {
  SectionEntry* e = getSectionRecord(h);
  return e ? &e->edit : nullptr;
}

std::uint16_t ZEQPIO::getSectionCopyLevel(SectionHandle h) {
  SectionEntry* e = getSectionRecord(h);
  return e ? e->copyLevel : 0;
}

// The result 1 says that the section exists, not that the level changed; only a different value
// marks it for the commit.
int ZEQPIO::setSectionCopyLevel(SectionHandle h, std::uint16_t value) {
  SectionEntry* e = getSectionRecord(h);
  if (!e) return 0;
  if (e->copyLevel != value) {
    e->copyLevel = value;
    markSectionChanged(h);
  }
  return 1;
}

int ZEQPIO::isSectionNumberChanged(SectionHandle h) {
  SectionEntry* e = getSectionRecord(h);
  if (!e || e->desc.type == texttype::kStructured) return 0;
  const DivisionSideTable& side = sideTable(h);
  int i = h.section() - 1;
  // Compares only a section with exactly one successor: with none there is nothing to compare, and
  // with two there is no single counterpart. The arrays hold positions within the slot, and 0
  // means none.
  if (side.secondSuccessor[i] != 0 || side.firstSuccessor[i] == 0) return 0;
  std::uint16_t pos = side.firstSuccessor[i];
  SectionEntry* next = getSectionRecord(SectionHandle::atPosition(h.slot(), pos));
  if (!next) return 0;
  // Both entries are put into their stored byte form, because the comparison below goes by byte
  // positions in it.
  auto a = e->toBytes();
  auto b = next->toBytes();
  // The number and the start of its header text (15 bytes from 57) and both suffixes.
  bool same = std::equal(a.begin() + 57, a.begin() + 72, b.begin() + 57) && a[34] == b[34] && a[35] == b[35];
  return same ? 0 : 1;
}

EditorRunOptions* ZEQPIO::getSectionWordArray(SectionHandle h) {
  return sideTable(h).runOptions[h.section() - 1].get();
}

// Options held before are deleted, so pointers from getSectionWordArray become invalid. They live
// in the side table, and the entry is not marked changed.
void ZEQPIO::setSectionWordArray(SectionHandle h, std::unique_ptr<EditorRunOptions> options) {
  sideTable(h).runOptions[h.section() - 1] = std::move(options);
}

void ZEQPIO::freeSectionWordArray(SectionHandle h) { sideTable(h).runOptions[h.section() - 1].reset(); }

// A place behind the division's last section passes as well, since the section number is not
// compared with the count.
bool ZEQPIO::isLoadedSectionHandle(SectionHandle h) const {
  if (h.isNone() || checkSlot(h.slot()) != 0) return false;
  const DivisionTable* t = slot(h.slot()).divisions.get();
  return t && h.division() <= t->count && t->sides[h.division() - 1];
}

SectionDocument* ZEQPIO::openSectionDocument(SectionHandle h) const {
  if (!isLoadedSectionHandle(h)) return nullptr;
  return slot(h.slot()).divisions->sides[h.division() - 1]->openDocument[h.section() - 1];
}

void ZEQPIO::setOpenSectionDocument(SectionHandle h, SectionDocument* document) {
  if (!isLoadedSectionHandle(h)) return;
  sideTable(h).openDocument[h.section() - 1] = document;
}

// Measures the room behind a section's record and tells whether it is fully accounted for. A
// positive result is the span in bytes, given when it equals `wanted` or when the walk misses its
// end. 0 means that there is no record, that the end lies before the start, or that whole records
// and blocks fill the span exactly. A bad place or a file length that cannot be had gives an error
// code.
std::int64_t ZEQPIO::recordSpan(int n, int division, int section, std::int64_t wanted, std::uint32_t* divisionOffset,
                                int* outSkip) {
  if (outSkip) *outSkip = 0;
  if (checkSlot(n) != 0) return rc::kBadSlot;
  DivisionTable& t = *slot(n).divisions;
  if (division < 1 || division > t.count || section < 1 || section > kSectionsPerDivision) return rc::kBadSlot;
  std::uint32_t base = t.offsets[division - 1];
  if (divisionOffset) *divisionOffset = base;
  const DivisionRecord& rec = t.record(division);
  std::uint32_t own = rec.entries[section - 1].recordOffset;
  if (own == 0) return 0;
  std::uint64_t start = std::uint64_t{base} + own;
  // The end of the span: the nearest later record of the division, else the next
  // division block, else the end of the file.
  std::uint64_t end = UINT64_MAX;
  // All entries are searched because records follow the order of storing, not of sections. With
  // the block at 1000, own offset 500 and others at 3000 and 2000, the span runs from 1500 to
  // 3000.
  for (int s2 = 1; s2 <= rec.count; ++s2) {
    std::uint32_t ro = rec.entries[s2 - 1].recordOffset;
    if (ro > own) end = std::min<std::uint64_t>(end, std::uint64_t{base} + ro);
  }
  if (end == UINT64_MAX) {
    if (division < t.count) {
      // The array counts from 0, so index `division` is the block after this one.
      end = t.offsets[division];
    } else {
      std::uint64_t len = 0;
      if (int rc = fileLength(n, len); rc != 0) return rc;
      end = len;
    }
  }
  // Happens when the text was stored after the next division had been added: its record then lies
  // behind that block.
  if (end < start) return 0;
  auto span = static_cast<std::int64_t>(end - start);
  if (wanted == span) return span;
  // Walk record by record (a division block in the way counts whole) and see whether
  // the walk lands exactly on the end.
  std::uint64_t pos = start;
  int skipped = 0;
  while (pos < end) {
    bool isBlock = false;
    for (int d = 1; d <= t.count; ++d)
      if (t.offsets[d - 1] == pos) isBlock = true;
    if (isBlock) {
      pos += DivisionRecord::kSize;
    } else {
      SectionRecordHeader h;
      // An unreadable record ends the walk short of the end, so the span is returned as not
      // accounted for.
      if (readSectionRecord(n, pos, &h, nullptr, nullptr, nullptr) != 0) break;
      pos += h.recordSize();
    }
    // Counts the section's own record too. In a span of 1500, records of 600 and 900 bytes land on
    // the end: the count is 2 and the result 0.
    ++skipped;
  }
  if (outSkip) *outSkip = skipped;
  return pos == end ? 0 : span;
}

int ZEQPIO::compareStoredSectionEntry(SectionHandle h) {
  int n = h.slot();
  if (int rc = checkSlot(n); rc != 0) return rc;
  SectionEntry* e = getSectionRecord(h);
  if (!e) return rc::kBadSlot;
  files::File* f = slot(n).target();
  if (!f) return rc::kReadFailed;
  std::array<std::uint8_t, SectionEntry::kSize> stored{};
  std::uint64_t at =
      std::uint64_t{slot(n).divisions->offsets[h.division() - 1]} + DivisionRecord::entryOffset(h.section());
  if (int rc = f->read(at, stored); rc != 0) return rc;
  auto mem = e->toBytes();
  auto diff = std::mismatch(mem.begin(), mem.end(), stored.begin());
  // Counting from 1 keeps a difference in the very first byte apart from 0, which means equal: a
  // mismatch at index 34 gives 35.
  return diff.first == mem.end() ? 0 : static_cast<int>(diff.first - mem.begin()) + 1;
}

int ZEQPIO::getProjectDefaultFormatText(int n, std::array<std::uint8_t, FormatLine::kShortTextLength>& out) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  FormatLine line;
  line.fromCharFormat(slot(n).header->defaultFormat);
  const std::string text = line.shortLineText();
  // The length comes from the text, not from the array, so the short line must not exceed
  // kShortTextLength. No terminating NUL is added.
  std::copy(text.begin(), text.end(), out.begin());
  return 0;
}

}  // namespace zeq
