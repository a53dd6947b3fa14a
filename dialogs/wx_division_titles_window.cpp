#include "dialogs/wx_division_titles_window.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/docmdi.h>
#include <wx/docview.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "store/workspace_calls.hpp"
#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace ids = division_titles_ids;

namespace {

// Notices for a program that gave none: nothing shown.
struct SilentNotices final : UserNotices {
  void information(int, const std::vector<std::string>&) override {}
  void warning(const std::string&, const std::string&, NoticeIcon) override {}
  void fileError(const std::string&, int) override {}
};

// List 1001 for the core. The rule's widths were made for a smaller dialog font than this
// toolkit's: they are what a column gets at the least, and a column the rule shows is
// widened to its caption and to its longest text, so that neither is cut.
class ListAdapter final : public DivisionListPort {
 public:
  // Room beside a text in a header or a cell.
  static constexpr int kTextMargin = 16;

  explicit ListAdapter(wxListCtrl* list) : list_(list) {}
  void addStyles() override {
    // Grid lines; the report list selects whole rows already, and its header does not
    // reorder columns on this toolkit.
    list_->SetWindowStyleFlag(list_->GetWindowStyleFlag() | wxLC_HRULES | wxLC_VRULES);
  }
  bool insertColumn(int column, const std::string& caption, ColumnAlign align) override {
    const int format = align == ColumnAlign::centre ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT;
    const long at = list_->InsertColumn(column, fromUtf8(caption), format);
    if (at < 0) return false;
    captions_.insert(captions_.begin() + std::min<std::size_t>(static_cast<std::size_t>(at), captions_.size()),
                     fromUtf8(caption));
    return true;
  }
  void setColumnWidth(int column, int width) override {
    if (column < 0 || column >= list_->GetColumnCount()) return;
    const std::size_t c = static_cast<std::size_t>(column);
    if (c >= ruleWidths_.size()) ruleWidths_.resize(c + 1, 0);
    ruleWidths_[c] = width;
    if (width > 0 && c < captions_.size()) width = std::max(width, textWidth(captions_[c]));
    list_->SetColumnWidth(column, width);
  }
  void deleteAllRows() override { list_->DeleteAllItems(); }
  int insertRow(int index, std::int64_t data, bool selected) override {
    const long at = list_->InsertItem(index, wxString());
    if (at < 0) return -1;
    list_->SetItemData(at, static_cast<long>(data));
    if (selected) {
      const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
      list_->SetItemState(at, state, state);
    }
    return static_cast<int>(at);
  }
  void setCellText(int row, int column, const std::string& utf8) override {
    if (column < 0 || column >= list_->GetColumnCount()) return;
    const wxString text = fromUtf8(utf8);
    list_->SetItem(row, column, text);
    const std::size_t c = static_cast<std::size_t>(column);
    if (c < ruleWidths_.size() && ruleWidths_[c] > 0 && textWidth(text) > list_->GetColumnWidth(column))
      list_->SetColumnWidth(column, textWidth(text));
  }
  int firstSelectedRow() const override {
    return static_cast<int>(list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
  }
  std::int64_t rowData(int row) const override { return static_cast<std::int64_t>(list_->GetItemData(row)); }
  void repaintNow() override {
    list_->Refresh();
    list_->Update();
  }

 private:
  int textWidth(const wxString& text) const { return list_->GetTextExtent(text).x + kTextMargin; }

  wxListCtrl* list_;
  std::vector<wxString> captions_;
  std::vector<int> ruleWidths_;
};

// Dialog 212 for the core.
class EditTitleAdapter final : public EditTitlePort {
 public:
  EditTitleAdapter(wxWindow* parent, const strings::DialogTexts* texts) : parent_(parent), texts_(texts) {}
  bool run(TitleTexts& texts, const Check& check) override {
    WxEditTitleDialog dialog(parent_, texts_);
    return dialog.run(texts, check);
  }

 private:
  wxWindow* parent_;
  const strings::DialogTexts* texts_;
};

class DivisionDocument;

// The tab: form 199 and the core of the view over it. The form's parts go with the view
// (the tab itself may outlive it until the next idle pass).
class DivisionFrame final : public wxDocMDIChildFrame {
 public:
  DivisionFrame(wxDocument* document, wxView* view, const DivisionTitlesWindowParts& parts, CDAODivisionDoc& core)
      : wxDocMDIChildFrame(document, view, parts.parent, wxID_ANY, fromUtf8(divisionTitlesTitle(parts.language))) {
    const strings::DialogTexts* texts = parts.bundle ? parts.bundle->dialog(ids::kFormDialog) : nullptr;
    auto* panel = new wxPanel(this);
    second_ = new wxRadioButton(panel, ids::kSecondCatalogRadio, dialogControlText(texts, ids::kSecondCatalogRadio),
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    first_ = new wxRadioButton(panel, ids::kFirstCatalogRadio, dialogControlText(texts, ids::kFirstCatalogRadio));
    // One division is edited at a time: a click selects that row alone.
    list_ = new wxListCtrl(panel, ids::kList, wxDefaultPosition, wxDefaultSize,
                           wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);

    // The radio buttons in a row along the top, the list filling the rest.
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(second_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 24);
    radios->Add(first_, 0, wxALIGN_CENTER_VERTICAL);
    auto* form = new wxBoxSizer(wxVERTICAL);
    form->Add(radios, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    form->Add(list_, 1, wxEXPAND | wxALL, 10);
    panel->SetSizer(form);
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(panel, 1, wxEXPAND);
    SetSizer(whole);

    static SilentNotices silent;
    listPort_ = std::make_unique<ListAdapter>(list_);
    if (!parts.editDialog)
      ownDialog_ =
          std::make_unique<EditTitleAdapter>(this, parts.bundle ? parts.bundle->dialog(ids::kEditDialog) : nullptr);
    static const strings::StringBundle noStrings;
    core_ = std::make_unique<CDAODivisionView>(core, *listPort_, parts.editDialog ? *parts.editDialog : *ownDialog_,
                                               parts.notices ? *parts.notices : silent,
                                               parts.bundle ? parts.bundle->strings() : noStrings);

    second_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (core_) core_->OnSecondCatalog();
    });
    first_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
      if (core_) core_->OnFirstCatalog();
    });
    list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
      if (core_) core_->OnDblClkDivisionList();
    });
  }

  void initialUpdate() {
    if (!core_) return;
    core_->OnInitialUpdate();
    second_->SetValue(core_->selectedRadio == 0);
    first_->SetValue(core_->selectedRadio == 1);
    Layout();
  }

  // The view goes: nothing may reach its core any more.
  void detach() {
    core_.reset();
    ownDialog_.reset();
    listPort_.reset();
  }

 private:
  wxRadioButton* second_ = nullptr;
  wxRadioButton* first_ = nullptr;
  wxListCtrl* list_ = nullptr;
  std::unique_ptr<ListAdapter> listPort_;
  std::unique_ptr<EditTitleAdapter> ownDialog_;
  std::unique_ptr<CDAODivisionView> core_;
};

class DivisionTemplate;

// The document: the core, which owns the record set and counts the window for as long
// as the document lives.
class DivisionDocument final : public wxDocument {
 public:
  DivisionDocument(const DivisionTitlesWindowParts& parts, int& count) : parts_(parts), core_(parts.files, count) {}

  // The framework's own step would name the document after the next untitled number,
  // which the project documents count on; this one has a fixed title.
  bool OnNewDocument() override {
    SetDocumentSaved(false);
    if (!core_.OnNewDocument()) return false;  // another window is open: no message
    SetTitle(fromUtf8(divisionTitlesTitle(parts_.language)));
    for (wxView* view : GetViewsVector()) view->OnChangeFilename();
    return true;
  }
  // Nothing to save: titles are written as they are changed.
  bool OnSaveModified() override { return true; }
  bool IsModified() const override { return false; }

  CDAODivisionDoc& core() { return core_; }
  const DivisionTitlesWindowParts& parts() const { return parts_; }

 private:
  DivisionTitlesWindowParts parts_;
  CDAODivisionDoc core_;
};

class DivisionView final : public wxView {
 public:
  ~DivisionView() override {
    if (frame_) frame_->detach();
  }
  bool OnCreate(wxDocument* document, long) override {
    auto* doc = static_cast<DivisionDocument*>(document);
    frame_ = new DivisionFrame(document, this, doc->parts(), doc->core());
    SetFrame(frame_);
    frame_->Show(true);
    return true;
  }
  void OnDraw(wxDC*) override {}
  void initialUpdate() {
    if (frame_) frame_->initialUpdate();
  }

 private:
  wxWeakRef<DivisionFrame> frame_;
};

class DivisionTemplate final : public wxDocTemplate {
 public:
  DivisionTemplate(wxDocManager* manager, const DivisionTitlesWindowParts& parts, const strings::DocumentStrings* docs)
      : wxDocTemplate(manager, docs ? fromUtf8(docs->filterName) : wxString(), "*.txt", wxString(), "txt",
                      "Division titles document", "Division titles view", nullptr, nullptr, wxTEMPLATE_INVISIBLE),
        parts_(parts) {}

  void setParts(const DivisionTitlesWindowParts& parts) { parts_ = parts; }

 protected:
  wxDocument* DoCreateDocument() override {
    static int noCount = 0;
    return new DivisionDocument(parts_, parts_.documentCount ? *parts_.documentCount : noCount);
  }
  wxView* DoCreateView() override { return new DivisionView; }

 private:
  DivisionTitlesWindowParts parts_;
};

DivisionTemplate* findTemplate(wxDocManager& manager) {
  for (wxDocTemplate* candidate : manager.GetTemplatesVector())
    if (auto* found = dynamic_cast<DivisionTemplate*>(candidate)) return found;
  return nullptr;
}

}  // namespace

bool openDivisionTitlesWindow(wxDocManager& manager, const DivisionTitlesWindowParts& parts) {
  DivisionTemplate* tmpl = findTemplate(manager);
  if (tmpl) {
    tmpl->setParts(parts);
  } else {
    const strings::DocumentStrings* docs = parts.bundle ? parts.bundle->documentStrings(ids::kTemplate) : nullptr;
    tmpl = new DivisionTemplate(&manager, parts, docs);  // the manager owns it
  }
  // As the manager makes a new document, but from this template: it offers no choice of
  // templates, and this one is in no prompt.
  wxDocument* document = tmpl->CreateDocument(wxString(), wxDOC_NEW);
  if (!document) return false;
  document->SetDocumentName(tmpl->GetDocumentName());
  document->SetDocumentTemplate(tmpl);
  if (!document->OnNewDocument()) {
    // Discarded with its views and tab; the document's count goes with it.
    document->DeleteAllViews();
    return false;
  }
  if (auto* view = dynamic_cast<DivisionView*>(document->GetFirstView())) {
    view->initialUpdate();
    if (wxWindow* frame = view->GetFrame()) frame->SetFocus();
  }
  return true;
}

wxWindow* findDivisionTitlesWindow(wxDocManager& manager) {
  for (wxDocument* document : manager.GetDocumentsVector()) {
    if (!dynamic_cast<DivisionDocument*>(document)) continue;
    if (wxView* view = document->GetFirstView()) return view->GetFrame();
  }
  return nullptr;
}

// ---- Dialog 212 ----

WxEditTitleDialog::WxEditTitleDialog(wxWindow* parent, const strings::DialogTexts* texts)
    : wxDialog(parent, wxID_ANY, texts ? fromUtf8(texts->caption) : wxString(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  number_ = new wxTextCtrl(this, ids::kNumberField, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  english_ = new wxTextCtrl(this, ids::kEnglishField);
  french_ = new wxTextCtrl(this, ids::kFrenchField);
  // Room for a long title: 80 characters of an average width.
  const int wide = GetTextExtent(wxString('n', 64)).x;
  english_->SetMinSize(wxSize(wide, -1));
  french_->SetMinSize(wxSize(wide, -1));
  number_->SetMinSize(wxSize(GetTextExtent("MMMM").x + 16, -1));

  auto* fields = new wxFlexGridSizer(2, 8, 10);
  fields->AddGrowableCol(1, 1);
  const std::pair<int, wxTextCtrl*> rows[] = {
      {ids::kNumberLabel, number_}, {ids::kEnglishLabel, english_}, {ids::kFrenchLabel, french_}};
  for (const auto& [label, field] : rows) {
    fields->Add(new wxStaticText(this, label, dialogControlText(texts, label)), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(field, 1, field == number_ ? 0 : wxEXPAND);
  }
  message_ = new wxStaticText(this, kMessageId, wxString());
  message_->SetForegroundColour(wxColour(170, 0, 0));
  message_->Hide();

  wxStdDialogButtonSizer* buttons = okCancelButtons(this, texts, true);

  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(fields, 0, wxEXPAND | wxALL, 14);
  whole->Add(message_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 14);
  whole->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 14);
  SetSizerAndFit(whole);
  CentreOnParent();

  Bind(wxEVT_BUTTON, &WxEditTitleDialog::onOk, this, wxID_OK);
}

bool WxEditTitleDialog::run(TitleTexts& texts, const EditTitlePort::Check& check) {
  check_ = check;
  number_->ChangeValue(fromUtf8(texts.division));
  english_->ChangeValue(fromUtf8(texts.english));
  french_->ChangeValue(fromUtf8(texts.french));
  english_->SetFocus();
  if (ShowModal() != wxID_OK) return false;
  texts.english = toUtf8(english_->GetValue());
  texts.french = toUtf8(french_->GetValue());
  return true;
}

void WxEditTitleDialog::onOk(wxCommandEvent&) {
  const TitleTexts typed{toUtf8(number_->GetValue()), toUtf8(english_->GetValue()), toUtf8(french_->GetValue())};
  const std::string refusal = check_ ? check_(typed) : std::string();
  if (refusal.empty()) {
    EndModal(wxID_OK);
    return;
  }
  // The texts stay as typed; the reason shows below them.
  message_->SetLabel(fromUtf8(refusal));
  message_->Wrap(GetClientSize().x - 28);
  message_->Show();
  GetSizer()->Fit(this);
  Layout();
}

}  // namespace zeq::ui
