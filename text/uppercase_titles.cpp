#include "text/uppercase_titles.hpp"

#include <string>

#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "text/section_rewrite.hpp"

namespace zeq {

namespace {
constexpr int kTitleItem = 2;
constexpr const char* kAutoSaveFailed = "PRJFuncs: Error auto-saving UpperCase'd Section Titles, ";

// The section written back with `specs` and joined: empty when it gives no text.
struct Rewritten {
  int code = 0;
  std::string text;
};
Rewritten rewriteWith(std::string_view text, bool french, const EditRewriteSpecs& specs) {
  Rewritten out;
  rewrite::BuiltList built = rewrite::buildList(text, french);
  rewrite::WrittenSection written;
  if (built.list() != nullptr) written = rewrite::writeBack(*built.list(), text, french, specs);
  if (!written.built) {
    out.code = rc::kShortRead;
    return out;
  }
  out.code = rewrite::joinWritten(written.lines, out.text);
  return out;
}

}  // namespace

int uppercaseSectionTitles(ZEQPIO& store, SectionHandle h, int scope, bool* changed) {
  if (changed) *changed = false;
  if (int rc = store.loadSectionText(h, 0, 1, 0, 0, nullptr, 0); rc != 0) return rc;
  const std::string* text = rewrite::loadedText(store, h);
  if (text == nullptr) {
    store.releaseSectionText(h);
    return rc::kShortRead;
  }

  EditRewriteSpecs specs;
  if (scope == uppercase_scope::kHeaderAndBody || scope == uppercase_scope::kHeaderTitle) {
    HDRUtils header;
    // A header that cannot be read gets no span; the body titles are still done.
    if (rewrite::readSectionHeader(store, h, *text, header)) {
      specs.headerSpec = rewrite::headerItemSpan(store, h, header, kTitleItem);
      specs.headerSpec.flag = 1;
    }
  }
  specs.titleSpec.flag = scope == uppercase_scope::kHeaderAndBody || scope == uppercase_scope::kBodyTitles ? 1 : 0;
  const bool french = rewrite::isFrenchSection(store, h);

  Rewritten upper = rewriteWith(*text, french, specs);
  if (upper.code != 0) {
    store.releaseSectionText(h);
    return upper.code;
  }
  // Nothing to put into capitals: the text as stored, or as the writer gives it back
  // without capitals (a text it lays out anew on every pass). A new version would hold
  // nothing new.
  const bool same = upper.text == *text || upper.text == rewriteWith(*text, french, EditRewriteSpecs{}).text;
  if (same) {
    store.releaseSectionText(h);
    return 0;
  }
  std::string newText = std::move(upper.text);

  const rewrite::CheckInResult checkedIn = rewrite::checkInRewritten(
      store, h, std::move(newText), french, kUppercaseTitlesTransaction, kAutoSaveFailed, false);
  store.services().workspace->refreshViewers(h.slot(), 1, 0);
  if (changed) *changed = checkedIn.code == 0;
  // A new version whose auto-save failed is in memory only: a run over many sections
  // stops there.
  return checkedIn.code != 0 ? checkedIn.code : checkedIn.commitCode;
}

int uppercaseSectionTitles(SectionHandle h, int scope) { return uppercaseSectionTitles(projectStore(), h, scope); }

int uppercaseTitlesOfSections(ZEQPIO& store, const std::vector<SectionHandle>& sections, int scope,
                              const std::function<void(SectionHandle, int, bool)>& each) {
  for (SectionHandle h : sections) {
    bool changed = false;
    const int rc = uppercaseSectionTitles(store, h, scope, &changed);
    if (each) each(h, rc, changed);
    // Going on after a failed write would check the next sections in on a file that
    // takes nothing more (or into a project that has left the store).
    if (rc != 0 && runOverSectionsStops(store, h.slot(), rc)) return rc;
  }
  return 0;
}

}  // namespace zeq
