/*
 * Turns the program's arguments into an EditorCommandLine in one pass, then checks that exactly
 * one index file is left over, and builds the help text from the options and the script grammar.
 */
#include "tools/section_editor/editor_command_line.hpp"

#include "tools/section_editor/editor_script.hpp"

namespace zeq::section_editor {

bool parseEditorCommandLine(const std::vector<std::string>& args, EditorCommandLine& out, std::string& error) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Points at the field the option fills; null means the argument is not an option with a value.
    std::string* value = nullptr;
    if (a == "--script")
      value = &out.script;
    else if (a == "--transcript")
      value = &out.transcript;
    else if (a == "--print-program")
      value = &out.printProgram;
    if (value) {
      // An empty value counts as missing. The next argument is taken whatever it looks like, so
      // "--script --help" names a script called "--help".
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = a + " needs a value";
        return false;
      }
      *value = args[++i];
    } else if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" is too short to get here and is taken as a file name.
      error = "unknown option " + a;
      return false;
    } else {
      files.push_back(a);
    }
  }
  // Help wins over the file count, but a bad option anywhere on the line has already failed above.
  if (out.help) return true;
  if (files.size() != 1) {
    error = files.empty() ? "no index file given" : "more than one index file given";
    return false;
  }
  out.indexFile = files.front();
  return true;
}

std::string editorUsage() {
  return std::string(
             "Usage: zeq-section-editor [--script FILE] [--transcript FILE] [--print-program PATH] INDEXFILE\n"
             "The stand-in section editor: serves the section that INDEXFILE names on the DDE service\n"
             "\"VAZI2000\", with the section's handle as its topic, and edits it in a plain window.\n"
             "  --script FILE         scripted mode: no window and no display; FILE says what to do\n"
             "                        (also from the environment: ZEQ_SECTION_EDITOR_SCRIPT)\n"
             "  --transcript FILE     one JSON line for each transaction received\n"
             "  --print-program PATH  what prints (default lp), run as PATH -- FILE\n"
             "  --help                this text\n"
             "\n") +
         kScriptGrammar;
}

}  // namespace zeq::section_editor
