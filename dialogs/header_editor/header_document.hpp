#pragma once
// The section header document and its view. The document holds nothing of its own: the
// header lives in the project record and in the sections, so a save writes nothing. It
// only titles the editor's window for the project whose view asked for the editor. The
// view is empty: the editor's frame builds its panes in its place.

#include <cstdint>
#include <string>

namespace zeq {
class ZEQPIO;
namespace messages {
class MessageBus;
}
}  // namespace zeq

namespace zeq::ui {

// "Section Header of project " or "En-tête de sections du projet " (any language but
// English, 0), then the title.
std::string headerWindowTitle(int language, const std::string& projectTitleUtf8);

class CHeaderDoc {
 public:
  // Titles the document for the project in `slot`, the slot of the view that asked for
  // the editor. Without a view (0: the new header command is always enabled) or without
  // its open project there is no document: false, with a status message on `bus`.
  bool onNewDocument(int slot, const ZEQPIO& store, int language, messages::MessageBus* bus);
  const std::string& title() const { return title_; }
  // Nothing to write: the save succeeds and touches no file.
  bool onSaveDocument(const std::string& /*path*/) const { return true; }
  bool isModified() const { return false; }

 private:
  std::string title_;
};

class CHeaderView {};

// The section header document of a project; only the header window knows what is inside.
class HeaderDocument {
 public:
  virtual ~HeaderDocument() = default;
};

// The header editor open on a project (its splitter's panes).
class HeaderEditorPort {
 public:
  virtual ~HeaderEditorPort() = default;
  virtual void refreshPanes(std::intptr_t value) = 0;
};

// A window's rectangle in its parent's client coordinates, and its style.
struct WindowSnapshot {
  int left = 0, top = 0, right = 0, bottom = 0;
  std::uint32_t style = 0;
  friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

// The status message of a header editor asked for without a project view (string 3480,
// "There is no project view to open the section header editor for."), in the program's
// language: the main frame reads it from the run's bundle.
inline constexpr int kNoHeaderProjectString = 3480;

// Status 3480 on `bus` (nothing when it is null).
void sayNoHeaderProject(messages::MessageBus* bus);

}  // namespace zeq::ui
