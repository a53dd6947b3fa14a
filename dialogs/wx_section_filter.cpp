/*
 * Shows the section filter dialog, with its census list, citation counts and filtering choice, and
 * the two list dialogs that can be opened from it. The cores supply captions, columns, rows and
 * texts, and the shared helpers turn these into report lists sized to their contents.
 * WxSectionFilterDialogs ties it together: it runs the filter dialog and passes itself as the port
 * through which the standards and references lists are shown. Both dialog classes can also finish
 * without a modal loop, in which case they hide themselves.
 */
#include "dialogs/wx_section_filter.hpp"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace ids = section_filter_ids;

namespace {

// Room beside a text in a header or a cell.
constexpr int kTextMargin = 16;

// Left alignment breaks out of the switch to the final return, which also covers a value outside
// the enumeration.
int listFormat(CellAlignment a) {
  switch (a) {
    case CellAlignment::centre: return wxLIST_FORMAT_CENTRE;
    case CellAlignment::right: return wxLIST_FORMAT_RIGHT;
    case CellAlignment::left: break;
  }
  return wxLIST_FORMAT_LEFT;
}

// Fills a report list. The widths are the least a column gets: a column is widened to
// its caption and its longest text, so that neither is cut in this toolkit's font.
// Returns the list's total width.
int fillReportList(wxListCtrl* list, const std::vector<ReportColumn>& columns, const std::vector<ReportRow>& rows) {
  // Measured text is already in pixels, while the column widths given by the core are scaled with
  // FromDIP() before the two are compared.
  const auto textWidth = [list](const wxString& s) { return list->GetTextExtent(s).x + kTextMargin; };
  std::vector<int> widths;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const wxString caption = fromUtf8(columns[c].caption);
    list->InsertColumn(static_cast<long>(c), caption, listFormat(columns[c].alignment));
    // A column sized to its header starts from 0, so its caption alone sets the minimum. With a
    // given width of 50 at normal scaling and a caption 70 pixels wide, the column starts at
    // max(50, 70 + 16) = 86; a cell text of 90 pixels later widens it to 106.
    int width = columns[c].width == kSizedToHeader ? 0 : list->FromDIP(columns[c].width);
    widths.push_back(std::max(width, textWidth(caption)));
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const long at = list->InsertItem(static_cast<long>(r), wxString());
    // Both limits are needed: a short row leaves its last cells blank, and cells beyond the last
    // column are dropped, which also keeps the index into widths in range.
    for (std::size_t c = 0; c < rows[r].size() && c < columns.size(); ++c) {
      const wxString text = fromUtf8(rows[r][c]);
      list->SetItem(at, static_cast<int>(c), text);
      if (!text.empty()) widths[c] = std::max(widths[c], textWidth(text));
    }
  }
  // The widths are applied only now, when every row has been measured.
  int total = 0;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    list->SetColumnWidth(static_cast<int>(c), widths[c]);
    total += widths[c];
  }
  return total;
}

// A list tall enough for `rows` rows below its header, as wide as its columns.
void sizeReportList(wxListCtrl* list, int columnsWidth, int rows) {
  // The row height is an estimate from the font. With a character height of 16 at normal scaling,
  // a row is 24 and the header 30, so 16 rows ask for 30 + 384 + 8 = 422 pixels.
  const int row = list->GetCharHeight() + list->FromDIP(8);
  const int header = row + list->FromDIP(6);
  list->SetMinSize(wxSize(columnsWidth + list->FromDIP(24), header + row * rows + list->FromDIP(8)));
}

// F1 shows the dialog's help page.
template <typename Dialog>
void bindHelpKey(Dialog* dialog) {
  // The dialog type must have an onHelp() that can be called from here. Keys other than F1 are
  // skipped on, since a key hook that kept them would stop typing, Tab and Escape from working in
  // the dialog.
  dialog->Bind(wxEVT_CHAR_HOOK, [dialog](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1) {
      dialog->onHelp();
      return;
    }
    event.Skip();
  });
}

}  // namespace

// ---- Template 172 ----

WxSectFilterDialog::WxSectFilterDialog(wxWindow* parent, SectFilter& core, SectionListsPort& lists,
                                       const SectionFilterParts& parts)
    : wxDialog(parent, wxID_ANY, fromUtf8(core.caption()), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      core_(core),
      lists_(lists),
      parts_(parts) {
  const strings::DialogTexts* texts = parts.bundle ? parts.bundle->dialog(ids::kFilterDialog) : nullptr;

  list_ = new wxListCtrl(this, ids::kCensusList, wxDefaultPosition, wxDefaultSize,
                         wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  const int width = fillReportList(list_, core.columns(), core.rows());
  sizeReportList(list_, width, SectFilter::kRows);

  // The counts: a row each for standards and references, a column each for the items
  // cited in PART 1, all citations and the further uses; the list's button beside them.
  auto* counts = new wxFlexGridSizer(5, 6, 12);
  // The grid has five columns: label, three counts, button. The first takes any spare width, and
  // the two spacers fill the header cells above the labels and the buttons.
  counts->AddGrowableCol(0, 1);
  counts->AddSpacer(0);
  for (int label : {ids::kInPart1Label, ids::kTotalLabel, ids::kOtherUsesLabel})
    counts->Add(new wxStaticText(this, label, dialogControlText(texts, label)), 0, wxALIGN_CENTER_HORIZONTAL);
  counts->AddSpacer(0);
  const int countWidth = GetTextExtent("00000").x;
  // One entry per grid line. The field first is the id of the line's leftmost count, and the
  // enabled states are asked from the core once, while the dialog is being built.
  const struct {
    int label;
    int first;
    int button;
    bool enabled;
  } lines[] = {{ids::kStandardsLabel, ids::kStandardsInPart1, ids::kStandardsButton, core.standardsEnabled()},
               {ids::kReferencesLabel, ids::kReferencesInPart1, ids::kReferencesButton, core.referencesEnabled()}};
  for (const auto& line : lines) {
    counts->Add(new wxStaticText(this, line.label, dialogControlText(texts, line.label)), 0, wxALIGN_CENTER_VERTICAL);
    // The three count ids of a line must follow one another, in the order of the column headings,
    // as only the first is given.
    for (int id = line.first; id < line.first + 3; ++id) {
      // A fixed width without automatic resizing keeps the numbers centred under their headings
      // whatever their length.
      auto* count = new wxStaticText(this, id, fromUtf8(core.countText(id)), wxDefaultPosition, wxSize(countWidth, -1),
                                     wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
      counts->Add(count, 0, wxALIGN_CENTER);
    }
    auto* button = new wxButton(this, line.button, dialogControlText(texts, line.button));
    button->Enable(line.enabled);
    counts->Add(button, 0, wxEXPAND);
  }

  auto* group = new wxStaticBoxSizer(wxHORIZONTAL, this, dialogControlText(texts, ids::kFilteringLabel));
  for (int i = 0; i < ids::kFilteringChoices; ++i) {
    // Only the first button carries wxRB_GROUP, which starts the group; the others join it, so
    // choosing one clears the rest. The ids run on from kFilteringRadio.
    radios_[i] = new wxRadioButton(group->GetStaticBox(), ids::kFilteringRadio + i,
                                   dialogControlText(texts, ids::kFilteringRadio + i), wxDefaultPosition, wxDefaultSize,
                                   i == 0 ? wxRB_GROUP : 0);
    group->Add(radios_[i], 0, wxALL, 6);
  }
  // A stored choice below 0 or past the last button falls back to the first, which keeps the array
  // index valid and one button always set.
  const int preset = core.choice >= 0 && core.choice < ids::kFilteringChoices ? core.choice : 0;
  radios_[preset]->SetValue(true);

  wxStdDialogButtonSizer* buttons = okCancelButtons(this, texts, true);

  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(list_, 1, wxEXPAND | wxALL, 12);
  whole->Add(counts, 0, wxEXPAND | wxLEFT | wxRIGHT, 12);
  whole->Add(group, 0, wxEXPAND | wxALL, 12);
  whole->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(whole);
  CentreOnParent();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onStandards(); }, ids::kStandardsButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onReferences(); }, ids::kReferencesButton);
  bindHelpKey(this);
}

bool WxSectFilterDialog::run() { return ShowModal() == wxID_OK; }

// EndModal() may only be called while the dialog is modal. Shown otherwise, the dialog stores its
// return code and hides, so the caller can still ask for the result.
void WxSectFilterDialog::finish(int code) {
  if (IsModal()) {
    EndModal(code);
  } else {
    SetReturnCode(code);
    Hide();
  }
}

void WxSectFilterDialog::onOk() {
  // The index of the button that is on becomes the choice, and it must be in the core before its
  // onOk() runs. Cancel skips this, so the core's choice is not changed from the buttons.
  for (int i = 0; i < ids::kFilteringChoices; ++i)
    if (radios_[i]->GetValue()) core_.choice = i;
  core_.onOk();
  finish(wxID_OK);
}

void WxSectFilterDialog::onCancel() { finish(wxID_CANCEL); }
// The core receives the port and not a window, so it needs no knowledge of wx. When opened by
// showSectionFilter(), that port is the WxSectionFilterDialogs object.
void WxSectFilterDialog::onStandards() { core_.onStandards(lists_); }
void WxSectFilterDialog::onReferences() { core_.onReferences(lists_); }
void WxSectFilterDialog::onHelp() { showSectionFilterHelp(core_.helpTopic(), parts_.helpFile, parts_.help); }

// ---- Templates 173 and 174 ----

WxSectionListDialog::WxSectionListDialog(wxWindow* parent, int dialogId, int listId, const std::string& caption,
                                         const std::vector<ReportColumn>& columns, const std::vector<ReportRow>& rows,
                                         int helpTopic, const SectionFilterParts& parts)
    : wxDialog(parent, wxID_ANY, fromUtf8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      helpTopic_(helpTopic),
      parts_(parts) {
  const strings::DialogTexts* texts = parts.bundle ? parts.bundle->dialog(dialogId) : nullptr;
  auto* list =
      new wxListCtrl(this, listId, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  const int width = fillReportList(list, columns, rows);
  // The list asks for at least 6 and at most 16 visible rows: 3 rows still get room for 6, 10 get
  // 10, and 40 get 16 with the rest reached by scrolling.
  sizeReportList(list, width, std::clamp(static_cast<int>(rows.size()), 6, 16));

  wxStdDialogButtonSizer* buttons = okCancelButtons(this, texts, false);

  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(list, 1, wxEXPAND | wxALL, 12);
  whole->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  SetSizerAndFit(whole);
  CentreOnParent();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  // This class has no onHelp(), so it cannot use the template above and handles F1 itself with the
  // topic it was given.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_F1) {
      showSectionFilterHelp(helpTopic_, parts_.helpFile, parts_.help);
      return;
    }
    event.Skip();
  });
}

void WxSectionListDialog::run() { ShowModal(); }

void WxSectionListDialog::onOk() {
  if (IsModal())
    EndModal(wxID_OK);
  else
    Hide();
}

// ---- The ports ----

bool WxSectionFilterDialogs::showSectionFilter(std::uint8_t& choice) {
  SectFilter core(choice, prefs_, parser_);
  WxSectFilterDialog dialog(parent_, core, *this, parts_);
  // The dialog lives on this function's stack, so filter_ is valid only while run() is active and
  // is cleared before returning; otherwise it would point to a destroyed window.
  filter_ = &dialog;
  const bool confirmed = dialog.run();
  filter_ = nullptr;
  return confirmed;
}

// The list dialog copies the texts into its controls while it is built and runs modally, so this
// returns only once the user has closed it.
void WxSectionFilterDialogs::showStandards(const SectStandards& d) {
  WxSectionListDialog dialog(owner(), ids::kStandardsDialog, ids::kStandardsList, d.caption(), d.columns(), d.rows(),
                             d.helpTopic(), parts_);
  dialog.run();
}

void WxSectionFilterDialogs::showReferences(const SectReferences& d) {
  WxSectionListDialog dialog(owner(), ids::kReferencesDialog, ids::kReferencesList, d.caption(), d.columns(), d.rows(),
                             d.helpTopic(), parts_);
  dialog.run();
}

}  // namespace zeq::ui
