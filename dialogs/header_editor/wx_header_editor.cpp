#include "dialogs/header_editor/wx_header_editor.hpp"

#include <algorithm>
#include <array>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/context_help.hpp"
#include "app/header_apply.hpp"
#include "app/header_preview.hpp"
#include "app/project_list_filler.hpp"
#include "dialogs/header_editor/header_document.hpp"
#include "dialogs/header_editor/std_head_split.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/user_questions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

constexpr int kRulerId = 1130;
constexpr int kResizeId = 1131;
constexpr int kChangeId = 1132;
constexpr int kTooWideNumberString = 161;
constexpr int kSectionLayoutsShownString = 168;
constexpr int kPanePadding = 8;   // a pane's border and inner margin, both sides
constexpr int kControlsWidth = 96;
constexpr int kBodyHeight = 40;

wxColour colour(PaneColour c) { return wxColour(c.r, c.g, c.b); }

}  // namespace

class WxHeaderEditorFrame final : public wxFrame, public HeaderDocument, public HeaderEditorPort {
 public:
  WxHeaderEditorFrame(WxHeaderWindows& owner, const HeaderWindowServices& s, CVantorqPView& view,
                      CHeaderDoc document)
      : wxFrame(s.parent ? s.parent() : nullptr, wxID_ANY, wxString(),
                wxDefaultPosition, wxDefaultSize,
                wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW),
        owner_(&owner),
        services_(s),
        view_(&view),
        document_(std::move(document)),
        core_(editorServices(s)) {
    ZEQPIO& store = *s.store;
    const int slot = view.slot();
    SetTitle(wxString::FromUTF8(document_.title()));
    int lines = 0;
    core_.loadItemLayout(slot, view.filler ? view.filler->currentSection : SectionHandle::none(), lines);
    core_.attachPanes();
    core_.applyDesktopWidth(wxGetDisplaySize().GetWidth());
    core_.controls.language = s.language;
    core_.controls.restoreCaptions();
    core_.controls.initialised = true;
    core_.controls.setOwnerCallback([this](int code) { return core_.onModeCommand(code); });
    core_.controls.setRefusal([this] {
      services_.notices->notice(kSectionLayoutsShownString, {}, NoticeIcon::Warning);
    });
    core_.setOwner([this](std::string_view text, std::uint32_t command) {
      if (!view_ || !view_->filler) return;
      HeaderApplyServices apply;
      apply.transactions = services_.transactions;
      apply.whileBusy = [](const std::function<void()>& work) {
        wxBusyCursor busy;
        work();
      };
      onHeaderCommand(*view_->filler, apply, text, command);
    });

    const CharFormat& format = store.slot(slot).header->defaultFormat;
    fontPoints_ = format.size ? format.size : CharFormat::kDefaultSize;
    wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName(wxString::FromUTF8(
        codepage::cp437ToUtf8(format.face.view()))));
    font.SetFractionalPointSize(headerPaneFontPoints(core_.panes[0].fontCap, fontPoints_));

    header_ = new wxPanel(this);
    for (int i = 1; i <= 6; ++i) {
      if (!core_.paneExists(i)) continue;
      auto* pane = new wxTextCtrl(header_, kHeaderPaneIdBase + i, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxTE_MULTILINE | wxTE_RICH2 | wxBORDER_NONE | wxTE_NO_VSCROLL);
      pane->SetFont(font);
      pane->SetEditable(false);
      pane->Bind(wxEVT_TEXT, [this, i, pane](wxCommandEvent&) {
        if (HeaderItemPaneCore* p = core_.itemPane(i)) p->setControlText(codepage::utf8ToCp437(pane->GetValue().utf8_string()));
      });
      panes_[static_cast<std::size_t>(i - 1)] = pane;
    }
    controls_ = new wxPanel(header_);
    ruler_ = new wxTextCtrl(controls_, kRulerId, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE | wxTE_NO_VSCROLL);
    ruler_->SetFont(font);
    ruler_->SetBackgroundColour(colour(pane_colour::kRuler));
    resize_ = new wxButton(controls_, kResizeId, wxString());
    change_ = new wxButton(controls_, kChangeId, wxString());
    resize_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      core_.controls.toggleResizeMode();
      refresh();
    });
    change_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      core_.controls.toggleChangeMode();
      refresh();
    });
    body_ = new wxPanel(this);

    // The cell of the project font, measured in the item-1 pane.
    wxTextCtrl* first = panes_[0];
    const wxSize ten = first->GetTextExtent("MMMMMMMMMM");
    core_.measureCell(ten.GetWidth() / 10, first->GetCharHeight(), fontPoints_);
    core_.controls.showLineRuler(headerLineCount(core_.working));
    core_.windowPresent = true;

    Bind(wxEVT_CLOSE_WINDOW, &WxHeaderEditorFrame::onClose, this);
    // F1 anywhere in the editor, its panes and controls included, shows the editor's topic.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1 && e.GetModifiers() == wxMOD_NONE) {
        showContextHelp(this, services_.helpFile, kHelpShowTopic, kHeaderHelpTopic, services_.help);
        return;
      }
      e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      placePanes();
      e.Skip();
    });
    if (view.filler) view.filler->headerEditor = &core_;
    placePanes();
    refresh();
    const WindowSnapshot& place = view.headerWindowPlace;
    if (view.headerWindowReopened && place.right > place.left && GetParent()) {
      const wxPoint origin = GetParent()->ClientToScreen(wxPoint(0, 0));
      SetSize(origin.x + place.left, origin.y + place.top, place.right - place.left, place.bottom - place.top);
    }
  }

  ~WxHeaderEditorFrame() override {
    if (view_) {
      if (view_->filler && view_->filler->headerEditor == &core_) view_->filler->headerEditor = nullptr;
      if (view_->headerDocument == this) view_->headerDocument = nullptr;
    }
    leaveOwner();
  }

  StdHeadSplit& core() { return core_; }
  wxTextCtrl* pane(int item) const { return item >= 1 && item <= 6 ? panes_[static_cast<std::size_t>(item - 1)] : nullptr; }
  wxButton* resizeButton() const { return resize_; }
  wxButton* changeButton() const { return change_; }
  wxTextCtrl* ruler() const { return ruler_; }

  // The project's font or layout changed: measured and shown again.
  void refreshPanes(std::intptr_t) override {
    wxTextCtrl* first = panes_[0];
    if (!first) return;
    const wxSize ten = first->GetTextExtent("MMMMMMMMMM");
    core_.measureCell(ten.GetWidth() / 10, first->GetCharHeight(), fontPoints_);
    core_.controls.showLineRuler(headerLineCount(core_.working));
    sized_ = false;
    refresh();
  }

  // The section's header preview in the panes.
  void draw(SectionHandle h) {
    if (view_ && view_->filler) drawAHeader(*view_->filler, h);
    refresh();
  }

  // Closed by the program: the question is asked, and a refused OK drops the edits.
  void closeNow() {
    if (!core_.closeRequested()) core_.onModeCommand(header_code::kCancel);
    view_ = detachView();
    // The window is deleted later, when its owner and the view may be gone.
    leaveOwner();
    Destroy();
  }

  // Shows the cores' state.
  void refresh() {
    for (int i = 1; i <= 6; ++i) {
      wxTextCtrl* p = pane(i);
      HeaderItemPaneCore* c = core_.itemPane(i);
      if (!p || !c) continue;
      // Rich text keeps each character's colours: the text takes the pane's.
      const wxTextAttr look(colour(c->textColour()), colour(c->backgroundColour()));
      p->SetBackgroundColour(look.GetBackgroundColour());
      p->SetForegroundColour(look.GetTextColour());
      p->SetDefaultStyle(look);
      p->ChangeValue(wxString::FromUTF8(codepage::cp437ToUtf8(c->windowText())));
      p->SetStyle(0, p->GetLastPosition(), look);
      c->setControlText(c->windowText());
      p->SetEditable(c->writable());
      p->Refresh();
    }
    resize_->SetLabel(wxString::FromUTF8(core_.controls.resizeCaption()));
    change_->SetLabel(wxString::FromUTF8(core_.controls.changeCaption()));
    ruler_->ChangeValue(wxString::FromUTF8(core_.controls.rulerText()));
    placePanes();
  }

  // Every pane at its item's place, in characters and lines of the measured cell.
  void placePanes() {
    if (!header_) return;
    const int cw = std::max(1, core_.charWidth);
    const int lh = std::max(1, core_.lineHeight);
    const HeaderLayout& l = core_.working;
    const int lines = headerLineCount(l);
    const int headerHeight = (lines + 1) * lh + kPanePadding;
    const int width = l.columns * cw + 2 * kPanePadding + kControlsWidth;
    for (int i = 1; i <= 6; ++i) {
      wxTextCtrl* p = pane(i);
      if (!p) continue;
      const HeaderLayoutItem& it = l.item[static_cast<std::size_t>(i - 1)];
      const bool marker = core_.itemPane(i) && core_.itemPane(i)->markerFlag && it.lastLine >= lines;
      p->SetSize((it.firstColumn - 1) * cw, (it.firstLine - 1) * lh, l.columnSpan(i) * cw + kPanePadding,
                 (l.rowSpan(i) + (marker ? 1 : 0)) * lh + kPanePadding / 2);
    }
    const int cx = l.columns * cw + 2 * kPanePadding;
    controls_->SetSize(cx, 0, kControlsWidth, headerHeight);
    ruler_->SetSize(0, 0, cw + 6, headerHeight);
    const int bx = cw + 10;
    resize_->SetSize(bx, 2, kControlsWidth - bx - 2, -1);
    change_->SetSize(bx, 4 + resize_->GetSize().GetHeight(), kControlsWidth - bx - 2, -1);
    header_->SetSize(0, 0, width, headerHeight);
    const wxSize client = GetClientSize();
    body_->SetSize(0, headerHeight, std::max(width, client.GetWidth()), std::max(0, client.GetHeight() - headerHeight));
    if (!sized_) {
      sized_ = true;
      activateFrame(width, headerHeight);
    }
  }

 private:
  // The height the frame is shown at: its layout kind's, one line height more for each
  // header line past three, but never so low that the header row is cut.
  void activateFrame(int width, int headerHeight) {
    SetClientSize(width, headerHeight + kBodyHeight);
    const int decoration = std::max(0, GetSize().GetHeight() - GetClientSize().GetHeight());
    SetSize(wxDefaultCoord, wxDefaultCoord, GetSize().GetWidth(),
            std::max(core_.activationHeight(), headerHeight + decoration));
  }
  static HeaderEditorServices editorServices(const HeaderWindowServices& s) {
    HeaderEditorServices e;
    e.store = s.store;
    e.preferences = s.preferences;
    e.transactions = s.transactions;
    UserNotices* notices = s.notices;
    UserQuestions* questions = s.questions;
    messages::MessageBus* bus = s.bus;
    e.refuseTooWideNumber = [notices] {
      if (notices) notices->notice(kTooWideNumberString, {}, NoticeIcon::Warning);
    };
    e.askSaveChanges = [questions] {
      return questions && questions->yesNo("Do you wish to save your header changes?", MessageIcon::Question);
    };
    e.setPane1Text = [bus](const std::string& text) {
      if (bus) bus->send({messages::kSetPane1Text, 0, messages::PaneText{text, messages::TextKind::oem}});
    };
    return e;
  }
  CVantorqPView* detachView() {
    if (view_) {
      if (view_->filler && view_->filler->headerEditor == &core_) view_->filler->headerEditor = nullptr;
      if (view_->headerDocument == this) view_->headerDocument = nullptr;
    }
    return nullptr;
  }
  void onClose(wxCloseEvent& e) {
    if (e.CanVeto() && !core_.closeRequested()) {
      e.Veto();
      refresh();
      return;
    }
    detachView();
    view_ = nullptr;
    leaveOwner();
    Destroy();
  }
  void leaveOwner() {
    if (owner_) owner_->windowGone(this);
    owner_ = nullptr;
  }

  WxHeaderWindows* owner_;
  HeaderWindowServices services_;
  CVantorqPView* view_;
  CHeaderDoc document_;
  StdHeadSplit core_;
  int fontPoints_ = CharFormat::kDefaultSize;
  bool sized_ = false;
  wxPanel* header_ = nullptr;
  wxPanel* controls_ = nullptr;
  wxPanel* body_ = nullptr;
  std::array<wxTextCtrl*, 6> panes_{};
  wxTextCtrl* ruler_ = nullptr;
  wxButton* resize_ = nullptr;
  wxButton* change_ = nullptr;
};

WxHeaderWindows::WxHeaderWindows(HeaderWindowServices services) : services_(std::move(services)) {}

WxHeaderWindows::~WxHeaderWindows() {
  for (WxHeaderEditorFrame* f : std::vector<WxHeaderEditorFrame*>(frames_)) f->closeNow();
}

HeaderDocument* WxHeaderWindows::openHeaderWindow(CVantorqPView& view) {
  // The editor stands for a project view's project: without one there is nothing to show.
  CHeaderDoc document;
  if (!services_.store || !document.onNewDocument(&view, *services_.store, services_.language, services_.bus))
    return nullptr;
  auto* frame = new WxHeaderEditorFrame(*this, services_, view, std::move(document));
  frames_.push_back(frame);
  frame->ShowWithoutActivating();
  return frame;
}

WxHeaderEditorFrame* WxHeaderWindows::frameOf(HeaderDocument* document) const {
  for (WxHeaderEditorFrame* f : frames_)
    if (static_cast<HeaderDocument*>(f) == document) return f;
  return nullptr;
}

void WxHeaderWindows::closeHeaderWindow(HeaderDocument* document) {
  if (WxHeaderEditorFrame* f = frameOf(document)) f->closeNow();
}

HeaderEditorPort* WxHeaderWindows::editorPort(HeaderDocument* document) const { return frameOf(document); }

bool WxHeaderWindows::headerWindowExists(HeaderDocument* document) { return frameOf(document) != nullptr; }

WindowSnapshot WxHeaderWindows::captureWindowRect(HeaderDocument* document) {
  WindowSnapshot s;
  WxHeaderEditorFrame* f = frameOf(document);
  if (!f) return s;
  wxPoint origin(0, 0);
  if (f->GetParent()) origin = f->GetParent()->ClientToScreen(origin);
  const wxRect r = f->GetScreenRect();
  s.left = r.GetLeft() - origin.x;
  s.top = r.GetTop() - origin.y;
  s.right = r.GetRight() + 1 - origin.x;
  s.bottom = r.GetBottom() + 1 - origin.y;
  s.style = static_cast<std::uint32_t>(f->GetWindowStyleFlag());
  return s;
}

void WxHeaderWindows::dumpLayout(SectionHandle h, int flag) {
  if (!frames_.empty()) frames_.front()->core().dumpLayout(h, flag);
}

int WxHeaderWindows::headerLayoutKind(HeaderDocument* document) {
  WxHeaderEditorFrame* f = frameOf(document);
  return f ? f->core().layoutKind() : 1;
}

void WxHeaderWindows::toggleChangeMode(HeaderDocument* document, int, int) {
  if (WxHeaderEditorFrame* f = frameOf(document)) {
    f->core().controls.toggleChangeMode();
    f->refresh();
  }
}

void WxHeaderWindows::toggleResizeMode(HeaderDocument* document, int, int) {
  if (WxHeaderEditorFrame* f = frameOf(document)) {
    f->core().controls.toggleResizeMode();
    f->refresh();
  }
}

void WxHeaderWindows::drawHeader(HeaderDocument* document, SectionHandle h) {
  WxHeaderEditorFrame* f = frameOf(document);
  if (!f) return;
  f->draw(h);
}

void WxHeaderWindows::closeHeaderDocuments() {
  for (WxHeaderEditorFrame* f : std::vector<WxHeaderEditorFrame*>(frames_)) f->closeNow();
}

void WxHeaderWindows::windowGone(WxHeaderEditorFrame* frame) { std::erase(frames_, frame); }

}  // namespace zeq::ui
