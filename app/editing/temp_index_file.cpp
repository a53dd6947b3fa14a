/*
 * Writes, reads back and logs the one-line index file that hands an editing run to its editor, and
 * keeps the run tokens a line can carry in place of a path. A name must be reserved before it is
 * written, and kept after writing if the file is to outlive the name object. The writer refuses a
 * line before touching the file whenever the decoder would not get its fields back, so limits
 * changed on one side must change on the other. Reading checks the file itself first, then decodes
 * all of its fields or fails as a whole.
 */
#include "app/editing/temp_index_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/codepage/codepage.hpp"
#include "platform/files/dos_path.hpp"
#include "platform/files/file.hpp"
#include "platform/files/file_ops.hpp"
#include "platform/files/regular_file.hpp"
#include "platform/files/temp_folder.hpp"
#include "store/folder_layout.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {

namespace {

constexpr const char* kWriterCaption = "ZEQPView";
constexpr std::size_t kMaxWord = 32;
// More than any line the writer makes: a longer file is not one of ours.
constexpr std::size_t kMaxFileBytes = 1024;
// The largest 18-digit value is just under 10^18 and a signed 64-bit integer holds about 9.2 *
// 10^18, so tokenOf can accumulate without an overflow check.
constexpr std::size_t kMaxTokenDigits = 18;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// An err of 0 means no cause was recorded; EIO stands in so that the message does not read as
// success.
std::string systemReason(int err) { return std::strerror(err != 0 ? err : EIO); }

// The rc argument appears only in the warning text: callers get kIndexFileFailed whatever the
// cause, and can return this result directly.
int refuse(UserNotices& notices, const std::string& reason, int rc) {
  notices.warning("ZEQPView: Unable to create temporary index file for editing, msg='" + reason +
                      "', rc=" + std::to_string(rc) + ".",
                  kWriterCaption, NoticeIcon::Warning);
  return kIndexFileFailed;
}

// The fields of a line, read left to right with their limits.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  // A field of 1 to `most` bytes, none of them blank or a control byte, after at least
  // one blank (or at the start, after any).
  bool field(std::size_t most, std::string_view& out) {
    const std::size_t start = at_;
    while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
    // A field stops at a blank or at the line's end, so for a later field finding no blank here
    // means the line is used up. The first field is exempt because it may start at offset 0.
    if (at_ == start && start != 0) return false;
    const std::size_t begin = at_;
    while (at_ < line_.size() && !isBlank(line_[at_])) {
      if (isControl(static_cast<unsigned char>(line_[at_]))) return false;
      ++at_;
    }
    out = line_.substr(begin, at_ - begin);
    // An overlong field fails instead of being cut: an 11-digit number is refused, not read as its
    // first 10 digits.
    return !out.empty() && out.size() <= most;
  }
  // A decimal of 1 to 10 digits within [low, high].
  bool number(std::int64_t low, std::int64_t high, std::int64_t& out) {
    std::string_view f;
    // Ten digits reach at most 9,999,999,999, which fits the 64-bit sum, so the range test below
    // sees the true value. Leading zeros pass, as the writer's "02" for 2 needs, and a sign does
    // not.
    if (!field(10, f)) return false;
    std::int64_t v = 0;
    for (char c : f) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out = v;
    return v >= low && v <= high;
  }
  bool hex(std::string_view& out) {
    if (!field(8, out)) return false;
    for (char c : out)
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
    return true;
  }
  // Only blanks may follow the last field.
  bool onlyBlanksLeft() const {
    for (std::size_t i = at_; i < line_.size(); ++i)
      if (!isBlank(line_[i])) return false;
    return true;
  }

 private:
  std::string_view line_;
  std::size_t at_ = 0;
};

// A run token: a positive decimal of at most 18 digits; 0 for anything else.
std::int64_t tokenOf(std::string_view field) {
  if (field.empty() || field.size() > kMaxTokenDigits) return 0;
  std::int64_t v = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string shownWord(const std::string& read, std::string_view known) {
  return known.empty() ? read + " (unknown)" : std::string(known);
}

}  // namespace

std::string_view tempIndexExtension(int interfaceLanguage) {
  return interfaceLanguage != 0 ? file_extensions::kTemporaryIndexFrench : file_extensions::kTemporaryIndexEnglish;
}

std::string formatTempIndexLine(const TempIndexLine& line) {
  const SectionHandle h = line.handle;
  // Even with three 11-character integers the head takes 45 characters and its NUL, so 64 bytes
  // cannot cut it.
  char head[64];
  std::snprintf(head, sizeof head, "%8.8X %1.1d %2.2d %2.2d ", static_cast<unsigned>(h.value), h.slot(), h.division(),
                h.section());
  std::string out = head;
  out += editorWord(line.editorKind);
  out += ' ';
  out += runModeWord(line.runMode);
  out += line.languageFlag == 0 ? " ENG " : " FRN ";
  out += std::to_string(line.dataLength);
  out += ' ';
  out += line.dataPath;
  out += "\r\n";
  return out;
}

// A word lookup that comes back empty must be refused here: it would leave two blanks in a row,
// which the reader takes as one separator, so the run-mode word would be read as the editor and
// each later field would shift by one.
std::string unreadableLineReason(const TempIndexLine& line) {
  if (editorWord(line.editorKind).empty()) return "no editor of that kind (" + std::to_string(line.editorKind) + ")";
  if (runModeWord(line.runMode).empty()) return "no run mode " + std::to_string(line.runMode);
  if (line.dataPath.empty()) return "the section has no data file to name";
  if (line.dataPath.size() > kMaxDataPath)
    return "the data path is longer than " + std::to_string(kMaxDataPath) + " characters";
  for (char c : line.dataPath) {
    if (isBlank(c)) return "the data path " + codepage::hostToUtf8(line.dataPath) + " holds a blank";
    if (isControl(static_cast<unsigned char>(c))) return "the data path holds a control character";
  }
  return {};
}

// ---- The writer ----

TempIndexName::~TempIndexName() { release(); }

int TempIndexName::reserve(int interfaceLanguage, int execNumber) {
  // Dropping the earlier name first means that a failed reservation leaves path_ empty, which
  // write() refuses.
  release();
  const std::string extension(tempIndexExtension(interfaceLanguage));
  std::string path;
  std::unique_ptr<files::File> file;
  // The process id in the name tells a later run whose file a leftover was.
  if (int rc = files::createPrivateTempFile(files::ownPrefix(std::string(kIndexFilePrefix)), extension, path, file);
      rc != 0)
    return rc;
  reservedPath_ = path;
  reserved_ = std::move(file);
  folder_ = files::folderOf(path) + "/";
  const std::string name = files::fileNameOf(path);
  // Cutting by length relies on the name ending in the extension it was created with: "abc.spd"
  // less 4 characters gives "abc".
  stem_ = name.substr(0, name.size() - extension.size());
  // With execNumber 2 and ".spd" the index file is "XKBExec2.spd", while the reserved file stays
  // beside it to hold the unique stem until release().
  path_ = execNumber > 0 ? folder_ + std::string(kExecFileStem) + std::to_string(execNumber) + extension : path;
  written_ = false;
  kept_ = false;
  return 0;
}

int TempIndexName::write(const TempIndexLine& line, UserNotices& notices) {
  if (path_.empty()) return refuse(notices, "no index file name was made", kIndexFileFailed);
  for (char c : path_) {
    if (isBlank(c) || isControl(static_cast<unsigned char>(c)))
      return refuse(notices, "the temporary folder " + codepage::hostToUtf8(folder_) + " holds a blank in its path",
                    kIndexFileFailed);
  }
  // Both refusals come before a file is opened or emptied, so the reserved file is still open and
  // a later call can write a corrected line.
  if (const std::string reason = unreadableLineReason(line); !reason.empty())
    return refuse(notices, reason, kIndexFileFailed);

  std::unique_ptr<files::File> numbered;
  files::File* file = reserved_.get();
  if (path_ != reservedPath_) {
    // Cleared so that a failure which sets no errno is reported as EIO and not with a stale reason
    // from an earlier call.
    errno = 0;
    if (files::PosixFile::rewritePrivate(path_, numbered) != 0) {
      const int err = errno;
      return refuse(notices, codepage::hostToUtf8(path_) + ": " + systemReason(err), err != 0 ? err : EIO);
    }
    file = numbered.get();
  }
  if (!file) return refuse(notices, "the index file is no longer open", kIndexFileFailed);
  const std::string text = formatTempIndexLine(line);
  errno = 0;
  // Each step runs only when the one before returned 0. The file becomes read-only last, through
  // the handle that is still open, once the whole line is in it.
  int rc = file->truncate(0);
  if (rc == 0) rc = file->write(0, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (rc == 0) rc = file->setReadOnly(true);
  const int err = errno;
  const int closed = file->close();
  if (rc == 0 && closed != 0) rc = closed;
  // The closed handle must go, or release() would close it a second time. A repeated write() to
  // the unique name is then refused as no longer open; a numbered file is opened anew on each
  // call.
  if (file == reserved_.get()) reserved_.reset();
  if (rc != 0) {
    // A partly written line must not stay behind for a reader to find.
    files::removePrivateTempFile(path_);
    return refuse(notices, systemReason(err), err != 0 ? err : EIO);
  }
  written_ = true;
  return 0;
}

void TempIndexName::release() {
  if (reserved_) {
    reserved_->close();
    reserved_.reset();
  }
  // The reserved file survives only when it is itself the written and kept index file. For a
  // numbered run it goes in any case, even after keep().
  if (!reservedPath_.empty() && !(kept_ && written_ && reservedPath_ == path_))
    files::removePrivateTempFile(reservedPath_);
  // A numbered file that this object did not write is left alone, since it may belong to another
  // run.
  if (written_ && !kept_ && path_ != reservedPath_) files::removePrivateTempFile(path_);
  // Empty paths and cleared flags make a second release(), such as the destructor's, do nothing.
  reservedPath_.clear();
  path_.clear();
  stem_.clear();
  folder_.clear();
  written_ = false;
  kept_ = false;
}

// ---- The reader ----

TempIndexRead decodeTempIndexFile(std::string_view bytes) {
  // The status starts as failed, so each early return below reports a failure without setting it.
  TempIndexRead result;
  if (bytes.empty()) {
    result.status = TempIndexStatus::noLine;
    return result;
  }
  // One line: after it, nothing.
  std::string_view line = bytes;
  const std::size_t lf = bytes.find('\n');
  if (lf != std::string_view::npos) {
    // The first LF must be the last byte: "A\nB" fails. A line with no LF is accepted, but a CR is
    // stripped only before an LF, so a lone CR at the end fails as a control byte. A file holding
    // just an LF is a failure, not noLine.
    if (lf + 1 != bytes.size()) return result;
    line = bytes.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }

  LineReader r(line);
  std::string_view handleField, editor, runMode, language, data;
  std::int64_t slot = 0, division = 0, section = 0, length = 0;
  // The calls consume the line from left to right and stop at the first failure, so their order is
  // the file format.
  if (!r.hex(handleField) || !r.number(1, 8, slot) || !r.number(1, 64, division) || !r.number(1, 64, section) ||
      !r.field(kMaxWord, editor) || !r.field(kMaxWord, runMode) || !r.field(kMaxWord, language) ||
      !r.number(0, INT32_MAX, length) || !r.field(kMaxDataPath, data) || !r.onlyBlanksLeft())
    return result;

  // Filled only after the whole line passed, so a failed result carries the default record and no
  // half-read values.
  TempIndexRecord& rec = result.record;
  rec.sectionHandle =
      SectionHandle::make(static_cast<int>(slot), static_cast<int>(division), static_cast<int>(section));
  rec.reportHandle = rec.sectionHandle;
  rec.editorWord = std::string(editor);
  rec.runModeWord = std::string(runMode);
  rec.languageWord = std::string(language);
  rec.editorKind = editorKindOf(editor);
  rec.runMode = runModeOf(runMode);
  // Anything but the exact word "ENG" counts as French, "eng" included; the word as read stays in
  // languageWord.
  rec.languageFlag = language == "ENG" ? 0 : 1;
  rec.bufferLength = static_cast<std::int32_t>(length);
  // The last field is a path or a token depending on the editor kind. For other kinds it is
  // dropped, and both members keep their defaults.
  if (rec.editorKind == kExternalEditor || rec.editorKind == kShellPrintEditor)
    rec.dataPath = std::string(data);
  else if (rec.editorKind == kWordEditor)
    rec.runToken = tokenOf(data);
  result.status = TempIndexStatus::decoded;
  return result;
}

TempIndexRead readTempIndexFile(const std::string& path) {
  TempIndexRead failed;
  std::string folder;
  if (files::privateTempFolder(folder) != 0 || !files::isInsideFolder(path, folder)) return failed;
  const std::optional<std::string> resolved = files::canonicalPath(path);
  if (!resolved) return failed;
  struct stat st{};
  const int fd = files::openRegularFile(*resolved, O_RDONLY | O_NOFOLLOW, &st);
  if (fd < 0) return failed;
  std::string bytes;
  // A second name (a hard link) could lie outside the private folder, where anyone may
  // have put it: only a file with this one name is an index file.
  if (st.st_uid == ::geteuid() && st.st_nlink == 1 && static_cast<std::uint64_t>(st.st_size) <= kMaxFileBytes) {
    // One byte more than the limit is asked for, so a file that grew after its size was checked
    // shows itself: 1025 bytes read means too long.
    bytes.resize(kMaxFileBytes + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      // A signal interrupted the read before any data came, so the same read is tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  } else {
    ::close(fd);
    return failed;
  }
  ::close(fd);
  if (bytes.size() > kMaxFileBytes) return failed;
  return decodeTempIndexFile(bytes);
}

std::string tempIndexLogLine(const TempIndexRecord& r, const std::string& indexPath, std::string_view bufferText) {
  char codenum[16];
  // This is the handle in decimal, while the index line has it in hexadecimal: 255 shows as
  // "00000255" here and as "000000FF" there.
  std::snprintf(codenum, sizeof codenum, "%8.8d", static_cast<int>(r.sectionHandle.value));
  std::string out = "ZEQDoc: codenum=" + std::string(codenum) + " editor='" +
                    shownWord(r.editorWord, editorWord(r.editorKind)) + "' runmode='" +
                    shownWord(r.runModeWord, runModeWord(r.runMode)) + "' lang='" +
                    codepage::cp437ToUtf8(r.languageWord) + "'";
  const std::string from = codepage::hostToUtf8(indexPath);
  if (r.editorKind == kExternalEditor || r.editorKind == kShellPrintEditor)
    return out + " path='" + codepage::hostToUtf8(r.dataPath) + "' (from '" + from + "')";
  const bool buffer = r.editorKind == kWordEditor && r.runToken > 0;
  char token[32];
  // The token is logged in hexadecimal though the index line carries it in decimal: 26 appears as
  // "0000001a". Without a token the zeros are printed.
  std::snprintf(token, sizeof token, "%8.8llx", buffer ? static_cast<unsigned long long>(r.runToken) : 0ull);
  std::string shown;
  if (buffer) {
    // "%18.18s": the first 18 bytes (up to a NUL), right-aligned in 18 columns.
    std::string_view text = bufferText.substr(0, std::min<std::size_t>(18, bufferText.find('\0')));
    // Padding is counted on the code page 437 bytes, one per character, because the UTF-8 form can
    // be longer: "ABC" gets 15 spaces in front.
    shown = std::string(18 - text.size(), ' ') + codepage::cp437ToUtf8(text);
  }
  return out + " buffer='" + token + "' (" + shown + ") (from '" + from + "') buflen=" + std::to_string(r.bufferLength);
}

// ---- Run tokens ----

std::int64_t RunTextTokens::add(SectionHandle h) {
  // Looks through the values because the map is keyed by token; this keeps a section to one token,
  // and its older token finds nothing from here on.
  for (auto it = tokens_.begin(); it != tokens_.end();) {
    if (it->second == h)
      it = tokens_.erase(it);
    else
      ++it;
  }
  // The counter only moves forward, so a removed token is not handed out again and a stale index
  // line cannot reach another section's text. Starting at 1 leaves 0 free to mean no token.
  const std::int64_t token = next_++;
  tokens_[token] = h;
  return token;
}

SectionHandle RunTextTokens::find(std::int64_t token) const {
  auto it = tokens_.find(token);
  return it == tokens_.end() ? SectionHandle::none() : it->second;
}

void RunTextTokens::remove(std::int64_t token) { tokens_.erase(token); }

// Built on the first call and shared by the whole process. The map has no lock, so callers on
// several threads must take turns.
RunTextTokens& runTextTokens() {
  static RunTextTokens tokens;
  return tokens;
}

}  // namespace zeq::ui
