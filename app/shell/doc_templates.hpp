#pragma once
// The eight document templates of the program as a registry without windows: their ids
// in the order of creation, which are registered with the document manager and which are
// only sources of file filters, their strings from the bundle, and which template opens a
// file. The adapter builds its document manager's templates from these records.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/strings/resource_bundle.hpp"

namespace zeq {
class ProjectDocumentController;
class UserNotices;
}  // namespace zeq

namespace zeq::ui {

class ProjectViewPort;

// A template's document strings, in the framework's order, as the bundle gives them.
using DocumentStrings = strings::DocumentStrings;

// Where the document strings come from (the adapter's resource bundle); null for a
// template the bundle has no strings for.
class DocumentStringSource {
 public:
  virtual ~DocumentStringSource() = default;
  virtual const DocumentStrings* documentStrings(int templateId) const = 0;
};

inline constexpr int kProjectTemplate = 129;
inline constexpr int kOldProjectTemplate = 132;
inline constexpr int kEnglishSectionTemplate = 130;
inline constexpr int kFrenchSectionTemplate = 131;
inline constexpr int kDivisionTitlesTemplate = 133;
inline constexpr int kHeaderTemplate = 134;
inline constexpr int kAnyFileTemplate = 135;
inline constexpr int kMasterFileTemplate = 136;
// The order in which start-up creates them.
inline constexpr std::array<int, 8> kTemplateOrder{129, 132, 130, 131, 133, 134, 135, 136};

struct DocTemplate {
  int id = 0;
  bool registered = true;  // false: a filter source only (135, 136)
  int containerMenu = 0;   // 6 project and header windows, 7 sections, 0 none
  DocumentStrings strings;
  // The filter's extensions with their dots (".mas", ".doc"); ".*" stands for any file.
  std::vector<std::string> extensions;
};

// An open document as the application's lookups see it.
struct OpenDocument {
  ProjectDocumentController* project = nullptr;  // null: a document of another kind
  // Its views in their order; null for a view that is no project list view.
  std::vector<ProjectViewPort*> views;
};

// The project list view of a document: its first view when that is one, else its second;
// null when neither is.
ProjectViewPort* projectListViewOf(const OpenDocument& document);

// The adapter's document manager.
class DocumentManagerPort {
 public:
  virtual ~DocumentManagerPort() = default;
  // The templates as start-up has made them, in their order (the filter sources among
  // them marked as not registered), before any document is opened.
  virtual void registerTemplates(const std::vector<DocTemplate>& /*templates*/) {}
  // Opens `path` as a document of the template; false when it could not be opened (the
  // document has told the user why).
  virtual bool openDocument(int templateId, const std::string& path) = 0;
  // A new, visible document of the template.
  virtual bool newDocument(int templateId) = 0;
  // The open documents of a registered template, in the manager's order.
  virtual std::vector<OpenDocument> documentsOf(int /*templateId*/) { return {}; }
  // A new project document of the template whose window is made but not shown (the
  // scratch project of a single section file); none when it could not be made.
  virtual std::optional<OpenDocument> newHiddenDocument(int /*templateId*/) { return std::nullopt; }
  // Closes the project's document and its window without asking: its changes are dropped.
  virtual void closeDocument(ProjectDocumentController& /*project*/) {}
};

class DocTemplates {
 public:
  // Creates the eight templates in their order with the bundle's strings. A template the
  // bundle has no strings for keeps its built-in extensions, so files still open.
  void create(const DocumentStringSource& source);
  // ExitInstance's release of the two filter sources.
  void releaseFilterSources();

  const std::vector<DocTemplate>& templates() const { return templates_; }
  const DocTemplate* find(int id) const;
  // The first registered template whose extensions hold the file's, compared without
  // regard to case; null when none does (".*" never matches: it only filters prompts).
  const DocTemplate* forPath(const std::string& path) const;
  // The prompt filter of a template: "NAME|*.spp", "NAME|*.mas;*.doc"; empty when unknown.
  std::string filter(int id) const;

  // The title a project's child frame shows: " [Read-Only]" appended when the project
  // header's read-only byte is 1.
  static std::string initialFrameTitle(const std::string& title, std::uint8_t readOnlyByte);

 private:
  std::vector<DocTemplate> templates_;
};

// Opens a file through the template its extension names. A file of no known type gets
// the "unknown file type" message (the path) and nothing is opened. False then, or when
// the document could not be opened.
bool openDocumentFile(const DocTemplates& templates, DocumentManagerPort& manager, UserNotices& notices,
                      const std::string& path);

// The project list view of the project open in `slot`: the document holding the slot
// among those of the first registered template whose filter extension is ".spp" (in any
// case), else of the first whose extension is ".prj"; its project list view
// (projectListViewOf). Null when no such document holds the slot.
ProjectViewPort* findProjectView(const DocTemplates& templates, DocumentManagerPort& manager, int slot);

// The extensions of a filter text (".mas;.doc", "*.mas;*.doc"), each with its dot.
std::vector<std::string> filterExtensions(const std::string& text);

}  // namespace zeq::ui
