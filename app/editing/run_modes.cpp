/*
 * Maps run modes and editor kinds to their words and back over one constant table. Since both
 * directions read the same rows, a word looked up by number leads back to that number.
 */
#include "app/editing/run_modes.hpp"

namespace zeq::ui {

// The row's position is its key: editor kind k stands at 16 + k, so "MICROSWORD" is row 17. A row
// added or moved needs the same change in the enums.
const std::array<RunWord, kRunModeCount + kEditorKindCount> kRunWords = {{
    {"EDITOR", "/FILEOPEN"},
    {"REPLACE", "/GLOBREPL"},
    {"UPSTDS", "/STDSCHECK"},
    {"SPELL", "/SPELLCHECK"},
    {"PRINT", "/PRINTDOCUMENT"},
    {"PRINTALL", "/PRINTDOCUMENTSERIES"},
    {"DROPSPEC", "/DROPSPECS"},
    {"DROPOPT", "/DROPOPTIONS"},
    {"REFORM", "/REFORMAT"},
    {"RENUMB", "/RENUMBER"},
    {"SEPAR_Y", "/SEPARATE_Y"},
    {"SEPAR_N", "/SEPARATE_N"},
    {"UNSEPAR", "/UNSEPARATE"},
    // The link sends it as "/FILEOPEN" without the print steps.
    {"EXECFILE", "/NOCOMMAND"},
    {"PRINTOLE", ""},
    {"EXPORT_WP", "/EXPORTWP6"},
    {"ZEQEDIT", ""},
    {"MICROSWORD", ""},
    {"PRINTAPPVIAOLE", ""},
}};

std::string_view runModeWord(int runMode) {
  return runMode >= 0 && runMode < kRunModeCount ? kRunWords[static_cast<std::size_t>(runMode)].word
                                                 : std::string_view();
}

std::string_view editorWord(int editorKind) {
  return editorKind >= 0 && editorKind < kEditorKindCount
             ? kRunWords[static_cast<std::size_t>(kRunModeCount + editorKind)].word
             : std::string_view();
}

std::string_view editorCommandOf(int runMode) {
  return runMode >= 0 && runMode < kRunModeCount ? kRunWords[static_cast<std::size_t>(runMode)].editorCommand
                                                 : std::string_view();
}

// The search stops before the editor rows, so "ZEQEDIT" gives kNoRunMode.
int runModeOf(std::string_view word) {
  for (int i = 0; i < kRunModeCount; ++i)
    if (kRunWords[static_cast<std::size_t>(i)].word == word) return i;
  return kNoRunMode;
}

// The result is counted from the first editor row: row 17 gives 1.
int editorKindOf(std::string_view word) {
  for (int i = 0; i < kEditorKindCount; ++i)
    if (kRunWords[static_cast<std::size_t>(kRunModeCount + i)].word == word) return i;
  return kNoEditor;
}

}  // namespace zeq::ui
