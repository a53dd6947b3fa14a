/*
 * Builds the start-up window and lets start-up drive it through WxSplashWindow. create() has to
 * succeed first: it makes the dialog and keeps it only by weak reference, so the later calls test
 * for the window and do nothing, or give a zero size, once it is gone. F1 travels from the
 * dialog's key hook through its onHelp to the owner's onHelp, and the timer's end reaches onTimer
 * the same way.
 */
#include "dialogs/wx_splash.hpp"

#include <wx/dcbuffer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "platform/strings/resource_ids.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

// A specification sheet: a page with a folded corner, a section number and its lines of
// text, on the program's blue.
class SheetPicture final : public wxPanel {
 public:
  explicit SheetPicture(wxWindow* parent) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(120, 150)) {
    // The buffered paint DC needs this style: the system then erases nothing beforehand, and
    // onPaint has to fill the whole panel itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SheetPicture::onPaint, this);
  }

 private:
  void onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxColour(31, 73, 125)));
    dc.Clear();
    // Page and fold follow the client size, as the sizer may stretch the panel in height. At 120
    // by 150 the page is 84 wide and 118 high, from (18, 16) to (102, 134).
    const int left = 18, top = 16, width = size.x - 36, height = size.y - 32, fold = 16;
    const wxPoint page[] = {{left, top},
                            {left + width - fold, top},
                            {left + width, top + fold},
                            {left + width, top + height},
                            {left, top + height}};
    dc.SetPen(wxPen(wxColour(20, 40, 70)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawPolygon(5, page);
    const wxPoint corner[] = {
        {left + width - fold, top}, {left + width - fold, top + fold}, {left + width, top + fold}};
    dc.SetBrush(wxBrush(wxColour(200, 210, 225)));
    dc.DrawPolygon(3, corner);
    // The section number, then its paragraphs as lines of text.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(31, 73, 125)));
    dc.DrawRectangle(left + 8, top + 10, width / 2, 6);
    dc.SetBrush(wxBrush(wxColour(150, 160, 175)));
    int y = top + 26;
    // Stops short of the page's lower edge. At a height of 150, y runs from 42 to 123 in steps of
    // 9, which gives ten lines.
    for (int line = 0; y + 4 < top + height - 6; ++line, y += 9) {
      const int indent = line % 4 == 0 ? 8 : 14;
      // Uneven right ends make the bars look like text: with a width of 84 the first four are 68,
      // 53, 44 and 62 long. Each fourth line starts further left, as a paragraph does.
      const int length = width - indent - 8 - (line % 3) * 9;
      dc.DrawRectangle(left + indent, y, length, 3);
    }
  }
};

// An id without a text gives an empty label, so an incomplete dialog template still shows a
// window.
wxString control(const strings::DialogTexts& texts, int id) {
  auto it = texts.controls.find(id);
  return it == texts.controls.end() ? wxString() : fromUtf8(it->second);
}

}  // namespace

WxSplash::WxSplash(wxWindow* parent, const strings::DialogTexts& texts, const std::string& version)
    : wxDialog(parent, wxID_ANY, fromUtf8(texts.caption), wxDefaultPosition, wxDefaultSize,
               // Kept above: a window manager would otherwise stack the main window, which it
               // manages a moment later, over it.
               wxBORDER_SIMPLE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP) {
  SetBackgroundColour(*wxWHITE);
  auto* name = new wxStaticText(this, wxID_ANY, control(texts, strings::ids::kProgramNameControl));
  name->SetFont(name->GetFont().Scaled(1.8f).Bold());
  name->SetForegroundColour(wxColour(31, 73, 125));
  auto* description = new wxStaticText(this, wxID_ANY, control(texts, strings::ids::kDescriptionControl));
  // Wrapped before the sizer is fitted below, so that the window's height counts the broken lines.
  description->Wrap(300);
  const std::string versionPattern = toUtf8(control(texts, strings::ids::kVersionControl));
  auto* versionText = new wxStaticText(this, wxID_ANY, fromUtf8(strings::substitute(versionPattern, {version})));
  auto* copyright = new wxStaticText(this, wxID_ANY, control(texts, strings::ids::kCopyrightControl));
  copyright->SetForegroundColour(wxColour(90, 90, 90));

  auto* words = new wxBoxSizer(wxVERTICAL);
  words->Add(name, 0, wxBOTTOM, 10);
  words->Add(description, 0, wxBOTTOM, 16);
  words->AddStretchSpacer();
  words->Add(versionText, 0, wxBOTTOM, 4);
  words->Add(copyright, 0);
  auto* whole = new wxBoxSizer(wxHORIZONTAL);
  whole->Add(new SheetPicture(this), 0, wxEXPAND);
  whole->Add(words, 1, wxEXPAND | wxALL, 18);
  SetSizerAndFit(whole);

  // The hook sees a key before the focused control does, so F1 works wherever the focus is.
  Bind(wxEVT_CHAR_HOOK, &WxSplash::onKey, this);
}

void WxSplash::onKey(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_F1 && onHelp) onHelp(kHelpTopic);
  // The key goes on as any other: its key-down closes the window.
  event.Skip();
}

// ---- WxSplashWindow ----

WxSplashWindow::WxSplashWindow(std::function<wxWindow*()> parent, const strings::ResourceBundle& bundle,
                               std::string version)
    : parent_(std::move(parent)), bundle_(bundle), version_(std::move(version)) {
  // onTimer is looked up when the timer fires, so it may be set, or changed, after construction.
  timer_.fire = [this] {
    if (onTimer) onTimer();
  };
}

WxSplashWindow::~WxSplashWindow() { destroy(); }

// Gives false, with no window made, when the bundle lacks the dialog or there is no main window
// yet. The new window stays hidden until show().
bool WxSplashWindow::create() {
  const strings::DialogTexts* texts = bundle_.dialog(strings::ids::kSplashDialog);
  wxWindow* parent = parent_ ? parent_() : nullptr;
  if (!texts || !parent) return false;
  auto* window = new WxSplash(parent, *texts, version_);
  window->onHelp = [this](int topic) {
    if (onHelp) onHelp(topic);
  };
  window_ = window;
  return true;
}

void WxSplashWindow::show() {
  if (!window_) return;
  window_->Show();
  // Paints at once instead of waiting for the event loop, which may not run while start-up is
  // busy.
  window_->Update();
}

void WxSplashWindow::raise() {
  if (window_) window_->Raise();
}

// The timer stops first, so no check comes after the window is gone. The reference is cleared
// before Destroy() because wx may delete a top-level window later, and exists() must be false
// right away. A second call finds no window and is harmless, which the destructor relies on.
void WxSplashWindow::destroy() {
  timer_.Stop();
  if (WxSplash* window = window_.get()) {
    window_ = nullptr;
    window->Destroy();
  }
}

Size WxSplashWindow::size() const {
  const wxSize s = window_ ? window_->GetSize() : wxSize();
  return {s.x, s.y};
}

Size WxSplashWindow::screenSize() const {
  const wxSize s = wxGetDisplaySize();
  return {s.x, s.y};
}

void WxSplashWindow::moveTo(Point topLeft) {
  if (window_) window_->Move(topLeft.x, topLeft.y);
}

// The id is unused, as there is one timer; starting it again while it runs begins the wait anew.
void WxSplashWindow::startTimer(int, std::uint32_t milliseconds) { timer_.StartOnce(static_cast<int>(milliseconds)); }

}  // namespace zeq::ui
