#pragma once
// The start-up window: the program's name, what it is, its version and copyright line
// beside a picture drawn here. Modeless, a child of the main window, without a frame of
// its own; F1 asks for its help topic.

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "platform/strings/resource_bundle.hpp"

namespace zeq::ui {

class WxSplash : public wxDialog {
 public:
  static constexpr int kHelpTopic = 101;

  // `texts` is dialog 155 of the bundle; `version` replaces its "%1".
  WxSplash(wxWindow* parent, const strings::DialogTexts& texts, const std::string& version);

  // Called with the help topic when F1 is pressed.
  std::function<void(int topic)> onHelp;

 private:
  void onKey(wxKeyEvent& event);
};

}  // namespace zeq::ui
