#pragma once
// What the data side tells and asks the user, shown as message boxes and a file prompt
// through a small port: the adapter shows the real boxes, tests record them. Every text
// that reaches these classes is UTF-8 (the data side converts its bytes where it builds
// the message); numbered messages come from the bundle.

#include <string>
#include <vector>

#include "store/user_questions.hpp"
#include "store/workspace_calls.hpp"
#include "ui/file_prompts.hpp"

namespace zeq::strings {
class StringBundle;
}

namespace zeq::ui {

class DialogShower {
 public:
  enum class Buttons { ok, okCancel, yesNo, yesNoCancel, abortRetryIgnore };
  enum class Answer { ok, cancel, yes, no, abort, retry, ignore };

  virtual ~DialogShower() = default;
  // A modal message box; `defaultButton` counts from 1, left to right.
  virtual Answer show(const std::string& text, const std::string& caption, MessageIcon icon, Buttons buttons,
                      int defaultButton) = 0;
  // A save prompt opened on `proposed` with the filter ("NAME|*.spp"): false when the
  // user cancels.
  virtual bool promptSave(const std::string& proposed, const std::string& filter, std::string& chosen) = 0;
  // An open prompt for one existing file, starting where `start` says, with the filter
  // ("NAME|*.spp") at the start's entry: false when the user cancels, else the chosen
  // host path in `chosen`.
  virtual bool promptOpen(const std::string& title, const std::string& filter, const PromptStart& start,
                          std::string& chosen) = 0;
};

// The program's name as the boxes show it in their captions.
std::string programName(int language);

// One button of a message box: the answer it gives and its text from the bundle ('&'
// before the access key).
struct BoxButton {
  DialogShower::Answer answer;
  std::string label;
};
// The buttons of a kind of box, left to right as their questions name them (OK Cancel,
// Yes No Cancel, Abort Retry Ignore); built-in English texts without a bundle.
std::vector<BoxButton> boxButtons(DialogShower::Buttons buttons, const strings::StringBundle* strings);

class DialogNotices final : public UserNotices {
 public:
  // `strings` may be null (no bundle yet): numbered messages then show as "string ID".
  DialogNotices(DialogShower& shower, const strings::StringBundle* strings, int language)
      : shower_(shower), strings_(strings), language_(language) {}
  void setStrings(const strings::StringBundle* strings) { strings_ = strings; }
  void setLanguage(int language) { language_ = language; }

  void information(int stringId, const std::vector<std::string>& args) override;
  void notice(int stringId, const std::vector<std::string>& args, NoticeIcon icon) override;
  void warning(const std::string& text, const std::string& caption, NoticeIcon icon) override;
  void fileError(const std::string& path, int code) override;
  const strings::StringBundle* strings() const override { return strings_; }

 private:
  std::string text(int stringId, const std::vector<std::string>& args) const;
  DialogShower& shower_;
  const strings::StringBundle* strings_;
  int language_;
};

class DialogQuestions final : public UserQuestions {
 public:
  // `projectFilter` is the project template's prompt filter ("Projects (*.spp)|*.spp").
  DialogQuestions(DialogShower& shower, int language, std::string projectFilter)
      : shower_(shower), language_(language), projectFilter_(std::move(projectFilter)) {}

  void message(const std::string& text, MessageIcon icon) override;
  bool okCancel(const std::string& text, MessageIcon icon) override;
  bool yesNo(const std::string& text, MessageIcon icon) override;
  SaveAnswer askToSave(const std::string& name) override;
  RetryAnswer abortRetryIgnore(const std::string& text, MessageIcon icon, int defaultButton) override;
  // The chosen name always ends in `extension`: a name typed without it gets it added.
  bool promptSaveAs(const std::string& proposed, const std::string& extension, std::string& chosen) override;

 private:
  DialogShower& shower_;
  int language_;
  std::string projectFilter_;
};

}  // namespace zeq::ui
