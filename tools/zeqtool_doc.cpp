// zeqtool doc type FILE [--converters DIR]: the document type the import would give the
// file, as the program detects it over its converter folder (or over DIR alone).
// zeqtool doc import FILE [--out OUT] [--converters DIR]: the section text the import
// makes of the document, behind a new project's format line.

#include "tools/zeqtool_doc.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/converters/converter_module.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/format_line.hpp"
#include "store/project_header.hpp"
#include "text/doc_convert.hpp"
#include "text/doc_import.hpp"
#include "text/doc_types.hpp"
#include "tools/zeqtool_common.hpp"

namespace zeqtool {
namespace {

// Printed for help inside the doc group and after its usage errors. The options listed here are
// matched by hand in runDoc, so the two have to change together.
constexpr const char* kDocUsage =
    "usage: zeqtool doc type FILE [--converters DIR]\n"
    "       zeqtool doc import FILE [--out OUT.mas] [--converters DIR]\n"
    "\n"
    "  type    detect the document type of FILE as the import does and print its id\n"
    "          and name, whether it can be read and written, and the converter file\n"
    "          that accepted it\n"
    "  import  import FILE as a new section: its text, behind the format line of a new\n"
    "          project, goes to OUT (or standard output); the section number found and\n"
    "          the messages go to standard error. Nothing is written when FILE cannot\n"
    "          be converted or holds no text; the reason goes to standard error.\n"
    "\n"
    "  --converters DIR  look for converter modules in DIR instead of the program's\n"
    "                    converter folder\n";

int usageError(const std::string& why) { return printUsageError(why, kDocUsage); }

const char* yesNo(int flag) { return flag != 0 ? "yes" : "no"; }

// The program's converter folders, or DIR alone; false (with a message) when DIR has no
// absolute form.
bool converterFolders(ToolContext& tool, const std::optional<std::string>& converterDir, const char* command,
                      std::vector<std::string>& folders) {
  // The program's own folders are the result when no DIR is given; otherwise they are replaced
  // below, not added to.
  folders = tool.context().converterFolders();
  if (!converterDir) return true;
  // The loader takes absolute folders only; the one named here is the user's choice.
  std::error_code ec;
  // Works on the path alone, so a DIR that does not exist passes here. The error_code form reports
  // a failure through ec instead of throwing.
  std::filesystem::path absolute = std::filesystem::absolute(*converterDir, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s cannot be made absolute: %s\n", command, converterDir->c_str(), ec.message().c_str());
    return false;
  }
  // Normalizing drops "." and ".." steps: started in /work, "conv/../mods" becomes "/work/mods".
  folders = {absolute.lexically_normal().string()};
  return true;
}

// Detects the type through the converter catalog, then looks its number up in a table filled from
// the same catalog to get the name and the read and write marks. Nothing goes to stdout unless
// both steps succeed.
int type(const std::string& path, const std::optional<std::string>& converterDir) {
  ToolContext tool;
  std::vector<std::string> folders;
  if (!converterFolders(tool, converterDir, "doc type", folders)) return kExitFailure;
  // The catalog is built over the loader, so the loader is declared first and, as locals go in
  // reverse order, destroyed last.
  zeq::converters::ConverterLoader loader(folders);
  zeq::LoaderConverterCatalog catalog(loader);
  zeq::DocTypeTable table;
  table.initDocTypes(catalog);

  const zeq::DocTypeDetection found = zeq::detectDocType(path, catalog);
  // A negative type means that detection failed. The detector's own reason comes first, then the
  // system's text for the error number, and "unknown error" when there is neither.
  if (found.type < 0) {
    if (!found.why.empty())
      std::fprintf(stderr, "doc type: %s\n", found.why.c_str());
    else
      std::fprintf(stderr, "doc type: %s cannot be read: %s\n", path.c_str(),
                   found.error != 0 ? std::strerror(found.error) : "unknown error");
    return kExitFailure;
  }
  const zeq::ConverterDocType* entry = table.find(found.type);
  if (entry == nullptr) {
    std::fprintf(stderr, "doc type: %s gave the unknown type %d\n", path.c_str(), found.type);
    return kExitFailure;
  }
  std::string out = "type " + std::to_string(found.type) + "\n";
  out += "name " + zeq::ConverterDocType::getText(*entry, 0, tool.bundle()) + "\n";
  out += std::string("readable ") + yesNo(entry->readable) + "\n";
  out += std::string("writable ") + yesNo(entry->writable) + "\n";
  out += "converter " + (found.acceptedBy.empty() ? std::string("none") : found.acceptedBy) + "\n";
  put(out);
  return 0;
}

// Imports the document in memory and writes only after that has succeeded. The loader, type table,
// notices and bundle are handed over as pointers to objects of this function, so they have to live
// until the import returns.
int import(const std::string& path, const std::optional<std::string>& out,
           const std::optional<std::string>& converterDir) {
  ToolContext tool;
  std::vector<std::string> folders;
  if (!converterFolders(tool, converterDir, "doc import", folders)) return kExitFailure;
  zeq::converters::ConverterLoader loader(folders);
  zeq::DocTypeTable types;
  zeq::CDocConvert::Services services;
  services.loader = &loader;
  services.types = &types;
  services.notices = &tool.notices();
  services.bundle = &tool.bundle();

  // With no project: the format line a new project gives its sections.
  zeq::FormatLine formatLine;
  formatLine.fromCharFormat(zeq::ProjectHeader::defaults(0, 0, 0).defaultFormat);
  const zeq::SectionImport section = zeq::importDocumentAsSection(path, formatLine.shortLineText(), services);
  // Has to stand before emitBytes, which empties an existing OUT as it opens it: a failed import
  // leaves that file as it was.
  if (section.rc != 0) {
    const std::string why = section.reason.empty() ? std::string() : ": " + section.reason;
    std::fprintf(stderr, "doc import: %s was not imported%s, rc=%d\n", path.c_str(), why.c_str(), section.rc);
    return kExitFailure;
  }
  // Goes to stderr so that stdout holds nothing but the section's bytes. It is printed before the
  // write, so the number is shown even if OUT cannot be created.
  std::fprintf(stderr, "section number '%s'\n", zeq::codepage::cp437ToUtf8(section.sectionNumber).c_str());
  return emitBytes("doc import", section.text, out ? &*out : nullptr);
}

}  // namespace

// Looks for help, checks the subcommand, reads the options and only then starts the work, so a
// usage error is found before a file is touched.
int runDoc(int argc, char** argv) {
  // Help wins wherever it stands, even in a value's place: "doc import a.rtf --out --help" prints
  // the usage.
  for (int i = 0; i < argc; ++i)
    if (isHelpOption(argv[i])) {
      std::fputs(kDocUsage, stdout);
      return 0;
    }
  if (argc < 1) return usageError("no doc subcommand given");
  const std::string command(argv[0]);
  // Checked before the options are read, because the subcommand decides whether --out is accepted.
  if (command != "type" && command != "import") return usageError("unknown subcommand 'doc " + command + "'");
  std::optional<std::string> file;
  std::optional<std::string> converterDir;
  std::optional<std::string> out;
  // The reader starts behind the subcommand; the check for an empty command line above keeps its
  // count from going below 0.
  for (OptionReader r(argc - 1, argv + 1); r.next();) {
    const std::string_view a = r.current();
    // Points at the variable that the current option fills; null means that the argument is no
    // option with a value.
    std::optional<std::string>* value = nullptr;
    if (a == "--converters") value = &converterDir;
    // For "doc type" the pointer stays null, so --out is refused below as "unknown option '--out'
    // for 'doc type'".
    if (a == "--out" && command == "import") value = &out;
    if (value != nullptr) {
      if (!r.takeValue(*value)) return usageError(r.why());
      continue;
    }
    // Only a leading "--" makes an option: "-x" is taken as FILE, and a file named "--x" can be
    // given as "./--x".
    if (r.isOption()) return usageError(r.unknownOption("doc " + command));
    // FILE may stand before, between or behind the options, but only once.
    if (file) return usageError("more than one FILE given");
    file = std::string(a);
  }
  if (!file) return usageError("no FILE given");
  // The subcommand was checked above, so what is not "import" here is "type".
  if (command == "import") return import(*file, out, converterDir);
  return type(*file, converterDir);
}

}  // namespace zeqtool
