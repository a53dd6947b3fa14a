#pragma once
// The project documents without a GUI framework: one controller holds a project slot
// from open to close and runs new, open, import, save, save as, close and the save
// question over the project store, the settings, the user's answers and the workspace.
// The application's document classes (CVantorqPrj, CVantorqPjo) only forward to it.
//
// The controller also carries the few behaviours of the framework's document base that
// these operations rely on (path name, title, modified flag, the base open and save, the
// save question, DoFileSave and Save As), so that an adapter adds nothing of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/strings/string_bundle.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "store/system_preferences.hpp"
#include "store/transactions.hpp"
#include "store/user_questions.hpp"
#include "store/workspace_calls.hpp"

namespace zeq {

class AppContext;
struct OldImportReport;

// The warning an import document shows when the import kept the project but cut titles,
// left numbers out of range empty or ignored a short tail (code -12).
std::string importWarningText(const OldImportReport& report);

// What a project document works with. `sysio` may be null (no settings store): the
// preferences then keep their defaults and nothing is applied to new projects.
// `strings` may be null: numbered messages then show as "string ID".
struct DocumentServices {
  ZEQPIO* store = nullptr;
  SYSIO* sysio = nullptr;
  TransactionRecord* transactions = nullptr;
  UserQuestions* questions = nullptr;
  WorkspaceCalls* workspace = nullptr;
  const strings::StringBundle* strings = nullptr;

  static DocumentServices fromContext(AppContext& context, UserQuestions& questions,
                                      const strings::StringBundle* strings);
};

// The document of a current-generation project (".spp").
class ProjectDocumentController {
 public:
  static constexpr int kCurrentProject = 3;
  static constexpr int kImportedProject = 5;

  explicit ProjectDocumentController(const DocumentServices& services);
  virtual ~ProjectDocumentController() = default;
  ProjectDocumentController(const ProjectDocumentController&) = delete;
  ProjectDocumentController& operator=(const ProjectDocumentController&) = delete;

  // ---- The document's fields ----
  int slot = 0;  // 1-8 while the document holds a project, else 0
  int kind = kCurrentProject;
  int lastResult = 0;  // code of the last store operation recorded
  int failed = 0;      // 1 when lastResult is not 0
  int savedToNewFile = 0;
  int inFileSave = 0;
  int persistent = 1;  // 0: a hidden one-section project that the main frame closes

  // The project list view of this document, when it has one (the adapter finds it).
  void setProjectView(ProjectViewFields* view) { view_ = view; }

  // ---- The framework's document state ----
  const std::string& pathName() const { return pathName_; }
  // Sets the path and makes the title its file name.
  void setPathName(const std::string& path);
  const std::string& title() const { return title_; }
  void setTitle(const std::string& title) { title_ = title; }
  bool isModified() const { return modified_; }
  void setModifiedFlag(bool modified) { modified_ = modified; }
  // Whether a close would ask to save now: the modified flag, or a change in the store of
  // a project that keeps its changes (what the save question looks at). The window's
  // modified mark shows this.
  bool hasChangesToSave() const;
  // The file loaded damaged (cut short inside its first blocks) and is held read-only:
  // no save writes over it.
  bool openedDamaged() const { return damaged_; }
  // The file type of the document's template (".spp", an import ".prj").
  const std::string& documentType() const { return documentType_; }
  // The preferences the document reads and stores: the settings store's, else its own.
  SystemPreferences& preferences();

  // ---- What the framework calls ----
  // File New and File Open as the document template runs them: the open sets the path
  // name (and so the title) when the document's open succeeded.
  bool newDocument();
  bool openDocumentFile(const std::string& path);

  virtual bool onNewDocument();
  virtual bool onOpenDocument(const std::string& path);
  // Loading reads nothing (the store reads the file itself); storing is the save to a
  // file other than the slot's own. False when it failed.
  virtual bool serialize(bool storing, const std::string& path);
  virtual bool onSaveDocument(const std::string& path);
  // False when the user chose to keep the document open.
  virtual bool onCloseDocument();
  // The save question when the project closes: false keeps it open.
  virtual bool saveModified();
  bool doFileSave();
  // Closes the open documents of every section of the project, listed or not.
  void closeOpenSections();
  // Before the close: each open run of the project asked whether it may end (what its
  // editor holds saved or knowingly discarded); false at the first the user keeps.
  bool mayEndEditingRuns();
  // The close nobody can refuse (the program is told to end, the session ends): nothing
  // is asked, and the changes of a writable project that has its own file are committed
  // as its save commits them. A project never saved to a file, a read-only one and a
  // hidden one-section project close as without saving. False when the commit failed
  // (said in a message); the project is closed either way.
  bool closeUnasked();

  // ---- Commands (ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE) ----
  virtual bool onProjectSave();
  virtual bool onProjectSaveAs();
  // True when the document was closed.
  bool onProjectClose();

  // ---- The framework's document base ----
  bool baseOpenDocument(const std::string& path);
  bool baseSaveDocument(const std::string& path);
  bool baseSaveModified();
  bool baseDoFileSave();
  // Save As (no path: prompt first) or save to a path; the new path name on success.
  bool doSave(const std::string* path);

 protected:
  // The body of each operation, without an import document's template switch.
  bool projectSaveModified();
  bool projectSave();
  bool projectSaveAs();
  // `failureLead` and `closeLead`: the messages of a failed save and of a failed close
  // after it (write_failure.hpp).
  bool storeToNewFile(const std::string& path, int failureLead, int closeLead);

  // The path a Save As prompt opens on, set before a close asks to save: a project
  // without a file proposes its title in the SaveFilePath folder, an imported `.prj` its
  // name without the extension.
  void prepareProposedPath();
  // Drive and folder of the document's path as the SaveFilePath preference.
  void storeSaveFilePath();
  // slot := 0 when the store has freed it.
  void forgetFreedSlot();
  // The commit of the project into its own file; false (message shown) when it failed.
  // Refused because another program changed the file, it offers Save As (unless
  // `mayOfferSaveAs` is false: nobody is there to answer) and returns what that did.
  bool commitInPlace(bool mayOfferSaveAs = true);
  void record(int rc);
  void show(const std::string& text, MessageIcon icon = MessageIcon::Warning);
  void showCode(const char* text, int rc);
  std::string bundleText(int id, const std::vector<std::string>& args) const;
  // What is wrong with a file, in the interface's language.
  std::string problemText(FileProblem problem) const;
  // Message `id` over the file and the store's last problem with it, and the code
  // unless it is 0.
  void showFileProblem(int id, const std::string& path, int rc);
  // A failed write: the message `leadId` over the file and the reason the store recorded
  // (`path` when it recorded none), the code at the end.
  void showWriteFailure(int leadId, const std::string& path, int rc);
  void showWriteFailure(int leadId, const WriteFailure& failure, int rc);
  // A project opened for reading only although it was to be written: why (another
  // program is writing it, or the system refused the writer).
  void showOpenedReadOnly(const std::string& path);
  // A file cut short inside its first blocks (which the store holds for reading only):
  // said, and every save goes to a new file.
  bool holdCutFileReadOnly(const std::string& path);
  std::uint8_t newProjectLanguage();
  std::uint8_t newProjectHeaderLayout();
  // The file a save to `path` writes (the store forces ".spp"), and whether it is the
  // file of another open project.
  std::string saveTarget(const std::string& path) const;
  bool isAnotherSlotsFile(const std::string& path) const;

  DocumentServices services_;
  ZEQPIO& store_;
  UserQuestions& questions_;
  WorkspaceCalls& workspace_;
  ProjectViewFields* view_ = nullptr;
  std::string pathName_;
  std::string title_;
  bool modified_ = false;
  // The path name only proposes a name: a save runs the Save As prompt first.
  bool pathProposed_ = false;
  bool damaged_ = false;
  // The save question was answered No: the close throws the changes away.
  bool discarding_ = false;
  std::string documentType_ = ".spp";
  // The file the last save left the document on.
  std::string savedPath_;
  SystemPreferences ownPrefs_;
};

// The document of an old-generation project (".prj" with its ".res"), imported into a
// new project on open and always saved through the Save As prompt as a ".spp" project.
class ImportedProjectDocument final : public ProjectDocumentController {
 public:
  explicit ImportedProjectDocument(const DocumentServices& services);

  bool onOpenDocument(const std::string& path) override;
  bool serialize(bool storing, const std::string& path) override;
  bool saveModified() override;
  bool onProjectSave() override;
  bool onProjectSaveAs() override;

  // How many sections the last import added.
  int importedSections = 0;

 private:
  // Empties the path name and takes the ".spp" template for the time of `run`.
  template <typename Run>
  bool useProjectTemplate(Run run);
};

}  // namespace zeq
