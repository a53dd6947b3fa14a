#include "dialogs/header_editor/wx_header_editor.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "ui/context_help.hpp"
#include "dialogs/header_editor/header_apply.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "app/workspace.hpp"
#include "dialogs/header_editor/header_document.hpp"
#include "dialogs/header_editor/header_pane_tree.hpp"
#include "dialogs/header_editor/std_head_split.hpp"
#include "dialogs/header_editor/wx_header_split.hpp"
#include "platform/strings/resource_bundle.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/messages/message_bus.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "store/user_questions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

// The controls pane's dialog in the resource bundle.
constexpr int kControlsDialog = 194;
constexpr int kRulerId = 1130;
constexpr int kResizeId = 1131;
constexpr int kChangeId = 1132;
constexpr int kTooWideNumberString = 161;
constexpr int kSectionLayoutsShownString = 168;
constexpr int kBodyHeight = 40;
constexpr int kLeastRow = 10;
constexpr int kMeasureTries = 100;
constexpr int kMeasureRetryMs = 20;
constexpr int kCaretWidth = 2;

wxColour colour(PaneColour c) { return wxColour(c.r, c.g, c.b); }

// The mode buttons' words from the bundle: Resize and Change as the controls pane's
// dialog names them, OK and Cancel as the message boxes do. What the bundle lacks stays
// empty, and the controls use their own word for it.
HeaderCaptions bundleCaptions(const strings::ResourceBundle* bundle) {
  HeaderCaptions c;
  if (!bundle) return c;
  if (const strings::DialogTexts* d = bundle->dialog(kControlsDialog)) {
    if (auto it = d->controls.find(kChangeId); it != d->controls.end()) c.change = it->second;
    if (auto it = d->controls.find(kResizeId); it != d->controls.end()) c.resize = it->second;
  }
  if (const std::string* ok = bundle->strings().text(strings::ids::kOkButton)) c.ok = *ok;
  if (const std::string* cancel = bundle->strings().text(strings::ids::kCancelButton)) c.cancel = *cancel;
  return c;
}

}  // namespace

class WxHeaderEditorFrame final : public wxFrame, public HeaderDocument, public HeaderEditorPort {
 public:
  WxHeaderEditorFrame(WxHeaderWindows& owner, Workspace& workspace, const HeaderWindowParts& parts,
                      std::unique_ptr<HeaderEditorHost> host, CHeaderDoc document)
      : wxFrame(parts.parent ? parts.parent() : nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW),
        owner_(&owner),
        workspace_(workspace),
        host_(std::move(host)),
        document_(std::move(document)),
        core_(editorServices(workspace)) {
    ZEQPIO& store = workspace.store();
    const int slot = host_->slot();
    SetTitle(wxString::FromUTF8(document_.title()));
    int lines = 0;
    core_.loadItemLayout(slot, host_->currentSection(), lines);
    core_.attachPanes();
    core_.applyDesktopWidth(wxGetDisplaySize().GetWidth());
    core_.controls.language = workspace.interfaceLanguage();
    core_.controls.setCaptions(bundleCaptions(parts.bundle));
    core_.controls.restoreCaptions();
    core_.controls.initialised = true;
    core_.controls.setOwnerCallback([this](int code) { return core_.onModeCommand(code); });
    core_.controls.setRefusal([this] {
      workspace_.notices().notice(kSectionLayoutsShownString, {}, NoticeIcon::Warning);
    });
    core_.setOwner([this](std::string_view text, std::uint32_t command) {
      if (!host_) return;
      host_->headerCommand(workspace_, text, command);
    });

    const CharFormat& format = store.slot(slot).header->defaultFormat;
    fontPoints_ = format.size ? format.size : CharFormat::kDefaultSize;
    wxFont font(wxFontInfo(10)
                    .Family(wxFONTFAMILY_TELETYPE)
                    .FaceName(wxString::FromUTF8(codepage::cp437ToUtf8(format.face.view()))));
    font.SetFractionalPointSize(headerPaneFontPoints(core_.panes[0].fontCap, fontPoints_));

    // The splitters of the layout kind, each cell's window made in its splitter.
    tree_ = std::make_unique<HeaderPaneTree>(core_);
    for (int i = 0; i < tree_->count(); ++i) {
      const PaneTreeSplitter& node = tree_->node(i);
      wxWindow* parent =
          node.parent < 0 ? static_cast<wxWindow*>(this) : splitters_[static_cast<std::size_t>(node.parent)];
      auto* splitter = new WxHeaderSplitter(parent, tree_->core(i), tree_->bars(i), node.parent >= 0);
      splitter->SetName(node.name);
      splitter->onPassDone = [this] { afterPass(); };
      if (node.parent >= 0) splitters_[static_cast<std::size_t>(node.parent)]->setCell(node.parentCell, splitter);
      splitters_.push_back(splitter);
    }
    for (int i = 0; i < tree_->count(); ++i) {
      const PaneTreeSplitter& node = tree_->node(i);
      WxHeaderSplitter* splitter = splitters_[static_cast<std::size_t>(i)];
      for (std::size_t c = 0; c < node.cells.size(); ++c) {
        const int item = node.cells[c];
        if (item == kNestedCell) continue;
        if (item == 0) {
          if (i == 0) {
            // The body under the header: an empty rich text, as the editor's view.
            body_ = new wxTextCtrl(splitter, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_RICH2 | wxTE_READONLY | wxBORDER_NONE);
            splitter->setCell(static_cast<int>(c), body_);
          } else {
            controls_ = new wxPanel(splitter);
            splitter->setCell(static_cast<int>(c), controls_);
          }
          continue;
        }
        if (!core_.paneExists(item)) continue;
        auto* pane = new wxTextCtrl(splitter, kHeaderPaneIdBase + item, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_RICH2 | wxBORDER_NONE | wxTE_NO_VSCROLL);
        pane->SetFont(font);
        pane->SetEditable(false);
        pane->Bind(wxEVT_TEXT, [this, item, pane](wxCommandEvent&) {
          if (HeaderItemPaneCore* p = core_.itemPane(item))
            p->setControlText(codepage::utf8ToCp437(pane->GetValue().utf8_string()));
        });
        panes_[static_cast<std::size_t>(item - 1)] = pane;
        splitter->setCell(static_cast<int>(c), pane);
      }
    }
    root_ = splitters_.front();
    tree_->setLineLengthMessage([this](int stringId, int value) { lineLengthMessage(stringId, value); });

    ruler_ = new wxTextCtrl(controls_, kRulerId, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE | wxTE_NO_VSCROLL);
    wxFont rulerFont(font);
    rulerFont.SetFractionalPointSize(core_.controls.rulerFontPoints(fontPoints_));
    ruler_->SetFont(rulerFont);
    ruler_->SetBackgroundColour(colour(pane_colour::kRuler));
    resize_ = new wxButton(controls_, kResizeId, wxString());
    change_ = new wxButton(controls_, kChangeId, wxString());
    resize_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { modeButton(true); });
    change_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { modeButton(false); });
    controls_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      placeControls();
      e.Skip();
    });

    core_.controls.showLineRuler(headerLineCount(core_.working));
    core_.windowPresent = true;

    Bind(wxEVT_CLOSE_WINDOW, &WxHeaderEditorFrame::onClose, this);
    // F1 anywhere in the editor, its panes and controls included, shows the editor's topic.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1 && e.GetModifiers() == wxMOD_NONE) {
        showContextHelp(this, workspace_.helpFile(), kHelpShowTopic, kHeaderHelpTopic, workspace_.help());
        return;
      }
      e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      onSize();
      e.Skip();
    });
    host_->attachEditor(&core_);
    // Until the font is measured the cells take their default sizes.
    tree_->resizePanes();
    refresh();
    activateFrame();
    // The cell is measured in the item-1 pane once it is shown and laid out.
    measureTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { measure(); });
    CallAfter([this] { measure(); });
    const WindowSnapshot& place = host_->lastPlace();
    reopened_ = host_->reopensInPlace() && place.right > place.left && GetParent();
    if (reopened_) {
      const wxPoint origin = GetParent()->ClientToScreen(wxPoint(0, 0));
      SetSize(origin.x + place.left, origin.y + place.top, place.right - place.left, place.bottom - place.top);
    }
  }

  ~WxHeaderEditorFrame() override {
    detachView();
    leaveOwner();
  }

  StdHeadSplit& core() { return core_; }
  wxTextCtrl* pane(int item) const {
    return item >= 1 && item <= 6 ? panes_[static_cast<std::size_t>(item - 1)] : nullptr;
  }
  wxButton* resizeButton() const { return resize_; }
  wxButton* changeButton() const { return change_; }
  wxTextCtrl* ruler() const { return ruler_; }

  // The project's font or layout changed: measured and shown again.
  void refreshPanes(std::intptr_t) override {
    measureTries_ = 0;
    measure();
  }

  // The splitter of a name ("VertFill", "Hrzontal", ...), null when the tree has none.
  WxHeaderSplitter* splitter(std::string_view name) const {
    for (WxHeaderSplitter* s : splitters_)
      if (s->core().name() == name) return s;
    return nullptr;
  }

  // The section's header preview in the panes.
  void draw(SectionHandle h) {
    if (host_) host_->drawHeader(h);
    refresh();
  }

  // Closed by the program: the question is asked, and a refused OK drops the edits.
  void closeNow() {
    if (!core_.closeRequested()) core_.onModeCommand(header_code::kCancel);
    detachView();
    // The window is deleted later, when its owner and the view may be gone.
    leaveOwner();
    Destroy();
  }

  // Resize or Change pressed (OK and Cancel in a mode): the panes follow the layout the
  // mode leaves, Cancel's restored one included.
  void modeButton(bool resize) {
    if (resize)
      core_.controls.toggleResizeMode();
    else
      core_.controls.toggleChangeMode();
    tree_->resizePanes();
    tree_->root().fitBodyRow(false);
    tree_->root().refit();
    refresh();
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
      // A pane taking typing keeps what was typed until the core shows another text.
      std::optional<std::string>& pushed = pushed_[static_cast<std::size_t>(i - 1)];
      if (!c->writable() || pushed != c->windowText()) {
        p->ChangeValue(wxString::FromUTF8(codepage::cp437ToUtf8(c->windowText())));
        c->setControlText(c->windowText());
        pushed = c->windowText();
      } else if (codepage::utf8ToCp437(p->GetValue().utf8_string()) != c->controlText()) {
        // The measure borrowed the pane.
        p->ChangeValue(wxString::FromUTF8(codepage::cp437ToUtf8(c->controlText())));
      }
      p->SetStyle(0, p->GetLastPosition(), look);
      p->SetEditable(c->writable());
      p->Refresh();
    }
    // A new word is drawn at once: the toolkit makes the button's label anew, and the
    // button is laid out and painted again with it.
    for (auto [button, caption] :
         {std::pair{resize_, &core_.controls.resizeCaption()}, std::pair{change_, &core_.controls.changeCaption()}}) {
      const wxString label = wxString::FromUTF8(*caption);
      if (button->GetLabel() == label) continue;
      button->SetLabel(label);
      button->InvalidateBestSize();
      button->Refresh();
    }
    ruler_->ChangeValue(wxString::FromUTF8(core_.controls.rulerText()));
    placeControls();
    if (root_) root_->placeCells();
  }

 private:
  // The frame's rows for its height: outside the Resize mode the header row snaps back
  // to its layout's height, in it the row's height is taken in lines.
  void onSize() {
    if (!root_) return;
    const wxSize client = GetClientSize();
    root_->SetSize(0, 0, client.GetWidth(), client.GetHeight());
    HeaderSplitCore& root = tree_->root();
    const StdHeadSplit::RootRows rows = StdHeadSplit::rootRowsForHeight(GetSize().GetHeight());
    root.cells[0].ideal = rows.header;
    root.cells[0].minimum = kLeastRow;
    root.cells[1].ideal = rows.body;
    root.cells[1].minimum = kLeastRow;
    tree_->resizePanes();
    root_->layoutPass(true);
  }

  // After a drag: the panes' texts and flags, and the header row at the layout's height.
  void afterPass() {
    tree_->root().fitBodyRow(false);
    tree_->root().refit();
    refresh();
  }

  // Measures the project font in the item-1 pane: the distance of two characters on a
  // line and of two lines. Until the pane is laid out the positions are not known, and
  // the measure is tried again a little later.
  void measure() {
    wxTextCtrl* p = panes_[0];
    if (!p) return;
    // Two characters on the first line and a second line are needed: a shorter text
    // gives way to two blanks over one until they are laid out and measured; the pane's
    // own text is shown again after.
    const int length = p->GetNumberOfLines() >= 2 ? p->GetLineLength(0) : 0;
    if (length < 2) {
      p->ChangeValue("  \n ");
      retryMeasure();
      return;
    }
    const wxPoint first = p->PositionToCoords(0);
    const wxPoint before = p->PositionToCoords(length - 2);
    const wxPoint last = p->PositionToCoords(length - 1);
    const wxPoint second = p->PositionToCoords(length + 1);
    const int cw = last.x - before.x;
    const int lh = second.y - first.y;
    if (first == wxDefaultPosition || before == wxDefaultPosition || second == wxDefaultPosition || cw <= 0 ||
        lh <= 0) {
      retryMeasure();
      return;
    }
    core_.measureCell(cw, lh, fontPoints_);
    // The pixels of a pane that hold no text: its own border and margins, what a line as
    // long as the widest header overshoots the whole character widths by, the caret at a
    // full line's end (without it the line wraps) and the cell's border.
    constexpr int kLongestLine = 160;
    const int overshoot = std::max(0, p->GetTextExtent(wxString('M', kLongestLine)).GetWidth() - kLongestLine * cw);
    tree_->setPadding(p->GetSize().GetWidth() - p->GetClientSize().GetWidth() + 2 * first.x + overshoot + kCaretWidth +
                      2 * tree_->bars(1).columnBorder);
    core_.controls.showLineRuler(headerLineCount(core_.working));
    tree_->resizePanes();
    // The header row at the layout's height before the frame's own pass, which sees a
    // change from there.
    tree_->root().fitBodyRow(false);
    tree_->root().refit();
    refresh();
    if (activated_) {
      onSize();
      return;
    }
    // The first measure shows the frame at its size, unless it reopens where it was.
    activated_ = true;
    if (reopened_)
      onSize();
    else
      activateFrame();
    tree_->activate();
    refresh();
  }

  // Not measurable yet: tried again a little later; after the last try the panes show
  // their texts and the cell stays unmeasured.
  void retryMeasure() {
    if (++measureTries_ < kMeasureTries)
      measureTimer_.StartOnce(kMeasureRetryMs);
    else
      refresh();
  }

  void placeControls() {
    if (!controls_ || !ruler_) return;
    const wxSize size = controls_->GetClientSize();
    const int cw = core_.charWidth > 0 ? core_.charWidth : 10;
    ruler_->SetSize(0, 0, cw + 6, size.GetHeight());
    const int bx = cw + 10;
    const int bw = std::max(0, size.GetWidth() - bx - 2);
    resize_->SetSize(bx, 2, bw, -1);
    change_->SetSize(bx, 4 + resize_->GetSize().GetHeight(), bw, -1);
  }

  // The line-length message on the main window's status line.
  void lineLengthMessage(int stringId, int value) {
    messages::MessageBus* bus = workspace_.bus();
    if (!bus) return;
    const std::string text =
        workspace_.strings() ? workspace_.strings()->format(stringId, {std::to_string(value)}) : std::to_string(value);
    bus->send({messages::kSetMessageText, 0, messages::StatusText{0, text, messages::TextKind::utf8}});
  }

  // The size the frame is shown at: the header's width, and its layout kind's height with
  // one line height more for each header line past three, never so low that the header
  // row is cut.
  void activateFrame() {
    HeaderSplitCore& root = tree_->root();
    const int header = core_.lineHeight > 0 ? root.headerRowLines() * core_.lineHeight + root.rowPadding
                                            : HeaderPaneTree::kDefaultHeaderRow;
    const int width = tree_->headerWidth();
    SetClientSize(width, header + root.spacing() + kBodyHeight);
    const int decoration = std::max(0, GetSize().GetHeight() - GetClientSize().GetHeight());
    SetSize(wxDefaultCoord, wxDefaultCoord, GetSize().GetWidth(),
            std::max(core_.activationHeight(), header + root.spacing() + kLeastRow + decoration));
    onSize();
  }
  static HeaderEditorServices editorServices(Workspace& ws) {
    HeaderEditorServices e;
    e.store = &ws.store();
    e.preferences = &ws.preferences();
    e.transactions = &ws.transactions();
    UserNotices* notices = &ws.notices();
    UserQuestions* questions = ws.questions();
    messages::MessageBus* bus = ws.bus();
    e.refuseTooWideNumber = [notices] {
      if (notices) notices->notice(kTooWideNumberString, {}, NoticeIcon::Warning);
    };
    e.refuseReadOnly = [notices](const std::string& text) {
      if (notices) notices->warning(text, {}, NoticeIcon::Warning);
    };
    e.askSaveChanges = [questions] {
      return questions && questions->yesNo("Do you wish to save your header changes?", MessageIcon::Question);
    };
    e.setPane1Text = [bus](const std::string& text) {
      if (bus) bus->send({messages::kSetPane1Text, 0, messages::PaneText{text, messages::TextKind::oem}});
    };
    return e;
  }
  // The view forgets the window, and the window the view.
  void detachView() {
    if (host_) host_->detach(&core_, this);
    host_.reset();
  }
  void onClose(wxCloseEvent& e) {
    if (e.CanVeto() && !core_.closeRequested()) {
      e.Veto();
      refresh();
      return;
    }
    detachView();
    leaveOwner();
    Destroy();
  }
  void leaveOwner() {
    if (owner_) owner_->windowGone(this);
    owner_ = nullptr;
  }

  WxHeaderWindows* owner_;
  Workspace& workspace_;
  std::unique_ptr<HeaderEditorHost> host_;
  CHeaderDoc document_;
  StdHeadSplit core_;
  int fontPoints_ = CharFormat::kDefaultSize;
  std::unique_ptr<HeaderPaneTree> tree_;
  std::vector<WxHeaderSplitter*> splitters_;
  WxHeaderSplitter* root_ = nullptr;
  wxPanel* controls_ = nullptr;
  wxTextCtrl* body_ = nullptr;
  int measureTries_ = 0;
  bool activated_ = false;
  bool reopened_ = false;
  wxTimer measureTimer_;
  std::array<wxTextCtrl*, 6> panes_{};
  // The window text last put into each pane.
  std::array<std::optional<std::string>, 6> pushed_;
  wxTextCtrl* ruler_ = nullptr;
  wxButton* resize_ = nullptr;
  wxButton* change_ = nullptr;
};

WxHeaderWindows::WxHeaderWindows(Workspace& workspace, HeaderWindowParts parts)
    : workspace_(workspace), parts_(std::move(parts)) {}

WxHeaderWindows::~WxHeaderWindows() {
  for (WxHeaderEditorFrame* f : std::vector<WxHeaderEditorFrame*>(frames_)) f->closeNow();
}

HeaderDocument* WxHeaderWindows::openHeaderWindow(std::unique_ptr<HeaderEditorHost> host) {
  // The editor stands for a project view's project: without one there is nothing to show.
  CHeaderDoc document;
  if (!host ||
      !document.onNewDocument(host->slot(), workspace_.store(), workspace_.interfaceLanguage(), workspace_.bus()))
    return nullptr;
  auto* frame = new WxHeaderEditorFrame(*this, workspace_, parts_, std::move(host), std::move(document));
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
  if (WxHeaderEditorFrame* f = frameOf(document)) f->modeButton(false);
}

void WxHeaderWindows::toggleResizeMode(HeaderDocument* document, int, int) {
  if (WxHeaderEditorFrame* f = frameOf(document)) f->modeButton(true);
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
