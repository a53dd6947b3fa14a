#pragma once
// Reading word-processor documents for the import: the file classes (a plain file with
// progress, an OEM text file, and a converter module read or written like a file), the
// whole-document reader CDocConvert with its file-error messages, and the converter
// catalog that the type detector asks, built over the module loader.
//
// File operations return codes, never throw: a byte count or 0, or a negative code;
// after kDocFileError the file's lastErrno() says why.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/converters/conversion_worker.hpp"
#include "platform/converters/converter_module.hpp"
#include "platform/files/stream_file.hpp"
#include "text/doc_types.hpp"

namespace zeq::strings {
class StringBundle;
}

namespace zeq {

class UserNotices;

// Message and status string ids.
namespace doc_message {
inline constexpr int kCannotOpen = 61697;  // the document cannot be opened (path)
inline constexpr int kNotFound = 61729;    // file not found or bad path
inline constexpr int kDiskFull = 61730;
inline constexpr int kAccessLoading = 61731;
inline constexpr int kAccessSaving = 61732;
inline constexpr int kOtherLoading = 61733;
inline constexpr int kOtherSaving = 61734;
inline constexpr int kTypeNotReadable = 179;    // the type's name
inline constexpr int kConversionFailed = 1183;  // the path and the converter's reason
inline constexpr int kNothingToImport = 1184;   // the path: the document holds no text
inline constexpr int kTooManyOpenFiles = 1180;
inline constexpr int kDirectoryFull = 1181;
inline constexpr int kSharingViolation = 1182;
inline constexpr int kWriteProtected = 192;
inline constexpr int kFinished = 104;  // status: finished, %1 percent
inline constexpr int kProgress = 105;  // status: %1 percent
inline constexpr int kWriting = 113;   // status: writing
}  // namespace doc_message

// Where the file classes show progress (the status bar of a frame window, later); the
// texts are resource strings with their arguments.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void showStatus(int stringId, const std::vector<std::string>& args) = 0;
};

inline constexpr long kDocFileError = -1;             // see lastErrno()
inline constexpr long kDocFileNotSupported = -2;      // the operation is not offered by this file
inline constexpr long kDocFileConversionFailed = -3;  // the converter reported an error

enum class DocOpenMode { Read, Write };
enum class DocSeekOrigin { Begin, Current, End };

// The file causes the messages are chosen by.
enum class FileCause {
  None = 0,
  Generic = 1,
  FileNotFound = 2,
  BadPath = 3,
  TooManyOpenFiles = 4,
  AccessDenied = 5,
  InvalidFile = 6,
  RemoveCurrentDir = 7,
  DirectoryFull = 8,
  BadSeek = 9,
  HardIo = 10,
  SharingViolation = 11,
  LockViolation = 12,
  DiskFull = 13,
  EndOfFile = 14,
};

FileCause fileCauseFromErrno(int err);

// The message id for a file error: by cause (EROFS is access denied on a write-protected
// medium, 192), saving choosing between the loading and the saving texts; the default id
// for a removed current folder, for no error and for the end of a file.
int fileExceptionMessageId(int err, bool saving, int defaultId);

// A file of the import, as the document reader uses it.
class DocFile {
 public:
  virtual ~DocFile() = default;
  DocFile(const DocFile&) = delete;
  DocFile& operator=(const DocFile&) = delete;

  // 0, or kDocFileError / kDocFileConversionFailed.
  virtual int open(const std::string& path, DocOpenMode mode) = 0;
  // Bytes read (0 at the end) or a negative code.
  virtual long read(char* out, std::size_t n) = 0;
  // n or a negative code.
  virtual long write(const char* data, std::size_t n) = 0;
  // The new position or a negative code.
  virtual long long seek(long long offset, DocSeekOrigin origin) = 0;
  virtual long long getLength() const = 0;
  virtual long long getPosition() const = 0;
  virtual int setLength(long long length) = 0;
  virtual int lockRange(long long position, long long count) = 0;
  virtual int unlockRange(long long position, long long count) = 0;
  virtual int duplicate(std::unique_ptr<DocFile>& out) const = 0;
  virtual int flush() = 0;
  virtual void abort() = 0;
  // 0, or a negative code (a converter that reported an error).
  virtual int close() = 0;

  void setFilePath(const std::string& path) { path_ = path; }
  const std::string& filePath() const { return path_; }
  int lastErrno() const { return errno_; }
  // Why the last operation failed, when the file knows more than its errno (a converter
  // gives its module's reason); empty otherwise.
  const std::string& failureReason() const { return reason_; }

 protected:
  DocFile() = default;
  std::string path_;
  int errno_ = 0;
  std::string reason_;
};

// A plain file that shows reading progress and a writing message.
class CTrackFile : public DocFile {
 public:
  explicit CTrackFile(ProgressSink* frame) : frame_(frame) {}
  // Shows 100 % and then the idle message.
  ~CTrackFile() override;

  int open(const std::string& path, DocOpenMode mode) override;
  long read(char* out, std::size_t n) override;
  long write(const char* data, std::size_t n) override;
  long long seek(long long offset, DocSeekOrigin origin) override;
  long long getLength() const override;
  long long getPosition() const override;
  int setLength(long long length) override;
  int lockRange(long long position, long long count) override;
  int unlockRange(long long position, long long count) override;
  int duplicate(std::unique_ptr<DocFile>& out) const override;
  int flush() override;
  void abort() override;
  int close() override;

  // The length progress is measured against (set by CDocConvert::openFile).
  void setTrackedLength(long long length) { trackedLength_ = length; }
  // Shows p % when there is a frame and p is not what was shown last.
  void showProgress(int percent);
  void showStatus(int stringId, const std::vector<std::string>& args);

 protected:
  ProgressSink* frame_;
  int lastShown_ = -1;
  long long trackedLength_ = 0;

 private:
  files::StreamFile file_;
};

// Text in the OEM code page: read as ANSI, written from ANSI, converted in place with
// the fixed tables. Control bytes (line ends, tabs) pass unchanged, and writing uses the
// conversion that never gives a zero byte.
class COEMFile final : public CTrackFile {
 public:
  using CTrackFile::CTrackFile;
  long read(char* out, std::size_t n) override;
  long write(const char* data, std::size_t n) override;
};

// A converter module read (foreign document to RTF) or written (RTF to a foreign
// document) like a file. It has no length or position of its own: getLength is 1,
// getPosition 0, and seek goes only to where it is.
class CConverter final : public CTrackFile {
 public:
  // Loads the module of that file name through the loader (none when it is missing,
  // refused or not a library).
  CConverter(const converters::ConverterLoader& loader, std::string_view converterFile, ProgressSink* frame);
  // A conversion still running is ended: a forward one is cancelled, a backward one
  // gets the end of its input; the worker is joined.
  ~CConverter() override;

  bool hasModule() const { return module_ != nullptr; }
  // 1 when the module takes the file as its format, 0 otherwise (also without module).
  int isFormatCorrect(const std::string& path) const;

  // Proves the file opens, then starts the conversion; reading an empty file starts no
  // thread and reads 0 bytes. A second conversion while one runs in the process is
  // refused (kDocFileError, EBUSY).
  int open(const std::string& path, DocOpenMode mode) override;
  // kDocFileConversionFailed once the module has reported an error; failureReason()
  // then says why, in the module's words when it gives any.
  long read(char* out, std::size_t n) override;
  long write(const char* data, std::size_t n) override;
  long long seek(long long offset, DocSeekOrigin origin) override;
  long long getLength() const override { return 1; }
  long long getPosition() const override { return 0; }
  int setLength(long long) override { return static_cast<int>(kDocFileNotSupported); }
  int lockRange(long long, long long) override { return static_cast<int>(kDocFileNotSupported); }
  int unlockRange(long long, long long) override { return static_cast<int>(kDocFileNotSupported); }
  int duplicate(std::unique_ptr<DocFile>&) const override { return static_cast<int>(kDocFileNotSupported); }
  int flush() override { return 0; }
  void abort() override {}
  // Ends a running conversion as the destructor does: 0, or kDocFileConversionFailed.
  int close() override;

  bool conversionRunning() const { return worker_.running(); }

 private:
  void noteModuleFailure();

  std::string converterFile_;
  std::unique_ptr<converters::ConverterModule> module_;
  converters::ConversionWorker worker_;
  bool failed_ = false;
};

// The catalog the type detector asks, over the module loader.
class LoaderConverterCatalog final : public ConverterCatalog {
 public:
  explicit LoaderConverterCatalog(const converters::ConverterLoader& loader) : loader_(loader) {}
  bool exists(std::string_view file) override;
  int accepts(std::string_view file, const std::string& path) override;

 private:
  const converters::ConverterLoader& loader_;
};

// Reads a whole document (converted to RTF where it needs a converter) into memory.
class CDocConvert {
 public:
  static constexpr std::size_t kKeptBytes = 240000;
  static constexpr std::size_t kDrainPiece = 50000;
  static constexpr std::size_t kReaderBlock = 4096;

  struct Services {
    const converters::ConverterLoader* loader = nullptr;  // required
    DocTypeTable* types = nullptr;                        // required
    UserNotices* notices = nullptr;                       // required
    const strings::StringBundle* bundle = nullptr;        // type names for message 179
  };

  // frame: where progress goes; null for none.
  CDocConvert(const Services& services, ProgressSink* frame = nullptr);

  // 1 when the document was read into `buffer`, 0 when not (the user was told why, but
  // for a text file, which the caller reports; `failure` says why in every case). At
  // most kKeptBytes are kept, followed by a NUL; the rest is read and dropped so that a
  // converter runs to its end.
  int loadDocument(const std::string& path);

  // The file to read or write a document of the detected type through: a converter when
  // the type has one, the OEM file for type 6, else a plain file; opened. Null when it
  // cannot be opened, with the errno in err and, when the file knows more than that (a
  // converter module that is missing or refused), the reason in `failure`.
  std::unique_ptr<DocFile> openFile(const std::string& path, DocOpenMode mode, int& err);

  // The file-error message for errno `err` with the path as its argument (warning).
  void reportFileException(const std::string& path, int err, bool saving, int defaultId);

  int type = -1;
  std::string acceptedBy;    // the converter file that accepted the document
  std::string failure;       // why the last loadDocument or openFile failed
  std::vector<char> buffer;  // kKeptBytes + 1 once loaded
  int byteCount = 0;
  // Set before loadDocument: every byte read is also kept in wholeDocument, so that one
  // conversion feeds both the header (buffer) and the body text.
  bool keepWholeDocument = false;
  std::string wholeDocument;

 private:
  Services services_;
  ProgressSink* frame_;
};

}  // namespace zeq
