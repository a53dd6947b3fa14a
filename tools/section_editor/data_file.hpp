#pragma once
// The data file of a checked-out section, as the editor's side of the store's contract
// holds it (store/section_checkout.hpp): opened read-write without following a link, only
// a regular file of ours inside the private folder, locked with an open-file-description
// write lock over the whole file for as long as it is open; saves go into the same file
// and reach the disk before they are reported.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zeq::section_editor {

class DataFile {
 public:
  DataFile() = default;
  ~DataFile() { close(); }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;

  // Opens and locks the file: true, or false with `error` saying why (outside the private
  // folder, a link, not a regular file, not ours, held by another editor, ...).
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // The whole file: true, or false with `error`.
  bool read(std::string& out, std::string& error) const;
  // Replaces the file's bytes in place and syncs them: true, or false with `error`.
  bool write(std::string_view bytes, std::string& error);
  // Closes the file, which drops the lock.
  void close();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace zeq::section_editor
