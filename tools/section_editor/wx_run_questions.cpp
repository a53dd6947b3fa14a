/*
 * Asks a question in a dialog that reports the chosen button's id through a callback instead of a
 * return value. The buttons and the window's close box all end in choose, which gives the answer
 * at most once and destroys the dialog. It must therefore be created with new, and a plain pointer
 * to it must not be used after an answer.
 */
#include "tools/section_editor/wx_run_questions.hpp"

#include <utility>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace zeq::section_editor {

namespace {

wxString fromUtf8(const std::string& s) { return wxString::FromUTF8(s.data(), s.size()); }

}  // namespace

WxRunQuestion::WxRunQuestion(wxWindow* parent, const std::string& caption, const std::string& question,
                             const std::string& explanation, const std::vector<Button>& buttons, int defaultId,
                             std::function<void(int)> answer)
    : wxDialog(parent, wxID_ANY, fromUtf8(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP),
      answer_(std::move(answer)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX)), 0, wxALL,
           10);
  auto* texts = new wxBoxSizer(wxVERTICAL);
  auto* first = new wxStaticText(this, wxID_ANY, fromUtf8(question));
  first->SetFont(first->GetFont().Bold());
  texts->Add(first, 0, wxBOTTOM, 6);
  if (!explanation.empty()) {
    auto* second = new wxStaticText(this, wxID_ANY, fromUtf8(explanation));
    second->Wrap(FromDIP(380));
    texts->Add(second, 0);
  }
  row->Add(texts, 1, wxTOP | wxRIGHT | wxBOTTOM, 10);
  top->Add(row, 1, wxEXPAND);
  auto* bar = new wxBoxSizer(wxHORIZONTAL);
  bar->AddStretchSpacer();
  for (const Button& b : buttons) {
    auto* button = new wxButton(this, b.id, fromUtf8(b.label));
    // The id is captured by value because the button list belongs to the caller and may be gone
    // when the click comes.
    button->Bind(wxEVT_BUTTON, [this, id = b.id](wxCommandEvent&) { choose(id); });
    if (b.id == defaultId) {
      button->SetDefault();
      button->SetFocus();
    }
    bar->Add(button, 0, wxLEFT, 6);
  }
  top->Add(bar, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  // Closing the window counts as wxID_CANCEL, even when no button has that id, so the callback
  // still hears of it.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { choose(wxID_CANCEL); });
  CentreOnParent();
}

void WxRunQuestion::choose(int id) {
  // The answer may end the session, and with it the window this belongs to: the question
  // is gone first.
  std::function<void(int)> answer = std::move(answer_);
  // A moved-from std::function has no guaranteed state, so it is cleared outright; a second call
  // then finds nothing to report.
  answer_ = nullptr;
  Hide();
  Destroy();
  // Only the local copy is used from here on, so the callback may tear down the parent without
  // this function touching a member afterwards.
  if (answer) answer(id);
}

}  // namespace zeq::section_editor
