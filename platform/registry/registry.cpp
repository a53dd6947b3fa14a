#include "platform/registry/registry.hpp"

// The file, one per root, is UTF-8 text with LF line ends:
//
//   ; first-line comment
//
//   [Settings]
//   "Name"=dword:0000FFFF
//   "Other"="text"
//
// - A "[...]" line opens a key; the key's bytes stand as they are (its "\" separates the
//   levels), with bytes 0x80-0xFF as the UTF-8 form of their code page 437 character.
// - A value line is a quoted name, "=", then "dword:" and eight hex digits or a quoted text.
//   Inside quotes: \\ and \" for the backslash and the quote, \xNN for any byte (written for
//   bytes below 0x20 and for 0x7F), bytes 0x80-0xFF as for keys, the rest as they are.
// - Empty lines and lines starting with ";" are ignored.
// - Anything else is damage: a value before the first key, an unknown escape, bad hex, a
//   quote that does not end, a raw control byte, UTF-8 outside the upper half of code
//   page 437, text after a value. A key or a name that appears twice is damage too: the
//   writer never produces it, and the store cannot tell which of the two a person meant.
// Keys and names are written in the order of their upper-case forms, each key after an
// empty line, hex digits in upper case; the reader takes either case.

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "platform/codepage/codepage.hpp"
#include "platform/files/regular_file.hpp"
#include "platform/files/whole_file.hpp"

namespace zeq::registry {

namespace {

constexpr std::string_view kHeaderLine =
    "; registry: [key] lines, then \"name\"=dword:XXXXXXXX or \"name\"=\"text\" values\n";

std::string fold(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool isControl(unsigned char b) { return b < 0x20 || b == 0x7F; }

// The UTF-8 forms of bytes 0x80-0xFF, both ways.
struct UpperHalf {
  std::array<std::string, 128> utf8;
  std::map<std::string, unsigned char, std::less<>> byteOf;
};

const UpperHalf& upperHalf() {
  static const UpperHalf table = [] {
    UpperHalf t;
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      const char c = static_cast<char>(b);
      t.utf8[b - 0x80] = codepage::cp437ToUtf8(std::string_view(&c, 1));
      t.byteOf.emplace(t.utf8[b - 0x80], static_cast<unsigned char>(b));
    }
    return t;
  }();
  return table;
}

const char kHex[] = "0123456789ABCDEF";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void appendQuoted(std::string& out, std::string_view bytes) {
  out.push_back('"');
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) {
      out += upperHalf().utf8[b - 0x80];
    } else if (isControl(b)) {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    } else if (ch == '\\' || ch == '"') {
      out.push_back('\\');
      out.push_back(ch);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

// Reads the code page 437 character whose UTF-8 form starts at line[i]; false when there
// is none.
bool readUpper(std::string_view line, std::size_t& i, std::string& out) {
  const auto lead = static_cast<unsigned char>(line[i]);
  std::size_t len = 0;
  if (lead >= 0xC0 && lead <= 0xDF)
    len = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    len = 3;  // every character of the upper half lies in the basic plane
  if (len == 0 || i + len > line.size()) return false;
  const auto& map = upperHalf().byteOf;
  auto it = map.find(line.substr(i, len));
  if (it == map.end()) return false;
  out.push_back(static_cast<char>(it->second));
  i += len;
  return true;
}

// Reads a quoted text starting at line[i] (the opening quote) and moves i past its end.
bool readQuoted(std::string_view line, std::size_t& i, std::string& out, std::string& why) {
  ++i;
  while (true) {
    if (i >= line.size()) {
      why = "a quoted text that does not end";
      return false;
    }
    const char ch = line[i];
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '"') {
      ++i;
      return true;
    }
    if (ch == '\\') {
      if (i + 1 >= line.size()) {
        why = "a quoted text that does not end";
        return false;
      }
      const char e = line[i + 1];
      if (e == '\\' || e == '"') {
        out.push_back(e);
        i += 2;
      } else if (e == 'x') {
        const int hi = i + 2 < line.size() ? hexDigit(line[i + 2]) : -1;
        const int lo = i + 3 < line.size() ? hexDigit(line[i + 3]) : -1;
        if (hi < 0 || lo < 0) {
          why = "a \\x escape without two hex digits";
          return false;
        }
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 4;
      } else {
        why = "an unknown escape";
        return false;
      }
    } else if (isControl(b)) {
      why = "a control character that is not escaped";
      return false;
    } else if (b >= 0x80) {
      if (!readUpper(line, i, out)) {
        why = "a character outside code page 437";
        return false;
      }
    } else {
      out.push_back(ch);
      ++i;
    }
  }
}

// A key may hold any byte but the control bytes; it must not be empty.
bool validKey(std::string_view key) {
  if (key.empty()) return false;
  for (char ch : key)
    if (isControl(static_cast<unsigned char>(ch))) return false;
  return true;
}

std::string sysText(int err) { return std::strerror(err); }

std::string parentFolder(const std::string& file) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

enum class ReadResult { Ok, Absent, Failed };

ReadResult readWhole(const std::string& path, std::string& out, std::string& why) {
  out.clear();
  if (path.empty()) return ReadResult::Absent;
  // Only a regular file is opened: a FIFO in its place would wait for a writer for ever.
  struct stat st{};
  const int fd = files::openRegularFile(path, O_RDONLY, &st);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::Absent;
    why = errno == EISDIR ? "it is a folder" : errno == EINVAL ? "it is not a regular file" : sysText(errno);
    return ReadResult::Failed;
  }
  if (files::checkInputSize(path, static_cast<std::uint64_t>(st.st_size), files::kSettingsInput) != 0) {
    why = "it " + files::tooLargeText(static_cast<std::uint64_t>(st.st_size), files::kSettingsInput);
    ::close(fd);
    return ReadResult::Failed;
  }
  char buf[8192];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = sysText(errno);
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > files::kSettingsInput.limit) {  // it grew while being read
      why = "it " + files::tooLargeText(out.size(), files::kSettingsInput);
      ::close(fd);
      out.clear();
      return ReadResult::Failed;
    }
  }
  ::close(fd);
  return ReadResult::Ok;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Creates the missing folders of `folder`, each with mode 0700.
bool makeFolders(const std::string& folder, std::string& why) {
  std::string path;
  std::size_t pos = 0;
  while (pos <= folder.size()) {
    auto next = folder.find('/', pos);
    if (next == std::string::npos) next = folder.size();
    path = folder.substr(0, next);
    pos = next + 1;
    if (path.empty() || path == "." || path == "..") continue;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) continue;
    why = "the folder " + path + " cannot be created (" + sysText(errno) + ")";
    return false;
  }
  struct stat st{};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    why = folder + " is not a folder";
    return false;
  }
  return true;
}

// An exclusive advisory lock on "<file>.lock", held while the object lives. flock locks
// belong to the open file, so two stores of one process exclude each other as well.
class FileLock {
 public:
  bool take(const std::string& path, std::string& why) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd_ < 0) {
      why = "the lock file " + path + " cannot be opened (" + sysText(errno) + ")";
      return false;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      why = "the lock file " + path + " cannot be locked (" + sysText(errno) + ")";
      return false;
    }
    return true;
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }

 private:
  int fd_ = -1;
};

// Renames a damaged file to "<file>.damaged-<local time>" (with "-2", "-3", ... when that
// exists already). Called under the lock, so no other store races for the name.
bool setAside(const std::string& file, std::string& aside, std::string& why) {
  char stamp[32] = "unknown";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (::localtime_r(&now, &tm) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = file + ".damaged-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    aside = n == 1 ? base : base + "-" + std::to_string(n);
    struct stat st{};
    if (::lstat(aside.c_str(), &st) == 0) continue;
    if (errno != ENOENT) break;
    if (::rename(file.c_str(), aside.c_str()) == 0) return true;
    why = sysText(errno);
    return false;
  }
  why = "no free name to move it to";
  return false;
}

bool syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  ::close(fd);
  return ok;
}

// Writes `content` to a new file beside `file` and renames it over `file`.
bool replaceFile(const std::string& file, const std::string& content, std::string& why) {
  const std::string folder = parentFolder(file);
  std::string temp = file + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_EXCL, mode 0600
  if (fd < 0) {
    why = "no temporary file can be made in " + folder + " (" + sysText(errno) + ")";
    return false;
  }
  bool ok = writeAll(fd, content);
  if (ok) ok = ::fsync(fd) == 0;
  if (!ok) why = "writing " + temp + " failed (" + sysText(errno) + ")";
  if (::close(fd) != 0 && ok) {
    why = "writing " + temp + " failed (" + sysText(errno) + ")";
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    why = "renaming " + temp + " failed (" + sysText(errno) + ")";
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  if (!syncFolder(folder)) {
    why = "the folder " + folder + " cannot be synced (" + sysText(errno) + ")";
    return false;
  }
  return true;
}

std::string trimTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string homeFolder() {
  if (const char* h = std::getenv("HOME"); h != nullptr && *h != '\0') return h;
  struct passwd pw{};
  struct passwd* found = nullptr;
  std::array<char, 4096> buf{};
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir != '\0')
    return found->pw_dir;
  return {};
}

}  // namespace

// The text form of a store, and the merge of changes into a tree of keys.
struct StoreCodec {
  using Keys = std::map<std::string, Store::Key>;

  static bool same(const Keys& a, const Keys& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia->first != ib->first || ia->second.name != ib->second.name || ia->second.values != ib->second.values)
        return false;
    return true;
  }

  static void apply(Keys& keys, const Store::Change& c) {
    if (c.value) {
      auto [k, added] = keys.try_emplace(fold(c.key));
      if (added) k->second.name = c.key;
      auto [v, fresh] = k->second.values.try_emplace(fold(c.name), c.name, *c.value);
      if (!fresh) v->second.second = *c.value;  // the name keeps its first case
    } else if (auto k = keys.find(fold(c.key)); k != keys.end()) {
      k->second.values.erase(fold(c.name));  // the key stays, as a registry key does
    }
  }

  static void applyAll(Keys& keys, const std::vector<Store::Change>& changes) {
    for (const auto& c : changes) apply(keys, c);
  }

  static std::string write(const Keys& keys) {
    std::string out(kHeaderLine);
    for (const auto& [folded, key] : keys) {
      out += "\n[";
      for (char ch : key.name) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80)
          out += upperHalf().utf8[b - 0x80];
        else
          out.push_back(ch);
      }
      out += "]\n";
      for (const auto& [foldedName, entry] : key.values) {
        appendQuoted(out, entry.first);
        out.push_back('=');
        const Value& v = entry.second;
        if (v.type == Type::Dword) {
          out += "dword:";
          for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(v.dword >> shift) & 0xF]);
        } else {
          appendQuoted(out, v.text);
        }
        out.push_back('\n');
      }
    }
    return out;
  }

  static bool parseLine(std::string_view line, Keys& keys, Store::Key*& current, std::string& why) {
    if (line.empty() || line.front() == ';') return true;
    if (line.front() == '[') {
      if (line.size() < 2 || line.back() != ']') {
        why = "a key line without its closing bracket";
        return false;
      }
      const std::string_view raw = line.substr(1, line.size() - 2);
      std::string name;
      for (std::size_t i = 0; i < raw.size();) {
        const auto b = static_cast<unsigned char>(raw[i]);
        if (b >= 0x80) {
          if (!readUpper(raw, i, name)) {
            why = "a character outside code page 437";
            return false;
          }
        } else {
          name.push_back(raw[i]);
          ++i;
        }
      }
      if (!validKey(name)) {
        why = name.empty() ? "an empty key name" : "a control character in a key name";
        return false;
      }
      auto [it, added] = keys.try_emplace(fold(name));
      if (!added) {
        why = "a key that appears twice";
        return false;
      }
      it->second.name = std::move(name);
      current = &it->second;
      return true;
    }
    if (line.front() != '"') {
      why = "a line that is neither a key, a value nor a comment";
      return false;
    }
    if (current == nullptr) {
      why = "a value before the first key";
      return false;
    }
    std::size_t i = 0;
    std::string name;
    if (!readQuoted(line, i, name, why)) return false;
    if (i >= line.size() || line[i] != '=') {
      why = "a value name without \"=\"";
      return false;
    }
    ++i;
    Value v;
    if (i < line.size() && line[i] == '"') {
      v.type = Type::String;
      if (!readQuoted(line, i, v.text, why)) return false;
    } else if (line.substr(i, 6) == "dword:") {
      i += 6;
      if (line.size() - i < 8) {
        why = "a dword without eight hex digits";
        return false;
      }
      v.type = Type::Dword;
      for (std::size_t end = i + 8; i < end; ++i) {
        const int d = hexDigit(line[i]);
        if (d < 0) {
          why = "a dword without eight hex digits";
          return false;
        }
        v.dword = (v.dword << 4) | static_cast<std::uint32_t>(d);
      }
    } else {
      why = "a value that is neither dword:XXXXXXXX nor a quoted text";
      return false;
    }
    if (i != line.size()) {
      why = "text after the value";
      return false;
    }
    auto [it, added] = current->values.try_emplace(fold(name), name, std::move(v));
    if (!added) {
      why = "a value name that appears twice in its key";
      return false;
    }
    return true;
  }

  // False with the line and the reason in `why` when the text is damaged.
  static bool parse(std::string_view text, Keys& keys, std::string& why) {
    keys.clear();
    Store::Key* current = nullptr;
    std::size_t lineNo = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      ++lineNo;
      auto end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();  // a last line without its LF
      if (!parseLine(text.substr(pos, end - pos), keys, current, why)) {
        why = "line " + std::to_string(lineNo) + ": " + why;
        keys.clear();
        return false;
      }
      pos = end + 1;
    }
    return true;
  }
};

Store::Store(std::string file, bool writable) : file_(std::move(file)), writable_(writable) {}

int Store::load(std::string& message) {
  message.clear();
  std::string text, why;
  const ReadResult r = readWhole(file_, text, why);
  keys_.clear();
  int rc = kOk;
  if (r == ReadResult::Failed) {
    message = "The settings file " + file_ + " cannot be read (" + why + ").";
    rc = kUnreadable;
  } else if (r == ReadResult::Ok && !StoreCodec::parse(text, keys_, why)) {
    rc = kDamaged;
    if (!writable_) {
      message = "The settings file " + file_ + " is damaged (" + why + ") and is ignored.";
    } else {
      // Set aside under the lock: another instance may be replacing the file right now.
      FileLock lock;
      std::string lockWhy, aside;
      if (!lock.take(file_ + ".lock", lockWhy)) {
        message = "The settings file " + file_ + " is damaged (" + why + ") and cannot be moved aside (" + lockWhy +
                  "); the defaults are used.";
      } else {
        const ReadResult again = readWhole(file_, text, lockWhy);
        if (again == ReadResult::Absent || (again == ReadResult::Ok && StoreCodec::parse(text, keys_, lockWhy))) {
          rc = kOk;  // another instance has replaced it meanwhile
        } else if (again == ReadResult::Failed) {
          message = "The settings file " + file_ + " cannot be read (" + lockWhy + ").";
          rc = kUnreadable;
        } else if (setAside(file_, aside, lockWhy)) {
          message = "The settings file " + file_ + " was damaged (" + why + "); it was moved to " + aside +
                    " and the defaults are used.";
        } else {
          message = "The settings file " + file_ + " is damaged (" + why + ") and cannot be moved aside (" + lockWhy +
                    "); the defaults are used.";
        }
      }
    }
  }
  StoreCodec::applyAll(keys_, pending_);  // changes not saved yet stay in force
  return rc;
}

std::optional<Value> Store::get(std::string_view key, std::string_view name) const {
  auto k = keys_.find(fold(key));
  if (k == keys_.end()) return std::nullopt;
  auto v = k->second.values.find(fold(name));
  if (v == k->second.values.end()) return std::nullopt;
  return v->second.second;
}

bool Store::hasKey(std::string_view key) const { return keys_.count(fold(key)) != 0; }

std::vector<std::pair<std::string, Value>> Store::values(std::string_view key) const {
  std::vector<std::pair<std::string, Value>> out;
  if (auto k = keys_.find(fold(key)); k != keys_.end())
    for (const auto& [folded, entry] : k->second.values) out.push_back(entry);
  return out;
}

int Store::set(std::string_view key, std::string_view name, const Value& value) {
  if (!writable_) {
    lastError_ = "The settings file " + file_ + " is read-only.";
    return kWriteFailed;
  }
  if (!validKey(key)) {
    lastError_ = "A settings key must not be empty nor hold control characters.";
    return kWriteFailed;
  }
  Value v;  // only the part of its type counts
  v.type = value.type;
  if (value.type == Type::Dword)
    v.dword = value.dword;
  else
    v.text = value.text;
  Change c{std::string(key), std::string(name), std::move(v)};
  StoreCodec::apply(keys_, c);
  pending_.push_back(std::move(c));
  return batch_ > 0 ? kOk : save();
}

int Store::remove(std::string_view key, std::string_view name) {
  if (!writable_) {
    lastError_ = "The settings file " + file_ + " is read-only.";
    return kWriteFailed;
  }
  Change c{std::string(key), std::string(name), std::nullopt};
  StoreCodec::apply(keys_, c);
  pending_.push_back(std::move(c));
  return batch_ > 0 ? kOk : save();
}

void Store::beginBatch() { ++batch_; }

int Store::endBatch() {
  if (batch_ > 0) --batch_;
  if (batch_ > 0 || pending_.empty()) return kOk;
  return save();
}

int Store::save() {
  lastError_.clear();
  if (!writable_) {
    lastError_ = "The settings file " + file_ + " is read-only.";
    return kWriteFailed;
  }
  if (file_.empty()) {
    lastError_ = "There is no folder for the settings (no home folder).";
    return kWriteFailed;
  }
  std::string why;
  auto fail = [&](const std::string& what) {
    lastError_ = "The settings cannot be saved to " + file_ + ": " + what + ".";
    return kWriteFailed;
  };
  if (!makeFolders(parentFolder(file_), why)) return fail(why);
  FileLock lock;
  if (!lock.take(file_ + ".lock", why)) return fail(why);

  // Another instance may have saved since this one loaded: start from what is there now.
  std::string text;
  StoreCodec::Keys onDisk;
  std::string notice;
  const ReadResult r = readWhole(file_, text, why);
  if (r == ReadResult::Failed) return fail("the file cannot be read (" + why + ")");
  if (r == ReadResult::Ok && !StoreCodec::parse(text, onDisk, why)) {
    std::string aside, asideWhy;
    if (!setAside(file_, aside, asideWhy))
      return fail("the file is damaged (" + why + ") and cannot be moved aside (" + asideWhy + ")");
    notice = "The settings file " + file_ + " was damaged (" + why + "); it was moved to " + aside +
             " and a fresh one was written.";
  }
  StoreCodec::Keys result = onDisk;
  StoreCodec::applyAll(result, pending_);
  if (!StoreCodec::same(result, onDisk) || !notice.empty()) {
    if (!replaceFile(file_, StoreCodec::write(result), why)) {
      lastError_.clear();
      return fail(why);
    }
  }
  keys_ = std::move(result);
  pending_.clear();
  lastError_ = notice;
  return kOk;
}

Paths defaultPaths(const std::string& maker, const std::string& application) {
  const std::string below = "/" + maker + "/" + application + "/registry";
  Paths p;
  // Relative paths in these variables are invalid under the XDG base-folder rules: ignored.
  std::string userRoot;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x != nullptr && x[0] == '/')
    userRoot = trimTrailingSlashes(x);
  else if (std::string home = homeFolder(); !home.empty())
    userRoot = trimTrailingSlashes(home) + "/.config";
  if (!userRoot.empty()) p.user = userRoot + below;

  std::string machineRoot = "/etc/xdg";
  if (const char* d = std::getenv("XDG_CONFIG_DIRS"); d != nullptr) {
    std::string_view dirs(d);
    while (!dirs.empty()) {
      const auto colon = dirs.find(':');
      const std::string_view entry = dirs.substr(0, colon);
      if (!entry.empty() && entry.front() == '/') {
        machineRoot = trimTrailingSlashes(std::string(entry));
        break;
      }
      if (colon == std::string_view::npos) break;
      dirs.remove_prefix(colon + 1);
    }
  }
  p.machine = machineRoot + below;
  return p;
}

std::uint32_t Profile::getInt(std::string_view key, std::string_view name, std::uint32_t fallback) const {
  auto v = user_.get(key, name);
  return v && v->type == Type::Dword ? v->dword : fallback;
}

std::string Profile::getString(std::string_view key, std::string_view name, const std::string& fallback) const {
  auto v = user_.get(key, name);
  return v && v->type == Type::String ? v->text : fallback;
}

int Profile::writeInt(std::string_view key, std::string_view name, std::uint32_t value) {
  Value v;
  v.type = Type::Dword;
  v.dword = value;
  return user_.set(key, name, v) == kOk ? 1 : 0;
}

int Profile::writeString(std::string_view key, std::string_view name, const std::string* text) {
  if (text == nullptr) return 1;
  if (text->empty()) return user_.remove(key, name) == kOk ? 1 : 0;
  Value v;
  v.type = Type::String;
  v.text = *text;
  return user_.set(key, name, v) == kOk ? 1 : 0;
}

}  // namespace zeq::registry
