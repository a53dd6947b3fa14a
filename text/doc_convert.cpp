/*
 * Opens a document through one of three kinds of file object, reads it to its end and turns
 * failures into messages for the user. CTrackFile is a plain file that reports progress, COEMFile
 * adds a byte-for-byte code page translation, and CConverter gets its data from a converter module
 * driven by a worker. CDocConvert::loadDocument detects the type, and openFile uses that stored
 * type to pick the class; from then on the reading code is the same for all three. Failures come
 * back as negative codes while the errno and any reason stay in the file object, so they must be
 * fetched before it is destroyed.
 */
#include "text/doc_convert.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/whole_file.hpp"
#include "platform/strings/resource_ids.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/workspace_calls.hpp"
#include "platform/codepage/codepage.hpp"

namespace zeq {

// Folds errno values into the coarser causes that select a message. The grouping loses detail:
// EROFS counts as AccessDenied, so fileExceptionMessageId looks at the errno again to tell a
// write-protected disk apart.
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

// Causes with a message of their own are settled in the switch; the rest fall through to the
// numeric test below it. For example, EBUSY becomes SharingViolation and gives kSharingViolation,
// while EACCES gives the saving or the loading text depending on `saving`.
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
  // The remaining causes are sorted by their enum number, so renumbering FileCause would change
  // which of them get the general text and which get defaultId.
  const int n = static_cast<int>(cause);
  if (n >= 1 && n <= 13) return saving ? kOtherSaving : kOtherLoading;
  return defaultId;
}

// ---- CTrackFile

CTrackFile::~CTrackFile() {
  // A file still open here is dropped without any error being reported, so a writer that needs to
  // know the outcome must call close first. The frame is then brought to 100 percent and back to
  // its idle message, even after a failed open.
  file_.abort();
  if (frame_ != nullptr) {
    showProgress(100);
    showStatus(strings::ids::kIdleMessage, {});
  }
}

int CTrackFile::open(const std::string& path, DocOpenMode mode) {
  setFilePath(path);
  // A document to read is a regular file (never a FIFO to wait on).
  if (file_.open(path, mode == DocOpenMode::Read ? files::StreamFile::Mode::Read
                                                 : files::StreamFile::Mode::WriteEmptied) != 0) {
    // Saved at once, before another library call can change errno.
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

long CTrackFile::read(char* out, std::size_t n) {
  const long long got = file_.read(out, n);
  if (got < 0) {
    errno_ = errno;
    return kDocFileError;
  }
  // A tracked length of 0 or less turns progress off. Otherwise position 50000 of 200000 shows 25,
  // and the cap at 100 covers a file that has grown since its length was taken. If the position
  // cannot be had, only the display is skipped and the bytes read are still returned.
  if (trackedLength_ > 0) {
    const long long position = getPosition();
    if (position >= 0) showProgress(static_cast<int>(std::min<long long>(position * 100 / trackedLength_, 100)));
  }
  return static_cast<long>(got);
}

long CTrackFile::write(const char* data, std::size_t n) {
  if (file_.write(data, n) < 0) {
    errno_ = errno;
    return kDocFileError;
  }
  showStatus(doc_message::kWriting, {});
  return static_cast<long>(n);
}

// Translates the interface's origins into those of the stream; anything other than Begin or
// Current is taken as End.
long long CTrackFile::seek(long long offset, DocSeekOrigin origin) {
  const files::StreamFile::Origin from = origin == DocSeekOrigin::Begin     ? files::StreamFile::Origin::Begin
                                         : origin == DocSeekOrigin::Current ? files::StreamFile::Origin::Current
                                                                            : files::StreamFile::Origin::End;
  const long long r = file_.seek(offset, from);
  if (r < 0) {
    errno_ = errno;
    return kDocFileError;
  }
  return r;
}

// Leaves errno_ as it was, so after a failure here lastErrno does not describe this call.
long long CTrackFile::getLength() const {
  const long long r = file_.length();
  return r < 0 ? kDocFileError : r;
}

long long CTrackFile::getPosition() const {
  const long long r = file_.position();
  return r < 0 ? kDocFileError : r;
}

int CTrackFile::setLength(long long length) {
  if (file_.setLength(length) != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

int CTrackFile::lockRange(long long position, long long count) {
  if (file_.lockRange(position, count) != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

int CTrackFile::unlockRange(long long position, long long count) {
  if (file_.unlockRange(position, count) != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

// The copy reports to the same frame, so destroying it also puts the idle message there. On
// failure `out` is left untouched.
int CTrackFile::duplicate(std::unique_ptr<DocFile>& out) const {
  auto copy = std::make_unique<CTrackFile>(frame_);
  if (file_.duplicate(copy->file_) != 0) return static_cast<int>(kDocFileError);
  copy->path_ = path_;
  copy->trackedLength_ = trackedLength_;
  out = std::move(copy);
  return 0;
}

int CTrackFile::flush() {
  if (file_.sync() != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

void CTrackFile::abort() { file_.abort(); }

// The place where a failure on closing becomes visible; abort and the destructor return nothing.
int CTrackFile::close() {
  if (file_.close() != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  return 0;
}

// Repeated values are dropped because many small reads fall within the same percent. 100 switches
// to the finished message, which is given the number too.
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
// Built on first use and shared by every COEMFile, which works because the tables are only read
// afterwards.
const ANSI_OEM_Cnvrt& oemTables() {
  static const ANSI_OEM_Cnvrt tables;
  return tables;
}
}  // namespace

// Translates in place after the plain read. One byte gives one byte, so the count, the file
// position and the progress stay right: OEM 0x81 (u with diaeresis) becomes 0xFC.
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

// Works on a copy because the caller's data is const. The length does not change, so the count
// returned by the plain write also holds for the caller's text.
long COEMFile::write(const char* data, std::size_t n) {
  std::string oem(data, n);
  // Control bytes must bypass ansiToOemChar, which turns them into blanks: line ends and tabs
  // would be lost.
  for (char& ch : oem)
    if (static_cast<unsigned char>(ch) >= 32) ch = ansiToOemChar(ch);
  return CTrackFile::write(oem.data(), oem.size());
}

// ---- CConverter

CConverter::CConverter(const converters::ConverterLoader& loader, std::string_view converterFile, ProgressSink* frame)
    : CTrackFile(frame), converterFile_(converterFile), module_(loader.load(converterFile_)) {}

// The worker runs code from module_, so it is finished here, before the members are destroyed.
CConverter::~CConverter() { worker_.finish(); }

int CConverter::isFormatCorrect(const std::string& path) const {
  return module_ != nullptr ? module_->acceptsFile(path) : 0;
}

// Checks the module, then the file, and only then starts the worker. Failures of the module set a
// reason text; failures of the file and a busy worker leave only an errno, which makes
// loadDocument choose a file message instead.
int CConverter::open(const std::string& path, DocOpenMode mode) {
  setFilePath(path);
  failed_ = false;
  reason_.clear();
  // The constructor loads the module but cannot return an error, so a failed load is reported
  // here.
  if (module_ == nullptr) {
    errno_ = ENOEXEC;
    reason_ = "the converter " + converterFile_ + " is missing, not trusted or not a library";
    return static_cast<int>(kDocFileError);
  }
  // Only to prove that the file opens (and, for reading, to see whether it is empty).
  files::StreamFile probe;
  // Writing is probed with WriteKept, not WriteEmptied, since this open is a test and should not
  // cost an existing file its content.
  if (probe.open(path,
                 mode == DocOpenMode::Read ? files::StreamFile::Mode::Read : files::StreamFile::Mode::WriteKept) != 0) {
    errno_ = errno;
    return static_cast<int>(kDocFileError);
  }
  const long long length = probe.length();
  probe.close();
  // An empty document counts as opened, and no conversion is started for it.
  if (mode == DocOpenMode::Read && length == 0) return 0;
  const int r = worker_.start(
      *module_, path, mode == DocOpenMode::Read ? converters::Direction::Forward : converters::Direction::Backward);
  // EBUSY maps to SharingViolation, so the user is told about a sharing conflict and not about a
  // bad converter.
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
  // No percentage equals -1, so the first one of this conversion is shown even if the last run
  // ended on the same number.
  lastShown_ = -1;
  return 0;
}

// Keeps a reason that is already set, which lets callers put in a more exact one first. Without
// one, the module describes its own result code, and a result of 0 means that the module named no
// error, so the conversion is said to have been stopped.
void CConverter::noteModuleFailure() {
  failed_ = true;
  errno_ = EIO;
  if (reason_.empty() && module_ != nullptr) {
    const int32_t result = worker_.moduleResult();
    reason_ = result != 0 ? module_->describeResult(result) : "the conversion was stopped";
  }
}

// Separates a failed conversion, which gets a reason from the module, from any other negative
// result, which is reported as EBADF. Progress comes from the worker's percentage, not from a file
// position as in CTrackFile::read.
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
    // Set before noteModuleFailure, which would otherwise fill in a more general reason.
    if (r == converters::kConversionEnded) reason_ = "the converter stopped taking the document";
    noteModuleFailure();
    return kDocFileConversionFailed;
  }
  showStatus(doc_message::kWriting, {});
  return r;
}

// Converted data comes as a stream, so nothing is moved here. A zero offset or the Current origin
// is answered with 0, anything else with kDocFileNotSupported.
long long CConverter::seek(long long offset, DocSeekOrigin origin) {
  if (offset == 0 || origin == DocSeekOrigin::Current) return 0;
  return kDocFileNotSupported;
}

// A failure seen earlier by read or write still makes close fail, even if the worker now finishes
// with 0, and its reason is kept because the failure is not noted twice.
int CConverter::close() {
  const int r = worker_.finish();
  if (r != 0 && !failed_) noteModuleFailure();
  if (r != 0 || failed_) return static_cast<int>(kDocFileConversionFailed);
  return 0;
}

// ---- LoaderConverterCatalog

bool LoaderConverterCatalog::exists(std::string_view file) { return loader_.exists(std::string(file)); }

// Loads the module just for this question. One that cannot be loaded gives 0, the same answer as a
// refusal.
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
    // With a block of 4096 and a file of 5000 bytes, a request for 5000 copies 4096, refills with
    // 904 and copies those. That short refill sets ended_, so the next request returns 0 without
    // touching the file.
    std::size_t copied = 0;
    while (copied < n) {
      if (pos_ == filled_) {
        if (ended_) break;
        const long r = file_.read(block_.data(), block_.size());
        // Bytes already copied in this call are not reported: the error takes the place of the
        // count.
        if (r < 0) return r;
        filled_ = static_cast<std::size_t>(r);
        pos_ = 0;
        // A block that is not full is taken as the end of the file, so DocFile::read must fill the
        // block whenever more data is to come.
        if (filled_ < block_.size()) ended_ = true;
        if (filled_ == 0) break;
      }
      const std::size_t take = std::min(n - copied, filled_ - pos_);
      // With a null `out` the bytes are skipped but still counted.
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

// Returns 1 when the document was read to its end and closed without error, otherwise 0 with the
// reason in `failure`. It also sets type and acceptedBy, which openFile needs.
int CDocConvert::loadDocument(const std::string& path) {
  failure.clear();
  LoaderConverterCatalog catalog(*services_.loader);
  const DocTypeDetection detection = detectDocType(path, catalog);
  type = detection.type;
  acceptedBy = detection.acceptedBy;
  // Detection fails in two ways: with an explanation of its own, shown as a warning, or with an
  // errno, shown as the usual cannot-open notice.
  if (type < 0) {
    if (!detection.why.empty()) {
      failure = detection.why;
      services_.notices->warning(codepage::hostToUtf8(detection.why) + ", rc=" + std::to_string(files::kTooLarge),
                                 "CDocConvert::loadDocument", NoticeIcon::Warning);
    } else {
      failure = detection.error != 0 ? std::strerror(detection.error) : "it cannot be opened";
      services_.notices->notice(doc_message::kCannotOpen, {codepage::hostToUtf8(path)}, NoticeIcon::Warning);
    }
    return 0;
  }
  services_.types->initDocTypes(catalog);
  const ConverterDocType* entry = services_.types->find(type);
  if (entry == nullptr || !entry->readable) {
    std::string name;
    if (entry != nullptr && services_.bundle != nullptr) name = ConverterDocType::getText(*entry, 0, *services_.bundle);
    failure =
        "documents of type " + std::to_string(type) + (name.empty() ? "" : " (" + name + ")") + " cannot be read here";
    services_.notices->notice(doc_message::kTypeNotReadable, {name}, NoticeIcon::Information);
    return 0;
  }
  // No notice is raised here, so the caller learns of this refusal only through the result and
  // `failure`.
  if (type == doc_type::kText) {
    failure = "it is plain text, not a word-processor document";
    return 0;
  }

  int err = 0;
  std::unique_ptr<DocFile> file = openFile(path, DocOpenMode::Read, err);
  // openFile has copied the file's reason into `failure`, so a non-empty text means that the
  // converter explained itself.
  if (file == nullptr) {
    if (!failure.empty()) {
      services_.notices->notice(doc_message::kConversionFailed,
                                {codepage::hostToUtf8(path), codepage::hostToUtf8(failure)}, NoticeIcon::Warning);
    } else {
      // An errno of 0 would give a text that speaks of success, so EIO stands in for it.
      failure = std::strerror(err != 0 ? err : EIO);
      reportFileException(path, err, false, doc_message::kCannotOpen);
    }
    return 0;
  }
  BlockReader reader(*file, kReaderBlock);
  // One byte more than is ever read, so the terminating zero fits even when the kept part is full.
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
    // Fewer bytes than asked for means that the end was reached; only an exactly full buffer can
    // have more behind it.
    if (static_cast<std::size_t>(r) == kKeptBytes) {
      do {
        r = reader.read(drain.data(), drain.size());
        if (r > 0 && keepWholeDocument) wholeDocument.append(drain.data(), static_cast<std::size_t>(r));
      } while (r == static_cast<long>(kDrainPiece));
    }
  }
  // Closed even after a failed read, and before the errno and reason are fetched, because a
  // converter's failure may show only when the worker finishes. Either negative result fails the
  // load.
  const int closed = file->close();
  if (r < 0 || closed < 0) {
    const int fileErr = file->lastErrno();
    if (!file->failureReason().empty()) {
      // A converter's own reason says more than any file error.
      failure = file->failureReason();
      services_.notices->notice(doc_message::kConversionFailed,
                                {codepage::hostToUtf8(path), codepage::hostToUtf8(failure)}, NoticeIcon::Warning);
    } else {
      failure = std::strerror(fileErr != 0 ? fileErr : EIO);
      reportFileException(path, fileErr != 0 ? fileErr : EIO, false, doc_message::kCannotOpen);
    }
    // A partly read document must not pass for a whole one; buffer and byteCount keep what had
    // arrived.
    wholeDocument.clear();
    return 0;
  }
  return 1;
}

// Relies on type and acceptedBy being set already. The caller owns the returned file; on failure
// the result is null, with the errno in `err` and any reason in `failure`.
std::unique_ptr<DocFile> CDocConvert::openFile(const std::string& path, DocOpenMode mode, int& err) {
  LoaderConverterCatalog catalog(*services_.loader);
  services_.types->initDocTypes(catalog);
  DocTypeDetection detection;
  detection.type = type;
  detection.acceptedBy = acceptedBy;
  const std::string_view converterFile = detection.converterFile(*services_.types);
  std::unique_ptr<CTrackFile> file;
  // A converter takes precedence over the type; the type decides between the OEM and the plain
  // file only when there is none.
  if (!converterFile.empty())
    file = std::make_unique<CConverter>(*services_.loader, converterFile, frame_);
  else if (type == doc_type::kOemText)
    file = std::make_unique<COEMFile>(frame_);
  else
    file = std::make_unique<CTrackFile>(frame_);
  if (file->open(path, mode) != 0) {
    // Copied out now, because the file object is destroyed on return. `failure` is overwritten
    // even with an empty text, which loadDocument takes as a plain file error.
    err = file->lastErrno();
    failure = file->failureReason();
    return nullptr;
  }
  err = 0;
  // For writing, 0 switches percentages off; a negative length from a failed getLength does the
  // same for reading.
  file->setTrackedLength(mode == DocOpenMode::Read ? file->getLength() : 0);
  return file;
}

void CDocConvert::reportFileException(const std::string& path, int err, bool saving, int defaultId) {
  services_.notices->notice(fileExceptionMessageId(err, saving, defaultId), {codepage::hostToUtf8(path)},
                            NoticeIcon::Warning);
}

}  // namespace zeq
