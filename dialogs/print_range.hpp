#pragma once
// The print range dialog (PrintRange, template 221) without windows: the pages, the pause
// between print commands and the print options of a print command, written into the
// caller's EditorRunOptions record, with up to three answers (one series, only class 4
// sections, printable external sections). It never touches the project. The adapter
// (wx_print_range) shows the state and calls the handlers.

#include <map>
#include <string>

#include "dialogs/project_export.hpp"
#include "store/editor_run_options.hpp"

namespace zeq {
class UserNotices;
}

namespace zeq::ui {

namespace print_range_ids {
inline constexpr int kTemplate = 221;
inline constexpr int kWholeRange = 1145;
inline constexpr int kPageRange = 1146;
inline constexpr int kFromPage = 1147;
inline constexpr int kToPage = 1148;
inline constexpr int kFloatingFooter = 1149;
inline constexpr int kSeparatorPages = 1150;
inline constexpr int kClassFour = 1151;
inline constexpr int kAnyClass = 1152;
inline constexpr int kExternals = 1154;
inline constexpr int kSeries = 1157;  // 1157, 1158, 1159: one series, then single prints
inline constexpr int kSingles = 1158;
inline constexpr int kSinglesToo = 1159;
inline constexpr int kPause = 1179;
inline constexpr int kPauseLabel = 1181;
inline constexpr int kHighestPage = 999;
inline constexpr int kHighestPause = 9;
// "Enter an integer between %1 and %2."
inline constexpr int kPageRangeString = 61715;
}  // namespace print_range_ids

struct PrintRangeAnswers {
  int* series = nullptr;       // 1: one series
  int* classFilter = nullptr;  // 1: only class 4 sections
  int* externals = nullptr;    // 1: printable external sections too; also the box's start
};

class PrintRange {
 public:
  static constexpr int kProjectMode = 1;
  static constexpr int kSectionMode = 0;

  // `record` may be null: nothing is written but the answers. The presets of boxes 1149
  // and 1150 are the preferences "PrintFloatingFooter" and "PrintAllSeparatorPages".
  PrintRange(int mode, EditorRunOptions* record, PrintRangeAnswers answers, bool floatingFooterPreset,
             bool separatorPagesPreset, UserNotices* notices, PrintExportHelp help = {});

  // The controls' state.
  int rangeButton = 0;  // 0: 1145 whole range, 1: 1146 page range
  std::string fromText = "1";
  std::string toText = "999";
  bool floatingFooter = false;
  bool separatorPages = false;
  int classButton = 1;  // 0: 1151 class 4 only, 1: 1152 any class
  bool externals = false;
  int seriesButton = 0;  // 0..2: 1157, 1158, 1159
  int pause = 0;         // the spin control's position
  std::map<int, bool> enabled;

  void onInitDialog();
  // 1147 or 1148 edited: the page range is chosen.
  void onPagesEdited() { rangeButton = 1; }
  // A click on one of the series group's buttons (0..2).
  void onSeriesClicked(int index);
  // False keeps the dialog open: a page field is empty or beyond 0..999 (told first).
  bool onOk();
  void onHelp() const { help_.show(); }

 private:
  int mode_;
  EditorRunOptions* record_;
  PrintRangeAnswers answers_;
  UserNotices* notices_;
  PrintExportHelp help_;
};

// What the print commands show: their messages and this dialog, which they open
// through it.
class PrintingUi {
 public:
  virtual ~PrintingUi() = default;
  // A plain message box.
  virtual void message(const std::string& text) = 0;
  // Runs the print range dialog modally: true after OK.
  virtual bool runPrintRange(PrintRange& dialog) = 0;
};

}  // namespace zeq::ui
