#pragma once
// zeqtool project import-old: an old-generation project imported and saved as a new
// project through the project documents, as the application runs them.

namespace zeqtool {

// argv after "project import-old"; returns the exit status.
int runImportOld(int argc, char** argv);

}  // namespace zeqtool
