#pragma once
// The stand-in editor with windows: the toolkit's loop, which pumps the service, and the
// factory of its section windows. No toolkit header here: the program's main includes it.

#include "tools/section_editor/editor_service.hpp"

namespace zeq::section_editor {

WindowFactory wxWindowFactory();

// Runs the toolkit until the service has finished: its exit status, or 1 when the toolkit
// cannot start (no display), told on standard error.
int runWithWindows(EditorService& service, const char* programName);

}  // namespace zeq::section_editor
