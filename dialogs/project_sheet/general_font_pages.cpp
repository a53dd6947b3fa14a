/*
 * Edits the project's title, language and default font as page state, and writes them to the
 * header only in applyToProject. The two defaults buttons are the exception: once confirmed, they
 * act on the settings store at once. Text is UTF-8 on the page and code page 437 in the header, so
 * it is converted before it is compared. The request to reset all sections is only noted when
 * clicked and carried out on apply.
 */
#include "dialogs/project_sheet/general_font_pages.hpp"

#include <cstdio>

#include "dialogs/project_sheet/sheet_strings.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "store/user_questions.hpp"

namespace zeq::ui {

namespace {

constexpr std::uint16_t kGeneralKind = 31;
constexpr std::uint16_t kFontKind = 33;
// Passed to the settings calls in place of a slot number.
constexpr int kBuiltInSettings = 0xFFFF;

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are folded; accented letters in code page 437 must match byte for byte.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The face as the format keeps it: code page 437, at most 31 bytes.
std::string storedFace(const std::string& utf8) {
  FixedText<31> f;
  f.assign(codepage::utf8ToCp437(utf8), 31);
  return std::string(f.view());
}

}  // namespace

bool storableFace(const std::string& face) {
  if (face.empty()) return false;
  // A character the code page lacks comes back as the NUL replacement, caught below.
  const std::string cp437 = codepage::utf8ToCp437(face, '\0');
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and fail
  // the test against 0x20.
  for (unsigned char c : cp437)
    if (c < 0x20 || c == 0x7F || c == 0xFE) return false;
  return true;
}

// ---- General ----

void ProjectPPGeneral::loadProject(int n) {
  slot = n;
  const ProjectHeader& h = *services_.store->slot(n).header;
  language = h.language;
  title = codepage::cp437ToUtf8(h.title.view());
  enabled[sheet_ids::kAllSections] = true;
}

bool ProjectPPGeneral::answersZero(int which) const {
  // Without a settings store the answer is false, so both defaults buttons stay disabled.
  return services_.settings && services_.settings->projectMatchesDefaults(which) == 0;
}

void ProjectPPGeneral::onSetActive() {
  enabled[sheet_ids::kAdoptDefaults] = answersZero(slot);
  enabled[sheet_ids::kBuiltInDefaults] = answersZero(kBuiltInSettings);
}

void ProjectPPGeneral::onAllSections() {
  if (!services_.questions->okCancel(services_.text(sheet_strings::kAllSectionsQuestion), MessageIcon::Question))
    return;
  // Nothing is changed yet; applyToProject does the work when it sees this request.
  allSectionsRequest = 1;
  enabled[sheet_ids::kAllSections] = false;
}

void ProjectPPGeneral::onAdoptDefaults() {
  if (!services_.settings) return;
  if (!services_.questions->okCancel(services_.text(sheet_strings::kAdoptQuestion), MessageIcon::Question)) return;
  services_.settings->writeProjectDefaults(slot);
  services_.settings->adoptProjectSettingsAsDefaults(slot);
  enabled[sheet_ids::kAdoptDefaults] = false;
  // Changing the defaults can make the other choice useful again, so its button may be enabled
  // here but is not disabled.
  if (answersZero(kBuiltInSettings)) enabled[sheet_ids::kBuiltInDefaults] = true;
}

void ProjectPPGeneral::onBuiltInDefaults() {
  if (!services_.settings) return;
  if (!services_.questions->okCancel(services_.text(sheet_strings::kBuiltInQuestion), MessageIcon::Question)) return;
  services_.settings->writeProjectDefaults(kBuiltInSettings);
  enabled[sheet_ids::kBuiltInDefaults] = false;
  if (answersZero(slot)) enabled[sheet_ids::kAdoptDefaults] = true;
}

void ProjectPPGeneral::applyToProject() {
  ZEQPIO& store = *services_.store;
  ProjectSlot& s = store.slot(slot);
  ProjectHeader& h = *s.header;
  const std::string newTitle = codepage::utf8ToCp437(title);
  // Languages are compared only as zero or not zero, so 1 on the page and 2 in the header are no
  // difference.
  const bool languageDiffers = (language == 0) != (h.language == 0);
  // One transaction covers both edits, so it is opened if either is needed.
  if (languageDiffers || newTitle != h.title.view()) store.openTransaction(kGeneralKind, txscope::kProject);
  if (languageDiffers) {
    traceCall(1, nullptr);
    h.language = language == 0 ? 0 : 1;
    s.headerDirty = 1;
  }
  if (newTitle != h.title.view()) {
    traceCall(1, nullptr);
    h.setTitle(newTitle);
    s.headerDirty = 1;
  }
  closeTransactionKind(store, kGeneralKind);

  if (!allSectionsRequest) return;
  store.openTransaction(kGeneralKind, txscope::kSection);
  SectionFilter filter;
  filter.clear();
  // The loop passes the same 0, 12 and 255 to nextMatchingSection, so the walk continues with the
  // criteria it began with.
  filter.add(0, 12, 255, 0);
  for (SectionHandle sh = store.findFirstSection(slot, true, filter); !sh.isNone();
       sh = store.nextMatchingSection(sh, true, 0, 12, 255)) {
    SectionEntry* e = store.getSectionRecord(sh);
    if (!(e->format.flags & charflag::kSet) || store.testSectionFlags(sh, 0x7C)) {
      traceCall(2, "setFlagVal");
      // Keeps the justification and text switch bits, clears the other format flags and makes sure
      // kSet is on.
      e->format.flags = static_cast<std::uint8_t>(
          (e->format.flags & (charflag::kSet | charflag::kJustify | charflag::kTextSwitch)) | charflag::kSet);
      store.markSectionChanged(sh);
    }
    // Runs for every section visited, including those whose format flags needed no change.
    store.setSectionOptionBits(sh, 0x04, false);
  }
  if (TransactionRecord* t = store.services().transactions) t->finish(kGeneralKind);
}

// ---- Font ----

void ProjectPPFont::loadProject(int n) {
  slot = n;
  const CharFormat& f = services_.store->slot(n).header->defaultFormat;
  face = codepage::cp437ToUtf8(f.face.view());
  size = f.size;
}

void ProjectPPFont::onSetActive() {
  faceText = face;
  char buf[16];
  // Padded to three places, so size 9 is shown with two leading spaces.
  std::snprintf(buf, sizeof buf, "%3d", size);
  sizeText = buf;
}

void ProjectPPFont::onChooseFont() {
  if (!services_.fonts) return;
  const auto choice = services_.fonts->chooseFont(kInitialFace, kInitialPoints);
  if (!choice) return;
  // Face and size are both checked before either is assigned, so a refused choice leaves the
  // earlier font whole.
  if (!storableFace(choice->face)) {
    services_.questions->message(services_.text(sheet_strings::kFaceRefused, {choice->face}), MessageIcon::Warning);
    return;
  }
  // applyToProject stores the size in a single byte, and 0 is not accepted as a size.
  if (choice->points < 1 || choice->points > 255) {
    services_.questions->message(services_.text(sheet_strings::kSizeRefused, {std::to_string(choice->points)}),
                                 MessageIcon::Warning);
    return;
  }
  face = choice->face;
  size = choice->points;
  onSetActive();
}

int ProjectPPFont::applyToProject() {
  ZEQPIO& store = *services_.store;
  ProjectSlot& s = store.slot(slot);
  CharFormat& f = s.header->defaultFormat;
  // Cut to the stored form first; otherwise a face longer than 31 bytes would differ from its own
  // stored copy on each apply.
  const std::string newFace = storedFace(face);
  int result = 0;
  if (newFace != f.face.view()) {
    store.openTransaction(kFontKind, txscope::kProjectAndSection);
    // Also set for a change of case alone: "arial" over "Arial" returns 1 while the header keeps
    // "Arial".
    result = 1;
    // A change of letter case alone counts as a change but stores nothing.
    if (!equalIgnoringCase(newFace, f.face.view())) {
      traceCall(3, "pushSectionSettings");
      f.face.assign(newFace, 31);
      store.applyDefaultFormat(slot, 16);
      s.headerDirty = 1;
    }
  }
  if (size != f.size) {
    store.openTransaction(kFontKind, txscope::kProjectAndSection);
    traceCall(3, "pushSectionSettings");
    f.size = static_cast<std::uint8_t>(size);
    store.applyDefaultFormat(slot, 32);
    s.headerDirty = 1;
    result = 1;
  }
  // The result is 1 exactly when a branch above opened the transaction, so there is one to close.
  if (result == 1) closeTransactionKind(store, kFontKind);
  return result;
}

}  // namespace zeq::ui
