#pragma once
// The message boxes and file prompts of the user notices and questions (the dialog port
// of app/shell/user_dialogs.hpp), shown as wx dialogs. Texts come UTF-8, ready to show; every
// button says its answer in the bundle's words. A test derives from it to answer in place
// of the user, or only to run the boxes it made.

#include <string>

#include "app/shell/user_dialogs.hpp"

class wxMessageDialog;
class wxWindow;

namespace zeq::strings {
class StringBundle;
}

namespace zeq::ui {

class WxMessageBoxes : public DialogShower {
 public:
  // The window the boxes belong to (null: none yet).
  void setParent(wxWindow* parent) { parent_ = parent; }
  // The bundle the prompts take their titles from (null: English built in).
  void setStrings(const strings::StringBundle* strings) { strings_ = strings; }

  Answer show(const std::string& text, const std::string& caption, MessageIcon icon, Buttons buttons,
              int defaultButton) override;
  bool promptSave(const std::string& proposed, const std::string& filter, std::string& chosen) override;
  bool promptOpen(const std::string& title, const std::string& filter, const PromptStart& start,
                  std::string& chosen) override;

 protected:
  // Shows the box made for `show`, labels set: the id of the button pressed.
  virtual int runBox(wxMessageDialog& box);

 private:
  wxWindow* parent_ = nullptr;
  const strings::StringBundle* strings_ = nullptr;
};

}  // namespace zeq::ui
