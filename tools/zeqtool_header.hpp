#pragma once
// zeqtool header: what the header reader finds in a section file.

namespace zeqtool {

// argv after "header"; returns the exit status.
int runHeader(int argc, char** argv);

}  // namespace zeqtool
