#pragma once
// The section attribute items of the project view: a section may carry its own character
// format and its own header layout instead of its project's. Each item shows one
// attribute of the current section as a text, checks or enables the items whose attribute
// deviates from the project, and resets one attribute (or every format attribute) to the
// project's.
//
// The texts, checks and enables are pure functions of the section's entry, the project's
// layout and the selection; the project's layout is computed from the current section
// each time, so it always belongs to the section the items describe. A reset is a byte
// change of the entry under transaction kind 19, closed for the section (which
// auto-saves it when the project does).

#include <cstdint>
#include <string>

#include "app/shell/command_router.hpp"
#include "platform/strings/command_ids.hpp"
#include "store/header_layout.hpp"
#include "store/section_handle.hpp"

namespace zeq {
class ZEQPIO;
struct SectionEntry;
}  // namespace zeq

namespace zeq::ui {

// The transaction kind of a reset ("RESETOverride").
inline constexpr std::uint16_t kResetOverrideTransaction = 19;

// Whether `id` is one of the attribute items.
bool isHeaderAttributeCommand(int id);
// The items that show a check mark.
bool isHeaderAttributeCheckItem(int id);

// The project's side of the layout pair: the layout stored in the project header when
// its stored-layout flag is set, else the defaults with the built-in layout of the
// project's layout kind. The defaults for a slot that is not open.
HeaderLayout projectLayoutOf(const ZEQPIO& store, int slot);

struct HeaderAttributeInput {
  const SectionEntry* entry = nullptr;    // the current section's; null when there is none
  const HeaderLayout* project = nullptr;  // its project's layout (projectLayoutOf); required with an entry
  bool available = false;                 // available and not retired
  bool severalSelected = false;
  int interfaceLanguage = 0;  // 0 English
};

// The item's text, check and enable; popupEnabled for the items that head a popup
// (32852, 32869, 32875). Every item is disabled without a current section.
CommandState headerAttributeUpdate(int id, const HeaderAttributeInput& in);

// Resets the attribute of item `id` of section `h` to the project's layout `project`
// under transaction kind 19: whether the entry changed. The handle names a section.
bool resetHeaderAttribute(ZEQPIO& store, SectionHandle h, int id, const HeaderLayout& project);

}  // namespace zeq::ui
