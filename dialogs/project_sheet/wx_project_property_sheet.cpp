/*
 * Shows the project property sheet with wxWidgets and moves values between its controls and the
 * window-free page objects, called the core here. A page's show writes core values to the controls
 * and read takes them back; activate runs when a tab comes to the front and leave when it is about
 * to go, which can hold the user there. Button handlers change the core and then call show, so the
 * controls follow it. The protection panel and the font chooser stand apart from the tabs and
 * follow the same split between window and data.
 */
#include "dialogs/project_sheet/wx_project_property_sheet.hpp"

#include <cmath>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fontdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "store/app_context.hpp"
#include "ui/wx_dialog_parts.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace ids = sheet_ids;

namespace {

constexpr int kPad = 6;

// A panel of one template, its texts from the bundle.
class Page : public WxSheetPage {
 public:
  // The panel is a child of the book, which destroys it; the page object keeps a plain pointer.
  // Without a bundle there are no dialog texts and the caption is empty.
  Page(wxWindow* book, const strings::ResourceBundle* bundle, int templateId)
      : panel_(new wxPanel(book, wxID_ANY)), texts_(bundle ? bundle->dialog(templateId) : nullptr) {}
  wxPanel* panel() override { return panel_; }
  wxString caption() const { return texts_ ? fromUtf8(texts_->caption) : wxString(); }

 protected:
  wxString text(int id) const { return dialogControlText(texts_, id); }
  wxStaticText* label(int id) { return new wxStaticText(panel_, id, text(id)); }
  wxTextCtrl* edit(int id, int width = -1, long style = 0) {
    return new wxTextCtrl(panel_, id, wxString(), wxDefaultPosition, wxSize(width, -1), style);
  }
  wxCheckBox* check(int id) { return new wxCheckBox(panel_, id, text(id)); }
  wxButton* button(int id) { return new wxButton(panel_, id, text(id)); }
  template <typename T>
  T* find(int id) {
    // The search covers this panel and its children, those inside static boxes included. It has to
    // start at the panel, since ids repeat between pages: 1044 is a check box on the page format
    // page and an edit field on the contents page. The cast is unchecked, so the type asked for
    // must be that of the control created under the id.
    return static_cast<T*>(panel_->FindWindow(id));
  }
  void setText(int id, const std::string& utf8) { find<wxWindow>(id)->SetLabel(fromUtf8(utf8)); }
  // ChangeValue sends no text event, unlike SetValue, so filling a field is not taken for typing.
  void setEdit(int id, const std::string& utf8) { find<wxTextCtrl>(id)->ChangeValue(fromUtf8(utf8)); }
  std::string editText(int id) { return toUtf8(find<wxTextCtrl>(id)->GetValue()); }
  // The core may name ids that this page has no control for; they are passed over.
  void enable(const std::map<int, bool>& enabled) {
    for (const auto& [id, on] : enabled)
      if (wxWindow* w = panel_->FindWindow(id)) w->Enable(on);
  }
  // Called once the page's content is complete: it adds the outer margin and hands the sizers to
  // the panel, which then owns them.
  void finish(wxSizer* content) {
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, 12);
    panel_->SetSizer(outer);
  }

  wxPanel* panel_;
  const strings::DialogTexts* texts_;
};

// ---- General (106) ----

class GeneralPage final : public Page {
 public:
  GeneralPage(wxWindow* book, const strings::ResourceBundle* bundle, ProjectPPGeneral& core)
      : Page(book, bundle, ids::kGeneralPage), core_(core) {
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* language = new wxStaticBoxSizer(wxHORIZONTAL, panel_, text(1179));
    // The radio buttons are created as children of the static box, and the order of the ids gives
    // the choice numbers: 0 English, 1 French, the same values the core's language uses.
    language_ = std::make_unique<WxRadioGroup>(
        language->GetStaticBox(), std::vector<int>{ids::kLanguageEnglish, ids::kLanguageFrench}, texts_, false);
    for (wxRadioButton* b : language_->buttons()) language->Add(b, 0, wxALL, kPad);
    content->Add(language, 0, wxEXPAND | wxBOTTOM, kPad);
    content->Add(label(1180), 0, wxBOTTOM, 2);
    content->Add(edit(ids::kTitle, 420), 0, wxEXPAND | wxBOTTOM, 2 * kPad);
    auto* defaults = new wxStaticBoxSizer(wxVERTICAL, panel_, text(1181));
    // These buttons are children of the static box, yet the handlers bound to the panel below
    // still get their clicks, because command events travel up through the parents.
    for (int id : {ids::kAdoptDefaults, ids::kBuiltInDefaults})
      defaults->Add(new wxButton(defaults->GetStaticBox(), id, text(id)), 0, wxEXPAND | wxALL, kPad);
    content->Add(defaults, 0, wxEXPAND | wxBOTTOM, kPad);
    content->Add(button(ids::kAllSections), 0, wxEXPAND);
    finish(content);
    // The limit counts characters, not the bytes of the UTF-8 text that read stores.
    find<wxTextCtrl>(ids::kTitle)->SetMaxLength(80);
    panel_->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { command(&ProjectPPGeneral::onAllSections); }, ids::kAllSections);
    panel_->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { command(&ProjectPPGeneral::onAdoptDefaults); }, ids::kAdoptDefaults);
    panel_->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { command(&ProjectPPGeneral::onBuiltInDefaults); },
        ids::kBuiltInDefaults);
  }
  void show() override {
    // Any language other than 0 selects the second button.
    language_->setChoice(core_.language == 0 ? 0 : 1);
    setEdit(ids::kTitle, core_.title);
    enable(core_.enabled);
  }
  void read() override {
    // With no button chosen the language becomes 0, so -1 is not written back to the core.
    core_.language = language_->choice() < 0 ? 0 : language_->choice();
    core_.title = editText(ids::kTitle);
  }
  void activate() override {
    // The core first works out which buttons are enabled; show then carries that to the controls.
    core_.onSetActive();
    show();
  }

 private:
  void command(void (ProjectPPGeneral::*handler)()) {
    // The controls are read before the handler runs, because show rewrites them from the core
    // afterwards; without this a title typed but not yet taken would be lost on a button press.
    read();
    (core_.*handler)();
    show();
  }
  ProjectPPGeneral& core_;
  std::unique_ptr<WxRadioGroup> language_;
};

// ---- Page format (145) ----

class PageFormatPage final : public Page {
 public:
  PageFormatPage(wxWindow* book, const strings::ResourceBundle* bundle, ProjectPPPageFormat& core,
                 const ProjectSheetServices& services)
      : Page(book, bundle, ids::kPageFormatPage), core_(core), services_(services) {
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, kPad, 2 * kPad);
    grid->Add(label(1045), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit(ids::kWidth, 90), 0);
    content->Add(grid, 0, wxBOTTOM, kPad);
    // An output line: show fills it from the core's text and read leaves it alone.
    content->Add(new wxStaticText(panel_, ids::kLineLength, wxString()), 0, wxEXPAND | wxBOTTOM, 2 * kPad);
    auto* margins = new wxStaticBoxSizer(wxVERTICAL, panel_, text(1046));
    auto* marginGrid = new wxFlexGridSizer(4, kPad, 2 * kPad);
    // The order of these ids ties each field to an element of core_.margins. The same list stands
    // in show and read, and the three must stay in step, or margins would change places between
    // showing and reading.
    const int marginIds[] = {ids::kMargin1, ids::kMargin2, ids::kMargin3, ids::kMargin4};
    const int labelIds[] = {1051, 1052, 1053, 1054};
    for (int i = 0; i < 4; ++i) {
      marginGrid->Add(new wxStaticText(margins->GetStaticBox(), labelIds[i], text(labelIds[i])), 0,
                      wxALIGN_CENTER_VERTICAL);
      marginGrid->Add(new wxTextCtrl(margins->GetStaticBox(), marginIds[i], wxString(), wxDefaultPosition,
                                     wxSize(80, -1)));
    }
    margins->Add(marginGrid, 0, wxALL, kPad);
    content->Add(margins, 0, wxEXPAND | wxBOTTOM, 2 * kPad);
    content->Add(check(ids::kTopLine), 0, wxBOTTOM, kPad);
    content->Add(check(ids::kPageFlag), 0);
    finish(content);
  }
  void show() override {
    setEdit(ids::kWidth, core_.width);
    const int marginIds[] = {ids::kMargin1, ids::kMargin2, ids::kMargin3, ids::kMargin4};
    for (int i = 0; i < 4; ++i) setEdit(marginIds[i], core_.margins[static_cast<std::size_t>(i)]);
    setText(ids::kLineLength, core_.lineLengthText);
    find<wxCheckBox>(ids::kTopLine)->SetValue(core_.topLine);
    find<wxCheckBox>(ids::kPageFlag)->SetValue(core_.pageFlag);
  }
  void read() override {
    core_.width = editText(ids::kWidth);
    const int marginIds[] = {ids::kMargin1, ids::kMargin2, ids::kMargin3, ids::kMargin4};
    for (int i = 0; i < 4; ++i) core_.margins[static_cast<std::size_t>(i)] = editText(marginIds[i]);
    core_.topLine = find<wxCheckBox>(ids::kTopLine)->GetValue();
    core_.pageFlag = find<wxCheckBox>(ids::kPageFlag)->GetValue();
  }
  bool leave() override {
    // The core checks its own strings, so the controls have to be read first. A refusal returns
    // false, which vetoes the tab change or keeps the sheet open on OK, and puts the focus in the
    // width field.
    read();
    if (core_.checkValues()) return true;
    find<wxTextCtrl>(ids::kWidth)->SetFocus();
    return false;
  }
  void help() override { services_.showHelp(sheet_help::kPageFormat); }

 private:
  ProjectPPPageFormat& core_;
  const ProjectSheetServices& services_;
};

// ---- Paragraph format (146) ----

class ParaFormatPage final : public Page {
 public:
  ParaFormatPage(wxWindow* book, const strings::ResourceBundle* bundle, ProjectPPParaFormat& core,
                 const ProjectSheetServices& services)
      : Page(book, bundle, ids::kParaFormatPage), core_(core), services_(services) {
    auto* content = new wxBoxSizer(wxVERTICAL);
    content->Add(check(ids::kJustify), 0, wxBOTTOM, 2 * kPad);
    // The row labels are the core's lines, one per row of the grid.
    auto* grid = new wxFlexGridSizer(4, 3, 2 * kPad);
    // Fills the corner above the row labels, so that the three headings stand over the value
    // columns.
    grid->AddSpacer(0);
    for (int id : {1263, 1264, 1265}) grid->Add(label(id), 0, wxALIGN_CENTER_HORIZONTAL);
    const auto& cid = ProjectPPParaFormat::kControlIds;
    // Rows 0 and 1 have a single field each and two spacers to fill the four grid columns. Rows 2
    // to 10 are levels 0 to 8 with three fields each.
    for (int row = 0; row < 11; ++row) {
      auto* rowLabel = new wxStaticText(panel_, wxID_ANY, wxString());
      rowLabels_.push_back(rowLabel);
      grid->Add(rowLabel, 0, wxALIGN_CENTER_VERTICAL);
      if (row < 2) {
        grid->Add(edit(cid[static_cast<std::size_t>(row)], 50));
        grid->AddSpacer(0);
        grid->AddSpacer(0);
      } else {
        const std::size_t level = static_cast<std::size_t>(row - 2);
        // The id table holds the three columns one after another, nine levels each, behind the two
        // single values. Row 4 is level 2 and takes the entries 4, 13 and 22; the last row ends at
        // entry 28.
        for (std::size_t column : {2 + level, 11 + level, 20 + level}) grid->Add(edit(cid[column], 50));
      }
    }
    content->Add(grid, 0, wxBOTTOM, 2 * kPad);
    auto* presets = new wxBoxSizer(wxHORIZONTAL);
    presets->Add(button(ids::kZeqPreset), 0, wxRIGHT, kPad);
    presets->Add(button(ids::kBwtPreset), 0);
    content->Add(presets, 0);
    finish(content);
    panel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { preset(&ProjectPPParaFormat::onZeqPreset); }, ids::kZeqPreset);
    panel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { preset(&ProjectPPParaFormat::onBwtPreset); }, ids::kBwtPreset);
    // Prepares the core's state; the controls get it when the sheet calls show on its pages.
    core_.onInitDialog();
  }
  void show() override {
    find<wxCheckBox>(ids::kJustify)->SetValue(core_.justify);
    // An escape character of 0 turns off wxSplit's escaping, so a backslash in a label stays as it
    // is and does not join two lines.
    wxArrayString lines = wxSplit(fromUtf8(core_.rowLabels), '\n', 0);
    for (std::size_t i = 0; i < rowLabels_.size(); ++i) {
      // With fewer lines than rows the remaining labels are blank, which also clears a text shown
      // earlier.
      wxString line = i < lines.size() ? lines[i] : wxString();
      line.Replace("\t", "");
      rowLabels_[i]->SetLabel(line);
    }
    for (std::size_t i = 0; i < ProjectPPParaFormat::kValues; ++i)
      setEdit(ProjectPPParaFormat::kControlIds[i], core_.values[i]);
    enable(core_.enabled);
  }
  void read() override {
    // Row labels are output and are not read; the justify mark and the values are.
    core_.justify = find<wxCheckBox>(ids::kJustify)->GetValue();
    for (std::size_t i = 0; i < ProjectPPParaFormat::kValues; ++i)
      core_.values[i] = editText(ProjectPPParaFormat::kControlIds[i]);
  }
  void activate() override {
    core_.onSetActive();
    show();
  }
  void help() override { services_.showHelp(sheet_help::kParaFormat); }

 private:
  // The preset shows in the controls; the strings take it when the page is left.
  void preset(void (ProjectPPParaFormat::*handler)()) {
    // Takes in what was typed before the preset changes the core, so that fields the preset leaves
    // alone keep their new text when show rewrites them.
    read();
    (core_.*handler)();
    show();
  }
  ProjectPPParaFormat& core_;
  const ProjectSheetServices& services_;
  std::vector<wxStaticText*> rowLabels_;
};

// ---- Font (142) ----

class FontPage final : public Page {
 public:
  FontPage(wxWindow* book, const strings::ResourceBundle* bundle, ProjectPPFont& core,
           const ProjectSheetServices& services)
      : Page(book, bundle, ids::kFontPage), core_(core), services_(services) {
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, kPad, 2 * kPad);
    grid->Add(label(1028), 0);
    // Face and size are static texts, so the font can be changed through the chooser button alone.
    // The fixed width leaves room for a face set later.
    grid->Add(new wxStaticText(panel_, ids::kFaceText, wxString(), wxDefaultPosition, wxSize(240, -1)), 1, wxEXPAND);
    grid->Add(label(1029), 0);
    grid->Add(new wxStaticText(panel_, ids::kSizeText, wxString()), 0);
    content->Add(grid, 0, wxBOTTOM, 2 * kPad);
    content->Add(button(ids::kChooseFont), 0);
    finish(content);
    panel_->Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          // The core runs the chooser and decides whether to take the answer; show then displays
          // whatever it holds, changed or not.
          core_.onChooseFont();
          show();
        },
        ids::kChooseFont);
  }
  void show() override {
    setText(ids::kFaceText, core_.faceText);
    setText(ids::kSizeText, core_.sizeText);
  }
  // There is no input to read: onChooseFont works on the core directly.
  void read() override {}
  void activate() override {
    core_.onSetActive();
    show();
  }
  void help() override { services_.showHelp(sheet_help::kFont); }

 private:
  ProjectPPFont& core_;
  const ProjectSheetServices& services_;
};

// ---- Header layout (225) ----

class HeaderPage final : public Page {
 public:
  HeaderPage(wxWindow* book, const strings::ResourceBundle* bundle, ProjectPPHeader& core,
             const ProjectSheetServices& services)
      : Page(book, bundle, ids::kHeaderPage), core_(core), services_(services) {
    auto* content = new wxBoxSizer(wxVERTICAL);
    // The helper creates the radio group into kind_, which show and read use later, so this has to
    // come before either is called.
    content->Add(framedRadioGroup(panel_, kind_, {ids::kLayout1, ids::kLayout2}, texts_, 1167, kPad), 0,
                 wxEXPAND | wxBOTTOM, 2 * kPad);
    content->Add(button(ids::kResetLayout), 0);
    finish(content);
    panel_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { select(1); }, ids::kLayout1);
    panel_->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { select(2); }, ids::kLayout2);
    panel_->Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
          // No read is needed first, since select has already passed each click on a radio button
          // to the core.
          core_.onReset();
          show();
        },
        ids::kResetLayout);
    core_.onInitDialog();
  }
  void show() override {
    // The radio counts from 0 and the kinds from 1: radio 1 is layout kind 2.
    kind_->setChoice(core_.radio == 1 ? 1 : 0);
    enable(core_.enabled);
  }
  // Sets the radio value alone, which is what applying goes by. The core's selectedKind follows
  // through onSelectKind when a button is clicked.
  void read() override { core_.radio = kind_->choice() == 1 ? 1 : 0; }
  void help() override { services_.showHelp(sheet_help::kHeader); }

 private:
  void select(int kind) {
    // The reset button depends on the selected kind, so the core recomputes its state and show
    // then enables or disables it.
    core_.onSelectKind(kind);
    show();
  }
  ProjectPPHeader& core_;
  const ProjectSheetServices& services_;
  std::unique_ptr<WxRadioGroup> kind_;
};

// ---- List of contents (213) ----

class ContentsPage final : public Page {
 public:
  ContentsPage(wxWindow* book, const strings::ResourceBundle* bundle, ProjectPPListOfContents& core,
               const ProjectSheetServices& services)
      : Page(book, bundle, ids::kContentsPage), core_(core), services_(services) {
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* options = new wxStaticBoxSizer(wxVERTICAL, panel_, text(1138));
    // The boxes are found again by position in kCheckIds, so that list must run in the same order
    // as the core's checks.
    for (int id : ProjectPPListOfContents::kCheckIds)
      options->Add(new wxCheckBox(options->GetStaticBox(), id, text(id)), 0, wxALL, 3);
    content->Add(options, 0, wxEXPAND | wxBOTTOM, 2 * kPad);
    auto* grid = new wxFlexGridSizer(3, kPad, 2 * kPad);
    grid->AddGrowableCol(1);
    grid->Add(label(1139), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit(ids::kTopName, 300), 1, wxEXPAND);
    grid->Add(button(ids::kBrowseTop), 0);
    grid->Add(label(1140), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit(ids::kBottomName, 300), 1, wxEXPAND);
    grid->Add(button(ids::kBrowseBottom), 0);
    grid->Add(label(1141), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(edit(ids::kNumber, 70), 0);
    content->Add(grid, 0, wxEXPAND);
    finish(content);
    find<wxTextCtrl>(ids::kNumber)->SetMaxLength(ProjectPPListOfContents::kNumberLimit);
    // Bound to the panel and not to the sheet, because 1093 is also the id of the reset button on
    // the header page.
    panel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { browse(1); }, ids::kBrowseTop);
    panel_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { browse(2); }, ids::kBrowseBottom);
  }
  void show() override {
    for (std::size_t i = 0; i < core_.checks.size(); ++i)
      find<wxCheckBox>(ProjectPPListOfContents::kCheckIds[i])->SetValue(core_.checks[i]);
    setEdit(ids::kTopName, core_.top.nameText);
    setEdit(ids::kBottomName, core_.bottom.nameText);
    setEdit(ids::kNumber, core_.numberText);
  }
  void read() override {
    for (std::size_t i = 0; i < core_.checks.size(); ++i)
      core_.checks[i] = find<wxCheckBox>(ProjectPPListOfContents::kCheckIds[i])->GetValue();
    // The names are shown only: a name typed in changes nothing.
    core_.numberText = editText(ids::kNumber);
  }
  void help() override { services_.showHelp(sheet_help::kContents); }

 private:
  void browse(int which) {
    // Keeps the check boxes and the number as the user left them, since show rewrites every field
    // after the browse. A name typed by hand is replaced by the core's name at that point.
    read();
    core_.onBrowse(which);
    show();
  }
  ProjectPPListOfContents& core_;
  const ProjectSheetServices& services_;
};

}  // namespace

// ---- The sheet ----

WxProjectPropertySheet::WxProjectPropertySheet(wxWindow* parent, ProjectPropertySheet& sheet,
                                               const strings::ResourceBundle* bundle)
    : sheet_(sheet) {
  Create(parent, wxID_ANY, fromUtf8(sheet.title()));
  CreateButtons(wxOK | wxCANCEL | wxHELP);
  wxBookCtrlBase* book = GetBookCtrl();
  const ProjectSheetServices& services = sheet.services();
  // Adds the page to the book and to pages_ in one step. The handlers below use the book's
  // selection as an index into pages_, so both must keep the same order and length.
  auto add = [&](std::unique_ptr<Page> page) {
    book->AddPage(page->panel(), page->caption());
    pages_.push_back(std::move(page));
  };
  add(std::make_unique<GeneralPage>(book, bundle, sheet.general));
  add(std::make_unique<PageFormatPage>(book, bundle, sheet.pageFormat, services));
  add(std::make_unique<ParaFormatPage>(book, bundle, sheet.paraFormat, services));
  add(std::make_unique<FontPage>(book, bundle, sheet.font, services));
  add(std::make_unique<HeaderPage>(book, bundle, sheet.header, services));
  add(std::make_unique<ContentsPage>(book, bundle, sheet.contents, services));
  // Wide enough for every tab: GTK would scroll the tabs of a narrower sheet.
  int tabs = 0;
  // Each tab counts as the width of its text plus 40 for its borders and padding.
  for (std::size_t i = 0; i < book->GetPageCount(); ++i) tabs += book->GetTextExtent(book->GetPageText(i)).x + 40;
  book->SetMinSize(wxSize(tabs, -1));
  // Fills the controls of every page at once, so a page that is read before it was ever activated
  // gives back the core's values and not empty fields.
  for (auto& p : pages_) p->show();
  // The first page is in front without a tab change, so it is activated by hand.
  pages_[0]->activate();
  labelOkButton(*this, bundle);
  // An empty text means the stock label stays.
  if (!sheet.cancelText().empty())
    if (wxWindow* cancel = FindWindow(wxID_CANCEL)) cancel->SetLabel(fromUtf8(sheet.cancelText()));
  if (!sheet.helpText().empty())
    if (wxWindow* help = FindWindow(wxID_HELP)) help->SetLabel(fromUtf8(sheet.helpText()));
  LayoutDialog();

  // Bound after the pages are in, so that selection events sent while they were added reach no
  // handler. The changing event comes before the switch and can be vetoed; the changed event comes
  // after it.
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, [this](wxBookCtrlEvent& event) {
    const int old = event.GetOldSelection();
    // The old selection is -1 when no page was in front, and then there is nothing to leave.
    if (old >= 0 && static_cast<std::size_t>(old) < pages_.size() && !pages_[static_cast<std::size_t>(old)]->leave())
      event.Veto();
  });
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
    const int now = event.GetSelection();
    if (now >= 0 && static_cast<std::size_t>(now) < pages_.size()) pages_[static_cast<std::size_t>(now)]->activate();
  });
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // The event is not skipped, so the stock OK handling does not follow and a page that
        // refuses to be left keeps the sheet open.
        if (pressOk()) finishDialog(*this, wxID_OK);
      },
      wxID_OK);
  // Help and F1 both show the current page's help.
  const auto helpCurrentPage = [this] {
    const int now = GetBookCtrl()->GetSelection();
    if (now >= 0) pages_[static_cast<std::size_t>(now)]->help();
  };
  Bind(wxEVT_BUTTON, [helpCurrentPage](wxCommandEvent&) { helpCurrentPage(); }, wxID_HELP);
  bindHelpKey(*this, helpCurrentPage);
}

WxProjectPropertySheet::~WxProjectPropertySheet() = default;

// The argument is not needed: the pages were tied to their sheet in the constructor. True means
// OK, after which the core holds the values to apply.
bool WxProjectPropertySheet::run(ProjectPropertySheet&) {
  CentreOnParent();
  return ShowModal() == wxID_OK;
}

bool WxProjectPropertySheet::pressOk() {
  // OK sends no page-changing event, so the page in front has to be left here, with its read and
  // its check. The other pages were left when the user changed tabs.
  const int now = GetBookCtrl()->GetSelection();
  return now < 0 || pages_[static_cast<std::size_t>(now)]->leave();
}

void WxProjectPropertySheet::selectPage(std::size_t i) {
  // SetSelection sends the two events, so the pages move their values as on a click.
  GetBookCtrl()->SetSelection(i);
}

// ---- Protection (316) ----

WxProtectionPanel::WxProtectionPanel(wxWindow* parent, ProjectPPProtection& core, const strings::ResourceBundle* bundle)
    : core_(core), panel_(new wxPanel(parent, wxID_ANY)) {
  const strings::DialogTexts* texts = bundle ? bundle->dialog(ids::kProtectionPage) : nullptr;
  auto text = [texts](int id) { return dialogControlText(texts, id); };
  auto* content = new wxBoxSizer(wxVERTICAL);
  content->Add(new wxCheckBox(panel_, ids::kReadOnly, text(ids::kReadOnly)), 0, wxBOTTOM, kPad);
  auto* kinds = new wxStaticBoxSizer(wxVERTICAL, panel_, text(1257));
  // The six buttons stand for the kinds 0 to 5 in this order.
  kind_ = std::make_unique<WxRadioGroup>(kinds->GetStaticBox(), std::vector<int>{1251, 1252, 1253, 1254, 1255, 1256},
                                         texts, true);
  for (wxRadioButton* b : kind_->buttons()) kinds->Add(b, 0, wxALL, 2);
  content->Add(kinds, 0, wxEXPAND | wxBOTTOM, kPad);
  auto* grid = new wxFlexGridSizer(2, kPad, 2 * kPad);
  grid->AddGrowableCol(1);
  for (int id : {ids::kIssueCode, ids::kMajorVersion, ids::kMinorVersion}) {
    grid->Add(new wxStaticText(panel_, wxID_ANY, text(id)), 0, wxALIGN_CENTER_VERTICAL);
    auto* edit = new wxTextCtrl(panel_, id, wxString(), wxDefaultPosition, wxSize(80, -1));
    // The version fields have a length limit from the core; the issue code has none.
    if (id != ids::kIssueCode) edit->SetMaxLength(ProjectPPProtection::kVersionLimit);
    grid->Add(edit, 0);
    // The label belonging to the code goes on a row of its own, below the field, with a spacer in
    // the first of the two columns.
    if (id == ids::kIssueCode) {
      grid->AddSpacer(0);
      grid->Add(new wxStaticText(panel_, ids::kIssueLabel, wxString(), wxDefaultPosition, wxSize(160, -1)), 1,
                wxEXPAND);
    }
  }
  content->Add(grid, 0, wxEXPAND);
  auto* outer = new wxBoxSizer(wxVERTICAL);
  outer->Add(content, 1, wxEXPAND | wxALL, 12);
  panel_->SetSizerAndFit(outer);
  // Builds one handler for both version fields. The member pointer and the flag are captured by
  // value, since they must outlive this call; the flag is true for the major field and false for
  // the minor.
  auto changed = [this](void (ProjectPPProtection::*handler)(bool), bool major) {
    return [this, handler, major](wxCommandEvent&) {
      if (showing_) return;
      read();
      (core_.*handler)(major);
      show();
    };
  };
  panel_->Bind(
      wxEVT_TEXT,
      [this](wxCommandEvent&) {
        // Changes made while show is writing are ignored; otherwise read could take in a form that
        // is half old and half new.
        if (showing_) return;
        read();
        core_.onIssueCodeChanged();
        show();
      },
      ids::kIssueCode);
  panel_->Bind(wxEVT_TEXT, changed(&ProjectPPProtection::onVersionChanged, true), ids::kMajorVersion);
  panel_->Bind(wxEVT_TEXT, changed(&ProjectPPProtection::onVersionChanged, false), ids::kMinorVersion);
}

WxProtectionPanel::~WxProtectionPanel() = default;

void WxProtectionPanel::show() {
  // Set for the whole of the update and cleared at its end. An early return in between would leave
  // the text handlers deaf.
  showing_ = true;
  static_cast<wxCheckBox*>(panel_->FindWindow(ids::kReadOnly))->SetValue(core_.form.readOnly);
  // A kind outside 0 to 5 has no button and is passed on as -1.
  kind_->setChoice(core_.form.kind >= 0 && core_.form.kind <= 5 ? core_.form.kind : -1);
  auto set = [this](int id, const std::string& v) {
    // One helper serves both sorts of control: edit fields get a value, and the static issue
    // label, which fails the cast, gets a label.
    if (auto* t = dynamic_cast<wxTextCtrl*>(panel_->FindWindow(id))) {
      // A field that already holds the text is not written, so the caret stays where the user is
      // typing.
      if (toUtf8(t->GetValue()) != v) t->ChangeValue(fromUtf8(v));
    } else if (wxWindow* w = panel_->FindWindow(id)) {
      w->SetLabel(fromUtf8(v));
    }
  };
  set(ids::kIssueCode, core_.form.issueCode);
  set(ids::kIssueLabel, core_.form.issueLabel);
  set(ids::kMajorVersion, core_.form.major);
  set(ids::kMinorVersion, core_.form.minor);
  showing_ = false;
}

void WxProtectionPanel::read() {
  // The issue label is output and is not read back.
  core_.form.readOnly = static_cast<wxCheckBox*>(panel_->FindWindow(ids::kReadOnly))->GetValue();
  core_.form.kind = kind_->choice();
  auto get = [this](int id) { return toUtf8(static_cast<wxTextCtrl*>(panel_->FindWindow(id))->GetValue()); };
  core_.form.issueCode = get(ids::kIssueCode);
  core_.form.major = get(ids::kMajorVersion);
  core_.form.minor = get(ids::kMinorVersion);
}

// ---- The font chooser ----

std::optional<FontChoice> WxFontChooser::chooseFont(const std::string& initialFace, int initialPoints) {
  wxFontData data;
  data.SetInitialFont(wxFont(wxFontInfo(initialPoints).FaceName(fromUtf8(initialFace))));
  // Colour, underline and strikeout are left out of the dialog, as the answer carries a face and a
  // size and nothing else.
  data.EnableEffects(false);
  data.SetAllowSymbols(false);
  // The parent comes from a callable asked at the moment of showing; without one the dialog has no
  // parent.
  wxFontDialog dialog(parent_ ? parent_() : nullptr, data);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  const wxFont font = dialog.GetFontData().GetChosenFont();
  // GTK gives points already; a fractional size is rounded to the byte's whole points.
  return FontChoice{toUtf8(font.GetFaceName()), static_cast<int>(std::lround(font.GetFractionalPointSize()))};
}

}  // namespace zeq::ui
