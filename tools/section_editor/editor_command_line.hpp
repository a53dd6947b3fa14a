#pragma once
// The stand-in editor's command line:
//   zeq-section-editor [--script FILE] [--transcript FILE] [--print-program PATH] INDEXFILE

#include <string>
#include <vector>

#include "tools/section_editor/page_print.hpp"

namespace zeq::section_editor {

struct EditorCommandLine {
  std::string script;
  std::string transcript;
  std::string printProgram = kDefaultPrintProgram;
  std::string indexFile;
  bool help = false;
};

// false with `error` for an unknown option, an option without its value, or not exactly
// one index file (none is needed with --help).
bool parseEditorCommandLine(const std::vector<std::string>& args, EditorCommandLine& out, std::string& error);

// What --help prints: the options and the script's grammar.
std::string editorUsage();

}  // namespace zeq::section_editor
