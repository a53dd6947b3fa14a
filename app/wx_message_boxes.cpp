/*
 * Shows modal wx dialogs and turns their results into the program's own answer types, converting
 * UTF-8 texts on the way. Each call builds its dialog on the stack and returns once the user has
 * answered.
 */
#include "app/wx_message_boxes.hpp"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "app/wx_text.hpp"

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

}  // namespace

void WxMessageBoxes::message(const std::string& text, const std::string& caption, MessageIcon icon) {
  wxMessageDialog box(parent_, fromUtf8(text), fromUtf8(caption.empty() ? caption_ : caption), wxOK | iconStyle(icon));
  box.ShowModal();
}

bool WxMessageBoxes::okCancel(const std::string& text, MessageIcon icon) {
  wxMessageDialog box(parent_, fromUtf8(text), fromUtf8(caption_), wxOK | wxCANCEL | iconStyle(icon));
  return box.ShowModal() == wxID_OK;
}

SaveAnswer WxMessageBoxes::yesNoCancel(const std::string& text) {
  wxMessageDialog box(parent_, fromUtf8(text), fromUtf8(caption_), wxYES_NO | wxCANCEL | wxICON_QUESTION);
  switch (box.ShowModal()) {
    case wxID_YES: return SaveAnswer::Yes;
    case wxID_NO: return SaveAnswer::No;
    // Closing the box counts as Cancel too.
    default: return SaveAnswer::Cancel;
  }
}

// A Yes/No/Cancel box is relabelled for this: Yes stands for Abort, No for Retry, and Cancel, like
// closing the box, for Ignore. Default 2 selects Retry, 3 Ignore, and other values Abort.
RetryAnswer WxMessageBoxes::abortRetryIgnore(const std::string& text, MessageIcon icon, int defaultButton) {
  const long defaults = defaultButton == 2 ? wxNO_DEFAULT : defaultButton == 3 ? wxCANCEL_DEFAULT : wxYES_DEFAULT;
  wxMessageDialog box(parent_, fromUtf8(text), fromUtf8(caption_), wxYES_NO | wxCANCEL | defaults | iconStyle(icon));
  box.SetYesNoCancelLabels(wxID_ABORT, wxID_RETRY, wxID_IGNORE);
  switch (box.ShowModal()) {
    case wxID_YES: return RetryAnswer::Abort;
    case wxID_NO: return RetryAnswer::Retry;
    default: return RetryAnswer::Ignore;
  }
}

bool WxMessageBoxes::saveAs(const std::string& proposed, const std::string& wildcard, const std::string& extension,
                            std::string& chosen) {
  const wxFileName start(fromUtf8(proposed));
  wxFileDialog prompt(parent_, fromUtf8(caption_), start.GetPath(), start.GetFullName(), fromUtf8(wildcard),
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // On cancel `chosen` stays as it was.
  if (prompt.ShowModal() != wxID_OK) return false;
  wxFileName path(prompt.GetPath());
  // SetExt wants the extension without its dot: the name plan becomes plan.spp for both ".spp" and
  // "spp", while plan.txt keeps its own.
  if (!extension.empty() && !path.HasExt()) path.SetExt(fromUtf8(extension[0] == '.' ? extension.substr(1) : extension));
  chosen = toUtf8(path.GetFullPath());
  return true;
}

}  // namespace zeq::ui
