// zeqtool: a thin command line over the data side, for tests, diagnosis and
// demonstrations. Every subcommand only calls the store; nothing here changes what the
// library does. Errors name the operation and end with "rc=<code>" and exit 1; usage
// errors exit 2, and so does a project of which only the first divisions could be read.
//
// This file is the dispatcher: each command group lives in a zeqtool_<group> file.

#include <cstdio>
#include <string>
#include <string_view>

#include "tools/zeqtool_common.hpp"
#include "tools/zeqtool_doc.hpp"
#include "tools/zeqtool_header.hpp"
#include "tools/zeqtool_prefs.hpp"
#include "tools/zeqtool_project.hpp"
#include "tools/zeqtool_section.hpp"
#include "tools/zeqtool_sgml.hpp"
#include "tools/zeqtool_titles.hpp"

namespace zeqtool {

// Synopsis and explanations are one string with its own line breaks, printed as it stands by main
// for help and by printUsageError for a wrong command line. It is text only and takes no part in
// parsing, so a changed subcommand has to be changed here and in its group's code. At namespace
// scope a const pointer has internal linkage; the extern declaration in zeqtool_common.hpp is what
// lets other files link to it, so that include has to stay.
const char* const kToolUsage =
    "usage: zeqtool project new FILE [--title TEXT] [--lang en|fr]\n"
    "       zeqtool project add FILE --text SECTIONFILE\n"
    "       zeqtool project add FILE --number NUM [--title TEXT] [--text SECTIONFILE]\n"
    "       zeqtool project dump FILE [--json]\n"
    "       zeqtool project text FILE --number NUM\n"
    "       zeqtool project checkout FILE --number NUM --out PATH\n"
    "       zeqtool project checkin FILE --number NUM --from PATH\n"
    "       zeqtool project save-as FILE NEWFILE\n"
    "       zeqtool project import-old OLD.prj NEW.spp\n"
    "       zeqtool project export FILE DIR --format rtf|native [--all]\n"
    "       zeqtool project xref FILE [--json]\n"
    "       zeqtool project uppercase-titles FILE [--number NUM]\n"
    "       zeqtool project renumber FILE --xref SECTXREF_DB [--number NUM]\n"
    "       zeqtool prefs dump [--json]\n"
    "       zeqtool prefs defaults [--json]\n"
    "       zeqtool sgml tokens FILE.sgm\n"
    "       zeqtool sgml header FILE.sgm [--json]\n"
    "       zeqtool sgml parse FILE.sgm [--lang en|fr] [--out OUT.mas]\n"
    "       zeqtool sgml stats FILE.sgm [--json]\n"
    "       zeqtool header read FILE.mas [--json]\n"
    "       zeqtool section meta FILE.mas [--json]\n"
    "       zeqtool section compare BASE.mas VIEWED.mas [--json]\n"
    "       zeqtool section html FILE.mas [--base BASE.mas] [--out OUT.htm]\n"
    "       zeqtool section rtf FILE.mas [--out OUT.rtf]\n"
    "       zeqtool section rewrite FILE.mas [--out OUT.mas]\n"
    "       zeqtool titles import-xref CSV DB\n"
    "       zeqtool doc type FILE [--converters DIR]\n"
    "       zeqtool doc import FILE [--out OUT.mas] [--converters DIR]\n"
    "       zeqtool --help\n"
    "\n"
    "  new      create a project file (refuses an existing file)\n"
    "  add      add one section, from a section file with --text; prints its handle.\n"
    "           Without --number the file is described as Add Master Files describes it:\n"
    "           number, title and date text from its header, read for the project's language\n"
    "  dump     show the header, the divisions and every section entry\n"
    "  text     write the current text of the live section with that number to stdout\n"
    "  checkout copy that section's text, checked out as for the section editor, to PATH;\n"
    "           the project is only read\n"
    "  checkin  check that section out, replace its text by PATH's bytes and check it in\n"
    "           as a new version with the page count and width the section editor reports;\n"
    "           prints the new section's handle (the section's own when PATH holds its text)\n"
    "  save-as  write a copy of the project to NEWFILE (its extension becomes .spp);\n"
    "           prints the new path and how many sections were copied and skipped\n"
    "  import-old  import an old-generation project (OLD.prj with its .res) and save it\n"
    "           as NEW.spp (refuses an existing NEW); prints how many sections were\n"
    "           imported and the path written\n"
    "  export   write the live native sections (with --all every live section) into DIR\n"
    "           as Word documents (.rtf) or native section files (.mas); prints each file\n"
    "           written and the counts; existing files are not replaced\n"
    "  xref     print the sections and standards that each live native section cites\n"
    "  uppercase-titles  put the header title and the paragraph titles of one section\n"
    "           (or of every live native section) into capitals and check them in\n"
    "  renumber renumber one section (or every live native five-digit section) to the\n"
    "           six-digit numbering through the cross-walk table SECTXREF_DB, with the\n"
    "           sections its items cite, and print the report\n"
    "  import-xref  load the section-titles cross-walk of CSV into DB (made when\n"
    "           missing, else its rows replaced); a bad line is named and nothing written\n"
    "  doc type print the document type the import gives FILE, its name, whether it is\n"
    "           readable and writable, and the converter file that accepted it\n"
    "  doc import  import FILE (RTF, or Word and Write through the converters) as a new\n"
    "           section: its text to OUT or stdout, the section number found on stderr\n";

}  // namespace zeqtool

// Picks the command group by the first argument and returns the group's result as the exit status.
// The group gets the arguments behind its own name: "zeqtool doc type a.rtf" has argc 4, so runDoc
// gets a count of 2 and an array that starts at "type".
int main(int argc, char** argv) {
  using namespace zeqtool;
  // Has to come first: without an argument argv[1] is the null pointer that ends the array, and a
  // string_view must not be made from it.
  if (argc < 2) return printUsageError("no command given", kToolUsage);
  // A view is enough, since the argv strings live as long as the program runs. It also makes the
  // comparisons below compare characters, not addresses.
  const std::string_view command = argv[1];
  // Help is looked for in the first two arguments only, and the count is tested before argv[2] is
  // read. So "zeqtool doc --help" prints the whole tool's usage without calling runDoc, while
  // "zeqtool doc type --help" goes on to runDoc, which prints its own. An unknown command followed
  // by --help also ends here.
  if (isHelpOption(command) || (argc >= 3 && isHelpOption(argv[2]))) {
    // Help that was asked for goes to stdout with status 0; the same text after a usage error goes
    // to stderr with status 2, so a script can tell the two apart.
    std::fputs(kToolUsage, stdout);
    return 0;
  }
  // The count cannot be negative here, because argc is at least 2. It is 0 for a bare "zeqtool
  // prefs", where argv + 2 points at the terminating null, so a group has to check its count
  // before it reads an argument. Names match whole and in their exact case, which makes the order
  // of these tests free.
  if (command == "prefs") return runPrefs(argc - 2, argv + 2);
  if (command == "sgml") return runSgml(argc - 2, argv + 2);
  if (command == "header") return runHeader(argc - 2, argv + 2);
  if (command == "section") return runSection(argc - 2, argv + 2);
  if (command == "doc") return runDoc(argc - 2, argv + 2);
  if (command == "titles") return runTitles(argc - 2, argv + 2);
  if (command == "project") return runProject(argc - 2, argv + 2);
  // An option in the command's place also falls through to here: "zeqtool --json" gives "unknown
  // command '--json'" and status 2. The view is turned into a std::string because the message is
  // put together with +.
  return printUsageError("unknown command '" + std::string(command) + "'", kToolUsage);
}
