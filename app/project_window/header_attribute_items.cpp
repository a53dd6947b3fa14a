/*
 * Drives the menu items that show a section's own header attributes and set them back to the
 * project's. headerAttributeUpdate compares the section entry with the project layout and gives
 * each item its text, check and enabled state; resetHeaderAttribute carries out the chosen reset
 * inside a transaction. Both sort command ids through the same tables into format items, which are
 * override bits in the entry, and layout items, which are values compared with the project's.
 * projectLayoutOf supplies a project layout for the comparison.
 */
#include "app/project_window/header_attribute_items.hpp"

#include <array>
#include <cstdio>

#include "app/shell/status_bar.hpp"
#include "dialogs/header_editor/header_preview.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/project_store.hpp"
#include "store/section_entry.hpp"
#include "store/transactions.hpp"

namespace zeq::ui {

namespace {

using namespace cmd;

// The override byte (the format copy's flag byte) and the option byte.
constexpr std::uint8_t kValid = charflag::kSet;
// The overrides that can be reset singly. Reset Format is offered when at least one of them is set
// in a valid flag byte.
constexpr std::uint8_t kOwnBits =
    charflag::kOwnJustify | charflag::kOwnWidth | charflag::kOwnFace | charflag::kOwnSize | charflag::kOwnTabs;
constexpr std::uint8_t kResetOptionBit = 0x04;
// What a reset of every format attribute keeps: validity, justification on, French text.
constexpr std::uint8_t kKeptByFormatReset = charflag::kSet | charflag::kJustify | charflag::kTextSwitch;
constexpr std::uint8_t kUnderlineBits = 0x06;

struct FormatItem {
  int id;
  std::uint8_t bit;
};
constexpr std::array<FormatItem, 5> kFormatItems{{{kDocumentWidth, charflag::kOwnWidth},
                                                  {kFont, charflag::kOwnFace},
                                                  {kFontSize, charflag::kOwnSize},
                                                  {kJustification, charflag::kOwnJustify},
                                                  {kTabs, charflag::kOwnTabs}}};

// The layout items and the header item each shows.
struct LayoutItem {
  int id;
  int item;
};
// Item numbers start at 1 so that 0 can mean no item; the layout's array is indexed with the
// number less one.
constexpr std::array<LayoutItem, 6> kLayoutItems{
    {{kProjectItem, 1}, {kSectionItem, 2}, {kNumberItem, 3}, {kPageItem, 4}, {kDateItem, 5}, {kAltTitleItem, 6}}};

// The override bit of a format command, or 0 for another id, which callers use as the test for a
// format item.
std::uint8_t formatBit(int id) {
  for (const FormatItem& f : kFormatItems)
    if (f.id == id) return f.bit;
  return 0;
}

int layoutItem(int id) {
  for (const LayoutItem& l : kLayoutItems)
    if (l.id == id) return l.item;
  return 0;
}

// An override bit counts only in a byte that also has kValid set; without it the other bits mean
// nothing.
bool marked(std::uint8_t overrides, std::uint8_t bit) { return (overrides & kValid) != 0 && (overrides & bit) != 0; }

// Bits 1 and 2 become a number from 0 to 3: 0x02 gives 1, bottom, and 0x06 gives 3, top and
// bottom.
int underlineOf(const HeaderLayout& l) { return (l.underlines & kUnderlineBits) >> 1; }

const char* underlineWord(int value) {
  static constexpr std::array<const char*, 4> kWords{"No Lines", "Bottom Underlined", "Top Underlined",
                                                     "Top/Bottom Underlined"};
  return kWords[static_cast<std::size_t>(value & 3)];
}

// Menu texts mark their mnemonic with '&': a face's own '&' stays a character.
std::string literal(std::string text) {
  // The search goes on two characters further, past the pair just made, or it would double the
  // same sign for ever. "A&B" becomes "A&&B".
  for (std::size_t i = text.find('&'); i != std::string::npos; i = text.find('&', i + 2)) text.insert(i, 1, '&');
  return text;
}

std::string tabText(const ParaFormatBlock& para, bool french) {
  static constexpr std::array<std::uint8_t, 10> kZeq{22, 27, 32, 37, 42, 47, 52, 57, 62, 67};
  static constexpr std::array<std::uint8_t, 10> kBwt{5, 10, 15, 20, 25, 30, 35, 40, 45, 50};
  std::array<std::uint8_t, 10> tabs{};
  // The ten stops are bytes 2 to 11 of the block. All ten must match a known set, or the text says
  // custom.
  for (std::size_t i = 0; i < tabs.size(); ++i) tabs[i] = para.bytes[i + 2];
  if (tabs == kZeq) return french ? "Tabulations : format PLW" : "Tabs: ZEQ format";
  if (tabs == kBwt) return french ? "Tabulations : format VRL" : "Tabs: BWT format";
  if (tabs == std::array<std::uint8_t, 10>{}) return french ? "Tabulations : non d\xC3\xA9" "fini" : "Tabs: undefined";
  return french ? "Tabulations : format fait sur commande" : "Tabs: custom format";
}

std::string widthText(std::uint16_t width) {
  char buf[16];
  // The top bit is masked off and the rest counts hundredths: 650 gives "6.50", and so does 650
  // with the top bit set.
  std::snprintf(buf, sizeof buf, "%4.2f", (width & 0x7FFF) * 0.01);
  std::string text(buf);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

std::string formatItemText(int id, const CharFormat& f, bool french) {
  switch (id) {
    case kDocumentWidth: return (french ? "Largeur du document : " : "Document Width: ") + widthText(f.width);
    case kFont:
      return (french ? "Caract\xC3\xA8res : " : "Font: ") +
             literal(screenText(f.face.view(), messages::TextKind::ansi));
    case kFontSize: return (french ? "Dimensions des caract\xC3\xA8res : " : "Font Size: ") + std::to_string(f.size);
    case kJustification:
      // Three states: undefined without an override of its own, else ON or off by the justify bit.
      return std::string("Justification: ") + (!marked(f.flags, charflag::kOwnJustify) ? "undefined"
                                               : (f.flags & charflag::kJustify)        ? "ON"
                                                                                       : "off");
    case kTabs: return tabText(f.para, french);
    default: return {};
  }
}

// Whether the section's value of a layout item differs from the project's.
bool layoutDiffers(int id, const HeaderLayout& section, const HeaderLayout& project) {
  switch (id) {
    case kLayout: return section.kind() != project.kind();
    case kHeight: return section.lines != project.lines;
    case kWidth: return section.columns != project.columns;
    case kUnderline: return underlineOf(section) != underlineOf(project);
    default: {
      const int i = layoutItem(id);
      // An id that is no layout item gives 0 and never counts as different; the test also keeps
      // the index from becoming -1.
      return i != 0 &&
             !section.item[static_cast<std::size_t>(i - 1)].samePlaceAs(project.item[static_cast<std::size_t>(i - 1)]);
    }
  }
}

std::string layoutItemText(int id, const HeaderLayout& l) {
  char buf[48];
  switch (id) {
    case kLayout: return std::string("Layout: ") + (l.kind() == 2 ? "LayoutBWT" : "LayoutZEQ");
    case kHeight: std::snprintf(buf, sizeof buf, "Height: %d lines", headerLineCount(l)); return buf;
    case kWidth: std::snprintf(buf, sizeof buf, "Width: %d columns", l.columns); return buf;
    case kUnderline: return std::string("Underline: ") + underlineWord(underlineOf(l));
    default: return l.itemCheckText(layoutItem(id));
  }
}

bool isLayoutCommand(int id) {
  return id == kLayout || id == kHeight || id == kWidth || id == kUnderline || layoutItem(id) != 0;
}

}  // namespace

bool isHeaderAttributeCommand(int id) {
  return id == kResetFormat || id == kResetOption || formatBit(id) != 0 || isLayoutCommand(id);
}

// Only the format items carry a check mark, which shows that the section has its own value.
bool isHeaderAttributeCheckItem(int id) { return formatBit(id) != 0; }

// Gives the project's stored layout when the store answers 1, else a built-in one: layout 2 when
// the answer is 0 and the project header's default is above 1, layout 1 otherwise. The slot's
// header is read only after a 0.
HeaderLayout projectLayoutOf(const ZEQPIO& store, int slot) {
  HeaderLayout stored;
  const int rc = store.getProjectHeaderLayout(slot, &stored);
  if (rc == 1) return stored;
  HeaderLayout builtIn;
  builtIn.selectLayout(rc == 0 && store.slot(slot).header->defaultHeaderLayout > 1 ? 2 : 1);
  return builtIn;
}

// Works out one menu item without changing anything. Items start disabled, and each branch enables
// its item only when there is something to reset and in.available allows it.
CommandState headerAttributeUpdate(int id, const HeaderAttributeInput& in) {
  CommandState s;
  s.enabled = false;
  const SectionEntry* e = in.entry;
  if (id == kResetFormat) {
    if (!e || in.severalSelected) {
      s.popupEnabled = false;
      return s;
    }
    const std::uint8_t flags = e->format.flags;
    const std::uint8_t option = e->format.option;
    // The option bit counts too, because resetHeaderAttribute clears it along with the format
    // overrides.
    s.enabled =
        in.available && (((flags & kValid) && (flags & kOwnBits)) || ((option & kValid) && (option & kResetOptionBit)));
    s.popupEnabled = s.enabled;
    return s;
  }
  if (id == kResetOption) {
    const std::uint8_t option = e ? e->format.option : 0;
    s.enabled = in.available && (option & kValid) && (option & kResetOptionBit);
    // The popup goes by the bit alone, whereas the command also needs the valid mark and
    // in.available.
    s.popupEnabled = (option & kResetOptionBit) != 0;
    return s;
  }
  if (const std::uint8_t bit = formatBit(id)) {
    // The check mark shows an own value even while the command is unavailable.
    const bool own = e && marked(e->format.flags, bit);
    s.checked = own;
    s.enabled = in.available && own;
    if (e) s.text = formatItemText(id, e->format, in.interfaceLanguage != 0);
    return s;
  }
  if (!isLayoutCommand(id) || !e || !in.project) {
    if (id == kProjectItem) s.popupEnabled = false;
    return s;
  }
  const HeaderLayout& section = e->layout;
  const HeaderLayout& project = *in.project;
  if (id == kProjectItem) {
    // The project item also decides for the popup: it stays usable while at least one of the
    // header items is placed differently from the project's.
    bool allSame = true;
    for (const LayoutItem& l : kLayoutItems) allSame = allSame && !layoutDiffers(l.id, section, project);
    s.popupEnabled = !allSame;
  }
  // The alternate project title is an item of layout 2 only.
  if (id == kAltTitleItem && section.kind() != 2) return s;
  s.text = layoutItemText(id, section);
  s.enabled = in.available && layoutDiffers(id, section, project);
  return s;
}

namespace {

// The change of the entry for item `id`: whether something changed.
bool resetEntry(SectionEntry& e, int id, const HeaderLayout& project) {
  // Format resets clear bits in the flag byte and leave the values themselves; layout resets copy
  // the project's values. A true result from a layout reset does not mean that a value differed.
  std::uint8_t& flags = e.format.flags;
  if (const std::uint8_t bit = formatBit(id)) {
    // A valid byte without the bit has nothing to reset. A byte not yet valid goes on, so that it
    // gets its valid mark.
    if ((flags & kValid) && !(flags & bit)) return false;
    flags = static_cast<std::uint8_t>((flags & ~bit) | kValid);
    return true;
  }
  if (id == kResetFormat) {
    if ((flags & kValid) && !(flags & kOwnBits)) return false;
    flags = static_cast<std::uint8_t>((flags & kKeptByFormatReset) | kValid);
    return true;
  }
  if (id == kResetOption) {
    std::uint8_t& option = e.format.option;
    if ((option & kValid) && !(option & kResetOptionBit)) return false;
    option = static_cast<std::uint8_t>((option & ~kResetOptionBit) | kValid);
    return true;
  }
  HeaderLayout& section = e.layout;
  switch (id) {
    case kLayout: {
      const int wanted = project.kind();
      if (section.layout != wanted) {
        // The built-in items of that layout; the header's lines, width and underline stay.
        section.selectLayout(wanted);
      }
      return true;
    }
    case kHeight: section.lines = project.lines; return true;
    case kWidth: section.columns = project.columns; return true;
    case kUnderline:
      // Only the two underline bits come from the project: section 0x07 with project 0x02 gives
      // 0x03, bit 0 being kept.
      section.underlines =
          static_cast<std::uint8_t>((section.underlines & ~kUnderlineBits) | (project.underlines & kUnderlineBits));
      return true;
    default: {
      const int i = layoutItem(id);
      if (i == 0) return false;
      section.item[static_cast<std::size_t>(i - 1)].takePlaceOf(project.item[static_cast<std::size_t>(i - 1)]);
      return true;
    }
  }
}

}  // namespace

// Resets one attribute of the section and returns whether its entry really changed. An unknown
// section or command returns false before a transaction is opened.
bool resetHeaderAttribute(ZEQPIO& store, SectionHandle h, int id, const HeaderLayout& project) {
  SectionEntry* e = store.getSectionRecord(h);
  if (!e || !isHeaderAttributeCommand(id)) return false;
  // Opened before the entry is touched and closed after the last change, so the whole reset falls
  // within one transaction.
  TransactionMark mark(store, *store.services().transactions, kResetOverrideTransaction);
  // The result is taken from this copy, since resetEntry may report true for a value that was
  // already the project's.
  const SectionEntry before = *e;
  if (resetEntry(*e, id, project)) store.markSectionChanged(h);
  // Done even when resetEntry found no format override, because the option bit may be the only
  // thing to reset.
  if (id == kResetFormat) store.setSectionOptionBits(h, kResetOptionBit, false);
  const bool changed = !(*e == before);
  mark.closeForSection(h);
  return changed;
}

}  // namespace zeq::ui
