/*
 * Lays out the print range controls and keeps them in step with a PrintRange core, which holds the
 * values and decides what is allowed. read() copies the controls into the core and refresh()
 * copies the core back, so a handler reads, lets the core react and then shows the outcome. The
 * page fields are the exception: typing there updates only the range buttons. The core is held by
 * reference and must live as long as the dialog; after OK the caller finds the answers in it.
 */
#include "dialogs/wx_print_range.hpp"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace ids = print_range_ids;

namespace {

constexpr int kBorder = 12;
constexpr int kPagesFrame = 3221;
constexpr int kClassFrame = 3222;
constexpr int kSeriesFrame = 3223;
constexpr int kToLabel = 3226;

const strings::DialogTexts* textsOf(const strings::ResourceBundle* bundle) {
  return bundle ? bundle->dialog(ids::kTemplate) : nullptr;
}

}  // namespace

WxPrintRangeDialog::WxPrintRangeDialog(wxWindow* parent, PrintRange& core, const strings::ResourceBundle* bundle)
    : wxDialog(parent, wxID_ANY, textsOf(bundle) ? fromUtf8(textsOf(bundle)->caption) : wxString()), core_(core) {
  const strings::DialogTexts* texts = textsOf(bundle);

  // This group's buttons are placed by hand below, because the second one shares its row with the
  // two page fields.
  auto* pages = framedRadioGroup(this, range_, {ids::kWholeRange, ids::kPageRange}, texts, kPagesFrame, -1);
  wxWindow* pageBox = pages->GetStaticBox();
  pages->Add(range_->buttons()[0], 0, wxALL, kBorder / 2);
  auto* pageRow = new wxBoxSizer(wxHORIZONTAL);
  pageRow->Add(range_->buttons()[1], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder / 2);
  from_ = new wxTextCtrl(pageBox, ids::kFromPage);
  to_ = new wxTextCtrl(pageBox, ids::kToPage);
  from_->SetMaxLength(3);
  to_->SetMaxLength(3);
  // The fields take three characters but are measured for four, which leaves room so that an entry
  // such as 999 is not cut at the edge.
  const wxSize digits = from_->GetSizeFromTextSize(from_->GetTextExtent("9999").x);
  from_->SetMinSize(digits);
  to_->SetMinSize(digits);
  pageRow->Add(from_, 0, wxALIGN_CENTER_VERTICAL);
  pageRow->Add(new wxStaticText(pageBox, kToLabel, dialogControlText(texts, kToLabel)), 0,
               wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, kBorder / 2);
  pageRow->Add(to_, 0, wxALIGN_CENTER_VERTICAL);
  pages->Add(pageRow, 0, wxALL, kBorder / 2);

  auto* classes = framedRadioGroup(this, classes_, {ids::kClassFour, ids::kAnyClass}, texts, kClassFrame, kBorder / 2);

  auto* series = framedRadioGroup(this, series_, {ids::kSeries, ids::kSingles, ids::kSinglesToo}, texts, kSeriesFrame,
                                  kBorder / 2);
  wxWindow* seriesBox = series->GetStaticBox();
  // The box map is keyed by control id. read() and refresh() use operator[] without a check, so
  // each id they name must be entered here in the constructor; a missing one would yield a null
  // pointer.
  boxes_[ids::kExternals] = new wxCheckBox(seriesBox, ids::kExternals, dialogControlText(texts, ids::kExternals));
  series->Add(boxes_[ids::kExternals], 0, wxALL, kBorder / 2);
  auto* pauseRow = new wxBoxSizer(wxHORIZONTAL);
  pause_ = new wxSpinCtrl(seriesBox, ids::kPause, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                          ids::kHighestPause, 0);
  pauseRow->Add(pause_, 0, wxALIGN_CENTER_VERTICAL);
  pauseRow->Add(new wxStaticText(seriesBox, ids::kPauseLabel, dialogControlText(texts, ids::kPauseLabel)), 0,
                wxALIGN_CENTER_VERTICAL | wxLEFT, kBorder / 2);
  series->Add(pauseRow, 0, wxALL, kBorder / 2);

  auto* options = new wxBoxSizer(wxVERTICAL);
  for (int id : {ids::kFloatingFooter, ids::kSeparatorPages}) {
    boxes_[id] = new wxCheckBox(this, id, dialogControlText(texts, id));
    options->Add(boxes_[id], 0, wxALL, kBorder / 2);
  }

  auto* whole = new wxBoxSizer(wxVERTICAL);
  for (wxSizer* part : std::initializer_list<wxSizer*>{pages, classes, series})
    whole->Add(part, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
  whole->Add(options, 0, wxEXPAND | wxALL, kBorder / 2);
  whole->Add(okCancelButtons(this, texts, true), 0, wxEXPAND | wxALL, kBorder);
  SetSizerAndFit(whole);
  CentreOnParent();

  // The core sets its starting values before they are shown, and the events are bound after that,
  // so the first fill triggers no handler.
  core_.onInitDialog();
  refresh();

  for (wxTextCtrl* field : {from_, to_}) field->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onPagesEdited(); });
  for (wxRadioButton* b : series_->buttons()) b->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onSeries(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finishDialog(*this, wxID_CANCEL); }, wxID_CANCEL);
  bindHelpKey(*this, [this] { core_.onHelp(); });
}

// Defined here because the header only declares WxRadioGroup, and destroying a unique_ptr needs
// the complete type.
WxPrintRangeDialog::~WxPrintRangeDialog() = default;

bool WxPrintRangeDialog::run() { return ShowModal() == wxID_OK; }

// Copies every control, not just the one that changed, so the core judges the dialog as it stands
// on screen. The page texts go over as typed, without any conversion to numbers here.
void WxPrintRangeDialog::read() {
  core_.rangeButton = range_->choice();
  core_.fromText = toUtf8(from_->GetValue());
  core_.toText = toUtf8(to_->GetValue());
  core_.classButton = classes_->choice();
  core_.seriesButton = series_->choice();
  core_.pause = pause_->GetValue();
  core_.floatingFooter = boxes_[ids::kFloatingFooter]->GetValue();
  core_.separatorPages = boxes_[ids::kSeparatorPages]->GetValue();
  core_.externals = boxes_[ids::kExternals]->GetValue();
}

void WxPrintRangeDialog::refresh() {
  // While the flag is set, onPagesEdited() returns at once. Without it, a text event raised by
  // this fill would read half-updated controls back into the core.
  refreshing_ = true;
  range_->setChoice(core_.rangeButton);
  from_->ChangeValue(fromUtf8(core_.fromText));
  to_->ChangeValue(fromUtf8(core_.toText));
  classes_->setChoice(core_.classButton);
  series_->setChoice(core_.seriesButton);
  pause_->SetValue(core_.pause);
  boxes_[ids::kFloatingFooter]->SetValue(core_.floatingFooter);
  boxes_[ids::kSeparatorPages]->SetValue(core_.separatorPages);
  boxes_[ids::kExternals]->SetValue(core_.externals);
  // The core lists states by control id; an id with no window in this dialog is skipped.
  for (const auto& [id, on] : core_.enabled)
    if (wxWindow* w = FindWindow(id)) w->Enable(on);
  refreshing_ = false;
}

void WxPrintRangeDialog::onPagesEdited() {
  if (refreshing_) return;
  read();
  core_.onPagesEdited();
  // Only the range buttons are updated. A full refresh() would set the text of the field being
  // typed in and could move the caret.
  range_->setChoice(core_.rangeButton);
}

void WxPrintRangeDialog::onSeries() {
  read();
  // The core may change other values or enabled states in answer to the series button, hence the
  // full refresh afterwards.
  core_.onSeriesClicked(core_.seriesButton);
  refresh();
}

void WxPrintRangeDialog::onOk() {
  read();
  // If the core refuses, the dialog stays open with the user's entries untouched, ready to be
  // corrected.
  if (core_.onOk()) finishDialog(*this, wxID_OK);
}

bool runPrintRange(wxWindow* parent, PrintRange& core, const strings::ResourceBundle* bundle) {
  WxPrintRangeDialog dialog(parent, core, bundle);
  return dialog.run();
}

}  // namespace zeq::ui
