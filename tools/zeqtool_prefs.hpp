#pragma once
// zeqtool prefs: the settings the program would start with, and a new project's defaults.

namespace zeqtool {

// argv after "prefs"; returns the exit status.
int runPrefs(int argc, char** argv);

}  // namespace zeqtool
