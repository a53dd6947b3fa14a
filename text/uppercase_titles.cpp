#include "text/uppercase_titles.hpp"

#include <string>

#include "store/project_store.hpp"
#include "store/result_codes.hpp"
#include "text/section_rewrite.hpp"

namespace zeq {

namespace {
constexpr int kTitleItem = 2;
constexpr const char* kAutoSaveFailed = "PRJFuncs: Error auto-saving UpperCase'd Section Titles, ";
}  // namespace

int uppercaseSectionTitles(ZEQPIO& store, SectionHandle h, int scope) {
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

  rewrite::BuiltList built = rewrite::buildList(*text, french);
  rewrite::WrittenSection written;
  if (built.list() != nullptr) written = rewrite::writeBack(*built.list(), *text, french, specs);
  if (!written.built) {
    store.releaseSectionText(h);
    return rc::kShortRead;
  }
  std::string newText;
  if (int rc = rewrite::joinWritten(written.lines, newText); rc != 0) {
    store.releaseSectionText(h);
    return rc;
  }
  built.builder.reset();  // the list points into the loaded text, which the check-in frees

  const rewrite::CheckInResult checkedIn = rewrite::checkInRewritten(
      store, h, std::move(newText), french, kUppercaseTitlesTransaction, kAutoSaveFailed, false);
  store.services().workspace->refreshViewers(h.slot(), 1, 0);
  return checkedIn.code;
}

int uppercaseSectionTitles(SectionHandle h, int scope) { return uppercaseSectionTitles(projectStore(), h, scope); }

}  // namespace zeq
