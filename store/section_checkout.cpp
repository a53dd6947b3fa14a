// Checking a section's text out (into memory or into a data file for the section editor)
// and back in as a new section that succeeds the old one.

#include "store/section_checkout.hpp"
#include "platform/codepage/codepage.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "model/sgml_parser.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "store/app_context.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_store.hpp"

namespace zeq {

namespace {

constexpr int kProbeTimeMs = 2000;
constexpr int kProbePauseMs = 100;
// The parser's output opens with its own format record line as line-pair text.
constexpr std::size_t kParserFormatLine = 48;
// check-in stamps the superseded section without changing its state.
constexpr std::int32_t kKeepState = 11;

DataFileProbeTiming& probeTiming() {
  static DataFileProbeTiming t;
  return t;
}

std::int64_t probeNow() {
  if (probeTiming().nowMs) return probeTiming().nowMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void probePause(int ms) {
  if (probeTiming().pauseMs)
    probeTiming().pauseMs(ms);
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void clearCopies(DivisionSideTable& side, int i) {
  side.text.clear(i);
  side.headerCopies.clear(i);
  side.formatCopies.clear(i);
}

}  // namespace

void setDataFileProbeTiming(DataFileProbeTiming timing) { probeTiming() = std::move(timing); }

int removeDataFileWhenFree(const std::string& path) {
  const std::int64_t start = probeNow();
  // The editor holds the file with the file layer's whole-file lock while it works on it;
  // the file is removed under that lock, so no editor can take it in between.
  const int r = files::removeLockedFile(path, [start] {
    if (probeNow() - start >= kProbeTimeMs) return false;
    probePause(kProbePauseMs);
    return true;
  });
  return r == 0 || r == files::kNoSuchFile ? 0 : rc::kFileInUse;
}

void removeSlotDataFiles(ProjectSlot& s) {
  if (s.divisions) {
    DivisionTable& t = *s.divisions;
    for (int d = 1; d <= t.count; ++d) {
      if (!t.sides[d - 1]) continue;
      for (const SectionTextOut& out : t.sides[d - 1]->text)
        if (out.inDataFile()) files::removeFile(out.path());
    }
  }
  for (const std::string& path : s.heldDataFiles) files::removeFile(path);
  s.heldDataFiles.clear();
}

// ---- The project header merged into a text ----

namespace {

constexpr int kMergeFailedString = 160;
constexpr char kFieldSeparator = '\x0E';

int layoutKind(std::uint8_t layoutNumber) { return layoutNumber > 1 ? 2 : 1; }

HeaderLayout defaultLayoutOfKind(int kind) {
  HeaderLayout d;
  if (kind == 2) d.selectLayout(2);
  return d;
}

// Whether a text going out must take the project's header. `gapsOnly` lets a section
// layout that differs from the project's only in its gaps count as the same (the data
// file road); the memory road compares the layouts as they are.
bool headerMergeWanted(const ProjectHeader& p, const SectionEntry& e, bool gapsOnly) {
  if (p.defaultHeaderLayout == 0) return false;
  if ((e.format.option & 0x80) && (e.format.option & 0x04)) return false;
  if (p.customProjectHeader) {
    if (e.layout == p.layout) return false;
    if (!gapsOnly) return true;
    HeaderLayout copy = e.layout;
    copy.copyItemGaps(p.layout);
    return !(copy == p.layout);
  }
  const int kind = e.layout.kind();
  return layoutKind(p.defaultHeaderLayout) != kind || !(e.layout == defaultLayoutOfKind(kind));
}

// Joins the project title and its alternative for a layout that has one title item.
std::string joinedTitles(std::string_view first, std::string_view second) {
  std::string joined(first);
  if (!second.empty()) {
    if (!joined.empty()) joined += kFieldSeparator;
    joined.append(second);
  }
  return joined.substr(0, HeaderData::kWidth[0]);
}

}  // namespace

int ZEQPIO::mergeHeaderIntoText(SectionHandle h, const HeaderData* change, const SectionDescription& description,
                                std::string& text, HeaderLayout* outLayout, int useProjectHeader,
                                bool quietWithoutHeader) {
  const int n = h.slot();
  ProjectSlot& s = slot(n);
  const SectionEntry& e = *getSectionRecord(h);
  const HeaderLayout own = e.layout;

  HDRUtils hdr;
  hdr.headerLanguage = e.format.flags & charflag::kTextSwitch;
  hdr.layoutNumber = layoutKind(own.layout);
  hdr.resetHeaderGrid();
  hdr.buildHeaderGrid(&own);
  // A structured section's text is laid out as line-pair text by now: its header is read
  // as the text shows it.
  std::int32_t kind = formatkind::kOther;
  if (hdr.checkBuffer(text, kind) == 1) hdr.loadHeader(nullptr, text, kind);
  // Only a header block of the text's own lines is replaced: a text whose header the
  // layout cannot read, or whose read block runs on into the body, keeps every byte.
  if (!hdr.readBlockIsHeader()) {
    if (quietWithoutHeader) return kHeaderLeftAlone;
    services_.notices->notice(kMergeFailedString,
                              {std::to_string(rc::kHeaderNotLoaded),
                               "ZEQPIO::mergeProjectHeaderIntoSection::storeZEQ1Header::" +
                                   codepage::cp437ToUtf8(section_number::formatNumber(description))},
                              NoticeIcon::Warning);
    return 0;
  }

  if (change) {
    const bool sameKind = layoutKind(s.header->defaultHeaderLayout) == own.kind();
    const bool title = (change->presence & 0x02) != 0;
    const bool alternative = (change->presence & 0x40) != 0;
    if (sameKind) {
      if (title) hdr.data.setItem1Text(change->item(1));
      if (alternative) hdr.data.setItem2Text(change->item(2));
    } else if (title || alternative) {
      hdr.data.setItem1Text(joinedTitles(title ? change->item(1) : hdr.data.item(1),
                                         alternative ? change->item(2) : hdr.data.item(2)));
    }
    if (change->presence & 0x20) hdr.data.setItem6Text(change->item(6));
  }

  HeaderLayout target = own;
  if (useProjectHeader && s.header->customProjectHeader) {
    convertProjectHeaderLayout(n);
    target = s.header->layout;
  } else if (useProjectHeader) {
    target = defaultLayoutOfKind(layoutKind(s.header->defaultHeaderLayout));
  }

  std::string rebuilt;
  std::size_t length = 0;
  const int rc = hdr.storeZEQ1Header(&rebuilt, &length, text, target);
  if (rc != 0) {
    std::string number(hdr.findSectionNumberText());
    services_.notices->notice(kMergeFailedString,
                              {std::to_string(rc), "ZEQPIO::mergeProjectHeaderIntoSection::storeZEQ1Header::" +
                                                       codepage::cp437ToUtf8(number)},
                              NoticeIcon::Warning);
    return 0;
  }
  rebuilt.resize(std::min(length, rebuilt.size()));
  text = std::move(rebuilt);
  if (outLayout) *outLayout = target;
  return 1;
}

int ZEQPIO::mergeProjectHeaderIntoSection(SectionHandle h, const HeaderData* change,
                                          const SectionDescription* description, HeaderLayout* outLayout,
                                          int useProjectHeader) {
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return 0;
  SectionTextOut& out = sideTable(h).text[h.section() - 1];
  if (!out.inMemory()) return 0;
  std::string text = out.text();
  const SectionDescription& d = description ? *description : getSectionRecord(h)->desc;
  const int merged = mergeHeaderIntoText(h, change, d, text, outLayout, useProjectHeader, true);
  if (merged != 1) return merged;
  out = SectionTextOut::memory(std::move(text), out.name());
  return 1;
}

// ---- Reading ----

int ZEQPIO::readSectionText(int n, std::uint64_t offset, SectionRecordHeader* header, std::string* name,
                            std::string& outText, const CharFormat* format, int kind, int* outSkip, int flags) {
  if (outSkip) *outSkip = 0;
  SectionRecordHeader h;
  std::string text;
  if (int rc = readSectionRecord(n, offset, &h, name, &text, nullptr); rc != 0) return rc;
  const std::size_t skip = h.formatLine.toText().size();
  if (outSkip) *outSkip = static_cast<int>(skip);
  if (header) *header = h;
  if (kind == 2) {
    outText = text.substr(skip);
    return 0;
  }
  if (kind == 1) {
    SGMLParser& parser = appContext().sgmlParser();
    parser.OpenBuffer(std::string_view(text).substr(skip));
    ParseSelection selection;
    selection.selection() = (flags & 0x02) ? 2 : (flags & 0x04) ? 1 : 0;
    const int language = format ? (format->flags & charflag::kTextSwitch) : 0;
    // The laid-out text may well be longer than its source: the output grows as needed.
    std::string converted;
    std::size_t convertedLength = 0;
    const std::size_t stored = text.size() - skip;
    int rc = parser.ParseAndCopyText(language, 0, 0, &converted, &convertedLength, stored, selection);
    if (rc < 0) return rc;
    converted.resize(std::min(convertedLength, converted.size()));
    text.resize(skip);
    // The record's own format line stands in for the parser's; a record without one
    // (a master stored from its file) keeps the parser's, so the text still opens with one.
    if (skip == 0)
      text = std::move(converted);
    else if (converted.size() > kParserFormatLine)
      text.append(converted, kParserFormatLine);
  }
  outText = std::move(text);
  return 0;
}

void ZEQPIO::effectiveSectionFormat(CharFormat& out, int n, SectionHandle h) {
  const CharFormat& own = getSectionRecord(h)->format;
  const CharFormat& project = slot(n).header->defaultFormat;
  if (!own.isSet()) {
    out = own;
    if (project.isSet()) {
      out = project;
      out.option = 0;
    }
    return;
  }
  out = own;
  if (!(own.flags & charflag::kOwnJustify))
    out.flags = static_cast<std::uint8_t>((out.flags & ~charflag::kJustify) | (project.flags & charflag::kJustify));
  if (!(own.flags & charflag::kOwnWidth)) out.width = static_cast<std::uint16_t>(project.width & 0x7FFF);
  const bool noFace = own.face.empty();
  if (!(own.flags & charflag::kOwnFace) || noFace) out.face = project.face;
  if (!(own.flags & charflag::kOwnSize) || noFace) out.size = project.size;
  if (!(own.flags & charflag::kOwnTabs)) out.para = project.para;
}

namespace {
// Checks common to every check-out and load: -33, -22, -21.
int checkOutChecks(ZEQPIO& store, SectionHandle h) {
  if (h.isNone() || store.checkSlot(h.slot()) != 0 || !store.getSectionRecord(h)) return rc::kBadSlot;
  if (store.sideTable(h).text[h.section() - 1]) return rc::kTextOut;
  if (store.recordFileOffset(h) == 0) return rc::kNoRecord;
  return 0;
}
}  // namespace

int ZEQPIO::readSectionRecordText(SectionHandle h, std::string& outName) {
  if (int rc = checkOutChecks(*this, h); rc != 0) return rc;
  return readSectionRecord(h.slot(), recordFileOffset(h), nullptr, &outName, nullptr, nullptr);
}

int ZEQPIO::loadSectionText(SectionHandle h, int styleFlag, int convert, int headerMerge, int stripFormat, int* outSkip,
                            int keepFormat) {
  if (outSkip) *outSkip = 0;
  if (int rc = checkOutChecks(*this, h); rc != 0) return rc;
  const int n = h.slot();
  const SectionEntry& e = *getSectionRecord(h);
  const bool structured = e.desc.type == texttype::kStructured;
  CharFormat format;
  effectiveSectionFormat(format, n, h);
  if (structured)
    format.flags = static_cast<std::uint8_t>((format.flags & ~charflag::kTextSwitch) | (styleFlag == 1 ? 1 : 0));
  const int kind = convert && structured ? 1 : stripFormat ? 2 : 0;
  std::string text, name;
  if (int rc = readSectionText(n, recordFileOffset(h), nullptr, &name, text, &format, kind, outSkip, 0); rc != 0)
    return rc;
  // The project header goes in when the section's own layout is not the project's. A
  // failed merge has shown its warning and keeps the text as stored.
  std::unique_ptr<HeaderLayout> merged;
  if (headerMerge == 1 && headerMergeWanted(*slot(n).header, e, false)) {
    HeaderLayout target;
    if (mergeHeaderIntoText(h, nullptr, e.desc, text, &target, 1) == 1) merged = std::make_unique<HeaderLayout>(target);
  }
  DivisionSideTable& side = sideTable(h);
  const int i = h.section() - 1;
  side.text[i] = SectionTextOut::memory(std::move(text), std::move(name));
  if (keepFormat) side.formatCopies[i] = std::make_unique<CharFormat>(format);
  if (merged) side.headerCopies[i] = std::move(merged);
  return 0;
}

int ZEQPIO::readSectionTextInto(SectionHandle h, char* buffer, std::size_t& outLength, std::size_t capacity) {
  outLength = 0;
  if (h.isNone()) return 0;
  if (int rc = loadSectionText(h, 0, 0, 0, 1, nullptr, 0); rc != 0) return rc;
  const std::string& text = sideTable(h).text[h.section() - 1].text();
  outLength = std::min(capacity, text.size());
  if (buffer && outLength > 0) std::memcpy(buffer, text.data(), outLength);
  releaseSectionText(h);
  return 0;
}

int ZEQPIO::releaseSectionText(SectionHandle h) {
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return rc::kBadSlot;
  DivisionSideTable& side = sideTable(h);
  const int i = h.section() - 1;
  if (!side.text[i]) return rc::kTextNotOut;
  side.text[i].reset();
  side.formatCopies[i].reset();
  return 0;
}

// ---- Check-out to a data file ----

namespace {}  // namespace

// The text that goes into a data file: mark bit 2 asks for option bit 6; a structured
// section is laid out; the project header is merged in when the section's layout is not
// the project's (`outMerged` then receives the layout the text now has).
int ZEQPIO::dataFileText(SectionHandle h, const CharFormat& effective, std::string& out,
                         std::unique_ptr<HeaderLayout>* outMerged, bool quiet) {
  const SectionEntry& e = *getSectionRecord(h);
  CharFormat format = effective;
  if (e.isListOfContents()) {
    if (!(format.option & 0x80)) format.option = 0;
    format.option |= 0x40;
  }
  const int kind = e.desc.type == texttype::kStructured ? 1 : 3;
  if (int rc = readSectionText(h.slot(), recordFileOffset(h), nullptr, nullptr, out, &format, kind, nullptr, 0);
      rc != 0)
    return rc;
  if (headerMergeWanted(*slot(h.slot()).header, e, true)) {
    HeaderLayout target;
    if (mergeHeaderIntoText(h, nullptr, e.desc, out, &target, 1, quiet) == 1 && outMerged)
      *outMerged = std::make_unique<HeaderLayout>(target);
  }
  return 0;
}

int ZEQPIO::writeSectionTextToFile(SectionHandle h, const std::string& path, const CharFormat& format) {
  clearWriteFailure();
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return rc::kBadSlot;
  std::string text;
  if (int rc = dataFileText(h, format, text, nullptr); rc != 0) return rc;
  std::unique_ptr<files::File> file;
  if (files::PosixFile::createExclusive(path, file, files::Permissions::Private) != 0)
    return noteWriteFailure(path, errno, rc::kOpenFailed);
  int rc = file->write(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (file->close() != 0 && rc == 0) rc = rc::kWriteFailed;
  if (rc != 0) {
    noteWriteFailure(path, file->lastError(), rc);
    files::removeFile(path);
    return rc::kWriteFailed;
  }
  return 0;
}

namespace {
// The format a check-out for the editor reads the section in.
CharFormat checkOutFormat(ZEQPIO& store, SectionHandle h, int editorFlag) {
  CharFormat format;
  store.effectiveSectionFormat(format, h.slot(), h);
  if (store.getSectionRecord(h)->desc.type == texttype::kStructured)
    format.flags = static_cast<std::uint8_t>((format.flags & ~charflag::kTextSwitch) | (editorFlag ? 1 : 0));
  return format;
}
}  // namespace

int ZEQPIO::checkOutText(SectionHandle h, std::string& out) {
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return rc::kBadSlot;
  if (recordFileOffset(h) == 0) return rc::kNoRecord;
  return dataFileText(h, checkOutFormat(*this, h, 0), out, nullptr, true);
}

int ZEQPIO::extractSectionToTempFile(SectionHandle h, std::string& outPath, int editorFlag) {
  clearWriteFailure();
  if (int rc = checkOutChecks(*this, h); rc != 0) return rc;
  const CharFormat format = checkOutFormat(*this, h, editorFlag);

  // The text first: a record error leaves no file behind.
  std::string text;
  std::unique_ptr<HeaderLayout> merged;
  if (int rc = dataFileText(h, format, text, &merged); rc != 0) return rc;

  std::string path;
  std::unique_ptr<files::File> file;
  if (files::createPrivateTempFile(files::ownPrefix(kDataFilePrefix), kDataFileSuffix, path, file) != 0) {
    const int err = errno;
    std::string folder;
    (void)files::privateTempFolder(folder);
    return noteWriteFailure(folder, err, rc::kNoTempName);
  }
  // The editor's index file takes the path as a blank-separated field.
  if (path.find(' ') != std::string::npos) {
    file->close();
    files::removeFile(path);
    services_.notices->warning("The temporary folder " + codepage::hostToUtf8(path.substr(0, path.rfind('/'))) +
                                   " holds a blank in its path; a section cannot be checked out there. (-41)",
                               "ZEQPIO::extractSectionToTempFile", NoticeIcon::Warning);
    return rc::kNoTempName;
  }
  int rc = file->write(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (file->close() != 0 && rc == 0) rc = rc::kWriteFailed;
  if (rc != 0) {
    noteWriteFailure(path, file->lastError(), rc);
    files::removeFile(path);
    return rc::kWriteFailed;
  }
  DivisionSideTable& side = sideTable(h);
  const int i = h.section() - 1;
  side.text[i] = SectionTextOut::dataFile(path, FileContent::of(text));
  side.formatCopies[i] = std::make_unique<CharFormat>(format);
  if (merged) side.headerCopies[i] = std::move(merged);
  outPath = std::move(path);
  return 0;
}

// ---- A copy as a new section ----

int ZEQPIO::storeSectionText(SectionHandle h, SectionHandle& outHandle, int flags, int styleFlag) {
  outHandle = SectionHandle::none();
  clearWriteFailure();
  if (int rc = checkOutChecks(*this, h); rc != 0) return rc;
  const int n = h.slot();
  const SectionEntry old = *getSectionRecord(h);
  const bool structured = old.desc.type == texttype::kStructured;
  CharFormat format;
  effectiveSectionFormat(format, n, h);
  if (structured)
    format.flags = static_cast<std::uint8_t>((format.flags & ~charflag::kTextSwitch) | (styleFlag ? 1 : 0));
  std::string text, name;
  if (int rc =
          readSectionText(n, recordFileOffset(h), nullptr, &name, text, &format, structured ? 1 : 3, nullptr, flags);
      rc != 0)
    return rc;

  SectionDescription desc = old.desc;
  if (structured) {
    desc.type = texttype::kLinePair;
    desc.state = state::kStructuredCopy;
    for (std::uint8_t bit : {std::uint8_t{0x02}, std::uint8_t{0x04}}) {
      if (!(flags & bit)) continue;
      desc.flagBits |= bit;
      desc.flagValues |= bit;
    }
    readSectionHeaderFromBuffer(format.flags & charflag::kTextSwitch, text, old.layout, desc);
  }
  HeaderLayout target = old.layout;
  mergeHeaderIntoText(h, nullptr, desc, text, &target, 1);

  SectionHandle added;
  if (int rc = addSectionWithText(n, desc, text, added, &name, &format); rc != 0) return rc;
  const std::uint16_t oldPos = h.position();
  sideTable(h).parentCode[h.section() - 1] = oldPos;
  sideTable(added).parentCode[added.section() - 1] = oldPos;
  SectionEntry& fresh = *getSectionRecord(added);
  fresh.linkWord = static_cast<std::uint16_t>(oldPos | 0x8000);
  fresh.layout = target;
  markSectionChanged(h);
  markSectionChanged(added);
  outHandle = added;
  return 0;
}

// ---- Stamps, discard, check-in ----

int ZEQPIO::stampSectionEdited(SectionHandle h, std::int32_t newState) {
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return rc::kBadSlot;
  if (sideTable(h).text[h.section() - 1]) return rc::kTextOut;
  SectionEntry& e = *getSectionRecord(h);
  if (e.edit.isSet()) return rc::kAlreadyStamped;
  if (e.desc.type == texttype::kStructured) return 0;
  if (newState != kKeepState) e.desc.state = newState;
  e.edit.setLocal(now());
  markSectionChanged(h);
  return 0;
}

int ZEQPIO::discardSectionTempFile(SectionHandle h) {
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return rc::kBadSlot;
  DivisionSideTable& side = sideTable(h);
  const int i = h.section() - 1;
  if (!side.text[i]) return rc::kTextNotOut;
  int result = 0;
  if (side.text[i].inDataFile()) {
    result = removeDataFileWhenFree(side.text[i].path());
    if (result != 0) slot(h.slot()).heldDataFiles.push_back(side.text[i].path());
  }
  // A memory text is dropped as a release drops it.
  clearCopies(side, i);
  SectionEntry& e = *getSectionRecord(h);
  if (e.desc.state == state::kCheckedOut) {
    e.desc.state = state::kNormal;
    markSectionChanged(h);
  }
  return result;
}

int ZEQPIO::replaceSectionText(SectionHandle h, std::string text, SectionHandle& outHandle, int useProjectHeader) {
  outHandle = SectionHandle::none();
  clearWriteFailure();
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return rc::kBadSlot;
  DivisionSideTable& side = sideTable(h);
  const int i = h.section() - 1;
  if (!side.text[i]) return rc::kTextNotOut;
  std::string name = side.text[i].name();
  if (side.text[i].inDataFile()) {
    if (removeDataFileWhenFree(side.text[i].path()) != 0) slot(h.slot()).heldDataFiles.push_back(side.text[i].path());
  }
  side.text[i] = SectionTextOut::memory(std::move(text), std::move(name));
  return checkInSectionText(h, outHandle, 0, useProjectHeader);
}

namespace {
// What a data file holds now; none when it cannot be read (the check-in then says why).
std::optional<FileContent> currentContent(const std::string& path) {
  files::FileBytes bytes;
  if (files::readWholeFile(path, bytes, files::kSectionTextInput) != 0) return std::nullopt;
  return FileContent::of(bytes.view());
}
}  // namespace

int ZEQPIO::dataFileChanged(SectionHandle h) {
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return rc::kBadSlot;
  const SectionTextOut& out = sideTable(h).text[h.section() - 1];
  if (!out) return rc::kTextNotOut;
  if (!out.inDataFile() || !out.lastContent()) return 1;
  const std::optional<FileContent> now = currentContent(out.path());
  return now && *now == *out.lastContent() ? 0 : 1;
}

int ZEQPIO::checkInSectionText(SectionHandle h, SectionHandle& outHandle, int keep, int useProjectHeader) {
  outHandle = SectionHandle::none();
  clearWriteFailure();
  if (h.isNone() || checkSlot(h.slot()) != 0 || !getSectionRecord(h)) return rc::kBadSlot;
  const int n = h.slot();
  const int i = h.section() - 1;
  if (!sideTable(h).text[i]) return rc::kTextNotOut;

  // The stored source path, read past the out-check that refuses a section that is out.
  std::string name;
  const std::uint64_t at = recordFileOffset(h);
  if (at == 0) return rc::kNoRecord;
  if (int rc = readSectionRecord(n, at, nullptr, &name, nullptr, nullptr); rc != 0) return rc;

  // A section stamped before cannot be superseded again: refused before anything is added.
  {
    const SectionEntry& old = *getSectionRecord(h);
    if (old.edit.isSet() && old.desc.type != texttype::kStructured) return rc::kAlreadyStamped;
  }

  const SectionEntry old = *getSectionRecord(h);
  const ProjectHeader& project = *slot(n).header;
  SectionDescription desc = old.desc;
  if (desc.type == texttype::kStructured || desc.type == texttype::kOther) desc.type = texttype::kLinePair;
  desc.state = keep ? state::kCheckedOut : state::kNormal;
  desc.marks = static_cast<std::uint8_t>(desc.marks & ~0x03);
  desc.int36 = 0;
  desc.int52 = 0;
  desc.word50 = 0;
  desc.mustHave = 0;
  desc.byte56 = 0;
  desc.flagBits = static_cast<std::uint8_t>(desc.flagBits & ~descflag::kLanguage);
  desc.source.setLocal(now());

  DivisionSideTable& side = sideTable(h);
  const bool projectLayout = useProjectHeader && project.customProjectHeader;
  const HeaderLayout layout = side.headerCopies[i] ? *side.headerCopies[i]
                              : projectLayout      ? project.layout
                                                   : old.layout;
  const int language = old.format.flags & charflag::kTextSwitch;
  const SectionTextOut& out = side.text[i];
  if (out.inMemory())
    readSectionHeaderFromBuffer(language, out.text(), layout, desc);
  else
    readSectionHeaderFromFile(language, out.path(), layout, desc);

  // Read before the check-in reads it: should the editor write again in between, the
  // next report sees a change and checks that in too, so no save is ever taken as done.
  const std::optional<FileContent> checkedIn = keep && out.inDataFile() ? currentContent(out.path()) : std::nullopt;

  SectionHandle added;
  const CharFormat* previous = side.formatCopies[i].get();
  int rc = out.inMemory() ? addSectionWithText(n, desc, out.text(), added, &name, previous)
                          : addSectionRecord(n, desc, &out.path(), added, &name, previous);
  if (rc != 0) return rc;

  // The old section leaves the side table; its text, path and copies go with this call.
  DivisionSideTable& oldSide = sideTable(h);
  SectionTextOut taken = std::move(oldSide.text[i]);
  oldSide.text[i].reset();
  std::unique_ptr<HeaderLayout> headerCopy = std::move(oldSide.headerCopies[i]);
  std::unique_ptr<CharFormat> formatCopy = std::move(oldSide.formatCopies[i]);

  SectionEntry& oldEntry = *getSectionRecord(h);
  if (oldEntry.desc.state == state::kCheckedOut) oldEntry.desc.state = state::kSuperseded;
  markSectionChanged(h);
  stampSectionEdited(h, kKeepState);

  // Succession.
  const std::uint16_t oldPos = h.position();
  const std::uint16_t newPos = added.position();
  if (oldSide.firstSuccessor[i] == 0)
    oldSide.firstSuccessor[i] = newPos;
  else
    oldSide.secondSuccessor[i] = newPos;
  if (oldSide.baseCode[i] == 4095) oldSide.baseCode[i] = newPos;
  DivisionSideTable& newSide = sideTable(added);
  const int ni = added.section() - 1;
  newSide.baseCode[ni] = oldSide.baseCode[i];
  newSide.parentCode[ni] = oldSide.parentCode[i];
  SectionEntry& fresh = *getSectionRecord(added);
  fresh.linkWord = static_cast<std::uint16_t>(oldPos | 0x8000);
  // The stored file's time is not the check-in's.
  fresh.desc.source.setLocal(now());
  fresh.layout = headerCopy ? *headerCopy : projectLayout ? project.layout : layout;
  fresh.layout.recountLines();
  markSectionChanged(added);
  outHandle = added;

  if (keep) {
    if (taken.inDataFile()) taken.setLastContent(checkedIn);
    newSide.text[ni] = std::move(taken);
    newSide.formatCopies[ni] = std::move(formatCopy);
    return 0;
  }
  if (taken.inDataFile()) {
    if (int r = removeDataFileWhenFree(taken.path()); r != 0) {
      slot(n).heldDataFiles.push_back(taken.path());
      return r;
    }
  }
  return 0;
}

}  // namespace zeq
