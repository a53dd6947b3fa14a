#include "tools/section_editor/wx_editor_window.hpp"

#include <algorithm>
#include <filesystem>

#include <wx/artprov.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "tools/section_editor/editor_texts.hpp"

namespace zeq::section_editor {

namespace {

enum CommandId : int {
  kSaveAndClose = wxID_HIGHEST + 1,
  kDiscard,
  kInsertAfter,
  kInsertBefore,
  kDeleteLine,
  kKindTitle,
  kKindItem,
  kKindNote,
  kKindText,
  kIndent,
  kOutdent,
};

const char* const kCaption = "Section editor";

wxString fromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }
std::string toUtf8(const wxString& s) { return std::string(s.utf8_str()); }

}  // namespace

// The rows as the list shows them: asked for row by row, so a long section costs nothing.
class RowList final : public wxListCtrl {
 public:
  explicit RowList(wxWindow* parent)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL) {}

  void setRows(const SectionRows* rows) {
    rows_ = rows;
    SetItemCount(rows ? static_cast<long>(rows->size()) : 0);
    Refresh();
  }

  wxString OnGetItemText(long item, long column) const override {
    if (!rows_ || item < 0 || static_cast<std::size_t>(item) >= rows_->size()) return {};
    const Row& r = rows_->rows()[static_cast<std::size_t>(item)];
    return column == 0 ? fromUtf8(SectionRows::shownLevel(r.level)) : fromUtf8(r.text);
  }

 private:
  const SectionRows* rows_ = nullptr;
};

WxSectionEditorFrame::WxSectionEditorFrame(EditorSession& session)
    : wxFrame(nullptr, wxID_ANY, kCaption, wxDefaultPosition, wxSize(960, 640)), session_(&session) {
  showMessage = [this](const std::string& text) {
    wxMessageBox(fromUtf8(text), kCaption, wxOK | wxICON_WARNING, this);
  };
  const wxFont fixed(wxFontInfo().Family(wxFONTFAMILY_TELETYPE));

  auto* panel = new wxPanel(this);
  list_ = new RowList(panel);
  list_->SetFont(fixed);
  list_->InsertColumn(0, "Level", wxLIST_FORMAT_RIGHT, list_->GetTextExtent("Level").x + 24);
  // A line holds at most 160 characters.
  list_->InsertColumn(1, "Text", wxLIST_FORMAT_LEFT, list_->GetTextExtent(wxString('M', 162)).x);

  auto* levelLabel = new wxStaticText(panel, wxID_ANY, "&Level");
  level_ = new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                          kMaxLevel, 0);
  auto* kindLabel = new wxStaticText(panel, wxID_ANY, "&Kind");
  const wxString kinds[] = {"Title", "Item", "Note", "Text"};
  kind_ = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 4, kinds);
  auto* textLabel = new wxStaticText(panel, wxID_ANY, "&Text");
  text_ = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
  text_->SetFont(fixed);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(levelLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(level_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  row->Add(kindLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(kind_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  row->Add(textLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(text_, 1, wxALIGN_CENTER_VERTICAL);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(list_, 1, wxEXPAND | wxALL, 6);
  column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  panel->SetSizer(column);

  CreateStatusBar(2);
  const int widths[] = {-1, 220};
  SetStatusWidths(2, widths);
  buildMenus();

  list_->Bind(wxEVT_LIST_ITEM_SELECTED, &WxSectionEditorFrame::onListSelected, this);
  text_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (!loading_) setRowText(toUtf8(text_->GetValue()));
  });
  text_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
    if (session_ && selected_ + 1 < static_cast<long>(session_->rows().size())) selectRow(selected_ + 1);
  });
  level_->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) {
    if (!loading_) setRowLevel(level_->GetValue());
  });
  kind_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    if (!loading_ && kind_->GetSelection() >= 0) setRowKind(static_cast<LineKind>(kind_->GetSelection()));
  });
  Bind(wxEVT_CLOSE_WINDOW, &WxSectionEditorFrame::onClose, this);

  refreshRows();
  selectRow(session.rows().size() > 0 ? 0 : -1);
}

WxSectionEditorFrame::~WxSectionEditorFrame() = default;

void WxSectionEditorFrame::buildMenus() {
  auto* file = new wxMenu;
  file->Append(wxID_SAVE, "&Save\tCtrl+S", "Save the section and go on editing");
  file->Append(kSaveAndClose, "Save and &Close\tCtrl+Shift+S", "Save the section and close its window");
  file->Append(kDiscard, "Close &Without Saving", "Close the window; the section stays as it was");
  auto* line = new wxMenu;
  line->Append(kInsertAfter, "Insert Line &After\tCtrl+Return");
  line->Append(kInsertBefore, "Insert Line &Before\tCtrl+Shift+Return");
  line->Append(kDeleteLine, "&Delete Line\tCtrl+Shift+D");
  line->AppendSeparator();
  line->Append(kKindTitle, "&Title\tCtrl+1", "The line stands as written (level 0)");
  line->Append(kKindItem, "&Item\tCtrl+2", "A numbered item");
  line->Append(kKindNote, "&Note\tCtrl+3", "A note to the specifier");
  line->Append(kKindText, "Te&xt\tCtrl+4", "Text of the item above");
  line->AppendSeparator();
  line->Append(kIndent, "Indent &More\tAlt+Right", "One level deeper");
  line->Append(kOutdent, "Indent &Less\tAlt+Left", "One level higher");
  auto* bar = new wxMenuBar;
  bar->Append(file, "&File");
  bar->Append(line, "&Line");
  SetMenuBar(bar);

  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onSave(); }, wxID_SAVE);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onSaveAndClose(); }, kSaveAndClose);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { onDiscard(); }, kDiscard);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { insertRow(true); }, kInsertAfter);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { insertRow(false); }, kInsertBefore);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { deleteRow(); }, kDeleteLine);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { setRowKind(LineKind::title); }, kKindTitle);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { setRowKind(LineKind::item); }, kKindItem);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { setRowKind(LineKind::note); }, kKindNote);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { setRowKind(LineKind::text); }, kKindText);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { changeLevel(1); }, kIndent);
  Bind(wxEVT_MENU, [this](wxCommandEvent&) { changeLevel(-1); }, kOutdent);
}

void WxSectionEditorFrame::buildToolBar() {
  if (GetToolBar()) return;
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
  auto art = [](const wxArtID& id) { return wxArtProvider::GetBitmap(id, wxART_TOOLBAR); };
  bar->AddTool(wxID_SAVE, "Save", art(wxART_FILE_SAVE), "Save");
  bar->AddTool(kSaveAndClose, "Save and close", art(wxART_TICK_MARK), "Save and close");
  bar->AddTool(kDiscard, "Close without saving", art(wxART_CROSS_MARK), "Close without saving");
  bar->AddSeparator();
  bar->AddTool(kInsertAfter, "Insert line", art(wxART_PLUS), "Insert a line after this one");
  bar->AddTool(kDeleteLine, "Delete line", art(wxART_MINUS), "Delete this line");
  bar->AddTool(kOutdent, "Indent less", art(wxART_GO_BACK), "One level higher");
  bar->AddTool(kIndent, "Indent more", art(wxART_GO_FORWARD), "One level deeper");
  bar->Realize();
}

void WxSectionEditorFrame::onListSelected(wxListEvent& event) {
  if (event.GetIndex() != selected_) selectRow(event.GetIndex());
}

void WxSectionEditorFrame::selectRow(long row) {
  const long count = session_ ? static_cast<long>(session_->rows().size()) : 0;
  selected_ = row >= 0 && row < count ? row : -1;
  if (selected_ >= 0) {
    list_->SetItemState(selected_, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list_->EnsureVisible(selected_);
  }
  loadEditors();
}

void WxSectionEditorFrame::loadEditors() {
  loading_ = true;
  const bool any = session_ && selected_ >= 0;
  level_->Enable(any);
  kind_->Enable(any);
  text_->Enable(any);
  if (any) {
    const auto index = static_cast<std::size_t>(selected_);
    const Row& r = session_->rows().rows()[index];
    level_->SetValue(std::clamp(r.level, 0, kMaxLevel));
    kind_->SetSelection(static_cast<int>(session_->rows().kind(index)));
    if (toUtf8(text_->GetValue()) != r.text) text_->ChangeValue(fromUtf8(r.text));
  } else {
    level_->SetValue(0);
    kind_->SetSelection(wxNOT_FOUND);
    text_->ChangeValue(wxEmptyString);
  }
  loading_ = false;
  updateStatus();
}

void WxSectionEditorFrame::setRowText(const std::string& utf8) {
  if (!session_ || selected_ < 0) return;
  session_->rows().setText(static_cast<std::size_t>(selected_), utf8);
  list_->RefreshItem(selected_);
  loading_ = true;
  kind_->SetSelection(static_cast<int>(session_->rows().kind(static_cast<std::size_t>(selected_))));
  loading_ = false;
  updateStatus();
}

void WxSectionEditorFrame::setRowLevel(int level) {
  if (!session_ || selected_ < 0) return;
  session_->rows().setLevel(static_cast<std::size_t>(selected_), level);
  list_->RefreshItem(selected_);
  loadEditors();
}

void WxSectionEditorFrame::changeLevel(int by) {
  if (!session_ || selected_ < 0) return;
  const int now = std::clamp(session_->rows().rows()[static_cast<std::size_t>(selected_)].level, 0, kMaxLevel);
  setRowLevel(now + by);
}

void WxSectionEditorFrame::setRowKind(LineKind kind) {
  if (!session_ || selected_ < 0) return;
  session_->rows().setKind(static_cast<std::size_t>(selected_), kind, session_->french());
  list_->RefreshItem(selected_);
  loadEditors();
}

void WxSectionEditorFrame::insertRow(bool after) {
  if (!session_) return;
  SectionRows& rows = session_->rows();
  const std::size_t at = selected_ < 0 ? rows.size() : static_cast<std::size_t>(selected_) + (after ? 1 : 0);
  const std::size_t made = rows.insert(at);
  list_->setRows(&rows);
  selectRow(static_cast<long>(made));
  text_->SetFocus();
}

void WxSectionEditorFrame::deleteRow() {
  if (!session_ || selected_ < 0) return;
  SectionRows& rows = session_->rows();
  rows.remove(static_cast<std::size_t>(selected_));
  list_->setRows(&rows);
  selectRow(std::min(selected_, static_cast<long>(rows.size()) - 1));
}

void WxSectionEditorFrame::onSave() {
  if (!session_) return;
  const std::string problem = session_->save();
  if (!problem.empty()) return showMessage(problem);
  refreshRows();
}

void WxSectionEditorFrame::onSaveAndClose() {
  if (!session_) return;
  // On success the session closes this window.
  const std::string problem = session_->saveAndClose();
  if (!problem.empty()) showMessage(problem);
}

void WxSectionEditorFrame::onDiscard() {
  if (session_) session_->discard();
}

void WxSectionEditorFrame::onClose(wxCloseEvent& event) {
  if (!session_) {
    Destroy();
    return;
  }
  if (!event.CanVeto()) {
    session_->discard();
    Destroy();
    return;
  }
  event.Veto();
  if (!session_->rows().changed()) return onDiscard();
  const int answer = wxMessageBox("Save the changes to the section?", kCaption,
                                  wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
  if (answer == wxYES)
    onSaveAndClose();
  else if (answer == wxNO)
    onDiscard();
}

void WxSectionEditorFrame::showOpened(bool maximised, bool toolBar) {
  if (toolBar) buildToolBar();
  Show();
  if (maximised) Maximize();
  Raise();
  list_->SetFocus();
}

void WxSectionEditorFrame::refreshRows() {
  if (!session_) return;
  list_->setRows(&session_->rows());
  const long count = static_cast<long>(session_->rows().size());
  if (selected_ >= count) selected_ = count - 1;
  const std::string name = session_->sectionName();
  SetTitle(fromUtf8(std::string(kCaption) + " - " +
                    (name.empty() ? std::filesystem::path(session_->dataPath()).filename().string() : name)));
  loadEditors();
}

void WxSectionEditorFrame::updateStatus() {
  if (!session_) return;
  const std::string name = session_->sectionName();
  SetStatusText(fromUtf8((name.empty() ? "Section" : "Section " + name) + " (topic " + session_->topic() + ")"), 0);
  const int pages = session_->rows().pageCount();
  SetStatusText(wxString::Format("%d %s%s", pages, pages == 1 ? "page" : "pages",
                                 session_->rows().changed() ? ", changed" : ""),
                1);
}

void WxSectionEditorFrame::detach() {
  session_ = nullptr;
  list_->setRows(nullptr);
}

// ---- WxSessionWindow ----

WxSessionWindow::WxSessionWindow(EditorSession& session)
    : french_(session.french()), frame_(new WxSectionEditorFrame(session)) {}

WxSessionWindow::~WxSessionWindow() { close(); }

void WxSessionWindow::open(bool maximised, bool toolBar) {
  if (frame_) frame_->showOpened(maximised, toolBar);
}

void WxSessionWindow::moveTo(int left, int top) {
  if (frame_) frame_->Move(left, top);
}

void WxSessionWindow::resize(const std::string& kind, int width, int height) {
  if (!frame_) return;
  if (kind == "MAX") {
    frame_->Maximize();
  } else if (kind == "MIN") {
    frame_->Iconize();
  } else {
    frame_->Iconize(false);
    frame_->Maximize(false);
    if (width > 0 && height > 0) frame_->SetSize(width, height);
  }
}

void WxSessionWindow::raise() {
  if (frame_) frame_->Raise();
}

void WxSessionWindow::refresh() {
  if (frame_) frame_->refreshRows();
}

void WxSessionWindow::showError(const std::string& message) {
  if (frame_) frame_->showMessage(message);
}

void WxSessionWindow::askToSaveBeforeEnd(const std::string& number, std::function<void(EndChoice)> answer) {
  if (!frame_) return answer(EndChoice::keep);
  if (question_) question_->Destroy();
  const EditorTexts& t = EditorTexts::of(french_);
  question_ = new WxRunQuestion(
      frame_.get(), t.text(705), t.text(700, {number}), t.text(706),
      {{wxID_YES, t.text(701)}, {wxID_NO, t.text(702)}, {wxID_CANCEL, t.text(703)}}, wxID_YES,
      [answer = std::move(answer)](int id) {
        answer(id == wxID_YES ? EndChoice::save : id == wxID_NO ? EndChoice::discard : EndChoice::keep);
      });
  question_->Show();
  question_->Raise();
}

void WxSessionWindow::offerRecovery(const std::string& number, const std::string& when,
                                    std::function<void(bool)> answer) {
  if (!frame_) return;
  if (question_) question_->Destroy();
  const EditorTexts& t = EditorTexts::of(french_);
  question_ = new WxRunQuestion(frame_.get(), t.text(705), t.text(704, {number, when}), t.text(707),
                                {{wxID_YES, t.text(701)}, {wxID_NO, t.text(702)}}, wxID_YES,
                                [answer = std::move(answer)](int id) {
                                  // Closed without an answer: the file stays for another run.
                                  if (id == wxID_YES || id == wxID_NO) answer(id == wxID_YES);
                                });
  question_->Show();
  question_->Raise();
}

void WxSessionWindow::close() {
  if (question_) question_->Destroy();
  if (!frame_) return;
  frame_->detach();
  frame_->Destroy();
  frame_ = nullptr;
}

}  // namespace zeq::section_editor
