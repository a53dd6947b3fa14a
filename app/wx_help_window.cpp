/*
 * Shows help pages in a window of their own, as a modeless window or as a modal one above a
 * running dialog. The viewer picks the window and hands it a path and an anchor; the page pane
 * reads the file, lays it out and resolves clicked links against the page shown last. The page's
 * title travels back to the window's caption through a callback. A request can also be posted for
 * later, through a shared link that the viewer cuts when it is destroyed.
 */
#include "app/wx_help_window.hpp"

#include <mutex>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "app/section_viewer.hpp"
#include "app/wx_text.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"

namespace zeq::ui {

namespace {

// Without a bundle, or without that string in it, the English text is followed by the first
// argument: "Help - " and "Printing" give "Help - Printing". Further arguments are dropped in that
// case.
std::string bundleText(const strings::StringBundle* strings, int id, const std::string& english,
                       const std::vector<std::string>& args = {}) {
  if (strings && strings->text(id)) return strings->format(id, args);
  std::string text = english;
  if (!args.empty()) text += args[0];
  return text;
}

// The modal dialog that runs now (the innermost), if any.
wxDialog* runningModalDialog() {
  wxDialog* found = nullptr;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* d = dynamic_cast<wxDialog*>(w);
    // A dialog already scheduled for destruction is passed over, since it must not become the
    // parent of a new window.
    if (d && d->IsModal() && d->IsShown() && !wxTheApp->IsScheduledForDestruction(d)) found = d;
  }
  return found;
}

}  // namespace

// ---- The page pane ----

WxHelpPage::WxHelpPage(wxWindow* parent)
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | wxBORDER_SUNKEN) {}

bool WxHelpPage::showPage(const std::string& path, const std::string& anchor) {
  std::string text;
  // On an unreadable file nothing has changed yet: the old page stays, and its path remains the
  // base for its links.
  if (!readPageText(path, text)) return false;
  shown_ = path;
  anchor_ = fromUtf8(anchor);
  SetPage(fromUtf8(pageForHelpWindow(text)));
  scrollToAnchor();
  return true;
}

void WxHelpPage::scrollToAnchor() {
  if (anchor_.empty()) return;
  // An anchor the page lacks leaves it at its top, without wx's own complaint.
  wxLogNull quiet;
  ScrollToAnchor(anchor_);
}

// An empty target path means an anchor within the page already shown, so the pane scrolls without
// reading the file again. A link with no usable target is ignored.
void WxHelpPage::OnLinkClicked(const wxHtmlLinkInfo& link) {
  const std::optional<HelpLink> target = helpLinkTarget(shown_, toUtf8(link.GetHref()));
  if (!target) return;
  if (target->path.empty()) {
    anchor_ = fromUtf8(target->anchor);
    scrollToAnchor();
  } else {
    showPage(target->path, target->anchor);
  }
}

void WxHelpPage::OnSetTitle(const wxString& title) {
  if (onTitle) onTitle(title);
}

// ---- The window ----

WxHelpWindow::WxHelpWindow(wxWindow* parent, const strings::StringBundle* strings)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(760, 600),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX),
      strings_(strings) {
  page_ = new WxHelpPage(this);
  page_->onTitle = [this](const wxString& title) {
    SetTitle(fromUtf8(bundleText(strings_, strings::ids::kHelpWindowTitle, "Help - ", {toUtf8(title)})));
  };
  auto* closeButton =
      new wxButton(this, kCloseButton, fromUtf8(bundleText(strings_, strings::ids::kHelpWindowClose, "&Close")));
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(page_, 1, wxEXPAND);
  column->Add(closeButton, 0, wxALIGN_RIGHT | wxALL, 8);
  SetSizer(column);
  // The page is laid out at the window's width from the start, and once the window shows
  // (and has its final size) it goes to its anchor again.
  Layout();
  // The scroll is put off with CallAfter until the show event has been handled; an anchor position
  // computed before the final layout could be wrong.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (event.IsShown()) CallAfter([this] { page_->scrollToAnchor(); });
  });
  SetEscapeId(kCloseButton);
  closeButton->SetDefault();
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { close(); }, kCloseButton);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { close(); });
}

// The modal window lives on the stack of WxHelpViewer::showPage, so it may only end its loop;
// Destroy is for the modeless window, which is made with new.
void WxHelpWindow::close() {
  if (IsModal())
    EndModal(wxID_CLOSE);
  else
    Destroy();
}

// ---- The viewer ----

// What a page shown later reaches the viewer through: cut when the viewer goes.
struct WxHelpViewer::Link {
  std::mutex mutex;
  WxHelpViewer* viewer = nullptr;
};

WxHelpViewer::WxHelpViewer(std::function<wxWindow*()> owner, std::function<const strings::StringBundle*()> strings)
    : owner_(std::move(owner)), strings_(std::move(strings)), link_(std::make_shared<Link>()) {
  link_->viewer = this;
}

WxHelpViewer::~WxHelpViewer() {
  {
    // Cutting the link comes first, so a page request still waiting in the event queue finds no
    // viewer.
    std::lock_guard lock(link_->mutex);
    link_->viewer = nullptr;
  }
  if (window_) window_->Destroy();
}

// Three cases, in this order: a foreign modal dialog is running, so help must be modal above it to
// accept input; a modal help window is already open and takes the new page; otherwise the modeless
// window is made or reused. In the first case the call returns only after the user closes the
// help.
void WxHelpViewer::showPage(const std::string& path, const std::string& anchor) {
  const strings::StringBundle* strings = strings_ ? strings_() : nullptr;
  if (wxDialog* running = runningModalDialog(); running && running != modal_.get()) {
    // The window is made and destroyed here: the dialog under it may go as soon as it ends.
    WxHelpWindow modal(running, strings);
    if (!modal.showPage(path, anchor)) return;
    modal_ = &modal;
    modal.CentreOnParent();
    modal.ShowModal();
    modal_ = nullptr;
    return;
  }
  if (modal_) {
    modal_->showPage(path, anchor);
    return;
  }
  if (!window_) {
    wxWindow* owner = owner_ ? owner_() : nullptr;
    auto* made = new WxHelpWindow(owner, strings);
    window_ = made;
    // A new window whose first page cannot be read is discarded before it is shown.
    if (!made->showPage(path, anchor)) {
      made->Destroy();
      return;
    }
    if (owner) made->CentreOnParent();
    made->Show();
    return;
  }
  window_->showPage(path, anchor);
  window_->Show();
  window_->Raise();
}

std::function<void()> WxHelpViewer::showPageLater(const std::string& path, const std::string& anchor) {
  // The returned function holds the link and copies of the strings, not the viewer, so it may
  // outlive the viewer. It does not show the page itself but queues the work for the application's
  // event loop.
  return [link = link_, path, anchor] {
    std::lock_guard lock(link->mutex);
    if (!link->viewer || !wxTheApp) return;
    wxTheApp->CallAfter([link, path, anchor] {
      WxHelpViewer* viewer = nullptr;
      {
        // The viewer may have gone between posting and running, so it is looked up again. The lock
        // is released before showPage, which can run a whole modal loop; holding it would block
        // the viewer's destructor and further requests.
        std::lock_guard inner(link->mutex);
        viewer = link->viewer;
      }
      if (viewer) viewer->showPage(path, anchor);
    });
  };
}

WxHelpWindow* WxHelpViewer::window() const { return modal_ ? modal_.get() : window_.get(); }

}  // namespace zeq::ui
