#pragma once
// Recovery files: the text of a section whose run ended while the editor held changes
// that were neither saved nor discarded (the program was killed, or went away), kept in
// the private folder so that the next run of that section can offer it back. Only this
// editor writes them, for the same user; each is named after its key (the project and
// the section), written whole under a new name and renamed into place, so a crash leaves
// either the old file or the new one.
//
// Layout (little-endian): "ZEQRCV1" and a NUL; u64 the time it was written (seconds
// since 1970); u32 and bytes, three times: the project, the section, the text (code page
// 437 line-pair bytes as a save writes them).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zeq::section_editor {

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

}  // namespace zeq::section_editor
