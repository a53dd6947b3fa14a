#pragma once
// What the data side and the dialogs ask of the user: message boxes, the framework's save
// question and the Save As prompt. The application shows real dialogs; tests and the
// command line answer from a script. Texts are UTF-8, ready to show.

#include <string>

namespace zeq {

enum class MessageIcon { Information, Warning, Question, Error };
enum class SaveAnswer { Yes, No, Cancel };
enum class RetryAnswer { Abort, Retry, Ignore };

class UserQuestions {
 public:
  virtual ~UserQuestions() = default;
  // A message box with an OK button.
  virtual void message(const std::string& text, MessageIcon icon) = 0;
  // OK and Cancel: true for OK.
  virtual bool okCancel(const std::string& text, MessageIcon icon) = 0;
  // Yes and No: true for Yes.
  virtual bool yesNo(const std::string& text, MessageIcon icon) = 0;
  // The framework's "save changes to NAME?" with Yes, No and Cancel.
  virtual SaveAnswer askToSave(const std::string& name) = 0;
  // Abort, Retry and Ignore; `defaultButton` 1-3 counts from Abort.
  virtual RetryAnswer abortRetryIgnore(const std::string& text, MessageIcon icon, int defaultButton) = 0;
  // The Save As prompt opened on `proposed` with the file type `extension` (".spp"):
  // true and the chosen path, or false when the user cancels.
  virtual bool promptSaveAs(const std::string& proposed, const std::string& extension, std::string& chosen) = 0;
};

}  // namespace zeq
