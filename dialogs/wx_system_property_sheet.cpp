/*
 * Shows the core's preference values as one page per map and gives the edited values back. The
 * constructor fills each page from the core; the edits return only in onOk, so Cancel drops them.
 * An index into pages_ is also the core's page index, and control ids are the keys of the values
 * on both sides. The first page has an extra step, run at opening and at each return to it, in
 * which the core decides whether the system defaults button is enabled.
 */
#include "dialogs/wx_system_property_sheet.hpp"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

constexpr int kBorder = 6;
// A tab's room beside its text.
constexpr int kTabRoom = 40;

}  // namespace

WxPreferencePage::WxPreferencePage(wxWindow* parent, const PreferencePageMap& map, const strings::DialogTexts* texts,
                                   int columns)
    : wxPanel(parent, wxID_ANY), map_(map) {
  const std::vector<PreferenceControl>& controls = map.controls();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // Rounded up, so the first column takes the odd control: five controls split into three and two.
  // With no controls this is 0, but the loop that divides by it does not run then.
  const std::size_t perColumn = columns > 1 ? (controls.size() + 1) / 2 : controls.size();
  wxBoxSizer* column = nullptr;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (i % perColumn == 0) {
      column = new wxBoxSizer(wxVERTICAL);
      row->Add(column, 1, wxEXPAND | wxALL, kBorder);
    }
    const PreferenceControl& c = controls[i];
    if (c.kind == ControlKind::check) {
      auto* box = new wxCheckBox(this, c.id, dialogControlText(texts, c.id));
      checks_[c.id] = box;
      column->Add(box, 0, wxALL, kBorder);
      continue;
    }
    auto* frame = new wxStaticBoxSizer(wxVERTICAL, this, dialogControlText(texts, c.id + kGroupFrameOffset));
    // The group is built in place in the map, whose elements do not move, so the reference holds
    // while later groups are added. The buttons are children of the static box, as are the notes
    // below.
    const WxRadioGroup& group = groups_.try_emplace(c.id, frame->GetStaticBox(), c.buttons, texts, true).first->second;
    for (wxRadioButton* button : group.buttons()) {
      frame->Add(button, 0, wxALL, kBorder / 2);
      // A button with id 1000 would have its note under 3100; without such a text, or without any
      // texts, the button stands alone.
      const int noteId = button->GetId() + kButtonNoteOffset;
      if (!texts || texts->controls.count(noteId) == 0) continue;
      auto* note = new wxStaticText(frame->GetStaticBox(), noteId, dialogControlText(texts, noteId));
      note->Wrap(FromDIP(260));
      // Under the button's text, past its circle.
      auto* indented = new wxBoxSizer(wxHORIZONTAL);
      indented->AddSpacer(FromDIP(24));
      indented->Add(note, 0);
      frame->Add(indented, 0, wxRIGHT | wxBOTTOM, kBorder / 2);
    }
    column->Add(frame, 0, wxEXPAND | wxALL, kBorder);
  }
  SetSizerAndFit(row);
}

void WxPreferencePage::setValues(const ControlValues& values) {
  // Only a stored 1 ticks a box; any other value leaves it clear.
  for (auto& [id, box] : checks_) box->SetValue(prefmap::valueOf(values, id) == 1);
  for (auto& [id, group] : groups_) group.setChoice(prefmap::valueOf(values, id));
}

// Covers the same ids that setValues reads, with a box as 1 or 0 and a group as its current
// choice.
ControlValues WxPreferencePage::values() const {
  ControlValues out;
  for (const auto& [id, box] : checks_) out[id] = box->GetValue() ? 1 : 0;
  for (const auto& [id, group] : groups_) out[id] = group.choice();
  return out;
}

wxCheckBox* WxPreferencePage::checkBox(int id) const {
  const auto it = checks_.find(id);
  return it == checks_.end() ? nullptr : it->second;
}

wxRadioButton* WxPreferencePage::radioButton(int id) const {
  for (const auto& [group, buttons] : groups_)
    for (wxRadioButton* b : buttons.buttons())
      if (b->GetId() == id) return b;
  return nullptr;
}

WxSystemPropertySheet::WxSystemPropertySheet(wxWindow* parent, SystemPropertySheet& core,
                                             const PreferenceWindowParts& parts)
    : core_(core), parts_(parts) {
  // The base class was default-constructed, so the window, its buttons and its book exist only
  // from here on; the pages need the book as their parent.
  Create(parent, wxID_ANY, fromUtf8(core.title()));
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  for (const PreferencePageMap* map : core.pages()) {
    const strings::DialogTexts* texts = parts.bundle ? parts.bundle->dialog(map->templateId()) : nullptr;
    auto* page = new WxPreferencePage(GetBookCtrl(), *map, texts);
    // pages_.size() is the index of the page being added only because push_back comes after: 0 for
    // the first page, 1 for the second.
    page->setValues(core.values(pages_.size()));
    pages_.push_back(page);
    GetBookCtrl()->AddPage(page, texts ? fromUtf8(texts->caption) : wxString(map->name()));
  }
  // Wide enough for every tab: GTK would scroll the tabs of a narrower book.
  int tabs = 0;
  for (std::size_t i = 0; i < GetBookCtrl()->GetPageCount(); ++i)
    tabs += GetBookCtrl()->GetTextExtent(GetBookCtrl()->GetPageText(i)).x + FromDIP(kTabRoom);
  GetBookCtrl()->SetMinSize(wxSize(tabs, -1));
  labelOkButton(*this, parts.bundle);
  // An empty text from the core keeps the label wx gave the button.
  if (!core.cancelText().empty())
    if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel(fromUtf8(core.cancelText()));
  if (!core.helpText().empty())
    if (wxWindow* help = FindWindow(wxID_HELP)) help->SetLabel(fromUtf8(core.helpText()));
  // Comes after the pages, the book's least width and the labels, so the dialog's size takes them
  // all in.
  LayoutDialog();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCancel(); }, wxID_CANCEL);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onHelp(); }, wxID_HELP);
  // Bound once all pages are in, so onPageChanged never meets a half-filled pages_. Skip() lets
  // other handlers see the event too.
  GetBookCtrl()->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    onPageChanged();
    event.Skip();
  });
  bindHelpKey(*this, [this] { onHelp(); });
  // The first page is active from the start.
  onPageChanged();
}

void WxSystemPropertySheet::onPageChanged() {
  if (GetBookCtrl()->GetSelection() != 0) return;
  // The core is told of the activation before it is asked about the button, so the answer belongs
  // to this visit to the page.
  core_.onSetActiveSystemPage();
  if (wxRadioButton* button = pages_[0]->radioButton(sheet_ids::kSystemDefaultsButton))
    button->Enable(core_.systemDefaultsEnabled());
}

void WxSystemPropertySheet::onOk() {
  // Every page is copied back, including those never opened, since all were filled at
  // construction. This has to precede applyOnOk(), which would otherwise work on the values from
  // before the edits.
  for (std::size_t i = 0; i < pages_.size(); ++i) core_.values(i) = pages_[i]->values();
  core_.applyOnOk();
  finishDialog(*this, wxID_OK);
}

void WxSystemPropertySheet::onCancel() { finishDialog(*this, wxID_CANCEL); }

void WxSystemPropertySheet::onHelp() {
  showContextHelp(this, parts_.helpFile, kHelpShowTopic, sheet_ids::kHelpTopic, parts_.help);
}

}  // namespace zeq::ui
