// zeqtool doc type FILE [--converters DIR]: the document type the import would give the
// file, as the program detects it over its converter folder (or over DIR alone).

#include "tools/zeqtool_doc.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/converters/converter_module.hpp"
#include "text/doc_convert.hpp"
#include "text/doc_types.hpp"
#include "tools/zeqtool_common.hpp"

namespace zeqtool {
namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kDocUsage =
    "usage: zeqtool doc type FILE [--converters DIR]\n"
    "\n"
    "  type  detect the document type of FILE as the import does and print its id and\n"
    "        name, whether it can be read and written, and the converter file that\n"
    "        accepted it; --converters looks for converter modules in DIR instead of\n"
    "        the program's converter folder\n";

int usageError(const std::string& why) {
  std::fprintf(stderr, "zeqtool: %s\n%s", why.c_str(), kDocUsage);
  return kExitUsage;
}

const char* yesNo(int flag) { return flag != 0 ? "yes" : "no"; }

int type(const std::string& path, const std::optional<std::string>& converterDir) {
  ToolContext tool;
  std::vector<std::string> folders = tool.context().converterFolders();
  if (converterDir) {
    // The loader takes absolute folders only; the one named here is the user's choice.
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(*converterDir, ec);
    if (ec) {
      std::fprintf(stderr, "doc type: %s cannot be made absolute: %s\n", converterDir->c_str(),
                   ec.message().c_str());
      return kExitFailure;
    }
    folders = {absolute.lexically_normal().string()};
  }
  zeq::converters::ConverterLoader loader(folders);
  zeq::LoaderConverterCatalog catalog(loader);
  zeq::DocTypeTable table;
  table.initDocTypes(catalog);

  const zeq::DocTypeDetection found = zeq::detectDocType(path, catalog);
  if (found.type < 0) {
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

}  // namespace

int runDoc(int argc, char** argv) {
  std::vector<std::string_view> args(argv, argv + argc);
  auto isHelp = [](std::string_view a) { return a == "--help" || a == "-h"; };
  for (std::string_view a : args)
    if (isHelp(a)) {
      std::fputs(kDocUsage, stdout);
      return 0;
    }
  if (args.empty()) return usageError("no doc subcommand given");
  if (args[0] != "type") return usageError("unknown subcommand 'doc " + std::string(args[0]) + "'");
  std::optional<std::string> file;
  std::optional<std::string> converterDir;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--converters") {
      if (converterDir) return usageError("option '--converters' given twice");
      if (i + 1 >= args.size()) return usageError("option '--converters' needs a value");
      converterDir = std::string(args[++i]);
      continue;
    }
    if (a.size() >= 2 && a.substr(0, 2) == "--")
      return usageError("unknown option '" + std::string(a) + "' for 'doc type'");
    if (file) return usageError("more than one FILE given");
    file = std::string(a);
  }
  if (!file) return usageError("no FILE given");
  return type(*file, converterDir);
}

}  // namespace zeqtool
