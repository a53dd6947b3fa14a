/*
 * Turns notices and questions from the data side into calls on a DialogShower and maps its answers
 * back to the types the callers use. Free text is brought to UTF-8 first, numbered messages are
 * formatted from the bundle, and sentences built here are chosen by language, where 0 is English
 * and anything else French. The two classes keep their own language, so a change made on the
 * notices does not reach the questions. Both hold the shower by reference, so it must outlive
 * them.
 */
#include "app/shell/user_dialogs.hpp"

#include "platform/codepage/codepage.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/folder_layout.hpp"

namespace zeq::ui {
namespace {

// Texts arrive as UTF-8; bytes that are not (a message built from unconverted data-side
// text) are read in the program's own code page rather than shown as nothing.
std::string shown(const std::string& text) { return codepage::isValidUtf8(text) ? text : codepage::cp437ToUtf8(text); }

// An icon value outside the three cases falls back to Information, so the box still has an icon.
MessageIcon iconOf(NoticeIcon icon) {
  switch (icon) {
    case NoticeIcon::Information: return MessageIcon::Information;
    case NoticeIcon::Warning: return MessageIcon::Warning;
    case NoticeIcon::Error: return MessageIcon::Error;
  }
  return MessageIcon::Information;
}

}  // namespace

std::string programName(int language) { return language == 0 ? "ZEQ-Edit Varnel" : "PLW-Edit Varnelle"; }

// Picks the answers for the kind of box and labels each through one lookup. The order of each list
// is the order on screen, and show() counts its default button by it, so reordering a list changes
// which button a number means.
std::vector<BoxButton> boxButtons(DialogShower::Buttons buttons, const strings::StringBundle* strings) {
  using Answer = DialogShower::Answer;
  struct Word {
    Answer answer;
    int id;
    const char* english;
  };
  static constexpr Word kWords[] = {{Answer::ok, strings::ids::kOkButton, "OK"},
                                    {Answer::cancel, strings::ids::kCancelButton, "Cancel"},
                                    {Answer::yes, strings::ids::kYesButton, "&Yes"},
                                    {Answer::no, strings::ids::kNoButton, "&No"},
                                    {Answer::abort, strings::ids::kAbortButton, "&Abort"},
                                    {Answer::retry, strings::ids::kRetryButton, "&Retry"},
                                    {Answer::ignore, strings::ids::kIgnoreButton, "&Ignore"}};
  // A bundle string that is absent or empty gives way to the English word, so a partly translated
  // bundle never leaves one of these buttons blank.
  const auto button = [strings](Answer answer) {
    for (const Word& w : kWords) {
      if (w.answer != answer) continue;
      const std::string* text = strings ? strings->text(w.id) : nullptr;
      return BoxButton{answer, text && !text->empty() ? *text : std::string(w.english)};
    }
    return BoxButton{answer, {}};
  };
  switch (buttons) {
    case DialogShower::Buttons::ok: return {button(Answer::ok)};
    case DialogShower::Buttons::okCancel: return {button(Answer::ok), button(Answer::cancel)};
    case DialogShower::Buttons::yesNo: return {button(Answer::yes), button(Answer::no)};
    case DialogShower::Buttons::yesNoCancel: return {button(Answer::yes), button(Answer::no), button(Answer::cancel)};
    case DialogShower::Buttons::abortRetryIgnore:
      return {button(Answer::abort), button(Answer::retry), button(Answer::ignore)};
  }
  return {};
}

std::string DialogNotices::text(int stringId, const std::vector<std::string>& args) const {
  if (strings_) return strings_->format(stringId, args);
  // Without a bundle the id and the arguments are still shown: id 12 with "a" and "b" gives
  // "string 12 a b".
  std::string t = "string " + std::to_string(stringId);
  for (const auto& a : args) t += " " + a;
  return t;
}

void DialogNotices::information(int stringId, const std::vector<std::string>& args) {
  notice(stringId, args, NoticeIcon::Information);
}

void DialogNotices::notice(int stringId, const std::vector<std::string>& args, NoticeIcon icon) {
  // The encoding check sees the finished message, so a single argument that is not UTF-8 has the
  // whole text read as code page 437.
  shower_.show(shown(text(stringId, args)), programName(language_), iconOf(icon), DialogShower::Buttons::ok, 1);
}

void DialogNotices::warning(const std::string& text, const std::string& caption, NoticeIcon icon) {
  shower_.show(shown(text), caption.empty() ? programName(language_) : shown(caption), iconOf(icon),
               DialogShower::Buttons::ok, 1);
}

void DialogNotices::fileError(const std::string& rawPath, int code) {
  // The path is converted before it is joined to the sentence. The French text has accented
  // letters and guillemets in UTF-8, which would be garbled if the joined string were read as code
  // page 437.
  const std::string path = shown(rawPath);
  const std::string t = language_ == 0
                            ? "The file '" + path + "' could not be used, rc=" + std::to_string(code) + "."
                            : "Le fichier « " + path + " » n'a pas pu être utilisé, rc=" + std::to_string(code) + ".";
  shower_.show(t, programName(language_), MessageIcon::Error, DialogShower::Buttons::ok, 1);
}

void DialogQuestions::message(const std::string& text, MessageIcon icon) {
  shower_.show(shown(text), programName(language_), icon, DialogShower::Buttons::ok, 1);
}

bool DialogQuestions::okCancel(const std::string& text, MessageIcon icon) {
  // Only an explicit OK counts as consent; any other answer gives false.
  return shower_.show(shown(text), programName(language_), icon, DialogShower::Buttons::okCancel, 1) ==
         DialogShower::Answer::ok;
}

bool DialogQuestions::yesNo(const std::string& text, MessageIcon icon) {
  return shower_.show(shown(text), programName(language_), icon, DialogShower::Buttons::yesNo, 1) ==
         DialogShower::Answer::yes;
}

SaveAnswer DialogQuestions::askToSave(const std::string& name) {
  // As in fileError, only the name is converted, and the sentence around it is already UTF-8.
  const std::string t = language_ == 0 ? "Save changes to " + shown(name) + "?"
                                       : "Enregistrer les modifications de " + shown(name) + " ?";
  switch (shower_.show(t, programName(language_), MessageIcon::Question, DialogShower::Buttons::yesNoCancel, 1)) {
    case DialogShower::Answer::yes: return SaveAnswer::Yes;
    case DialogShower::Answer::no: return SaveAnswer::No;
    // Every answer but Yes and No counts as Cancel, so an unexpected one is never taken for a
    // refusal to save.
    default: return SaveAnswer::Cancel;
  }
}

RetryAnswer DialogQuestions::abortRetryIgnore(const std::string& text, MessageIcon icon, int defaultButton) {
  // Buttons count from 1, so 0 or 4 falls back to 1, which is Abort.
  if (defaultButton < 1 || defaultButton > 3) defaultButton = 1;
  switch (shower_.show(shown(text), programName(language_), icon, DialogShower::Buttons::abortRetryIgnore,
                       defaultButton)) {
    case DialogShower::Answer::retry: return RetryAnswer::Retry;
    case DialogShower::Answer::ignore: return RetryAnswer::Ignore;
    // Any answer other than Retry or Ignore ends as Abort, so an unexpected one neither repeats
    // nor skips the operation.
    default: return RetryAnswer::Abort;
  }
}

bool DialogQuestions::promptSaveAs(const std::string& proposed, const std::string& extension, std::string& chosen) {
  std::string filter = projectFilter_;
  // The project filter wins whatever the extension is. Without one, ".spp" gives "*.spp|*.spp",
  // the pattern serving as its own name; with no extension either, the filter stays empty.
  if (filter.empty() && !extension.empty()) filter = "*" + extension + "|*" + extension;
  std::string picked;
  // The prompt fills a local string, so `chosen` keeps its value when the user cancels or the name
  // comes back empty.
  if (!shower_.promptSave(proposed, filter, picked) || picked.empty()) return false;
  // The extension is appended, not substituted: "plan" with ".spp" becomes "plan.spp".
  if (!extension.empty() && !file_extensions::hasExtension(picked, extension)) picked += extension;
  chosen = picked;
  return true;
}

}  // namespace zeq::ui
