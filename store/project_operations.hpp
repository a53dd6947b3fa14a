#pragma once
// Helpers of the project-wide section operations that other parts of the store share:
// the settings trace hook and the confinement of export file names to a chosen folder.

#include <string>
#include <string_view>

namespace zeq {

// The trace hook of the settings pages: names the setting about to change (null for
// none). It writes to the trace sink, which stays closed in the product.
void traceCall(int level, const char* operation);

// A name that can only mean one file inside a folder: not empty, not "." or "..", and
// without separators ('/', '\\', ':') or NUL. Names taken from files pass through here.
bool isPlainFileName(std::string_view name);

// Where an export file of `fileName` lives: `folder` (a host path, the folder the user
// chose), then `storedSubFolder` (stored DOS form; its drive and leading separators are
// dropped, "." parts skipped) as a sub-folder. `outPath` always receives the joined path
// for messages. 0 when the path is confined; -48 when the name is not plain, a sub-folder
// part is "..", or the resolved parent folder does not lie inside the chosen folder's real
// path; -43 when the parent folder does not exist. `outParent` receives the resolved
// parent folder on 0.
int confineExportPath(const std::string& folder, std::string_view storedSubFolder, std::string_view fileName,
                      std::string& outPath, std::string* outParent = nullptr);

// A stored DOS path split into its folder (drive dropped), base name and extension. The
// export and the removal of export files both read stored paths through it, so that the
// removal finds what the export wrote.
struct StoredPath {
  std::string folder;
  std::string stem;
  std::string extension;  // with its dot
};
StoredPath splitStoredPath(std::string_view path);

}  // namespace zeq
