/*
 * Turns the selected tree item into an HTML page file and hands its path to the page pane. A
 * selection index leads to a filler node, whose row key gives a section handle; the render then
 * loads up to three texts, parses each into an element list, aligns the lists and writes the
 * resulting lines out. The view owns the page file last shown and deletes it when a later page
 * replaces it or the view goes. The pane and the filler must both be set before a selection can
 * show a page.
 */
#include "app/reports/section_viewer.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/project_window/project_list_filler.hpp"
#include "app/project_window/row_key.hpp"
#include "app/workspace.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/lines.hpp"
#include "platform/files/temp_folder.hpp"
#include "platform/files/whole_file.hpp"
#include "store/folder_layout.hpp"
#include "store/format_line.hpp"
#include "store/project_store.hpp"
#include "store/system_preferences.hpp"
#include "text/html_writer.hpp"
#include "text/section_rewrite.hpp"
#include "text/structure_list.hpp"

namespace zeq::ui {

namespace {

constexpr std::int32_t kFilteredClass = state::kStructuredCopy;
// A dated version item's text begins "YYYY/MM/DD": its fifth character is the slash.
constexpr std::size_t kVersionSlashAt = 4;

// One text loaded for the render, given back when the render ends.
class LoadedText {
 public:
  LoadedText(ZEQPIO& store, SectionHandle h, int languageSelector) : store_(store), h_(h) {
    code_ = store.loadSectionText(h, languageSelector, 1, 0, 1, nullptr, 0);
    if (code_ == 0) {
      const SectionTextOut* out = store.getLoadedSectionText(h);
      // A text that loaded but is not in memory leaves text_ null, so code() is 0 while hasText()
      // is false; callers have to test both before text().
      if (out && out->inMemory()) text_ = &out->text();
    }
  }
  // Only a successful load is given back, so each release matches one load. Copying is deleted
  // because a copy would release the same load again.
  ~LoadedText() {
    if (code_ == 0) store_.releaseSectionText(h_);
  }
  LoadedText(const LoadedText&) = delete;
  LoadedText& operator=(const LoadedText&) = delete;

  int code() const { return code_; }
  bool hasText() const { return text_ && !text_->empty(); }
  const std::string& text() const { return *text_; }

 private:
  ZEQPIO& store_;
  SectionHandle h_;
  int code_ = 0;
  // Points into the store's own text, not a copy, so it must not be used after the release in the
  // destructor.
  const std::string* text_ = nullptr;
};

// A section's structure list: its column format from the paragraph indents of its
// character format.
std::unique_ptr<DocExportMeta> parse(ZEQPIO& store, SectionHandle h, const std::string& text, bool french) {
  CharFormat format;
  store.effectiveSectionFormat(format, h.slot(), h);
  FormatLine line;
  line.fromCharFormat(format);
  auto parser = std::make_unique<DocExportMeta>(rewrite::columnFormatOf(line.toText()));
  parser->french = french;
  parser->setRange(text.data(), static_cast<int>(text.size()));
  parser->collectElements(startsWithFormatLine(text) ? 1 : 0);
  // The range points into the caller's text; clearing it leaves the returned parser without a
  // pointer to that buffer.
  parser->setRange(nullptr, 0);
  return parser;
}

bool languageSaysFrench(const SectionEntry& e) { return e.isFrench(); }

}  // namespace

int renderSectionPage(Workspace& ws, SectionHandle h, std::string& pagePath, bool sectionItem, bool compare) {
  ZEQPIO& store = ws.store();
  const SystemPreferences& prefs = ws.preferences();
  if (!store.isLoadedSectionHandle(h)) return rc::kBadSlot;
  const SectionEntry& entry = *store.getSectionRecord(h);
  if (entry.desc.mustHave != 0) return kOverlaidSection;
  const int viewLanguage = prefs.DefaultViewLanguage == 1 ? 1 : 0;

  // The loaded texts are declared before the parsed lists, so they are destroyed after them and
  // stay loaded for the whole render.
  LoadedText section(store, h, viewLanguage);
  if (section.code() != 0) return section.code();
  if (!section.hasText()) return kNoPage;

  // The counterpart: the end of the chain for a section, the version it was made from for
  // a dated version.
  std::optional<LoadedText> counterpart;
  SectionHandle counterpartHandle = SectionHandle::none();
  if (compare) {
    std::uint16_t linked = 0;
    // A nonzero return means a link was followed. A dated version then uses that linked position
    // directly, while a section item resolves its chain to the end.
    if (store.followSectionLink(h, prefs.ViewSaveOverSections == 0, &linked, false) != 0) {
      const std::uint16_t position = sectionItem ? store.resolveLinkTarget(h) : linked;
      const SectionHandle c = SectionHandle::atPosition(h.slot(), position);
      // A chain that ends at the section itself gives no counterpart, since the page would be
      // compared with its own text.
      if (c != h && store.isLoadedSectionHandle(c)) {
        counterpart.emplace(store, c, viewLanguage);
        // A counterpart that fails to load or is empty does not fail the render; the page is just
        // made without comparison. Either way counterpart holds a value exactly when
        // counterpartHandle is set, which the parsing below relies on.
        if (counterpart->code() == 0 && counterpart->hasText())
          counterpartHandle = c;
        else
          counterpart.reset();
      }
    }
  }

  // The alternate: a filtered counterpart's own source in the other language.
  std::optional<LoadedText> alternate;
  SectionHandle alternateHandle = SectionHandle::none();
  bool counterpartFrench = false;
  if (!counterpartHandle.isNone()) {
    const SectionEntry& c = *store.getSectionRecord(counterpartHandle);
    counterpartFrench = languageSaysFrench(c);
    if (prefs.ViewSectionsForTranslation != 0 && sectionItem && c.desc.type != texttype::kStructured &&
        c.desc.state == kFilteredClass) {
      std::uint16_t source = 0;
      if (store.followSectionLink(counterpartHandle, true, &source, false) != 0) {
        const SectionHandle a = SectionHandle::atPosition(h.slot(), source);
        if (a != counterpartHandle && store.isLoadedSectionHandle(a)) {
          // Asks for the opposite language: selector 0 for a French counterpart, 1 for any other.
          alternate.emplace(store, a, counterpartFrench ? 0 : 1);
          if (alternate->code() == 0 && alternate->hasText())
            alternateHandle = a;
          else
            alternate.reset();
        }
      }
    }
  }

  // For a structured section the view language decides; any other section goes by its own language
  // flag.
  const auto frenchOf = [&](const SectionEntry& e) {
    return e.desc.type == texttype::kStructured ? viewLanguage == 1 : languageSaysFrench(e);
  };
  const bool french = frenchOf(entry);
  std::unique_ptr<DocExportMeta> viewed = parse(store, h, section.text(), french);
  std::unique_ptr<DocExportMeta> base;
  std::unique_ptr<DocExportMeta> other;
  if (counterpart)
    base = parse(store, counterpartHandle, counterpart->text(), frenchOf(*store.getSectionRecord(counterpartHandle)));
  if (alternate) other = parse(store, alternateHandle, alternate->text(), !counterpartFrench);
  if (!viewed->elements) return kNoPage;

  // The order matters: base is linked to the alternate list before the alignment, and states are
  // copied and texts taken only after it.
  if (base && base->elements && other && other->elements) base->linkAlternateList(*other->elements);
  if (base && base->elements) {
    viewed->alignMetaLists(*base);
    if (other && other->elements) {
      base->copyStatesToAlternate();
      viewed->takeAlternateTexts(base->elements);
    }
  }
  const bool useAlternate = other && other->elements;
  const std::vector<std::string> lines =
      htmlPageOf(*viewed->elements, viewed->elements->formatIndex, french, useAlternate);
  if (lines.empty()) return kNoPage;
  const std::string bytes = files::joinWithCrLf(lines);

  // Made in one step with its suffix, exclusively, in the private folder.
  std::string path;
  std::unique_ptr<files::File> file;
  if (const int rc = files::createPrivateTempFile(kPageFilePrefix, ".htm", path, file); rc != 0) return rc;
  int rc = file->write(0, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // The file is closed even when the write failed, but the close code counts only if the write
  // succeeded, so the first error is the one returned.
  if (const int closed = file->close(); rc == 0) rc = closed;
  if (rc != 0) {
    files::removePrivateTempFile(path);
    return rc;
  }
  // Set only on success, so a failed render leaves the caller's path as it was.
  pagePath = path;
  return 0;
}

// ---- ZEQTreeView ----

ZEQTreeView::ZEQTreeView(Workspace& workspace, PagePanePort* pane) : workspace_(workspace), pane_(pane) {}

ZEQTreeView::~ZEQTreeView() {
  if (!pagePath_.empty()) files::removePrivateTempFile(pagePath_);
}

void ZEQTreeView::onSelectionChanged(int data) {
  // The toolkit reports the filler's own selections too.
  if (filler_ && filler_->treeSyncInProgress) return;
  selected_ = data;
  showSelectedSection();
}

void ZEQTreeView::showSelectedSection() {
  if (!pane_) return;
  ++renders_;
  // The index may be -1 for the root, or stale once the filler's items have changed: with 5 nodes,
  // 5 is already out of range.
  if (selected_ < 0 || !filler_ || static_cast<std::size_t>(selected_) >= filler_->treeNodes().size()) {
    pane_->showStartPage();
    return;
  }
  const PFileViewers::TreeNode& node = filler_->treeNodes()[static_cast<std::size_t>(selected_)];
  // "2024/03/15" has its slash at index 4 and counts as a dated version; a text of four characters
  // or fewer is never indexed there.
  const bool version = node.item.text.size() > kVersionSlashAt && node.item.text[kVersionSlashAt] == '/';
  const SectionHandle h = RowKey::unpack(node.key).handleIn(filler_->slot);
  ZEQPIO& store = workspace_.store();
  if (!store.isLoadedSectionHandle(h)) {
    pane_->showStartPage();
    return;
  }
  // Done before the external file test, so such a section is still selected in the list although
  // the pane shows the start page.
  if (workspace_.preferences().TrackTreeToList != 0) filler_->selectListItem(h);
  if (store.getSectionRecord(h)->desc.type == texttype::kExternalFile) {
    pane_->showStartPage();
    return;
  }
  std::string page;
  if (renderSectionPage(workspace_, h, page, !version, pane_->compareChecked()) != 0) {
    pane_->showStartPage();
    return;
  }
  // The earlier file goes only once the new page exists. After a failed render pagePath_ still
  // names the earlier file, which the next successful render or the destructor removes.
  if (!pagePath_.empty()) files::removePrivateTempFile(pagePath_);
  pagePath_ = page;
  pane_->showPage(pagePath_);
}

// ---- The forms ----

bool CHTMLFormView::initialCompare(const SystemPreferences& preferences) { return preferences.viewerCheckState != 0; }

// Clamped at zero for tiny forms: a height of 600 gives 582, a height of 10 gives 0 rather than
// -8.
CHTMLFormView::Size CHTMLFormView::browserSize(int formWidth, int formHeight) {
  return {std::max(formWidth, 0), std::max(formHeight - kBrowserBottomMargin, 0)};
}

// A missing trailing slash is added to the folder; an empty folder gets none, which keeps the
// result relative instead of pointing at the root.
std::string startPagePath(const SystemPreferences& preferences) {
  std::string folder(preferences.programFolder.view());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (preferences.interfaceLanguage == 1) {
    const std::string french = folder + std::string(folder_layout::kFrenchSplashPage);
    if (files::fileExistsWithSize(french) == 1) return french;
  }
  return folder + std::string(folder_layout::kSplashPage);
}

// Cleared first so that the previous page's text is not left in the string when the read fails.
bool readPageText(const std::string& path, std::string& utf8) {
  utf8.clear();
  return files::readWholeFile(path, utf8, files::kSectionTextInput) == 0;
}

}  // namespace zeq::ui
