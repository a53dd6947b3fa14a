#pragma once
// zeqtool project: the project file commands (new, add, dump, text, checkout, checkin,
// save-as, export) and the dispatch of the project commands kept in files of their own.

namespace zeqtool {

// argv after "project"; returns the exit status.
int runProject(int argc, char** argv);

}  // namespace zeqtool
