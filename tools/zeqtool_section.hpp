#pragma once
// zeqtool section: the structure list of a section file, and the compare of two versions.

#include <string>
#include <string_view>

namespace zeqtool {

// argv after "section"; returns the exit status.
int runSection(int argc, char** argv);

// How a section file is read: its format line (when it has one) gives the column format
// and the language; without one the text is read in the standard format as English.
struct SectionReading {
  bool hasFormatLine = false;
  int format = 0;
  bool french = false;
};
SectionReading sectionReadingOf(std::string_view text);

}  // namespace zeqtool
