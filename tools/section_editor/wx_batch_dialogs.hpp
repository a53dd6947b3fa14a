#pragma once
// The dialogs of the batch runs that need the user: spelling, replace, standards, and the
// message of a run the editor does not perform. Each works on the run's own copy of the
// section's text and tells the session when the user is done (Done keeps the changes,
// Cancel throws them away; closing the dialog is Done, so nothing typed is lost).
//
// The dialogs are modeless: the toolkit's loop goes on pumping the conversations while
// they are open. For the program's window tests, which cannot reach into this process,
// ZEQ_SECTION_EDITOR_DIALOG_ANSWERS names a file of answers the dialogs take in order
// ("spelling expect WORD", "spelling change-to TEXT", "spelling change", "replace find
// TEXT", "replace all", "standards select DESIGNATION", "message ok", ... "done"), and
// ZEQ_SECTION_EDITOR_DIALOG_LOG a file to which they write what they show.

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "tools/section_editor/batch_runs.hpp"
#include "tools/section_editor/editor_service.hpp"
#include "tools/section_editor/spelling.hpp"

class wxButton;
class wxCheckBox;
class wxListBox;
class wxListCtrl;
class wxStaticText;
class wxTextCtrl;

namespace zeq::section_editor {

class EditorTexts;

BatchUserFactory wxBatchUserFactory();

// Whether a batch dialog or message is still open: the editor does not end under it.
bool batchWindowsShowing();

// What the batch dialogs share: the language's texts, the run's text, the end of the run,
// and the answers of a window test.
class WxBatchDialog : public wxDialog {
 public:
  WxBatchDialog(const EditorTexts& texts, const std::string& title, const wxString& name, SectionText& text,
                std::function<void(bool)> done);
  ~WxBatchDialog() override;

  // Done (keep the changes) or Cancel.
  void finish(bool keep);
  SectionText& text() { return text_; }

 protected:
  // One answer of a window test for this dialog: true when it was taken, false to wait.
  virtual bool answer(const std::string& action, const std::string& argument) = 0;
  // The dialog's buttons Done and Cancel, laid out at the bottom.
  wxSizer* makeEndButtons();
  void log(const std::string& line) const;

  const EditorTexts& texts_;
  SectionText& text_;

 private:
  void onAnswerTimer();
  std::function<void(bool)> done_;
  wxTimer answerTimer_;
  bool finished_ = false;
};

class WxSpellingDialog final : public WxBatchDialog {
 public:
  WxSpellingDialog(const EditorTexts& texts, const std::string& title, SectionText& text,
                   std::unique_ptr<Speller> speller, std::function<void(bool)> done);

  // The buttons' handlers.
  void change();
  void changeAll();
  void ignore();
  void ignoreAll();
  void addToWordList();
  void setChangeTo(const std::string& utf8);

  // What it shows (UTF-8).
  std::string currentWord() const;
  std::vector<std::string> suggestions() const;
  bool finishedWords() const { return current_ >= found_.size(); }
  int corrected() const { return corrected_; }

 private:
  bool answer(const std::string& action, const std::string& argument) override;
  void fillView();
  void showCurrent();
  void markWord(const Misspelling& m, bool current);
  // Puts `with` (code page 437) over the misspelling at `index`; false when the line
  // would be too long (told).
  bool replaceAt(std::size_t index, const std::string& with);
  // Drops every misspelling still to come that is the current word.
  void dropWord(const std::string& word);
  long positionOf(std::size_t line, std::size_t column) const;

  std::unique_ptr<Speller> speller_;
  std::vector<Misspelling> found_;
  std::size_t current_ = 0;
  int corrected_ = 0;
  std::vector<long> lineStarts_;
  wxTextCtrl* view_ = nullptr;
  wxTextCtrl* word_ = nullptr;
  wxTextCtrl* changeTo_ = nullptr;
  wxListBox* suggestions_ = nullptr;
  wxStaticText* status_ = nullptr;
  std::vector<wxButton*> wordButtons_;
};

class WxReplaceDialog final : public WxBatchDialog {
 public:
  WxReplaceDialog(const EditorTexts& texts, const std::string& title, SectionText& text,
                  std::function<void(bool)> done);

  void setFind(const std::string& utf8);
  void setReplaceWith(const std::string& utf8);
  void setMatchCase(bool on);
  void setWholeWords(bool on);
  // Replace All: the count replaced.
  int replaceAllNow();
  std::string statusText() const;

 private:
  bool answer(const std::string& action, const std::string& argument) override;
  wxTextCtrl* find_ = nullptr;
  wxTextCtrl* with_ = nullptr;
  wxCheckBox* matchCase_ = nullptr;
  wxCheckBox* wholeWords_ = nullptr;
  wxStaticText* status_ = nullptr;
};

class WxStandardsDialog final : public WxBatchDialog {
 public:
  WxStandardsDialog(const EditorTexts& texts, const std::string& title, SectionText& text,
                    std::function<void(bool)> done);

  // The designations listed (UTF-8), in order.
  std::vector<std::string> listed() const;
  bool select(const std::string& utf8);
  void setDesignation(const std::string& utf8);
  void setYear(const std::string& utf8);
  // Change: the count changed.
  int changeSelected();
  std::string statusText() const;

 private:
  bool answer(const std::string& action, const std::string& argument) override;
  void fillList();
  void onSelected(long row);
  std::vector<CitedStandard> standards_;
  long selected_ = -1;
  wxListCtrl* list_ = nullptr;
  wxTextCtrl* designation_ = nullptr;
  wxTextCtrl* year_ = nullptr;
  wxButton* changeButton_ = nullptr;
  wxStaticText* status_ = nullptr;
};

// A batch run's message, modeless, with its OK button.
class WxBatchMessage final : public wxDialog {
 public:
  WxBatchMessage(const EditorTexts& texts, const std::string& message);
  ~WxBatchMessage() override;
  const std::string& message() const { return message_; }

 private:
  std::string message_;
  wxTimer answerTimer_;
};

}  // namespace zeq::section_editor
