#pragma once
// The pane of a Word run: a new LibreOffice Writer document that holds only its page
// header. Where LibreOfficeKit's document view can be had it is embedded here and the
// header is written into it through UNO commands; else the same document, header
// included, opens in a LibreOffice Writer window of its own, watched until it ends, and
// the pane says so. Nothing is read back from either.

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include <wx/panel.h>
#include <wx/string.h>

#include "app/editing/word_road.hpp"

class wxButton;
class wxNativeWindow;
class wxStaticText;

namespace zeq::strings {
class StringBundle;
}

namespace zeq::ui {

class WxWordDocumentPane final : public wxPanel, public WordDocumentPane {
 public:
  enum class Road { none, embedded, window, failed };

  struct Services {
    std::function<void()> failed;                  // message 102: no document could be made
    std::function<void(const std::string&)> tell;  // a message box of its own
  };
  // Texts 3210-3219 of `strings` (null: the English ones).
  WxWordDocumentPane(wxWindow* parent, const strings::StringBundle* strings, Services services);
  ~WxWordDocumentPane() override;

  void showDocument(const WordHeaderRecord& record) override;

  Road road() const { return road_; }
  // Embedded: the document is loaded and its header commands are posted.
  bool ready() const { return ready_; }
  // Embedded: how many times the view has drawn itself on the screen since it was ready.
  int paintsSinceReady() const { return paints_; }
  // What the pane says above the document.
  wxString note() const;
  // The document file the road opened (the window road's, with its header).
  const std::string& documentFile() const { return file_; }
  // The window road's LibreOffice: running, and how it ended (-1 while it runs).
  int windowExitStatus() const { return windowExit_; }
  pid_t windowProcess() const { return windowPid_; }

  // The embedded document's own calls, for what reads it back: a UNO command, and the
  // text of its selection (empty when nothing is selected).
  void postCommand(const std::string& command, const std::string& arguments = {});
  std::string selectedText();

  // Writes the embedded document as LibreOffice writes `format` ("pdf", "txt", "odt"):
  // what the view holds, typing included. False when there is none or it fails.
  bool saveDocumentAs(const std::string& path, const std::string& format);
  // Prints the document through LibreOffice: true, or false with `message`.
  bool printDocument(std::string& message);

  // Whether a run may embed LibreOfficeKit's view (a test turns it off to take the
  // window road); true unless told otherwise.
  static void setEmbeddingAllowed(bool allowed);
  // LibreOfficeKit's office, once started, cannot be ended inside the process (its end
  // waits for a thread of its own that no longer runs), and a normal exit tears down what
  // its threads still use: with the office started, this ends the process at once with
  // `status`, streams flushed. Without it, it returns. Called last by a program's main.
  static void endProcessIfOfficeStarted(int status);
  // Why the view cannot be embedded in this program now (in English); empty when it can.
  static std::string embeddingUnavailableReason();

 private:
  std::string text(int id, const char* fallback, const std::vector<std::string>& args = {}) const;
  // The reason in `pane`'s words (null: English); empty when the view can be embedded.
  static std::string reasonText(const WxWordDocumentPane* pane);
  void setNote(const std::string& text);
  void wrapNote();
  void embed(const WordHeaderRecord& record);
  void openWindow(const WordHeaderRecord& record, const std::string& reason);
  void documentLoaded(bool ok, const std::string& error);
  void editingOn();

  friend struct OfficeViewSignals;

  const strings::StringBundle* strings_;
  Services services_;
  wxStaticText* note_ = nullptr;
  wxString noteText_;
  wxButton* print_ = nullptr;
  wxNativeWindow* host_ = nullptr;
  void* scroller_ = nullptr;  // the GtkScrolledWindow the view sits in
  Road road_ = Road::none;
  bool ready_ = false;
  int paints_ = 0;
  bool started_ = false;
  std::string file_;
  std::vector<UnoCommand> header_;
  int windowExit_ = -1;
  pid_t windowPid_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zeq::ui
