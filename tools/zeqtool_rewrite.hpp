#pragma once
// zeqtool project uppercase-titles and project renumber: the section rewrites that run
// over a project's sections and check the new texts in.

namespace zeqtool {

// argv after "project uppercase-titles"; returns the exit status.
int runProjectUppercaseTitles(int argc, char** argv);
// argv after "project renumber"; returns the exit status.
int runProjectRenumber(int argc, char** argv);

}  // namespace zeqtool
