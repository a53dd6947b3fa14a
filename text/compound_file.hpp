#pragma once
// A small reader of the directory of a compound file (the structured-storage container
// of Word documents), enough to tell whether its root storage holds the summary
// information stream. The input is untrusted: every sector number is checked against
// the file, every chain is bounded by the file's sector count and a chain or directory
// tree that comes back on itself is an error. Standard library only.

#include <cstdint>
#include <span>
#include <string>

namespace zeq {

// Results of hasSummaryInfoStream.
namespace compound_file {
inline constexpr int kHasStream = 1;
inline constexpr int kNoStream = 0;
inline constexpr int kNotCompound = -1;   // too short for a header, or no signature
inline constexpr int kBadHeader = -2;     // byte order, version or sector shift wrong
inline constexpr int kBadSector = -3;     // a sector number outside the file, or truncated
inline constexpr int kLoop = -4;          // a chain or the directory tree loops
inline constexpr int kCannotRead = -5;    // the file cannot be opened or read (path form)
inline constexpr int kBadDirectory = -6;  // no root entry, or a tree link outside the directory
// The stream's name as the directory stores it (UTF-16LE on disk).
inline constexpr char kSummaryStreamName[] = "\005SummaryInformation";
}  // namespace compound_file

// 1 when the root storage of the compound file `file` holds a stream named
// "\005SummaryInformation" (compared without case, as storage names are), 0 when it
// does not, or a negative code above when the file is not a sound compound file.
int hasSummaryInfoStream(std::span<const std::uint8_t> file);
// The same over the file at `path`, reading only the header, the allocation table and
// directory sectors it needs.
int hasSummaryInfoStream(const std::string& path);

}  // namespace zeq
