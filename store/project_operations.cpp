// Operations across many sections or projects: copying marked sections between projects,
// pushing the default format into sections, the statistics parse, file base names and
// the removal of a section's export file.

#include "store/project_operations.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "model/sgml_parser.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/folder.hpp"
#include "platform/trace/trace.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"

namespace zeq {

// Works on sections held in project slots and reached through handles with one-based division and
// section numbers. A copy runs in stages: optional header settings, mark adjustment, two passes
// through copySectionInto, then a linking walk that relies on the copy positions those passes left
// in the source side table. The ZEQPIO methods that return a code check the slot before using it,
// and zero means success. Changed entries are flagged with markSectionChanged and changed headers
// with headerDirty; an auto-saving copy ends in commitSections. The path helpers split stored
// paths and confine a built path beneath a chosen folder before a file is removed.
void traceCall(int level, const char* operation) {
  if (!trace::isOpen()) return;
  std::string text = std::to_string(level);
  if (operation) text.append(" ").append(operation);
  trace::line("traceCall", text);
}

// Has the signature qsort expects; the sign of the difference puts handles in ascending order of
// their raw value.
int compareSortKeys(const void* a, const void* b) {
  return static_cast<int>(static_cast<const SectionHandle*>(a)->value) -
         static_cast<int>(static_cast<const SectionHandle*>(b)->value);
}

// Sorts a prefix, since a list may have more places than were filled. A count beyond the list is
// cut to its size, and fewer than two handles need no sort.
void SectionSortList::sortFirst(std::size_t count) {
  count = std::min(count, handles.size());
  if (count > 1) std::qsort(handles.data(), count, sizeof(SectionHandle), comparator);
}

// The explicit length 4 keeps the NUL in the rejected set; without it the view would end before
// that character. A colon is refused along with both separators.
bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// Splits at the last separator of either kind and then at the last dot of what follows.
// "C:\docs\a\part.one.rtf" gives folder "\docs\a", stem "part.one" and extension ".rtf", which
// keeps its dot.
StoredPath splitStoredPath(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':') p.remove_prefix(2);
  StoredPath out;
  const std::size_t cut = p.find_last_of("\\/");
  std::string_view base = p;
  if (cut != std::string_view::npos) {
    out.folder = std::string(p.substr(0, cut));
    base = p.substr(cut + 1);
  }
  const std::size_t dot = base.rfind('.');
  // A dot in first place belongs to the stem, so ".profile" has an empty extension.
  if (dot != std::string_view::npos && dot > 0) {
    out.stem = std::string(base.substr(0, dot));
    out.extension = std::string(base.substr(dot));
  } else {
    out.stem = std::string(base);
  }
  return out;
}

// Joins folder, stored subfolder and file name, then checks the result. outPath is filled even
// when the path is refused, so a caller can still report it; outParent is written only on success.
// A refused path gives kOpenFailed, one that cannot be made canonical gives kNoExportFile.
int confineExportPath(const std::string& folder, std::string_view storedSubFolder, std::string_view fileName,
                      std::string& outPath, std::string* outParent) {
  std::string parent = folder;
  if (parent.empty() || parent.back() != '/') parent.push_back('/');
  bool refused = false;
  std::string_view sub = storedSubFolder;
  if (sub.size() >= 2 && sub[1] == ':') sub.remove_prefix(2);
  // Takes the subfolder apart by component, dropping empty ones and ".", so a stored absolute path
  // becomes relative to folder: "C:\a\\.\b" adds "a/b/".
  while (!sub.empty()) {
    const std::size_t cut = sub.find_first_of("\\/");
    std::string_view part = sub.substr(0, cut);
    sub = cut == std::string_view::npos ? std::string_view() : sub.substr(cut + 1);
    if (part.empty() || part == ".") continue;
    // A bad component is noted without leaving the loop, so outPath still shows the whole
    // requested path.
    if (part == ".." || part.find('\0') != std::string_view::npos) refused = true;
    parent.append(part).push_back('/');
  }
  outPath = parent;
  outPath.append(fileName);
  if (refused || !isPlainFileName(fileName)) return rc::kOpenFailed;
  // Containment is tested on the canonical forms of both paths, not on the joined text. Both must
  // resolve, so a parent folder that does not exist ends here.
  const std::optional<std::string> base = files::canonicalPath(folder);
  if (!base) return rc::kNoExportFile;
  const std::optional<std::string> resolved = files::canonicalPath(parent);
  if (!resolved) return rc::kNoExportFile;
  if (!files::isInsideCanonical(*resolved, *base)) return rc::kOpenFailed;
  if (outParent) *outParent = *resolved;
  return 0;
}

// ---- Copying between projects ----

int ZEQPIO::copySectionsBetweenProjects(int dest, int source, int& outCount, int flags) {
  // Cleared before the slot checks, so an early failure reports zero copies.
  outCount = 0;
  if (int rc = checkSlot(dest); rc != 0) return rc;
  if (int rc = checkSlot(source); rc != 0) return rc;
  ProjectSlot& d = slot(dest);
  ProjectSlot& s = slot(source);
  // Bit 4 selects a page layout copy: header settings are taken over, and the sort list, the
  // commit and the own-setting marks in copySectionInto are skipped.
  const bool pageLayout = (flags & 4) != 0;

  if (pageLayout) {
    ProjectHeader& dh = *d.header;
    const ProjectHeader& sh = *s.header;
    dh.defaultHeaderLayout = sh.defaultHeaderLayout;
    dh.customProjectHeader = sh.customProjectHeader;
    dh.headerOption = sh.headerOption;
    dh.layout = sh.layout;
    dh.secondLayout = sh.secondLayout;
    // Both codes are cleared before the recount, so the lines are counted on the layout as the
    // destination will keep it.
    dh.layout.code1 = 0;
    dh.layout.code2 = 0;
    dh.layout.recountLines();
    dh.word432 = sh.word432;
    dh.flagMask = sh.flagMask;
    dh.flagValues = sh.flagValues;
    dh.margins = sh.margins;
    dh.defaultFormat = sh.defaultFormat;
    dh.locOptions = sh.locOptions;
    dh.settingsChanged = sh.settingsChanged;
    dh.locNumberSuffix = sh.locNumberSuffix;
    d.headerDirty = 1;
  }

  DivisionTable& st = *s.divisions;
  // Visits sections by division, then by section, both from 1, which also fixes the order of the
  // copies. The callback cannot stop the walk, so one that may fail has to ignore later calls
  // itself.
  auto forEachSource = [&](auto&& fn) {
    for (int dv = 1; dv <= st.count; ++dv)
      for (int sec = 1; sec <= st.record(dv).count; ++sec) fn(SectionHandle::make(source, dv, sec), dv, sec);
  };
  // A position packs a zero-based division in bits 6 to 11 and a zero-based section in the low six
  // bits. Position 130 is division 3, marks index 2, so section 3. Nothing is range-checked here:
  // call holds first.
  auto markOf = [&](std::uint16_t position) -> int& {
    return st.side(((position >> 6) & 63) + 1).marks[position & 63];
  };
  auto holds = [&](std::uint16_t position) {
    const int dv = ((position >> 6) & 63) + 1;
    return position != kUnassignedPosition && dv <= st.count && (position & 63) < st.record(dv).count;
  };

  // A branch whose first successor is marked and second not: the first goes in the later
  // pass. A mark already at 2 stays there, or the section would be copied in no pass.
  forEachSource([&](SectionHandle, int dv, int sec) {
    const DivisionSideTable& side = st.side(dv);
    if (side.linkTarget[sec - 1] == kUnassignedPosition) return;
    const std::uint16_t first = side.firstSuccessor[sec - 1];
    const std::uint16_t second = side.secondSuccessor[sec - 1];
    if (!holds(first)) return;
    // A second successor that is missing counts as unmarked. With marks 1 and 0 the first becomes
    // 2 and waits for the second pass; with 1 and 1 both stay in the first.
    if (markOf(first) == 1 && (!holds(second) || markOf(second) == 0)) markOf(first) = 2;
  });

  // One level is shared by the whole batch. The header counter takes it over only after both
  // passes succeed; the cast makes 65535 wrap to 0.
  const std::uint16_t copyLevel = static_cast<std::uint16_t>(d.header->copyCounter + 1);
  clearSectionLinkWords(source);

  int marked = 0;
  // Counts nonzero marks of whatever value, so the list has room for the copies of both passes.
  forEachSource([&](SectionHandle, int dv, int sec) {
    if (st.side(dv).marks[sec - 1] != 0) ++marked;
  });
  SectionSortList list(pageLayout ? 0 : static_cast<std::size_t>(marked));

  for (int pass = 1; pass <= 2; ++pass) {
    int rc = 0;
    forEachSource([&](SectionHandle h, int dv, int sec) {
      // After a failure the remaining calls do nothing. Copies made before it stay in the
      // destination, and outCount tells how many there are.
      if (rc != 0 || st.side(dv).marks[sec - 1] != pass) return;
      SectionHandle copy;
      rc = copySectionInto(dest, h, flags, copyLevel, copy);
      if (rc != 0) return;
      if (!pageLayout) list.set(outCount, copy);
      ++outCount;
      // Records where the copy went, under the source section's own index. The linking walk below
      // uses this as its map from source to copy.
      st.side(dv).linkPosition[sec - 1] = copy.position();
    });
    if (rc != 0) {
      list.release();
      return rc;
    }
  }
  d.header->copyCounter = copyLevel;
  d.headerDirty = 1;

  // Each copy links to the copy of its nearest marked ancestor.
  forEachSource([&](SectionHandle h, int dv, int sec) {
    if (st.side(dv).marks[sec - 1] == 0) return;
    const std::uint16_t copyPos = st.side(dv).linkPosition[sec - 1];
    SectionHandle at = h;
    // The step limit ends a walk caught in a ring of links that does not pass through the starting
    // section; a return to the start itself is caught by the position test.
    for (int steps = 0; steps < kMaxDivisions * kSectionsPerDivision; ++steps) {
      std::uint16_t next = 0;
      if (followSectionLink(at, false, &next, false) == 0 || !holds(next) || next == h.position()) return;
      at = SectionHandle::make(source, ((next >> 6) & 63) + 1, (next & 63) + 1);
      if (markOf(next) != 0) {
        const std::uint16_t ancestorCopy = st.side(at.division()).linkPosition[at.section() - 1];
        SectionHandle c = SectionHandle::make(dest, ((copyPos >> 6) & 63) + 1, (copyPos & 63) + 1);
        if (SectionEntry* e = getSectionRecord(c)) {
          // The top bit is set on top of the position, so position 130 is stored as 32898. A copy
          // without a marked ancestor keeps the zero from copySectionInto.
          e->linkWord = static_cast<std::uint16_t>(ancestorCopy | 0x8000);
          markSectionChanged(c);
        }
        return;
      }
    }
  });

  int result = 0;
  if (d.autoSave && !pageLayout) {
    list.sortFirst(static_cast<std::size_t>(outCount));
    result = commitSections(list, true);
  }
  // Links are rebuilt even if the commit failed; its code is returned afterwards.
  rebuildSectionLinks(dest);
  list.release();
  return result;
}

// Reads the source record, adds a new section from it, then overwrites the new entry with values
// kept from the source entry. outHandle is none until the section has been added, but stays set
// after that.
int ZEQPIO::copySectionInto(int dest, SectionHandle source, int flags, std::uint16_t copyLevel,
                            SectionHandle& outHandle) {
  outHandle = SectionHandle::none();
  if (int rc = checkSlot(dest); rc != 0) return rc;
  if (checkSlot(source.slot()) != 0) return rc::kBadSlot;
  SectionEntry* src = getSectionRecord(source);
  if (!src) return rc::kBadSlot;
  // A section whose text is checked out is refused, since the stored record is what gets copied.
  if (sideTable(source).text[source.section() - 1]) return rc::kTextOut;

  const SectionDescription description = src->desc;
  std::string name, text;
  CharFormat format{};
  // Offset zero means there is no stored record; the section is then added with empty name and
  // text and a zeroed format.
  if (const std::uint64_t at = recordFileOffset(source); at != 0) {
    if (int rc = readSectionRecord(source.slot(), at, nullptr, &name, &text, &format); rc != 0) return rc;
  }
  // The source entry may move if the destination is the same project: copy what is kept.
  const DateStamp edit = src->edit;
  const CharFormat sourceFormat = src->format;
  const HeaderLayout layout = src->layout;
  const std::array<std::uint8_t, 2> copied450 = src->copied450;
  SectionHandle h;
  if (int rc = addSectionWithText(dest, description, text, h, &name, &format); rc != 0) return rc;
  outHandle = h;
  SectionEntry& e = *getSectionRecord(h);
  e.edit = edit;
  e.format = sourceFormat;
  e.layout = layout;
  // A link from the source project would point at the wrong section here, so the caller sets it
  // once the copies are placed.
  e.linkWord = 0;
  e.copied450 = copied450;
  markSectionChanged(h);

  const ProjectHeader& dh = *slot(dest).header;
  // With bit 1, marks the copy when its header layout differs from what the destination would
  // supply: the custom header if there is one, otherwise the standard layout of the same kind.
  if ((flags & 1) && !(flags & 4)) {
    bool differs = false;
    if (dh.customProjectHeader) {
      differs = !(layout == dh.layout);
    } else {
      const int projectKind = dh.defaultHeaderLayout >= 2 ? 2 : 1;
      // A section of the other kind is not marked. With defaultHeaderLayout 3 the project kind is
      // 2, so a kind 1 layout leaves differs false.
      if (projectKind == layout.kind()) {
        HeaderLayout standard;
        if (projectKind == 2) standard.selectLayout(2);
        differs = !(layout == standard);
      }
    }
    if (differs && !testSectionOptionBits(h, 0x04)) {
      traceCall(2, "setAuxFlagVal");
      setSectionOptionBits(h, 0x04, true);
    }
  }
  // With bit 2, a setting that differs from the destination's default is marked as the section's
  // own. Widths are compared by effective value, so different stored widths with the same effect
  // do not count.
  if ((flags & 2) && !(flags & 4)) {
    const CharFormat& pf = dh.defaultFormat;
    if ((sourceFormat.flags & charflag::kJustify) != (pf.flags & charflag::kJustify)) {
      traceCall(2, "setFlagVal");
      setSectionEntryFlag(h, charflag::kOwnJustify, true);
    }
    if (sourceFormat.effectiveWidth() != pf.effectiveWidth()) setSectionEntryFlag(h, charflag::kOwnWidth, true);
    if (!(sourceFormat.face == pf.face)) setSectionEntryFlag(h, charflag::kOwnFace, true);
    if (sourceFormat.size != pf.size) setSectionEntryFlag(h, charflag::kOwnSize, true);
    if (!(sourceFormat.para == pf.para)) setSectionEntryFlag(h, charflag::kOwnTabs, true);
  }
  getSectionRecord(h)->copyLevel = copyLevel;
  return 0;
}

// ---- Default format ----

int ZEQPIO::applyDefaultFormat(int n, std::uint8_t settings) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  // Keeps bits 0x04 to 0x40, so 0xFF becomes 0x7C. They are added to the project flags; bits
  // already set there are not cleared.
  const std::uint8_t wanted = settings & 0x7C;
  CharFormat& pf = s.header->defaultFormat;
  pf.flags = static_cast<std::uint8_t>(pf.flags | wanted);
  s.headerDirty = 1;

  DivisionTable& t = *s.divisions;
  for (int dv = 1; dv <= t.count; ++dv) {
    for (int sec = 1; sec <= t.record(dv).count; ++sec) {
      const SectionHandle h = SectionHandle::make(n, dv, sec);
      SectionEntry& e = t.record(dv).entries[sec - 1];
      // Sections with an edit stamp and structured sections keep their format untouched.
      if (e.edit.isSet() || e.desc.type == texttype::kStructured) continue;
      // The flags are captured before kSet is added, and the tests below use this snapshot. With
      // wanted 0x14 and f 0x10, justification is pushed but the section's own face stays.
      const std::uint8_t f = e.format.flags;
      if (!(f & charflag::kSet)) {
        e.format.flags = static_cast<std::uint8_t>(f | charflag::kSet);
        markSectionChanged(h);
      }
      // Each setting bit is also the section's own-setting bit for it.
      auto requested = [&](std::uint8_t bit) { return (wanted & bit) && !(f & bit); };
      if (requested(0x04)) setSectionEntryFlag(h, charflag::kJustify, (pf.flags & charflag::kJustify) != 0);
      // Comparing first avoids flagging a section that already matches. The effective width is
      // what gets stored, not the project's raw width field.
      if (requested(0x08) && e.format.effectiveWidth() != pf.effectiveWidth()) {
        e.format.width = pf.effectiveWidth();
        markSectionChanged(h);
      }
      if (requested(0x10) && e.format.face.view() != pf.face.view()) {
        traceCall(2, "setDefFont");
        e.format.face.assign(pf.face.view(), 31);
        markSectionChanged(h);
      }
      if (requested(0x20) && e.format.size != pf.size) {
        traceCall(2, "setDefFontSize");
        e.format.size = pf.size;
        markSectionChanged(h);
      }
      if (requested(0x40)) setSectionParaFormat(h, pf.para);
    }
  }
  return 0;
}

// ---- Statistics parse ----

int ZEQPIO::refreshSectionFormat(SectionHandle h, int styleFlag) {
  // Rereads a stored section for the side effects of the read. Checked-out text gives kTextOut and
  // a section without a record kNoRecord, both before anything is read.
  if (checkSlot(h.slot()) != 0) return rc::kBadSlot;
  SectionEntry* e = getSectionRecord(h);
  if (!e) return rc::kBadSlot;
  if (sideTable(h).text[h.section() - 1]) return rc::kTextOut;
  const std::uint64_t at = recordFileOffset(h);
  if (at == 0) return rc::kNoRecord;
  const bool structured = e->desc.type == texttype::kStructured;
  CharFormat format;
  effectiveSectionFormat(format, h.slot(), h);
  // For structured sections the argument replaces the stored text switch, and only the value 1
  // turns it on. The change is made in the local format, so the section entry keeps its own flags.
  if (structured)
    format.flags = static_cast<std::uint8_t>((format.flags & ~charflag::kTextSwitch) | (styleFlag == 1 ? 1 : 0));
  // A structured read runs the parser, whose header, statistics and summaries then
  // describe this section; the laid-out text itself is not needed.
  std::string discarded;
  return readSectionText(h.slot(), at, nullptr, nullptr, discarded, &format, structured ? 1 : 3, nullptr, 0);
}

// ---- File base names and export files ----

std::string ZEQPIO::sectionFileBaseName(SectionHandle h) {
  // Takes up to five characters, stopping at a NUL, then the sixth and the numeric suffixes.
  // "12345" with "A" and suffixes 2 and 7 gives "12345A_2_7". An unknown section gives an empty
  // name.
  const SectionEntry* e = getSectionRecord(h);
  if (!e) return {};
  const SectionDescription& d = e->desc;
  std::string out;
  for (int i = 0; i < 5 && d.number[i] != 0; ++i) out.push_back(d.number[i]);
  // Without a sixth character the suffixes are left out, even if they are set.
  if (d.number[5] == 0) return out;
  out.push_back(d.number[5]);
  if (d.hasFirstSuffix()) {
    out.append("_").append(std::to_string(d.firstSuffix()));
    if (d.hasSecondSuffix()) out.append("_").append(std::to_string(d.secondSuffix()));
  }
  return out;
}

// On entry name is an optional base name without extension; once the path has been built it holds
// the full path, even if the removal then fails.
int ZEQPIO::removeSectionExportFile(SectionHandle h, std::string& name, const std::string& folder, int french,
                                    int fileKind) {
  if (checkSlot(h.slot()) != 0) return rc::kBadSlot;
  SectionEntry* e = getSectionRecord(h);
  if (!e) return rc::kBadSlot;
  const bool externalFile = e->desc.type == texttype::kExternalFile;
  std::string subFolder;
  std::string fileName;
  if (externalFile && e->desc.hasExternalFile()) {
    // The stored source path is read straight from the record: a check-out of the
    // section, if any, is left alone.
    const std::uint64_t at = recordFileOffset(h);
    if (at == 0) return rc::kNoRecord;
    std::string stored;
    if (int rc = readSectionRecord(h.slot(), at, nullptr, &stored, nullptr, nullptr); rc != 0) return rc;
    const StoredPath p = splitStoredPath(stored);
    // A given name replaces the stem but the stored extension stays: "part.doc" with name "x"
    // becomes "x.doc".
    fileName = (name.empty() ? p.stem : name) + p.extension;
    if (!p.folder.empty() && e->desc.keepsExportFolder()) subFolder = p.folder;
  } else {
    if (!name.empty()) {
      fileName = name;
    } else if (fileKind == 4) {
      fileName = sectionFileBaseName(h);
    } else {
      // An external section takes its language from the argument, others from their own text
      // switch. Base name "12345A" becomes "FD12345A" or "ES12345A".
      const bool isFrench = externalFile ? french == 1 : (e->format.flags & charflag::kTextSwitch) != 0;
      fileName = (isFrench ? "FD" : "ES") + sectionFileBaseName(h);
    }
    // The file kind affects the extension of external sections only; kinds other than 2, 3 and 4
    // fall back to ".mas".
    if (!externalFile)
      fileName += ".mas";
    else if (fileKind == 2)
      fileName += ".rtf";
    else if (fileKind == 3)
      fileName += ".wpd";
    else if (fileKind == 4)
      fileName += ".sgm";
    else
      fileName += ".mas";
  }

  std::string parent;
  // Either refusal code becomes kNoExportFile. fileName is a separate string, so overwriting name
  // here does not disturb it.
  if (confineExportPath(folder, subFolder, fileName, name, &parent) != 0) return rc::kNoExportFile;
  files::Folder dir;
  // The folder is opened by its resolved path, refusing links; the entry is then examined and
  // removed by name through that opened folder.
  if (files::Folder::open(parent, dir, files::Links::Refuse) != 0) return rc::kNoExportFile;
  // A link is removed itself, never what it points at; a folder or a device is left alone.
  const files::EntryKind kind = dir.entryKind(fileName);
  if (kind != files::EntryKind::RegularFile && kind != files::EntryKind::Link) return rc::kNoExportFile;
  // A failed removal is reported as kFileInUse whatever its cause.
  return dir.removeEntry(fileName) == 0 ? 0 : rc::kFileInUse;
}

}  // namespace zeq
