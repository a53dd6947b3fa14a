/*
 * Moves an ExternalSectionProperties record into an editable form, works out which controls are
 * usable for the current choices, and writes the form back on OK. Opening fills the form and the
 * mode_, batch_ and markState_ members; clicks then update those members and refresh the enabling.
 * The checks in onOk come before its first write to the record, so a refused OK leaves the record
 * as it was. An outside file that does not exist is no refusal: the user is told, and the mode or
 * the batch flag falls back.
 */
#include "dialogs/add_external_section.hpp"

#include <cstdio>

#include "platform/codepage/codepage.hpp"
#include "platform/files/file_ops.hpp"
#include "store/user_questions.hpp"
#include "ui/file_prompts.hpp"

namespace zeq::ui {

namespace ids = external_ids;

namespace {

// Both lengths count bytes of the code page 437 text, since the cut is made after the conversion
// from UTF-8.
constexpr std::size_t kNumberLength = 6;
constexpr std::size_t kDateLength = 15;
constexpr int kHighestPageCount = 254;

// The groups' choices and the record's words.
int choiceOf(int value, int first, int count) { return value >= first && value < first + count ? value - first : -1; }

}  // namespace

// Modes 1 to 3 each set the same groups of controls, so switching between them leaves no control
// in its earlier state. For any other mode the map holds only the second path, disabled.
std::map<int, bool> addExternalEnabling(int mode, bool batch, bool optionB, int markOptionState) {
  std::map<int, bool> e;
  const auto set = [&e](std::initializer_list<int> controls, bool on) {
    for (int id : controls) e[id] = on;
  };
  const std::initializer_list<int> single = {ids::kNumber,         ids::kDate,         ids::kPages,
                                             ids::kTitle,          ids::kLanguageNone, ids::kLanguageEnglish,
                                             ids::kLanguageFrench, ids::kNumberLabel,  ids::kTitleLabel};
  const std::initializer_list<int> file = {ids::kBrowseFile, ids::kFile};
  const std::initializer_list<int> fileOptions = {ids::kFileOption1, ids::kFileOption2, ids::kFileOption3};
  const std::initializer_list<int> markOptions = {ids::kMarkOption1, ids::kMarkOption2};
  const std::initializer_list<int> batchFile = {ids::kBrowseBatch, ids::kBatchFile};
  switch (mode) {
    case 1:
      set({ids::kBatch}, true);
      set(single, !batch);
      set({ids::kOptionB}, !batch);
      set({ids::kOptionA}, !batch && !optionB);
      set(file, false);
      set(fileOptions, false);
      set(markOptions, false);
      set(batchFile, batch);
      break;
    case 2:
      set({ids::kBatch}, false);
      set(single, true);
      set({ids::kOptionB}, true);
      set(file, true);
      set({ids::kOptionA}, !optionB);
      set(fileOptions, !optionB);
      set(markOptions, true);
      set(batchFile, false);
      break;
    case 3:
      set({ids::kBatch}, false);
      set(single, false);
      set({ids::kOptionA, ids::kOptionB}, false);
      set(file, true);
      set(fileOptions, true);
      set(markOptions, true);
      set(batchFile, false);
      break;
    default: break;
  }
  // Narrower than the mark options themselves, which mode 3 and option B leave enabled: the second
  // path also needs mode 2 with option B off.
  e[ids::kSecondPath] = markOptionState == 1 && mode == 2 && !optionB;
  return e;
}

// The number and date are held in code page 437 but the title in 1252, so each needs its own
// conversion. Modes other than 1 and 2 share the third choice.
ExternalSectionForm externalSectionForm(const ExternalSectionProperties& r) {
  ExternalSectionForm f;
  f.modeChoice = r.mode == 1 ? 0 : r.mode == 2 ? 1 : 2;
  f.batch = r.batch != 0;
  f.number = codepage::cp437ToUtf8(r.numberText);
  f.title = codepage::cp1252ToUtf8(r.titleText);
  f.date = codepage::cp437ToUtf8(r.dateText);
  char pages[8];
  std::snprintf(pages, sizeof pages, "%3d", r.pageCount);
  f.pages = pages;
  // A record opens on its own language.
  f.languageChoice = r.language == 0 ? 0 : r.language == 'E' ? 1 : 2;
  f.optionA = r.optionA != 0;
  f.optionB = r.optionB != 0;
  f.filePath = r.filePath;
  // Stored options count from 1 and choices from 0, so 3 becomes 2; a value outside the range
  // becomes -1, no choice.
  f.fileChoice = choiceOf(r.fileOption, 1, 3);
  f.markChoice = choiceOf(r.markOption, 1, 2);
  f.secondPath = r.secondPath;
  f.batchFilePath = r.batchFilePath;
  // Box 0 is bit 0x08, box 1 is 0x10, and so on upwards.
  for (int i = 0; i < ids::kMarkBoxes; ++i) f.markBoxes[i] = (r.markBits & (0x08 << i)) != 0;
  return f;
}

// Mode, batch flag and paths are left to onOk, which settles them by the mode chosen and the files
// found.
void writeFormFields(const ExternalSectionForm& f, ExternalSectionProperties& r) {
  const std::string number = codepage::utf8ToCp437(trimBlanks(f.number));
  r.numberText = number.substr(0, std::min(number.size(), kNumberLength));
  const std::string date = codepage::utf8ToCp437(f.date);
  r.dateText = date.substr(0, std::min(date.size(), kDateLength));
  const int pages = decimalValue(f.pages).value_or(0);
  // Counts above 254 are stored as 255, so "300" does not wrap to 44 in the byte. Text that gives
  // no number counts as 0.
  r.pageCount = static_cast<std::uint8_t>(pages <= kHighestPageCount ? pages : 255);
  r.titleText = entryTitleFromUtf8(f.title);
  r.language = f.languageChoice == 1 ? 'E' : f.languageChoice == 2 ? 'F' : 0;
  r.optionA = f.optionA ? 1 : 0;
  r.optionB = f.optionB ? 1 : 0;
  r.fileOption = f.fileChoice >= 0 && f.fileChoice < 3 ? f.fileChoice + 1 : 0;
  r.markOption = f.markChoice == 0 ? 1 : f.markChoice == 1 ? 2 : 0;
}

// Runs only when option B is switched on; switching it off again does not bring back option A or
// the earlier file choice.
void optionBChecked(ExternalSectionForm& form, std::map<int, bool>& enabled) {
  form.optionA = false;
  enabled[ids::kFileOption1] = true;
  form.fileChoice = 0;
}

// Missing and empty files are both refused, each with its own message, so the caller need not
// report anything.
bool acceptChosenFile(const std::string& path, UserQuestions& questions) {
  std::uint64_t size = 0;
  if (files::fileExistsWithSize(path, &size) == 0) {
    questions.message(kFileNotAccessible, MessageIcon::Information);
    return false;
  }
  if (size == 0) {
    questions.message(kFileEmpty, MessageIcon::Information);
    return false;
  }
  return true;
}

AddExternalSection::AddExternalSection(ExternalSectionProperties* record, const SectionDialogServices& services)
    : record_(record), services_(services) {}

// mode_ keeps the record's raw value: a record of mode 3 shows the third choice yet gets mode 3's
// enabling, unlike a click on that choice, which sets 0. Without a record the form opens on a
// default one.
void AddExternalSection::onInitDialog() {
  const ExternalSectionProperties initial(0);
  const ExternalSectionProperties& r = record_ ? *record_ : initial;
  form = externalSectionForm(r);
  mode_ = r.mode;
  batch_ = r.batch != 0;
  markState_ = form.markChoice == 1 ? 1 : 0;
  applyEnabling();
}

void AddExternalSection::onClick(int id) {
  switch (id) {
    case ids::kModeNumberTitle: mode_ = 1; break;
    case ids::kModeWithFile: mode_ = 2; break;
    // What OK will write: nothing is added, so nothing is checked.
    case ids::kModeNothing: mode_ = 0; break;
    // Reads the box from the form, so the form must already hold its new state when the click
    // arrives.
    case ids::kBatch: batch_ = form.batch; break;
    case ids::kMarkOption1: markState_ = 0; break;
    case ids::kMarkOption2: markState_ = 1; break;
    case ids::kOptionB:
      if (form.optionB) optionBChecked(form, enabled);
      break;
    default: return;
  }
  applyEnabling();
}

// The target path changes only once a file is chosen and accepted; cancelling or a refused file
// leaves the earlier path.
bool AddExternalSection::browse(bool textFile, std::string& into) {
  if (!services_.prompts) return false;
  std::string name = textFile ? "C:\\*.txt" : "C:\\*.*";
  const int chosen =
      textFile ? services_.prompts->promptOpenTextFile(name) : services_.prompts->promptOpenAnyFile(name);
  // The name is taken as chosen: blanks at its end belong to it.
  if (chosen == 0 || !acceptChosenFile(name, *services_.questions)) return false;
  into = name;
  return true;
}

void AddExternalSection::onBrowseFile() { browse(false, form.filePath); }
void AddExternalSection::onBrowseBatch() { browse(true, form.batchFilePath); }

bool AddExternalSection::onOk() {
  const CheckMessages show{services_.notices, services_.questions};
  // The checks follow the mode and batch box that OK writes; in mode 2 the (disabled)
  // batch box counts as off.
  const bool single = (mode_ == 1 && !batch_) || mode_ == 2;
  if (single) {
    if (!validateSectionNumber(form.number, &show)) return false;
    // Short numbers are padded with zeros to six digits, "123" becoming "000123"; five characters
    // or more stay as typed.
    if (trimBlanks(form.number).size() < 5) {
      char six[16];
      std::snprintf(six, sizeof six, "%6.6d", decimalValue(form.number).value_or(0));
      form.number = six;
    }
    if (!validateByteNumber(form.pages, &show)) return false;
    if (form.markChoice == 1) {
      std::string second = form.secondPath;
      const bool usable = validateRelativePath(second, form.filePath, &show, false);
      // Copied back before the result is looked at, so the form keeps what the check left in the
      // path even when OK is refused.
      form.secondPath = second;
      if (!usable) return false;
    }
  }
  // With no record to fill, passing the checks is enough to accept.
  if (!record_) return true;

  ExternalSectionProperties& r = *record_;
  r.mode = form.modeChoice == 0 ? 1 : form.modeChoice == 1 ? 2 : 0;
  // The batch flag survives only in mode 1. It is settled before mode 2 can fall back to 1 below,
  // so that fallback does not switch batch on.
  r.batch = form.batch && r.mode == 1 ? 1 : 0;
  writeFormFields(form, r);

  // The outside file, exactly as given.
  bool haveFile = false;
  if (!form.filePath.empty()) {
    if (files::fileExistsWithSize(form.filePath) != 0) {
      r.filePath = form.filePath;
      haveFile = true;
    } else {
      services_.questions->message("Warning: External file '" + codepage::hostToUtf8(form.filePath) +
                                       "' does not exist.",
                                   MessageIcon::Information);
    }
  }
  // Mode 2 needs its file: with an empty or missing path the section is still added, by number and
  // title alone.
  if (!haveFile && r.mode == 2) r.mode = 1;

  // Relies on writeFormFields having set markOption; with another option the record keeps its
  // earlier second path.
  if (r.markOption == 2) r.secondPath = form.secondPath;

  // Batch needs an existing list file, so an empty or missing one clears the flag. A file that
  // exists is stored even when batch is off.
  if (form.batchFilePath.empty()) {
    r.batch = 0;
  } else if (files::fileExistsWithSize(form.batchFilePath) != 0) {
    r.batchFilePath = form.batchFilePath;
  } else {
    services_.questions->message("Warning: File of section numbers and titles '" +
                                     codepage::hostToUtf8(form.batchFilePath) + "' does not exist.",
                                 MessageIcon::Information);
    r.batch = 0;
  }
  return true;
}

void AddExternalSection::onHelp() const {
  showContextHelp(nullptr, services_.helpFile, kHelpShowTopic, ids::kHelpTopic, services_.help);
}

}  // namespace zeq::ui
