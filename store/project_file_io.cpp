// The file layer of the project store: header check, records, entries and blocks, and
// the load of the event chain, the division chain and the record headers in one pass.
// Everything read from the file is checked before use.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "platform/files/file_ops.hpp"
#include "platform/trace/trace.hpp"
#include "store/project_store.hpp"

namespace zeq {
namespace {

constexpr std::uint64_t kFirstEventOffset = ProjectHeader::kSize;                          // 672
constexpr std::uint64_t kFirstDivisionOffset = kFirstEventOffset + EventBlock::kSize;      // 1648
constexpr std::uint64_t kFirstDivisionEnd = kFirstDivisionOffset + DivisionRecord::kSize;  // 34800
// How much of a cut record past the file's end is believed to have been there: far more
// than any section text, far less than a wild length field would claim.
constexpr std::uint64_t kMaxCutRecordTail = std::uint64_t{64} << 20;

template <std::size_t N>
bool magicMatches(const std::array<std::uint8_t, 8>& got, const std::array<std::uint8_t, N>& want) {
  for (std::size_t i = 0; i < N; ++i)
    if (got[i] != want[i]) return false;
  return true;
}

void traceDrop(const char* op, const char* what, int n, std::uint64_t offset, int code) {
  if (!trace::isOpen()) return;
  trace::line(op, std::string(what) + " " + std::to_string(n) + " at offset " + std::to_string(offset) +
                      " dropped, rc=" + std::to_string(code));
}

}  // namespace

files::File* ZEQPIO::fileFor(int n) {
  ProjectSlot& s = slot(n);
  if (s.attachOnUse && !s.dryRun && attachSavedFile(n) != 0) return nullptr;
  return s.target();
}

void ZEQPIO::rememberFile(int n) {
  ProjectSlot& s = slot(n);
  if (s.changedElsewhere) return;
  s.fileSeenKnown = s.file && s.file->identity(s.fileSeen) ? 1 : 0;
}

int ZEQPIO::checkFileUnchanged(int n) {
  ProjectSlot& s = slot(n);
  if (s.changedElsewhere) return rc::kChangedElsewhere;
  if (!s.fileSeenKnown || !s.file) return 0;
  files::FileIdentity now;
  if (!s.file->identity(now)) return 0;
  bool changed = !(now == s.fileSeen);
  // The file of a created project gets its name only at its first commit, or, written by
  // a save-as, at its rename.
  if (!changed && !s.path.empty() && !s.scratch) {
    files::FileIdentity named;
    changed = !files::pathIdentity(s.path, named) || named.device != now.device || named.inode != now.inode;
  }
  if (!changed) return 0;
  s.changedElsewhere = 1;
  trace::line("ZEQPIO::checkFileUnchanged", "another program changed " + s.path + "; nothing more is written to it");
  return rc::kChangedElsewhere;
}

const std::vector<std::uint8_t>* ZEQPIO::recordKeptInMemory(int n, std::uint64_t offset) const {
  const ProjectSlot& s = slot(n);
  if (!s.changedElsewhere || s.dryRun) return nullptr;
  for (const auto& [at, bytes] : s.recordsSinceCommit)
    if (at == offset) return &bytes;
  return nullptr;
}

int ZEQPIO::writeAt(int n, std::uint64_t offset, std::span<const std::uint8_t> bytes, bool block) {
  if (gather_) {
    gather_->push_back({offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), block});
    return 0;
  }
  files::File* f = fileFor(n);
  if (!f) return rc::kWriteFailed;
  ProjectSlot& s = slot(n);
  const bool own = !s.dryRun && f == s.file.get();
  if (own && s.cutInFirstBlocks) return rc::kOpenedReadOnly;
  if (own)
    if (int rc = checkFileUnchanged(n); rc != 0) return rc;
  std::uint64_t before = 0;
  if (own && f->length(before) != 0) return rc::kWriteFailed;
  const int rc = f->write(offset, bytes);
  // The system's reason is taken before the cut-back can change it.
  const int error = rc != 0 ? f->lastError() : 0;
  if (rc != 0 && own) cutBackAfterFailedWrite(n, before);
  if (own) rememberFile(n);
  return rc == 0 ? 0 : noteWriteFailure(s.path, error, rc);
}

int ZEQPIO::appendBytes(int n, std::span<const std::uint8_t> bytes) {
  files::File* f = fileFor(n);
  if (!f) return rc::kWriteFailed;
  ProjectSlot& s = slot(n);
  const bool own = !s.dryRun && f == s.file.get();
  // What is left of a file cut short inside its first blocks is never written over.
  if (own && s.cutInFirstBlocks) return rc::kOpenedReadOnly;
  if (own)
    if (int rc = checkFileUnchanged(n); rc != 0) return rc;
  // The length the file goes back to when the append fails part-way (a full disk).
  std::uint64_t before = 0;
  if (own && f->length(before) != 0) return rc::kWriteFailed;
  // Once this session has appended, the tail is its own (or, below the committed end,
  // kept already as far as it reaches).
  if (own && (!s.appended || s.endOffset < s.committedEnd)) {
    if (int rc = prepareAppend(n, bytes.size()); rc != 0) {
      cutBackAfterFailedWrite(n, before);
      rememberFile(n);
      return rc;
    }
  }
  int rc = f->append(s.endOffset, bytes);
  const int error = rc != 0 ? f->lastError() : 0;
  if (rc == 0)
    s.appended = 1;
  else if (own)
    cutBackAfterFailedWrite(n, before);
  if (own) rememberFile(n);
  return rc == 0 ? 0 : noteWriteFailure(s.path, error, rc);
}

void ZEQPIO::cutBackAfterFailedWrite(int n, std::uint64_t length) {
  ProjectSlot& s = slot(n);
  std::uint64_t now = 0;
  if (!s.file || s.file->length(now) != 0 || now <= length) return;
  if (s.file->truncate(length) != 0) trace::line("ZEQPIO::appendBytes", "a failed write could not be cut off");
}

// Before bytes go to the project's own file at endOffset: what they replace below the
// committed end is kept for a close without commit; cut records lose their magic first;
// a gap between the file's end and endOffset (padding a foreign writer left off, or the
// missing part of a cut record) is filled with the padding byte.
int ZEQPIO::prepareAppend(int n, std::size_t size) {
  ProjectSlot& s = slot(n);
  files::File& f = *s.file;
  const auto failed = [&] { return noteWriteFailure(s.path, f.lastError(), rc::kWriteFailed); };
  std::uint64_t len = 0;
  if (f.length(len) != 0) return failed();
  // Only what the file held at the last commit (or the open) is worth putting back.
  auto keep = [&](std::uint64_t at, std::uint64_t count) -> int {
    const std::uint64_t limit = std::min<std::uint64_t>(len, s.committedEnd);
    if (at >= limit) return 0;
    count = std::min(count, limit - at);
    ProjectSlot::Overwritten o{at, std::vector<std::uint8_t>(static_cast<std::size_t>(count))};
    if (f.read(at, o.old) != 0) return failed();
    s.overwritten.push_back(std::move(o));
    return 0;
  };
  if (!s.cutRecords.empty()) {
    static constexpr std::array<std::uint8_t, 3> kCleared{};
    for (std::uint32_t at : s.cutRecords) {
      if (int rc = keep(at, kCleared.size()); rc != 0) return rc;
      if (f.write(at, kCleared) != 0) return failed();
    }
    // On the disk before anything that lies past the cut.
    if (f.sync() != 0) return failed();
    s.cutRecords.clear();
  }
  if (s.endOffset > len) {
    std::vector<std::uint8_t> fill(static_cast<std::size_t>(s.endOffset - len), 0xFF);
    if (f.write(len, fill) != 0) return failed();
    len = s.endOffset;
  }
  return keep(s.endOffset, size);
}

int ZEQPIO::fileLength(int n, std::uint64_t& out) {
  files::File* f = fileFor(n);
  return f ? f->length(out) : rc::kReadFailed;
}

int ZEQPIO::checkProjectHeader(files::File& file, std::array<std::uint8_t, ProjectHeader::kSize>* buffer) {
  std::array<std::uint8_t, ProjectHeader::kSize> local{};
  auto& b = buffer ? *buffer : local;
  if (int rc = file.read(0, b); rc != 0) return rc;
  if (b[668] != 0x11 || b[669] != 'K' || b[670] != 'U' || b[671] != 'B') return rc::kBadMagic;
  const std::uint8_t current[8] = {'V',  'X', 'O', 0x11, ProjectHeader::kVersion, ProjectHeader::kSubVersion,
                                   0xA0, 0x02};
  bool exact = true;
  for (int i = 0; i < 8; ++i) exact = exact && b[i] == current[i];
  if (exact) return 0;
  if (b[0] != 'V' || b[1] != 'X' || b[2] != 'O' || b[3] != 0x11) return rc::kBadMagic;
  if ((b[6] | (b[7] << 8)) != static_cast<int>(ProjectHeader::kSize)) return rc::kBadMagic;
  return b[4] <= ProjectHeader::kVersion ? 0 : rc::kNewerVersion;
}

int ZEQPIO::readProjectHeader(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  std::array<std::uint8_t, ProjectHeader::kSize> b{};
  int rc = slot(n).target() ? slot(n).target()->read(0, b) : rc::kReadFailed;
  if (rc == rc::kSeekFailed) return rc;
  if (rc != 0) {
    freeSlot(n);
    return rc;
  }
  *slot(n).header = ProjectHeader::fromBytes(b);
  return 0;
}

int ZEQPIO::writeProjectHeader(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  // A file that holds nothing yet needs its header whatever changed.
  if (!s.headerDirty && s.endOffset != 0) return 0;
  // Version 1 tells older readers the project has at most 16 divisions: a stored 2 is
  // written as 1 while that holds; more divisions raise it to 2 for good.
  const std::uint8_t stored = s.header->version;
  if (s.divisions->count <= 16) {
    if (stored >= 2) s.header->version = 1;
  } else if (stored < 2) {
    s.header->version = 2;
  }
  auto b = s.header->toBytes();
  if (s.divisions->count <= 16) s.header->version = stored;
  // A failed write (only the header of a new file is written here outside a commit)
  // leaves the file as it was and the header still to be written.
  if (int rc = writeAt(n, 0, b, true); rc != 0) return rc == rc::kSeekFailed ? rc : rc::kWriteFailed;
  if (s.endOffset == 0) s.endOffset = ProjectHeader::kSize;
  s.headerDirty = 0;
  return 0;
}

int ZEQPIO::writeSectionRecord(int n, std::string_view name, std::string_view text, CharFormat* format) {
  // The record's write is the operation's: an earlier failure is not its cause.
  clearWriteFailure();
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  SectionRecordHeader h;
  std::size_t prefix = h.formatLine.parse(text);
  if (format && prefix > 0) h.formatLine.toCharFormat(*format, s.editorCharSize);
  std::string_view body = text.substr(prefix);
  // The name length field is 16 bits and the text length 32 bits; the file's offsets too.
  if (name.size() > 0xFFFF || body.size() > files::kMaxOffset) return noteWriteFailure(s.path, EFBIG, rc::kWriteFailed);
  h.nameLength = static_cast<std::uint16_t>(name.size());
  h.textLength = static_cast<std::uint32_t>(body.size());
  std::uint64_t total = h.recordSize();
  if (s.endOffset + total > files::kMaxOffset) return noteWriteFailure(s.path, EFBIG, rc::kWriteFailed);

  std::vector<std::uint8_t> rec(static_cast<std::size_t>(total), 0xFF);
  auto hb = h.toBytes();
  std::copy(hb.begin(), hb.end(), rec.begin());
  std::copy(name.begin(), name.end(), rec.begin() + SectionRecordHeader::kSize);
  std::copy(body.begin(), body.end(), rec.begin() + SectionRecordHeader::kSize + name.size());
  const std::uint32_t at = s.endOffset;
  int rc = appendBytes(n, rec);
  if (rc != 0) return rc == rc::kChangedElsewhere ? rc : rc::kWriteFailed;
  // Kept until the commit for a Save As should another program write over it; a scratch
  // project's file in the private folder is no other program's.
  if (!s.scratch && !s.dryRun && s.target() == s.file.get()) s.recordsSinceCommit.emplace_back(at, std::move(rec));
  return 0;
}

int ZEQPIO::readSectionRecord(int n, std::uint64_t offset, SectionRecordHeader* header, std::string* name,
                              std::string* text, CharFormat* format) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  files::File* f = fileFor(n);
  if (!f) return rc::kReadFailed;
  // A record of this session that another program may have written over is read as it
  // was written.
  const std::vector<std::uint8_t>* kept = recordKeptInMemory(n, offset);
  auto read = [&](std::uint64_t at, std::span<std::uint8_t> out) -> int {
    if (!kept) return f->read(at, out);
    std::copy_n(kept->begin() + static_cast<std::ptrdiff_t>(at - offset), out.size(), out.begin());
    return 0;
  };
  std::uint64_t len = 0;
  if (kept)
    len = offset + kept->size();
  else if (int rc = f->length(len); rc != 0)
    return rc;
  if (offset + SectionRecordHeader::kSize > len) return rc::kShortRead;
  std::array<std::uint8_t, SectionRecordHeader::kSize> hb{};
  if (int rc = read(offset, hb); rc != 0) return rc;
  SectionRecordHeader h;
  bytes::ByteReader r(hb);
  h.read(r);
  if (!h.magicOk()) return rc::kBadMagic;
  // Lengths come from the file: the parts must lie inside it before anything is allocated.
  std::uint64_t nameAt = offset + SectionRecordHeader::kSize;
  std::uint64_t textAt = nameAt + h.nameLength;
  if (textAt + h.textLength > len) return rc::kShortRead;
  if (name) {
    std::string buf(h.nameLength, '\0');
    if (int rc = read(nameAt, {reinterpret_cast<std::uint8_t*>(buf.data()), buf.size()}); rc != 0) return rc;
    *name = std::move(buf);
  }
  if (format) h.formatLine.toCharFormat(*format, slot(n).editorCharSize);
  if (text) {
    std::string buf = h.formatLine.toText();
    std::size_t prefix = buf.size();
    buf.resize(prefix + h.textLength);
    if (int rc = read(textAt, {reinterpret_cast<std::uint8_t*>(buf.data()) + prefix, h.textLength}); rc != 0)
      return rc;
    *text = std::move(buf);
  }
  if (header) *header = h;
  return 0;
}

int ZEQPIO::writeSectionEntry(SectionHandle h) {
  int n = h.slot();
  if (int rc = checkSlot(n); rc != 0) return rc;
  DivisionTable& t = *slot(n).divisions;
  if (h.division() > t.count) return rc::kBadSlot;
  DivisionSideTable& side = t.side(h.division());
  int i = h.section() - 1;
  if (!side.sectionChanged[i]) return 0;
  auto b = t.record(h.division()).entries[i].toBytes();
  int rc = writeAt(n, std::uint64_t{t.offsets[h.division() - 1]} + DivisionRecord::entryOffset(h.section()), b, false);
  if (rc != 0) return rc == rc::kSeekFailed ? rc : rc::kWriteFailed;
  side.sectionChanged[i] = 0;
  // With every entry written, the block itself need not be rewritten at the next commit.
  if (std::none_of(side.sectionChanged.begin(), side.sectionChanged.end(), [](int f) { return f != 0; }))
    side.entriesChanged = 0;
  return 0;
}

int ZEQPIO::writeDivisionCount(SectionHandle h) {
  int n = h.slot();
  if (int rc = checkSlot(n); rc != 0) return rc;
  DivisionTable& t = *slot(n).divisions;
  if (h.division() > t.count) return rc::kBadSlot;
  DivisionSideTable& side = t.side(h.division());
  if (!side.countChanged) return 0;
  std::array<std::uint8_t, 2> b{};
  bytes::ByteWriter w(b);
  w.u16(t.record(h.division()).count);
  int rc = writeAt(n, std::uint64_t{t.offsets[h.division() - 1]} + DivisionRecord::kCountOffset, b, false);
  if (rc != 0) return rc == rc::kSeekFailed ? rc : rc::kWriteFailed;
  side.countChanged = 0;
  return 0;
}

int ZEQPIO::writeDivisionLink(SectionHandle h) {
  int n = h.slot();
  if (int rc = checkSlot(n); rc != 0) return rc;
  DivisionTable& t = *slot(n).divisions;
  int d = h.division();
  if (d < 2 || d > t.count) return 0;
  DivisionSideTable& prev = t.side(d - 1);
  if (!prev.linkChanged) return 0;
  std::array<std::uint8_t, 4> b{};
  bytes::ByteWriter w(b);
  w.u32(t.record(d - 1).nextDistance);
  int rc = writeAt(n, std::uint64_t{t.offsets[d - 2]} + DivisionRecord::kNextOffset, b, false);
  if (rc != 0) return rc == rc::kSeekFailed ? rc : rc::kWriteFailed;
  prev.linkChanged = 0;
  return 0;
}

int ZEQPIO::writeDivisionBlock(int n, int division, bool append, bool force) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  DivisionTable& t = *s.divisions;
  DivisionSideTable& side = t.side(division);
  if (!force && !side.entriesChanged) return 0;
  side.clearChanged();
  auto b = t.record(division).toBytes();
  int rc;
  if (append) {
    std::uint32_t at = s.endOffset;
    rc = appendBytes(n, b);
    if (rc == 0) t.offsets[division - 1] = at;
  } else {
    rc = writeAt(n, t.offsets[division - 1], b, true);
  }
  // Outside a commit a block is only appended: a failed append leaves the file as it
  // was, and the caller takes the block back.
  if (rc == rc::kSeekFailed) return rc;
  return rc == 0 ? 0 : rc::kWriteFailed;
}

int ZEQPIO::addEventBlock(int n) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  EventBlockChain& c = *s.events;
  if (c.count > 0 && !c.blocks[c.count - 1].block->full) return 0;
  // No events are written by this version; a chain that is somehow full stays as it is.
  if (c.count == EventBlockChain::kMaxBlocks) return 0;
  if (s.endOffset == 0) return startNewFile(n);
  EventBlockChain::Link& link = c.blocks[c.count];
  link.block = std::make_unique<EventBlock>();
  std::uint32_t at = s.endOffset;
  if (int rc = appendBytes(n, link.block->toBytes()); rc != 0) {
    link.block.reset();
    return rc == rc::kSeekFailed ? rc : rc::kWriteFailed;
  }
  link.offset = at;
  link.dirty = false;
  if (c.count > 0) {
    EventBlockChain::Link& prev = c.blocks[c.count - 1];
    prev.block->nextDistance = at - prev.offset;
    prev.dirty = true;
  }
  ++c.count;
  return 0;
}

int ZEQPIO::writeEventBlock(int n, int index, bool append) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  EventBlockChain& c = *s.events;
  if (index < 1 || index > c.count) return 0;
  EventBlockChain::Link& link = c.blocks[index - 1];
  if (!link.dirty) return 0;
  link.dirty = false;
  auto b = link.block->toBytes();
  int rc;
  if (append) {
    std::uint32_t at = s.endOffset;
    rc = appendBytes(n, b);
    if (rc == 0) link.offset = at;
  } else {
    rc = writeAt(n, link.offset, b, true);
  }
  if (rc == rc::kSeekFailed) return rc;
  if (rc != 0) {
    link.dirty = true;
    return rc::kWriteFailed;
  }
  return 0;
}

// ---- Loading the tables ----

// The tables of a project are read front to back through one buffer: each refill starts
// at the first byte wanted and, while more is wanted soon after, takes in a whole window,
// so the event chain, the division blocks and every record header cost a few large reads
// instead of one read each.
class ZEQPIO::TableScan {
 public:
  // As large as cat reads, and below the size malloc hands out by mmap: the pages come
  // from the heap and serve the allocations that follow the load.
  static constexpr std::size_t kWindow = std::size_t{128} << 10;

  TableScan(files::File& file, std::uint64_t length) : file_(file), length_(length) {}

  std::uint64_t length() const { return length_; }

  // `size` bytes at `offset`, which the caller has checked lie inside the file: 0 with
  // `out` pointing into the buffer, or the file's code. `more`: bytes after these are
  // wanted soon, so a refill reads a whole window. What the buffer holds already of the
  // bytes wanted stays and is not read again.
  int view(std::uint64_t offset, std::size_t size, bool more, std::span<const std::uint8_t>& out) {
    if (offset < at_ || offset + size > at_ + filled_) {
      std::size_t want = size;
      if (more) want = std::max(size, static_cast<std::size_t>(std::min<std::uint64_t>(kWindow, length_ - offset)));
      const std::size_t kept =
          offset >= at_ && offset < at_ + filled_ ? static_cast<std::size_t>(at_ + filled_ - offset) : 0;
      const std::uint8_t* from = kept > 0 ? buffer_.get() + static_cast<std::size_t>(offset - at_) : nullptr;
      if (capacity_ < want) {
        // Every byte handed out was read first: the buffer needs no zeroing.
        std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[want]);
        if (kept > 0) std::memcpy(larger.get(), from, kept);
        buffer_ = std::move(larger);
        capacity_ = want;
      } else if (kept > 0) {
        std::memmove(buffer_.get(), from, kept);
      }
      filled_ = 0;
      if (int rc = file_.read(offset + kept, std::span<std::uint8_t>(buffer_.get() + kept, want - kept)); rc != 0)
        return rc;
      at_ = offset;
      filled_ = want;
    }
    out = std::span<const std::uint8_t>(buffer_.get() + static_cast<std::size_t>(offset - at_), size);
    return 0;
  }

  // What the pass found at each entry's record, for settleAppendPoint.
  struct RecordProbe {
    std::uint8_t present = 0;  // header bytes inside the file
    bool read = false;         // those bytes were read
    bool magic = false;        // the record magic is there (3 bytes or more present)
    std::uint16_t nameLength = 0;
    std::uint32_t textLength = 0;
  };
  RecordProbe& probe(int division, int section) {
    if (probes_.empty()) probes_.resize(static_cast<std::size_t>(kMaxDivisions) * kSectionsPerDivision);
    return probes_[static_cast<std::size_t>(division - 1) * kSectionsPerDivision + (section - 1)];
  }
  const RecordProbe* probe(int division, int section) const {
    if (probes_.empty()) return nullptr;
    return &probes_[static_cast<std::size_t>(division - 1) * kSectionsPerDivision + (section - 1)];
  }

 private:
  files::File& file_;
  std::uint64_t length_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_ = 0;
  std::uint64_t at_ = 0;
  std::size_t filled_ = 0;
  std::vector<RecordProbe> probes_;
};

int ZEQPIO::loadTables(int n, int& divisions) {
  divisions = 0;
  if (int rc = checkSlot(n); rc != 0) return rc;
  std::uint64_t len = 0;
  if (int rc = fileLength(n, len); rc != 0) {
    freeSlot(n);
    return rc;
  }
  // Every project this program writes holds its first event block and its first
  // division block from its first commit on: a file that ends before the first division
  // block does (just after the header, inside the event block, inside the division
  // block) was cut short. It loads empty, and what it held is lost.
  slot(n).cutInFirstBlocks = len >= kFirstEventOffset && len < kFirstDivisionEnd ? 1 : 0;
  TableScan scan(*slot(n).target(), len);
  if (int rc = loadEventBlocks(n, scan); rc != 0) return rc;
  divisions = loadDivisionBlocks(n, scan);
  if (int rc = settleAppendPoint(n, divisions != 0, scan); rc != 0) {
    freeSlot(n);
    return rc;
  }
  return 0;
}

int ZEQPIO::loadEventBlocks(int n, TableScan& scan) {
  ProjectSlot& s = slot(n);
  const std::uint64_t len = scan.length();
  if (len <= kFirstEventOffset) return 0;
  if (len < kFirstDivisionOffset) {
    // A writer stopped inside the very first block: the project holds nothing (and is
    // held for reading only, see loadTables).
    traceDrop("ZEQPIO::loadEventBlocks", "incomplete event block", 1, kFirstEventOffset, 0);
    return 0;
  }
  EventBlockChain& c = *s.events;
  std::uint64_t offset = kFirstEventOffset;
  int rc = 0;
  while (true) {
    if (c.count == EventBlockChain::kMaxBlocks) {
      rc = rc::kBadMagic;  // a longer chain is damage
      break;
    }
    if (offset + EventBlock::kSize > len) {
      rc = rc::kShortRead;
      break;
    }
    std::span<const std::uint8_t> b;
    if ((rc = scan.view(offset, EventBlock::kSize, true, b)) != 0) break;
    std::array<std::uint8_t, 8> magic{};
    std::copy(b.begin(), b.begin() + 8, magic.begin());
    if (!magicMatches(magic, EventBlock::kMagic)) {
      rc = rc::kBadMagic;
      break;
    }
    auto block = std::make_unique<EventBlock>();
    bytes::ByteReader r(b.subspan(8));
    block->readBody(r);
    std::uint32_t distance = block->nextDistance;
    EventBlockChain::Link& link = c.blocks[c.count++];
    link.offset = static_cast<std::uint32_t>(offset);
    link.block = std::move(block);
    link.dirty = false;
    if (distance == 0) break;
    // Offsets are 32-bit, so a distance that wraps steps backward. Each next block must
    // lie after this one: a backward or overlapping step would loop.
    std::uint64_t next = static_cast<std::uint32_t>(offset + distance);
    if (next < offset + EventBlock::kSize) {
      rc = rc::kBadMagic;
      break;
    }
    offset = next;
  }
  if (rc == rc::kSeekFailed) return rc;
  if (rc != 0) {
    traceDrop("ZEQPIO::loadEventBlocks", "event block", c.count + 1, offset, rc);
    freeSlot(n);
  }
  return rc;
}

// The division chain and the header of every record its entries point to, in one pass
// in file order: a block's records and the next block all lie after it, so taking the
// lowest offset still wanted each time never steps back.
int ZEQPIO::loadDivisionBlocks(int n, TableScan& scan) {
  ProjectSlot& s = slot(n);
  const std::uint64_t len = scan.length();
  if (len <= kFirstEventOffset) return 0;
  if (len < kFirstDivisionEnd) {
    // No division yet: appends continue behind the event chain (settleAppendPoint).
    if (len > kFirstDivisionOffset)
      traceDrop("ZEQPIO::loadDivisionBlocks", "incomplete division", 1, kFirstDivisionOffset, 0);
    return 0;
  }
  // What is still to be read: the next block (section 0) or an entry's record header.
  struct Wanted {
    std::uint64_t offset;
    int division;
    int section;
    bool operator>(const Wanted& o) const { return offset != o.offset ? offset > o.offset : section > o.section; }
  };
  std::vector<Wanted> wanted;
  auto push = [&wanted](Wanted w) {
    wanted.push_back(w);
    std::push_heap(wanted.begin(), wanted.end(), std::greater<>{});
  };
  push({kFirstDivisionOffset, 1, 0});
  DivisionTable& t = *s.divisions;
  std::uint64_t offset = kFirstDivisionOffset;  // of the block the chain stopped at
  int rc = 0;
  while (!wanted.empty()) {
    std::pop_heap(wanted.begin(), wanted.end(), std::greater<>{});
    const Wanted w = wanted.back();
    wanted.pop_back();
    // A refill takes a whole window only while the next thing wanted lies within it.
    const bool more = !wanted.empty() && wanted.front().offset < w.offset + TableScan::kWindow;
    if (w.section > 0) {
      TableScan::RecordProbe& p = scan.probe(w.division, w.section);
      p.present = static_cast<std::uint8_t>(std::min<std::uint64_t>(SectionRecordHeader::kSize,
                                                                    w.offset < len ? len - w.offset : 0));
      std::span<const std::uint8_t> b;
      if (p.present == 0 || scan.view(w.offset, p.present, more, b) != 0) continue;
      p.read = true;
      std::array<std::uint8_t, SectionRecordHeader::kSize> hb{};
      std::copy(b.begin(), b.end(), hb.begin());
      SectionRecordHeader header;
      bytes::ByteReader r(hb);
      header.read(r);
      p.magic = p.present >= 3 && header.magicOk();
      p.nameLength = header.nameLength;
      p.textLength = header.textLength;
      continue;
    }
    offset = w.offset;
    if (t.count == kMaxDivisions) {
      rc = rc::kBadMagic;  // a 65th link is damage
      continue;
    }
    if (offset + DivisionRecord::kSize > len) {
      rc = rc::kShortRead;
      continue;
    }
    std::span<const std::uint8_t> b;
    if ((rc = scan.view(offset, DivisionRecord::kSize, true, b)) != 0) continue;
    std::array<std::uint8_t, 8> magic{};
    std::copy(b.begin(), b.begin() + 8, magic.begin());
    if (!magicMatches(magic, DivisionRecord::kMagic)) {
      rc = rc::kBadMagic;
      continue;
    }
    bytes::ByteReader r(b.subspan(8));
    std::unique_ptr<DivisionRecord> record = DivisionRecord::readBody(r);
    if (!record) {
      rc = rc::kBadMagic;
      continue;
    }
    std::uint32_t distance = record->nextDistance;
    const int d = t.count + 1;
    t.offsets[t.count] = static_cast<std::uint32_t>(offset);
    t.records[t.count] = std::move(record);
    t.sides[t.count] = std::make_unique<DivisionSideTable>();
    ++t.count;
    const DivisionRecord& rec = t.record(d);
    for (int sec = 1; sec <= std::min<int>(rec.count, kSectionsPerDivision); ++sec)
      if (const std::uint32_t relative = rec.entries[sec - 1].recordOffset; relative != 0)
        push({offset + relative, d, sec});
    if (distance == 0) continue;
    std::uint64_t next = static_cast<std::uint32_t>(offset + distance);
    if (next < offset + DivisionRecord::kSize) {
      rc = rc::kBadMagic;
      continue;
    }
    push({next, d + 1, 0});
  }
  if (rc != 0) traceDrop("ZEQPIO::loadDivisionBlocks", "division", t.count + 1, offset, rc);
  return rc;
}

int ZEQPIO::settleAppendPoint(int n, bool partial, const TableScan& scan) {
  ProjectSlot& s = slot(n);
  s.damagedRecords = 0;
  s.cutRecords.clear();
  const std::uint64_t len = scan.length();
  // Appends go behind the last thing the project references: the blocks and every
  // entry's record. Bytes past that were appended by a writer that did not get to its
  // commit, and the next records go over them instead of behind them.
  std::uint64_t end = std::min<std::uint64_t>(len, kFirstEventOffset);
  const EventBlockChain& c = *s.events;
  for (int i = 0; i < c.count; ++i)
    end = std::max<std::uint64_t>(end, std::uint64_t{c.blocks[i].offset} + EventBlock::kSize);
  const DivisionTable& t = *s.divisions;
  // The first division block has its place even while it is incomplete.
  if (len > kFirstDivisionOffset || t.count > 0) end = std::max(end, kFirstDivisionOffset);
  for (int d = 1; d <= t.count; ++d) {
    end = std::max<std::uint64_t>(end, std::uint64_t{t.offsets[d - 1]} + DivisionRecord::kSize);
    const DivisionRecord& rec = *t.records[d - 1];
    for (int sec = 1; sec <= std::min<int>(rec.count, kSectionsPerDivision); ++sec) {
      // As recordFileOffset, from the record at hand.
      const std::uint32_t relative = rec.entries[sec - 1].recordOffset;
      if (relative == 0) continue;
      const std::uint64_t at = std::uint64_t{t.offsets[d - 1]} + relative;
      // A record that does not read whole is damaged: shown, but never read, and no new
      // record goes inside it. Where it said it ended is believed unless beyond reason.
      std::uint64_t claim = at + SectionRecordHeader::kSize;
      bool damaged = true;
      bool magicInFile = false;
      const TableScan::RecordProbe* p = scan.probe(d, sec);
      if (p && p->read) {
        magicInFile = p->magic;
        if (magicInFile && p->present == SectionRecordHeader::kSize) {
          SectionRecordHeader header;
          header.nameLength = p->nameLength;
          header.textLength = p->textLength;
          const std::uint64_t whole = at + header.recordSize();
          damaged = claim + header.nameLength + header.textLength > len;
          if (!damaged || whole - len <= kMaxCutRecordTail) claim = whole;
        }
      }
      if (damaged) {
        ++s.damagedRecords;
        if (magicInFile) s.cutRecords.push_back(static_cast<std::uint32_t>(at));
        if (trace::isOpen())
          trace::line("ZEQPIO::loadProjectTables",
                      "the record of section " + std::to_string(d) + "." + std::to_string(sec) + " at offset " +
                          std::to_string(at) + (magicInFile ? " runs past the end of the file" : " is no record"));
      }
      // An offset no file of 32-bit offsets can reach leaves nothing to keep clear.
      if (claim <= files::kMaxOffset) end = std::max(end, claim);
    }
  }
  // After a partial load the unread divisions' records may lie anywhere: nothing is
  // written over, appends go behind the file's end.
  if (partial) end = std::max(end, len);
  s.endOffset = static_cast<std::uint32_t>(std::min<std::uint64_t>(end, files::kMaxOffset));
  // What the project references was committed, and so synced, by whoever wrote it; what
  // lies past it may be a killed writer's appends that never reached the disk. After a
  // partial load nobody knows where the references end.
  s.durableEnd = partial ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(s.endOffset, len));
  return 0;
}

}  // namespace zeq
