#pragma once
// The options of one opening of a section for an editing run: the print range and its
// flags, the further sections of a series print and the export target. The store keeps
// at most one per section and never looks inside; the workspace makes, copies and reads it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/section_handle.hpp"

namespace zeq {

struct EditorRunOptions {
  int firstPage = 0;
  int lastPage = 0;        // 999: to the end of the section
  int pauseSeconds = 0;    // 0 to 9, after a print command
  int optionFlag = 0;      // the first "Y"/"N" word of a print command
  int floatingFooter = 0;  // the second "Y"/"N" word
  int suppressRepaginate = 0;
  int suppressReformat = 0;
  std::vector<SectionHandle> seriesHandles;  // further sections of a series, in print order
  std::optional<std::string> exportTarget;   // none unless an export names one

  friend bool operator==(const EditorRunOptions&, const EditorRunOptions&) = default;
};

}  // namespace zeq
