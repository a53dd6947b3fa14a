#pragma once
// The registry as files: one text file per root, keys of typed values (32-bit DWORDs
// and byte strings). Names match without regard to ASCII case and keep their case.
// Standard library and POSIX only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_codes.hpp"

namespace zeq::registry {

enum class Type { Dword, String };

struct Value {
  Type type = Type::String;
  std::uint32_t dword = 0;
  std::string text;  // bytes (code page 437 inside the program)
  friend bool operator==(const Value&, const Value&) = default;
};

// Results of load and save.
inline constexpr int kOk = 0;
inline constexpr int kDamaged = -1;     // the file could not be parsed (set aside when writable)
inline constexpr int kUnreadable = -2;  // the file exists but cannot be read (permissions, I/O)
using files::kWriteFailed;              // -55: the file layer's write error

// One root. Keys are paths with "\" ("Settings\Project").
class Store {
 public:
  // A store over `file`; a read-only one (the machine-wide root) is never written.
  Store(std::string file, bool writable);

  // Reads the file. An absent file (or folder) is an empty store and gives 0, silently.
  // A damaged file: kDamaged; when writable it is renamed aside (the message says where)
  // and the store starts empty, so the next save writes a fresh file. kUnreadable for
  // other failures. `message` gets one clear sentence for the user on failure.
  int load(std::string& message);

  std::optional<Value> get(std::string_view key, std::string_view name) const;
  bool hasKey(std::string_view key) const;
  // Every value of a key, by name in its stored case.
  std::vector<std::pair<std::string, Value>> values(std::string_view key) const;

  // Changes apply to memory and are saved at once, except inside a batch. 0 or the
  // save's code. A read-only store refuses (kWriteFailed).
  int set(std::string_view key, std::string_view name, const Value& value);
  int remove(std::string_view key, std::string_view name);

  // Writes gathered between begin and end are saved once, at the end.
  void beginBatch();
  int endBatch();

  // Saves this process's changes: under an advisory lock on a separate lock file, re-reads
  // the file, applies the changes made since the last save, and writes (temporary file,
  // fsync, rename, folder fsync) only when the content differs. 0 or kWriteFailed.
  int save();

  const std::string& file() const { return file_; }
  // The message of the last failed save, for the caller's notice; after a save that
  // succeeded, the notice of a damaged file it found and set aside (else empty).
  const std::string& lastError() const { return lastError_; }

 private:
  struct Change {
    std::string key, name;
    std::optional<Value> value;  // none: removed
  };
  std::string file_;
  bool writable_;
  int batch_ = 0;
  // key (upper case) -> (stored key name, name (upper case) -> (stored name, value))
  struct Key {
    std::string name;
    std::map<std::string, std::pair<std::string, Value>> values;
  };
  std::map<std::string, Key> keys_;
  std::vector<Change> pending_;
  std::string lastError_;
  friend struct StoreCodec;
};

// The two roots of the program: per-user under $XDG_CONFIG_HOME (default ~/.config) and
// machine-wide under the first folder of $XDG_CONFIG_DIRS (default /etc/xdg), both below
// maker/application: "<root>/<maker>/<application>/registry".
struct Paths {
  std::string user;
  std::string machine;
};
Paths defaultPaths(const std::string& maker, const std::string& application);

// The profile functions of the desktop framework over the per-user root.
class Profile {
 public:
  explicit Profile(Store& user) : user_(user) {}
  // An absent value, or one of the other type, reads as `fallback`.
  std::uint32_t getInt(std::string_view key, std::string_view name, std::uint32_t fallback) const;
  std::string getString(std::string_view key, std::string_view name, const std::string& fallback) const;
  // 1 on success, 0 on failure (the framework's results).
  int writeInt(std::string_view key, std::string_view name, std::uint32_t value);
  // A null text does nothing (1); an empty text deletes the value.
  int writeString(std::string_view key, std::string_view name, const std::string* text);
  Store& store() { return user_; }

 private:
  Store& user_;
};

}  // namespace zeq::registry
