/*
 * Lets the user pick another project to link, checks the choice and turns the dialog's fields into
 * a LinkRecord. Browse and OK both go through peek, which opens the file read-only in a store
 * slot, takes its title and master issue, and closes the slot again. The title goes to the field
 * while browsing; the issue waits in issueLabel until OK copies it to the record. OK settles the
 * project file first and the link path second, because a relative path is checked against that
 * file.
 */
#include "dialogs/add_link_to_project.hpp"

#include <filesystem>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file_ops.hpp"
#include "store/master_issues.hpp"
#include "store/project_store.hpp"
#include "store/user_questions.hpp"
#include "ui/file_prompts.hpp"
#include "ui/linked_projects.hpp"

namespace zeq::ui {

namespace {

constexpr int kReadOnly = 1;
constexpr std::size_t kDateLength = 15;

std::string shown(const std::string& path) { return codepage::hostToUtf8(path); }

// The path as it stands when it is absolute, else from the current folder, as the check
// of its existence found it.
std::string absolutePath(const std::string& path) {
  // A leading slash settles it without asking the file system, so the text is kept exactly as
  // chosen.
  if (!path.empty() && path[0] == '/') return path;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

}  // namespace

AddLinkToProject::AddLinkToProject(LinkRecord* record, const SectionDialogServices& services,
                                   std::string linkingProject)
    : record_(record), services_(services), linkingProject_(std::move(linkingProject)) {}

void AddLinkToProject::onInitDialog() {
  form = LinkForm{};
  if (record_) {
    // The record counts from 1 and the form from 0: type 2 shows button 1, and a value other than
    // 1 or 2 shows no button.
    form.linkTypeChoice = record_->linkType == 1 || record_->linkType == 2 ? record_->linkType - 1 : -1;
    form.title = codepage::cp1252ToUtf8(record_->linkTitle);
    form.linkFlag = record_->linkFlag != 0;
    form.projectFile = record_->projectPath;
    form.pathKindChoice = record_->pathKind == 1 || record_->pathKind == 2 ? record_->pathKind - 1 : -1;
    form.linkPath = record_->linkPath;
  }
  linkPathEnabled = 0;
}

AddLinkToProject::Peek AddLinkToProject::peek(const std::string& path, std::string* title) {
  if (!services_.store) return Peek::invalid;
  ZEQPIO& store = *services_.store;
  int slot = 0;
  const int opened = store.openProjectFile(path, kReadOnly, slot);
  if (opened != 0 && opened != rc::kOpenedReadOnly) {
    // A failed open can still leave a slot taken, so it is given back here before the reason is
    // returned.
    if (slot != 0 && store.checkSlot(slot) == 0) store.closeProject(slot);
    return opened == rc::kNoFreeSlot ? Peek::noFreeSlot : Peek::invalid;
  }
  const int loaded = store.loadProjectTables(slot);
  // A load that failed has freed the slot already; only a slot still held is closed.
  const bool read = loaded == 0 && store.checkSlot(slot) == 0;
  // The header belongs to the slot, so title and issue must be copied out before the slot is
  // closed below.
  if (read) {
    const ProjectHeader& header = *store.slot(slot).header;
    if (title) *title = codepage::cp437ToUtf8(header.title.view());
    if (const std::optional<int> issue = master_issues::indexInWord(static_cast<std::uint32_t>(header.int440)))
      issueLabel = std::string(master_issues::label(*issue));
  }
  if (store.checkSlot(slot) == 0) store.closeProject(slot);
  return read ? Peek::read : Peek::invalid;
}

void AddLinkToProject::onBrowse() {
  if (!services_.prompts) return;
  // The same string carries the file pattern into the prompt and the chosen path out of it.
  std::string name = "C:\\*.spp";
  if (services_.prompts->promptOpenProjectFile(name) == 0) return;
  if (!acceptChosenFile(name, *services_.questions)) return;
  form.projectFile = name;
  // The placeholder is set first, so a file that cannot be read as a project still leaves a title
  // in the field.
  form.title = kPlaceholderTitle;
  std::string title;
  if (peek(name, &title) == Peek::read) form.title = title;
}

bool AddLinkToProject::onOk() {
  UserQuestions& ask = *services_.questions;
  // Cleared before the checks, so a missing file that the user accepts leaves no date text behind.
  if (record_) record_->dateText.clear();
  const std::string path = form.projectFile;
  if (path.empty()) {
    ask.message("Project file is empty, please provide a project filename as a minimum.", MessageIcon::Information);
    return false;
  }
  if (files::fileExistsWithSize(path) != 0) {
    switch (peek(path, nullptr)) {
      case Peek::read: break;
      case Peek::noFreeSlot:
        ask.message("Project file '" + shown(path) +
                        "' cannot be looked into now: eight projects are open. Close one and retry, rc=-19.",
                    MessageIcon::Warning);
        return false;
      case Peek::invalid:
        ask.message("Project file '" + shown(path) + "' is invalid, please retry.", MessageIcon::Warning);
        return false;
    }
    if (record_) record_->dateText = issueLabel.substr(0, std::min(issueLabel.size(), kDateLength));
  } else if (!ask.yesNo("Warning: Project file '" + shown(path) + "' does not exist, do you wish to continue?",
                        MessageIcon::Question)) {
    return false;
  }
  if (record_) record_->projectPath = path;

  const bool relative = form.pathKindChoice == 1;
  if (relative) {
    const CheckMessages show{services_.notices, services_.questions};
    std::string text = form.linkPath;
    // The check receives the text by reference and may change it; the field takes the result back
    // even when OK is then refused.
    const bool usable = validateRelativePath(text, path, &show, true);
    form.linkPath = text;
    if (!usable) return false;
  }
  if (!record_) return true;

  LinkRecord& r = *record_;
  // The reverse of onInitDialog: button 0 gives 1, button 1 gives 2, and no button gives 0.
  r.linkType = form.linkTypeChoice == 0 ? 1 : form.linkTypeChoice == 1 ? 2 : 0;
  r.linkTitle = entryTitleFromUtf8(form.title);
  r.linkFlag = form.linkFlag ? 1 : 0;
  if (form.pathKindChoice == 0) {
    // The project file itself, absolute, so that it reads back as it was chosen.
    r.pathKind = 1;
    r.linkPath = absolutePath(path);
  } else if (relative) {
    // Found where the opening of the project will look: from the linking project's folder.
    r.pathKind = 2;
    r.linkPath = form.linkPath;
    if (!linkedProjectPath(form.linkPath, linkingProject_)) {
      ask.message("Warning: Project file '" + shown(form.linkPath) + "' does not exist.", MessageIcon::Information);
      // An unresolved relative path is kept in the record with link type 0, and the dialog still
      // closes.
      r.linkType = 0;
    }
  } else {
    r.pathKind = 0;
    r.linkPath.clear();
    r.linkType = 0;
  }
  return true;
}

void AddLinkToProject::onHelp() const {
  showContextHelp(nullptr, services_.helpFile, kHelpShowTopic, link_ids::kHelpTopic, services_.help);
}

}  // namespace zeq::ui
