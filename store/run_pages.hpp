#pragma once
// The pages of an editing run: the page setting the program gives the editor for a
// section, and the figures the editor reports back of the pages it laid the text out on.
// The layout itself is the editor's; the store only keeps what it is told.

#include <cstdint>
#include <string>

#include "store/section_handle.hpp"

namespace zeq {

class ZEQPIO;

// What a run reports of its section's pages (a save report's details: width in bits 0-15,
// page count in 16-23, character size in 24-31). 0 in a field: not reported.
struct RunPages {
  int pageWidth = 0;  // hundredths of an inch
  int pageCount = 0;
  int charSize = 0;  // 0 stands for 66
  static RunPages ofReport(std::uint32_t details) {
    return {static_cast<int>(details & 0xFFFFu), static_cast<int>((details >> 16) & 0xFFu),
            static_cast<int>((details >> 24) & 0xFFu)};
  }
};

// The page width a run lays the section out on (hundredths of an inch): the section's own,
// unless the project sets a width of its own that the section does not. 0 for a handle
// that names no loaded section of an open project.
int runPageWidth(ZEQPIO& store, SectionHandle h);

// The project's print margins as the editor is given them: "left top right bottom" in
// hundredths of an inch, "0 0 0 0" for a slot that holds no project.
std::string runPrintMargins(ZEQPIO& store, int slot);

}  // namespace zeq
