/*
 * Builds the template records from a built-in table overlaid with bundle strings, then answers
 * lookups from them. create must run first, since until then the list is empty and no path finds a
 * template. Opening a file takes its extension to the first registered record that matches and
 * hands that record's id to the document manager. The search for a project's view goes the other
 * way, from the records to the manager's open documents.
 */
#include "app/shell/doc_templates.hpp"

#include "platform/strings/resource_ids.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/folder_layout.hpp"
#include "store/project_document.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {
namespace {

struct BuiltIn {
  int id;
  bool registered;
  int containerMenu;
  const char* extensions;
};

// What every template is without its bundle strings.
constexpr BuiltIn kBuiltIn[] = {
    {kProjectTemplate, true, 6, ".spp"},        {kOldProjectTemplate, true, 6, ".prj"},
    {kEnglishSectionTemplate, true, 7, ".mas"}, {kFrenchSectionTemplate, true, 7, ".mas"},
    {kDivisionTitlesTemplate, true, 0, ".txt"}, {kHeaderTemplate, true, 6, ""},
    {kAnyFileTemplate, false, 0, ".*"},         {kMasterFileTemplate, false, 0, ".mas;.doc"},
};

std::string fileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Each part is trimmed of spaces, loses one leading star and gains a dot if it lacks one, so
// "*.mas; doc" gives ".mas" and ".doc". Empty parts, "*" and "." are dropped.
std::vector<std::string> filterExtensions(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (!part.empty() && part.front() == '*') part.erase(part.begin());
    if (!part.empty() && part.front() != '.') part.insert(part.begin(), '.');
    if (part.size() > 1) out.push_back(part);
    start = end + 1;
  }
  return out;
}

// Records follow kTemplateOrder, not the table, and that order decides which template wins a
// shared extension. Calling it again rebuilds the list, so pointers from find or forPath go stale.
void DocTemplates::create(const DocumentStringSource& source) {
  templates_.clear();
  for (int id : kTemplateOrder) {
    for (const BuiltIn& b : kBuiltIn) {
      if (b.id != id) continue;
      DocTemplate t;
      t.id = id;
      t.registered = b.registered;
      t.containerMenu = b.containerMenu;
      t.strings.templateId = id;
      if (const DocumentStrings* s = source.documentStrings(id)) t.strings = *s;
      // Bundle extensions replace the built-in ones entirely. Template 134 has no built-in ones,
      // so without a bundle filter it matches no path and its prompt filter is empty.
      t.extensions = filterExtensions(t.strings.filterExtension.empty() ? b.extensions : t.strings.filterExtension);
      templates_.push_back(std::move(t));
    }
  }
}

void DocTemplates::releaseFilterSources() {
  // Erasing moves the remaining records, so pointers obtained earlier must not be kept across this
  // call.
  std::erase_if(templates_, [](const DocTemplate& t) { return !t.registered; });
}

const DocTemplate* DocTemplates::find(int id) const {
  for (const auto& t : templates_)
    if (t.id == id) return &t;
  return nullptr;
}

const DocTemplate* DocTemplates::forPath(const std::string& path) const {
  const std::string name = fileName(path);
  for (const auto& t : templates_) {
    if (!t.registered) continue;
    // The name must be longer than the extension: a file called just ".mas" matches nothing.
    for (const auto& e : t.extensions)
      if (e != ".*" && name.size() > e.size() && file_extensions::hasExtension(name, e)) return &t;
  }
  return nullptr;
}

std::string DocTemplates::filter(int id) const {
  const DocTemplate* t = find(id);
  if (!t || t->extensions.empty()) return {};
  std::string patterns;
  for (const auto& e : t->extensions) {
    if (!patterns.empty()) patterns += ';';
    patterns += "*" + e;
  }
  // Without a bundle name the patterns serve as the label too, as in "*.mas;*.doc|*.mas;*.doc".
  const std::string& name = t->strings.filterName.empty() ? patterns : t->strings.filterName;
  return name + "|" + patterns;
}

std::string DocTemplates::initialFrameTitle(const std::string& title, std::uint8_t readOnlyByte) {
  return readOnlyByte == 1 ? title + " [Read-Only]" : title;
}

ProjectViewPort* projectListViewOf(const OpenDocument& document) {
  if (document.views.empty()) return nullptr;
  if (document.views[0]) return document.views[0];
  return document.views.size() > 1 ? document.views[1] : nullptr;
}

ProjectViewPort* findProjectView(const DocTemplates& templates, DocumentManagerPort& manager, int slot) {
  if (slot == 0) return nullptr;  // no project
  for (std::string_view extension : {file_extensions::kProject, file_extensions::kOldProject}) {
    for (const DocTemplate& t : templates.templates()) {
      // A template with several extensions is passed over, even if one of them is the extension
      // sought.
      if (!t.registered || t.extensions.size() != 1 || !file_extensions::sameExtension(t.extensions[0], extension))
        continue;
      // The list is a temporary, but the view pointer returned is copied out of it and does not
      // point into it.
      for (const OpenDocument& d : manager.documentsOf(t.id))
        if (d.project && d.project->slot == slot) return projectListViewOf(d);
      break;  // only the first template of the extension
    }
  }
  return nullptr;
}

bool openDocumentFile(const DocTemplates& templates, DocumentManagerPort& manager, UserNotices& notices,
                      const std::string& path) {
  const DocTemplate* t = templates.forPath(path);
  if (!t) {
    notices.notice(strings::ids::kUnknownFileType, {codepage::hostToUtf8(path)}, NoticeIcon::Warning);
    return false;
  }
  return manager.openDocument(t->id, path);
}

}  // namespace zeq::ui
