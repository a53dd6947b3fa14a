#pragma once
// The private per-user temporary folder: $XDG_RUNTIME_DIR/<program>-<uid>, else
// $TMPDIR (default /tmp)/<program>-<uid>, mode 0700. A folder that exists with another
// owner, with wider permissions or as a symbolic link is refused, never reused.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file.hpp"

namespace zeq::files {

// The folder's path (created when missing): 0, or -48 when it cannot be made or is refused.
int privateTempFolder(std::string& outPath);

// A folder `name` (a plain name) inside the private folder, made and checked the same
// way (mode 0700, ours, not a link): 0, or -48.
int privateTempSubfolder(const std::string& name, std::string& outPath);

// Why a folder is not taken as a private folder of ours.
enum class FolderRefusal : std::uint8_t {
  none,          // it is one
  notMade,       // it is missing and cannot be made, or cannot be looked at: `error`
  symbolicLink,  // a link sits at its name, whatever it points to
  notFolder,     // something else sits at its name
  notOurs,       // another user owns it: `owner`
  openToOthers,  // the group or others have rights on it: `mode`
};

struct FolderCheck {
  FolderRefusal refusal = FolderRefusal::none;
  std::string path;         // the folder judged
  int error = 0;            // notMade: the system's error number
  unsigned mode = 0;        // the permission bits found (07777)
  unsigned long owner = 0;  // the owner's uid found
};

// Why privateTempFolder, or privateTempSubfolder(subfolder) when one is named, refuses:
// the first folder on the way that is not a private folder of ours, judged (and made when
// missing) as they judge it; refusal none when both are accepted. The codes those give
// stay -48: this is for the message that says what is wrong.
FolderCheck explainPrivateTempFolder(const std::string& subfolder = {});

// The refusal said in English: "the private folder /run/user/1000/vantorq-1000 is open
// to others (mode 0755)"; empty for none.
std::string folderRefusalText(const FolderCheck& check);
// Permission bits as the refusal writes them: "0755".
std::string folderModeText(unsigned mode);

// A new file in the private folder, named prefix + six random characters + suffix,
// created exclusively (mkostemps) with mode 0600. -41 when no name can be made.
int createPrivateTempFile(const std::string& prefix, const std::string& suffix, std::string& outPath,
                          std::unique_ptr<File>& outFile);

// A new, empty file in the private folder, made exclusively (mode 0600), named prefix
// (default "zxq") + six random characters. 0, -41 or -48.
int makeTempFileName(std::string& outPath, const char* prefix = nullptr);

// The private folder with a trailing '/': 0 or -48.
int tempFolderPath(std::string& out);

// Whether `path` names an entry of the private folder or of a folder below it, judged
// by its resolved folder part; the last name of the path is not followed.
bool isInPrivateTempFolder(const std::string& path);

// Removes a regular file of this user inside the private folder (isInPrivateTempFolder),
// never through a symbolic link at its name. 0; -40 when nothing is there; -48 when it is
// refused (outside the folder, a link, not a regular file, not ours); -55 when the
// removal fails.
int removePrivateTempFile(const std::string& path);

// A text file in the private folder for a viewer to show. With a base name the file is
// "<base>.txt" (replaced when it is already ours; a link or a file not ours there is
// refused), else a new unique name: "zxq", six random characters, ".txt". The file stays
// until the program ends, so the viewer can read it at its own pace; the process that
// wrote it removes it at its exit. 0 with `outPath` set; -48 when the base name is not a
// plain name or the file cannot be made; -41 when no unique name can be made; -55 when
// it cannot be written.
int writeViewerFile(std::string_view bytes, const std::string& baseName, std::string& outPath);

// Temporary files that name the process that made them: prefix + the process id + "-" +
// its start ("-" after it; clock ticks since the boot) + anything + suffix, or without
// the start where /proc cannot tell it. This process's names for them start with
// ownPrefix(prefix).
std::string ownPrefix(const std::string& prefix);

// Removes from `folder` the regular files named as above whose process has ended (none
// has its id, or the one that has it started at another time than the name says: a live
// process's file is never touched) and that no open file holds a lock on (an editor
// still working on a data file, a writer's lock). Each is removed while this holds its
// lock (removeLockedFile). Returns how many were removed.
int removeEndedProcessFiles(const std::string& folder, const std::string& prefix, const std::string& suffix);

// Removes from `folder` the files that writers killed while they wrote left under any
// name: NAME + `marker` + the maker as ownPrefix names it + a number (a save's temporary
// "p.spp.tmp<pid>-<start>-0", with the marker ".spp.tmp"), NAME anything, whose process
// has ended as removeEndedProcessFiles judges it. Only a regular file of this user with
// no other name, that no open file holds a lock on; each is looked at and removed by its
// name in the folder, never through a symbolic link. Returns how many were removed.
int removeEndedProcessFilesMarked(const std::string& folder, const std::string& marker);

// The same in the private folder for files no one holds a lock on, which need not be
// writable (an editing run's read-only index file): only a regular file of this user
// with no other link, by its name in that folder, never through a symbolic link; never
// this process's own. Returns how many were removed.
int removeEndedProcessPrivateFiles(const std::string& prefix, const std::string& suffix);

// For tests: the program name used in the folder name (default "vantorq").
void setTempFolderProgramName(const std::string& name);

}  // namespace zeq::files
