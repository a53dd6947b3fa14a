#include "store/old_project_import.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "platform/codepage/codepage.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"

namespace zeq {

namespace {

constexpr int kFileNotFound = 165;  // message: the section file was not found
constexpr int kFileNotAdded = 166;  // message: the section file is empty or could not be added
constexpr std::size_t kMaxBaseName = 47;
constexpr std::size_t kMaxProjectTitle = 80;

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A file name from the ".prj" names one file in one folder: no separator of either
// system, no drive, no NUL, not "." or "..".
bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// The name without its folder and without its extension.
std::string baseNameOf(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
  return std::string(name);
}

enum class FileCheck { Ok, Refused, Empty, Unreadable };

// The ".prj" or ".res": an old project file of a sane size; a larger one is refused before
// it is read, with a warning that names both sizes.
int readOldProjectFile(const std::string& path, std::string& out, UserNotices& notices) {
  std::string why;
  const int rc = files::readWholeFile(path, out, files::kOldProjectInput, &why);
  if (!why.empty())
    notices.warning(codepage::hostToUtf8(why) + ", rc=" + std::to_string(rc), "ZEQPIO::importOldProject",
                    NoticeIcon::Warning);
  return rc;
}

// Only a regular file is read: a link, FIFO or device is refused before anything waits
// on it.
FileCheck checkSectionFile(const std::string& path) {
  std::unique_ptr<files::File> file;
  std::uint64_t size = 0;
  if (files::PosixFile::openExisting(path, files::Access::ReadOnly, file, files::Links::Refuse, &size) != 0)
    return errno == ELOOP || errno == EISDIR || errno == EINVAL ? FileCheck::Refused : FileCheck::Unreadable;
  return size == 0 ? FileCheck::Empty : FileCheck::Ok;
}

// The section's file: the stored folder (DOS form, mapped under the ".prj"'s folder),
// then the ".prj"'s folder itself, each looked up exactly first and then without regard
// to case. Names are code page 437 in the ".prj" and UTF-8 on this system.
std::optional<std::string> findSectionFile(const oldproject::PrjEntry& e, const std::string& prjFolder) {
  const std::string name = codepage::cp437ToUtf8(e.fileName);
  if (!e.folder.empty()) {
    const files::MappedPath folder = files::mapStoredPath(codepage::cp437ToUtf8(e.folder), prjFolder);
    if (folder.rc == 0) {
      const files::MappedPath file = files::mapStoredPath(name, folder.path);
      if (file.rc == 0) return file.path;
    }
  }
  const files::MappedPath file = files::mapStoredPath(name, prjFolder);
  if (file.rc == 0) return file.path;
  return std::nullopt;
}

OldImportReport::Entry reportEntry(std::size_t position, const oldproject::PrjEntry& e) {
  return {position, e.number, e.fileName, e.title};
}

}  // namespace

namespace oldproject {

std::string resPathFor(const std::string& prjPath) {
  const std::string folder = files::folderOf(prjPath);
  const std::string wanted = baseNameOf(files::fileNameOf(prjPath)) + ".res";
  // Exactly when it is there, else the first name in byte order equal to it without
  // regard to case, so the choice does not hang on the folder's listing order.
  const std::optional<std::string> found = files::findEntryIgnoringCase(folder, wanted);
  return joinPath(folder, found ? *found : wanted);
}

std::string projectTitleFor(const std::string& prjPath) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(prjPath, ec);
  std::string path = ec ? prjPath : full.lexically_normal().string();
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot != std::string::npos && dot > nameStart) path.erase(dot);
  std::string title = codepage::utf8ToCp437(path);
  if (title.size() > kMaxProjectTitle) title.erase(0, title.size() - kMaxProjectTitle);
  return title;
}

}  // namespace oldproject

void ProjectSlot::releaseAll(ZEQPIO& store, int n, bool deleteScratch) {
  if (n < 1 || n > ZEQPIO::kSlots) return;
  ProjectSlot& s = store.slot(n);
  const std::string path = s.path;
  // As at a close without saving: a scratch file goes with the project unless a commit
  // made it the user's file outside the private temporary folder.
  bool remove = deleteScratch && s.scratch && !path.empty();
  if (remove && s.committedEnd != 0) {
    std::string temp;
    remove = files::privateTempFolder(temp) == 0 && files::sameFile(files::folderOf(path), temp);
  }
  store.freeSlot(n);
  if (remove) files::removeFile(path);
}

bool ZEQPIO::splitResChunks(const std::uint8_t* buffer, std::size_t length, std::vector<oldproject::ResChunk>& table) {
  if (!buffer) length = 0;
  return oldproject::splitResChunks(std::span<const std::uint8_t>(buffer, length), table);
}

int ZEQPIO::readResPageFormat(const std::string& resPath, HeaderLayout* layout) {
  std::string data;
  if (int rc = readOldProjectFile(resPath, data, *services_.notices); rc != 0) return rc;
  return oldproject::readResPageFormat(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), layout);
}

int ZEQPIO::setProjectHeaderLayout(int n, const HeaderLayout& layout, int flag) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  ProjectSlot& s = slot(n);
  ProjectHeader& h = *s.header;
  if (h.customProjectHeader != 0 && h.layout == layout) return 0;
  HeaderLayout copy = layout;
  // The record carries the geometry of its own kind; the other kind's code stays the
  // project's.
  if (copy.layout < 2)
    copy.code2 = h.layout.code2;
  else
    copy.code1 = h.layout.code1;
  h.layout = copy;
  h.customProjectHeader = static_cast<std::uint8_t>(flag);
  s.headerDirty = 1;
  return 0;
}

int ZEQPIO::importPrjEntries(int n, const std::string& prjFolder, const std::uint8_t* buffer, std::size_t length,
                             const HeaderLayout& layout, OldImportReport* report) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  OldImportReport local;
  OldImportReport& out = report ? *report : local;
  slot(n).headerDirty = 1;

  oldproject::PrjEntries list;
  if (!buffer) length = 0;
  oldproject::decodePrjEntries(std::span<const std::uint8_t>(buffer, length), list);
  out.ignoredTail = list.tailLength;

  static const ANSI_OEM_Cnvrt convert;
  bool errorMark = false;
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const oldproject::PrjEntry& e = list.entries[i];
    SectionDescription d{};

    if (e.numberInRange()) {
      char number[8];
      std::snprintf(number, sizeof number, "%5.5d", static_cast<int>(e.number));
      section_number::setShortNumber(d, number);
    } else {
      errorMark = true;
      out.badNumbers.push_back(reportEntry(i + 1, e));
    }

    std::string title = e.title;
    for (char& c : title) c = convert.toAnsi(c);
    d.setTitle(title);
    if (e.titleCut()) {
      errorMark = true;
      out.cutTitles.push_back(reportEntry(i + 1, e));
    }

    const std::string base = baseNameOf(e.fileName);
    std::copy_n(base.begin(), std::min(base.size(), kMaxBaseName), d.rest.begin());
    d.type = texttype::kLinePair;
    d.state = 1;
    d.pageCount = e.reservedByte;
    oldproject::dosDateStamp(e.date, e.time, d.source);

    // The name as the old project stores it, code page 437; the message shows it as text.
    const std::vector<std::string> args{codepage::cp437ToUtf8(e.fileName)};
    std::optional<std::string> path;
    if (isPlainFileName(e.fileName)) path = findSectionFile(e, prjFolder);
    const FileCheck check = path ? checkSectionFile(*path) : FileCheck::Refused;
    if (check == FileCheck::Refused) {
      services_.notices->notice(kFileNotFound, args, NoticeIcon::Warning);
      out.skipped.push_back(e.fileName);
      continue;
    }
    int added = rc::kShortRead;
    SectionHandle h = SectionHandle::none();
    if (check == FileCheck::Ok) added = addSectionRecord(n, d, &*path, h, nullptr, nullptr);
    if (added != 0) {
      services_.notices->notice(kFileNotAdded, args, NoticeIcon::Warning);
      out.failed.push_back(e.fileName);
      // A failed block write frees the slot: nothing more can be added.
      if (checkSlot(n) != 0) return added;
      continue;
    }
    // Adding from a path stamps the file's own time; the ".prj" keeps the time the old
    // program recorded, which survives copying the files to another machine.
    SectionEntry& entry = *getSectionRecord(h);
    entry.desc.source = d.source;
    entry.layout = layout;
    markSectionChanged(h);
    ++out.imported;
  }
  return errorMark ? oldproject::kBadEntry : 0;
}

int ZEQPIO::importOldProject(int n, const std::string& prjPath, OldImportReport* report) {
  if (int rc = checkSlot(n); rc != 0) return rc;
  OldImportReport local;
  OldImportReport& out = report ? *report : local;
  out = OldImportReport{};
  // A partly imported project is not kept.
  auto fail = [&](int rc) {
    ProjectSlot::releaseAll(*this, n, true);
    return rc;
  };

  HeaderLayout layout;
  if (int rc = readResPageFormat(oldproject::resPathFor(prjPath), &layout); rc < 0) return fail(rc);

  std::string data;
  if (int rc = readOldProjectFile(prjPath, data, *services_.notices); rc != 0) return fail(rc);
  if (data.empty()) return fail(rc::kNoSuchFile);
  // Less than one whole entry lists no section: refused as an empty file is.
  if (data.size() < oldproject::kPrjEntrySize) return fail(rc::kShortRead);

  const int entries = importPrjEntries(n, files::folderOf(prjPath), reinterpret_cast<const std::uint8_t*>(data.data()),
                                       data.size(), layout, &out);
  // A cut title or a bad number costs only that entry's detail, not the project.
  if (entries < 0 && entries != oldproject::kBadEntry) return fail(entries);

  ProjectHeader& h = *slot(n).header;
  h.setTitle(oldproject::projectTitleFor(prjPath));
  h.language = 0;
  slot(n).headerDirty = 1;
  if (int rc = setProjectHeaderLayout(n, layout, 1); rc != 0) return fail(rc);
  return entries;
}

}  // namespace zeq
