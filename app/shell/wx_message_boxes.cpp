/*
 * Turns the program's questions and file prompts into modal wx dialogs and maps the results back
 * to plain answers. A message box goes through three matching switches over the button set: one
 * picks the wx style, one puts the labels on, one translates the pressed id, and all three must
 * agree on which wx button carries which answer. The file prompts return false on cancel and write
 * the chosen path, as UTF-8, only on acceptance. Parent and strings are read at each call, so they
 * can be set at different times.
 */
#include "app/shell/wx_message_boxes.hpp"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

long iconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information: return wxICON_INFORMATION;
    case MessageIcon::Warning: return wxICON_WARNING;
    case MessageIcon::Question: return wxICON_QUESTION;
    case MessageIcon::Error: return wxICON_ERROR;
  }
  return wxICON_INFORMATION;
}

// The prompts' filters are written as wx wildcards already ("Projects (*.spp)|*.spp").
wxString wildcard(const std::string& filter) {
  // An empty filter falls back to wx's own match-everything pattern.
  return filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : fromUtf8(filter);
}

}  // namespace

// `defaultButton` counts from 1 in the order the button set is named; a number the set has no case
// for selects the first button. With abortRetryIgnore, 2 means Retry, which sits on wx's Yes
// button, so it becomes wxYES_DEFAULT.
DialogShower::Answer WxMessageBoxes::show(const std::string& text, const std::string& caption, MessageIcon icon,
                                          Buttons buttons, int defaultButton) {
  long style = iconStyle(icon);
  switch (buttons) {
    case Buttons::ok: style |= wxOK; break;
    case Buttons::okCancel: style |= wxOK | wxCANCEL | (defaultButton == 2 ? wxCANCEL_DEFAULT : wxOK_DEFAULT); break;
    case Buttons::yesNo: style |= wxYES_NO | (defaultButton == 2 ? wxNO_DEFAULT : wxYES_DEFAULT); break;
    case Buttons::yesNoCancel:
      style |= wxYES_NO | wxCANCEL |
               (defaultButton == 2   ? wxNO_DEFAULT
                : defaultButton == 3 ? wxCANCEL_DEFAULT
                                     : wxYES_DEFAULT);
      break;
    case Buttons::abortRetryIgnore:
      // Abort sits on the box's cancel button, so that Escape or closing the box keeps
      // what the question was about instead of going on without it.
      style |= wxYES_NO | wxCANCEL |
               (defaultButton == 2   ? wxYES_DEFAULT
                : defaultButton == 3 ? wxNO_DEFAULT
                                     : wxCANCEL_DEFAULT);
      break;
  }
  wxMessageDialog box(parent_, fromUtf8(text), fromUtf8(caption), style);
  // Texts, never stock ids: wx has no stock label for Abort, Retry or Ignore, and its own
  // Yes and No would speak the toolkit's language rather than the program's.
  const std::vector<BoxButton> words = boxButtons(buttons, strings_);
  const auto label = [&words](Answer answer) {
    for (const BoxButton& b : words)
      if (b.answer == answer) return fromUtf8(b.label);
    // An answer missing from the words yields an empty label.
    return wxString();
  };
  switch (buttons) {
    case Buttons::ok: box.SetOKLabel(label(Answer::ok)); break;
    case Buttons::okCancel: box.SetOKCancelLabels(label(Answer::ok), label(Answer::cancel)); break;
    case Buttons::yesNo: box.SetYesNoLabels(label(Answer::yes), label(Answer::no)); break;
    case Buttons::yesNoCancel:
      box.SetYesNoCancelLabels(label(Answer::yes), label(Answer::no), label(Answer::cancel));
      break;
    case Buttons::abortRetryIgnore:
      // The order follows wx's yes, no, cancel slots, not the set's name: Retry, Ignore, Abort.
      // The translation of the result below relies on the same order.
      box.SetYesNoCancelLabels(label(Answer::retry), label(Answer::ignore), label(Answer::abort));
      break;
  }
  const int result = runBox(box);
  // Any id not tested for falls to the last choice, so an unexpected result reads as No, Cancel or
  // Abort rather than as consent.
  switch (buttons) {
    case Buttons::ok: return Answer::ok;
    case Buttons::okCancel: return result == wxID_OK ? Answer::ok : Answer::cancel;
    case Buttons::yesNo: return result == wxID_YES ? Answer::yes : Answer::no;
    case Buttons::yesNoCancel:
      return result == wxID_YES ? Answer::yes : result == wxID_NO ? Answer::no : Answer::cancel;
    case Buttons::abortRetryIgnore:
      return result == wxID_YES ? Answer::retry : result == wxID_NO ? Answer::ignore : Answer::abort;
  }
  return Answer::cancel;
}

// An override has to return wx ids such as wxID_YES, since `show` compares against those and not
// against Answer values.
int WxMessageBoxes::runBox(wxMessageDialog& box) { return box.ShowModal(); }

bool WxMessageBoxes::promptSave(const std::string& proposed, const std::string& filter, std::string& chosen) {
  const std::string* title = strings_ ? strings_->text(strings::ids::kSaveAsTitle) : nullptr;
  // Splits the proposal into folder and name, as the dialog takes them apart: "/home/a/x.spp"
  // gives "/home/a" and "x.spp".
  const wxFileName start(fromUtf8(proposed));
  wxFileDialog prompt(parent_, fromUtf8(title ? *title : std::string("Save As")), start.GetPath(), start.GetFullName(),
                      wildcard(filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (prompt.ShowModal() != wxID_OK) return false;
  chosen = toUtf8(prompt.GetPath());
  return true;
}

bool WxMessageBoxes::promptOpen(const std::string& title, const std::string& filter, const PromptStart& start,
                                std::string& chosen) {
  wxFileDialog prompt(parent_, fromUtf8(title), fromUtf8(start.folder), fromUtf8(start.fileName), wildcard(filter),
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // The index counts the filter's description and pattern pairs from 0, and is set before the
  // dialog runs so that it opens on that filter.
  prompt.SetFilterIndex(start.filterIndex);
  if (prompt.ShowModal() != wxID_OK) return false;
  chosen = toUtf8(prompt.GetPath());
  return true;
}

}  // namespace zeq::ui
