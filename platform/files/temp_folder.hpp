#pragma once
// The private per-user temporary folder: $XDG_RUNTIME_DIR/<program>-<uid>, else
// $TMPDIR (default /tmp)/<program>-<uid>, mode 0700. A folder that exists with another
// owner, with wider permissions or as a symbolic link is refused, never reused.

#include <memory>
#include <string>

#include "platform/files/file.hpp"

namespace zeq::files {

// The folder's path (created when missing): 0, or -48 when it cannot be made or is refused.
int privateTempFolder(std::string& outPath);

// A new file in the private folder, named prefix + six random characters + suffix,
// created exclusively (mkostemps) with mode 0600. -41 when no name can be made.
int createPrivateTempFile(const std::string& prefix, const std::string& suffix,
                          std::string& outPath, std::unique_ptr<File>& outFile);

// Temporary files that name the process that made them: prefix + the process id + "-" +
// anything + suffix. This process's names for them start with ownPrefix(prefix).
std::string ownPrefix(const std::string& prefix);

// Removes from `folder` the regular files named as above whose process has ended (one
// that cannot be found: a live process's file is never touched) and that no open file
// holds a lock on (an editor still working on a data file, a writer's lock). Each is
// unlinked while this holds its lock. Returns how many were removed.
int removeEndedProcessFiles(const std::string& folder, const std::string& prefix, const std::string& suffix);

// For tests: the program name used in the folder name (default "vantorq").
void setTempFolderProgramName(const std::string& name);

}  // namespace zeq::files
