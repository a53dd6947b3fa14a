#include "text/doc_convert.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/regular_file.hpp"
#include "platform/files/whole_file.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/workspace_calls.hpp"
#include "platform/codepage/codepage.hpp"

namespace zeq {

FileCause fileCauseFromErrno(int err) {
  switch (err) {
    case 0: return FileCause::None;
    case ENOENT: return FileCause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return FileCause::BadPath;
    case EMFILE:
    case ENFILE: return FileCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return FileCause::AccessDenied;
    case EMLINK: return FileCause::DirectoryFull;
    case EBUSY:
    case ETXTBSY: return FileCause::SharingViolation;
    case ENOLCK:
    case EDEADLK: return FileCause::LockViolation;
    case ENOSPC:
    case EDQUOT: return FileCause::DiskFull;
    case EIO: return FileCause::HardIo;
    case ESPIPE: return FileCause::BadSeek;
    case EBADF: return FileCause::InvalidFile;
    default: return FileCause::Generic;
  }
}

int fileExceptionMessageId(int err, bool saving, int defaultId) {
  using namespace doc_message;
  const FileCause cause = fileCauseFromErrno(err);
  switch (cause) {
    case FileCause::FileNotFound:
    case FileCause::BadPath: return kNotFound;
    case FileCause::TooManyOpenFiles: return kTooManyOpenFiles;
    case FileCause::AccessDenied:
      if (err == EROFS) return kWriteProtected;
      return saving ? kAccessSaving : kAccessLoading;
    case FileCause::RemoveCurrentDir: return defaultId;
    case FileCause::DirectoryFull: return kDirectoryFull;
    case FileCause::SharingViolation: return kSharingViolation;
    case FileCause::DiskFull: return kDiskFull;
    default: break;
  }
  const int n = static_cast<int>(cause);
  if (n >= 1 && n <= 13) return saving ? kOtherSaving : kOtherLoading;
  return defaultId;
}

// ---- CTrackFile

CTrackFile::~CTrackFile() {
  if (fd_ >= 0) ::close(fd_);
  if (frame_ != nullptr) {
    showProgress(100);
    showStatus(doc_message::kIdle, {});
  }
}

int CTrackFile::open(const std::string& path, DocOpenMode mode) {
  setFilePath(path);
  if (fd_ >= 0) ::close(fd_);
  // A document to read is a regular file (never a FIFO to wait on).
  fd_ = mode == DocOpenMode::Read ? files::openRegularFile(path, O_RDONLY)
                                  : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

long CTrackFile::read(char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd_, out + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      errno_ = errno;
      return kDocFileError;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  if (trackedLength_ > 0) {
    const long long position = getPosition();
    if (position >= 0) showProgress(static_cast<int>(std::min<long long>(position * 100 / trackedLength_, 100)));
  }
  return static_cast<long>(got);
}

long CTrackFile::write(const char* data, std::size_t n) {
  std::size_t put = 0;
  while (put < n) {
    const ssize_t r = ::write(fd_, data + put, n - put);
    if (r < 0) {
      if (errno == EINTR) continue;
      errno_ = errno;
      return kDocFileError;
    }
    put += static_cast<std::size_t>(r);
  }
  showStatus(doc_message::kWriting, {});
  return static_cast<long>(n);
}

long long CTrackFile::seek(long long offset, DocSeekOrigin origin) {
  const int whence = origin == DocSeekOrigin::Begin ? SEEK_SET : origin == DocSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) {
    errno_ = errno;
    return kDocFileError;
  }
  return r;
}

long long CTrackFile::getLength() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return kDocFileError;
  return st.st_size;
}

long long CTrackFile::getPosition() const {
  if (fd_ < 0) return kDocFileError;
  const off_t r = ::lseek(fd_, 0, SEEK_CUR);
  return r < 0 ? kDocFileError : r;
}

int CTrackFile::setLength(long long length) {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

namespace {
int rangeLock(int fd, short type, long long position, long long count, int& errOut) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(position);
  fl.l_len = static_cast<off_t>(count);
  if (::fcntl(fd, F_SETLK, &fl) != 0) {
    errOut = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}
}  // namespace

int CTrackFile::lockRange(long long position, long long count) {
  return rangeLock(fd_, F_WRLCK, position, count, errno_);
}

int CTrackFile::unlockRange(long long position, long long count) {
  return rangeLock(fd_, F_UNLCK, position, count, errno_);
}

int CTrackFile::duplicate(std::unique_ptr<DocFile>& out) const {
  const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return static_cast<int>(kDocFileError);
  auto copy = std::make_unique<CTrackFile>(frame_);
  copy->fd_ = fd;
  copy->path_ = path_;
  copy->trackedLength_ = trackedLength_;
  out = std::move(copy);
  return 0;
}

int CTrackFile::flush() {
  if (fd_ >= 0 && ::fsync(fd_) != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

void CTrackFile::abort() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int CTrackFile::close() {
  if (fd_ < 0) return 0;
  const int r = ::close(fd_);
  fd_ = -1;
  if (r != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

void CTrackFile::showProgress(int percent) {
  if (frame_ == nullptr || percent == lastShown_) return;
  lastShown_ = percent;
  showStatus(percent == 100 ? doc_message::kFinished : doc_message::kProgress, {std::to_string(percent)});
}

void CTrackFile::showStatus(int stringId, const std::vector<std::string>& args) {
  if (frame_ != nullptr) frame_->showStatus(stringId, args);
}

// ---- COEMFile

namespace {
const ANSI_OEM_Cnvrt& oemTables() {
  static const ANSI_OEM_Cnvrt tables;
  return tables;
}
}  // namespace

long COEMFile::read(char* out, std::size_t n) {
  const long got = CTrackFile::read(out, n);
  if (got <= 0) return got;
  const auto& tables = oemTables();
  for (long i = 0; i < got; ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // The tables have no entry for control bytes; line ends and tabs stay what they are.
    const std::uint8_t ansi = tables.oemToAnsi[c];
    if (c >= 32 && ansi != 0) out[i] = static_cast<char>(ansi);
  }
  return got;
}

long COEMFile::write(const char* data, std::size_t n) {
  std::string oem(data, n);
  for (char& ch : oem)
    if (static_cast<unsigned char>(ch) >= 32) ch = ansiToOemChar(ch);
  return CTrackFile::write(oem.data(), oem.size());
}

// ---- CConverter

CConverter::CConverter(const converters::ConverterLoader& loader, std::string_view converterFile,
                       ProgressSink* frame)
    : CTrackFile(frame), converterFile_(converterFile), module_(loader.load(converterFile_)) {}

CConverter::~CConverter() { worker_.finish(); }

int CConverter::isFormatCorrect(const std::string& path) const {
  return module_ != nullptr ? module_->acceptsFile(path) : 0;
}

int CConverter::open(const std::string& path, DocOpenMode mode) {
  setFilePath(path);
  failed_ = false;
  reason_.clear();
  if (module_ == nullptr) {
    errno_ = ENOEXEC;
    reason_ = "the converter " + converterFile_ + " is missing, not trusted or not a library";
    return static_cast<int>(kDocFileError);
  }
  // Only to prove that the file opens (and, for reading, to see whether it is empty).
  const int fd = mode == DocOpenMode::Read ? files::openRegularFile(path, O_RDONLY)
                                            : ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  struct stat st {};
  const bool statOk = ::fstat(fd, &st) == 0;
  ::close(fd);
  if (mode == DocOpenMode::Read && statOk && st.st_size == 0) return 0;
  const int r = worker_.start(*module_, path,
                              mode == DocOpenMode::Read ? converters::Direction::Forward : converters::Direction::Backward);
  if (r == converters::kConversionBusy) {
    errno_ = EBUSY;
    return static_cast<int>(kDocFileError);
  }
  if (r != 0) {
    errno_ = ENOEXEC;
    reason_ = r == converters::kConversionNoEntryPoint
                  ? "the converter " + converterFile_ + " cannot convert in this direction"
                  : "the conversion could not be started";
    return static_cast<int>(kDocFileError);
  }
  lastShown_ = -1;
  return 0;
}

void CConverter::noteModuleFailure() {
  failed_ = true;
  errno_ = EIO;
  if (reason_.empty() && module_ != nullptr) {
    const int32_t result = worker_.moduleResult();
    reason_ = result != 0 ? module_->describeResult(result) : "the conversion was stopped";
  }
}

long CConverter::read(char* out, std::size_t n) {
  const long r = worker_.read(out, n);
  if (r == converters::kConversionFailed) {
    noteModuleFailure();
    return kDocFileConversionFailed;
  }
  if (r < 0) {
    errno_ = EBADF;
    return kDocFileError;
  }
  showProgress(worker_.percent());
  return r;
}

long CConverter::write(const char* data, std::size_t n) {
  const long r = worker_.write(data, n);
  if (r < 0) {
    if (r == converters::kConversionEnded) reason_ = "the converter stopped taking the document";
    noteModuleFailure();
    return kDocFileConversionFailed;
  }
  showStatus(doc_message::kWriting, {});
  return r;
}

long long CConverter::seek(long long offset, DocSeekOrigin origin) {
  if (offset == 0 || origin == DocSeekOrigin::Current) return 0;
  return kDocFileNotSupported;
}

int CConverter::close() {
  const int r = worker_.finish();
  if (r != 0 && !failed_) noteModuleFailure();
  if (r != 0 || failed_) return static_cast<int>(kDocFileConversionFailed);
  return 0;
}

// ---- LoaderConverterCatalog

bool LoaderConverterCatalog::exists(std::string_view file) { return loader_.exists(std::string(file)); }

int LoaderConverterCatalog::accepts(std::string_view file, const std::string& path) {
  const auto module = loader_.load(std::string(file));
  return module != nullptr ? module->acceptsFile(path) : 0;
}

// ---- CDocConvert

namespace {

// Reads a file in blocks of a fixed size, as an archive over the file does.
class BlockReader {
 public:
  BlockReader(DocFile& file, std::size_t blockSize) : file_(file), block_(blockSize) {}
  // Bytes copied (fewer than n only at the end), or a negative code of the file.
  long read(char* out, std::size_t n) {
    std::size_t copied = 0;
    while (copied < n) {
      if (pos_ == filled_) {
        if (ended_) break;
        const long r = file_.read(block_.data(), block_.size());
        if (r < 0) return r;
        filled_ = static_cast<std::size_t>(r);
        pos_ = 0;
        if (filled_ < block_.size()) ended_ = true;
        if (filled_ == 0) break;
      }
      const std::size_t take = std::min(n - copied, filled_ - pos_);
      if (out != nullptr) std::memcpy(out + copied, block_.data() + pos_, take);
      pos_ += take;
      copied += take;
    }
    return static_cast<long>(copied);
  }

 private:
  DocFile& file_;
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

}  // namespace

CDocConvert::CDocConvert(const Services& services, ProgressSink* frame) : services_(services), frame_(frame) {}

int CDocConvert::loadDocument(const std::string& path) {
  failure.clear();
  LoaderConverterCatalog catalog(*services_.loader);
  const DocTypeDetection detection = detectDocType(path, catalog);
  type = detection.type;
  acceptedBy = detection.acceptedBy;
  if (type < 0) {
    if (!detection.why.empty()) {
      failure = detection.why;
      services_.notices->warning(detection.why + ", rc=" + std::to_string(files::kTooLarge),
                                 "CDocConvert::loadDocument", NoticeIcon::Warning);
    } else {
      failure = detection.error != 0 ? std::strerror(detection.error) : "it cannot be opened";
      services_.notices->notice(doc_message::kCannotOpen, {path}, NoticeIcon::Warning);
    }
    return 0;
  }
  services_.types->initDocTypes(catalog);
  const ConverterDocType* entry = services_.types->find(type);
  if (entry == nullptr || !entry->readable) {
    std::string name;
    if (entry != nullptr && services_.bundle != nullptr) name = ConverterDocType::getText(*entry, 0, *services_.bundle);
    failure = "documents of type " + std::to_string(type) + (name.empty() ? "" : " (" + name + ")") +
              " cannot be read here";
    services_.notices->notice(doc_message::kTypeNotReadable, {name}, NoticeIcon::Information);
    return 0;
  }
  if (type == doc_type::kText) {
    failure = "it is plain text, not a word-processor document";
    return 0;
  }

  int err = 0;
  std::unique_ptr<DocFile> file = openFile(path, DocOpenMode::Read, err);
  if (file == nullptr) {
    if (!failure.empty()) {
      services_.notices->notice(doc_message::kConversionFailed, {path, failure}, NoticeIcon::Warning);
    } else {
      failure = std::strerror(err != 0 ? err : EIO);
      reportFileException(path, err, false, doc_message::kCannotOpen);
    }
    return 0;
  }
  BlockReader reader(*file, kReaderBlock);
  buffer.assign(kKeptBytes + 1, 0);
  byteCount = 0;
  wholeDocument.clear();
  long r = reader.read(buffer.data(), kKeptBytes);
  if (r >= 0) {
    byteCount = static_cast<int>(r);
    buffer[static_cast<std::size_t>(byteCount)] = 0;
    if (keepWholeDocument) wholeDocument.assign(buffer.data(), static_cast<std::size_t>(byteCount));
    // The rest is read (and kept only when asked) so that a converter runs to its end.
    std::vector<char> drain(kDrainPiece);
    if (static_cast<std::size_t>(r) == kKeptBytes) {
      do {
        r = reader.read(drain.data(), drain.size());
        if (r > 0 && keepWholeDocument) wholeDocument.append(drain.data(), static_cast<std::size_t>(r));
      } while (r == static_cast<long>(kDrainPiece));
    }
  }
  const int closed = file->close();
  if (r < 0 || closed < 0) {
    const int fileErr = file->lastErrno();
    if (!file->failureReason().empty()) {
      // A converter's own reason says more than any file error.
      failure = file->failureReason();
      services_.notices->notice(doc_message::kConversionFailed, {path, failure}, NoticeIcon::Warning);
    } else {
      failure = std::strerror(fileErr != 0 ? fileErr : EIO);
      reportFileException(path, fileErr != 0 ? fileErr : EIO, false, doc_message::kCannotOpen);
    }
    wholeDocument.clear();
    return 0;
  }
  return 1;
}

std::unique_ptr<DocFile> CDocConvert::openFile(const std::string& path, DocOpenMode mode, int& err) {
  LoaderConverterCatalog catalog(*services_.loader);
  services_.types->initDocTypes(catalog);
  DocTypeDetection detection;
  detection.type = type;
  detection.acceptedBy = acceptedBy;
  const std::string_view converterFile = detection.converterFile(*services_.types);
  std::unique_ptr<CTrackFile> file;
  if (!converterFile.empty())
    file = std::make_unique<CConverter>(*services_.loader, converterFile, frame_);
  else if (type == doc_type::kOemText)
    file = std::make_unique<COEMFile>(frame_);
  else
    file = std::make_unique<CTrackFile>(frame_);
  if (file->open(path, mode) != 0) {
    err = file->lastErrno();
    failure = file->failureReason();
    return nullptr;
  }
  err = 0;
  file->setTrackedLength(mode == DocOpenMode::Read ? file->getLength() : 0);
  return file;
}

void CDocConvert::reportFileException(const std::string& path, int err, bool saving, int defaultId) {
  services_.notices->notice(fileExceptionMessageId(err, saving, defaultId), {path}, NoticeIcon::Warning);
}

}  // namespace zeq
