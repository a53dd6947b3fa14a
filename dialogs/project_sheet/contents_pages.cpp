/*
 * Moves the contents options, the section number suffix and two embedded texts between the project
 * store and editable page state, and does the same for the protection values of a project header.
 * loadProject comes first, because it sets the slot and the section handles that later steps rely
 * on. onBrowse only fills a buffer; applyToProject writes the header changes in one transaction
 * and then hands both texts to saveBuffer, which adds, retires and perhaps commits sections. The
 * protection functions change the header directly and open no transaction themselves.
 */
#include "dialogs/project_sheet/contents_pages.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "dialogs/project_sheet/sheet_strings.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/whole_file.hpp"
#include "store/master_issues.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "store/settings_store.hpp"
#include "store/transactions.hpp"
#include "store/user_questions.hpp"
#include "ui/file_prompts.hpp"

namespace zeq::ui {

namespace {

constexpr std::uint16_t kContentsKind = 32;
constexpr std::uint16_t kRetireKind = 15;
constexpr std::uint16_t kAddKind = 20;
constexpr std::int32_t kEmbeddedType = 8;
constexpr std::int32_t kEmbeddedState = 11;

// Three is a minimum width, not a limit: 7 gives "007", while 1234 stays "1234".
std::string threeDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3.3d", n);
  return buf;
}

// Names are paths as the file system gave them; older ones may be code page 437.
std::string shownName(const std::string& name) {
  return codepage::isValidUtf8(name) ? name : codepage::cp437ToUtf8(name);
}

std::string trimmedRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

// ---- List of contents ----

void ProjectPPListOfContents::loadProject(int n) {
  slot = n;
  ZEQPIO& store = *services_.store;
  const ProjectHeader& h = *store.slot(n).header;
  for (std::size_t i = 0; i < kBits.size(); ++i) checks[i] = (h.locOptions & kBits[i]) != 0;
  for (int which : {1, 2}) {
    Text& t = which == 1 ? top : bottom;
    t.name.clear();
    t.section = store.findSectionByNumber(n, which);
    // Only the name is wanted here, so the loaded text is released at once. When the load fails
    // the name stays empty but the handle is kept, so saveBuffer still knows there is an old
    // section.
    if (!t.section.isNone() && store.loadSectionText(t.section, h.language == 1 ? 1 : 0, 0, 0, 1, nullptr, 0) == 0) {
      if (const SectionTextOut* out = store.getLoadedSectionText(t.section)) t.name = out->name();
      store.releaseSectionText(t.section);
    }
    t.nameText = shownName(t.name);
  }
  // atoi gives 0 for an empty or non-numeric suffix, so such a suffix and a stored "000" both
  // count as no number.
  int number = std::atoi(std::string(h.locNumberSuffix.view()).c_str());
  // Six-digit section numbers take 111 when the project names none.
  if (number == 0 && services_.numberStyle >= 3) number = 111;
  numberText = threeDigits(number);
}

void ProjectPPListOfContents::onBrowse(int which) {
  if (!services_.prompts) return;
  std::string name = services_.settings ? startingName(services_.settings->rememberedFolderDefault(), "*.txt")
                                        : std::string("C:\\*.txt");
  if (services_.prompts->promptOpenTextFile(name) == 0) return;
  Text& t = which == 1 ? top : bottom;
  // The bytes of an earlier choice go first, so a failed read cannot leave them paired with the
  // new name.
  t.buffer.reset();
  t.name = name;
  std::string bytes;
  if (files::readWholeFile(name, bytes, which == 1 ? kTopLimit : kBottomLimit) == 0) {
    if (bytes.empty()) services_.questions->message("Warning: File is empty!", MessageIcon::Information);
    // An empty file still sets the buffer. saveBuffer tests whether a buffer exists, not its
    // length, so an empty text can replace an old one.
    t.buffer = std::move(bytes);
  }
  t.name = trimmedRight(t.name);
  t.nameText = shownName(t.name);
}

void ProjectPPListOfContents::applyToProject() {
  ZEQPIO& store = *services_.store;
  ProjectSlot& s = store.slot(slot);
  ProjectHeader& h = *s.header;
  TransactionMark mark(store, *store.services().transactions, kContentsKind, txscope::kProject);
  auto setBit = [&](std::size_t i) {
    const std::uint8_t bit = kBits[i];
    traceCall(1, nullptr);
    // Only the one bit changes: with options 0x05, clearing 0x04 leaves 0x01. The cast is needed
    // because the bit operators work on int.
    h.locOptions = static_cast<std::uint8_t>(checks[i] ? h.locOptions | bit : h.locOptions & ~bit);
    s.headerDirty = 1;
  };
  // 0x01, 0x04, 0x02, 0x08, then 0x10 through the store.
  for (std::size_t i : {0u, 2u, 1u, 3u})
    if (checks[i] != ((h.locOptions & kBits[i]) != 0)) setBit(i);
  // An answer other than 1 counts as a clear bit.
  if (checks[4] != (store.testLOCOptions(slot, kBits[4]) == 1)) setBit(4);
  // The typed text is normalised before it is stored: "12" becomes "012", and an empty field
  // becomes "000", which loadProject reads as no number.
  store.setLOCNumberSuffix(slot, threeDigits(std::atoi(numberText.c_str())));
  // Closed here because saveBuffer opens transactions of its own.
  mark.close();
  saveBuffer(top, 1);
  saveBuffer(bottom, 2);
}

void ProjectPPListOfContents::saveBuffer(Text& text, int which) {
  if (!text.buffer) return;
  ZEQPIO& store = *services_.store;
  const SectionHandle old = text.section;
  if (!old.isNone()) {
    // The old text must be readable for the comparison below. A failure ends the save with nothing
    // added and nothing retired.
    if (int rc = store.loadSectionText(old, 2, 0, 0, 1, nullptr, 0); rc != 0) {
      services_.questions->message(
          services_.text(sheet_strings::kLoadFailed,
                         {std::to_string(rc), "ProjectPPListOfContents::saveBuffer - ZEQPIO::loadSectionText"}),
          MessageIcon::Warning);
      return;
    }
    const SectionTextOut* out = store.getLoadedSectionText(old);
    // Name and bytes must both match. The same bytes chosen from another path still make a new
    // section, because the path is stored as its name.
    const bool unchanged = out && out->name() == text.name && out->text() == *text.buffer;
    store.releaseSectionText(old);
    if (unchanged) return;
  }

  SectionDescription d;
  // The same 1 and 2 that loadProject uses to find the top and bottom texts.
  d.kind = which;
  d.type = kEmbeddedType;
  d.state = kEmbeddedState;
  TransactionMark adding(store, *store.services().transactions, kAddKind);
  SectionHandle added = SectionHandle::none();
  const int rc = store.addSectionWithText(slot, d, *text.buffer, added, &text.name, nullptr);
  // Closed before the result is examined, so no message box waits inside the open transaction.
  adding.close();
  if (rc == rc::kDivisionsFull) {
    services_.questions->message(services_.text(sheet_strings::kProjectFull), MessageIcon::Warning);
    return;
  }
  if (rc != 0 && store.failedWriting(rc)) {
    const std::vector<std::string> args{"ProjectPPListOfContents::saveBuffer", codepage::hostToUtf8(text.name)};
    services_.questions->message(writeFailureMessage(write_msg::kAddSection, args,
                                                     store.writeFailureFor(rc, store.slot(slot).path), rc,
                                                     services_.strings),
                                 MessageIcon::Warning);
    return;
  }
  if (rc != 0) {
    services_.questions->message("Error: Creating new file of data!", MessageIcon::Information);
    return;
  }
  // Only now that the new text is in does the old one go.
  if (!old.isNone()) {
    // Retiring the old section is a transaction of its own, opened only after the one for the
    // addition has closed.
    store.openTransaction(kRetireKind);
    store.stampSectionEdited(old, kEmbeddedState);
    store.closeTransactionSectionProperties(old);
  }
  // From here on the page refers to the new section, so a second apply compares against it and not
  // against the retired one.
  text.section = added;
  if (store.slot(slot).autoSave) {
    // Named before the commit: a failed one may take the project out of the store.
    const std::string path = store.slot(slot).path;
    const std::string number = codepage::cp437ToUtf8(store.formatSectionNumber(added));
    // The section is already in the store at this point, so a failed commit is only reported and
    // the addition is not undone.
    if (int commit = store.commitSection(added, SectionHandle::none()); commit != 0 && store.failedWriting(commit)) {
      services_.questions->message(
          writeFailureMessage(write_msg::kAutoSaveSection, {"ProjectPPListOfContents::saveBuffer", number},
                              store.writeFailureFor(commit, path), commit, services_.strings),
          MessageIcon::Warning);
    } else if (commit != 0) {
      char message[160];
      std::snprintf(
          message, sizeof message,
          "ProjectPPListOfContents::saveBuffer - Error auto-saving the List-of-Contents imbedded file, rc=%d.", commit);
      services_.questions->message(message, MessageIcon::Warning);
    }
  }
}

// ---- Protection ----

void ProjectPPProtection::onIssueCodeChanged() {
  form.issueLabel = std::string(master_issues::label(master_issues::indexOfCode(std::atoi(form.issueCode.c_str()))));
}

void ProjectPPProtection::onVersionChanged(bool major) {
  std::string& text = major ? form.major : form.minor;
  // Only the upper limit is checked while typing. A negative number passes here and is raised to 0
  // by applyProtection.
  if (std::atoi(text.c_str()) < 256) return;
  services_.questions->message(major ? "Major revision limit is 255!" : "Minor revision limit is 255!",
                               MessageIcon::Information);
  text = "255";
}

ProtectionForm loadProtection(const ProjectSlot& s) {
  const ProjectHeader& h = *s.header;
  ProtectionForm f;
  f.readOnly = h.readOnly == 1;
  // The header counts kinds from 1, so a stored 0 becomes -1, no button chosen; applyProtection
  // adds the 1 back.
  f.kind = h.kind - 1;
  // The index comes from the file: master_issues reads any index it does not hold as
  // "unknown" and never indexes past its table.
  if (const auto index = master_issues::indexInWord(static_cast<std::uint32_t>(h.int440))) {
    char code[16];
    std::snprintf(code, sizeof code, "%4.4d", master_issues::code(*index));
    f.issueCode = code;
    f.issueLabel = std::string(master_issues::label(*index));
  }
  f.major = threeDigits(h.version);
  f.minor = threeDigits(h.subVersion);
  return f;
}

void applyProtection(const ProtectionForm& f, ProjectSlot& s) {
  ProjectHeader& h = *s.header;
  // Converts the value to the field's own type before comparing, so the header is marked dirty
  // only when the stored value would really change.
  auto store = [&s](auto& field, auto value) {
    using Field = std::remove_reference_t<decltype(field)>;
    if (field == static_cast<Field>(value)) return;
    field = static_cast<Field>(value);
    s.headerDirty = 1;
  };
  store(h.readOnly, f.readOnly ? 1 : 0);
  s.writeAllowed = h.readOnly;
  // Buttons 0 to 5 become kinds 1 to 6; a value outside that range, such as -1, is stored as 0.
  const std::int32_t kind = f.kind >= 0 && f.kind <= 5 ? f.kind + 1 : 0;
  store(h.kind, kind);
  // For other kinds the issue word keeps its old value, whatever the form holds.
  if (kind == ProjectHeader::kInstallerKind) {
    const int index = master_issues::indexOfCode(std::atoi(f.issueCode.c_str()));
    // The shift binds tighter than the or: index 3 becomes 0x300, joined with kIndexPresent.
    // loadProtection reads the word back through indexInWord.
    store(h.int440, static_cast<std::int32_t>(master_issues::kIndexPresent | static_cast<std::uint32_t>(index) << 8));
  }
  // Text that is not a number is stored as 0, and "300" as 255, even if onVersionChanged never
  // ran.
  store(h.version, std::clamp(std::atoi(f.major.c_str()), 0, 255));
  store(h.subVersion, std::clamp(std::atoi(f.minor.c_str()), 0, 255));
}

}  // namespace zeq::ui
