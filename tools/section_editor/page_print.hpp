#pragma once
// Printing a section from the stand-in editor: its pages as plain UTF-8 text, handed to a
// print program ("lp" unless told otherwise) as a private file that is removed once the
// program has taken it.

#include <string>
#include <string_view>

#include "platform/shell/shell.hpp"
#include "tools/section_editor/section_rows.hpp"

namespace zeq::section_editor {

inline constexpr const char* kDefaultPrintProgram = "lp";

// Pages `first` to `last` (1-based; first 0 is the first page, last 0 or 999 or beyond
// the end is the last one): each line at its indent column, control bytes as blanks,
// pages apart by form feeds. Empty when the range holds no page.
std::string renderPages(const SectionRows& rows, int first, int last);

// Writes `text` into a new private file, runs `program` with "--" and the file's absolute
// path and waits for it, then removes the file: true, or false with `error`.
bool printText(shell::Shell& shell, const std::string& program, std::string_view text, std::string& error);

}  // namespace zeq::section_editor
