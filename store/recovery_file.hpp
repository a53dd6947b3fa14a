#pragma once
// Recovery files: the text of a section the section editor holds, kept in the private
// folder so that nothing typed or saved there is lost when the editor or the program
// dies. The editor writes the file shortly after each change it holds and rewrites it
// with the text of each save; the program removes it once a commit of the project holds
// that text (or the user throws the project's changes away), and offers back at the next
// open of the project what the project does not hold. Only the same user's processes
// read and write them; each is named after its key (the project and the section),
// written whole under a new name and renamed into place, so a crash leaves either the
// old file or the new one.
//
// Layout (little-endian): "ZEQRCV1" and a NUL; u64 the time it was written (seconds
// since 1970); u32 and bytes, three times: the project, the section, the text (code page
// 437 line-pair bytes as a save writes them).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeq {

struct Recovery {
  std::string project;  // the project's path as the program poked it
  std::string section;  // the section's number, else its handle
  std::int64_t writtenAt = 0;
  std::string text;
  friend bool operator==(const Recovery&, const Recovery&) = default;
};

// A field longer than this (or a file larger than the three together) is refused.
inline constexpr std::size_t kRecoveryFieldLimit = 64u << 20;

std::string encodeRecovery(const Recovery& r);
// The record, or none with `error` when the bytes are not one.
std::optional<Recovery> decodeRecovery(std::string_view bytes, std::string& error);

// The folder of the recovery files: "recovery" in the private folder (made 0700, ours).
// 0, or -48 when it cannot be used.
int recoveryFolder(std::string& out);
// The file of a key in `folder`: "<folder>/<16 hex digits>.rcv".
std::string recoveryPath(const std::string& folder, std::string_view project, std::string_view section);
// The section part of a key, from what the program poked as the section's name: its
// leading number with the blanks inside it ("01 23 45" of "01 23 45 Painting"), else the
// run's topic (the section handle as "%8.8X"). The editor and the program both take it
// from here, so that they name the same file.
std::string recoverySection(std::string_view sectionName, std::string_view topic);
// Whether `folder` holds any recovery file (a cheap look before a walk over sections).
bool anyRecoveryFiles(const std::string& folder);

// Writes the record atomically (a new file of mode 0600, synced, renamed over the old
// one): true, or false with `error`.
bool writeRecovery(const std::string& path, const Recovery& r, std::string& error);
// The record at `path`: none when there is no file (`error` empty), or with `error` when
// the file is a link, not ours, not a regular file or not a record. A record whose key
// is not the one asked for is no match (none, `error` empty).
std::optional<Recovery> readRecovery(const std::string& path, std::string_view project, std::string_view section,
                                     std::string& error);
// Removes the file at `path` if it is there (never through a link).
void removeRecovery(const std::string& path);
// Removes the file at `path` only while it holds the record of that key with exactly
// `text`: a file the editor has meanwhile rewritten with newer typing stays. The file is
// first moved aside, so that a rewrite that lands while it is looked at is never the one
// removed. True when it was removed.
bool removeRecoveryHolding(const std::string& path, std::string_view project, std::string_view section,
                           std::string_view text);

}  // namespace zeq
