#pragma once
// The start-up window: the program's name, what it is, its version and copyright line
// beside a picture drawn here. Modeless, a child of the main window, without a frame of
// its own; F1 asks for its help topic.

#include <cstdint>
#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "dialogs/splash.hpp"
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

// The start-up window as start-up drives it: made over the main window from the bundle's
// dialog 155, with a one-shot timer whose end only brings the check of its time.
class WxSplashWindow final : public SplashWindow {
 public:
  // `parent` gives the main window when the window is made.
  WxSplashWindow(std::function<wxWindow*()> parent, const strings::ResourceBundle& bundle, std::string version);
  ~WxSplashWindow() override;

  bool create() override;
  bool exists() const override { return window_ != nullptr; }
  void destroy() override;
  Size size() const override;
  Size screenSize() const override;
  void moveTo(Point topLeft) override;
  void show() override;
  void raise() override;
  void startTimer(int id, std::uint32_t milliseconds) override;

  WxSplash* window() const { return window_.get(); }
  // The timer's end, and F1 in the window (with its topic).
  std::function<void()> onTimer;
  std::function<void(int topic)> onHelp;

 private:
  class Timer final : public wxTimer {
   public:
    std::function<void()> fire;
    void Notify() override {
      if (fire) fire();
    }
  };
  std::function<wxWindow*()> parent_;
  const strings::ResourceBundle& bundle_;
  std::string version_;
  wxWeakRef<WxSplash> window_;
  Timer timer_;
};

}  // namespace zeq::ui
