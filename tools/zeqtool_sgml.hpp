#pragma once
// zeqtool sgml: looking inside structured masters.

namespace zeqtool {

// argv after "sgml"; returns the exit status.
int runSgml(int argc, char** argv);

}  // namespace zeqtool
