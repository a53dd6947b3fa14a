#pragma once
// Why a project file could not be opened, loaded or replaced, as one value: the store
// says it in English after the file's name (the diagnostic tool), and the project
// documents say it in the interface's language through the bundles.

#include <cstdint>
#include <string_view>

namespace zeq {

enum class FileProblem : std::uint8_t {
  none = 0,
  tooManyOpen,
  missing,
  folder,
  notRegular,
  writerElsewhere,
  noWritePermission,
  notOpenableForWriting,
  journalNotRolledBack,
  notOpenableForReading,
  committerBusy,
  unreadable,
  empty,
  shorterThanHeader,
  noHeader,
  newerVersion,
  readOnlyProject,
  notOpenable,
  journalNotRemovable,
  notReplaceable,
  // Found by the load, after a sound header.
  headerUnreadable,
  eventsDamaged,
  eventsCutShort,
  cutInFirstBlocks,
  divisionsDamaged,
  recordsDamaged,
};

inline constexpr int kFileProblemCount = static_cast<int>(FileProblem::recordsDamaged) + 1;

// The English text said after the file's name ("is a folder", "not a project file (it is
// empty)"); empty for none.
std::string_view fileProblemText(FileProblem problem);

}  // namespace zeq
