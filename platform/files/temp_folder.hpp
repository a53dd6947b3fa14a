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

// For tests: the program name used in the folder name (default "vantorq").
void setTempFolderProgramName(const std::string& name);

}  // namespace zeq::files
