/*
 * Holds the choice between the two header layout kinds, and the wish to discard either, as pending
 * page state that reaches the project header on apply. Loading works out the marks per kind from
 * the header; selecting and resetting then change the page's own state alone. Applying switches
 * the kind first and runs the requested resets after it, so a reset sees the record and storedKind
 * as the switch left them. The arrays are indexed by kind, 1 or 2, and 3 minus a kind gives the
 * other.
 */
#include "dialogs/project_sheet/header_page.hpp"

#include <cstdio>

#include "dialogs/project_sheet/sheet_strings.hpp"
#include "platform/printer/printer_metrics.hpp"
#include "store/project_operations.hpp"
#include "store/project_store.hpp"
#include "store/user_questions.hpp"

namespace zeq::ui {

namespace {

constexpr std::uint16_t kHeaderKind = 36;

// Folds the layout byte to a usable index: 0 and 1 give kind 1, anything above gives kind 2.
int kindOf(int layoutByte) { return layoutByte > 1 ? 2 : 1; }

std::uint32_t& codeOf(HeaderLayout& l, int kind) { return kind == 2 ? l.code2 : l.code1; }

}  // namespace

void ProjectPPHeader::loadProject(int n) {
  slot = n;
  // The slot must be in use, as its header is dereferenced at once; the sheet loads its pages
  // after checkSlot has answered 0.
  ProjectHeader& h = *services_.store->slot(n).header;
  selectedKind = kindOf(h.defaultHeaderLayout);
  radio = selectedKind - 1;
  storedKind = 0;
  resetRequested = {};
  customised = {};
  if (h.customProjectHeader) {
    storedKind = kindOf(h.layout.layout);
    // The kind held in the record counts as customised whatever its code word says; for the other
    // kind a non-zero code word decides.
    customised[static_cast<std::size_t>(storedKind)] = 1;
    const int other = 3 - storedKind;
    customised[static_cast<std::size_t>(other)] = codeOf(h.layout, other) != 0;
  } else {
    const int other = 3 - selectedKind;
    customised[static_cast<std::size_t>(other)] = codeOf(h.layout, other) != 0;
  }
}

void ProjectPPHeader::onInitDialog() {
  enabled[sheet_ids::kResetLayout] = customised[static_cast<std::size_t>(selectedKind)] == 1;
}

void ProjectPPHeader::onSelectKind(int kind) {
  selectedKind = kind == 2 ? 2 : 1;
  radio = selectedKind - 1;
  onInitDialog();
}

void ProjectPPHeader::onReset() {
  const bool french = services_.language == 1;
  const char* word = selectedKind == 2 ? (french ? "VRL" : "BWT") : (french ? "PLW" : "ZEQ");
  if (!services_.questions->okCancel(services_.text(sheet_strings::kResetLayoutQuestion, {word}),
                                     MessageIcon::Question))
    return;
  customised[static_cast<std::size_t>(selectedKind)] = 0;
  resetRequested[static_cast<std::size_t>(selectedKind)] = 1;
  enabled[sheet_ids::kResetLayout] = false;
}

int ProjectPPHeader::applyToProject() {
  ZEQPIO& store = *services_.store;
  ProjectSlot& s = store.slot(slot);
  ProjectHeader& h = *s.header;
  const int current = kindOf(h.defaultHeaderLayout);
  const int wanted = radio == 1 ? 2 : 1;

  // The close may ask to save the document, so it comes before the transaction opens and the
  // record changes.
  if (wanted != current) {
    if (services_.headerDocument) services_.headerDocument->closeHeaderDocument();
    store.openTransaction(kHeaderKind, txscope::kProject);
  }
  if (kindOf(h.defaultHeaderLayout) != wanted) {
    traceCall(1, nullptr);
    h.defaultHeaderLayout = static_cast<std::uint8_t>(wanted);
    s.headerDirty = 1;
  }
  if (h.customProjectHeader) {
    if (kindOf(h.layout.layout) != kindOf(h.defaultHeaderLayout)) {
      traceCall(1, nullptr);
      // The kind the record holds is packed first, whatever the kind byte said, so that
      // its changes since the last pack are kept; the record is then rebuilt for the
      // kind the byte now means.
      if (h.layout.layout > 1)
        h.layout.encodeLayoutCode();
      else
        h.layout.packCode();
      if (wanted == 2)
        h.layout.unpackCode2();
      else
        h.layout.unpackCode1();
      s.headerDirty = 1;
      storedKind = wanted;
    }
    // With neither a customised layout nor a pending reset, the wanted kind falls back to the
    // built-in one. Going from a stored kind 1 to kind 2 with code2 at 0 ends here with the flag
    // off.
    if (!resetRequested[static_cast<std::size_t>(wanted)] && !customised[static_cast<std::size_t>(wanted)]) {
      traceCall(1, nullptr);
      h.customProjectHeader = 0;
      s.headerDirty = 1;
    }
  } else if (wanted != current) {
    traceCall(1, nullptr);
    // Rebuilt aside: without a code word of the new kind the record stays as it is, since
    // nothing uses it while the stored-layout flag is off.
    HeaderLayout rebuilt = h.layout;
    if ((wanted == 2 ? rebuilt.unpackCode2() : rebuilt.unpackCode1()) != 0) {
      h.layout = rebuilt;
      codeOf(h.layout, wanted) = 0;
      h.customProjectHeader = 1;
      s.headerDirty = 1;
      storedKind = wanted;
    }
  }
  // The sheet takes 1 as a reason to fit the header layout again; a reset of the new kind
  // suppresses it.
  const int result = wanted != current && !resetRequested[static_cast<std::size_t>(wanted)] ? 1 : 0;

  for (int i = 1; i <= 2; ++i)
    if (resetRequested[static_cast<std::size_t>(i)]) resetKind(i);
  if (TransactionRecord* t = store.services().transactions; t && t->kind != txkind::kNone) t->finish(kHeaderKind);
  return result;
}

void ProjectPPHeader::resetKind(int i) {
  ZEQPIO& store = *services_.store;
  ProjectSlot& s = store.slot(slot);
  ProjectHeader& h = *s.header;
  store.openTransaction(kHeaderKind, txscope::kProject);
  const int lineLength = h.layout.columns;
  // A line length of 0 asks nothing and resets as for 72; a width the word cannot hold
  // is not offered.
  if (lineLength != 72 && lineLength != 0) {
    // Scales the page width so that 72 characters take the place of the present line length: 80
    // columns on a width of 800 give 720, asked as 7.20 inches.
    const int w = printer::mulDiv(72, h.defaultFormat.effectiveWidth(), lineLength);
    if (w >= 0 && w <= 0x7FFF) {
      char inches[32];
      std::snprintf(inches, sizeof inches, "%4.2f", w * 0.01);
      if (!services_.questions->okCancel(services_.text(sheet_strings::kWidthQuestion, {inches}),
                                         MessageIcon::Question))
        return;
      // The project transaction opened above is set back to none, so that one covering the
      // sections too can be opened in its place.
      if (TransactionRecord* t = store.services().transactions) t->kind = txkind::kNone;
      store.openTransaction(kHeaderKind, txscope::kProjectAndSection);
      if (h.defaultFormat.effectiveWidth() != w) {
        traceCall(3, "pushSectionSettings");
        h.defaultFormat.width = static_cast<std::uint16_t>(w);
        store.applyDefaultFormat(slot, 8);
        s.headerDirty = 1;
      }
    }
  }
  // For the kind in the record the stored layout is dropped as well; for the other kind clearing
  // its code word is enough.
  if (i == storedKind) store.clearProjectLayoutStored(slot);
  codeOf(h.layout, i) = 0;
  s.headerDirty = 1;
}

}  // namespace zeq::ui
