#pragma once
// The operations an editing run does (RunMode) and the editors that do them (EditorKind),
// over the one word table that the index file's writer and reader share. The words are
// what the index file and the external section editor read.

#include <array>
#include <string_view>

namespace zeq::ui {

enum RunMode : int {
  kRunEdit = 0,             // "EDITOR"
  kRunReplace = 1,          // "REPLACE": global replace
  kRunUpdateStandards = 2,  // "UPSTDS": standards check and update
  kRunSpellCheck = 3,       // "SPELL"
  kRunPrint = 4,            // "PRINT": one section
  kRunPrintSeries = 5,      // "PRINTALL": a series of sections
  kRunDropSpecNotes = 6,    // "DROPSPEC"
  kRunDropOptions = 7,      // "DROPOPT"
  kRunReformat = 8,         // "REFORM"
  kRunRenumber = 9,         // "RENUMB"
  kRunSeparateYes = 10,     // "SEPAR_Y"
  kRunSeparateNo = 11,      // "SEPAR_N"
  kRunUnseparate = 12,      // "UNSEPAR"
  kRunExecFile = 13,        // "EXECFILE": a numbered index file for an editor already running
  kRunShellPrint = 14,      // "PRINTOLE": printed through the desktop's print action
  kRunExportWp = 15,        // "EXPORT_WP": exported to the word-processor format
  kNoRunMode = 16,
};

enum EditorKind : int {
  kExternalEditor = 0,    // "ZEQEDIT": the external section editor over DDE
  kWordEditor = 1,        // "MICROSWORD": Word embedded as an OLE document
  kShellPrintEditor = 2,  // "PRINTAPPVIAOLE": the desktop's print action on the data file
  kNoEditor = 3,
};

inline constexpr int kRunModeCount = 16;
inline constexpr int kEditorKindCount = 3;

// One entry of the table: its word and, for a run mode, the command the section view
// gives the editor link (empty where it gives none).
struct RunWord {
  std::string_view word;
  std::string_view editorCommand;
};
// Entries 0-15 are the run modes, 16-18 the editor kinds.
extern const std::array<RunWord, kRunModeCount + kEditorKindCount> kRunWords;

// The word of a run mode or editor kind; empty for none and anything out of range.
std::string_view runModeWord(int runMode);
std::string_view editorWord(int editorKind);
// The command of a run mode ("/FILEOPEN" ...); empty for run mode 14, none and the rest.
std::string_view editorCommandOf(int runMode);
// Exact, case-sensitive look-ups: kNoRunMode and kNoEditor for any other word.
int runModeOf(std::string_view word);
int editorKindOf(std::string_view word);

// The batch runs that wait for the user in the editor's dialogs (replace, standards,
// spelling): the editor answers their command at once and reports when the user is done,
// long after the execute's time-out.
constexpr bool waitsForTheUser(int runMode) {
  return runMode == kRunReplace || runMode == kRunUpdateStandards || runMode == kRunSpellCheck;
}

// Run modes whose editing window stays open after the editor was given its command: the
// run goes on until the editor's final report ends the conversation, or the user closes
// the window.
constexpr bool keepsWindowOpen(int runMode) {
  return runMode == kRunEdit || runMode == kRunExecFile || waitsForTheUser(runMode);
}

}  // namespace zeq::ui
