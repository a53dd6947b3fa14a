/*
 * Runs the spelling, replace and standards dialogs of a batch run, and the boxes for its messages,
 * as modeless windows. A session gets a user object from the factory; it opens one dialog at a
 * time over the run's SectionText, and the edits go straight into that text. Finishing hides the
 * dialog and passes keep or cancel back through a queued call, so the session does not act inside
 * a button handler. Text is held as code page 437 bytes and converted to UTF-8 at the controls. A
 * shared count of open windows tells the editor when it may end, and a timer in each window plays
 * scripted answers in window tests.
 */
#include "tools/section_editor/wx_batch_dialogs.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "platform/codepage/codepage.hpp"
#include "tools/section_editor/batch_runs.hpp"
#include "tools/section_editor/editor_texts.hpp"
#include "tools/section_editor/section_edits.hpp"

namespace zeq::section_editor {

namespace {

namespace id {
// These numbers are the keys passed to EditorTexts::text. The values for %1, %2 and %3 go in a
// braced list in that order, so reordering such a list puts the wrong value in the sentence.
constexpr int kSpellingTitle = 400;  // %1 the section
constexpr int kNotInDictionary = 401;
constexpr int kChangeTo = 402;
constexpr int kSuggestions = 403;
constexpr int kChange = 404;
constexpr int kChangeAll = 405;
constexpr int kIgnore = 406;
constexpr int kIgnoreAll = 407;
constexpr int kAdd = 408;
constexpr int kDone = 409;
constexpr int kCancel = 410;
constexpr int kNoneLeft = 411;
constexpr int kNoDictionary = 412;  // %1 the dictionary, %2 why, %3 the section
constexpr int kNoSuggestions = 413;
constexpr int kWordsLeft = 414;     // %1 how many
constexpr int kTooLong = 415;       // %1 the line
constexpr int kCannotAdd = 416;     // %1 why
constexpr int kNotStorable = 417;   // %1 the character
constexpr int kReplaceTitle = 420;  // %1 the section
constexpr int kFind = 421;
constexpr int kReplaceWith = 422;
constexpr int kMatchCase = 423;
constexpr int kWholeWords = 424;
constexpr int kReplaceAll = 425;
constexpr int kReplaced = 426;      // %1 count
constexpr int kReplacedSome = 427;  // %1 count, %2 lines left
constexpr int kNothingToFind = 428;
constexpr int kStandardsTitle = 440;  // %1 the section
constexpr int kStandardColumn = 441;
constexpr int kCitationsColumn = 442;
constexpr int kLinesColumn = 443;
constexpr int kDesignation = 444;
constexpr int kYear = 445;
constexpr int kChangeStandard = 446;
constexpr int kNoStandards = 447;
constexpr int kStandardChanged = 448;  // %1 from, %2 to, %3 count
constexpr int kStandardNotChanged = 449;
constexpr int kCaption = 470;
constexpr int kOk = 471;
}  // namespace id

// FromUTF8 yields an empty string for bytes that are not valid UTF-8, so section text has to pass
// through shown() first; raw code page 437 bytes above 127 would usually vanish here.
wxString wx(const std::string& utf8) { return wxString::FromUTF8(utf8); }
std::string utf8(const wxString& s) { return std::string(s.utf8_str().data()); }
std::string shown(std::string_view cp437) { return codepage::cp437ToUtf8(cp437); }

// What the user typed, as the section stores it; none, told in `status`, when a
// character has no code page 437 byte (a section cannot hold it).
std::optional<std::string> storable(const wxString& s, const EditorTexts& texts, wxStaticText* status) {
  std::string missing;
  // The conversion reports the character it could not store in `missing`, which the message then
  // names. The caller gets an empty optional and must stop before touching the section; an empty
  // string is a different result and means the field was blank.
  std::optional<std::string> cp437 = toCp437Exact(utf8(s), &missing);
  if (!cp437) status->SetLabel(wx(texts.text(id::kNotStorable, {missing})));
  return cp437;
}

// One count for the dialogs and message boxes of every session in the process. Each window adds
// one in its constructor and takes it off in its destructor, so a window that is hidden but not
// yet deleted still counts.
int& openCount() {
  static int n = 0;
  return n;
}

// The answers of a window test and the log of what the dialogs show.
class DialogAnswers {
 public:
  // Built on first use, so both environment variables are read once and a later change to them has
  // no effect. The position in the answers is shared by every dialog and message box.
  static DialogAnswers& get() {
    static DialogAnswers a;
    return a;
  }
  // A log path alone also counts as active: the timers then run, but with no lines to read each
  // tick finds nothing to do.
  bool active() const { return !lines_.empty() || !logPath_.empty(); }
  // The next answer when it is for `who`: its action and argument.
  bool peek(const std::string& who, std::string& action, std::string& argument) const {
    // Looks without consuming, so a dialog that is not ready can ask again on its next tick.
    // "spelling change-to two words" splits into the name "spelling", the action "change-to" and
    // the argument "two words"; an action alone leaves the argument empty.
    if (next_ >= lines_.size()) return false;
    std::istringstream in(lines_[next_]);
    std::string w;
    in >> w >> action;
    // The next line belongs to another window. Answers are not searched ahead, so this one waits
    // until that window has taken its line, which keeps the script in file order across windows.
    if (w != who) return false;
    std::getline(in, argument);
    argument.erase(0, argument.find_first_not_of(' '));
    return true;
  }
  void take() { ++next_; }
  void log(const std::string& line) const {
    if (logPath_.empty()) return;
    // Opened and closed for each line, so every line has reached the file by the time the call
    // returns and a test can read along.
    std::ofstream out(logPath_, std::ios::app);
    out << line << "\n";
  }

 private:
  DialogAnswers() {
    if (const char* p = std::getenv("ZEQ_SECTION_EDITOR_DIALOG_ANSWERS"); p && *p) {
      std::ifstream in(p);
      for (std::string line; std::getline(in, line);) {
        // Indentation goes first, so an indented # line is still a comment. For a line of blanks
        // alone find_first_not_of gives npos, the erase empties it, and the next test drops it.
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty() && line[0] != '#') lines_.push_back(line);
      }
    }
    if (const char* p = std::getenv("ZEQ_SECTION_EDITOR_DIALOG_LOG"); p && *p) logPath_ = p;
  }
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string logPath_;
};

// Milliseconds between looks at the answers. A tick takes at most one answer, so queued work and
// repaints get their turn in the event loop between two steps of a script.
constexpr int kAnswerMs = 50;

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  // The separator depends on what is already in `out`: "the" and "then" give "the|then", and an
  // empty list gives an empty string.
  for (const std::string& s : v) out += (out.empty() ? "" : "|") + s;
  return out;
}

// The session's batch dialogs and messages.
class WxBatchUser final : public BatchUser {
 public:
  explicit WxBatchUser(EditorSession& session) : session_(session) {}
  ~WxBatchUser() override {
    *alive_ = false;
    // Deferred: the dialog may be in one of its own handlers now.
    if (dialog_) dialog_->Destroy();
  }

  void tell(const std::string& message) override {
    const bool french = session_.french();
    // Counted as open from now: a session that ends before the box is made must not let
    // the editor end with the message unshown.
    ++openCount();
    // The lambda copies the message and the language and does not capture `this`, because the user
    // object may be gone by the time the loop runs it.
    wxTheApp->CallAfter([message, french] {
      auto* box = new WxBatchMessage(EditorTexts::of(french), message);
      // The box's constructor adds its own count before the provisional one is taken off. With
      // nothing else open the count goes 1, 2, 1 and so does not touch 0; the other order would
      // let the editor see 0 and end.
      --openCount();
      box->CentreOnScreen();
      box->Show();
    });
  }

  void start(BatchDialog kind, SectionText& text, std::function<void(bool)> done) override {
    // One dialog for each user object: while it exists, another start brings it to the front and
    // leaves its text and its callback as they are.
    if (dialog_) {
      dialog_->Raise();
      return;
    }
    const EditorTexts& texts = EditorTexts::of(session_.french());
    // A session without a section name is shown under its topic, so the title and the dictionary
    // message still say which one is meant.
    const std::string section = session_.sectionName().empty() ? session_.topic() : session_.sectionName();
    // The session hears of the end once the dialog's handler has returned.
    std::weak_ptr<bool> alive = alive_;
    // Wraps `done` so that it runs from the event loop. The weak pointer and its flag are checked
    // at that moment: if the user object has been destroyed in the meantime, the call is dropped,
    // since what `done` refers to may have gone with it.
    auto later = [alive, done](bool keep) {
      wxTheApp->CallAfter([alive, done, keep] {
        if (auto a = alive.lock(); a && *a) done(keep);
      });
    };
    switch (kind) {
      case BatchDialog::spelling: {
        std::string error;
        const std::string base = dictionaryFor(session_.french());
        auto speller = Speller::open(base, PersonalWords(personalWordsPath(session_.french())), error);
        // Without a dictionary there is nothing to check, so the run ends as a cancel after the
        // reason is told. Even here the end goes through `later`, so `done` does not run while the
        // caller is still inside start().
        if (!speller) {
          tell(texts.text(id::kNoDictionary, {base, error, section}));
          later(false);
          return;
        }
        if (!error.empty()) tell(error);  // the personal list could not be read
        // The dialog takes over the speller but keeps mere references to `texts` and `text`, so
        // both must outlive it.
        dialog_ =
            new WxSpellingDialog(texts, texts.text(id::kSpellingTitle, {section}), text, std::move(speller), later);
        break;
      }
      case BatchDialog::replace:
        dialog_ = new WxReplaceDialog(texts, texts.text(id::kReplaceTitle, {section}), text, later);
        break;
      case BatchDialog::standards:
        dialog_ = new WxStandardsDialog(texts, texts.text(id::kStandardsTitle, {section}), text, later);
        break;
    }
    // Not over the program's corner: the middle of the screen, where the eye is.
    dialog_->CentreOnScreen();
    dialog_->Show();
    dialog_->Raise();
  }

 private:
  // Held by reference: the session must live at least as long as this object.
  EditorSession& session_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Becomes null by itself when the toolkit deletes the dialog, which is what lets start() open
  // the next one and keeps the destructor from destroying a dead window.
  wxWeakRef<WxBatchDialog> dialog_;
};

wxButton* button(wxWindow* parent, const EditorTexts& texts, int textId, const wxString& name) {
  auto* b = new wxButton(parent, wxID_ANY, wx(texts.text(textId)));
  // The name stays the same whichever language the label is in, so a control can be looked up by
  // it.
  b->SetName(name);
  return b;
}

}  // namespace

BatchUserFactory wxBatchUserFactory() {
  return [](EditorSession& session) -> std::unique_ptr<BatchUser> { return std::make_unique<WxBatchUser>(session); };
}

bool batchWindowsShowing() { return openCount() > 0; }

// ---- What the dialogs share ----

WxBatchDialog::WxBatchDialog(const EditorTexts& texts, const std::string& title, const wxString& name,
                             SectionText& text, std::function<void(bool)> done)
    : wxDialog(nullptr, wxID_ANY, wx(title), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               name),
      texts_(texts),
      text_(text),
      done_(std::move(done)),
      answerTimer_(this) {
  // Matched by the destructor, not by finish(), so a dialog destroyed along with its user object
  // is counted off too.
  ++openCount();
  // Closing the dialog keeps what was done.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { finish(true); });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onAnswerTimer(); });
  // The tick calls the pure virtual answer(). Timer events are delivered by the event loop, so the
  // first one comes after the derived constructor has built its controls.
  if (DialogAnswers::get().active()) answerTimer_.Start(kAnswerMs);
}

WxBatchDialog::~WxBatchDialog() { --openCount(); }

void WxBatchDialog::finish(bool keep) {
  // Done, Cancel, the close box and a scripted answer all end up here, and the window can still
  // receive events until the toolkit deletes it. The flag makes the first call count, so the
  // session hears one result.
  if (finished_) return;
  finished_ = true;
  answerTimer_.Stop();
  log(std::string("finished ") + (keep ? "keep" : "cancel"));
  Hide();
  // Called while the dialog still exists; Destroy() comes last because nothing here may use the
  // members once deletion is due. For a top-level window the toolkit puts the deletion off until
  // pending events are handled, so returning into a button handler is all right.
  done_(keep);
  Destroy();
}

wxSizer* WxBatchDialog::makeEndButtons() {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = button(this, texts_, id::kDone, "done");
  auto* cancel = button(this, texts_, id::kCancel, "cancel");
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finish(true); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { finish(false); });
  row->AddStretchSpacer();
  row->Add(ok, 0, wxALL, 4);
  row->Add(cancel, 0, wxALL, 4);
  return row;
}

// The window name leads the line, as in the answers: "spelling finished keep".
void WxBatchDialog::log(const std::string& line) const { DialogAnswers::get().log(utf8(GetName()) + " " + line); }

void WxBatchDialog::onAnswerTimer() {
  DialogAnswers& a = DialogAnswers::get();
  std::string action, argument;
  const std::string who = utf8(GetName());
  if (!a.peek(who, action, argument)) return;
  // Both endings are handled here for every dialog, so the answer() overrides do not see them. The
  // answer is taken before finish(), because after that this dialog is on its way out and the next
  // line is for someone else.
  if (action == "done" || action == "cancel") {
    a.take();
    finish(action == "done");
    return;
  }
  // A false result leaves the line in place and it is tried again on the next tick. That is how an
  // "expect" waits for the dialog to reach a state instead of failing at once.
  if (answer(action, argument)) a.take();
}

// ---- Spelling ----

WxSpellingDialog::WxSpellingDialog(const EditorTexts& texts, const std::string& title, SectionText& text,
                                   std::unique_ptr<Speller> speller, std::function<void(bool)> done)
    : WxBatchDialog(texts, title, "spelling", text, std::move(done)), speller_(std::move(speller)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  view_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(640, 260)),
                         wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_DONTWRAP | wxHSCROLL);
  view_->SetName("view");
  view_->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
  top->Add(view_, 1, wxEXPAND | wxALL, 6);

  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  auto* fields = new wxFlexGridSizer(2, 6, 6);
  fields->AddGrowableCol(1);
  // The third row, with the suggestions, takes the spare height; the two single-line fields above
  // keep theirs.
  fields->AddGrowableRow(2);
  word_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  word_->SetName("word");
  changeTo_ = new wxTextCtrl(this, wxID_ANY);
  changeTo_->SetName("changeTo");
  suggestions_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(-1, 110)));
  suggestions_->SetName("suggestions");
  fields->Add(new wxStaticText(this, wxID_ANY, wx(texts.text(id::kNotInDictionary))), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(word_, 1, wxEXPAND);
  fields->Add(new wxStaticText(this, wxID_ANY, wx(texts.text(id::kChangeTo))), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(changeTo_, 1, wxEXPAND);
  fields->Add(new wxStaticText(this, wxID_ANY, wx(texts.text(id::kSuggestions))), 0, wxALIGN_TOP);
  fields->Add(suggestions_, 1, wxEXPAND);
  middle->Add(fields, 1, wxEXPAND | wxALL, 6);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  const std::pair<int, const char*> kinds[] = {{id::kChange, "change"},
                                               {id::kChangeAll, "changeAll"},
                                               {id::kIgnore, "ignore"},
                                               {id::kIgnoreAll, "ignoreAll"},
                                               {id::kAdd, "addToWordList"}};
  for (const auto& [textId, name] : kinds) {
    wxButton* b = button(this, texts, textId, name);
    buttons->Add(b, 0, wxEXPAND | wxBOTTOM, 4);
    // The order of `kinds` is the order of the indexes bound below: 0 is change and 4 is add to
    // the word list. A new button in the middle shifts the handlers.
    wordButtons_.push_back(b);
  }
  wordButtons_[0]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { change(); });
  wordButtons_[1]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { changeAll(); });
  wordButtons_[2]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ignore(); });
  wordButtons_[3]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ignoreAll(); });
  wordButtons_[4]->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addToWordList(); });
  middle->Add(buttons, 0, wxALL, 6);
  top->Add(middle, 0, wxEXPAND);

  status_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  status_->SetName("status");
  top->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  top->Add(makeEndButtons(), 0, wxEXPAND | wxALL, 4);
  SetSizerAndFit(top);

  // ChangeValue sets the text without sending a text event, and it leaves the section alone: a
  // single click just fills the field, a double click also makes the change.
  suggestions_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { changeTo_->ChangeValue(e.GetString()); });
  suggestions_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& e) {
    changeTo_->ChangeValue(e.GetString());
    change();
  });

  // Comes after the controls are built, because fillView() and showCurrent() write to them. The
  // text is searched this once; later edits keep found_ in step by hand.
  found_ = findMisspellings(text_, *speller_);
  fillView();
  showCurrent();
}

long WxSpellingDialog::positionOf(std::size_t line, std::size_t column) const {
  // Turns a line and a byte column of the section into a character position in the view. It relies
  // on lineStarts_ from the last fillView(); a line that has no entry gives 0.
  return line < lineStarts_.size() ? lineStarts_[line] + static_cast<long>(column) : 0;
}

void WxSpellingDialog::fillView() {
  // Each line at its level's column, as on the page; one character a byte.
  wxString all;
  lineStarts_.clear();
  const int format = text_.columnFormat();
  long at = 0;
  for (const TextLine& line : text_.lines()) {
    // Columns count from 1, so column 9 means 8 blanks; textColumnOf must give at least 1, as a
    // negative indent would turn into a huge size below.
    const long indent = textColumnOf(format, line.level) - 1;
    lineStarts_.push_back(at + indent);
    wxString shownLine = wxString(' ', static_cast<std::size_t>(indent)) + wx(shown(line.text));
    all += shownLine + "\n";
    at += static_cast<long>(shownLine.length()) + 1;
  }
  view_->ChangeValue(all);
  // Starting at current_ leaves words already dealt with unmarked. Positions from before the
  // ChangeValue are no longer valid, so the marks are set anew each time.
  for (std::size_t i = current_; i < found_.size(); ++i) markWord(found_[i], false);
}

void WxSpellingDialog::markWord(const Misspelling& m, bool current) {
  wxTextAttr attr;
  attr.SetTextColour(*wxRED);
  attr.SetFontUnderlined(wxTEXT_ATTR_UNDERLINE_SPECIAL, *wxRED);
  if (current) attr.SetBackgroundColour(wxColour(255, 235, 140));
  const long from = positionOf(m.line, m.column);
  view_->SetStyle(from, from + static_cast<long>(m.length), attr);
}

void WxSpellingDialog::showCurrent() {
  const bool any = current_ < found_.size();
  // With no word left the five word buttons go grey, while Done and Cancel stay usable to end the
  // run.
  for (wxButton* b : wordButtons_) b->Enable(any);
  suggestions_->Clear();
  if (!any) {
    word_->ChangeValue(wxEmptyString);
    changeTo_->ChangeValue(wxEmptyString);
    view_->SetSelection(0, 0);
    status_->SetLabel(wx(texts_.text(id::kNoneLeft)));
    log("none-left corrected=" + std::to_string(corrected_));
    return;
  }
  const Misspelling& m = found_[current_];
  markWord(m, true);
  const long from = positionOf(m.line, m.column);
  view_->ShowPosition(from);
  view_->SetSelection(from, from + static_cast<long>(m.length));
  word_->ChangeValue(wx(shown(m.word)));
  std::vector<std::string> list;
  for (const std::string& s : speller_->suggest(m.word)) list.push_back(shown(s));
  for (const std::string& s : list) suggestions_->Append(wx(s));
  if (list.empty()) {
    suggestions_->Append(wx(texts_.text(id::kNoSuggestions)));
    // The one row is now a notice, not a word. Disabling the list keeps it from being picked, and
    // suggestions() reads the disabled state as "none".
    suggestions_->Enable(false);
    // The word itself is offered, so pressing Change without typing moves on and leaves the text
    // as it was.
    changeTo_->ChangeValue(wx(shown(m.word)));
  } else {
    suggestions_->Enable(true);
    suggestions_->SetSelection(0);
    changeTo_->ChangeValue(wx(list.front()));
  }
  // The word on show is included: with 5 found and current_ at 2, the count is 3.
  status_->SetLabel(wx(texts_.text(id::kWordsLeft, {std::to_string(found_.size() - current_)})));
  Layout();
  log("word=" + shown(m.word) + " suggestions=" + joined(list));
}

std::string WxSpellingDialog::currentWord() const {
  return current_ < found_.size() ? shown(found_[current_].word) : std::string();
}

std::vector<std::string> WxSpellingDialog::suggestions() const {
  std::vector<std::string> out;
  if (!suggestions_->IsEnabled()) return out;
  for (unsigned i = 0; i < suggestions_->GetCount(); ++i) out.push_back(utf8(suggestions_->GetString(i)));
  return out;
}

void WxSpellingDialog::setChangeTo(const std::string& s) { changeTo_->ChangeValue(wx(s)); }

bool WxSpellingDialog::replaceAt(std::size_t index, const std::string& with) {
  const Misspelling m = found_[index];
  // Nothing has been altered in found_ or corrected_ when the line has no room, so the caller can
  // leave the word where it is.
  if (!replaceText(text_, m.line, m.column, m.length, with)) {
    status_->SetLabel(wx(texts_.text(id::kTooLong, {std::to_string(m.line + 1)})));
    return false;
  }
  // The words after it on its line moved.
  const long delta = static_cast<long>(with.size()) - static_cast<long>(m.length);
  // Needs found_ in text order, as the loop stops at the first entry of another line. Changing a
  // 3-byte word to 5 bytes gives delta 2, so a later word at column 10 on that line moves to 12;
  // without this its mark and its own replacement would hit the wrong bytes.
  for (std::size_t i = index + 1; i < found_.size() && found_[i].line == m.line; ++i)
    found_[i].column = static_cast<std::size_t>(static_cast<long>(found_[i].column) + delta);
  ++corrected_;
  return true;
}

void WxSpellingDialog::change() {
  if (finishedWords()) return;
  const std::optional<std::string> typed = storable(changeTo_->GetValue(), texts_, status_);
  if (!typed) return;
  const std::string& with = *typed;
  // An unchanged word skips the edit and is not counted as corrected, but is still passed. If the
  // replacement does not fit, current_ stays put and the same word can be tried with something
  // shorter.
  if (with != found_[current_].word && !replaceAt(current_, with)) return;
  ++current_;
  fillView();
  showCurrent();
}

void WxSpellingDialog::changeAll() {
  if (finishedWords()) return;
  // A copy, since found_ is rebuilt below while the word is still needed for comparing.
  const std::string word = found_[current_].word;
  const std::optional<std::string> typed = storable(changeTo_->GetValue(), texts_, status_);
  if (!typed) return;
  const std::string& with = *typed;
  std::vector<Misspelling> left;
  for (std::size_t i = current_; i < found_.size(); ++i) {
    if (found_[i].word == word) {
      // replaceAt() shifts the later entries of the line inside found_ before the loop copies
      // them, so `left` receives columns that are already right. A place where the new word does
      // not fit stays on the list.
      if (with != word && !replaceAt(i, with)) left.push_back(found_[i]);
    } else {
      left.push_back(found_[i]);
    }
  }
  // current_ does not move; the remaining entries slide under it. From "teh", "adn", "teh" with
  // current_ at 0, changing both "teh" leaves "adn" at index 0 as the next word.
  found_.erase(found_.begin() + static_cast<std::ptrdiff_t>(current_), found_.end());
  found_.insert(found_.end(), left.begin(), left.end());
  fillView();
  showCurrent();
}

void WxSpellingDialog::ignore() {
  if (finishedWords()) return;
  // Passes this one place; the same word further on comes up again, unlike with ignoreAll().
  ++current_;
  fillView();
  showCurrent();
}

void WxSpellingDialog::dropWord(const std::string& word) {
  // The search begins at current_, so entries already passed keep their places and the index stays
  // right. The comparison is byte for byte: dropping "teh" leaves "Teh" on the list.
  found_.erase(std::remove_if(found_.begin() + static_cast<std::ptrdiff_t>(current_), found_.end(),
                              [&](const Misspelling& m) { return m.word == word; }),
               found_.end());
  fillView();
  showCurrent();
}

void WxSpellingDialog::ignoreAll() {
  if (finishedWords()) return;
  const std::string word = found_[current_].word;
  speller_->ignore(word);
  dropWord(word);
}

void WxSpellingDialog::addToWordList() {
  if (finishedWords()) return;
  // Copied because dropWord() erases the very entry it comes from; a reference into found_ would
  // change under the comparison.
  const std::string word = found_[current_].word;
  std::string error;
  if (!speller_->addToPersonal(word, error)) {
    // The word is right for this run all the same.
    status_->SetLabel(wx(texts_.text(id::kCannotAdd, {error})));
    speller_->ignore(word);
  }
  dropWord(word);
}

bool WxSpellingDialog::answer(const std::string& action, const std::string& argument) {
  // False while another word is on show, so the script holds here until this word comes up. The
  // actions further down are taken whatever their outcome, and so is a name that matches none of
  // them.
  if (action == "expect") return currentWord() == argument;
  if (action == "expect-none") return finishedWords();
  if (action == "change-to")
    setChangeTo(argument);
  else if (action == "change")
    change();
  else if (action == "change-all")
    changeAll();
  else if (action == "ignore")
    ignore();
  else if (action == "ignore-all")
    ignoreAll();
  else if (action == "add")
    addToWordList();
  return true;
}

// ---- Replace ----

WxReplaceDialog::WxReplaceDialog(const EditorTexts& texts, const std::string& title, SectionText& text,
                                 std::function<void(bool)> done)
    : WxBatchDialog(texts, title, "replace", text, std::move(done)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* fields = new wxFlexGridSizer(2, 6, 6);
  fields->AddGrowableCol(1);
  find_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(320, -1)));
  find_->SetName("find");
  with_ = new wxTextCtrl(this, wxID_ANY);
  with_->SetName("replaceWith");
  fields->Add(new wxStaticText(this, wxID_ANY, wx(texts.text(id::kFind))), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(find_, 1, wxEXPAND);
  fields->Add(new wxStaticText(this, wxID_ANY, wx(texts.text(id::kReplaceWith))), 0, wxALIGN_CENTER_VERTICAL);
  fields->Add(with_, 1, wxEXPAND);
  top->Add(fields, 0, wxEXPAND | wxALL, 8);
  matchCase_ = new wxCheckBox(this, wxID_ANY, wx(texts.text(id::kMatchCase)));
  matchCase_->SetName("matchCase");
  wholeWords_ = new wxCheckBox(this, wxID_ANY, wx(texts.text(id::kWholeWords)));
  wholeWords_->SetName("wholeWords");
  top->Add(matchCase_, 0, wxLEFT | wxRIGHT, 8);
  top->Add(wholeWords_, 0, wxALL, 8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  wxButton* all = button(this, texts, id::kReplaceAll, "replaceAll");
  all->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { replaceAllNow(); });
  status_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  status_->SetName("status");
  row->Add(all, 0, wxRIGHT, 8);
  row->Add(status_, 1, wxALIGN_CENTER_VERTICAL);
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  top->Add(makeEndButtons(), 0, wxEXPAND | wxALL, 4);
  SetSizerAndFit(top);
  find_->SetFocus();
}

void WxReplaceDialog::setFind(const std::string& s) { find_->ChangeValue(wx(s)); }
void WxReplaceDialog::setReplaceWith(const std::string& s) { with_->ChangeValue(wx(s)); }
void WxReplaceDialog::setMatchCase(bool on) { matchCase_->SetValue(on); }
void WxReplaceDialog::setWholeWords(bool on) { wholeWords_->SetValue(on); }
std::string WxReplaceDialog::statusText() const { return utf8(status_->GetLabel()); }

int WxReplaceDialog::replaceAllNow() {
  // Both fields are converted before either is tested, so a bad character in either one stops the
  // run before any line is changed. If both have one, the message about the replacement is the one
  // that stays.
  const std::optional<std::string> findText = storable(find_->GetValue(), texts_, status_);
  const std::optional<std::string> withText = storable(with_->GetValue(), texts_, status_);
  if (!findText || !withText) return 0;
  const std::string& find = *findText;
  // An empty search text has no place to match, so it is refused here. An empty replacement is let
  // through.
  if (find.empty()) {
    status_->SetLabel(wx(texts_.text(id::kNothingToFind)));
    return 0;
  }
  int tooLong = 0;
  // The braces fill the options by position: match case first, then whole words. `tooLong` comes
  // back as the number of lines left alone, and any value above 0 selects the longer message.
  const int n = replaceAll(text_, find, *withText, {matchCase_->GetValue(), wholeWords_->GetValue()}, &tooLong);
  status_->SetLabel(wx(tooLong == 0 ? texts_.text(id::kReplaced, {std::to_string(n)})
                                    : texts_.text(id::kReplacedSome, {std::to_string(n), std::to_string(tooLong)})));
  Layout();
  log("count=" + std::to_string(n) + " too-long=" + std::to_string(tooLong));
  return n;
}

bool WxReplaceDialog::answer(const std::string& action, const std::string& argument) {
  // Each action is taken at once. The two check box actions switch on and ignore their argument; a
  // script has no action to switch them off again.
  if (action == "find")
    setFind(argument);
  else if (action == "with")
    setReplaceWith(argument);
  else if (action == "match-case")
    setMatchCase(true);
  else if (action == "whole-words")
    setWholeWords(true);
  else if (action == "all")
    replaceAllNow();
  return true;
}

// ---- Standards ----

WxStandardsDialog::WxStandardsDialog(const EditorTexts& texts, const std::string& title, SectionText& text,
                                     std::function<void(bool)> done)
    : WxBatchDialog(texts, title, "standards", text, std::move(done)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(560, 240)), wxLC_REPORT | wxLC_SINGLE_SEL);
  list_->SetName("list");
  list_->AppendColumn(wx(texts.text(id::kStandardColumn)), wxLIST_FORMAT_LEFT, FromDIP(240));
  list_->AppendColumn(wx(texts.text(id::kCitationsColumn)), wxLIST_FORMAT_RIGHT, FromDIP(90));
  list_->AppendColumn(wx(texts.text(id::kLinesColumn)), wxLIST_FORMAT_LEFT, FromDIP(200));
  top->Add(list_, 1, wxEXPAND | wxALL, 6);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  designation_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(240, -1)));
  designation_->SetName("designation");
  year_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(60, -1)));
  year_->SetName("year");
  changeButton_ = button(this, texts, id::kChangeStandard, "change");
  row->Add(new wxStaticText(this, wxID_ANY, wx(texts.text(id::kDesignation))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(designation_, 1, wxRIGHT, 8);
  row->Add(new wxStaticText(this, wxID_ANY, wx(texts.text(id::kYear))), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(year_, 0, wxRIGHT, 8);
  row->Add(changeButton_, 0);
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
  status_ = new wxStaticText(this, wxID_ANY, wxEmptyString);
  status_->SetName("status");
  top->Add(status_, 0, wxEXPAND | wxALL, 8);
  top->Add(makeEndButtons(), 0, wxEXPAND | wxALL, 4);
  SetSizerAndFit(top);
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { onSelected(e.GetIndex()); });
  changeButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { changeSelected(); });
  fillList();
}

void WxStandardsDialog::fillList() {
  // Searched afresh from the text, so after a change the counts, lines and designations match what
  // the section now holds.
  standards_ = findStandards(text_);
  list_->DeleteAllItems();
  for (std::size_t i = 0; i < standards_.size(); ++i) {
    const CitedStandard& s = standards_[i];
    std::string lines;
    std::set<std::size_t> seen;
    for (const StandardPlace& p : s.places)
      if (seen.insert(p.line).second) lines += (lines.empty() ? "" : ", ") + std::to_string(p.line + 1);
    const long row = list_->InsertItem(static_cast<long>(i), wx(shown(s.designation)));
    list_->SetItem(row, 1, std::to_string(s.places.size()));
    list_->SetItem(row, 2, lines);
  }
  // The index belonged to the old list, where the same row may have been another standard. With -1
  // and the button disabled, Change does nothing until a row is picked again.
  selected_ = -1;
  designation_->ChangeValue(wxEmptyString);
  year_->ChangeValue(wxEmptyString);
  changeButton_->Enable(false);
  // With standards in the list the status is left alone, so the result that changeSelected() has
  // just written stays readable.
  if (standards_.empty()) status_->SetLabel(wx(texts_.text(id::kNoStandards)));
  log("list=" + joined(listed()));
}

std::vector<std::string> WxStandardsDialog::listed() const {
  std::vector<std::string> out;
  for (const CitedStandard& s : standards_) out.push_back(shown(s.designation));
  return out;
}

void WxStandardsDialog::onSelected(long row) {
  // Guards the index before it is stored, so a selected_ of 0 or more refers to an entry of
  // standards_.
  if (row < 0 || row >= static_cast<long>(standards_.size())) return;
  selected_ = row;
  const std::string& d = standards_[static_cast<std::size_t>(row)].designation;
  const YearSpan y = yearOf(d);
  designation_->ChangeValue(wx(shown(d)));
  // A designation without a year has a span of length 0, which leaves the year field empty.
  year_->ChangeValue(wx(shown(d.substr(y.offset, y.length))));
  changeButton_->Enable(true);
}

bool WxStandardsDialog::select(const std::string& s) {
  const std::vector<std::string> all = listed();
  const auto it = std::find(all.begin(), all.end(), s);
  if (it == all.end()) return false;
  const long row = static_cast<long>(it - all.begin());
  // Selecting the row can itself raise the selected event; the direct call after it makes sure the
  // fields are filled before returning, and running onSelected() twice gives the same result.
  list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  onSelected(row);
  return true;
}

void WxStandardsDialog::setDesignation(const std::string& s) { designation_->ChangeValue(wx(s)); }
void WxStandardsDialog::setYear(const std::string& s) { year_->ChangeValue(wx(s)); }
std::string WxStandardsDialog::statusText() const { return utf8(status_->GetLabel()); }

int WxStandardsDialog::changeSelected() {
  if (selected_ < 0) return 0;
  const std::string from = standards_[static_cast<std::size_t>(selected_)].designation;
  // The year field changes the designation's year; a designation without one gets it.
  const std::optional<std::string> designation = storable(designation_->GetValue(), texts_, status_);
  const std::optional<std::string> typedYear = storable(year_->GetValue(), texts_, status_);
  if (!designation || !typedYear) return 0;
  std::string to = *designation;
  const std::string& year = *typedYear;
  const YearSpan y = yearOf(to);
  // The year field wins over a year typed in the designation. With "05" in it, "AB 12-98" becomes
  // "AB 12-05" if yearOf() finds the "98", and "AB 12" with no year found becomes "AB 12-05" too.
  // An empty year field leaves the designation as typed.
  if (y.length > 0 && !year.empty())
    to.replace(y.offset, y.length, year);
  else if (y.length == 0 && !year.empty())
    to += "-" + year;
  while (!to.empty() && to.back() == ' ') to.pop_back();
  // A designation left blank is not passed on and counts as 0 changes, so the citations stay and
  // the "not changed" message is shown.
  const int n = to.empty() ? 0 : changeStandard(text_, from, to);
  status_->SetLabel(wx(n > 0 ? texts_.text(id::kStandardChanged, {shown(from), shown(to), std::to_string(n)})
                             : texts_.text(id::kStandardNotChanged)));
  log("changed=" + std::to_string(n) + " to=" + shown(to));
  // Comes after the status and the log, and clears the fields and the selection; `from` and `to`
  // are copies and do not depend on them.
  fillList();
  Layout();
  return n;
}

bool WxStandardsDialog::answer(const std::string& action, const std::string& argument) {
  if (action == "expect") {
    const std::vector<std::string> all = listed();
    return std::find(all.begin(), all.end(), argument) != all.end();
  }
  // False while the designation is not listed, so a script waits on this line as it does on
  // "expect".
  if (action == "select") return select(argument);
  if (action == "designation")
    setDesignation(argument);
  else if (action == "year")
    setYear(argument);
  else if (action == "change")
    changeSelected();
  return true;
}

// ---- Messages ----

WxBatchMessage::WxBatchMessage(const EditorTexts& texts, const std::string& message)
    : wxDialog(nullptr, wxID_ANY, wx(texts.text(id::kCaption)), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "message"),
      message_(message),
      answerTimer_(this) {
  // From here on the box holds its own place in the count, and tell() can take off the one it held
  // in advance.
  ++openCount();
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* text = new wxStaticText(this, wxID_ANY, wx(message));
  text->SetName("text");
  text->Wrap(FromDIP(420));
  top->Add(text, 0, wxALL, 12);
  auto* ok = new wxButton(this, wxID_OK, wx(texts.text(id::kOk)));
  ok->SetName("ok");
  top->Add(ok, 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizerAndFit(top);
  // The box is modeless and nobody waits for a result, so OK and the close box both have to
  // destroy it; merely hiding it would keep the count above 0 and the editor running.
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
  DialogAnswers::get().log("message " + message);
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    std::string action, argument;
    // An answer for "message" with another action is left in place and holds up the script.
    if (DialogAnswers::get().peek("message", action, argument) && action == "ok") {
      DialogAnswers::get().take();
      // The box lives on until the toolkit deletes it. Without the stop, another tick could take a
      // second "message ok" that is meant for the next box, since all of them answer to the same
      // name.
      answerTimer_.Stop();
      Destroy();
    }
  });
  if (DialogAnswers::get().active()) answerTimer_.Start(kAnswerMs);
}

WxBatchMessage::~WxBatchMessage() { --openCount(); }

}  // namespace zeq::section_editor
