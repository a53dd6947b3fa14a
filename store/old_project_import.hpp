#pragma once
// Importing a previous-generation project (a ".prj" section list and its ".res" page
// format) into a fresh project slot. The store's operations are declared with ZEQPIO
// (store/project_store.hpp); this header adds what the import reports back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "store/old_project_files.hpp"
#include "store/project_store.hpp"

namespace zeq {

// What an import met that the user is told about afterwards. Texts are code page 437,
// as the ".prj" holds them.
struct OldImportReport {
  struct Entry {
    std::size_t position = 0;  // 1-based place of the entry in the ".prj"
    std::int32_t number = 0;   // its section number as stored
    std::string fileName;
    std::string title;  // the title as kept (at most 79 characters)
  };
  std::vector<Entry> cutTitles;      // titles longer than 79 characters, cut (-12)
  std::vector<Entry> badNumbers;     // numbers outside 0-99999, left empty (-12)
  std::size_t ignoredTail = 0;       // bytes after the last whole entry
  std::vector<std::string> skipped;  // file names not found or refused (message 165)
  std::vector<std::string> failed;   // file names empty, unreadable or not added (message 166)
  int imported = 0;                  // sections added

  // Something the import document must warn about beyond messages 165 and 166.
  bool needsWarning() const { return !cutTitles.empty() || !badNumbers.empty() || ignoredTail != 0; }
};

namespace oldproject {

// The ".res" beside a ".prj": its base name with ".res", in its folder, found exactly
// first, then without regard to ASCII case. The exact name when neither exists.
std::string resPathFor(const std::string& prjPath);

// The project title of an imported ".prj" (host path, UTF-8): the path, absolute, without
// the file name's extension, as code page 437; its last 80 characters when longer.
std::string projectTitleFor(const std::string& prjPath);

}  // namespace oldproject

}  // namespace zeq
