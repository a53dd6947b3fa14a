#pragma once
// zeqtool doc: what the document import makes of a word-processor file.

namespace zeqtool {

// argv after "doc"; returns the exit status.
int runDoc(int argc, char** argv);

}  // namespace zeqtool
