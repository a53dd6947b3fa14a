/*
 * Turns the page measures, flags and paragraph block of the project header into text for edit
 * controls, and back again. On both pages loadProject fills the state, the user edits it, and
 * applyToProject converts it and opens a transaction only where something differs. Measures are
 * hundredths of an inch in the header and inches on the page. Changes to the default character
 * format are also passed on through applyDefaultFormat, whose second argument depends on what
 * changed: 1, 4 or 64 here.
 */
#include "dialogs/project_sheet/format_pages.hpp"

#include <cstdio>
#include <cstdlib>

#include "dialogs/project_sheet/sheet_strings.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "store/user_questions.hpp"

namespace zeq::ui {

namespace {

constexpr std::uint16_t kPageKind = 34;
constexpr std::uint16_t kParaKind = 35;
constexpr std::uint16_t kTopLineBit = 0x04;

std::string printed(const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

std::string twoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", value);
  return buf;
}

}  // namespace

int inchesToHundredths(const std::string& text) {
  const double inches = std::strtod(text.c_str(), nullptr);
  char buf[64];
  // Printing rounds away binary error before the fraction is cut. 0.29 * 100.0 is slightly below
  // 29 and would be cut to 28, but it prints as "29".
  std::snprintf(buf, sizeof buf, "%.5g", inches * 100.0);
  return std::atoi(buf);
}

// ---- Page format ----

void ProjectPPPageFormat::loadProject(int n) {
  slot = n;
  ZEQPIO& store = *services_.store;
  lineLength = services_.countHeaderChars(n);
  const ProjectHeader& h = *store.slot(n).header;
  // The top line counts as on only if the flag is both set and has the value 1; a flag never set
  // shows as off.
  topLine = initialTopLine =
      store.testProjectFlagsSet(n, kTopLineBit) == 1 && store.testProjectFlagsValues(n, kTopLineBit) == 1;
  // The check box is the reverse of the stored flag: checked means kTextSwitch is off.
  // applyToProject turns it round again.
  pageFlag = initialPageFlag = store.testDefaultFormatFlags(n, charflag::kTextSwitch) == 0;
  // A width of 850 is shown as "8.50".
  width = printed("%4.2f", h.defaultFormat.effectiveWidth() * 0.01);
  for (std::size_t i = 0; i < margins.size(); ++i) margins[i] = printed("%3.2f", h.margins[i] * 0.01);
  char buf[128];
  const bool french = services_.language == 1;
  // A negative count means there is no length to report, so the text names 72 instead.
  if (lineLength >= 0)
    std::snprintf(buf, sizeof buf, french ? "Longueur de ligne %d caractères." : "Line length is %d characters.",
                  lineLength);
  else
    std::snprintf(buf, sizeof buf,
                  french ? "Établir longueur de ligne à %d caractères." : "Line length set to %d characters.", 72);
  lineLengthText = buf;
}

bool ProjectPPPageFormat::checkValues() {
  const int w = inchesToHundredths(width);
  // Text that is not a number reads as 0 and therefore passes.
  if (w >= 0 && w <= 0x7FFF) return true;
  services_.questions->message(services_.text(sheet_strings::kWidthRefused, {width}), MessageIcon::Warning);
  return false;
}

int ProjectPPPageFormat::applyToProject() {
  ZEQPIO& store = *services_.store;
  ProjectSlot& s = store.slot(slot);
  ProjectHeader& h = *s.header;
  // Compared with the loaded state first, so a flag the project never set stays unset unless the
  // user changed the box.
  if (topLine != initialTopLine) {
    store.openTransaction(kPageKind, txscope::kProject);
    if (!(h.flagMask & kTopLineBit) || ((h.flagValues & kTopLineBit) != 0) != topLine) {
      traceCall(1, nullptr);
      if (topLine)
        h.flagValues |= kTopLineBit;
      else
        h.flagValues = static_cast<std::uint16_t>(h.flagValues & ~kTopLineBit);
      // The mask bit is set even when the top line is switched off, so that off is recorded as a
      // choice and not as an unset flag.
      h.flagMask |= kTopLineBit;
      s.headerDirty = 1;
    }
  }
  std::array<std::uint16_t, 4> words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(inchesToHundredths(margins[i]));
  // All four margins are compared and replaced together, after conversion, so "1.5" and "1.50"
  // both give 150 and count as no change.
  if (words != h.margins) {
    store.openTransaction(kPageKind, txscope::kProject);
    traceCall(1, nullptr);
    h.margins = words;
    s.headerDirty = 1;
  }
  // Ends the project-only changes before the same kind is opened again below with the wider
  // project-and-section scope.
  closeTransactionKind(store, kPageKind);

  CharFormat& f = h.defaultFormat;
  if (pageFlag != initialPageFlag) {
    store.openTransaction(kPageKind, txscope::kProjectAndSection);
    const bool flagOn = !pageFlag;
    if (flagOn != ((f.flags & charflag::kTextSwitch) != 0)) {
      traceCall(3, "pushSectionSettings");
      if (flagOn)
        f.flags |= charflag::kTextSwitch;
      else
        f.flags = static_cast<std::uint8_t>(f.flags & ~charflag::kTextSwitch);
      store.applyDefaultFormat(slot, 1);
      s.headerDirty = 1;
    }
  }
  int result = 0;
  const int w = inchesToHundredths(width);
  // checkValues kept the page open for a width outside the word; never store one here.
  if (w >= 0 && w <= 0x7FFF && w != f.effectiveWidth()) {
    store.openTransaction(kPageKind, txscope::kProjectAndSection);
    store.setProjectDocWidth(slot, static_cast<std::uint16_t>(w));
    result = 1;
  }
  closeTransactionKind(store, kPageKind);
  return result;
}

// ---- Paragraph format ----

const std::array<int, ProjectPPParaFormat::kValues> ProjectPPParaFormat::kControlIds = {
    1092, 1091,                                             // block bytes 0 and 1
    1062, 1060, 1063, 1064, 1065, 1066, 1067, 1068, 1069,   // tabs of levels 1-9
    1057, 1070, 1071, 1072, 1073, 1074, 1075, 1076, 1077,   // first small values
    1058, 1079, 1080, 1081, 1082, 1083, 1084, 1088, 1090};  // second small values

void ProjectPPParaFormat::loadProject(int n) {
  slot = n;
  const CharFormat& f = services_.store->slot(n).header->defaultFormat;
  justify = (f.flags & charflag::kJustify) != 0;
  rowLabels = services_.language == 1 ? "Note au rédac.\nTitre" : "SpecNote\nTitle";
  for (int i = 1; i <= 9; ++i) rowLabels += "\n\t." + twoDigits(i);
  const auto& b = f.para.bytes;
  values[0] = twoDigits(b[0]);
  values[1] = twoDigits(b[1]);
  for (int i = 0; i < 9; ++i) {
    // Bytes 2 to 10 hold one tab column per level, while bytes 15 to 23 pack two small values
    // each: 0x23 is shown as 2 and 3.
    values[2 + i] = twoDigits(b[2 + i]);
    values[11 + i] = twoDigits(b[15 + i] >> 4);
    values[20 + i] = twoDigits(b[15 + i] & 0x0F);
  }
}

ParaFormatBlock ProjectPPParaFormat::blockFromValues() const {
  ParaFormatBlock block;
  // The strings cover only bytes 0 to 10 and 15 to 23; the rest of the block keeps these defaults.
  block.setDefaults();
  auto number = [this](int i) { return std::atoi(values[static_cast<std::size_t>(i)].c_str()); };
  block.bytes[0] = static_cast<std::uint8_t>(number(0));
  block.bytes[1] = static_cast<std::uint8_t>(number(1));
  for (int i = 0; i < 9; ++i) {
    block.bytes[2 + i] = static_cast<std::uint8_t>(number(2 + i));
    // Each value is masked to four bits so that it cannot spill into its neighbour: 2 and 3 give
    // 0x23.
    block.bytes[15 + i] = static_cast<std::uint8_t>(((number(11 + i) & 0x0F) << 4) | (number(20 + i) & 0x0F));
  }
  return block;
}

ProjectPPParaFormat::Preset ProjectPPParaFormat::presetOf(const ParaFormatBlock& block) {
  const auto& b = block.bytes;
  // Matches when the tabs of levels 1 to 8 rise in steps of 5 and only level 1 has small values,
  // both 1, hence 0x11. A first tab of 22 expects 22, 27 and so on up to 57.
  auto matches = [&b](int titleRow, int firstTab) {
    if (b[0] != 0 || b[1] != titleRow || b[15] != 0x11) return false;
    for (int i = 0; i < 8; ++i)
      if (b[2 + i] != firstTab + 5 * i) return false;
    for (int i = 16; i <= 22; ++i)
      if (b[i] != 0) return false;
    return true;
  };
  if (matches(3, 22)) return Preset::zeq;
  if (matches(2, 5)) return Preset::bwt;
  return Preset::none;
}

// The button of the preset already in force is disabled; with Preset::none both are available.
void ProjectPPParaFormat::enableFor(Preset p) {
  enabled[sheet_ids::kZeqPreset] = p != Preset::zeq;
  enabled[sheet_ids::kBwtPreset] = p != Preset::bwt;
}

void ProjectPPParaFormat::onInitDialog() {
  enableFor(presetOf(services_.store->slot(slot).header->defaultFormat.para));
}

// Works from the strings, so edits not yet applied decide which buttons are enabled.
void ProjectPPParaFormat::onSetActive() { enableFor(presetOf(blockFromValues())); }

// Changes only the page's strings; the project is untouched until applyToProject. All nine levels
// are filled, so with a first tab of 22 level 9 gets 62.
void ProjectPPParaFormat::showPreset(int titleRow, int firstTab) {
  values[0] = twoDigits(0);
  values[1] = twoDigits(titleRow);
  for (int i = 0; i < 9; ++i) {
    values[2 + i] = twoDigits(firstTab + 5 * i);
    // Level 1 gets 1 in both small values, which blockFromValues packs into the 0x11 that presetOf
    // looks for.
    values[11 + i] = twoDigits(i == 0 ? 1 : 0);
    values[20 + i] = twoDigits(i == 0 ? 1 : 0);
  }
}

void ProjectPPParaFormat::onZeqPreset() {
  showPreset(3, 22);
  enableFor(Preset::zeq);
}

void ProjectPPParaFormat::onBwtPreset() {
  showPreset(2, 5);
  enableFor(Preset::bwt);
}

void ProjectPPParaFormat::applyToProject() {
  ZEQPIO& store = *services_.store;
  ProjectSlot& s = store.slot(slot);
  CharFormat& f = s.header->defaultFormat;
  if (justify != ((f.flags & charflag::kJustify) != 0)) {
    store.openTransaction(kParaKind, txscope::kProjectAndSection);
    traceCall(3, "pushSectionSettings");
    if (justify)
      f.flags |= charflag::kJustify;
    else
      f.flags = static_cast<std::uint8_t>(f.flags & ~charflag::kJustify);
    store.applyDefaultFormat(slot, 4);
    s.headerDirty = 1;
  }
  const ParaFormatBlock block = blockFromValues();
  // Blocks are compared, not strings, so a difference in spacing such as " 5" against "5" is no
  // change.
  if (!(block == f.para)) {
    store.openTransaction(kParaKind, txscope::kProjectAndSection);
    f.para = block;
    store.applyDefaultFormat(slot, 64);
    s.headerDirty = 1;
  }
  closeTransactionKind(store, kParaKind);
}

}  // namespace zeq::ui
