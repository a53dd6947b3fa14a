// Exporting sections to files: one section as a native section file or an RTF document,
// and a run over a project's marked sections with unique names.
//
// Paths come partly from the project file (a stored source path, a section number), so
// the folder the user chose is the only place we write: stored folders become relative
// sub-folders of it, folders are created only below it, no link is followed below it, and
// the file itself is created exclusively (never opened through a link planted there).

#include "store/section_export.hpp"
#include "platform/codepage/codepage.hpp"

#include <algorithm>
#include <ctime>

#include "model/sgml_parser.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/folder.hpp"
#include "store/app_context.hpp"
#include "store/escaped_bytes.hpp"
#include "store/hdr_utils.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"

namespace zeq {

namespace {

constexpr const char* kOperation = "ZEQPIO::exportSectionToFile";
constexpr std::size_t kUsedNamesBlock = 50;
// The parser's output opens with its own format record line as line-pair text.
constexpr std::size_t kParserFormatLine = 48;
// Where a format line keeps its language mark.
constexpr std::size_t kLanguageMark = 45;
// The most bytes of a written document that are kept for the next one.
constexpr std::size_t kKeptDocumentBytes = std::size_t{8} << 20;

// A caller's name wish without folder and extension.
std::string wishStem(std::string_view name) { return splitStoredPath(name).stem; }

// Names we make from entry fields keep to a small, harmless alphabet.
bool isSafeGeneratedName(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

// The sub-folder levels of a stored folder as the containment check reads them: drive
// dropped, empty and "." parts skipped. ("..", NUL and the rest are refused there.)
std::vector<std::string> subFolderLevels(std::string_view sub) {
  if (sub.size() >= 2 && sub[1] == ':') sub.remove_prefix(2);
  std::vector<std::string> levels;
  while (!sub.empty()) {
    const std::size_t cut = sub.find_first_of("\\/");
    const std::string_view part = sub.substr(0, cut);
    sub = cut == std::string_view::npos ? std::string_view() : sub.substr(cut + 1);
    if (!part.empty() && part != ".") levels.emplace_back(part);
  }
  return levels;
}

// Writes a new file `name` in the open folder: created exclusively and never through a
// link. -42 when anything is in its place by now, -49 / -48 when it cannot be created,
// -55 on a write error.
int writeNewFile(const files::Folder& folder, const std::string& name, std::string_view bytes) {
  std::unique_ptr<files::File> file;
  if (const int rc = folder.createFile(name, file); rc != 0) return rc;
  int result = file->write(0, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (file->close() != 0 && result == 0) result = rc::kWriteFailed;
  return result;
}

// The structured part laid out as line-pair text, without the parser's own format
// record line (kept only when `keepParserLine`: the text had no format line of its own).
int convertStructured(std::string_view structured, bool french, int privacySelection, bool keepParserLine,
                      std::string& out) {
  out.clear();
  SGMLParser& parser = appContext().sgmlParser();
  parser.OpenBuffer(structured);
  ParseSelection selection;
  selection.selection() = privacySelection >= 1 && privacySelection <= 3 ? privacySelection : 0;
  std::string converted;
  std::size_t length = 0;
  const int rc = parser.ParseAndCopyText(french ? 1 : 0, 0, 0, &converted, &length, structured.size(), selection);
  if (rc < 0) return rc;
  converted.resize(std::min(length, converted.size()));
  if (keepParserLine)
    out = std::move(converted);
  else if (converted.size() > kParserFormatLine)
    out.assign(converted, kParserFormatLine);
  return 0;
}

// The text's leading format line with its language mark set ("!" French, blank English).
void setLanguageMark(std::string& text, bool french) {
  FormatLine line;
  const std::size_t length = line.parse(text);
  if (length == 0) return;
  line.pos[kLanguageMark] = static_cast<std::uint8_t>(french ? '!' : ' ');
  text.replace(0, length, line.toText());
}

bool knownTargetKind(std::int32_t kind) { return kind >= exportkind::kNative && kind <= exportkind::kNativeGenerated; }

int refuseTargetKind(UserNotices& notices, const char* operation, std::int32_t kind) {
  notices.warning(
      "target kind " + std::to_string(kind) +
          " is none of 1 (native), 2 (Word), 3 (native, name kept) and 4 (native, generated name); " "nothing is written, rc=" +
          std::to_string(kUnknownTargetKind),
      operation, NoticeIcon::Warning);
  return kUnknownTargetKind;
}

int refuseWithoutRtfWriter(UserNotices& notices, const char* operation) {
  notices.warning("this program writes no RTF documents; nothing is written, rc=" + std::to_string(kUnknownTargetKind),
                  operation, NoticeIcon::Warning);
  return kUnknownTargetKind;
}

// The bytes of a written document. A run writes one after another: the buffer of the last
// one is kept for the next (unless it grew large), so that it is not given back and taken
// again for every section. Empty on construction.
class DocumentBuffer {
 public:
  DocumentBuffer() : bytes_(kept()) { bytes_.clear(); }
  ~DocumentBuffer() {
    if (bytes_.capacity() > kKeptDocumentBytes) std::string().swap(bytes_);
  }
  DocumentBuffer(const DocumentBuffer&) = delete;
  DocumentBuffer& operator=(const DocumentBuffer&) = delete;
  std::string& bytes() { return bytes_; }

 private:
  static std::string& kept() {
    thread_local std::string buffer;
    return buffer;
  }
  std::string& bytes_;
};

// Releases the section's loaded text when the export leaves, whichever way.
class LoadedText {
 public:
  LoadedText(ZEQPIO& store, SectionHandle h) : store_(store), h_(h) {}
  ~LoadedText() { store_.releaseSectionText(h_); }
  LoadedText(const LoadedText&) = delete;
  LoadedText& operator=(const LoadedText&) = delete;

 private:
  ZEQPIO& store_;
  SectionHandle h_;
};

}  // namespace

int ZEQPIO::exportSectionToFile(SectionHandle h, std::string& name, const std::string& folder,
                                SectionExportOptions* options, bool uniqueNames, std::vector<std::string>* usedNames) {
  if (h.isNone() || checkSlot(h.slot()) != 0) return rc::kBadSlot;
  const SectionEntry* e = getSectionRecord(h);
  if (!e) return rc::kBadSlot;
  const bool external = e->desc.type == texttype::kExternalFile;
  const bool structured = e->desc.type == texttype::kStructured;
  const bool keepFolder = external && e->desc.keepsExportFolder();
  const bool mustHave = e->desc.mustHave != 0;
  const std::int32_t kind = options ? options->targetKind : 0;
  // Any other kind used to fall through to Word output unasked.
  if (options && !knownTargetKind(kind)) return refuseTargetKind(*services_.notices, kOperation, kind);
  const bool word = options && !external && kind != exportkind::kNative && kind != exportkind::kNativeKeepName &&
                    kind != exportkind::kNativeGenerated;
  if (word && !services_.rtfWriter) return refuseWithoutRtfWriter(*services_.notices, kOperation);
  const bool keepName = options && !external && kind == exportkind::kNativeKeepName;
  const std::string wish = keepName || external ? wishStem(name) : std::string();

  if (int rc = loadSectionText(h, 0, 0, 0, 0, nullptr, 0); rc != 0) return rc;
  LoadedText release(*this, h);
  const SectionTextOut& loaded = sideTable(h).text[h.section() - 1];

  // The name, and what it was made from (for a message).
  bool french = false;
  if (structured)
    french = options ? options->french != 0 : slot(h.slot()).header->language != 0;
  else
    french = (e->format.flags & charflag::kTextSwitch) != 0;
  std::string fileName, subFolder, source;
  bool refused = false;
  if (external) {
    source = loaded.name();
    const StoredPath p = splitStoredPath(source);
    fileName = (wish.empty() ? p.stem : wish) + p.extension;
    if (keepFolder && !p.folder.empty()) subFolder = p.folder;
  } else if (keepName && !wish.empty()) {
    source = name;
    fileName = wish;
  } else {
    source = sectionFileBaseName(h);
    refused = !isSafeGeneratedName(source);
    fileName = (french ? "FD" : "ES") + source;
  }

  // Unique within the run; the name stays in the list only when its file was attempted.
  std::string listed;
  if (uniqueNames && usedNames && !refused) {
    const auto used = [&](const std::string& n) {
      return std::find(usedNames->begin(), usedNames->end(), n) != usedNames->end();
    };
    // The counter goes before the extension, so "doc.txt" repeats as "doc_1.txt".
    const std::size_t dot = fileName.rfind('.');
    const std::size_t cut = dot == std::string::npos || dot == 0 ? fileName.size() : dot;
    std::string candidate = fileName;
    for (int i = 1; used(candidate); ++i)
      candidate = fileName.substr(0, cut) + "_" + std::to_string(i) + fileName.substr(cut);
    fileName = std::move(candidate);
    if (usedNames->size() == usedNames->capacity()) usedNames->reserve(usedNames->size() + kUsedNamesBlock);
    usedNames->push_back(fileName);
    listed = fileName;
  }
  bool attempted = false;
  const auto fail = [&](int code) {
    if (!listed.empty() && !attempted) {
      auto it = std::find(usedNames->begin(), usedNames->end(), listed);
      if (it != usedNames->end()) usedNames->erase(it);
    }
    return code;
  };
  if (!external) fileName += word ? ".rtf" : ".mas";

  std::string path;
  int confined = refused ? kExportPathRefused : confineExportPath(folder, subFolder, fileName, path);
  if (refused) path = folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + fileName;
  const auto refuse = [&]() {
    services_.notices->warning("Section " + codepage::cp437ToUtf8(formatSectionNumber(h)) + ": the export path \"" +
                                   escapeBytes(source) + "\" is refused; files are written only inside " +
                                   codepage::hostToUtf8(folder) + " (" + std::to_string(kExportPathRefused) + ")",
                               kOperation, NoticeIcon::Warning);
    name = path;
    return fail(kExportPathRefused);
  };
  if (confined == rc::kOpenFailed || confined == kExportPathRefused) return refuse();

  files::Folder base;
  if (const int rc = files::Folder::open(folder, base); rc != 0) return fail(rc);
  const std::vector<std::string> levels = subFolderLevels(subFolder);
  files::Folder target;
  int opened = base.openLevels(levels, false, target);
  if (opened == rc::kOpenFailed) return refuse();
  // A missing stored folder is made only for an external-file section that keeps it;
  // otherwise the write would fail for want of its folder.
  const bool makeFolder = opened == rc::kNoFolder;
  if (makeFolder && !keepFolder) return fail(rc::kNoFolder);

  if (!makeFolder) {
    const files::EntryKind there = target.entryKind(fileName);
    // A folder in the way cannot be replaced; anything else (a link too) counts as the
    // existing file.
    if (there == files::EntryKind::Folder) return fail(rc::kOpenFailed);
    if (there != files::EntryKind::None) {
      name = path;
      return fail(rc::kAlreadyExists);
    }
  }

  // The text: the stored format line first. A structured section is laid out as line-
  // pair text (all of the text after the format line is its structured part).
  std::string_view text = loaded.text();
  std::string laidOut;
  if (structured) {
    FormatLine line;
    const std::size_t skip = line.parse(text);
    const std::string_view after = text.substr(skip);
    HDRUtils hdr;
    hdr.headerLanguage = french ? 1 : 0;
    hdr.layoutNumber = 1;
    hdr.resetHeaderGrid();
    std::int32_t format = formatkind::kOther;
    if (hdr.checkBuffer(after, format) == 1) {
      std::string converted;
      if (int rc = convertStructured(after, french, options ? options->privacySelection : 0, skip == 0, converted);
          rc != 0)
        return fail(rc);
      laidOut.reserve(skip + converted.size());
      laidOut.assign(text.substr(0, skip));
      laidOut += converted;
      if (!word && !mustHave) setLanguageMark(laidOut, french);
      text = laidOut;
    }
  }

  std::string_view bytes = text;
  DocumentBuffer document;
  if (word) {
    // The header is set in the section's face and size as the project gives them.
    CharFormat format;
    effectiveSectionFormat(format, h.slot(), h);
    SectionExportOptions wordOptions = *options;
    wordOptions.characterFormat = &format;
    if (int rc = services_.rtfWriter->write(text, french, wordOptions, document.bytes()); rc != 0) return fail(rc);
    bytes = document.bytes();
  }

  if (makeFolder) {
    if (int rc = base.openLevels(levels, true, target); rc != 0) return refuse();
    // The new levels must still resolve inside the chosen folder.
    if (confineExportPath(folder, subFolder, fileName, path) != 0) return refuse();
  }
  attempted = true;
  const int written = writeNewFile(target, fileName, bytes);
  if (written == rc::kAlreadyExists) attempted = false;  // something appeared there meanwhile
  name = path;
  if (written != 0) return fail(written);
  return 0;
}

int ZEQPIO::exportSections(SectionExportRun& run) {
  run.sectionsWritten = 0;
  run.externalsRemoved = 0;
  run.written.clear();
  run.failedPath.clear();
  if (checkSlot(run.slot) != 0) return rc::kBadSlot;
  if (!knownTargetKind(run.options.targetKind))
    return refuseTargetKind(*services_.notices, "ZEQPIO::exportSections", run.options.targetKind);
  if (run.options.targetKind == exportkind::kWord && !services_.rtfWriter)
    return refuseWithoutRtfWriter(*services_.notices, "ZEQPIO::exportSections");
  std::vector<std::string> used;
  used.reserve(kUsedNamesBlock);
  const int projectFrench = slot(run.slot).header->language != 0 ? 1 : 0;
  // An existing file without overwrite skips its section; the run goes on and reports
  // -42 at its end, so that the caller can ask and run again with overwrite.
  int result = 0;
  DivisionTable& table = *slot(run.slot).divisions;
  for (int d = 1; d <= table.count; ++d) {
    for (int s = 1; s <= table.record(d).count; ++s) {
      if (table.side(d).marks[s - 1] <= 0) continue;
      const SectionHandle h = SectionHandle::make(run.slot, d, s);
      SectionEntry& e = *getSectionRecord(h);
      const bool external = e.desc.type == texttype::kExternalFile;
      std::string name;
      if (external && e.desc.hasMark(markbit::kOptionB)) {
        const int rc = removeSectionExportFile(h, name, run.folder, projectFrench, run.options.targetKind);
        if (rc == rc::kNoExportFile) continue;
        if (rc != 0) {
          run.failedPath = name;
          return rc;
        }
        ++run.externalsRemoved;
        continue;
      }
      run.options.headerLayout = &e.layout;
      SectionExportOptions* options = run.options.targetKind == exportkind::kWord ? &run.options : nullptr;
      int rc = exportSectionToFile(h, name, run.folder, options, true, &used);
      if (rc == rc::kAlreadyExists && run.overwrite) {
        files::removeFile(name);
        name.clear();
        rc = exportSectionToFile(h, name, run.folder, options, true, &used);
      }
      if (rc == rc::kAlreadyExists) {
        if (result == 0) {
          result = rc;
          run.failedPath = name;
        }
        continue;
      }
      if (rc != 0) {
        run.failedPath = name;
        return rc;
      }
      ++run.sectionsWritten;
      run.written.push_back(name);
      std::time_t when = 0;
      if (external && e.desc.source.isSet() && e.desc.source.toLocalTime(when)) files::setFileTimes(name, when);
    }
  }
  return result;
}

}  // namespace zeq
