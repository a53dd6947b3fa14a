// zeqtool project new|add|dump|text|checkout|checkin|save-as|export: the project file
// commands over the store, and the dispatch of the project commands that live in files
// of their own (import-old, xref, uppercase-titles, renumber).

#include "tools/zeqtool_project.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/files/whole_file.hpp"
#include "store/app_context.hpp"
#include "store/hdr_utils.hpp"
#include "store/master_file_description.hpp"
#include "store/project_store.hpp"
#include "store/run_pages.hpp"
#include "store/section_checkin.hpp"
#include "store/section_export.hpp"
#include "store/section_walk.hpp"
#include "text/section_writers.hpp"
#include "tools/section_editor/page_count.hpp"
#include "tools/zeqtool_common.hpp"
#include "tools/zeqtool_dump.hpp"
#include "tools/zeqtool_import.hpp"
#include "tools/zeqtool_rewrite.hpp"
#include "tools/zeqtool_xref.hpp"

namespace zeqtool {
namespace {

using zeq::SectionDescription;
using zeq::SectionEntry;
using zeq::SectionHandle;
using zeq::ZEQPIO;

constexpr int kExitPartial = 2;  // shown or copied, but divisions past damage were unread

struct Options {
  std::string command;  // new, add, dump, text, checkout, checkin, save-as
  std::string file;
  std::string newFile;  // save-as only
  std::optional<std::string> title;
  std::optional<std::string> lang;
  std::optional<std::string> number;
  std::optional<std::string> text;
  std::optional<std::string> out;     // checkout
  std::optional<std::string> from;    // checkin
  std::optional<std::string> format;  // export
  bool all = false;                   // export
  bool json = false;
};

int usageError(const std::string& why) { return printUsageError(why, kToolUsage); }

int help() {
  std::fputs(kToolUsage, stdout);
  return 0;
}

int fail(const char* command, const char* operation, int rc) {
  std::fprintf(stderr, "project %s: %s failed, rc=%d\n", command, operation, rc);
  return kExitFailure;
}

// Parses "CMD FILE [options]" (the arguments after "project"). Returns -1 when parsing
// succeeded, else the exit status to return at once.
int parseArguments(int argc, char** argv, Options& out) {
  out.command = argv[0];

  struct Allowed {
    std::string_view command;
    std::vector<std::string_view> options;
  };
  static const std::array<Allowed, 8> kAllowed{{
      {"new", {"--title", "--lang"}},
      {"add", {"--number", "--title", "--text"}},
      {"dump", {"--json"}},
      {"text", {"--number"}},
      {"checkout", {"--number", "--out"}},
      {"checkin", {"--number", "--from"}},
      {"save-as", {}},
      {"export", {"--format", "--all"}},
  }};
  const Allowed* allowed = nullptr;
  for (const auto& a : kAllowed)
    if (a.command == out.command) allowed = &a;
  if (!allowed) return usageError("unknown subcommand 'project " + out.command + "'");

  const std::size_t wantedFiles = out.command == "save-as" || out.command == "export" ? 2 : 1;
  std::size_t files = 0;
  for (OptionReader r(argc - 1, argv + 1); r.next();) {
    const std::string_view a = r.current();
    if (isHelpOption(a)) return help();
    if (!r.isOption()) {
      if (files == wantedFiles)
        return usageError(wantedFiles == 1          ? "more than one FILE given"
                          : out.command == "export" ? "more than FILE and DIR given"
                                                    : "more than FILE and NEWFILE given");
      (files == 0 ? out.file : out.newFile) = std::string(a);
      ++files;
      continue;
    }
    if (std::find(allowed->options.begin(), allowed->options.end(), a) == allowed->options.end())
      return usageError(r.unknownOption("project " + out.command));
    bool taken = true;
    if (a == "--json")
      taken = r.takeFlag(out.json);
    else if (a == "--all")
      taken = r.takeFlag(out.all);
    else if (a == "--title")
      taken = r.takeValue(out.title);
    else if (a == "--lang")
      taken = r.takeValue(out.lang);
    else if (a == "--number")
      taken = r.takeValue(out.number);
    else if (a == "--text")
      taken = r.takeValue(out.text);
    else if (a == "--out")
      taken = r.takeValue(out.out);
    else if (a == "--from")
      taken = r.takeValue(out.from);
    else if (a == "--format")
      taken = r.takeValue(out.format);
    if (!taken) return usageError(r.why());
  }
  if (files == 0) return usageError("no FILE given");
  if (files < wantedFiles) return usageError(out.command == "export" ? "no DIR given" : "no NEWFILE given");
  if (out.lang && *out.lang != "en" && *out.lang != "fr") return usageError("--lang takes en or fr");
  if ((out.command == "text" || out.command == "checkout" || out.command == "checkin") && !out.number)
    return usageError("'project " + out.command + "' needs --number");
  if (out.command == "add" && !out.number && !out.text) return usageError("'project add' needs --number or --text");
  if (out.command == "checkout" && !out.out) return usageError("'project checkout' needs --out");
  if (out.command == "checkin" && !out.from) return usageError("'project checkin' needs --from");
  if (out.command == "export" && (!out.format || (*out.format != "rtf" && *out.format != "native")))
    return usageError("'project export' needs --format rtf or --format native");
  return -1;
}

// The number as the command line gives it (UTF-8) into a description: short numbers
// of up to five characters as stored, longer ones as six digits with a suffix.
void setNumber(SectionDescription& d, const std::string& utf8) {
  std::string number = zeq::codepage::utf8ToCp437(utf8);
  if (number.size() <= 5)
    zeq::section_number::setShortNumber(d, number);
  else
    zeq::section_number::parseNumber(d, number);
}

// How a project came to be loaded.
enum class Loaded { Fully, Partly };

// Opens and loads for the subcommand. A division chain damaged part-way is a warning:
// the divisions before the damage are there. Returns -1 when loaded, else the exit status.
int openAndLoad(ZEQPIO& store, const Options& o, int mode, int& slot, Loaded& loaded) {
  const char* command = o.command.c_str();
  int rc = store.openProjectFile(o.file, mode, slot);
  if (rc != 0) return reportOpenFailure(o.command, o.file, store, rc);
  rc = store.loadProjectTables(slot);
  loaded = Loaded::Fully;
  if (rc == zeq::rc::kLoadWarnings) {
    loaded = Loaded::Partly;
    reportLoadWarning(o.command, o.file, store, slot, rc);
  } else if (rc != 0) {
    return fail(command, "loadProjectTables", rc);
  }
  return -1;
}

// Every entry of the project, live or superseded.
int sectionCount(const ZEQPIO& store, int slot) {
  int total = 0;
  zeq::forEachSection(store, slot, [&total](SectionHandle, const SectionEntry&) { ++total; });
  return total;
}

int commandNew(ZEQPIO& store, const Options& o) {
  int slot = 0;
  SlotGuard guard(store, slot);
  std::uint8_t language = (o.lang && *o.lang == "fr") ? 1 : 0;
  int rc = store.createProjectSlot(0, slot, language, 0, o.file, true);
  if (rc != 0) return reportWriteFailure("new", "createProjectSlot", o.file, store, 0, rc);
  zeq::ProjectSlot& s = store.slot(slot);
  s.header->setTitle(zeq::codepage::utf8ToCp437(o.title.value_or("NewProject")));
  s.headerDirty = 1;
  rc = store.closeProject(slot);
  if (rc != 0) return reportWriteFailure("new", "closeProject", o.file, store, 0, rc);
  return 0;
}

// The section appended with its text file, the project committed; prints the handle.
int addDescribed(ZEQPIO& store, int slot, const std::string& file, const SectionDescription& d,
                 const std::string* text) {
  SectionHandle handle;
  const std::string path = store.slot(slot).path;
  int rc = store.addSectionRecord(slot, d, text, handle, nullptr, nullptr);
  if (rc != 0) return reportWriteFailure("add", "addSectionRecord", file, store, slot, rc);
  rc = store.closeProject(slot);
  if (rc != 0) return reportWriteFailure("add", "closeProject", file, store, slot, rc);
  std::printf("%4.4X\n", static_cast<unsigned>(handle.value));
  return 0;
}

int commandAdd(ZEQPIO& store, const Options& o) {
  int slot = 0;
  SlotGuard guard(store, slot);
  Loaded loaded{};
  if (int status = openAndLoad(store, o, 2, slot, loaded); status >= 0) return status;
  // A file the store holds for reading only (cut short inside its first blocks) is
  // refused before anything is read for the new section.
  if (!store.isWritable(slot)) {
    std::fprintf(stderr, "project add: nothing was added to %s, rc=%d\n", o.file.c_str(), zeq::rc::kOpenedReadOnly);
    return kExitFailure;
  }

  SectionDescription d;
  if (!o.number) {
    // Number, title and date text as Add Master Files reads them from the file's header.
    zeq::HDRUtils header;
    const int rc = zeq::describeMasterFile(*o.text, store.slot(slot).header->language, std::nullopt, header, d);
    if (rc != 0) return fail("add", "describeMasterFile", rc);
    if (o.title) d.setTitle(zeq::entryTitleFromUtf8(*o.title));
    return addDescribed(store, slot, o.file, d, &*o.text);
  }
  d.kind = 0;
  d.state = zeq::state::kFromMaster;
  setNumber(d, *o.number);
  d.setTitle(zeq::entryTitleFromUtf8(o.title.value_or("")));
  d.type = zeq::texttype::kLinePair;
  if (o.text) {
    // The entry's type is the text's format as the header utilities classify it.
    std::string head;
    int rc = zeq::files::readWholeFile(*o.text, head, 1024);
    if (rc != 0) return fail("add", "readWholeFile", rc);
    zeq::HDRUtils classifier;
    std::int32_t kind = zeq::formatkind::kOther;
    classifier.chkSectionFormat(head, kind);
    d.type = kind;
  }

  return addDescribed(store, slot, o.file, d, o.text ? &*o.text : nullptr);
}

int commandSaveAs(ZEQPIO& store, const Options& o) {
  int slot = 0;
  int newSlot = 0;
  SlotGuard guard(store, slot);
  SlotGuard newGuard(store, newSlot);
  Loaded loaded{};
  if (int status = openAndLoad(store, o, 1, slot, loaded); status >= 0) return status;

  // The save-as closes its source when it succeeds: count its sections first.
  const int sourceSections = sectionCount(store, slot);
  const std::int32_t kind = store.slot(slot).header->kind;
  int rc = store.saveProjectAs(slot, o.newFile, newSlot, kind, nullptr);
  if (rc != 0 && !store.lastFileProblem().empty()) return reportOpenFailure("save-as", o.newFile, store, rc);
  if (rc != 0) return reportWriteFailure("save-as", "saveProjectAs", o.newFile, store, 0, rc);
  const std::string newPath = store.slot(newSlot).path;
  const int copied = sectionCount(store, newSlot);
  rc = store.closeProject(newSlot);
  if (rc != 0) return reportWriteFailure("save-as", "closeProject", newPath, store, 0, rc);
  std::printf("%s\nsections copied: %d, skipped: %d\n", newPath.c_str(), copied, sourceSections - copied);
  return loaded == Loaded::Partly ? kExitPartial : 0;
}

// Closes a project that was only read; the exit status: 0, or kExitPartial when
// divisions were left unread.
int closeAfterReading(ZEQPIO& store, int& slot, Loaded loaded) {
  store.closeProjectDiscarding(slot);
  slot = 0;
  return loaded == Loaded::Partly ? kExitPartial : 0;
}

// Writes all of `bytes` at the descriptor's position; 0 or an errno value.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int commandDump(ZEQPIO& store, const Options& o) {
  int slot = 0;
  SlotGuard guard(store, slot);
  Loaded loaded{};
  if (int status = openAndLoad(store, o, 1, slot, loaded); status >= 0) return status;
  // Streamed out in chunks as it is formatted, text or JSON: the buffer's pages serve
  // every chunk.
  std::fflush(stdout);
  std::string out;
  const auto write = [](std::string_view part) { writeAll(STDOUT_FILENO, part); };
  if (int rc = formatProjectDump(store, slot, o.json, out, write); rc != 0)
    return fail("dump", "getProjectDefaultFormatText", rc);
  writeAll(STDOUT_FILENO, out);
  return closeAfterReading(store, slot, loaded);
}

// The live section with that number (no edit stamp): the last one in table order wins,
// as a structured master and the working copy checked in after it are both live. The
// same lookup serves text, checkout and checkin, so they all reach one section. Returns
// -1 with `out` set, else the exit status after the message.
int findLiveSection(ZEQPIO& store, const Options& o, int slot, Loaded loaded, SectionHandle& out) {
  SectionDescription wanted;
  setNumber(wanted, *o.number);

  const std::vector<SectionHandle> live = liveSections(store, slot, [&wanted](const SectionEntry& e) {
    return zeq::section_number::compareFormatted(e.desc, wanted) == 0;
  });
  const SectionHandle found = live.empty() ? SectionHandle::none() : live.back();
  if (found.isNone()) {
    std::fprintf(stderr, "project %s: no live section numbered \"%s\" in %s%s\n", o.command.c_str(), o.number->c_str(),
                 o.file.c_str(), loaded == Loaded::Partly ? " (in the divisions that could be read)" : "");
    return kExitFailure;
  }
  if (store.recordFileOffset(found) == 0) {
    std::fprintf(stderr, "project %s: section \"%s\" has no text record, rc=%d\n", o.command.c_str(), o.number->c_str(),
                 zeq::rc::kNoRecord);
    return kExitFailure;
  }
  out = found;
  return -1;
}

// Opens in `mode`, loads, and finds the live section: -1 with `out` set, else the exit status.
int openAndFindLiveSection(ZEQPIO& store, const Options& o, int mode, int& slot, Loaded& loaded, SectionHandle& out) {
  if (int status = openAndLoad(store, o, mode, slot, loaded); status >= 0) return status;
  return findLiveSection(store, o, slot, loaded, out);
}

int commandText(ZEQPIO& store, const Options& o) {
  int slot = 0;
  SlotGuard guard(store, slot);
  Loaded loaded{};
  SectionHandle found;
  if (int status = openAndFindLiveSection(store, o, 1, slot, loaded, found); status >= 0) return status;

  std::string text;
  int rc = store.readSectionRecord(slot, store.recordFileOffset(found), nullptr, nullptr, &text, nullptr);
  if (rc == zeq::rc::kShortRead || rc == zeq::rc::kBadMagic) {
    std::fprintf(stderr, "project text: the stored text of section \"%s\" is damaged (%s), rc=%d\n", o.number->c_str(),
                 rc == zeq::rc::kShortRead ? "it runs past the end of the file" : "its record is broken", rc);
    return kExitFailure;
  }
  if (rc != 0) return fail("text", "readSectionRecord", rc);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "project text: writing to stdout failed: %s\n", std::strerror(errno));
    return kExitFailure;
  }
  return closeAfterReading(store, slot, loaded);
}

// What the codes of the check-out road mean to the person at the command line.
const char* checkoutReason(int rc) {
  switch (rc) {
    case zeq::rc::kNoRecord: return "the section has no stored text";
    case zeq::rc::kTextOut: return "the section's text is already checked out";
    case zeq::rc::kTextNotOut: return "the section's text is not checked out";
    case zeq::rc::kAlreadyStamped: return "the section has been superseded already";
    case zeq::rc::kNoTempName: return "no data file could be made in the private temporary folder";
    case zeq::rc::kOpenFailed: return "a file could not be opened or created";
    case zeq::rc::kWriteFailed: return "a file could not be written";
    case zeq::rc::kFileInUse: return "the data file is still held by another program";
    default: return nullptr;
  }
}

// The store's operation behind a step of the check-in, for its failure message.
const char* checkInStepName(zeq::CheckInStep step) {
  switch (step) {
    case zeq::CheckInStep::checkIn: return "checkInSectionText";
    case zeq::CheckInStep::endRun:
    case zeq::CheckInStep::discard: return "discardSectionTempFile";
    case zeq::CheckInStep::autoSave: return "commitSection";
    case zeq::CheckInStep::none: break;
  }
  return "checkInSection";
}

int failCheckout(const char* command, const char* operation, int rc, const ZEQPIO& store) {
  // A write that failed is told by its file and the system's reason.
  if (store.failedWriting(rc))
    return reportWriteFailure(command, operation, {}, store, 0, rc);
  if (const char* why = checkoutReason(rc)) {
    std::fprintf(stderr, "project %s: %s failed: %s, rc=%d\n", command, operation, why, rc);
    return kExitFailure;
  }
  return fail(command, operation, rc);
}

// Creates or truncates the user's output file and writes the bytes; 0 or an errno value.
int writeOutputFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int err = writeAll(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

// Saves into the data file as the section editor does: the same file, rewritten in place
// under the editor's whole-file OFD write lock, which closing the file drops again before
// the check-in probes it. 0 or an errno value.
int saveDataFileAsEditor(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int err = ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
  if (err == 0 && ::ftruncate(fd, 0) != 0) err = errno;
  if (err == 0) err = writeAll(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

int commandCheckout(ZEQPIO& store, const Options& o) {
  int slot = 0;
  SlotGuard guard(store, slot);
  Loaded loaded{};
  SectionHandle h;
  if (int status = openAndFindLiveSection(store, o, 1, slot, loaded, h); status >= 0) return status;

  std::string dataPath;
  int rc = store.extractSectionToTempFile(h, dataPath, 0);
  if (rc != 0) return failCheckout("checkout", "extractSectionToTempFile", rc, store);
  std::string bytes;
  rc = zeq::files::readWholeFile(dataPath, bytes, zeq::files::kSectionTextInput);
  // Dropped before anything else can fail; the project was only read and stays as it was.
  const int discarded = store.discardSectionTempFile(h);
  if (rc != 0) return fail("checkout", "reading the data file", rc);
  if (discarded != 0) return failCheckout("checkout", "discardSectionTempFile", discarded, store);
  if (int err = writeOutputFile(*o.out, bytes); err != 0) {
    std::fprintf(stderr, "project checkout: %s cannot be written: %s\n", o.out->c_str(), std::strerror(err));
    return kExitFailure;
  }
  return closeAfterReading(store, slot, loaded);
}

int commandCheckin(ZEQPIO& store, const Options& o) {
  // The new text first: a file that cannot be read leaves the project unopened.
  std::string edited;
  std::string why;
  int rc = zeq::files::readWholeFile(*o.from, edited, zeq::files::kSectionTextInput, &why);
  if (rc != 0) {
    if (!why.empty())
      std::fprintf(stderr, "project checkin: %s, rc=%d\n", why.c_str(), rc);
    else
      std::fprintf(stderr, "project checkin: %s cannot be read, rc=%d\n", o.from->c_str(), rc);
    return kExitFailure;
  }

  int slot = 0;
  SlotGuard guard(store, slot);
  Loaded loaded{};
  SectionHandle h;
  if (int status = openAndFindLiveSection(store, o, 2, slot, loaded, h); status >= 0) return status;

  std::string dataPath;
  rc = store.extractSectionToTempFile(h, dataPath, 0);
  if (rc != 0) return failCheckout("checkin", "extractSectionToTempFile", rc, store);
  if (int err = saveDataFileAsEditor(dataPath, edited); err != 0) {
    std::fprintf(stderr, "project checkin: the data file %s cannot be written: %s\n", dataPath.c_str(),
                 std::strerror(err));
    store.discardSectionTempFile(h);
    return kExitFailure;
  }
  // The editor's final save: the check-in of the program's window, with the pages the
  // editor would report for the saved text under the page setting the program gives it.
  const zeq::ProjectHeader* header = store.slot(slot).header.get();
  const zeq::RunPages pages = zeq::section_editor::savedPagesOf(
      edited, header ? zeq::section_editor::projectFontOf(*header) : zeq::section_editor::ProjectFont{},
      zeq::runPrintMargins(store, slot), std::to_string(zeq::runPageWidth(store, h)));
  const zeq::CheckInResult r =
      zeq::checkInSection(store, zeq::appContext().transactions(), zeq::kCheckInSaveAndEnd, h, nullptr, pages);
  if (r.rc != 0) {
    const int status = store.slot(slot).changedElsewhere
                           ? reportWriteFailure("checkin", checkInStepName(r.failed), o.file, store, slot, r.rc)
                           : failCheckout("checkin", checkInStepName(r.failed), r.rc, store);
    // Still out unless the check-in got past adding the new section (-58); the slot
    // guard then closes without a commit, which also cuts the new record off again.
    store.discardSectionTempFile(h);
    return status;
  }
  // The editor's check-in commit, unless the project auto-saves and had it already: the
  // new section and the one it supersedes, with their division's count and link; nothing
  // else of the project is rewritten. A text that was already in adds no section; what the
  // pages changed of the section is committed alone.
  if (!r.committed) {
    const std::string path = store.slot(slot).path;
    rc = r.checkedIn ? store.commitSection(r.made, h) : store.commitSectionIfChanged(h);
    if (rc != 0)
      return reportWriteFailure("checkin", r.checkedIn ? "commitSection" : "commitSectionIfChanged", o.file, store,
                                slot, rc);
  }
  // The check-in is committed; anything else in memory was only read.
  store.closeProjectDiscarding(slot);
  slot = 0;
  std::printf("%4.4X\n", static_cast<unsigned>((r.checkedIn ? r.made : h).value));
  return 0;
}

// What the codes of an export run mean to the person at the command line.
const char* exportReason(int rc) {
  switch (rc) {
    case zeq::rc::kAlreadyExists: return "a file of that name exists in the folder and was not replaced";
    case zeq::kExportPathRefused: return "a path was refused or a file could not be created";
    case zeq::rc::kNoFolder: return "the folder does not exist";
    case zeq::rc::kShortRead: return "a section has no text to write";
    case zeq::rc::kWriteFailed: return "a file could not be written";
    default: return nullptr;
  }
}

// Marks the live sections (native ones only unless --all) and exports them into DIR.
int commandExport(ZEQPIO& store, const Options& o) {
  int slot = 0;
  SlotGuard guard(store, slot);
  Loaded loaded{};
  if (int status = openAndLoad(store, o, 1, slot, loaded); status >= 0) return status;

  store.clearSectionMarks(slot);
  for (SectionHandle h : liveSections(store, slot, [&](const SectionEntry& e) {
         return o.all || e.desc.type == zeq::texttype::kLinePair;
       }))
    store.markSection(h, 0, true);

  zeq::SectionExportRun run;
  run.slot = slot;
  run.folder = o.newFile;
  // Word documents as the export dialog proposes them: mirrored margins, no list numbering.
  run.options.targetKind = *o.format == "rtf" ? zeq::exportkind::kWord : zeq::exportkind::kNative;
  run.options.mirrorMargins = *o.format == "rtf" ? 1 : 0;
  const int rc = store.exportSections(run);
  std::string out;
  for (const std::string& path : run.written) out += path + "\n";
  out += std::to_string(run.sectionsWritten) + " written, " + std::to_string(run.externalsRemoved) +
         " export files of external sections removed\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (rc != 0) {
    const char* why = exportReason(rc);
    std::fprintf(stderr, "project export: %s%s%s, rc=%d\n", why ? why : "the export failed",
                 run.failedPath.empty() ? "" : ": ", run.failedPath.c_str(), rc);
    return kExitFailure;
  }
  return closeAfterReading(store, slot, loaded);
}

}  // namespace

int runProject(int argc, char** argv) {
  if (argc < 1) return usageError("no project subcommand given");
  const std::string_view command = argv[0];
  if (command == "import-old") return runImportOld(argc - 1, argv + 1);
  if (command == "xref") return runProjectXref(argc - 1, argv + 1);
  if (command == "uppercase-titles") return runProjectUppercaseTitles(argc - 1, argv + 1);
  if (command == "renumber") return runProjectRenumber(argc - 1, argv + 1);
  Options options;
  if (int status = parseArguments(argc, argv, options); status >= 0) return status;
  // The data side's process-wide objects; notices go to stderr as one line each.
  zeq::AppContext context;
  zeq::registerSectionWriters(context);
  ZEQPIO& store = zeq::appContext().store();
  if (options.command == "new") return commandNew(store, options);
  if (options.command == "add") return commandAdd(store, options);
  if (options.command == "dump") return commandDump(store, options);
  if (options.command == "save-as") return commandSaveAs(store, options);
  if (options.command == "checkout") return commandCheckout(store, options);
  if (options.command == "checkin") return commandCheckin(store, options);
  if (options.command == "export") return commandExport(store, options);
  return commandText(store, options);
}

}  // namespace zeqtool
