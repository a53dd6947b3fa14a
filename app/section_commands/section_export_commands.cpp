/*
 * Exports a project's sections to files in a folder the user picks, either the current section
 * alone or a marked set. A single export sorts the section by its type, picks the folder and goes
 * through one shared step that asks before replacing a file and reports the result. A project
 * export runs its dialog first, marks sections in the store by what the dialog chose, then repeats
 * the store's run until it succeeds, fails or the user declines. The folder is remembered only
 * after a successful export, so a cancelled or failed one leaves the earlier choice in place.
 */
#include "app/section_commands/section_export_commands.hpp"

#include <ctime>
#include <vector>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/project_list_view.hpp"
#include "app/project_window/project_view_commands.hpp"
#include "app/shell/remembered_folders.hpp"
#include "dialogs/dir_select_dialog.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/file_codes.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/folder.hpp"
#include "platform/strings/command_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/project_header.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/section_filter.hpp"
#include "store/system_preferences.hpp"
#include "store/user_questions.hpp"

namespace zeq::ui {

namespace {

using namespace cmd;
namespace ids = section_export_ids;

constexpr std::int32_t kEditedClass = 4;
constexpr std::int32_t kInstallerVariantTwoClass = 0;
constexpr std::int32_t kInstallerClass = 11;

// The remembered field takes the folder as the folder part of a file inside it, so a
// chosen folder keeps every character of its name (trailing blanks too) and gains one "/".
void rememberFolder(SystemPreferences::Path& field, const std::string& folder, const char* probe) {
  // Both "/out" and "/out/" with "temp.rtf" give "/out/temp.rtf".
  rememberFolderOf(field, folder + (!folder.empty() && folder.back() == '/' ? "" : "/") + probe);
}

SectionHandle currentOf(const CVantorqPView& view) {
  return view.filler ? view.filler->currentSection : SectionHandle::none();
}

}  // namespace

int removeExportedFile(const std::string& folder, const std::string& path) {
  // An empty folder would turn into the base "/", which every absolute path begins with.
  if (folder.empty()) return files::kOpenFailed;
  const std::string base = folder.back() == '/' ? folder : folder + "/";
  // The base ends in "/", so with folder "/out" the path "/out2/a.mas" is refused although it
  // starts with the same letters. A path equal to the base has no file name and is refused too.
  if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return files::kOpenFailed;
  std::vector<std::string> levels;
  // Splits what follows the base at each slash: "/out/a/b/x.mas" below "/out" gives the levels "a"
  // and "b" and the name "x.mas".
  std::size_t from = base.size();
  for (std::size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1)
    levels.push_back(path.substr(from, slash - from));
  const std::string name = path.substr(from);
  // The prefix test compares text only, so "/out/../x" passes it; refusing ".." here keeps the
  // walk below the folder. A doubled slash shows up as an empty level and is refused as well.
  for (const std::string& level : levels)
    if (level.empty() || level == "." || level == "..") return files::kOpenFailed;
  if (name.empty() || name == "." || name == "..") return files::kOpenFailed;
  files::Folder top;
  if (files::Folder::open(folder, top) != 0) return files::kOpenFailed;
  files::Folder holder;
  // The walk starts from the opened folder, and both the kind test and the removal go through the
  // holder it ends in, not through the full path again.
  if (top.openLevels(levels, false, holder) != 0) return files::kOpenFailed;
  switch (holder.entryKind(name)) {
    case files::EntryKind::None: return files::kNoSuchFile;
    case files::EntryKind::RegularFile: return holder.removeEntry(name) == 0 ? 0 : files::kWriteFailed;
    default: return files::kOpenFailed;  // a link, a folder or anything else stays
  }
}

int markSectionsForExport(ZEQPIO& store, int slot, int sectionChoice, int variant, bool externals) {
  if (slot < 1 || slot > ZEQPIO::kSlots || store.checkSlot(slot) != 0) return 0;
  store.clearSectionMarks(slot);
  const ProjectHeader* header = store.slot(slot).header.get();
  const bool installer = header && header->kind == ProjectHeader::kInstallerKind;
  SectionFilter filter;
  filter.clear();
  // The project's kind is tested before the variant: an installer project takes class 0 for
  // variant 2 and class 11 for any other. Elsewhere variant 3 selects structured sections, variant
  // 1 line-pair sections of class 4, and the rest line-pair sections of class 12.
  if (installer)
    filter.add(texttype::kStructured, variant == 2 ? kInstallerVariantTwoClass : kInstallerClass, 255, 1);
  else if (variant == 3)
    filter.add(texttype::kStructured, 0, 255, 0);
  else
    filter.add(texttype::kLinePair, variant == 1 ? kEditedClass : 12, 255, 0);
  if (externals) addPrintableExternals(filter, markbit::kExternalFile | markbit::kOptionB, descflag::kFileExports);
  // True in just the two cases whose filter above asks for structured sections.
  const bool force = installer || variant == 3;
  int marked = 0;
  // The search ends at the empty handle or at the first handle of another slot, so no other
  // project's sections are marked.
  for (SectionHandle h = store.findFirstSection(slot, true, filter); !h.isNone() && h.slot() == slot;
       h = store.findNextSection(h, true, filter))
    marked += store.markSection(h, sectionChoice, force);
  return marked;
}

void SectionExportCommands::registerOn(ProjectViewHandlerSet& set) {
  // The handlers keep a pointer to this object, so it must outlive their use by the set.
  set.set(kExportForWord, [this](CVantorqPView& v) { exportForWord(v); });
  set.set(kExportNative, [this](CVantorqPView& v) { exportNative(v); });
  set.set(kExportProjectNative, [this](CVantorqPView& v) { exportProject(v, false); });
  set.set(kExportProjectWord, [this](CVantorqPView& v) { exportProject(v, true); });
}

std::string SectionExportCommands::text(int id, const std::vector<std::string>& args) const {
  // Without a bundle an empty one does the formatting, so callers get a string back either way.
  return ws_.strings() ? ws_.strings()->format(id, args) : strings::StringBundle().format(id, args);
}

bool SectionExportCommands::pickFolder(int titleId, const char* fallbackTitle, const std::string& start,
                                       std::string& chosen) const {
  const std::string* bundled = ws_.strings() ? ws_.strings()->text(titleId) : nullptr;
  DirSelectDialog picker(folders_, bundled ? bundled->c_str() : fallbackTitle);
  // The picker opens on the start folder; callers use the result only when this returns true.
  chosen = start;
  return picker.browseForFolder(chosen) == 1;
}

void SectionExportCommands::exportForWord(CVantorqPView& view) { exportSection(view, true); }

void SectionExportCommands::exportNative(CVantorqPView& view) { exportSection(view, false); }

void SectionExportCommands::exportSection(CVantorqPView& view, bool word) {
  if (!ws_.questions()) return;
  ZEQPIO& store = ws_.store();
  const SectionHandle h = currentOf(view);
  SectionEntry* e = h.isNone() ? nullptr : store.getSectionRecord(h);
  if (!e) return;
  std::int32_t format = e->desc.type;
  // Line-pair sections are exported like plain ones. A type that is neither plain nor structured
  // goes to the external-file export, where the Word or native choice plays no part.
  if (format == texttype::kLinePair) format = texttype::kOther;
  if (format != texttype::kOther && format != texttype::kStructured) {
    exportExternalFile(h);
    return;
  }
  const bool structured = format == texttype::kStructured;
  SystemPreferences::Path& field = word ? ws_.preferences().exportFolderWord : ws_.preferences().exportFolderEditor;
  std::string folder;
  if (!pickFolder(word ? ids::kWordFolderTitle : ids::kNativeFolderTitle, word ? kWordFolderTitle : kNativeFolderTitle,
                  std::string(field.view()), folder))
    return;

  SectionExportOptions options;
  options.targetKind = word ? exportkind::kWord : exportkind::kNative;
  // Points into the store's own entry, so the entry must stay in place until the export returns.
  if (word) options.headerLayout = &e->layout;
  if (structured) {
    options.reserved = kStructuredExportOption;
    const ProjectHeader* header = store.slot(h.slot()).header.get();
    // Any language other than 0 counts as French; a slot without a header gives 0.
    options.french = header && header->language != 0 ? 1 : 0;
    options.privacySelection = ws_.preferences().DefaultFiltertoPrivatePublic;
  }
  // A native export of an unstructured section goes without options: the stored text.
  SectionExportOptions* given = word || structured ? &options : nullptr;
  std::string name;
  // A No to the replace question comes back as kAlreadyExists, so it leaves the remembered folder
  // alone just as a failure does.
  if (exportOneSection(h, given, name, folder) == 0) rememberFolder(field, folder, word ? "temp.rtf" : "temp.mas");
}

void SectionExportCommands::exportExternalFile(SectionHandle h) {
  std::string folder;
  if (!pickFolder(ids::kExternalFolderTitle, kExternalFolderTitle,
                  std::string(ws_.preferences().exportFolderExternal.view()), folder))
    return;
  std::string name;
  if (exportOneSection(h, nullptr, name, folder) != 0) return;
  // The file gets the times of the section's source; a stamp that names no real day and
  // time leaves the times the write gave it.
  const SectionEntry* e = ws_.store().getSectionRecord(h);
  std::time_t when = 0;
  // After a successful export the name holds the path of the written file, which is what gets the
  // times.
  if (e && e->desc.source.isSet() && e->desc.source.toLocalTime(when)) files::setFileTimes(name, when);
  rememberFolder(ws_.preferences().exportFolderExternal, folder, "temp.txt");
}

int SectionExportCommands::exportOneSection(SectionHandle h, SectionExportOptions* options, std::string& name,
                                            const std::string& folder) {
  // The same code as after a No, so callers treat a missing question port as a declined export.
  if (!ws_.questions()) return files::kAlreadyExists;
  UserQuestions& questions = *ws_.questions();
  ZEQPIO& store = ws_.store();
  // The first export overwrites the name with the path it met. The retry has to start from the
  // caller's wish, so an empty wish that became "/out/x.mas" is set back to empty.
  const std::string wish = name;
  std::vector<std::string> used;
  int rc = store.exportSectionToFile(h, name, folder, options, false, &used);
  if (rc == files::kAlreadyExists) {
    if (!questions.yesNo(text(ids::kReplaceExisting, {codepage::hostToUtf8(name)}), MessageIcon::Question)) return rc;
    // What is not a regular file inside the folder stays; the export then finds it again.
    removeExportedFile(folder, name);
    name = wish;
    used.clear();
    rc = store.exportSectionToFile(h, name, folder, options, false, &used);
  }
  // A second kAlreadyExists, after a removal that was refused or failed, ends here as a
  // not-written message; there is no second question.
  if (rc != 0)
    questions.message(text(ids::kNotWritten, {std::to_string(rc), codepage::hostToUtf8(folder)}),
                      MessageIcon::Information);
  else
    questions.message(text(ids::kSectionExported, {codepage::hostToUtf8(name)}), MessageIcon::Information);
  return rc;
}

void SectionExportCommands::exportProject(CVantorqPView& view, bool word) {
  if (!ws_.questions()) return;
  UserQuestions& questions = *ws_.questions();
  ZEQPIO& store = ws_.store();
  const int slot = view.slot();
  if (slot < 1 || slot > ZEQPIO::kSlots || store.checkSlot(slot) != 0) return;
  SectionExportOptions options;
  options.targetKind = word ? exportkind::kWord : exportkind::kNative;
  options.mirrorMargins = 1;
  // The dialog works on these options through the pointer, so the marking and the copy into the
  // run must come after it.
  ProjectExport dialog(&options, PrintExportHelp{ws_.helpFile(), ws_.help()});
  if (!ui_.runProjectExport(dialog)) return;

  const int marked =
      markSectionsForExport(store, slot, dialog.sectionChoice(), options.selectionMode, options.selectionFlag != 0);
  if (marked < 1) {
    questions.message(text(ids::kNothingMarked, {std::to_string(marked)}), MessageIcon::Warning);
    return;
  }

  SystemPreferences::Path& field = word ? ws_.preferences().exportFolderWord : ws_.preferences().exportFolderEditor;
  SectionExportRun run;
  run.slot = slot;
  run.options = options;
  std::string folder;
  if (pickFolder(word ? ids::kWordFolderTitle : ids::kNativeFolderTitle, word ? kWordFolderTitle : kNativeFolderTitle,
                 std::string(field.view()), folder)) {
    run.folder = folder;
    // The same run object goes into each pass and carries the overwrite choice along. A first
    // kAlreadyExists asks, Yes sets overwrite to 1 and repeats, and a further kAlreadyExists falls
    // through to the failure message, so the user is asked at most once.
    for (;;) {
      const int rc = store.exportSections(run);
      if (rc == 0) {
        rememberFolder(field, folder, word ? "temp.rtf" : "temp.mas");
        break;
      }
      // A file still in the way with overwrite on could not be replaced: asking again
      // would only run in a circle.
      if (rc == files::kAlreadyExists && !run.overwrite) {
        if (!questions.yesNo(text(ids::kReplaceExisting, {codepage::hostToUtf8(run.failedPath)}),
                             MessageIcon::Question))
          break;
        run.overwrite = 1;
        continue;
      }
      // A failure returns here, so the closing message with the counts does not follow it.
      questions.message(text(ids::kNotWritten, {std::to_string(rc), codepage::hostToUtf8(folder)}),
                        MessageIcon::Information);
      return;
    }
  }
  // With 12 sections written and none removed the text gets only "12"; with 3 removed the other
  // string gets "12" and "3".
  if (run.externalsRemoved < 1)
    questions.message(text(ids::kProjectExported, {std::to_string(run.sectionsWritten)}), MessageIcon::Information);
  else
    questions.message(text(ids::kProjectExportedAndRemoved,
                           {std::to_string(run.sectionsWritten), std::to_string(run.externalsRemoved)}),
                      MessageIcon::Information);
}

}  // namespace zeq::ui
