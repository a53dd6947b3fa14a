/*
 * Keeps the text of one project section in a small binary file, so that it can be read back later
 * or removed once it is no longer wanted. The file name is a hash of project and section, and both
 * are also stored inside, because the name alone cannot prove whose text it is. Writing encodes
 * the record and moves a finished temporary file into place. Reading checks the file's kind, owner
 * and size, decodes it and then compares the stored key with the one asked for.
 */
#include "store/recovery_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/regular_file.hpp"
#include "platform/files/temp_folder.hpp"

namespace zeq {

namespace {

// The length is given explicitly because the closing zero byte belongs to the mark; a view built
// from the bare literal would stop after seven characters.
constexpr std::string_view kMagic{"ZEQRCV1\0", 8};

// Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void putU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putField(std::string& out, std::string_view field) {
  putU32(out, static_cast<std::uint32_t>(field.size()));
  out.append(field);
}

// Walks the bytes front to back. at_ never passes bytes_.size(), so the subtractions that give the
// remaining length cannot wrap around.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool u64(std::uint64_t& v) {
    if (bytes_.size() - at_ < 8) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
    at_ += 8;
    return true;
  }
  bool field(std::string& out) {
    if (bytes_.size() - at_ < 4) return false;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= std::uint32_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
    at_ += 4;
    // Compared with what remains, before anything is copied, so a damaged length can neither cause
    // a huge allocation nor reach past the end.
    if (n > kRecoveryFieldLimit || n > bytes_.size() - at_) return false;
    out.assign(bytes_.substr(at_, n));
    at_ += n;
    return true;
  }
  // Has to come first: it looks at the start of the bytes and sets the position outright instead
  // of advancing it.
  bool magic() {
    if (bytes_.substr(0, kMagic.size()) != kMagic) return false;
    at_ = kMagic.size();
    return true;
  }
  bool atEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// FNV-1a over the key: a plain file name whatever the project's path holds.
std::uint64_t keyHash(std::string_view project, std::string_view section) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::string_view s) {
    for (char c : s) {
      h ^= static_cast<unsigned char>(c);
      h *= 1099511628211ull;
    }
  };
  mix(project);
  // The zero byte keeps the two parts apart; without it "ab" + "c" and "a" + "bc" would hash
  // alike.
  mix(std::string_view("\0", 1));
  mix(section);
  return h;
}

// write may take only part of the bytes, so the rest is offered again until none is left. On
// failure errno is left for the caller to report.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

// Mark, time, then three fields each led by a four-byte length. With all fields empty that is 8 +
// 8 + 3 * 4 = 28 bytes. decodeRecovery must read in this same order.
std::string encodeRecovery(const Recovery& r) {
  std::string out(kMagic);
  putU64(out, static_cast<std::uint64_t>(r.writtenAt));
  putField(out, r.project);
  putField(out, r.section);
  putField(out, r.text);
  return out;
}

std::optional<Recovery> decodeRecovery(std::string_view bytes, std::string& error) {
  Reader in(bytes);
  Recovery r;
  std::uint64_t at = 0;
  if (!in.magic()) {
    error = "not a recovery file";
    return std::nullopt;
  }
  // Bytes left over after the last field count as damage too, hence the atEnd check.
  if (!in.u64(at) || !in.field(r.project) || !in.field(r.section) || !in.field(r.text) || !in.atEnd()) {
    error = "the recovery file is cut short or damaged";
    return std::nullopt;
  }
  r.writtenAt = static_cast<std::int64_t>(at);
  return r;
}

int recoveryFolder(std::string& out) { return files::privateTempSubfolder("recovery", out); }

std::string recoveryPath(const std::string& folder, std::string_view project, std::string_view section) {
  char name[32];
  // Sixteen hex digits and the ending make 20 characters, which fits the buffer with its closing
  // zero.
  std::snprintf(name, sizeof name, "%016llx.rcv", static_cast<unsigned long long>(keyHash(project, section)));
  return folder + "/" + name;
}

// For "01 23 45 Summary of Work" the scan stops at 'S' with end at 8, just past the last digit,
// giving "01 23 45". A name that doesn't start with digits, leading blanks aside, gives the topic
// instead.
std::string recoverySection(std::string_view sectionName, std::string_view topic) {
  // "01 23 45 Summary of Work": the digits and the blanks between them.
  std::size_t end = 0;
  for (std::size_t i = 0; i < sectionName.size(); ++i) {
    if (sectionName[i] >= '0' && sectionName[i] <= '9')
      end = i + 1;
    else if (sectionName[i] != ' ')
      break;
  }
  const std::size_t begin = sectionName.find_first_not_of(' ');
  if (end == 0 || begin == std::string_view::npos || begin >= end) return std::string(topic);
  return std::string(sectionName.substr(begin, end - begin));
}

bool anyRecoveryFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    // Leftover ".new" and ".gone" names don't end this way and are not counted. A folder that
    // can't be opened counts as having none.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".rcv") {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// The file at path is replaced only by the final rename, so a failure before that leaves the
// earlier recovery as it was.
bool writeRecovery(const std::string& path, const Recovery& r, std::string& error) {
  const std::string bytes = encodeRecovery(r);
  const std::string temporary = path + ".new";
  // A leftover of a write that was cut off is ours to replace; anything else is refused.
  struct stat st{};
  if (::lstat(temporary.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      error = temporary + ": is in the way and not a file of yours";
      return false;
    }
    ::unlink(temporary.c_str());
  }
  // O_EXCL makes the open fail if something took the name since the check above.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = temporary + ": " + std::strerror(errno);
    return false;
  }
  // Synced before the rename, so that the final name does not come to stand for data that never
  // reached the disk.
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  // Saved because close may overwrite errno.
  const int err = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(written ? errno : err);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// An empty result with an empty error means there is nothing for this key; an error text means a
// file is there but was refused or could not be read.
std::optional<Recovery> readRecovery(const std::string& path, std::string_view project, std::string_view section,
                                     std::string& error) {
  error.clear();
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISLNK(st.st_mode) || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    error = path + ": not a recovery file of yours";
    return std::nullopt;
  }
  if (static_cast<std::uint64_t>(st.st_size) > 3 * kRecoveryFieldLimit) {
    error = path + ": the recovery file is too large";
    return std::nullopt;
  }
  const int fd = files::openRegularFile(path, O_RDONLY | O_NOFOLLOW, &st);
  if (fd < 0) {
    error = path + ": " + files::openFailureText(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // Checked again while reading, since the file may have grown after its size was taken.
    if (bytes.size() > 3 * kRecoveryFieldLimit) break;
  }
  ::close(fd);
  std::optional<Recovery> r = decodeRecovery(bytes, error);
  if (!r) {
    error = path + ": " + error;
    return std::nullopt;
  }
  // Another key with the same hash is treated as no recovery, not as an error.
  if (r->project != project || r->section != section) return std::nullopt;
  return r;
}

void removeRecovery(const std::string& path) {
  struct stat st{};
  // For a symbolic link the link itself goes, not its target; a folder is left alone.
  if (::lstat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) ::unlink(path.c_str());
}

// Deletes the file only if it holds exactly this key and text, and returns true only then.
// Otherwise the file is put back with link, which, unlike rename, fails when the name is already
// taken.
bool removeRecoveryHolding(const std::string& path, std::string_view project, std::string_view section,
                           std::string_view text) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // Looked at under a name of its own: should the editor rename a newer file into place
  // meanwhile, that one is not touched.
  const std::string aside = path + ".gone" + std::to_string(::getpid());
  if (::rename(path.c_str(), aside.c_str()) != 0) return false;
  std::string error;
  const std::optional<Recovery> r = readRecovery(aside, project, section, error);
  if (r && r->text == text) {
    ::unlink(aside.c_str());
    return true;
  }
  // Another text: back in its place, unless a newer file took that place meanwhile.
  if (::link(aside.c_str(), path.c_str()) == 0 || errno == EEXIST)
    ::unlink(aside.c_str());
  else
    ::rename(aside.c_str(), path.c_str());
  return false;
}

}  // namespace zeq
