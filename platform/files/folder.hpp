#pragma once
// An open folder. Names below it are looked up, made and removed one level at a time
// relative to the open folder and never through a symbolic link, so a path that comes
// partly from a file cannot be led elsewhere by a link planted in it, nor by a folder
// renamed above it meanwhile.

#include <memory>
#include <string>
#include <vector>

#include "platform/files/file.hpp"

namespace zeq::files {

enum class EntryKind { None, Folder, RegularFile, Link, Other };

class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Opens the folder at `path`: 0; -49 when it does not exist (or a part of the path is
  // not a folder); -48 when it cannot be opened or, with Links::Refuse, is a link.
  static int open(const std::string& path, Folder& out, Links links = Links::Follow);

  bool isOpen() const { return fd_ >= 0; }

  // Opens the levels below this folder one by one (each a plain name), never through a
  // link; with `create`, missing levels are made (below this folder only). No levels:
  // this folder again. 0 with `out` open on the last level; -49 when a level is
  // missing; -48 when a link or a non-folder is in the way or a level cannot be made.
  int openLevels(const std::vector<std::string>& levels, bool create, Folder& out) const;

  // What `name` is, the link itself when it is one.
  EntryKind entryKind(const std::string& name) const;

  // A new file `name`, created exclusively and never through a link: 0; -42 when
  // anything is there; -49 / -48 when it cannot be created.
  int createFile(const std::string& name, std::unique_ptr<File>& out,
                 Permissions permissions = Permissions::Shared) const;

  // Removes the entry `name` (a file or a link, never a folder): 0; -40 when nothing is
  // there; -55 when it cannot be removed.
  int removeEntry(const std::string& name) const;

 private:
  explicit Folder(int fd) : fd_(fd) {}
  void reset(int fd);
  int fd_ = -1;
};

}  // namespace zeq::files
