#pragma once
// The transcript of a stand-in editor run: one JSON line for each transaction it receives
// (and each connect, advise acknowledgement and disconnect), in the order they arrive,
// written through at once so that a reader sees every line while the editor runs:
//   {"type":"poke","topic":"0000104A","item":"/SETPROJNAME","data":"/home/me/p.spp"}
//   {"type":"execute","topic":"0000104A","command":"/FILEOPEN"}
// Texts that are not UTF-8 are read as Windows-1252.

#include <string>
#include <string_view>

namespace zeq::section_editor {

class Transcript {
 public:
  Transcript() = default;
  ~Transcript();
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;

  // Starts the file afresh (never through a link): true, or false with `error`.
  bool open(const std::string& path, std::string& error);
  bool isOpen() const { return fd_ >= 0; }

  // One line; `key` is "item" or "command" (empty: no name), `data` is left out when null.
  void record(std::string_view type, std::string_view topic, std::string_view key, std::string_view name,
              const std::string* data = nullptr);

 private:
  int fd_ = -1;
};

}  // namespace zeq::section_editor
