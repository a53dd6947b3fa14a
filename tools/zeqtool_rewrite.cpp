// zeqtool project uppercase-titles FILE [--number NUM]
// zeqtool project renumber FILE --xref SECTXREF_DB [--number NUM]
//
// The section rewrites over a project file: the project is opened for writing through the
// store, each section is rewritten and checked in by the library, and the project is
// committed at the end unless it saved each section itself. The user's messages go to
// stderr; a report box goes to stdout. Report text is ANSI and shown as UTF-8.

#include "tools/zeqtool_rewrite.hpp"
#include "tools/zeqtool_common.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/app_context.hpp"
#include "store/project_store.hpp"
#include "store/write_failure.hpp"
#include "model/cross_index_records.hpp"
#include "text/renumbering.hpp"
#include "text/uppercase_titles.hpp"

namespace zeqtool {
namespace {

using zeq::SectionEntry;
using zeq::SectionHandle;
using zeq::ZEQPIO;

constexpr const char* kUsage =
    "usage: zeqtool project uppercase-titles FILE [--number NUM]\n"
    "       zeqtool project renumber FILE --xref SECTXREF_DB [--number NUM]\n"
    "\n"
    "  uppercase-titles  header title and paragraph titles into capitals, for the live\n"
    "                    section NUM or every live native section; prints each result\n"
    "                    (\"unchanged\": in capitals already, no new version made)\n"
    "  renumber          1995 numbers to 2004 numbers through the cross-walk table of\n"
    "                    SECTXREF_DB: with --number one section and its report, else every\n"
    "                    live native section with a five-character number, one report\n";

struct Options {
  std::string file;
  std::optional<std::string> number;
  std::optional<std::string> xref;
};

int usageError(const std::string& command, const std::string& why) {
  return printUsageError(why + " for 'project " + command + "'", kUsage);
}

// -1 when parsed, else the exit status.
int parse(const std::string& command, int argc, char** argv, bool takesXref, Options& out) {
  bool haveFile = false;
  for (OptionReader r(argc, argv); r.next();) {
    const std::string_view a = r.current();
    if (isHelpOption(a)) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--number" || (takesXref && a == "--xref")) {
      if (!r.takeValue(a == "--number" ? out.number : out.xref)) return usageError(command, r.why());
      continue;
    }
    if (r.isOption()) return usageError(command, r.unknownOption());
    if (haveFile) return usageError(command, "more than one FILE given");
    out.file = std::string(a);
    haveFile = true;
  }
  if (!haveFile) return usageError(command, "no FILE given");
  if (takesXref && !out.xref) return usageError(command, "--xref SECTXREF_DB is needed");
  return -1;
}

// Opens the project as its one writer and loads it whole. -1 when loaded, else the exit
// status. A project whose later divisions could not be read is not written to.
int openForWriting(ZEQPIO& store, const std::string& command, const std::string& file, int& slot) {
  int rc = store.openProjectFile(file, 2, slot);
  if (rc != 0) return reportOpenFailure(command, file, store, rc);
  rc = store.loadProjectTables(slot);
  if (rc == zeq::rc::kLoadWarnings) {
    reportLoadWarning(command, file, store, slot, rc);
    std::fprintf(stderr, "project %s: nothing was changed, rc=%d\n", command.c_str(), rc);
    return kExitFailure;
  }
  if (rc != 0) {
    std::fprintf(stderr, "project %s: loadProjectTables failed, rc=%d\n", command.c_str(), rc);
    return kExitFailure;
  }
  return -1;
}

// The live sections in table order: native ones (or, with a number, the one of that
// number whatever its format), optionally only those with a five-character number. Taken
// before any rewrite, since every check-in adds a section.
std::vector<SectionHandle> sectionsToRewrite(ZEQPIO& store, int slot, const std::optional<std::string>& number,
                                             bool oldNumbersOnly) {
  std::optional<zeq::SectionDescription> wanted;
  if (number) {
    wanted.emplace();
    const std::string cp437 = zeq::codepage::utf8ToCp437(*number);
    if (cp437.size() <= 5)
      zeq::section_number::setShortNumber(*wanted, cp437);
    else
      zeq::section_number::parseNumber(*wanted, cp437);
  }
  std::vector<SectionHandle> out = liveSections(store, slot, [&](const SectionEntry& e) {
    if (e.recordOffset == 0) return false;
    if (wanted) return zeq::section_number::compareFormatted(e.desc, *wanted) == 0;
    if (e.desc.type != zeq::texttype::kLinePair) return false;
    return !(oldNumbersOnly && e.desc.hasCurrentNumber());
  });
  // With a number, the last live one in table order is the section (as everywhere else).
  if (wanted && out.size() > 1) out.erase(out.begin(), out.end() - 1);
  return out;
}

std::string numberOf(ZEQPIO& store, SectionHandle h) {
  return zeq::codepage::cp437ToUtf8(zeq::section_number::formatNumber(store.getSectionRecord(h)->desc));
}

// A run that stopped at a section whose failure stops a run over sections: said, and
// nothing more is committed (the slot guard discards what is in memory: the file keeps
// what it held before the command, or, when the project saves each section, what the
// sections before it saved). The exit status.
int stopRun(const ZEQPIO& store, const std::string& command, const std::string& file, bool savedEach,
            const std::string& number, int rc) {
  std::string why = rc == zeq::rc::kChangedElsewhere ? "was changed by another program since it was opened"
                    : rc == zeq::rc::kOpenedReadOnly ? "is held read-only"
                                                     : "could not be written";
  // The system's reason for a write that failed, where the store recorded one.
  if (const zeq::WriteFailure failure = store.writeFailureFor(rc, file); failure.error != 0)
    why += ": " + zeq::writeCauseText(failure.error, nullptr);
  std::fprintf(stderr, "project %s: stopped at section %s: %s %s; %s, rc=%d\n", command.c_str(), number.c_str(),
               file.c_str(), why.c_str(),
               savedEach ? "the sections before it are saved, those after it were left as they were"
                         : "nothing of this run was written to it",
               rc);
  return kExitFailure;
}

// Commits what the runs left uncommitted (nothing when the project saved each section),
// then closes. The exit status.
int commitAndClose(ZEQPIO& store, const std::string& command, const std::string& file, int& slot, bool anyFailed) {
  if (!store.slot(slot).autoSave && store.getProjectChangeState(slot) != 0) {
    if (const int rc = store.commitProject(slot); rc != 0)
      return reportWriteFailure(command, "commitProject", file, store, slot, rc);
  }
  store.closeProjectDiscarding(slot);
  slot = 0;
  return anyFailed ? kExitFailure : 0;
}

}  // namespace

int runProjectUppercaseTitles(int argc, char** argv) {
  const std::string command = "uppercase-titles";
  Options o;
  if (int status = parse(command, argc, argv, false, o); status >= 0) return status;
  ToolContext tool(true);
  ZEQPIO& store = tool.store();
  int slot = 0;
  SlotGuard guard(store, slot);
  if (int status = openForWriting(store, command, o.file, slot); status >= 0) return status;

  const std::vector<SectionHandle> sections = sectionsToRewrite(store, slot, o.number, false);
  if (o.number && sections.empty()) {
    std::fprintf(stderr, "project %s: no live section numbered \"%s\" in %s\n", command.c_str(), o.number->c_str(),
                 o.file.c_str());
    return kExitFailure;
  }
  bool anyFailed = false;
  const bool savedEach = store.slot(slot).autoSave != 0;
  // The numbers are read first: a failed write may take the project out of the store.
  std::vector<std::string> numbers;
  for (SectionHandle h : sections) numbers.push_back(numberOf(store, h));
  std::size_t done = 0;
  std::string last;
  const int stopped = zeq::uppercaseTitlesOfSections(
      store, sections, zeq::uppercase_scope::kHeaderAndBody, [&](SectionHandle, int rc, bool changed) {
        last = numbers[done++];
        std::printf("%s rc=%d%s\n", last.c_str(), rc, rc == 0 && !changed ? " unchanged" : "");
        anyFailed = anyFailed || rc != 0;
      });
  if (stopped != 0) return stopRun(store, command, o.file, savedEach, last, stopped);
  return commitAndClose(store, command, o.file, slot, anyFailed);
}

int runProjectRenumber(int argc, char** argv) {
  const std::string command = "renumber";
  Options o;
  if (int status = parse(command, argc, argv, true, o); status >= 0) return status;
  ToolContext tool(true);
  ZEQPIO& store = tool.store();
  int slot = 0;
  SlotGuard guard(store, slot);
  if (int status = openForWriting(store, command, o.file, slot); status >= 0) return status;

  zeq::RenumberSettings settings;
  settings.texts = zeq::ReportTexts(&tool.bundle(), tool.language());
  settings.sectionTitlesPath = *o.xref;

  const std::vector<SectionHandle> sections = sectionsToRewrite(store, slot, o.number, true);
  if (o.number && sections.empty()) {
    std::fprintf(stderr, "project %s: no live section numbered \"%s\" in %s\n", command.c_str(), o.number->c_str(),
                 o.file.c_str());
    return kExitFailure;
  }
  bool anyFailed = false;
  const bool savedEach = store.slot(slot).autoSave != 0;
  if (o.number) {
    const std::string number = numberOf(store, sections.front());
    const int rc = zeq::renumberProjectSections(store, sections.front(), nullptr, settings);
    std::printf("%s rc=%d\n", number.c_str(), rc);
    anyFailed = rc != 0;
    if (rc != 0 && zeq::runOverSectionsStops(store, slot, rc))
      return stopRun(store, command, o.file, savedEach, number, rc);
  } else {
    // One project list for the whole run, as the project command keeps it.
    zeq::CSuperReferenceIDList project;
    std::vector<std::string> results;
    for (SectionHandle h : sections) {
      const std::string number = numberOf(store, h);
      const int rc = zeq::renumberProjectSections(store, h, &project, settings);
      results.push_back(number + " rc=" + std::to_string(rc));
      anyFailed = anyFailed || rc != 0;
      if (rc != 0 && zeq::runOverSectionsStops(store, slot, rc)) {
        for (const std::string& r : results) std::printf("%s\n", r.c_str());
        return stopRun(store, command, o.file, savedEach, number, rc);
      }
    }
    std::string report;
    for (const std::string& line : project.reportLines) report += line;
    const std::string shown = zeq::codepage::cp1252ToUtf8(report);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    if (!shown.empty() && shown.back() != '\n') std::fputc('\n', stdout);
    for (const std::string& r : results) std::printf("%s\n", r.c_str());
  }
  return commitAndClose(store, command, o.file, slot, anyFailed);
}

}  // namespace zeqtool
