// zeqtool titles import-xref CSV DB: the section-titles cross-walk of CSV loaded into the
// database DB ("SectXref.mdb"), as the renumbering reads it. The library checks every
// line first; with one bad line nothing is written.

#include "tools/zeqtool_titles.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/codepage.hpp"
#include "store/section_titles_import.hpp"
#include "tools/zeqtool_common.hpp"

namespace zeqtool {
namespace {

// Loads a CSV cross-walk into a database and tells how it went. runTitles accepts the one
// subcommand import-xref with two paths, CSV first, and importXref hands them to
// zeq::importCrossWalk and turns its result into messages and an exit status.
constexpr const char* kTitlesUsage =
    "usage: zeqtool titles import-xref CSV DB\n"
    "\n"
    "  import-xref  load the section-titles cross-walk of CSV into DB (a SQLite file,\n"
    "               \"SectXref.mdb\" for the program): DB is made when it is missing, and\n"
    "               an existing cross-walk has its rows replaced. The first line of CSV\n"
    "               names the columns MF_1995,MF_2004,ETitle_1995,FTitle_1995,\n"
    "               ETitle_2004,FTitle_2004,Duplicate_1995,EChange,FChange; each further\n"
    "               line is one row. Every bad line is named with what is wrong, and then\n"
    "               nothing is written.\n";

int usageError(const std::string& why) { return printUsageError(why, kTitlesUsage); }

int importXref(const std::string& csv, const std::string& db) {
  const zeq::CrossWalkImport result = zeq::importCrossWalk(csv, db);
  // Converted for the messages only; the library is given the paths as they were typed.
  const std::string shownCsv = zeq::codepage::hostToUtf8(csv);
  const std::string shownDb = zeq::codepage::hostToUtf8(db);
  // Asked before the code, so that each bad line is named in the form file:line: text, and the
  // count closes the list.
  if (!result.problems.empty()) {
    for (const zeq::CrossWalkProblem& p : result.problems)
      std::fprintf(stderr, "%s:%d: %s\n", shownCsv.c_str(), p.line, p.text.c_str());
    std::fprintf(stderr, "titles import-xref: %zu bad line(s) in %s; nothing was written to %s, rc=%d\n",
                 result.problems.size(), shownCsv.c_str(), shownDb.c_str(), result.code);
    return kExitFailure;
  }
  // Reached only without bad lines, so this is a failure of the import as a whole, with a single
  // reason.
  if (result.code != 0) {
    std::fprintf(stderr, "titles import-xref: %s; nothing was written to %s, rc=%d\n",
                 zeq::codepage::hostToUtf8(result.reason).c_str(), shownDb.c_str(), result.code);
    return kExitFailure;
  }
  std::printf("%zu row(s) of %s loaded into %s (%s)\n", result.rows, shownCsv.c_str(), shownDb.c_str(),
              result.created ? "a new file" : "its rows replaced");
  return 0;
}

}  // namespace

int runTitles(int argc, char** argv) {
  // A help option anywhere wins, even when the other arguments are wrong.
  for (int i = 0; i < argc; ++i)
    if (isHelpOption(argv[i])) {
      std::fputs(kTitlesUsage, stdout);
      return 0;
    }
  if (argc < 1) return usageError("no titles subcommand given");
  const std::string command(argv[0]);
  if (command != "import-xref") return usageError("unknown subcommand 'titles " + command + "'");
  std::vector<std::string> files;
  for (OptionReader r(argc - 1, argv + 1); r.next();) {
    if (r.isOption()) return usageError(r.unknownOption("titles " + command));
    files.emplace_back(r.current());
  }
  // Counted after all arguments are read, so a missing path and one too many get the same message.
  if (files.size() != 2) return usageError("'titles import-xref' takes CSV and DB");
  return importXref(files[0], files[1]);
}

}  // namespace zeqtool
