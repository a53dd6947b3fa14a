/*
 * Shows a new Writer document with a page header on one of two roads. showDocument picks: embed
 * puts the program's one LibreOfficeKit view into the pane, and openWindow starts soffice as a
 * process of its own when the view cannot be had or is in use. The embedded road is asynchronous:
 * embed starts a load, loaded passes the answer to documentLoaded in an idle call, and editingOn
 * then posts the header commands and sets ready_. TheView, shared by the panes, records the owner
 * and a load under way. The load and process-exit callbacks check alive_ before they touch a pane.
 */
#include "app/editing/wx_word_document_pane.hpp"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/nativewin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#if ZEQ_HAVE_OFFICE_VIEW
#include <LibreOfficeKit/LibreOfficeKit.h>
#endif

#include "app/section_commands/external_file_print.hpp"
#include "platform/environment/environment.hpp"
#include "platform/files/file_url.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/string_bundle.hpp"
#include "ui/wx_text.hpp"

namespace zeq::ui {

namespace {

namespace fs = std::filesystem;

// Where Debian's LibreOffice lives; never looked up on PATH.
constexpr const char* kOfficeProgramFolder = "/usr/lib/libreoffice/program";
constexpr const char* kOfficeProgram = "/usr/lib/libreoffice/program/soffice";
constexpr const char* kViewLibrary = "/usr/lib/libreoffice/program/liblibreofficekitgtk.so";

// Shared by the panes and read each time reasonText runs, so a change counts for the next document
// shown and leaves one already embedded alone.
bool embeddingAllowed = true;

// LibreOfficeKit's GTK view, loaded when first needed: a program without it still runs
// (the window road).
struct ViewLibrary {
  using NewView = GtkWidget* (*)(const gchar*, const gchar*, GCancellable*, GError**);
  using Open = void (*)(GtkWidget*, const gchar*, const gchar*, GCancellable*, GAsyncReadyCallback, gpointer);
  using OpenFinish = gboolean (*)(GtkWidget*, GAsyncResult*, GError**);
  using SetEdit = void (*)(GtkWidget*, gboolean);
  using GetEdit = gboolean (*)(GtkWidget*);
  using PostCommand = void (*)(GtkWidget*, const gchar*, const gchar*, gboolean);
  using CopySelection = gchar* (*)(GtkWidget*, const gchar*, gchar**);
  using GetDocument = void* (*)(GtkWidget*);

  NewView newView = nullptr;
  Open open = nullptr;
  OpenFinish openFinish = nullptr;
  SetEdit setEdit = nullptr;
  GetEdit getEdit = nullptr;
  PostCommand postCommand = nullptr;
  CopySelection copySelection = nullptr;
  GetDocument getDocument = nullptr;
  std::string missing;  // what is missing (a file or a name); empty when loaded

  // Leaves `missing` empty only when the library opened and each name below was found. Callers go
  // by that text, not by the pointers, so a partly resolved library counts as not installed.
  ViewLibrary() {
#if !ZEQ_HAVE_OFFICE_VIEW
    missing = "LibreOfficeKit.h";
#else
    void* library = ::dlopen(kViewLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      missing = kViewLibrary;
      return;
    }
    const auto take = [&](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)> >(::dlsym(library, name));
      // The first missing name is kept and later ones do not overwrite it, so the reason shown to
      // the user names one thing.
      if (!function && missing.empty()) missing = name;
    };
    take(newView, "lok_doc_view_new_from_user_profile");
    take(open, "lok_doc_view_open_document");
    take(openFinish, "lok_doc_view_open_document_finish");
    take(setEdit, "lok_doc_view_set_edit");
    take(getEdit, "lok_doc_view_get_edit");
    take(postCommand, "lok_doc_view_post_command");
    take(copySelection, "lok_doc_view_copy_selection");
    take(getDocument, "lok_doc_view_get_document");
#endif
  }
};

ViewLibrary& viewLibrary() {
  // Loaded at the first call and kept for the life of the process; a failed load is not tried
  // again.
  static ViewLibrary library;
  return library;
}

// The one document view of the program. LibreOfficeKit's office cannot be started twice
// in a process, and the view ends the office with its last document: so the view is made
// once, never destroyed, and between runs it waits in a window that is never shown.
struct TheView {
  GtkWidget* view = nullptr;
  // An offscreen window that holds the view between panes, so the view has a parent while no pane
  // owns it.
  GtkWidget* park = nullptr;
  WxWordDocumentPane* owner = nullptr;  // the pane showing it
  bool loading = false;                 // a load is under way (perhaps for a closed pane)
  std::string failure;                  // the view could not be made: why
};

TheView& theView() {
  static TheView v;
  return v;
}

// Gives the LibreOffice profile folder `name` under the user's data home, or in a private
// temporary folder when there is no data home. An empty result makes both roads start LibreOffice
// without naming a profile.
std::string profileFolder(const char* name) {
  std::string home = environment::systemEnvironment().dataHomeFolder();
  std::string folder;
  if (!home.empty()) {
    folder = home + "/vantorq/" + name;
  } else if (files::privateTempSubfolder(name, folder) != 0) {
    return {};
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

// Writes `bytes` to a fresh private temporary file and puts its name in `path`. The handle from
// the creation is dropped first, and the bytes go through a stream opened on the same path.
bool writeFile(const std::string& bytes, std::string& path) {
  std::unique_ptr<files::File> file;
  if (files::createPrivateTempFile("word-", ".fodt", path, file) != 0) return false;
  file.reset();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows in
  // the stream state tested next.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

// Plain static functions, because GLib calls them through C pointers. The edit and draw handlers
// are connected once and outlive single panes, so they look up the present owner in theView() and
// carry no pane pointer.
struct OfficeViewSignals {
  // The view says so from its own worker thread: the pane hears it on the main one.
  static void editChanged(GtkWidget*, gboolean, gpointer) {
    g_idle_add(
        [](gpointer) -> gboolean {
          TheView& v = theView();
          // Asked again here, because the owner may have closed or a new load begun between the
          // signal and this idle call.
          if (v.owner && !v.loading && viewLibrary().getEdit(v.view)) v.owner->editingOn();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  static gboolean drawn(GtkWidget*, cairo_t*, gpointer) {
    // Draws before ready_ are not counted, so the count tells that the view was painted after its
    // header commands were posted.
    if (WxWordDocumentPane* owner = theView().owner; owner && owner->ready_) ++owner->paints_;
    return FALSE;
  }
  // Travels through the asynchronous open. The shared flag outlives the pane, and `pane` may be
  // followed only while the flag is true.
  struct Load {
    std::shared_ptr<bool> alive;
    WxWordDocumentPane* pane;
  };
  static void loaded(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes back ownership of the Load that embed allocated, so it is freed even when the pane has
    // gone.
    std::unique_ptr<Load> load(static_cast<Load*>(data));
    GError* error = nullptr;
    const bool ok = viewLibrary().openFinish(GTK_WIDGET(source), result, &error) != FALSE;
    const std::string message = error && error->message ? error->message : "";
    if (error) g_error_free(error);
    // The view sets itself up for the document in an idle call of its own, queued before
    // this answer but at a lower priority: the pane shows it only after that has run.
    struct Loaded {
      std::unique_ptr<Load> load;
      bool ok;
      std::string message;
    };
    // In GLib a larger number runs later: the default idle priority is 200, so this call at 210
    // waits for the view's own idle work.
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE + 10,
        [](gpointer answer) -> gboolean {
          std::unique_ptr<Loaded> done(static_cast<Loaded*>(answer));
          // Cleared even when the pane has closed; otherwise each later run would find a load
          // under way and take the window road.
          theView().loading = false;
          if (*done->load->alive) done->load->pane->documentLoaded(done->ok, done->message);
          return G_SOURCE_REMOVE;
        },
        new Loaded{std::move(load), ok, message}, nullptr);
  }
};

void WxWordDocumentPane::setEmbeddingAllowed(bool allowed) { embeddingAllowed = allowed; }

void WxWordDocumentPane::endProcessIfOfficeStarted(int status) {
  if (!theView().view) return;
  // _Exit runs no destructors or exit handlers and flushes no streams, so buffered output has to
  // be written out here.
  std::fflush(nullptr);
  std::_Exit(status);
}

std::string WxWordDocumentPane::embeddingUnavailableReason() { return reasonText(nullptr); }

// Tests the causes in order: embedding switched off, library incomplete, an earlier start that
// failed. With embedding off it returns before viewLibrary() is called, so the library is not
// loaded on its account.
std::string WxWordDocumentPane::reasonText(const WxWordDocumentPane* pane) {
  const auto say = [pane](int id, const char* fallback, const std::vector<std::string>& args = {}) {
    return pane ? pane->text(id, fallback, args) : strings::substitute(fallback, args);
  };
  if (!embeddingAllowed) return say(3220, "the program was told not to embed it");
  if (!viewLibrary().missing.empty())
    return say(3214, "LibreOfficeKit's document view is not installed: %1", {viewLibrary().missing});
  if (!theView().failure.empty()) return say(3219, "LibreOfficeKit did not start: %1", {theView().failure});
  return {};
}

WxWordDocumentPane::WxWordDocumentPane(wxWindow* parent, const strings::StringBundle* strings, Services services)
    : wxPanel(parent, wxID_ANY), strings_(strings), services_(std::move(services)) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* strip = new wxBoxSizer(wxHORIZONTAL);
  note_ = new wxStaticText(this, wxID_ANY, wxString());
  strip->Add(note_, 1, wxALIGN_CENTER_VERTICAL | wxALL, 6);
  print_ = new wxButton(this, wxID_ANY, fromUtf8(text(3213, "&Print…")));
  // Stays disabled until a road has something to print: editingOn enables it for the embedded
  // view, openWindow once the process has started.
  print_->Disable();
  print_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    std::string message;
    if (!printDocument(message) && services_.tell)
      services_.tell(text(3217, "The document was not printed: %1", {message}));
  });
  strip->Add(print_, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  sizer->Add(strip, 0, wxEXPAND);
  SetSizer(sizer);
  // The note is wrapped again to each width the pane takes.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    // Put off until the size event is done, because wrapNote lays the pane out again and needs the
    // new width.
    if (!noteText_.empty()) CallAfter([this] { wrapNote(); });
  });
}

// Clears the alive flag first, so callbacks still queued leave this pane alone, then gives up the
// shared view. A load still running goes on without an owner, and its answer resets the loading
// mark.
WxWordDocumentPane::~WxWordDocumentPane() {
  *alive_ = false;
  TheView& v = theView();
  if (v.owner == this) {
    v.owner = nullptr;
    // The view goes back to its waiting window before wx destroys the host it sat in.
    if (v.view && scroller_ && gtk_widget_get_parent(v.view)) {
      // Removing a widget drops its container's reference. This extra one holds the view through
      // the move from one container to the other.
      g_object_ref(v.view);
      gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(v.view)), v.view);
      gtk_container_add(GTK_CONTAINER(v.park), v.view);
      g_object_unref(v.view);
    }
  }
  // On the window road the file stays, because LibreOffice may still have it open after the pane
  // closes; the exit callback of openWindow removes it.
  if (road_ == Road::embedded && !file_.empty()) files::removePrivateTempFile(file_);
}

std::string WxWordDocumentPane::text(int id, const char* fallback, const std::vector<std::string>& args) const {
  if (strings_ && strings_->text(id)) return strings_->format(id, args);
  return strings::substitute(fallback, args);
}

void WxWordDocumentPane::setNote(const std::string& line) {
  // The unwrapped text is kept apart, because Wrap puts line breaks into the label and a later,
  // wider pane must start from the plain line.
  noteText_ = fromUtf8(line);
  wrapNote();
}

void WxWordDocumentPane::wrapNote() {
  note_->SetLabel(noteText_);
  // The note gets what the button and 30 pixels of margin leave, but at least 300: a client width
  // of 800 with a 90 pixel button gives 680.
  note_->Wrap(std::max(300, GetClientSize().GetWidth() - print_->GetSize().GetWidth() - 30));
  Layout();
}

wxString WxWordDocumentPane::note() const { return note_->GetLabel(); }

// Chooses the road once per pane; later calls do nothing. The view is refused while another pane
// owns it, and also while a load runs for a pane that has closed, since the one view cannot take a
// second document then.
void WxWordDocumentPane::showDocument(const WordHeaderRecord& record) {
  // The first show comes before the header is written: the document is made once, with it.
  if (started_ || record.steps.empty()) return;
  started_ = true;
  const std::string reason = reasonText(this);
  TheView& v = theView();
  if (!reason.empty()) {
    openWindow(record, reason);
  } else if (v.owner || v.loading) {
    openWindow(record, text(3215, "another section's document is showing in it"));
  } else {
    embed(record);
  }
}

// Starts the embedded road and returns before the document is there. The file holds no header; the
// header follows as commands once editing is on. A failure before the load falls back to
// openWindow.
void WxWordDocumentPane::embed(const WordHeaderRecord& record) {
  ViewLibrary& library = viewLibrary();
  TheView& v = theView();
  if (!writeFile(flatOpenDocumentText({}), file_)) {
    openWindow(record, text(3221, "no private folder can be written"));
    return;
  }
  // The first embedded run makes the view; later runs find it waiting in the park window and only
  // load a new document into it.
  if (!v.view) {
    const std::string profile = profileFolder("office-view");
    GError* error = nullptr;
    v.view = library.newView(kOfficeProgramFolder, profile.empty() ? nullptr : files::fileUrl(profile).c_str(), nullptr,
                             &error);
    if (!v.view) {
      // The question mark keeps `failure` from being empty, which reasonText would read as no
      // failure at all. Once set it stays, so later panes go straight to the window road.
      v.failure = error && error->message ? error->message : "?";
      if (error) g_error_free(error);
      // openWindow writes a file of its own and overwrites file_, so the headerless one must be
      // removed while its name is still known.
      files::removePrivateTempFile(file_);
      file_.clear();
      openWindow(record, reasonText(this));
      return;
    }
    // A new GTK widget has a floating reference that its first container would take. Owning it
    // here keeps the view alive when a container lets it go.
    g_object_ref_sink(v.view);
    v.park = gtk_offscreen_window_new();
    g_signal_connect(v.view, "edit-changed", G_CALLBACK(OfficeViewSignals::editChanged), nullptr);
    g_signal_connect_after(v.view, "draw", G_CALLBACK(OfficeViewSignals::drawn), nullptr);
  }
  road_ = Road::embedded;
  header_ = unoCommandsOf(record.steps);
  // Owner and loading mark are set before the open call, so a pane shown while this load runs is
  // sent to the window road.
  v.owner = this;
  v.loading = true;
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  scroller_ = scroller;
  host_ = new wxNativeWindow(this, wxID_ANY, scroller);
  GetSizer()->Add(host_, 1, wxEXPAND);
  setNote(text(3218, "Opening a LibreOffice Writer document…"));
  // Rendering arguments must be JSON: the view reads them after the load.
  library.open(v.view, file_.c_str(), "{}", nullptr, OfficeViewSignals::loaded,
               new OfficeViewSignals::Load{alive_, this});
}

// Runs on the main loop, only while the pane lives. Success moves the view from its present parent
// into this pane's scroller and asks for editing mode; failure marks the road failed and tells the
// services.
void WxWordDocumentPane::documentLoaded(bool ok, const std::string& error) {
  TheView& v = theView();
  if (!ok) {
    // Only the ownership is given up. The view itself stays, so a later pane can try to load into
    // it.
    v.owner = nullptr;
    road_ = Road::failed;
    setNote(text(3216, "LibreOffice Writer could not be started: %1", {error}));
    if (services_.failed) services_.failed();
    return;
  }
  // Shown only once it holds a document: the view draws nothing before.
  if (GtkWidget* parent = gtk_widget_get_parent(v.view)) {
    g_object_ref(v.view);
    gtk_container_remove(GTK_CONTAINER(parent), v.view);
    gtk_container_add(GTK_CONTAINER(scroller_), v.view);
    g_object_unref(v.view);
  } else {
    gtk_container_add(GTK_CONTAINER(scroller_), v.view);
  }
  gtk_widget_show_all(static_cast<GtkWidget*>(scroller_));
  Layout();
  // Commands are taken only in editing mode; the view says when it is on.
  if (viewLibrary().getEdit(v.view))
    editingOn();
  else
    viewLibrary().setEdit(v.view, TRUE);
}

// Reached from documentLoaded when editing is already on, or from the edit signal. The ready_ test
// keeps a second signal from posting the header twice.
void WxWordDocumentPane::editingOn() {
  if (ready_ || road_ != Road::embedded) return;
  for (const UnoCommand& c : header_) postCommand(c.command, c.arguments);
  ready_ = true;
  print_->Enable();
  setNote(text(
      3210,
      "A new LibreOffice Writer document with the page header. Nothing in it is stored back into " "the project: closing this window leaves the section as it was."));
}

void WxWordDocumentPane::postCommand(const std::string& command, const std::string& arguments) {
  TheView& v = theView();
  // Does nothing unless this pane holds the view. ready_ is not asked for, because editingOn posts
  // the header through here before setting it.
  if (road_ != Road::embedded || v.owner != this || !v.view) return;
  viewLibrary().postCommand(v.view, command.c_str(), arguments.empty() ? nullptr : arguments.c_str(), FALSE);
}

std::string WxWordDocumentPane::selectedText() {
  TheView& v = theView();
  if (road_ != Road::embedded || v.owner != this || !v.view || v.loading) return {};
  gchar* used = nullptr;
  gchar* selected = viewLibrary().copySelection(v.view, "text/plain;charset=utf-8", &used);
  std::string out = selected ? selected : "";
  // The view hands over both strings, the text and the type it used, so they are freed here after
  // the copy.
  g_free(selected);
  g_free(used);
  return out;
}

// The second road: writes the document with its header already in the file and starts soffice on
// it. `reason` appears in the note to say why the view was not used.
void WxWordDocumentPane::openWindow(const WordHeaderRecord& record, const std::string& reason) {
  road_ = Road::window;
  if (!writeFile(flatOpenDocumentText(record.steps), file_)) {
    road_ = Road::failed;
    setNote(text(3216, "LibreOffice Writer could not be started: %1",
                 {text(3221, "no private folder can be written")}));
    if (services_.failed) services_.failed();
    return;
  }
  const std::string profile = profileFolder("office-window");
  std::vector<std::string> args = {"--writer", "--norestore", "--nologo", "--nolockcheck"};
  if (!profile.empty()) args.push_back("-env:UserInstallation=" + files::fileUrl(profile));
  args.push_back(file_);
  // The exit callback may run after the pane is gone, so it holds its own copies of the flag and
  // the file name.
  std::shared_ptr<bool> alive = alive_;
  const std::string file = file_;
  const shell::RunResult r = shell::currentShell().start(kOfficeProgram, args, [this, alive, file](int status) {
    // Removing the file needs no pane, so it is done at once. The note is changed through
    // CallAfter, in the main loop, where the flag is tested again.
    files::removePrivateTempFile(file);
    if (wxTheApp)
      wxTheApp->CallAfter([this, alive, status] {
        if (!*alive) return;
        windowExit_ = status;
        setNote(text(3212,
                     "The LibreOffice Writer window has closed. Nothing in it was stored back into the project."));
      });
  });
  if (r.error != 0) {
    road_ = Road::failed;
    // No process was started, so the file is removed here.
    files::removePrivateTempFile(file_);
    setNote(text(3216, "LibreOffice Writer could not be started: %1",
                 {r.error == ENOENT ? text(3222, "LibreOffice is not installed: %1", {kOfficeProgram})
                                    : std::string(std::strerror(r.error))}));
    if (services_.failed) services_.failed();
    return;
  }
  windowPid_ = r.pid;
  print_->Enable();
  setNote(text(
      3211,
      "LibreOffice's document view cannot be shown in this window (%1): the document, with its page header, " "opens in a LibreOffice Writer window of its own. Nothing in it is stored back into the project.",
      {reason}));
}

bool WxWordDocumentPane::printDocument(std::string& message) {
  ExternalPrintOptions options;
  options.soffice = kOfficeProgram;
  // The window's document belongs to another process, so the file is printed as it stands on disk.
  // The embedded document is first written out as a PDF, which takes in what was typed.
  if (road_ == Road::window) return printExternalFile(shell::currentShell(), file_, options, message);
  if (road_ != Road::embedded || !ready_) {
    message = text(3223, "there is no document yet");
    return false;
  }
  std::string pdf;
  std::unique_ptr<files::File> file;
  if (files::createPrivateTempFile("word-", ".pdf", pdf, file) != 0) {
    message = text(3221, "no private folder can be written");
    return false;
  }
  // Only the name is wanted: the handle is dropped before LibreOffice writes the PDF to that path.
  file.reset();
  bool ok = false;
  if (!saveDocumentAs(pdf, "pdf")) {
    message = text(3224, "LibreOffice could not make the document a PDF");
  } else {
    ok = printExternalFile(shell::currentShell(), pdf, options, message);
  }
  files::removePrivateTempFile(pdf);
  return ok;
}

// Needs the view to be owned by this pane and ready, because the document is taken from the view
// and would otherwise be another pane's or none.
bool WxWordDocumentPane::saveDocumentAs(const std::string& path, const std::string& format) {
  if (road_ != Road::embedded || !ready_ || theView().owner != this) return false;
#if ZEQ_HAVE_OFFICE_VIEW
  auto* document = static_cast<LibreOfficeKitDocument*>(viewLibrary().getDocument(theView().view));
  return document && document->pClass->saveAs(document, files::fileUrl(path).c_str(), format.c_str(), nullptr) != 0;
#else
  (void)path;
  (void)format;
  return false;
#endif
}

}  // namespace zeq::ui
