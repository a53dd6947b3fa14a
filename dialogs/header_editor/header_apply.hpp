#pragma once
// The header editor's confirmed edits written into every ordinary section of its project:
// a Change run merges the collected project texts into each section's stored header, a
// Resize run lays each header out again with the project's layout. Each section is taken
// out, merged, checked in as a new record under the workspace's transaction record, and
// committed when the project auto-saves; the run goes under the workspace's busy cursor. A
// section whose text holds no header block the layout reads is left as it is, and the
// run names all of them in one message at its end (162).

#include <cstdint>
#include <string>
#include <string_view>

#include "dialogs/header_editor/header_run_list.hpp"

namespace zeq::ui {

class Workspace;

// The commands of the editor's change requests (the low 16 bits of the word).
namespace headercmd {
inline constexpr int kApplyTexts = 0;
inline constexpr int kProjectText = 1;
inline constexpr int kDateText = 5;
inline constexpr int kSecondProjectLine = 6;
inline constexpr int kApplyLayout = 254;
inline constexpr int kStartChange = 255;
}  // namespace headercmd

// The command word of a text: the command, with the changed flag in bits 16-23.
constexpr std::uint32_t headerCommandWord(int command, bool changed) {
  return static_cast<std::uint32_t>(command & 0xFFFF) | (changed ? 0x10000u : 0u);
}

// The bits of a section's attribute-use byte (SectionEntry::attributeUse).
inline constexpr std::uint8_t kAttrUseChanged = 0x01;
inline constexpr std::uint8_t kAttrUseResized = 0x02;

// The editor's change callback: 254 runs resizeHeader, any other command changeHeader.
void onHeaderCommand(HeaderRunList& viewers, Workspace& workspace, std::string_view text, std::uint32_t command);
// By command: 255 starts, 1/5/6 store a text (code page 437, cut to 120/64/120; the
// presence bit only with `changed`), 0 applies. A text or apply without a start does
// nothing.
void changeHeader(HeaderRunList& viewers, Workspace& workspace, int command, std::string_view text, int changed);
void resizeHeader(HeaderRunList& viewers, Workspace& workspace);

}  // namespace zeq::ui
