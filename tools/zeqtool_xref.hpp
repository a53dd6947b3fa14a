#pragma once
// zeqtool project xref: the cited sections and standards of every live native section.

namespace zeqtool {

// argv after "project xref"; returns the exit status.
int runProjectXref(int argc, char** argv);

}  // namespace zeqtool
