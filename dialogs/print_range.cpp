/*
 * Keeps the state of the print range dialog, enables its controls by mode and series choice, and
 * on OK checks the pages before writing the record and the answers.
 */
#include "dialogs/print_range.hpp"

#include <optional>

#include "dialogs/external_section_record.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace ids = print_range_ids;

// The externals box starts from the caller's answer; a null pointer leaves it clear.
PrintRange::PrintRange(int mode, EditorRunOptions* record, PrintRangeAnswers answers, bool floatingFooterPreset,
                       bool separatorPagesPreset, UserNotices* notices, PrintExportHelp help)
    : floatingFooter(floatingFooterPreset),
      separatorPages(separatorPagesPreset),
      externals(answers.externals && *answers.externals != 0),
      mode_(mode),
      record_(record),
      answers_(answers),
      notices_(notices),
      help_(std::move(help)) {}

void PrintRange::onInitDialog() {
  const bool project = mode_ == kProjectMode;
  for (int id : {ids::kSeparatorPages, ids::kClassFour, ids::kAnyClass}) enabled[id] = project;
  // Replays the current choice so that the dependent controls start in step with it.
  onSeriesClicked(seriesButton);
}

void PrintRange::onSeriesClicked(int index) {
  seriesButton = index;
  // External sections and the pause only apply to single prints; 1158 counts as 1159.
  const bool singles = index != 0;
  enabled[ids::kExternals] = singles;
  enabled[ids::kPause] = singles;
  enabled[ids::kPauseLabel] = singles;
}

bool PrintRange::onOk() {
  std::optional<int> pages[2];
  const std::string* texts[2] = {&fromText, &toText};
  // Both fields are checked even when the whole range is chosen, and before anything is written,
  // so a refused OK leaves the caller's data untouched.
  for (int i = 0; i < 2; ++i) {
    pages[i] = decimalValue(*texts[i]);
    if (!pages[i] || *pages[i] > ids::kHighestPage) {
      if (notices_) notices_->notice(ids::kPageRangeString, {"0", "999"}, NoticeIcon::Warning);
      return false;
    }
  }
  if (record_) {
    const bool whole = rangeButton == 0;
    record_->firstPage = whole ? 1 : *pages[0];
    record_->lastPage = whole ? ids::kHighestPage : *pages[1];
    // A pause outside 0 to 9 becomes 0, not the nearest limit: 12 gives 0.
    record_->pauseSeconds = pause >= 0 && pause <= ids::kHighestPause ? pause : 0;
    // The separator preset may be on in section mode too, where its box is disabled, so the mode
    // is checked again.
    record_->optionFlag = mode_ == kProjectMode && separatorPages ? 1 : 0;
    record_->floatingFooter = floatingFooter ? 1 : 0;
  }
  if (answers_.series) *answers_.series = seriesButton == 0 ? 1 : 0;
  if (answers_.classFilter) *answers_.classFilter = classButton == 0 ? 1 : 0;
  if (answers_.externals) *answers_.externals = externals ? 1 : 0;
  return true;
}

}  // namespace zeq::ui
