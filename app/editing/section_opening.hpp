#pragma once
// Opening a section for an operation: the entry of every editing run. The project view
// checks that the section may be opened, spawns a working section from a structured
// master through the filter dialog, has the store hand the text out as the editor needs
// it (a data file, a text in memory, or an exported file), writes the index file and has
// the application open it as a section document, whose view starts the editor.
//
// The logic works over the project view's state (its list rows and images, its count of
// "EXECFILE" openings), over the workspace (the store, the preferences, the notices, the
// main frame's bus) and over ports: the filter dialog and the document opener. A failed
// opening leaves nothing checked out, no file behind and the list as it was.

#include <cstdint>
#include <functional>
#include <string>

#include "app/editing/temp_index_file.hpp"
#include "app/project_window/project_list_view.hpp"
#include "dialogs/section_filter.hpp"
#include "store/section_document.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
class TransactionRecord;
class UserNotices;
class ProjectDocumentController;
struct SystemPreferences;
namespace messages {
class MessageBus;
}
namespace strings {
class StringBundle;
}
}  // namespace zeq

namespace zeq::ui {

class Workspace;

// Codes of the opening besides the store's: the index file (kIndexFileFailed, -28), an
// editor preference that names no editor, and an open that gave no document.
inline constexpr int kNoUsableEditor = -61;
inline constexpr int kNoSectionDocument = -62;

// Statuses and messages of the resource bundle.
inline constexpr int kAlreadyOpenStatus = 3200;  // string 140 names a document type
inline constexpr int kRetiredStatus = 143;
inline constexpr int kExternalWithoutFileStatus = 198;
// A link row opened: %1 the project it links to, open for reading beside its project or not.
inline constexpr int kLinkedProjectOpenStatus = 3225;
inline constexpr int kLinkedProjectMissingStatus = 3226;
inline constexpr int kExportForEditingMessage = 155;  // %1 the code or "File already exists", %2 the folder
inline constexpr int kProjectFullMessage = 213;

// The list images of a section open in an editing run.
inline constexpr int kOpenImage = 2;
inline constexpr int kOpenSavedImage = 3;

// The transaction kind a spawn runs under.
inline constexpr std::uint16_t kFilterMasterTransaction = 14;

// The file of an external-file section exported into `folder` for the desktop to print:
// named `stem` with the stored file's extension. A stale file of ours under that name is
// removed (inside the private folder, a regular file, never through a link) and the
// export tried once more. 0 with the file's path, or the export's code after message 155.
int exportSectionForPrinting(ZEQPIO& store, UserNotices& notices, SectionHandle h, const std::string& stem,
                             const std::string& folder, std::string& outPath);

// The project list as the opening reads and marks it: its rows in order.
class OpeningListPort {
 public:
  virtual ~OpeningListPort() = default;
  virtual int rowCount() const = 0;
  // The section a row stands for (its whole handle), none for a heading.
  virtual SectionHandle rowSection(int row) const = 0;
  virtual int rowImage(int row) const = 0;
  virtual void setRowImage(int row, int image) = 0;
  // Builds the list and the tree again from the store.
  virtual void refresh() = 0;
};

// The section document of an editing run as the opening deals with it.
class SectionRunDocument : public SectionDocument {
 public:
  // The document's title (UTF-8).
  virtual void setTitle(const std::string& title) = 0;
};

// The application's open-document call for an index file.
class SectionDocumentOpener {
 public:
  // Called once the document has read its index file and before its view starts the
  // editor, whose reports are handled inside the open.
  using DocumentRead = std::function<void(SectionRunDocument&)>;
  virtual ~SectionDocumentOpener() = default;
  // The document, or null when none came back.
  virtual SectionRunDocument* openDocument(const std::string& indexPath, const DocumentRead& documentRead) = 0;
};

// The program's opener until the section document is built: no document.
class NoSectionDocuments final : public SectionDocumentOpener {
 public:
  SectionRunDocument* openDocument(const std::string&, const DocumentRead&) override { return nullptr; }
};

struct SectionOpeningPorts {
  OpeningListPort* list = nullptr;          // required
  SectionFilterPort* filter = nullptr;      // required
  SectionDocumentOpener* opener = nullptr;  // required
  int* execFileCount = nullptr;             // the view's "EXECFILE" count; null: the opening's own
  // The project document's keep-open flag (0 for the hidden project of one section
  // file); empty: 1.
  std::function<int()> keepOpen;
  // What edits an external section in place of opening it; null: nothing does.
  SectionEditorPort* externalSections = nullptr;
};

class SectionOpening final : public SectionEditorPort {
 public:
  // The workspace's bus (null: statuses go nowhere) and strings (the statuses that name a
  // file; null: unnamed).
  SectionOpening(Workspace& workspace, const SectionOpeningPorts& ports);

  // languageChoice 0 English, 1 French, 2 the project's language. 1: opened, already
  // open, or a master that was not spawned; 0: refused or failed. The section's run
  // options are freed whatever happens.
  int openSectionForOperation(SectionHandle h, int runMode, int languageChoice) override;
  // Passed on to the port of the external sections.
  int editExternalSection(SectionHandle h) override;
  // Prepares the text, writes the index file and opens the document: 0, the store's
  // code, kNoUsableEditor, kIndexFileFailed or kNoSectionDocument.
  int openSectionDocument(SectionHandle h, int runMode, int languageFlag, int keepOpen, int execCount);
  // 1 to go on (h replaced by the new working section, or left on the master for Word),
  // 0 to stop.
  int spawnSection(SectionHandle& h, int languageFlag);
  // Commits the section when its project auto-saves: 0 or the commit's code (shown).
  int autoSaveSection(SectionHandle h, const std::string& what);

 private:
  enum class Taken { nothing, dataFile, memoryText, exportedFile };
  void warn(const std::string& text);
  // 0 when the preference names an editor, else kNoUsableEditor after its message.
  int usableEditor();
  void giveBack(SectionHandle h, Taken taken, const std::string& path, std::int64_t token);
  int listRowOf(SectionHandle h) const;
  // A link row stands for another project and holds no text to open: says which project.
  void tellLinkedProject(SectionHandle h);

  ZEQPIO& store_;
  SystemPreferences& prefs_;
  TransactionRecord& transactions_;
  UserNotices& notices_;
  messages::MessageBus* bus_;
  const strings::StringBundle* strings_;
  OpeningListPort& list_;
  SectionFilterPort& filter_;
  SectionDocumentOpener& opener_;
  int ownExecCount_ = 0;
  int* execFileCount_;
  std::function<int()> keepOpen_;
  SectionEditorPort* externalSections_;
  // The last openSectionDocument closed its window at once (a print-only run).
  bool closedAtOnce_ = false;
};

// The opening of one project list view, registered as its editor port (the list's
// double-click and the open commands) for as long as it lives; it reads the view's rows
// and counts its "EXECFILE" openings, and passes the edit of an external section on to
// the port the view had before.
class ProjectViewOpening {
 public:
  ProjectViewOpening(CVantorqPView& view, Workspace& workspace, SectionFilterPort& filter,
                     SectionDocumentOpener& opener, const ProjectDocumentController* document);
  ~ProjectViewOpening();
  ProjectViewOpening(const ProjectViewOpening&) = delete;
  ProjectViewOpening& operator=(const ProjectViewOpening&) = delete;

  SectionOpening& opening() { return opening_; }

 private:
  class ViewRows final : public OpeningListPort {
   public:
    explicit ViewRows(CVantorqPView& view) : view_(view) {}
    int rowCount() const override;
    SectionHandle rowSection(int row) const override;
    int rowImage(int row) const override;
    void setRowImage(int row, int image) override;
    void refresh() override;

   private:
    CVantorqPView& view_;
  };

  CVantorqPView& view_;
  ViewRows rows_;
  SectionOpening opening_;
};

}  // namespace zeq::ui
