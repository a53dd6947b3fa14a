#pragma once
// zeqtool titles: the title databases loaded from files.

namespace zeqtool {

// argv after "titles"; returns the exit status.
int runTitles(int argc, char** argv);

}  // namespace zeqtool
