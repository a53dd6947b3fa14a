#pragma once
// Where the open prompts start. Callers hand a starting name as the program has always
// written them: a remembered folder followed by "*.spp", a drive and a pattern ("C:\*.spp"),
// or a folder and a file name. The prompt needs a folder of this system, the name it
// proposes, and the entry of its filter that the pattern picks.

#include <string>
#include <string_view>

namespace zeq::ui {

struct PromptStart {
  std::string folder;    // an existing host folder; empty when none was found
  std::string fileName;  // the name proposed; empty when the start named a pattern
  int filterIndex = 0;   // the filter entry whose patterns hold the start's pattern
  friend bool operator==(const PromptStart&, const PromptStart&) = default;
};

// The folders a start falls back on and maps stored paths below.
struct PromptFolders {
  std::string documents;  // the user's documents folder; empty when there is none
  std::string home;
};

// Splits a starting name at its last separator ("\" or "/"; a drive "C:" with nothing
// after it counts as one). The folder part:
//   - an absolute host path is taken when it is an existing folder;
//   - anything else is a stored path, mapped below the documents folder (the drive's
//     root stands for it) with files::mapStoredPath; a bare drive is the documents folder;
//   - a folder that cannot be found gives the documents folder, else the home folder.
// The last part is a pattern when it holds "*" or "?", else the proposed file name. The
// pattern (its first item before ";") picks the first filter entry that lists it, in any
// case; the first entry when none does. `filter` is "NAME|*.a;*.b|NAME|*.c".
PromptStart splitStartingName(const std::string& name, const std::string& filter, const PromptFolders& folders);

// The application's open prompts as the dialogs that browse for a file ask for them: the
// starting name goes in `name` ("C:\*.*" starts in the user's documents folder); 1 with
// the chosen host path there, or 0 when the user cancelled.
class OpenPrompts {
 public:
  virtual ~OpenPrompts() = default;
  virtual int promptOpenAnyFile(std::string& name) = 0;
  virtual int promptOpenTextFile(std::string& name) = 0;
  virtual int promptOpenProjectFile(std::string& name) = 0;
};

// A remembered folder and a pattern as one starting name: "FOLDER" "*.spp", with the
// separator between them that the folder lacks.
std::string startingName(std::string_view folder, std::string_view pattern);

}  // namespace zeq::ui
