#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_codes.hpp"

namespace zeq::files {

// What a file read whole is taken as, with a size far above any real one of its kind: a
// larger file is refused before a byte is read, rather than taking minutes and gigabytes
// to end in a text nobody wrote.
struct InputKind {
  const char* what;     // for messages: "a section text"
  std::uint64_t limit;  // bytes
};
inline constexpr InputKind kSectionTextInput{"a section text", 64ull << 20};
inline constexpr InputKind kMasterInput{"a structured master", 512ull << 20};
inline constexpr InputKind kDocumentInput{"a document", 256ull << 20};
inline constexpr InputKind kSettingsInput{"a settings file", 16ull << 20};
inline constexpr InputKind kOldProjectInput{"an old project file", 64ull << 20};
inline constexpr InputKind kResourceInput{"a resource bundle", 16ull << 20};

// 0 when a file of `size` bytes may be read as `kind`; else kTooLarge, and `why` (when
// given) says so: "PATH is N bytes, more than the M bytes a section text may have".
int checkInputSize(const std::string& path, std::uint64_t size, const InputKind& kind, std::string* why = nullptr);
// The reason without the path: "is N bytes, more than the M bytes a section text may have".
std::string tooLargeText(std::uint64_t size, const InputKind& kind);

// Reads a whole file (or its first maxBytes when maxBytes is not 0) into out.
// 0, or -40 missing, -48 cannot open or not a regular file, -53 read error, -54 fewer
// bytes than its size. Input from outside is read with the form below.
int readWholeFile(const std::string& path, std::string& out, std::size_t maxBytes = 0);
// The same for the whole of an input of `kind`: a file above its limit gives kTooLarge
// and the reason in `why`.
int readWholeFile(const std::string& path, std::string& out, const InputKind& kind, std::string* why = nullptr);

// A whole file's bytes in storage that the next read into it takes again: file after file
// is read into the same pages, and none is zero-filled before the read.
class FileBytes {
 public:
  const char* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  friend int readWholeFile(const std::string& path, FileBytes& out, const InputKind& kind, std::string* why);
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
// readWholeFile into out, in one read where the file allows; its earlier bytes are gone
// from the start, and on failure it holds none.
int readWholeFile(const std::string& path, FileBytes& out, const InputKind& kind, std::string* why = nullptr);

// Writes the bytes from the start of the file, opened by the mode bits of file.hpp.
// kModeCreate makes a missing file (and empties an existing one unless kModeNoTruncate);
// without it the file must exist and bytes past the new data stay. 0, -40 missing
// without kModeCreate, -49 the folder is missing (with kModeCreate), -48 other open
// failures, -55 write error (a failing close too); on failure errno says why.
int writeWholeFile(const std::string& path, std::string_view bytes, unsigned flags);

// The file's modification time: 0, or -40 when it cannot be read.
int fileModificationTime(const std::string& path, std::time_t& out);

}  // namespace zeq::files
