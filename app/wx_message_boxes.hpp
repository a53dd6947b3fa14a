#pragma once
// The message boxes and the Save As prompt the user-notice and user-question cores show.
// Texts are UTF-8, ready to show. The functions are virtual so that a test can answer in
// place of the user.

#include <string>

#include "store/user_questions.hpp"

class wxWindow;

namespace zeq::ui {

class WxMessageBoxes {
 public:
  virtual ~WxMessageBoxes() = default;

  // The window the boxes belong to (null: none yet) and the caption they carry.
  void setParent(wxWindow* parent) { parent_ = parent; }
  void setCaption(const std::string& caption) { caption_ = caption; }
  const std::string& caption() const { return caption_; }

  // An empty caption stands for the program's own.
  virtual void message(const std::string& text, const std::string& caption, MessageIcon icon);
  virtual bool okCancel(const std::string& text, MessageIcon icon);
  virtual SaveAnswer yesNoCancel(const std::string& text);
  // `defaultButton` 1-3 counts from Abort.
  virtual RetryAnswer abortRetryIgnore(const std::string& text, MessageIcon icon, int defaultButton);
  // The save prompt on `proposed`, with a wx wildcard ("Projects (*.spp)|*.spp"); the chosen
  // path gets `extension` when it has none of its own.
  virtual bool saveAs(const std::string& proposed, const std::string& wildcard, const std::string& extension,
                      std::string& chosen);

 private:
  wxWindow* parent_ = nullptr;
  std::string caption_;
};

}  // namespace zeq::ui
